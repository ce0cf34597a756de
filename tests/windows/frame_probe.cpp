// frame_probe: reads a top-level window's frame from outside, as Windows
// itself sees it, for the end-to-end tests of tva.exe under Wine.
//
//   frame_probe TITLE [DESKTOP]
//
// Finds the window whose caption is TITLE, on the named desktop if given
// (a Wine virtual desktop started as explorer /desktop=NAME is one), and
// prints one line of
// name=value items:
//   rect=L,T,R,B       the window with its frame, in screen pixels
//   client=X,Y,W,H     the client area, its top-left in screen pixels
//   zoomed=0|1         maximized
//   minbox=0|1 maxbox=0|1 sysmenu=0|1   the title bar's buttons
//   edges=A,B,C,D,E    the window's hit test at the middle of its left,
//                      right, top and bottom edges and at its bottom-right
//                      corner (Windows' HT* names)
//   caption=N          the hit test in the middle of the title bar
//   closebox=X,Y maxbutton=X,Y minbutton=X,Y menubox=X,Y
//                      the centres of the title bar's buttons and of the
//                      window's icon (the system menu's) in screen
//                      pixels, where the hit test answers them, or "none"
//   iconic=0|1         minimized
//   menu=0|1           a pop-up menu (the system menu, for one) is open
//   closekey=K         the key that chooses Close in an open system menu:
//                      the mnemonic of the system's own system menu, in the
//                      prefix's language, or "none"
// Exits 1 when no window has that caption.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const char* HitName(LRESULT hit) {
  switch (hit) {
    case HTCLIENT: return "client";
    case HTCAPTION: return "caption";
    case HTSYSMENU: return "sysmenu";
    case HTMINBUTTON: return "minbutton";
    case HTMAXBUTTON: return "maxbutton";
    case HTCLOSE: return "close";
    case HTBORDER: return "border";
    case HTLEFT: return "left";
    case HTRIGHT: return "right";
    case HTTOP: return "top";
    case HTBOTTOM: return "bottom";
    case HTTOPLEFT: return "topleft";
    case HTTOPRIGHT: return "topright";
    case HTBOTTOMLEFT: return "bottomleft";
    case HTBOTTOMRIGHT: return "bottomright";
    case HTNOWHERE: return "nowhere";
    default: return "other";
  }
}

// The window's own answer, asked through its message queue as the system
// asks it when the pointer moves.
LRESULT HitTest(HWND window, int x, int y) {
  DWORD_PTR answer = 0;
  const LPARAM at = static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
  if (SendMessageTimeoutW(window, WM_NCHITTEST, 0, at, SMTO_ABORTIFHUNG, 5000, &answer) == 0) return -99;
  return static_cast<LRESULT>(answer);
}

// A button of the title bar: the pixels of one row where the hit test
// answers it.
struct Span {
  int low = -1;
  int high = -1;
  bool Found() const { return high >= 0; }
  void Add(int x) {
    if (low < 0 || x < low) low = x;
    if (x > high) high = x;
  }
};

// Whether a pop-up menu is on screen: Windows shows every one in a window of
// the menu class, #32768.
bool MenuOpen() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu);
}

// The mnemonic of Close in the system menu Windows gives a window with a
// title bar, read from a hidden window of this program's own: tva's menu
// is that same menu, in the same language.
std::string CloseKey() {
  HWND own = CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  if (own == nullptr) return "none";
  wchar_t text[128] = {};
  GetMenuStringW(GetSystemMenu(own, FALSE), SC_CLOSE, text, 128, MF_BYCOMMAND);
  DestroyWindow(own);
  // "&&" is a literal ampersand; the mnemonic follows a single one.
  for (const wchar_t* c = text; c[0] != L'\0' && c[1] != L'\0'; ++c) {
    if (c[0] != L'&') continue;
    if (c[1] == L'&') {
      ++c;
      continue;
    }
    char key[8] = {};
    if (WideCharToMultiByte(CP_UTF8, 0, c + 1, 1, key, sizeof key - 1, nullptr, nullptr) <= 0) return "none";
    return key;
  }
  return "none";
}

