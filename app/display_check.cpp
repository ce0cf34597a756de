#include "app/display_check.h"

#include <cstdlib>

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
  const bool opens = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opens;
}
#endif

}  // namespace

std::string PrepareDisplay() {
#if defined(__linux__)
  if (IsSet("QT_QPA_PLATFORM")) return {};
  const bool wayland = IsSet("WAYLAND_DISPLAY");
  if (!IsSet("DISPLAY")) {
    if (wayland) return {};
    return "tva: no graphical display to open (neither DISPLAY nor WAYLAND_DISPLAY is set).";
  }
#if TVA_HAVE_XCB
  if (!XDisplayOpens()) {
    if (wayland) {
      setenv("QT_QPA_PLATFORM", "wayland", 1);
      return {};
    }
    return std::string("tva: cannot open the X display ") + std::getenv("DISPLAY") + ".";
  }
#endif
  if (wayland) setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
#endif
  return {};
}

}  // namespace tva_app
