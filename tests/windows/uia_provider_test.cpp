// uia_provider_test: the calculator's window, as tva.exe builds it (Qt's
// Windows platform, tva's accessibility layer), read through Qt's own UI
// Automation provider: the IRawElementProviderSimple that Qt hands to the
// UI Automation core when the window is asked for it (WM_GETOBJECT with
// UiaRootObjectId), queried directly as the core would, along the walk of
// reader_walk.h. Exits 1 at the first step the provider gets wrong.
//
// Why the provider itself: Wine 10's UI Automation core reads names,
// control types, IsReadOnly and HasKeyboardFocus from Qt's provider and
// delivers its focus events (uia_probe checks those on tva.exe), but not
// the rest. Its property table (dlls/uiautomationcore/uia_ids.c) gives no
// type to Value.Value, SelectionItem.IsSelected or the Is*PatternAvailable
// properties, so UiaGetPropertyValue answers E_NOTIMPL ("No type info for
// prop_id"); IUIAutomationElement::GetCurrentPattern(As) and
// GetCurrentPropertyValue are stubs (E_NOTIMPL); and GetFocusedElement
// (UiaNodeFromFocus) looks for the focus from the desktop down, where the
// only provider that answers GetFocus is oleacc's default object for the
// desktop window, whose accFocus names child windows of the desktop only,
// never a top-level window: it answers the desktop itself. Qt's provider
// answers all of these when asked directly, below.
//
// How the provider is had: the LRESULT that UiaReturnRawElementProvider
// makes of it is a key only the UI Automation core can use (Microsoft's
// documentation), so the provider is taken on its way there. Qt 6.8's
// Windows plugin calls the UI Automation core through six functions of its
// own (qwindowsuiautomation.cpp: UiaReturnRawElementProvider,
// UiaRaiseAutomationEvent and four more, each loading the system's
// UIAutomationCore.dll on first use); this program defines the same six,
// so that the linker takes these and leaves Qt's out. Each records what
// passes (the root provider, the focus events Qt raises) and hands it on to
// the system's. Checked on Qt 6.8.2, the Windows build's only Qt: a Qt
// whose plugin calls another function of the core pulls its own file in
// again, and uia_provider_test fails to link on the functions defined
// twice; one that calls the core through its import library passes by
// these, and the test fails at once ("the window gave UI Automation no
// provider").
#include "reader_walk.h"  // first: windows.h and UI Automation's ids

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ui/tva_accessible.h"
#include "ui/tva_main.h"

