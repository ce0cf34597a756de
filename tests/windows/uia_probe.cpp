// uia_probe: what a Windows screen reader is told about tva.exe, read from
// outside as one reads it: a UI Automation client (IUIAutomation, its
// elements, its focus-changed events), and an MSAA client
// (AccessibleObjectFromWindow, IAccessible) beside it for comparison.
//
//   uia_probe
//
// Finds the running calculator by its title, walks it with the Orca test's
// keys (reader_walk.h), and after each step compares what UI Automation
// tells with what the step must show: the window's name and control type,
// each field's name, control type, value, read-only state and focus, each
// mode button's name, selection and focus, "Sortie" as a button that can be
// invoked, the focused element and the focus events. Prints every step's
// reading as a table, UI Automation and MSAA. Exits 1 at the first step UI
// Automation gets wrong; MSAA is reported, not judged.
//
// A fact the client cannot read (a property the UI Automation core does not
// know, an element it does not reach) is printed as "?" and listed at the
// end: under Wine 10 those are the values, the selection, the Invoke
// pattern and the focused element, which uia_provider_test reads from Qt's
// provider instead (why, in its header comment).
#include "reader_walk.h"  // first: windows.h and UI Automation's ids

#include <oleacc.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using reader_walk::Element;
using reader_walk::Reading;

// What the client could not read, by fact, with the first failure's code.
std::map<std::string, HRESULT> g_unreadable;

void Unreadable(const char* fact, HRESULT hr) { g_unreadable.emplace(fact, hr); }

// --- UI Automation -------------------------------------------------------------

// A property through GetCurrentPropertyValueEx (Wine 10's
// GetCurrentPropertyValue is a stub); VT_EMPTY when it cannot be read or
// the element does not support it.
VARIANT Property(IUIAutomationElement* element, PROPERTYID id, const char* fact) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = element->GetCurrentPropertyValueEx(id, TRUE, &v);
  if (FAILED(hr)) {
    Unreadable(fact, hr);
    VariantClear(&v);
  } else if (v.vt == VT_UNKNOWN) {  // UI Automation's "not supported"
    VariantClear(&v);
  }
  return v;
}

std::optional<bool> BoolProperty(IUIAutomationElement* element, PROPERTYID id, const char* fact) {
  VARIANT v = Property(element, id, fact);
  if (v.vt != VT_BOOL) return std::nullopt;
  return v.boolVal != VARIANT_FALSE;
}

Element UiaElement(IUIAutomationElement* element) {
  Element e;
  BSTR name = nullptr;
  if (SUCCEEDED(element->get_CurrentName(&name))) e.name = Utf8(name);
  SysFreeString(name);
  CONTROLTYPEID type = 0;
  if (SUCCEEDED(element->get_CurrentControlType(&type))) e.type = type;
  VARIANT value = Property(element, UIA_ValueValuePropertyId, "Value.Value");
  if (value.vt == VT_BSTR) e.value = Utf8(value.bstrVal);
  VariantClear(&value);
  e.readOnly = BoolProperty(element, UIA_ValueIsReadOnlyPropertyId, "Value.IsReadOnly");
  e.selected = BoolProperty(element, UIA_SelectionItemIsSelectedPropertyId, "SelectionItem.IsSelected");
  e.invokable = BoolProperty(element, UIA_IsInvokePatternAvailablePropertyId, "IsInvokePatternAvailable");
  e.focused = BoolProperty(element, UIA_HasKeyboardFocusPropertyId, "HasKeyboardFocus");
  return e;
}

// The focus-changed events, as the client's event thread delivers them.
class FocusEvents : public IUIAutomationFocusChangedEventHandler {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IUIAutomationFocusChangedEventHandler) {
      *out = static_cast<IUIAutomationFocusChangedEventHandler*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on main()'s stack until the handler is removed.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(IUIAutomationElement* sender) override {
    Element e;
    BSTR name = nullptr;
    if (sender != nullptr && SUCCEEDED(sender->get_CurrentName(&name))) e.name = Utf8(name);
    SysFreeString(name);
    CONTROLTYPEID type = 0;
    if (sender != nullptr && SUCCEEDED(sender->get_CurrentControlType(&type))) e.type = type;
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    return S_OK;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  std::vector<Element> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<Element> events_;
};

struct Uia {
  IUIAutomation* automation = nullptr;
  IUIAutomationElement* window = nullptr;
  IUIAutomationCondition* all = nullptr;
  FocusEvents events;
  bool focusIsDesktop = false;  // GetFocusedElement gave the desktop
};

