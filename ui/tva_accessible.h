// How the window's containers present themselves to assistive technology,
// and which caret moves of the fields a screen reader hears.
#pragma once

class QObject;

namespace tva_main {

// Makes every plain QFrame (Panel1, which holds all the controls) a pane for
// screen readers instead of Qt's "border", which AT-SPI reports as a frame:
// Orca takes the nearest frame for the window, finds it never active and
// ignores every focus change inside it. The window itself, a plain QWidget,
// becomes that frame (Qt calls it a client area, a "filler"), so Orca can
// speak its title. Also keeps caret moves of fields without the focus from
// reaching screen readers. Called once at start-up, after the QApplication
// exists, so that it comes before Qt's own widget roles, and before the
// window is made; calling it again changes nothing.
void InstallAccessibleRoles();

// While one lives, caret moves of `object` reach no screen reader: moves a
// field makes for its own ends and takes back at once, which the user never
// sees (a paste ends its undo step so). Needs InstallAccessibleRoles; one at
// a time.
class QuietCaret {
 public:
  explicit QuietCaret(const QObject* object);
  ~QuietCaret();
  QuietCaret(const QuietCaret&) = delete;
  QuietCaret& operator=(const QuietCaret&) = delete;
};

}  // namespace tva_main