namespace {

using reader_walk::Element;
using reader_walk::Reading;

IRawElementProviderSimple* g_root = nullptr;  // Qt's provider for the window
std::vector<Element> g_focusEvents;          // UIA_AutomationFocusChangedEventId, as Qt raised them
std::vector<LPARAM> g_objectIds;              // the object ids Qt answered with a provider
std::set<std::string> g_intControlTypes;      // elements whose control type came as a VT_INT

template <typename Function>
Function SystemUia(const char* name) {
  static HMODULE core = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  FARPROC address = core != nullptr ? GetProcAddress(core, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

VARIANT Property(IRawElementProviderSimple* provider, PROPERTYID id) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(provider->GetPropertyValue(id, &v))) VariantClear(&v);
  return v;
}

template <typename Pattern>
Pattern* PatternOf(IRawElementProviderSimple* provider, PATTERNID id, REFIID iid) {
  IUnknown* unknown = nullptr;
  if (FAILED(provider->GetPatternProvider(id, &unknown)) || unknown == nullptr) return nullptr;
  Pattern* pattern = nullptr;
  unknown->QueryInterface(iid, reinterpret_cast<void**>(&pattern));
  unknown->Release();
  return pattern;
}

// Name and control type only: what a focus event tells.
Element NameAndType(IRawElementProviderSimple* provider) {
  Element e;
  VARIANT name = Property(provider, UIA_NamePropertyId);
  if (name.vt == VT_BSTR) e.name = Utf8(name.bstrVal);
  VariantClear(&name);
  VARIANT type = Property(provider, UIA_ControlTypePropertyId);
  if (type.vt == VT_I4) e.type = type.lVal;
  // Qt 6.8.2 gives the window's control type as a VT_INT: it passes
  // UIA_WindowControlTypeId, an int in MinGW's header (a long in
  // Microsoft's). UI Automation wants a VT_I4: Wine's core drops it
  // ("Invalid vt 22") and takes the Window of its own HWND provider, as
  // uia_probe sees. The value is Qt's all the same; reported at the end.
  if (type.vt == VT_INT) {
    e.type = type.intVal;
    g_intControlTypes.insert(e.name);
  }
  return e;
}

Element ProviderElement(IRawElementProviderSimple* provider) {
  Element e = NameAndType(provider);
  VARIANT focused = Property(provider, UIA_HasKeyboardFocusPropertyId);
  if (focused.vt == VT_BOOL) e.focused = focused.boolVal != VARIANT_FALSE;
  if (auto* value = PatternOf<IValueProvider>(provider, UIA_ValuePatternId, IID_IValueProvider)) {
    BSTR text = nullptr;
    if (SUCCEEDED(value->get_Value(&text))) e.value = Utf8(text);
    SysFreeString(text);
    BOOL readOnly = FALSE;
    if (SUCCEEDED(value->get_IsReadOnly(&readOnly))) e.readOnly = readOnly != FALSE;
    value->Release();
  }
  if (auto* item = PatternOf<ISelectionItemProvider>(provider, UIA_SelectionItemPatternId, IID_ISelectionItemProvider)) {
    BOOL selected = FALSE;
    if (SUCCEEDED(item->get_IsSelected(&selected))) e.selected = selected != FALSE;
    item->Release();
  }
  auto* invoke = PatternOf<IInvokeProvider>(provider, UIA_InvokePatternId, IID_IInvokeProvider);
  e.invokable = invoke != nullptr;
  if (invoke != nullptr) invoke->Release();
  return e;
}

// Every element below FRAGMENT, depth first, by the fragment's navigation.
void Descendants(IRawElementProviderFragment* fragment, std::vector<Element>& out, int depth) {
  IRawElementProviderFragment* child = nullptr;
  if (depth > 8 || FAILED(fragment->Navigate(NavigateDirection_FirstChild, &child))) return;
  while (child != nullptr) {
    IRawElementProviderSimple* simple = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple)))) {
      out.push_back(ProviderElement(simple));
      simple->Release();
    }
    Descendants(child, out, depth + 1);
    IRawElementProviderFragment* next = nullptr;
    child->Navigate(NavigateDirection_NextSibling, &next);
    child->Release();
    child = next;
  }
}

Reading ReadProvider() {
  Reading r;
  r.window = ProviderElement(g_root);
  IRawElementProviderFragment* fragment = nullptr;
  if (SUCCEEDED(g_root->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&fragment)))) {
    Descendants(fragment, r.elements, 0);
    fragment->Release();
  }
  IRawElementProviderFragmentRoot* root = nullptr;
  if (SUCCEEDED(g_root->QueryInterface(IID_IRawElementProviderFragmentRoot, reinterpret_cast<void**>(&root)))) {
    IRawElementProviderFragment* focus = nullptr;
    if (SUCCEEDED(root->GetFocus(&focus)) && focus != nullptr) {
      IRawElementProviderSimple* simple = nullptr;
      if (SUCCEEDED(focus->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple)))) {
        r.focus = NameAndType(simple);
        simple->Release();
      }
      focus->Release();
    } else {
      r.focus = Element{"(nothing)", 0, {}, {}, {}, {}, {}};
    }
    root->Release();
  }
  r.focusEvents = g_focusEvents;
  return r;
}

// Runs the window's events until the step's reading is right, or 10 s.
// Qt answers inside its own event handling, so once right, it stays right
// unless an event still queued changes it: 0.3 s more of events must not.
std::vector<std::string> Settle(const reader_walk::Step& step, Reading& r, bool focusMoved) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    r = ReadProvider();
    std::vector<std::string> faults = reader_walk::Faults(step, r, focusMoved);
    if (faults.empty()) {
      QElapsedTimer more;
      more.start();
      while (more.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
      r = ReadProvider();
      return reader_walk::Faults(step, r, focusMoved);
    }
    if (timer.elapsed() > 10000) return faults;
    QThread::msleep(20);
  }
}

}  // namespace

