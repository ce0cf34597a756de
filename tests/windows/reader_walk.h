// The keyboard walk of the Orca test (tests/e2e/orca_e2e.sh), as a table,
// and what a screen reader must be told after each of its steps: shared by
// the two readers of tva's window under Wine, uia_probe (a UI Automation and
// MSAA client of the real tva.exe) and uia_provider_test (Qt's provider
// itself, in the process of the window).
//
// A reader fills a Reading: every element it can see, by name and control
// type, with what it could read of it (std::nullopt where its path cannot
// read a fact: the report names those, and the other reader checks them),
// the element it is told has the focus, and the focus events it was sent
// since the step's keys.
#pragma once

#include "windows_text.h"
// The class and interface ids are defined here, in each reader's one file:
// MinGW has no import library for UIAutomationClient's.
#include <initguid.h>
#include <ole2.h>
#include <uiautomation.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader_walk {

inline constexpr const wchar_t* kTitle = L" TVA - v.1.7 by Marelune";
inline constexpr std::string_view kTitleUtf8 = " TVA - v.1.7 by Marelune";

// UI Automation's control type ids (UIA_*ControlTypeId), which also name
// what the MSAA reader maps its roles to.
inline constexpr long kButton = 50000, kEdit = 50004, kRadioButton = 50013, kText = 50020, kWindow = 50032,
                      kPane = 50033;

inline const char* TypeName(long type) {
  switch (type) {
    case kButton: return "Button";
    case kEdit: return "Edit";
    case kRadioButton: return "RadioButton";
    case kText: return "Text";
    case kWindow: return "Window";
    case kPane: return "Pane";
    default: return "other";
  }
}

struct Element {
  std::string name;
  long type = 0;
  std::optional<std::string> value;     // Value pattern: Value
  std::optional<bool> readOnly;         // Value pattern: IsReadOnly
  std::optional<bool> selected;         // SelectionItem pattern: IsSelected
  std::optional<bool> invokable;        // has the Invoke pattern
  std::optional<bool> focused;          // HasKeyboardFocus
};

struct Reading {
  std::optional<Element> window;        // the window itself
  std::vector<Element> elements;        // everything inside it
  std::optional<Element> focus;         // what the reader is told has the focus
  std::vector<Element> focusEvents;     // focus-changed events since the step's keys
};

// The fields and mode buttons in tab order, and which fields each mode
// (1 to 6, in the order of the buttons) takes as its inputs; the other two
// are read-only.
inline constexpr const char* kFields[4] = {"TTC", "TVA %", "HT", "Part TVA"};
inline constexpr const char* kModes[6] = {"TTC-TVA", "TVA-HT", "TTC-HT", "TTC-Part TVA", "TVA-Part TVA", "HT-Part TVA"};
inline constexpr int kInputs[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};

inline bool IsInput(int mode, int field) { return kInputs[mode - 1][0] == field || kInputs[mode - 1][1] == field; }

// One step of the walk: the keys, then the mode, the element with the
// keyboard focus and the four field texts that follow.
struct Step {
  const char* name;
  const char* keys;   // characters typed, or one of "Tab", "Shift+Tab", "Right", "Space"; "" for none
  int mode;
  const char* focus;
  long focusType;
  const char* texts[4];
};

// Mode 1 (TTC-TVA): 120 and 20 give HT 100.000 and Part TVA 20.000 with
// three decimals. Tab runs through the four fields to the
// selected mode button only; an arrow moves the focus to the next button
// without selecting it; Tab leaves the group for TTC and Shift+Tab comes
// back to the selected button, never to the one the arrow left the focus on.
// Space selects the focused button: mode 2 (TVA-HT) empties the fields and
// focuses TVA %.
inline const Step kWalk[] = {
    {"window shown", "", 1, "TTC", kEdit, {"", "", "", ""}},
    {"type 120 in TTC", "120", 1, "TTC", kEdit, {"120", "", "", ""}},
    {"Tab to TVA %", "Tab", 1, "TVA %", kEdit, {"120", "", "", ""}},
    {"type 20 in TVA %", "20", 1, "TVA %", kEdit, {"120", "20", "100.000", "20.000"}},
    {"Tab to HT", "Tab", 1, "HT", kEdit, {"120", "20", "100.000", "20.000"}},
    {"Tab to Part TVA", "Tab", 1, "Part TVA", kEdit, {"120", "20", "100.000", "20.000"}},
    {"Tab to the mode buttons", "Tab", 1, "TTC-TVA", kRadioButton, {"120", "20", "100.000", "20.000"}},
    {"Right arrow", "Right", 1, "TVA-HT", kRadioButton, {"120", "20", "100.000", "20.000"}},
    {"Tab out of the mode buttons", "Tab", 1, "TTC", kEdit, {"120", "20", "100.000", "20.000"}},
    {"Shift+Tab back to the mode buttons", "Shift+Tab", 1, "TTC-TVA", kRadioButton, {"120", "20", "100.000", "20.000"}},
    {"Right arrow again", "Right", 1, "TVA-HT", kRadioButton, {"120", "20", "100.000", "20.000"}},
    {"Space switches to TVA-HT", "Space", 2, "TVA %", kEdit, {"", "", "", ""}},
    {"Shift+Tab to TTC", "Shift+Tab", 2, "TTC", kEdit, {"", "", "", ""}},
    {"Shift+Tab to the mode buttons", "Shift+Tab", 2, "TVA-HT", kRadioButton, {"", "", "", ""}},
};

