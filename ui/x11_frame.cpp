#include "ui/window_frame.h"

#include <QGuiApplication>
#include <QWidget>

#if TVA_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace tva_main {

#if TVA_HAVE_XCB
namespace {

// _MOTIF_WM_HINTS as window managers read it: five 32-bit items.
struct MotifWmHints {
  std::uint32_t flags;
  std::uint32_t functions;
  std::uint32_t decorations;
  std::int32_t inputMode;
  std::uint32_t status;
};

constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFuncMove = 1u << 2;
constexpr std::uint32_t kFuncMaximize = 1u << 4;
constexpr std::uint32_t kFuncClose = 1u << 5;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorTitle = 1u << 3;
constexpr std::uint32_t kDecorMenu = 1u << 4;
constexpr std::uint32_t kDecorMaximize = 1u << 6;

}  // namespace
#endif

void RequestFixedFrame(QWidget* window) {
#if TVA_HAVE_XCB
  // Qt's xcb platform writes its own Motif hints when it makes the native
  // window and when the window flags change, never at mapping: written
  // between the two, ours are the ones the window manager reads. That order
  // inside Qt was checked on Qt 6.4.2 and 6.8.2; the Motif check of the
  // end-to-end tests (e2e_close_by_*) fails if Qt changes it.
  // The offscreen platform offers the X11 interface too, without an X
  // server behind it: only the xcb platform has a real connection.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr || !window->testAttribute(Qt::WA_WState_Created)) return;
  xcb_connection_t* connection = x11->connection();
  const auto xid = static_cast<xcb_window_t>(window->winId());

  static constexpr char kAtomName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::uint16_t{sizeof kAtomName - 1}, kAtomName), nullptr);
  if (reply == nullptr) return;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);

  const MotifWmHints hints{kHintsFunctions | kHintsDecorations, kFuncMove | kFuncMaximize | kFuncClose,
                           kDecorBorder | kDecorTitle | kDecorMenu | kDecorMaximize, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xid, atom, atom, 32, 5, &hints);
  xcb_flush(connection);
#else
  (void)window;
#endif
}

}  // namespace tva_main
