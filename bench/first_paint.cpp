// Starts a program on the current X display and measures, from outside, what
// a user waits for: the time until its window is first painted, the time
// from a key press to the repaint it causes, and its peak memory.
//
//   first_paint [--keys N] [--prepare "KEY ..."] -- program [args...]
//
// Prints one line: startup_ms=... key_ms=<median> key_max_ms=... rss_kb=...
// A window counts as painted when the X server reports damage to it (the
// DAMAGE extension), which is what a compositor would show. Keys go through
// XTEST to the program's window, which is given the input focus: first the
// --prepare keys (X key names, "shift+" for a shifted one), then presses of
// "1", each followed by BackSpace; only the "1" is timed.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The program under measurement, once started: a failure ends it too, so
// that nothing is left holding the display or the caller's output.
pid_t g_child = 0;
int g_damage_error_base = 0;
int g_damage_major = 0;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "first_paint: %s\n", what);
  if (g_child > 0) {
    kill(g_child, SIGTERM);
    waitpid(g_child, nullptr, 0);
  }
  std::exit(2);
}

// Xlib's own handlers print and exit, leaving the program running. A window
// the program creates may be gone before we watch it, and an input-only one
// (Qt makes some) has nothing to paint and cannot be watched: neither is a
// fault. Any other error ends the measurement.
int OnXError(Display* dpy, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      error->error_code == g_damage_error_base + BadDamage)
    return 0;
  if (error->error_code == BadMatch && error->request_code == g_damage_major && error->minor_code == X_DamageCreate)
    return 0;
  char text[256];
  XGetErrorText(dpy, error->error_code, text, sizeof text);
  char what[400];
  std::snprintf(what, sizeof what, "X error %s (request %d.%d)", text, error->request_code, error->minor_code);
  Fail(what);
}

int OnXIOError(Display*) { Fail("lost the connection to the X display"); }

struct Display_ {
  Display* dpy;
  int damage_event_base;
  Window mapped = None;  // the first window the program mapped
};

// Waits for the next damage report on any watched window, handling window
// creation on the way; returns false on timeout.
bool WaitForDamage(Display_& x, std::vector<Damage>& damages, Clock::time_point deadline) {
  for (;;) {
    while (XPending(x.dpy) > 0) {
      XEvent event;
      XNextEvent(x.dpy, &event);
      if (event.type == CreateNotify) {
        // Watch every top-level window the program creates: its first
        // paint may come before we would see it mapped.
        damages.push_back(XDamageCreate(x.dpy, event.xcreatewindow.window, XDamageReportNonEmpty));
      } else if (event.type == MapNotify && x.mapped == None && !event.xmap.override_redirect) {
        x.mapped = event.xmap.window;
      } else if (event.type == x.damage_event_base + XDamageNotify) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        XDamageSubtract(x.dpy, notify.damage, None, None);
        XFlush(x.dpy);
        return true;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(x.dpy), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

// Drains damage reports until none arrives for `quiet_ms`.
void WaitUntilQuiet(Display_& x, std::vector<Damage>& damages, int quiet_ms) {
  while (WaitForDamage(x, damages, Clock::now() + std::chrono::milliseconds(quiet_ms))) {
  }
}

void PressKey(Display* dpy, KeySym symbol, bool shift = false) {
  const KeyCode shift_code = XKeysymToKeycode(dpy, XK_Shift_L);
  const KeyCode code = XKeysymToKeycode(dpy, symbol);
  if (shift) XTestFakeKeyEvent(dpy, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(dpy, shift_code, False, CurrentTime);
  XFlush(dpy);
}

// Presses each of the blank-separated key names in `keys`.
void PressKeys(Display_& x, std::vector<Damage>& damages, const std::string& keys) {
  std::size_t at = 0;
  while (at < keys.size()) {
    std::size_t end = keys.find(' ', at);
    if (end == std::string::npos) end = keys.size();
    std::string name = keys.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    const bool shift = name.rfind("shift+", 0) == 0;
    if (shift) name = name.substr(6);
    const KeySym symbol = XStringToKeysym(name.c_str());
    if (symbol == NoSymbol) Fail("unknown key name in --prepare");
    PressKey(x.dpy, symbol, shift);
    WaitUntilQuiet(x, damages, 50);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 20;
  std::string prepare;
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--keys") == 0 && first + 1 < argc) {
      keys = std::atoi(argv[++first]);
    } else if (std::strcmp(argv[first], "--prepare") == 0 && first + 1 < argc) {
      prepare = argv[++first];
    } else if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    }
  }
  if (first >= argc) Fail("usage: first_paint [--keys N] [--prepare \"KEY ...\"] -- program [args...]");

  Display_ x{XOpenDisplay(nullptr), 0};
  if (x.dpy == nullptr) Fail("cannot open the X display");
  int damage_error = 0;
  int xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
  if (!XDamageQueryExtension(x.dpy, &x.damage_event_base, &damage_error)) Fail("no DAMAGE extension");
  g_damage_error_base = damage_error;
  int damage_first_event = 0, damage_first_error = 0;
  XQueryExtension(x.dpy, "DAMAGE", &g_damage_major, &damage_first_event, &damage_first_error);
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  if (!XTestQueryExtension(x.dpy, &xtest_event, &xtest_error, &major, &minor)) Fail("no XTEST extension");
  XSelectInput(x.dpy, DefaultRootWindow(x.dpy), SubstructureNotifyMask);
  XSync(x.dpy, False);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // The program writes to our stderr, never into our one line of output,
    // which a caller reads to its end.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  if (child < 0) Fail("cannot start the program");
  g_child = child;
  std::vector<Damage> damages;
  if (!WaitForDamage(x, damages, start + std::chrono::seconds(20))) Fail("the window was never painted");
  const double startup_ms = MillisecondsSince(start);

  // Let the start-up settle, give the window the keyboard as a window
  // manager would, then time each key press to its repaint.
  WaitUntilQuiet(x, damages, 300);
  if (x.mapped != None) XSetInputFocus(x.dpy, x.mapped, RevertToParent, CurrentTime);
  WaitUntilQuiet(x, damages, 100);
  PressKeys(x, damages, prepare);
  std::vector<double> key_ms;
  for (int i = 0; i < keys; ++i) {
    const Clock::time_point pressed = Clock::now();
    PressKey(x.dpy, XK_1);
    if (!WaitForDamage(x, damages, pressed + std::chrono::seconds(5))) Fail("a key press was never repainted");
    key_ms.push_back(MillisecondsSince(pressed));
    WaitUntilQuiet(x, damages, 50);
    PressKey(x.dpy, XK_BackSpace);
    WaitUntilQuiet(x, damages, 50);
  }

  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  g_child = 0;

  std::sort(key_ms.begin(), key_ms.end());
  const double key_median = key_ms.empty() ? 0 : key_ms[key_ms.size() / 2];
  const double key_max = key_ms.empty() ? 0 : key_ms.back();
  std::printf("startup_ms=%.2f key_ms=%.3f key_max_ms=%.3f rss_kb=%ld\n", startup_ms, key_median, key_max,
              usage.ru_maxrss);
  XCloseDisplay(x.dpy);
  return 0;
}
