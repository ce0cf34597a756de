// A single-line text edit that stays quick however long its text grows.
//
// QLineEdit lays out its whole text again on every change: after a pasted
// megabyte each keystroke costs a third of a second. This edit lays out only
// the few hundred characters around the ones it shows, so a keystroke costs
// the same on a megabyte as on an amount. It keeps QLineEdit's behaviour for
// everything a field of the calculator offers: typing, the cursor and
// selection keys, the mouse, undo and redo, the clipboard and the X11
// selection, dropped text, a context menu, input methods and accessibility.
#pragma once

#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QKeyEvent;
class QStyleOptionFrame;
class QTextLayout;

namespace tva_main {

class LineEditor : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
  Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

 public:
  explicit LineEditor(QWidget* parent = nullptr);
  ~LineEditor() override;

  QString text() const { return text_; }
  // Replaces the whole text, puts the cursor at its end and forgets the undo
  // history. An equal text changes nothing and raises no textChanged.
  void setText(const QString& text);

  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);

  int cursorPosition() const { return cursor_; }
  void setCursorPosition(int position);
  bool hasSelectedText() const { return anchor_ != cursor_; }
  QString selectedText() const;
  // -1 when nothing is selected.
  int selectionStart() const;
  int selectionLength() const;
  // Selects `length` characters from `start`; a negative length selects
  // backwards, leaving the cursor at the start of the selection.
  void setSelection(int start, int length);

  // Neither is available in a read-only edit.
  bool isUndoAvailable() const { return !readOnly_ && undone_ < history_.size(); }
  bool isRedoAvailable() const { return !readOnly_ && undone_ > 0; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // Where character boundary `position` is drawn, in widget coordinates,
  // as a one-pixel-wide rectangle the height of a line of text.
  QRect cursorRectAt(int position) const;
  QRect cursorRect() const { return cursorRectAt(cursor_); }
  // The character boundary nearest to a point in the widget.
  int positionAt(const QPoint& point) const;

 public slots:
  void selectAll();
  void deselect();
  void clear();
  // Replaces the selection (or inserts at the cursor) as typing does; can be
  // undone. Does nothing on a read-only edit.
  void insert(const QString& text);
  void undo();
  void redo();
  void cut();
  void copy() const;
  void paste();

 signals:
  // Every change of the text, whether the user's or the program's.
  void textChanged(const QString& text);
  // Changes the user makes: typing, deletion, cut, paste, undo and redo.
  void textEdited(const QString& text);
  void cursorPositionChanged(int oldPosition, int newPosition);
  void selectionChanged();
  // Enter or Return reached the edit; it is then passed on to the parent.
  void returnPressed();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One replacement in the text: `removed` gave way to `inserted` at
  // `position`.
  struct Edit {
    int position = 0;
    QString removed;
    QString inserted;
  };

  // What one undo takes back: the edits in the order they were made, and
  // the cursor and selection before the first.
  struct Change {
    std::vector<Edit> edits;
    int cursorBefore = 0;
    int anchorBefore = 0;
  };

  // The laid-out part of the text: characters [start, end), drawn with the
  // layout's origin `originX` pixels right of the text area's left edge. No
  // layout: the text, the cursor or the size changed since.
  struct Window {
    std::unique_ptr<QTextLayout> layout;
    int start = 0;
    int end = 0;
    int originX = 0;
  };

  // A run of typed characters, of Backspaces or of Deletes, with no cursor
  // move between them, is undone as one step, as in QLineEdit; any other
  // edit is a step of its own.
  enum class Step { Own, Typing, Backspace, Delete };
  enum class Origin { User, Program };

  // Every edit of the text goes through here: replaces [position,
  // position + length) by `inserted`, moves the cursor behind it, records the
  // change for undo, and raises the signals (textEdited for the user's).
  void Replace(int position, int length, const QString& inserted, Step step, Origin origin = Origin::User);
  // Replaces the text without recording anything; the caller raises signals.
  void ApplyChange(int position, int length, const QString& inserted);
  void RemoveSelection(Step step = Step::Own);
  void EmitTextSignals(bool edited);
  void MoveCursor(int position, bool select);
  void UpdateAfterCursorMove(int oldCursor, int oldAnchor);
  void SelectWordAt(int position);

  // Deletes the selection, or else from the cursor to `position`; nothing
  // in a read-only edit.
  void DeleteTo(int position, Step step);
  // What the edit does for one of the platform's standard keys (undo, copy,
  // moves, deletions...), or null when the key is none of them.
  using KeyAction = void (*)(LineEditor&);
  static KeyAction ActionFor(const QKeyEvent* event);
  bool IsTypedText(const QKeyEvent* event) const;

  // Character boundaries, looked up only around the position.
  int NextCharacter(int position) const;
  int PreviousCharacter(int position) const;
  int NextWordStart(int position) const;
  int PreviousWordStart(int position) const;

  QStyleOptionFrame FrameOption() const;
  QRect TextArea() const;
  QRect LineRect() const;
  // Lays out the characters around the cursor and scrolls so that the cursor
  // shows, the way QLineEdit scrolls.
  const Window& Layout() const;
  void Invalidate();
  int CursorWidth() const;
  qreal XOf(const Window& window, int position) const;
  // The caret's place in the layout: after the cursor's part of any preedit.
  int CaretInLayout(const Window& window) const;

  void RestartBlinking();
  void UpdateInputMethod() const;
  void CopyToSelectionClipboard() const;

  QString text_;
  int cursor_ = 0;
  // The other end of the selection; equal to cursor_ when there is none.
  int anchor_ = 0;
  bool readOnly_ = false;
  QString preedit_;
  int preeditCursor_ = 0;

  std::vector<Change> history_;
  // How many changes at the end of history_ are undone (and can be redone).
  std::size_t undone_ = 0;
  // The run of keys the last undo step holds, which a like key joins.
  Step keyRun_ = Step::Own;

  // Scrolling: character boundary scrollPin_ is drawn scrollX_ pixels right
  // of the text area's left edge, until the cursor moves out of view.
  mutable int scrollPin_ = 0;
  mutable int scrollX_ = 0;
  mutable Window window_;

  QBasicTimer blink_;
  bool cursorShown_ = false;
  bool selectingWithMouse_ = false;
  // Where dragged text would land, shown as a caret; -1 when nothing is
  // dragged over the edit.
  int dropPosition_ = -1;
  // The last double click: a press soon after, near it, selects everything.
  QPoint doubleClickPoint_;
  qint64 doubleClickTime_ = -1;
};

}  // namespace tva_main
