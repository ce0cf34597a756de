// The fixed frame on X11. Built only where the window is X11's (ui's
// CMakeLists.txt adds this file with xcb), so nothing here needs a guard.
#include "ui/window_frame.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace tva_main {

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
constexpr std::uint32_t kFuncResize = 1u << 1;
constexpr std::uint32_t kFuncMove = 1u << 2;
constexpr std::uint32_t kFuncMaximize = 1u << 4;
constexpr std::uint32_t kFuncClose = 1u << 5;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorTitle = 1u << 3;
constexpr std::uint32_t kDecorMenu = 1u << 4;
constexpr std::uint32_t kDecorMaximize = 1u << 6;

// How long a size that is neither the design size nor a maximized one may
// last before it is asked back again: a window manager in the middle of an
// edge drag (mutter, metacity) answers a size request with the size it is
// dragging to, so the request is repeated until the drag is over.
// A window manager that never gives the size back (a tiling one sizes every
// window itself) is asked again for 10 s, then left alone until the window
// changes size again.
constexpr int kRetryMs = 100;
constexpr int kRetries = 100;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name, std::uint16_t length) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, length, name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

template <std::size_t N>
xcb_atom_t Atom(xcb_connection_t* connection, const char (&name)[N]) {
  return Atom(connection, name, std::uint16_t{N - 1});
}

// The window managers that take WM_NORMAL_HINTS alone as the authority on
// resizing (mutter, as itself or as GNOME Shell, metacity and KWin 6: mutter
// and metacity warn that the Motif hints "don't make much sense" and ignore
// them), or that refuse to maximize a window whose Motif hints deny resizing
// (openbox). Others, xfwm4 and KWin 5 among them, read the Motif hints in
// full, and so does the program where it finds no window manager's name.
// KWin 5 keeps a maximized window within the maximum size even once it is
// lifted, so KWin 5 must not be given one; it is told from KWin 6 by the
// _KDE_NET_WM_TEMPORARY_RULES that only KWin 5 lists in _NET_SUPPORTED.
// Checked with mutter 43 and 48, metacity 3.46 and 3.56, xfwm4 4.18 and
// 4.20, openbox 3.6, KWin 5.27 and 6.3 (Debian 12 and 13);
// e2e_window_manager_* fail for each if it changes.
bool TakesSizeHints(const QByteArray& name, bool kdeTemporaryRules) {
  if (name == "KWin") return !kdeTemporaryRules;
  static const char* const kNames[] = {"Mutter", "GNOME Shell", "Metacity", "Openbox"};
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return false;
}

// Whether `window`'s `property`, a list of atoms, holds one of `wanted`;
// false when the window has no such property.
bool ListsAtom(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
               std::initializer_list<xcb_atom_t> wanted) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
  if (reply == nullptr) return false;
  bool found = false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
  const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
  for (int i = 0; i < count; ++i) found = found || std::find(wanted.begin(), wanted.end(), atoms[i]) != wanted.end();
  std::free(reply);
  return found;
}

// Whether the root window's _NET_SUPPORTED lists the atom NAME.
bool Supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t name) {
  return ListsAtom(connection, root, Atom(connection, "_NET_SUPPORTED"), {name});
}

// The name the running window manager gives itself (_NET_WM_NAME on the
// window that _NET_SUPPORTING_WM_CHECK names); empty without one.
QByteArray WindowManagerName(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t name = Atom(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (reply == nullptr) return {};
  xcb_window_t wm = XCB_WINDOW_NONE;
  if (xcb_get_property_value_length(reply) == sizeof(xcb_window_t))
    wm = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
  std::free(reply);
  if (wm == XCB_WINDOW_NONE) return {};
  reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, wm, name, utf8, 0, 64), nullptr);
  if (reply == nullptr) return {};
  QByteArray text(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  std::free(reply);
  return text;
}