Reading ReadUia(Uia& uia) {
  Reading r;
  r.window = UiaElement(uia.window);
  IUIAutomationElementArray* found = nullptr;
  if (SUCCEEDED(uia.window->FindAll(TreeScope_Descendants, uia.all, &found)) && found != nullptr) {
    int count = 0;
    found->get_Length(&count);
    for (int i = 0; i < count; ++i) {
      IUIAutomationElement* element = nullptr;
      if (SUCCEEDED(found->GetElement(i, &element)) && element != nullptr) {
        r.elements.push_back(UiaElement(element));
        element->Release();
      }
    }
    found->Release();
  }
  IUIAutomationElement* focused = nullptr;
  if (SUCCEEDED(uia.automation->GetFocusedElement(&focused)) && focused != nullptr) {
    // The desktop: Wine 10 answers it (see uia_provider_test).
    VARIANT handle = Property(focused, UIA_NativeWindowHandlePropertyId, "NativeWindowHandle");
    if (handle.vt == VT_I4 && reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle.lVal)) == GetDesktopWindow()) {
      uia.focusIsDesktop = true;
      Unreadable("GetFocusedElement (gives the desktop)", S_OK);
    } else {
      r.focus = UiaElement(focused);
    }
    focused->Release();
  }
  r.focusEvents = uia.events.Events();
  return r;
}

// --- MSAA ----------------------------------------------------------------------

// MSAA roles as the UI Automation control types they stand for.
long TypeOfRole(long role) {
  switch (role) {
    case ROLE_SYSTEM_TEXT: return reader_walk::kEdit;
    case ROLE_SYSTEM_RADIOBUTTON: return reader_walk::kRadioButton;
    case ROLE_SYSTEM_PUSHBUTTON: return reader_walk::kButton;
    case ROLE_SYSTEM_STATICTEXT: return reader_walk::kText;
    case ROLE_SYSTEM_WINDOW: return reader_walk::kWindow;
    case ROLE_SYSTEM_CLIENT:
    case ROLE_SYSTEM_PANE:
    case ROLE_SYSTEM_GROUPING: return reader_walk::kPane;
    default: return -role;
  }
}

Element MsaaElement(IAccessible* acc, VARIANT child) {
  Element e;
  BSTR text = nullptr;
  if (acc->get_accName(child, &text) == S_OK) e.name = Utf8(text);
  SysFreeString(text);
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(acc->get_accRole(child, &role)) && role.vt == VT_I4) e.type = TypeOfRole(role.lVal);
  text = nullptr;
  if (acc->get_accValue(child, &text) == S_OK) e.value = Utf8(text);
  SysFreeString(text);
  VARIANT state;
  VariantInit(&state);
  if (SUCCEEDED(acc->get_accState(child, &state)) && state.vt == VT_I4) {
    const long s = state.lVal;
    e.readOnly = (s & STATE_SYSTEM_READONLY) != 0;
    e.selected = (s & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_SELECTED)) != 0;
    e.focused = (s & STATE_SYSTEM_FOCUSED) != 0;
  }
  text = nullptr;
  if (acc->get_accDefaultAction(child, &text) == S_OK) e.invokable = text != nullptr && *text != 0;
  SysFreeString(text);
  return e;
}

void MsaaChildren(IAccessible* acc, std::vector<Element>& out, int depth) {
  long count = 0;
  if (depth > 8 || FAILED(acc->get_accChildCount(&count)) || count <= 0) return;
  std::vector<VARIANT> children(static_cast<size_t>(count));
  long got = 0;
  if (FAILED(AccessibleChildren(acc, 0, count, children.data(), &got))) return;
  for (long i = 0; i < got; ++i) {
    VARIANT& child = children[static_cast<size_t>(i)];
    if (child.vt == VT_DISPATCH && child.pdispVal != nullptr) {
      IAccessible* sub = nullptr;
      if (SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&sub)))) {
        VARIANT self;
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        out.push_back(MsaaElement(sub, self));
        MsaaChildren(sub, out, depth + 1);
        sub->Release();
      }
    } else if (child.vt == VT_I4) {
      out.push_back(MsaaElement(acc, child));
    }
    VariantClear(&child);
  }
}