// Presses the step's keys as a user would: through SendInput, to the
// foreground window, which is tva's.
inline void PressKeys(const char* keys) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(in);
  };
  auto tap = [&](WORD vk) { add(vk, false), add(vk, true); };
  const std::string_view k = keys;
  if (k == "Tab") {
    tap(VK_TAB);
  } else if (k == "Shift+Tab") {
    add(VK_SHIFT, false), tap(VK_TAB), add(VK_SHIFT, true);
  } else if (k == "Right") {
    tap(VK_RIGHT);
  } else if (k == "Space") {
    tap(VK_SPACE);
  } else {
    for (char c : k) tap(static_cast<WORD>(c));  // digits: their virtual-key codes are their characters
  }
  if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

inline std::string Show(const std::optional<bool>& b) { return b ? (*b ? "yes" : "no") : "?"; }
inline std::string Show(const Element& e) { return std::string(TypeName(e.type)) + " \"" + e.name + "\""; }

inline const Element* Find(const std::vector<Element>& elements, std::string_view name, long type) {
  for (const Element& e : elements)
    if (e.name == name && e.type == type) return &e;
  return nullptr;
}

// What the reading gets wrong after the step, one line each; empty when
// it is all right. Facts the reader could not read are left out here, but
// for a field's read-only state and focus; a reader whose path reads none
// of a kind says so in its report.
// focusMoved: the step's keys move the focus, so a focus event must come.
inline std::vector<std::string> Faults(const Step& step, const Reading& r, bool focusMoved) {
  std::vector<std::string> faults;
  auto fault = [&](std::string text) { faults.push_back(std::move(text)); };
  if (!r.window) {
    fault("no window");
  } else {
    if (r.window->name != kTitleUtf8) fault("the window is named \"" + r.window->name + "\"");
    if (r.window->type != kWindow) fault(std::string("the window is a ") + TypeName(r.window->type));
  }
  auto focusCheck = [&](const Element& e, bool want) {
    if (e.focused && *e.focused != want) fault(Show(e) + (want ? " has no keyboard focus" : " has the keyboard focus"));
  };
  for (int f = 0; f < 4; ++f) {
    const Element* e = Find(r.elements, kFields[f], kEdit);
    if (e == nullptr) {
      fault(std::string("no Edit named \"") + kFields[f] + "\"");
      continue;
    }
    // Every reader tells these two of a field: without them a screen
    // reader could not say where the focus is, nor what can be typed in.
    if (!e->readOnly || !e->focused) fault("cannot tell whether " + Show(*e) + " is read-only and has the focus");
    if (e->value && *e->value != step.texts[f]) fault(Show(*e) + " has the value \"" + *e->value + "\", not \"" + step.texts[f] + "\"");
    const bool readOnly = !IsInput(step.mode, f);
    if (e->readOnly && *e->readOnly != readOnly) fault(Show(*e) + (readOnly ? " is not read-only" : " is read-only"));
    focusCheck(*e, step.focusType == kEdit && std::string_view(step.focus) == kFields[f]);
  }
  for (int m = 0; m < 6; ++m) {
    const Element* e = Find(r.elements, kModes[m], kRadioButton);
    if (e == nullptr) {
      fault(std::string("no RadioButton named \"") + kModes[m] + "\"");
      continue;
    }
    if (e->selected && *e->selected != (m + 1 == step.mode)) fault(Show(*e) + (*e->selected ? " is selected" : " is not selected"));
    focusCheck(*e, step.focusType == kRadioButton && std::string_view(step.focus) == kModes[m]);
  }
  if (const Element* e = Find(r.elements, "Sortie", kButton); e == nullptr) {
    fault("no Button named \"Sortie\"");
  } else {
    if (e->invokable && !*e->invokable) fault("\"Sortie\" has no Invoke pattern");
    focusCheck(*e, false);
  }
  if (r.focus && (r.focus->name != step.focus || r.focus->type != step.focusType))
    fault("the focused element is " + Show(*r.focus) + ", not " + TypeName(step.focusType) + " \"" + step.focus + "\"");
  // The focus events: the last names the element with the focus (a step
  // that moves the focus must send one), and none names a mode button that
  // is not selected, unless the focus is really on it (after an arrow).
  if (!r.focusEvents.empty()) {
    const Element& last = r.focusEvents.back();
    if (last.name != step.focus || last.type != step.focusType)
      fault("the last focus event names " + Show(last) + ", not " + TypeName(step.focusType) + " \"" + step.focus + "\"");
  } else if (focusMoved) {
    fault("no focus event");
  }
  for (const Element& event : r.focusEvents) {
    if (event.type != kRadioButton || event.name == step.focus) continue;
    for (int m = 0; m < 6; ++m)
      if (event.name == kModes[m] && m + 1 != step.mode) fault("a focus event names " + Show(event) + ", which is not selected");
  }
  return faults;
}

// The reading as a table: element, name, control type, value, read-only,
// selected, focus ("?" where the reader cannot read it).
inline void PrintTable(const char* reader, const Reading& r) {
  auto row = [&](const Element& e) {
    std::printf("  %-8s | %-16s | %-11s | %-9s | %-3s | %-3s | %-3s%s\n", reader, ("\"" + e.name + "\"").c_str(), TypeName(e.type),
                e.value ? ("\"" + *e.value + "\"").c_str() : "?", Show(e.readOnly).c_str(), Show(e.selected).c_str(),
                Show(e.focused).c_str(), e.invokable && *e.invokable ? " | Invoke" : "");
  };
  if (r.window) row(*r.window);
  for (const Element& e : r.elements) row(e);
  std::printf("  %-8s | focused element: %s; focus events: ", reader, r.focus ? Show(*r.focus).c_str() : "?");
  for (const Element& e : r.focusEvents) std::printf("%s ", Show(e).c_str());
  std::printf("\n");
}

}  // namespace reader_walk
