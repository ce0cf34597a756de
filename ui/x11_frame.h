// What the X11 window manager is told about the window's frame.
#pragma once

class QWidget;

namespace tva_main {

// Asks the window manager for a frame that can be moved, maximized and
// closed but neither resized by its edges nor minimized. Qt offers no such
// combination: a fixed size (minimum equal to maximum) also takes away the
// maximize button, and Qt always grants the resize function. So the Motif
// hints Qt wrote are replaced, before the window is mapped. Does nothing on
// other platforms or when the window has no native handle yet.
void RequestFixedFrame(QWidget* window);

}  // namespace tva_main