Reading ReadMsaa(HWND hwnd) {
  Reading r;
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  IAccessible* frame = nullptr;
  if (SUCCEEDED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_WINDOW), IID_IAccessible,
                                           reinterpret_cast<void**>(&frame)))) {
    r.window = MsaaElement(frame, self);
    frame->Release();
  }
  IAccessible* client = nullptr;
  if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&client))))
    return r;
  r.elements.push_back(MsaaElement(client, self));
  MsaaChildren(client, r.elements, 0);
  VARIANT focus;
  VariantInit(&focus);
  if (client->get_accFocus(&focus) == S_OK) {
    if (focus.vt == VT_I4) {
      r.focus = MsaaElement(client, focus);
    } else if (focus.vt == VT_DISPATCH && focus.pdispVal != nullptr) {
      IAccessible* sub = nullptr;
      if (SUCCEEDED(focus.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&sub)))) {
        r.focus = MsaaElement(sub, self);
        sub->Release();
      }
    }
  }
  VariantClear(&focus);
  client->Release();
  return r;
}

}  // namespace

int main() {
  using namespace std::chrono_literals;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);

  HWND hwnd = nullptr;
  for (int i = 0; i < 200 && hwnd == nullptr; ++i) {
    hwnd = FindWindowW(nullptr, reader_walk::kTitle);
    if (hwnd == nullptr) std::this_thread::sleep_for(100ms);
  }
  if (hwnd == nullptr) {
    std::printf("FAIL: no window titled \"%s\"\n", reader_walk::kTitleUtf8.data());
    return 1;
  }
  SetForegroundWindow(hwnd);

  Uia uia;
  HRESULT hr = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                reinterpret_cast<void**>(&uia.automation));
  if (FAILED(hr)) {
    std::printf("FAIL: no UI Automation client (CoCreateInstance: 0x%08lx)\n", static_cast<unsigned long>(hr));
    return 1;
  }
  if (FAILED(hr = uia.automation->ElementFromHandle(hwnd, &uia.window)) || uia.window == nullptr) {
    std::printf("FAIL: ElementFromHandle: 0x%08lx\n", static_cast<unsigned long>(hr));
    return 1;
  }
  uia.automation->CreateTrueCondition(&uia.all);
  if (FAILED(hr = uia.automation->AddFocusChangedEventHandler(nullptr, &uia.events))) {
    std::printf("FAIL: AddFocusChangedEventHandler: 0x%08lx\n", static_cast<unsigned long>(hr));
    return 1;
  }

  int status = 0;
  std::string previousFocus;
  std::vector<std::string> previousMsaa;
  for (const reader_walk::Step& step : reader_walk::kWalk) {
    uia.events.Clear();
    reader_walk::PressKeys(step.keys);
    const bool focusMoved = !previousFocus.empty() && previousFocus != step.focus;
    previousFocus = step.focus;
    // Until the reading is right, or 10 s; once right, 0.3 s more for late
    // events, which must not change the verdict.
    Reading r;
    std::vector<std::string> faults;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      r = ReadUia(uia);
      faults = reader_walk::Faults(step, r, focusMoved);
      if (faults.empty()) {
        std::this_thread::sleep_for(300ms);
        r = ReadUia(uia);
        faults = reader_walk::Faults(step, r, focusMoved);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(100ms);
    }
    std::printf("=== %s (mode %d, focus %s)\n", step.name, step.mode, step.focus);
    reader_walk::PrintTable("UIA", r);
    const Reading msaa = ReadMsaa(hwnd);
    reader_walk::PrintTable("MSAA", msaa);
    // What MSAA would get wrong, when it changes.
    const std::vector<std::string> msaaFaults = reader_walk::Faults(step, msaa, false);
    if (msaaFaults != previousMsaa)
      for (const std::string& fault : msaaFaults) std::printf("  MSAA: %s\n", fault.c_str());
    previousMsaa = msaaFaults;
    if (!faults.empty()) {
      for (const std::string& fault : faults) std::printf("FAIL (%s): UI Automation: %s\n", step.name, fault.c_str());
      status = 1;
      break;
    }
    std::printf("ok: %s\n", step.name);
  }

  uia.automation->RemoveAllEventHandlers();
  if (!g_unreadable.empty()) {
    std::printf("Not readable through this UI Automation client (checked by uia_provider_test instead):\n");
    for (const auto& [fact, code] : g_unreadable)
      std::printf("  %s (0x%08lx)\n", fact.c_str(), static_cast<unsigned long>(code));
  }
  std::printf(status == 0 ? "UI Automation told every name, role, state and focus of the walk\n" : "");
  return status;
}
