// The display the program will open, decided before Qt starts.
#pragma once

#include <string>

namespace tva_app {

// Chooses the display platform and returns an empty string, or returns the
// one line to print when there is no display to open. Qt would abort in
// that case with a long message about platform plugins.
//
// On Linux an explicit QT_QPA_PLATFORM is respected. Otherwise, when both
// an X display and a Wayland display are offered (XWayland), the X11
// platform is preferred: there the window can be centred on the desktop and
// its frame asked to refuse edge resizing, which a Wayland compositor keeps
// to itself. Wayland stays the fallback.
std::string PrepareDisplay();

}  // namespace tva_app