// Keeps the window at its design size unless the window manager has it
// maximized (or full screen), and takes back a minimize that a window
// manager still offers (openbox and KWin ignore a Motif hint that denies
// it). No one set of X11 hints says "maximizable but not resizable" to
// every window manager. Where the window manager goes by the size hints
// (TakesSizeHints), the Motif hints allow resizing and the size hints allow
// it by one pixel in height only (maximum = design + 0 x 1) while the window
// is not maximized: each of them then offers maximize, and an edge drag
// moves the frame by one pixel at most, which this keeper takes back as soon
// as the window manager lets it. openbox keeps a maximized window within the
// maximum size: once the window is maximized the maximum is lifted, and
// openbox grows it to the whole work area.
// Qt leaves alone a size that the window manager gives beyond the widget's
// maximum (mutter and metacity maximize before the maximum is lifted) and
// maps a minimized window again when its state is set back: checked on Qt
// 6.4.2 and 6.8.2; e2e_window_manager_mutter and _openbox fail if Qt
// changes either.
class FrameKeeper final : public QObject {
 public:
  FrameKeeper(QWidget* window, xcb_connection_t* connection, xcb_window_t xid, bool sizeHints)
      : QObject(window),
        window_(window),
        connection_(connection),
        xid_(xid),
        design_(window->size()),
        sizeHints_(sizeHints) {
    netWmState_ = Atom(connection, "_NET_WM_STATE");
    maxHorz_ = Atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    maxVert_ = Atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    fullScreen_ = Atom(connection, "_NET_WM_STATE_FULLSCREEN");
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &FrameKeeper::KeepSize);
    window->installEventFilter(this);
    LimitSize(false);
    if (QWindow* handle = window->windowHandle())
      connect(handle, &QWindow::windowStateChanged, this, &FrameKeeper::StateChange);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize) {
      // Looked at once the window system's events queued with this one
      // are handled: a maximize comes as a new size and a new state.
      if (window_->size() != design_ || Maximized() != LimitLifted()) {
        retriesLeft_ = kRetries;
        retry_.start(0);
      }
    }
    return false;
  }

 private:
  // Whether the window manager has the window maximized in either
  // direction, or full screen, as the window's _NET_WM_STATE says on the
  // server now (Qt's own copy may lag behind the new size).
  bool Maximized() const { return ListsAtom(connection_, xid_, netWmState_, {maxHorz_, maxVert_, fullScreen_}); }

  // The window's size on the server, in its pixels. Qt's own size is the
  // last one it asked for, which a window manager in a drag ignores.
  QSize ServerSize() const {
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, xid_), nullptr);
    if (reply == nullptr) return {};
    const QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
  }

  void KeepSize() {
    if (window_ == nullptr || (window_->windowState() & Qt::WindowMinimized)) return;
    const bool maximized = Maximized();
    LimitSize(maximized);
    const qreal ratio = window_->devicePixelRatioF();
    const QSize design(qRound(design_.width() * ratio), qRound(design_.height() * ratio));
    if (maximized || ServerSize() == design) return;
    // Asked of the server directly: Qt takes its widget for the design size
    // already, once asked for it, and would not ask again.
    const std::uint32_t size[] = {static_cast<std::uint32_t>(design.width()),
                                  static_cast<std::uint32_t>(design.height())};
    xcb_configure_window(connection_, xid_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(connection_);
    if (retriesLeft_-- > 0) retry_.start(kRetryMs);
  }

  // The maximum size while the window is not maximized, none while it is.
  // Qt writes it into WM_NORMAL_HINTS; the window manager reads it again.
  // After a restore the limit comes back only once the window manager has
  // given the window its size back (the next resize brings this here
  // again): QWidget::setMaximumSize shrinks a larger window itself, and Qt's
  // xcb platform then asks for the place Qt last knew, the maximized one,
  // so that openbox would put the restored window in the screen's corner.
  // Checked on Qt 6.4.2 and 6.8.2; e2e_window_manager_openbox fails if Qt
  // changes it.
  void LimitSize(bool maximized) {
    if (!sizeHints_ || window_ == nullptr || LimitLifted() == maximized) return;
    if (!maximized && window_->size().boundedTo(Limit()) != window_->size()) return;
    window_->setMaximumSize(maximized ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : Limit());
  }

  // The maximum size while the window is not maximized (design + 0 x 1).
  QSize Limit() const { return design_ + QSize(0, 1); }
  // Whether the window has no such limit now (at first, before LimitSize).
  bool LimitLifted() const { return window_->maximumSize() != Limit(); }

  void StateChange(Qt::WindowState state) {
    retriesLeft_ = kRetries;
    retry_.start(0);
    if (state != Qt::WindowMinimized) {
      shown_ = state;
      return;
    }
    // The window has no minimize of its own: where the window manager still
    // offers one (openbox), the window comes back as it was at once.
    QTimer::singleShot(0, this, [this] {
      if (window_ != nullptr && (window_->windowState() & Qt::WindowMinimized))
        window_->setWindowState(shown_ == Qt::WindowMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
    });
  }

  QPointer<QWidget> window_;
  xcb_connection_t* connection_;
  xcb_window_t xid_;
  QSize design_;
  xcb_atom_t netWmState_ = XCB_ATOM_NONE;
  xcb_atom_t maxHorz_ = XCB_ATOM_NONE;
  xcb_atom_t maxVert_ = XCB_ATOM_NONE;
  xcb_atom_t fullScreen_ = XCB_ATOM_NONE;
  bool sizeHints_;
  int retriesLeft_ = kRetries;
  Qt::WindowState shown_ = Qt::WindowNoState;
  QTimer retry_;
};

}  // namespace

void RequestFixedFrame(QWidget* window) {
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

  const xcb_atom_t atom = Atom(connection, "_MOTIF_WM_HINTS");
  if (atom == XCB_ATOM_NONE) return;
  xcb_get_geometry_reply_t* place = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xid), nullptr);
  if (place == nullptr) return;
  const xcb_window_t root = place->root;
  std::free(place);
  const bool sizeHints = TakesSizeHints(WindowManagerName(connection, root),
                                        Supports(connection, root, Atom(connection, "_KDE_NET_WM_TEMPORARY_RULES")));
  // Moved, maximized and closed; not resized where the window manager reads
  // that here, resized where it ties maximize to resizing (FrameKeeper then
  // keeps the size). No resize handles, no minimize.
  const MotifWmHints hints{kHintsFunctions | kHintsDecorations,
                           (sizeHints ? kFuncResize : 0u) | kFuncMove | kFuncMaximize | kFuncClose,
                           kDecorBorder | kDecorTitle | kDecorMenu | kDecorMaximize, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xid, atom, atom, 32, 5, &hints);
  xcb_flush(connection);

  // One keeper per window, for the window's life. (FrameKeeper has no
  // meta-object of its own: it is found by its name.)
  static const QString kKeeperName = QStringLiteral("tvaFrameKeeper");
  if (window->findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly) == nullptr)
    (new FrameKeeper(window, connection, xid, sizeHints))->setObjectName(kKeeperName);
}

}  // namespace tva_main
