/*
 * Probes the X and Wayland sockets before Qt starts and steers Qt through QT_QPA_PLATFORM. The
 * result is an empty string to go on, or one line to print. The probes open a connection and close
 * it at once, keeping nothing. The environment is the shared state, so the check has to run before
 * the QApplication is built.
 */
#include "app/display_check.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#if TVA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tva_app {

namespace {

#if defined(__linux__)
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
#endif

#if TVA_HAVE_XCB
bool XDisplayOpens() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect returns an object even on failure, so the error is asked of it and it is released
  // either way.
  const bool opens = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opens;
}
#endif

#if defined(__linux__)
// Whether a Wayland compositor answers on WAYLAND_DISPLAY's socket: a name
// inside XDG_RUNTIME_DIR, or an absolute path. A socket left behind by a
// compositor that is gone refuses the connection; Qt would abort on it.
bool WaylandDisplayAnswers() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  std::string path;
  // Requires WAYLAND_DISPLAY to be set: PrepareDisplay comes here only after IsSet said so.
  if (name[0] == '/') {
    path = name;
  } else {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    path = std::string(runtime) + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, since the copy below includes the terminating NUL.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

std::string NoWayland() {
  return std::string("tva: cannot connect to the Wayland display ") + std::getenv("WAYLAND_DISPLAY") + ".";
}
#endif

}  // namespace

std::string PrepareDisplay() {
#if defined(__linux__)
  if (IsSet("QT_QPA_PLATFORM")) return {};
  const bool wayland = IsSet("WAYLAND_DISPLAY");
  if (!IsSet("DISPLAY")) {
    if (wayland) return WaylandDisplayAnswers() ? std::string() : NoWayland();
    return "tva: no graphical display to open (neither DISPLAY nor WAYLAND_DISPLAY is set).";
  }
#if TVA_HAVE_XCB
  if (!XDisplayOpens()) {
    if (wayland) {
      if (!WaylandDisplayAnswers()) return NoWayland();
      // The overwrite flag matters: IsSet counts an empty variable as unset, so one may already
      // exist.
      setenv("QT_QPA_PLATFORM", "wayland", 1);
      return {};
    }
    return std::string("tva: cannot open the X display ") + std::getenv("DISPLAY") + ".";
  }
#endif
  // Qt tries the names in order, Wayland only if xcb fails.
  if (wayland) setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
#endif
  return {};
}

}  // namespace tva_app
