// message_probe: reads a message box on screen from outside, for the
// installer's tests under Wine: its text is in no X window a test can read.
//
//   message_probe TITLE
//
// Finds the message box whose caption is TITLE (a window owned by another,
// as a message box is by the window it speaks for) and prints its text
// (UTF-8) on the first lines, then one line with the buttons it offers, by
// Windows' names for them, and one with the title of the window just under
// it (empty when there is none):
//   La Calculatrice de TVA est ouverte. ...
//   buttons=cancel,retry
//   under= TVA - v.1.7 by Marelune
// Exits 1 when no such message box is on screen.
#include "windows_text.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The control that holds a message box's text: Windows gives it the
// identifier 0xFFFF.
constexpr int kTextId = 0xFFFF;

struct Search {
  const wchar_t* title;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t caption[512] = {};
  GetWindowTextW(window, caption, 512);
  if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) != nullptr && wcscmp(caption, search->title) == 0 &&
      GetDlgItem(window, kTextId) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: message_probe TITLE\n");
    return 2;
  }
  Search search{argv[1]};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) {
    std::fprintf(stderr, "message_probe: no message box with that title\n");
    return 1;
  }
  HWND text = GetDlgItem(search.found, kTextId);
  std::wstring said(static_cast<size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
  said.resize(static_cast<size_t>(GetWindowTextW(text, said.data(), static_cast<int>(said.size()))));
  const std::string out = Utf8(said);
  std::fwrite(out.data(), 1, out.size(), stdout);

  const struct {
    int id;
    const char* name;
  } buttons[] = {{IDOK, "ok"},         {IDCANCEL, "cancel"}, {IDABORT, "abort"}, {IDRETRY, "retry"},
                 {IDIGNORE, "ignore"}, {IDYES, "yes"},       {IDNO, "no"}};
  std::string list;
  for (const auto& button : buttons) {
    if (GetDlgItem(search.found, button.id) == nullptr) continue;
    if (!list.empty()) list += ',';
    list += button.name;
  }
  std::printf("\nbuttons=%s\n", list.c_str());

  // The window just under the message box, as the user sees them stacked:
  // the next visible top-level window down Windows' z-order.
  HWND under = GetWindow(search.found, GW_HWNDNEXT);
  while (under != nullptr && !IsWindowVisible(under)) under = GetWindow(under, GW_HWNDNEXT);
  std::wstring caption;
  if (under != nullptr) {
    caption.assign(static_cast<size_t>(GetWindowTextLengthW(under)) + 1, L'\0');
    caption.resize(static_cast<size_t>(GetWindowTextW(under, caption.data(), static_cast<int>(caption.size()))));
  }
  std::printf("under=%s\n", Utf8(caption).c_str());
  return 0;
}
