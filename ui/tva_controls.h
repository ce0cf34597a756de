// The two controls of the window whose Qt defaults differ from what the
// calculator needs. Each override is small and says why; everything else is
// plain QLineEdit and QRadioButton.
#pragma once

#include <QLineEdit>
#include <QRadioButton>

#include <QClipboard>

class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace tva_main {

// A single-line edit that reports keys before handling them, selects its
// whole text the way the calculator's fields do, shows a long amount from
// its first digit whenever it is not being edited, and takes only the first
// line of whatever is pasted or dropped into it.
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
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Inserts the first line of the clipboard (or of the X11 selection) at
  // the caret, over the selection, as one undo step, as a paste does;
  // nothing when read-only or when the text's first line is empty.
  void PasteFirstLine(QClipboard::Mode mode = QClipboard::Clipboard);
  // Ends the current undo step, leaving the caret and the selection as
  // they are.
  void EndUndoStep();
  // Selects the whole text with the caret at its start, so that the field
  // shows where the amount begins.
  void SelectWhole();

  // Set when a click gave the focus; the next left-button release selects.
  bool selectOnRelease_ = false;
  // The caret and the selection's anchor when the window lost the focus,
  // given back when it returns; -1 when there is nothing to give back.
  int savedCaret_ = -1;
  int savedAnchor_ = -1;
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
