#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include "ui/window_frame.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tva_main {

namespace {

// Watches the messages of the one fixed-frame window. Qt's Windows platform
// hands every message to the application's native event filters before it
// handles the message itself, so answering here overrides Qt and Windows.
class FixedFrameFilter final : public QAbstractNativeEventFilter {
 public:
  // The program has one main window at a time; a new one takes over.
  void Watch(HWND window) { window_ = window; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->hwnd != window_) return false;
    switch (msg->message) {
      case WM_NCHITTEST: {
        // Windows' own answer, except that an edge or a corner is plain
        // border: the pointer shows no sizing arrows and a drag does nothing.
        // The title bar and its buttons keep their answers, so a double click
        // on the title and the maximize box still maximize and restore.
        const LRESULT hit = DefWindowProcW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
        *result = (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) ? HTBORDER : hit;
        return true;
      }
      case WM_SYSCOMMAND:
        // The keyboard way to resize (Alt+Space, then Size), should the item
        // come back: the low four bits of the command are Windows' own.
        if ((msg->wParam & 0xFFF0) == SC_SIZE) {
          *result = 0;
          return true;
        }
        return false;
      default:
        return false;
    }
  }

 private:
  HWND window_ = nullptr;
};

}  // namespace

void RequestFixedFrame(QWidget* window) {
  if (QGuiApplication::platformName() != QLatin1String("windows")) return;
  if (!window->testAttribute(Qt::WA_WState_Created)) return;
  const auto hwnd = reinterpret_cast<HWND>(window->winId());

  // The frame keeps Windows' sizing border (Qt asks for one), so the system
  // menu would offer Size; Minimize is already greyed, as the title bar's
  // minimize box is, since the window has none of its own.
  if (HMENU menu = GetSystemMenu(hwnd, FALSE)) DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);

  // One filter for the life of the program; it takes itself off the
  // application when destroyed, if the application is still there.
  static FixedFrameFilter filter;
  static bool installed = false;
  filter.Watch(hwnd);
  if (!installed) {
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    installed = true;
  }
}

}  // namespace tva_main