// The UI Automation core's functions that Qt's Windows plugin calls, in its
// place (see above). Qt raises events only while a client listens: this
// program is one.
extern "C" {

BOOL WINAPI UiaClientsAreListening() { return TRUE; }

LRESULT WINAPI UiaReturnRawElementProvider(HWND hwnd, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* provider) {
  if (provider != nullptr) {
    g_objectIds.push_back(lParam);
    if (lParam == UiaRootObjectId && g_root == nullptr) {
      provider->AddRef();
      g_root = provider;
    }
  }
  using Function = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
  static const auto system = SystemUia<Function>("UiaReturnRawElementProvider");
  return system != nullptr ? system(hwnd, wParam, lParam, provider) : 0;
}

HRESULT WINAPI UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** provider) {
  using Function = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
  static const auto system = SystemUia<Function>("UiaHostProviderFromHwnd");
  return system != nullptr ? system(hwnd, provider) : E_NOTIMPL;
}

HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id) {
  if (id == UIA_AutomationFocusChangedEventId && provider != nullptr) g_focusEvents.push_back(NameAndType(provider));
  using Function = HRESULT(WINAPI*)(IRawElementProviderSimple*, EVENTID);
  static const auto system = SystemUia<Function>("UiaRaiseAutomationEvent");
  return system != nullptr ? system(provider, id) : S_OK;
}

HRESULT WINAPI UiaRaiseAutomationPropertyChangedEvent(IRawElementProviderSimple* provider, PROPERTYID id, VARIANT oldValue,
                                                      VARIANT newValue) {
  using Function = HRESULT(WINAPI*)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT);
  static const auto system = SystemUia<Function>("UiaRaiseAutomationPropertyChangedEvent");
  return system != nullptr ? system(provider, id, oldValue, newValue) : S_OK;
}

HRESULT WINAPI UiaRaiseNotificationEvent(IRawElementProviderSimple* provider, NotificationKind kind,
                                         NotificationProcessing processing, BSTR text, BSTR activityId) {
  using Function = HRESULT(WINAPI*)(IRawElementProviderSimple*, NotificationKind, NotificationProcessing, BSTR, BSTR);
  static const auto system = SystemUia<Function>("UiaRaiseNotificationEvent");
  return system != nullptr ? system(provider, kind, processing, text, activityId) : S_OK;
}

}  // extern "C"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  tva_main::InstallAccessibleRoles();
  tva_main::TWdMain window;
  window.show();

  // The window on screen, in front, with the focus in TTC, as at start.
  HWND hwnd = nullptr;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 20000 && (hwnd == nullptr || QApplication::focusWidget() == nullptr)) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    hwnd = FindWindowW(nullptr, reader_walk::kTitle);
  }
  if (hwnd == nullptr) {
    std::printf("FAIL: no window titled \"%s\"\n", reader_walk::kTitleUtf8.data());
    return 1;
  }
  SetForegroundWindow(hwnd);

  // Asked as UI Automation asks it: the provider goes to
  // UiaReturnRawElementProvider above.
  SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(UiaRootObjectId));
  if (g_root == nullptr) {
    std::printf("FAIL: the window gave UI Automation no provider\n");
    return 1;
  }

  int status = 0;
  std::string previousFocus;
  for (const reader_walk::Step& step : reader_walk::kWalk) {
    g_focusEvents.clear();
    reader_walk::PressKeys(step.keys);
    const bool focusMoved = !previousFocus.empty() && previousFocus != step.focus;
    previousFocus = step.focus;
    Reading r;
    const std::vector<std::string> faults = Settle(step, r, focusMoved);
    std::printf("=== %s (mode %d, focus %s)\n", step.name, step.mode, step.focus);
    reader_walk::PrintTable("provider", r);
    if (!faults.empty()) {
      for (const std::string& fault : faults) std::printf("FAIL (%s): Qt's provider: %s\n", step.name, fault.c_str());
      status = 1;
      break;
    }
    std::printf("ok: %s\n", step.name);
  }

  // MSAA asks the window with OBJID_CLIENT: whether Qt answers it, with the
  // same provider, for the core's bridge to MSAA to serve.
  g_objectIds.clear();
  SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  std::printf("WM_GETOBJECT with OBJID_CLIENT: Qt %s\n",
              g_objectIds.empty() ? "answers no provider" : "hands its provider to UiaReturnRawElementProvider");

  for (const std::string& name : g_intControlTypes)
    std::printf("Qt gives the control type of \"%s\" as a VT_INT, not the VT_I4 UI Automation takes\n", name.c_str());
  g_root->Release();
  std::printf(status == 0 ? "Qt's provider told every name, role, value, state and focus of the walk\n" : "");
  return status;
}
