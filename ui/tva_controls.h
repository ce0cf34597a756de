// The two controls of the window whose Qt defaults differ from what the
// calculator needs, and the fields' paste policy. Each override is small and
// says why; everything else is plain QLineEdit and QRadioButton.
#pragma once

#include <QLineEdit>
#include <QRadioButton>

#include <QClipboard>
#include <functional>
#include <optional>

class QContextMenuEvent;
class QDropEvent;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace tva_main {

// What a single-line field keeps of a paste or a drop: the text before its
// first line break, whichever way it comes (the paste keys, the context
// menu's Paste, the middle button's X11 selection, a drop). QLineEdit would
// paste every line and hide the breaks, so a copied spreadsheet cell would
// read "120" and not be an amount. A paste is one undo step, as QLineEdit's
// own is. An event filter on its edit, which TEdit calls from event() so that
// it reports keys first; any QLineEdit can take one with installEventFilter.
// It has no parent of its own: TEdit holds its own as a member (a child
// would be announced to the edit before it exists), another edit's one is
// owned by whoever made it.
class FirstLinePaste : public QObject {
  Q_OBJECT

 public:
  // `parked` tells whether the edit's caret sits at its start only to show
  // the amount's first digit, not where the user put it; a paste from the
  // menu then goes after the amount. By default: when it has no focus.
  explicit FirstLinePaste(QLineEdit* edit, std::function<bool()> parked = {});

  // Handles `event` for the edit when it is a paste or a drop that needs its
  // first line taken; returns whether it did (the edit must not see it).
  bool Take(QEvent* event);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Inserts the first line of the clipboard (or of the X11 selection) at
  // the caret, over the selection, as one undo step; nothing when read-only
  // or when the text's first line is empty.
  void Paste(QClipboard::Mode mode);
  void OpenMenu(const QContextMenuEvent& event);
  bool TakeDrag(QDropEvent* event);

  QLineEdit* const edit_;
  const std::function<bool()> parked_;
};

// A single-line edit that reports keys before handling them, selects its
// whole text the way the calculator's fields do, and shows a long amount
// from its first digit whenever it is not being edited; pastes and drops
// take their first line through its FirstLinePaste.
class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);

 signals:
  // Raised before the edit (or anything else) sees a key press, read-only
  // edits included. Setting `key` to 0 consumes the key.
  void KeyDown(int& key, Qt::KeyboardModifiers shift);

 protected:
  bool event(QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Selects the whole text with the caret at its start, so that the field
  // shows where the amount begins.
  void SelectWhole();

  // Set when a click gave the focus; the next left-button release selects.
  bool selectOnRelease_ = false;
  // Where the caret and the selection's anchor were when the window lost the
  // focus, given back when it returns. Only for the text they were taken
  // from: any change of the text forgets them.
  struct Place {
    int caret;
    int anchor;
  };
  std::optional<Place> left_;
  FirstLinePaste paste_;
};

// The text before the first line break of `text`: what a single-line field
// keeps of a paste that brings several lines (a cell copied from a
// spreadsheet ends with one).
QString FirstLine(const QString& text);

// A mode button. Qt's arrow keys select the next button of an exclusive
// group; ours only move the focus. Only the selected button is a tab stop.
class TRadioButton : public QRadioButton {
  Q_OBJECT

 public:
  explicit TRadioButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void UpdateTabStop(bool checked);
};

}  // namespace tva_main
