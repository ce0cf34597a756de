// What the window system is told about the window's frame.
#pragma once

class QWidget;

namespace tva_main {

// Gives the window a frame that can be moved, maximized, restored and closed
// but neither resized by its edges nor minimized. Qt offers no such
// combination: a fixed size (minimum equal to maximum) also takes away the
// maximize button, and otherwise Qt always grants resizing.
//
// On X11 (x11_frame.cpp) the Motif hints Qt wrote are replaced before the
// window is mapped, and where the running window manager goes by the size
// hints instead (mutter, metacity, openbox) the size hints leave one pixel
// of height to drag; the window itself then takes back any size that is
// neither the design size nor a maximized one, and a minimize that the
// window manager still offers. On Windows (win_frame.cpp) the window's hit
// test answers "border" where it would answer an edge or a corner, and the
// system menu loses its Size item; maximize and restore are untouched. Does
// nothing on other platforms, on platforms without a real window system
// (offscreen), or when the window has no native handle yet.
#if TVA_NATIVE_FRAME
void RequestFixedFrame(QWidget* window);
#else
inline void RequestFixedFrame(QWidget*) {}
#endif

}  // namespace tva_main
