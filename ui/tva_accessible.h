// How the window's containers present themselves to assistive technology.
#pragma once

namespace tva_main {

// Makes every plain QFrame (Panel1, which holds all the controls) a pane for
// screen readers instead of Qt's "border", which AT-SPI reports as a frame:
// Orca takes the nearest frame for the window, finds it never active and
// ignores every focus change inside it. Also keeps caret moves of fields
// without the focus from reaching screen readers. Safe to call more than
// once; must be called after the QApplication exists, so that it comes
// before Qt's own widget roles.
void InstallAccessibleRoles();

}  // namespace tva_main