std::string Centre(const Span& span, int y) {
  if (!span.Found()) return "none";
  return std::to_string((span.low + span.high) / 2) + "," + std::to_string(y);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: frame_probe TITLE [DESKTOP]\n");
    return 2;
  }
  // In screen pixels, as tva (DPI aware by its manifest) lays itself out:
  // a program that declares nothing is given every position and size
  // scaled back to 96 dpi, and its hit tests land where Windows scaled
  // them (Wine 10 does as Windows; Wine 8 did not).
  SetProcessDPIAware();
  if (argc == 3) {
    HDESK desktop = OpenDesktopW(argv[2], 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE | DESKTOP_CREATEWINDOW);
    if (desktop == nullptr || !SetThreadDesktop(desktop)) {
      std::fprintf(stderr, "frame_probe: cannot use that desktop\n");
      return 2;
    }
  }
  HWND window = FindWindowW(nullptr, argv[1]);
  if (window == nullptr) {
    std::fprintf(stderr, "frame_probe: no window with that title\n");
    return 1;
  }
  RECT r{};
  GetWindowRect(window, &r);
  RECT c{};
  GetClientRect(window, &c);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));

  const int midX = (r.left + r.right) / 2;
  const int midY = (r.top + r.bottom) / 2;
  const LRESULT left = HitTest(window, r.left + 1, midY);
  const LRESULT right = HitTest(window, r.right - 2, midY);
  const LRESULT top = HitTest(window, midX, r.top + 1);
  const LRESULT bottom = HitTest(window, midX, r.bottom - 2);
  const LRESULT corner = HitTest(window, r.right - 2, r.bottom - 2);
  // Halfway between the frame's top and the client area's: the title bar.
  const LRESULT caption = HitTest(window, r.left + (r.right - r.left) / 3, (r.top + origin.y) / 2);

  // The buttons, looked for along the title bar's middle row: the caption
  // buttons from the right until the title itself is reached, the icon from
  // the left until it ends. A window that does not answer ends the search.
  const int row = (r.top + origin.y) / 2;
  Span close, maximize, minimize, menu;
  int title_run = 0;
  for (int x = r.right - 1; x >= r.left && title_run < 8; --x) {
    const LRESULT hit = HitTest(window, x, row);
    if (hit == -99) break;
    switch (hit) {
      case HTCLOSE: close.Add(x); break;
      case HTMAXBUTTON: maximize.Add(x); break;
      case HTMINBUTTON: minimize.Add(x); break;
      case HTCAPTION:
        if (close.Found() || maximize.Found()) ++title_run;
        break;
      default: break;
    }
  }
  for (int x = r.left; x < r.right; ++x) {
    const LRESULT hit = HitTest(window, x, row);
    if (hit == HTSYSMENU) {
      menu.Add(x);
    } else if (hit == -99 || menu.Found() || x - r.left > (r.right - r.left) / 3) {
      break;
    }
  }

  std::printf("rect=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld zoomed=%d minbox=%d maxbox=%d sysmenu=%d "
              "edges=%s,%s,%s,%s,%s caption=%s closebox=%s maxbutton=%s minbutton=%s menubox=%s iconic=%d menu=%d "
              "closekey=%s\n",
              r.left, r.top, r.right, r.bottom, origin.x, origin.y, c.right, c.bottom, IsZoomed(window) ? 1 : 0,
              (style & WS_MINIMIZEBOX) != 0 ? 1 : 0, (style & WS_MAXIMIZEBOX) != 0 ? 1 : 0,
              (style & WS_SYSMENU) != 0 ? 1 : 0, HitName(left), HitName(right), HitName(top), HitName(bottom),
              HitName(corner), HitName(caption), Centre(close, row).c_str(), Centre(maximize, row).c_str(),
              Centre(minimize, row).c_str(), Centre(menu, row).c_str(), IsIconic(window) ? 1 : 0,
              MenuOpen() ? 1 : 0, CloseKey().c_str());
  return 0;
}
