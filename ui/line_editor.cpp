/*
 * A one-line text edit modelled on QLineEdit that lays out only a slice of its text around the
 * cursor, so that a very long text does not slow down painting or cursor moves. New edits from
 * keys, menu, input methods, mouse and accessibility end in Replace, which records them for undo
 * and hands them to ApplyChange; undo and redo replay the record through ApplyChange directly.
 * Changes to text or cursor only drop the cached layout, and Layout builds it again, and settles
 * the scrolling, when painting or a position query next asks for it. Signals and accessibility
 * events go out after the text itself has changed. The cursor and anchor are indices into the
 * UTF-16 text, and the selection is whatever lies between them.
 */
#include "ui/line_editor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tva_main {

namespace {

// QLineEdit's room between the frame's contents and the text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Far enough off either edge to make the scrolling rules bring the cursor in
// from that side.
constexpr int kFarAway = 1 << 28;

// How many characters on each side of the cursor are laid out: more than fit
// in the edit even when every character is one pixel wide.
int LayoutSpan(int width) { return std::max(256, 2 * width + 64); }

// The characters that end a word for Ctrl+arrow moves, as QLineEdit has them.
bool IsWordSeparator(QChar c) {
  // White space is not in the list, since the word functions test isSpace on their own. The
  // underscore is missing too, so "a_b" counts as one word.
  switch (c.unicode()) {
    case '.': case ',': case '?': case '!': case '@': case '#': case '$': case ':': case ';': case '-':
    case '<': case '>': case '[': case ']': case '(': case ')': case '{': case '}': case '=': case '/':
    case '+': case '%': case '&': case '^': case '*': case '\'': case '"': case '`': case '~': case '|':
    case '\\':
      return true;
    default:
      return false;
  }
}

// Control characters, line and paragraph separators show as spaces, so that
// a pasted line break does not draw as a missing glyph.
QString DisplayText(QStringView text) {
  // Each replacement is one character for one, so an index into the shown text is also an index
  // into the slice it came from. Dropping or expanding a character here would shift the caret, the
  // selection and mouse hits. Tabs (0x09) stay, for the layout to handle.
  QString shown = text.toString();
  for (QChar& c : shown) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != 0x09) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
        c == QChar::ObjectReplacementCharacter)
      c = QChar(u' ');
  }
  return shown;
}

// Moves a position off the middle of a surrogate pair, toward `direction`.
int OffSurrogatePair(const QString& text, int position, int direction) {
  // With a pair at indices 1 and 2, position 2 becomes 3 for direction 1 and 1 for direction -1.
  // Backspace behind that pair asks for 2 and gets 1, so both halves go. Position 0, the end of
  // the text and a lone surrogate are returned unchanged.
  if (position > 0 && position < text.size() && text.at(position).isLowSurrogate() &&
      text.at(position - 1).isHighSurrogate())
    return position + (direction > 0 ? 1 : -1);
  return position;
}

}  // namespace

// ---------------------------------------------------------------------------
// Accessibility: screen readers see an editable text with the label's name.

namespace {

// The bridge between Qt's accessibility interfaces and the edit. It keeps no state of its own:
// each call reads or changes the LineEditor through its public functions, so assistive tools get
// the same clamping, undo record and signals as other callers.
class LineEditorAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
 public:
  explicit LineEditorAccessible(LineEditor* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The result travels as a void pointer, so each interface needs its own cast from this. With
    // several base classes their addresses differ, and handing out the plain object pointer would
    // make the caller use the wrong virtual table.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The name comes from the label the edit is the buddy of.
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) return Editor()->text();
    return QAccessibleWidget::text(type);
  }

  void setText(QAccessible::Text type, const QString& text) override {
    if (type != QAccessible::Value) {
      QAccessibleWidget::setText(type, text);
      return;
    }
    // LineEditor::setText works on a read-only edit too, as the program must be able to fill one.
    // The refusal for assistive tools therefore has to stand here.
    if (!Editor()->isReadOnly()) Editor()->setText(text);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    // Exactly one of readOnly and editable is set, which is why setReadOnly announces a change of
    // both flags at once.
    if (Editor()->isReadOnly())
      state.readOnly = true;
    else
      state.editable = true;
    return state;
  }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // The zeros are written first because selectionStart() answers -1 when nothing is selected,
    // which must not reach the caller. Index 0 is the only selection there is.
    if (index != 0 || !Editor()->hasSelectedText()) return;
    *start = Editor()->selectionStart();
    *end = *start + Editor()->selectionLength();
  }
  int selectionCount() const override { return Editor()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Editor()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    // The interface gives an end, the edit wants a length. An end before the start makes the
    // length negative, which leaves the cursor at the lower position.
    if (index == 0) Editor()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return Editor()->cursorPosition(); }
  void setCursorPosition(int position) override { Editor()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    const QString all = Editor()->text();
    // The start is clamped first and then bounds the end, so a reversed range gives an empty
    // string instead of a negative length: in a text of 5, start 4 and end 2 become 4 and 4.
    start = std::clamp(start, 0, static_cast<int>(all.size()));
    end = std::clamp(end, start, static_cast<int>(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Editor()->text().size()); }
  QRect characterRect(int offset) const override {
    // The box spans the caret positions before and after the character. In right-to-left text the
    // second lies left of the first, hence the min and max below. At the end of the text both are
    // the same place, because cursorRectAt clamps its position.
    const QRect left = Editor()->cursorRectAt(offset);
    const QRect right = Editor()->cursorRectAt(offset + 1);
    const QRect rect(QPoint(std::min(left.left(), right.left()), left.top()),
                     QPoint(std::max(left.left(), right.left()), left.bottom()));
    return QRect(Editor()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Editor()->positionAt(Editor()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int end) override {
    // The view has no scrolling apart from the cursor, so the cursor itself is moved. The start
    // comes last and is where the cursor stays; a selection is given up on the way.
    Editor()->setCursorPosition(end);
    Editor()->setCursorPosition(start);
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

  // QAccessibleEditableTextInterface
  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    // insert() would refuse a read-only edit as well, but only after setSelection had already
    // moved the user's selection. Otherwise insert() replaces what was just selected, so the whole
    // replacement is one undo step; deleteText and insertText are the cases with an empty text and
    // an empty range.
    if (Editor()->isReadOnly()) return;
    Editor()->setSelection(start, end - start);
    Editor()->insert(text);
  }

 private:
  LineEditor* Editor() const { return static_cast<LineEditor*>(widget()); }
};

QAccessibleInterface* LineEditorAccessibleFactory(const QString&, QObject* object) {
  // A null answer tells Qt that this factory does not serve the object, and Qt goes on to the
  // others.
  if (auto* editor = qobject_cast<LineEditor*>(object)) return new LineEditorAccessible(editor);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The edit.

LineEditor::LineEditor(QWidget* parent) : QWidget(parent) {
  // The static makes the first edit of the process install the factory and later ones skip it. The
  // comma expression only gives the variable a value to hold.
  static const bool accessibleInstalled = (QAccessible::installFactory(&LineEditorAccessibleFactory), true);
  Q_UNUSED(accessibleInstalled);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Key compression lets Qt merge quick key presses into one event, so event->text() in
  // keyPressEvent may hold several characters, and Replace takes them as one string.
  setAttribute(Qt::WA_KeyCompression);
  setCursor(Qt::IBeamCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setBackgroundRole(QPalette::Base);
  setAcceptDrops(true);
}

LineEditor::~LineEditor() = default;

QSize LineEditor::sizeHint() const {
  // QLineEdit's: room for 17 x characters and a line, plus margins and frame.
  ensurePolished();
  const QFontMetrics metrics(font());
  const int height = std::max(metrics.height(), 14) + 2 * kVerticalMargin;
  const int width = metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin;
  const QStyleOptionFrame option = FrameOption();
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

QSize LineEditor::minimumSizeHint() const {
  ensurePolished();
  const QFontMetrics metrics(font());
  // Room for one character, the font's widest. The leading takes the place of the vertical margins
  // where it is larger: a leading of 3 adds 3, a leading of 0 adds the margins' 2.
  const int height = metrics.height() + std::max(2 * kVerticalMargin, metrics.leading());
  const int width = metrics.maxWidth();
  const QStyleOptionFrame option = FrameOption();
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

// ---------------------------------------------------------------------------
// Text, cursor and selection.

void LineEditor::setText(const QString& text) {
  // Setting the text already there does nothing at all: the cursor, the selection and the undo
  // history stay, and no signal is sent.
  if (text == text_) return;
  const QString old = QAccessible::isActive() ? text_ : QString();
  const int oldCursor = cursor_;
  const bool hadSelection = hasSelectedText();
  text_ = text;
  cursor_ = anchor_ = static_cast<int>(text_.size());
  preedit_.clear();
  // The recorded edits hold positions in the old text and cannot be replayed on the new one, so
  // setText cannot be undone. clear() is the undoable way to empty the edit.
  history_.clear();
  undone_ = 0;
  keyRun_ = Step::Own;
  // The end of the new text shows, as after QLineEdit::setText.
  scrollPin_ = cursor_;
  // A pin far beyond the right edge makes Layout pull the caret back to the last visible pixel, so
  // a long text shows its end.
  scrollX_ = kFarAway;
  Invalidate();
  update();
  if (QAccessible::isActive()) {
    QAccessibleTextUpdateEvent event(this, 0, old, text_);
    QAccessible::updateAccessibility(&event);
  }
  // Only textChanged is sent, not textEdited, since the program and not the user made the change.
  // By now text, cursor and history agree, so a handler may call back into the edit.
  emit textChanged(text_);
  if (oldCursor != cursor_) emit cursorPositionChanged(oldCursor, cursor_);
  if (hadSelection) emit selectionChanged();
  UpdateInputMethod();
}

void LineEditor::setReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly_);
  if (readOnly_) {
    // A composition under way is thrown away, as a read-only edit takes no committed text. The
    // preedit is part of the layout, which is why the layout is dropped further down.
    preedit_.clear();
    blink_.stop();
  } else if (hasFocus()) {
    RestartBlinking();
  }
  if (QAccessible::isActive()) {
    // The event's state names which flags changed, not their new values; a listener reads those
    // from state().
    QAccessible::State changed;
    changed.readOnly = true;
    changed.editable = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
  Invalidate();
  update();
  UpdateInputMethod();
}

void LineEditor::setCursorPosition(int position) {
  MoveCursor(std::clamp(position, 0, static_cast<int>(text_.size())), false);
}

QString LineEditor::selectedText() const {
  return hasSelectedText() ? text_.mid(selectionStart(), selectionLength()) : QString();
}

// Without a selection this is -1 while selectionLength() is 0, so callers that want an insertion
// point test hasSelectedText() and fall back on the cursor.
int LineEditor::selectionStart() const { return hasSelectedText() ? std::min(cursor_, anchor_) : -1; }

int LineEditor::selectionLength() const { return std::abs(cursor_ - anchor_); }

void LineEditor::setSelection(int start, int length) {
  const int size = static_cast<int>(text_.size());
  // A start outside the text leaves the old selection as it was, whereas a length that runs too
  // far is cut. In a text of 10, start 7 with length 9 selects 7 to 10 with the cursor at 10;
  // start 7 with length -3 selects 4 to 7 with the cursor at 4.
  if (start < 0 || start > size) return;
  const int oldCursor = cursor_;
  const int oldAnchor = anchor_;
  if (length >= 0) {
    anchor_ = start;
    cursor_ = std::min(size, start + length);
  } else {
    anchor_ = start;
    cursor_ = std::max(0, start + length);
  }
  // Ends the run of typing or deleting, so that the next key starts an undo step of its own.
  keyRun_ = Step::Own;
  UpdateAfterCursorMove(oldCursor, oldAnchor);
}

void LineEditor::selectAll() { setSelection(0, static_cast<int>(text_.size())); }

void LineEditor::deselect() {
  if (!hasSelectedText()) return;
  const int oldAnchor = anchor_;
  // The anchor comes to the cursor, so the cursor stays where it is and cursorPositionChanged is
  // not sent.
  anchor_ = cursor_;
  UpdateAfterCursorMove(cursor_, oldAnchor);
}

void LineEditor::clear() {
  // As QLineEdit::clear: an edit that can be undone.
  selectAll();
  // The selection made above is recorded as the state before the change, so undo brings the text
  // back wholly selected. Origin::Program keeps textEdited quiet. Replace does not look at
  // readOnly_, so the program can clear a read-only edit too.
  Replace(0, static_cast<int>(text_.size()), QString(), Step::Own, Origin::Program);
}

void LineEditor::insert(const QString& text) {
  if (readOnly_) return;
  // selectionLength() is 0 without a selection, so the one call below covers both inserting at the
  // cursor and replacing the selection.
  const int start = hasSelectedText() ? selectionStart() : cursor_;
  Replace(start, selectionLength(), text, Step::Own);
}

void LineEditor::undo() {
  if (!isUndoAvailable()) return;
  // Undone changes stay at the end of history_ for redo, and undone_ counts them. With three
  // changes and none undone this takes index 2, and the next undo index 1.
  const Change& change = history_[history_.size() - 1 - undone_];
  ++undone_;
  keyRun_ = Step::Own;
  const int oldCursor = cursor_;
  const int oldAnchor = anchor_;
  // Each edit's position holds for the text as the edits before it left it, so they must be taken
  // back last first. The lengths swap roles: what was inserted is removed, what was removed is put
  // back.
  for (auto edit = change.edits.rbegin(); edit != change.edits.rend(); ++edit)
    ApplyChange(edit->position, static_cast<int>(edit->inserted.size()), edit->removed);
  cursor_ = change.cursorBefore;
  anchor_ = change.anchorBefore;
  EmitTextSignals(true);
  UpdateAfterCursorMove(oldCursor, oldAnchor);
}

void LineEditor::redo() {
  if (!isRedoAvailable()) return;
  // undone_ is still the count before this redo: with three changes, one of them undone, the index
  // is 3 - 1 = 2, the change undo() took back last.
  const Change& change = history_[history_.size() - undone_];
  --undone_;
  keyRun_ = Step::Own;
  const int oldCursor = cursor_;
  const int oldAnchor = anchor_;
  for (const Edit& edit : change.edits)
    ApplyChange(edit.position, static_cast<int>(edit.removed.size()), edit.inserted);
  // A change has at least one edit, because Replace adds one whenever it opens a change. The
  // cursor lands behind the last inserted text, where the edit itself had left it.
  const Edit& last = change.edits.back();
  cursor_ = anchor_ = last.position + static_cast<int>(last.inserted.size());
  EmitTextSignals(true);
  UpdateAfterCursorMove(oldCursor, oldAnchor);
}

void LineEditor::cut() {
  if (readOnly_ || !hasSelectedText()) return;
  copy();
  RemoveSelection();
}

void LineEditor::copy() const {
  if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void LineEditor::paste() {
  if (readOnly_) return;
  const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
  // An empty clipboard still goes on when text is selected: insert() then replaces the selection
  // with nothing. Line breaks in the pasted text are kept in text_ and only drawn as spaces.
  if (pasted.isEmpty() && !hasSelectedText()) return;
  insert(pasted);
}

void LineEditor::RemoveSelection(Step step) {
  if (hasSelectedText()) Replace(selectionStart(), selectionLength(), QString(), step);
}

// Records and carries out one new edit, putting the cursor behind the inserted text. It does not
// ask whether the edit is read-only; the paths that serve the user check that before calling. An
// empty edit returns before it can drop the redo steps.
void LineEditor::Replace(int position, int length, const QString& inserted, Step step, Origin origin) {
  if (length == 0 && inserted.isEmpty()) return;
  const int oldCursor = cursor_;
  const int oldAnchor = anchor_;

  // A new edit drops what was undone.
  history_.resize(history_.size() - undone_);
  undone_ = 0;
  // Keys of one kind in a row share an undo step. Typing "ab", moving the cursor and typing "c"
  // makes two steps, because the move sets keyRun_ to Step::Own, which never joins.
  const bool joins = step != Step::Own && step == keyRun_ && !history_.empty();
  if (!joins) history_.push_back({{}, oldCursor, oldAnchor});
  // Taken after the push_back above, which may move the changes in memory. Three backspaces from
  // the end of "abc" give one change with three edits, at positions 2, 1 and 0; typed characters
  // instead lengthen the last edit's inserted text.
  std::vector<Edit>& edits = history_.back().edits;
  // Typing character after character grows one insertion.
  if (joins && length == 0 && edits.back().position + edits.back().inserted.size() == position)
    edits.back().inserted += inserted;
  else
    edits.push_back({position, text_.mid(position, length), inserted});
  keyRun_ = step;

  // The removed characters were copied into the record above, so the text may change only from
  // here on.
  ApplyChange(position, length, inserted);
  // Set directly and not through MoveCursor, which would end the key run and turn each typed
  // character into a separate undo step.
  cursor_ = anchor_ = position + static_cast<int>(inserted.size());
  EmitTextSignals(origin == Origin::User);
  UpdateAfterCursorMove(oldCursor, oldAnchor);
}

void LineEditor::ApplyChange(int position, int length, const QString& inserted) {
  // What lies left of the change keeps its place on screen.
  if (scrollPin_ > position) {
    // The old layout is needed here, so this must come before the text changes. The pin moves to
    // the place of the change, with the x it has on screen now: with the text scrolled by 100 and
    // the change at layout x 130, scrollX_ becomes 30. A place outside the laid-out slice is
    // treated as lying far to the left.
    const Window& window = Layout();
    scrollX_ = position >= window.start && position <= window.end
                   ? window.originX + qRound(XOf(window, position))
                   : -kFarAway;
    scrollPin_ = position;
  }
  const QString removed = QAccessible::isActive() ? text_.mid(position, length) : QString();
  text_.replace(position, length, inserted);
  // The preedit belonged to the text before the change, so it does not survive an edit.
  // inputMethodEvent therefore sets the new preedit only after calling Replace.
  preedit_.clear();
  Invalidate();
  update();
  if (QAccessible::isActive()) {
    if (!removed.isEmpty()) {
      QAccessibleTextRemoveEvent event(this, position, removed);
      QAccessible::updateAccessibility(&event);
    }
    if (!inserted.isEmpty()) {
      QAccessibleTextInsertEvent event(this, position, inserted);
      QAccessible::updateAccessibility(&event);
    }
  }
}

void LineEditor::EmitTextSignals(bool edited) {
  // A handler may change the text again; each signal carries the text of
  // its moment.
  const QString text = text_;
  if (edited) emit textEdited(text);
  emit textChanged(text);
}

// Moves the cursor and, unless selecting, takes the anchor along. With the anchor at 2 and the
// cursor at 5, a move to 8 with select leaves 2 to 8 selected; without it nothing is selected.
void LineEditor::MoveCursor(int position, bool select) {
  const int oldCursor = cursor_;
  const int oldAnchor = anchor_;
  cursor_ = position;
  if (!select) anchor_ = position;
  keyRun_ = Step::Own;
  UpdateAfterCursorMove(oldCursor, oldAnchor);
}

void LineEditor::UpdateAfterCursorMove(int oldCursor, int oldAnchor) {
  const int size = static_cast<int>(text_.size());
  // Text signals are sent before this is called, and a handler may have replaced the text in the
  // meantime; the clamps hold both ends within the text as it is now.
  cursor_ = std::clamp(cursor_, 0, size);
  anchor_ = std::clamp(anchor_, 0, size);
  // Any two empty selections are the same: none.
  const auto range = [](int a, int b) { return a == b ? std::pair(0, 0) : std::pair(std::min(a, b), std::max(a, b)); };
  // Going from 3 to 4 with nothing selected compares (0, 0) with (0, 0), so it counts as a cursor
  // move and not as a selection change. Swapping the two ends of one selection does not count as a
  // selection change either.
  const bool selectionMoved = range(oldCursor, oldAnchor) != range(cursor_, anchor_);
  if (oldCursor == cursor_ && !selectionMoved) return;
  // The layout holds the scroll offset and a slice chosen around the cursor, so a cursor move must
  // rebuild it even though the text is the same. That rebuild is what scrolls the cursor into
  // view.
  Invalidate();
  update();
  if (hasFocus()) RestartBlinking();
  if (QAccessible::isActive()) {
    if (selectionMoved) {
      QAccessibleTextSelectionEvent event(this, std::min(cursor_, anchor_), std::max(cursor_, anchor_));
      event.setCursorPosition(cursor_);
      QAccessible::updateAccessibility(&event);
    } else {
      QAccessibleTextCursorEvent event(this, cursor_);
      QAccessible::updateAccessibility(&event);
    }
  }
  UpdateInputMethod();
  if (oldCursor != cursor_) emit cursorPositionChanged(oldCursor, cursor_);
  if (selectionMoved) emit selectionChanged();
}

// ---------------------------------------------------------------------------
// Character and word boundaries, found near the position only.

int LineEditor::NextCharacter(int position) const {
  const int size = static_cast<int>(text_.size());
  if (position >= size) return size;
  // A cluster longer than the slice is rare; the slice then grows.
  for (int reach = 32;; reach *= 2) {
    const int end = OffSurrogatePair(text_, std::min(size, position + reach), 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text_).mid(position, end - position));
    const qsizetype next = finder.toNextBoundary();
    // A boundary at the very end of the slice may only be the cut, with the cluster going on
    // behind it, so it counts only when the slice reaches the end of the text. Otherwise the slice
    // doubles. For an "e" with a combining accent and then "x", the answer from 0 is 2.
    if (next > 0 && (position + next < end || end == size)) return position + static_cast<int>(next);
  }
}

int LineEditor::PreviousCharacter(int position) const {
  if (position <= 0) return 0;
  for (int reach = 32;; reach *= 2) {
    const int start = OffSurrogatePair(text_, std::max(0, position - reach), -1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text_).mid(start, position - start));
    finder.toEnd();
    const qsizetype previous = finder.toPreviousBoundary();
    // The mirror of NextCharacter: a boundary at the start of the slice counts only when that is
    // also the start of the text.
    if (previous >= 0 && (start + previous > start || start == 0)) return start + static_cast<int>(previous);
  }
}

// Ctrl+Right: past the word (or the run of separators) and the spaces after.
int LineEditor::NextWordStart(int position) const {
  const int size = static_cast<int>(text_.size());
  if (position >= size) return size;
  // In "foo, bar" the stops from 0 are 3, then 5, then 8: the comma ends the word, then the comma
  // and the space behind it are passed together. From a space, only the spaces are passed.
  if (IsWordSeparator(text_.at(position))) {
    while (position < size && IsWordSeparator(text_.at(position))) ++position;
  } else {
    while (position < size && !text_.at(position).isSpace() && !IsWordSeparator(text_.at(position))) ++position;
  }
  while (position < size && text_.at(position).isSpace()) ++position;
  return position;
}

// Ctrl+Left: back over spaces, then to the start of the word or separators.
int LineEditor::PreviousWordStart(int position) const {
  while (position > 0 && text_.at(position - 1).isSpace()) --position;
  // In "foo, bar" the stops from 8 are 5, then 3, then 0.
  if (position > 0 && IsWordSeparator(text_.at(position - 1))) {
    while (position > 0 && IsWordSeparator(text_.at(position - 1))) --position;
  } else {
    while (position > 0 && !text_.at(position - 1).isSpace() && !IsWordSeparator(text_.at(position - 1)))
      --position;
  }
  return position;
}

void LineEditor::SelectWordAt(int position) {
  const int size = static_cast<int>(text_.size());
  // Looking back from one further on makes a click on a word's first letter find that word and not
  // the one before. In "foo bar", position 4 gives 4 to 7. Position 1 gives 0 to 4, and the loop
  // below takes the trailing space off again, leaving "foo".
  const int start = PreviousWordStart(std::min(position + 1, size));
  int end = NextWordStart(start);
  while (end > position && end > start && text_.at(end - 1).isSpace()) --end;
  setSelection(start, end - start);
}

// ---------------------------------------------------------------------------
// Layout and scrolling.

QStyleOptionFrame LineEditor::FrameOption() const {
  // The size hints, the text area and the painting all ask the style with this same option, so
  // that the measured frame and the drawn one agree.
  QStyleOptionFrame option;
  option.initFrom(this);
  option.rect = contentsRect();
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  if (readOnly_) option.state |= QStyle::State_ReadOnly;
  option.features = QStyleOptionFrame::None;
  return option;
}

QRect LineEditor::TextArea() const {
  const QStyleOptionFrame option = FrameOption();
  return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

QRect LineEditor::LineRect() const {
  const QRect area = TextArea();
  const QFontMetrics metrics(font());
  // Centres the line, with an odd pixel going above it: an area 21 high and a line of 16 give (21
  // - 16 + 1) / 2 = 3 above and 2 below.
  const int top = area.y() + (area.height() - metrics.height() + 1) / 2;
  return {area.x() + kHorizontalMargin, top, area.width() - 2 * kHorizontalMargin, metrics.height()};
}

// scrollPin_ and scrollX_ are left alone: they carry the scroll position over to the next layout,
// so that the text does not jump when it is built again.
void LineEditor::Invalidate() { window_.layout.reset(); }

int LineEditor::CursorWidth() const { return style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this); }

int LineEditor::CaretInLayout(const Window& window) const {
  // With the slice starting at 4, the cursor at 10 and the caret 2 characters into the preedit,
  // this is 6 + 2 = 8.
  return cursor_ - window.start + (preedit_.isEmpty() ? 0 : preeditCursor_);
}

qreal LineEditor::XOf(const Window& window, int position) const {
  // The layout holds the preedit at the cursor, text_ does not. With the slice starting at 0, the
  // cursor at 5 and a preedit of 3, text position 7 is layout position 10, while 5 itself stays in
  // front of the preedit. Positions outside the slice count as its nearest edge.
  int inLayout = std::clamp(position, window.start, window.end) - window.start;
  if (!preedit_.isEmpty() && position > cursor_) inLayout += static_cast<int>(preedit_.size());
  return window.layout->lineAt(0).cursorToX(inLayout);
}

// Returns the cached layout or builds it, settling the scrolling in the same pass. Though const,
// it writes window_, scrollPin_ and scrollX_. The layout inside the result lasts only until the
// next Invalidate, so don't hold on to it across a change of text or cursor.
const LineEditor::Window& LineEditor::Layout() const {
  if (window_.layout != nullptr) return window_;
  const int size = static_cast<int>(text_.size());
  const QRect line = LineRect();
  const int span = LayoutSpan(line.width());

  // A cursor far from the pin (Home, End, a new text) brings the view with
  // it, entering from the side it moved to.
  scrollPin_ = std::clamp(scrollPin_, 0, size);
  // For an edit 200 pixels wide the span is 464, so more than 232 characters between pin and
  // cursor count as far. Dropping the old pin then keeps the slice below small, since it must
  // cover both places.
  if (std::abs(cursor_ - scrollPin_) > span / 2) {
    scrollX_ = cursor_ > scrollPin_ ? kFarAway : -kFarAway;
    scrollPin_ = cursor_;
  }

  Window& window = window_;
  // The slice reaches one span beyond pin and cursor on either side. At a width of 200 that is at
  // most 232 + 2 * 464 = 1160 characters, or a couple more so as not to cut a surrogate pair,
  // whatever the length of the text.
  window.start = OffSurrogatePair(text_, std::max(0, std::min(scrollPin_, cursor_) - span), -1);
  window.end = OffSurrogatePair(text_, std::min(size, std::max(scrollPin_, cursor_) + span), 1);
  window.layout = std::make_unique<QTextLayout>(
      DisplayText(QStringView(text_).mid(window.start, window.end - window.start)), font());
  QTextOption option;
  option.setTextDirection(layoutDirection());
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  window.layout->setTextOption(option);
  // Text still being composed lives only in the layout, underlined, until the input method commits
  // it. XOf, CaretInLayout and positionAt translate between the two ways of counting.
  if (!preedit_.isEmpty()) {
    window.layout->setPreeditArea(cursor_ - window.start, preedit_);
    QTextLayout::FormatRange underline;
    underline.start = cursor_ - window.start;
    underline.length = static_cast<int>(preedit_.size());
    underline.format.setFontUnderline(true);
    window.layout->setFormats({underline});
  }
  window.layout->setCacheEnabled(true);
  window.layout->beginLayout();
  // One line with no width set: nothing wraps, and lineAt(0), which the other functions rely on,
  // holds the whole slice.
  window.layout->createLine();
  window.layout->endLayout();

  // QLineEdit's scrolling, in whole pixels, with `hscroll` the layout x at
  // the left edge.
  const int lineWidth = line.width();
  const int cursorX = qRound(XOf(window, cursor_));
  // Differs from cursorX while composing: the caret inside the preedit is what must be visible,
  // but the pin kept for next time is the cursor in the text.
  const int caretX = qRound(window.layout->lineAt(0).cursorToX(CaretInLayout(window)));
  const int textRight = qRound(XOf(window, window.end)) + 1;
  const bool fits = window.start == 0 && window.end == size && textRight <= lineWidth;
  int hscroll = qRound(XOf(window, scrollPin_)) - scrollX_;
  if (fits) {
    hscroll = 0;
  } else if (caretX - hscroll >= lineWidth) {
    hscroll = caretX - lineWidth + 1;
  } else if (caretX - hscroll < 0) {
    hscroll = caretX;
  } else if (window.end == size && textRight - hscroll < lineWidth) {
    hscroll = textRight - lineWidth + 1;  // no empty room right of the text's end
  }
  // A text wider than the edit never shows blank room left of its start (or
  // of the laid-out part), even when the view came from far away.
  if (!fits) hscroll = std::max(0, hscroll);
  window.originX = -hscroll;
  // From here on the cursor is the pin, at the x it now has on screen, ready for the next rebuild.
  scrollPin_ = cursor_;
  scrollX_ = cursorX - hscroll;
  return window;
}

QRect LineEditor::cursorRectAt(int position) const {
  const Window& window = Layout();
  const QRect line = LineRect();
  position = std::clamp(position, 0, static_cast<int>(text_.size()));
  qreal x;
  // A position outside the slice has no known x. It is put far off on its own side, so that
  // callers see it as out of view and still in the right direction.
  if (position >= window.start && position <= window.end)
    x = line.left() + window.originX + XOf(window, position);
  else
    x = position < window.start ? line.left() - kFarAway : line.right() + kFarAway;
  return {static_cast<int>(std::floor(x)), line.top(), std::max(1, CursorWidth()), line.height()};
}

int LineEditor::positionAt(const QPoint& point) const {
  const Window& window = Layout();
  const QRect line = LineRect();
  const qreal x = point.x() - line.left() - window.originX;
  int inLayout = window.layout->lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
  // The reverse of XOf. With the slice starting at 0, the cursor at 5 and a preedit of 3, layout
  // position 10 is text position 7, and a point inside the preedit, say at 7, gives max(5, 4) = 5,
  // the cursor.
  if (!preedit_.isEmpty() && inLayout > cursor_ - window.start)
    inLayout = std::max(cursor_ - window.start, inLayout - static_cast<int>(preedit_.size()));
  return std::clamp(window.start + inLayout, 0, static_cast<int>(text_.size()));
}

// ---------------------------------------------------------------------------
// Painting.

void LineEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QStyleOptionFrame panel = FrameOption();
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

  const QRect area = TextArea();
  // A scrolled text reaches past both sides of the edit; without the clip it would be drawn over
  // the frame.
  painter.setClipRect(area);
  const Window& window = Layout();
  const QRect line = LineRect();
  const QFontMetrics metrics(font());
  const QTextLine textLine = window.layout->lineAt(0);
  // Characters from a fallback font can make the line taller than the edit's own font. Taking off
  // the difference in ascent keeps the baseline still: with a line ascent of 15 and a font ascent
  // of 12, drawing starts 3 pixels higher.
  const QPointF origin(line.left() + window.originX, line.top() - (qRound(textLine.ascent()) - metrics.ascent()));

  const QPalette& colours = palette();
  painter.setPen(colours.color(QPalette::Text));
  QList<QTextLayout::FormatRange> selections;
  if (hasSelectedText()) {
    // Format ranges count from the start of the slice, so a selection that reaches beyond it is
    // first cut to the laid-out part.
    const int from = std::clamp(selectionStart(), window.start, window.end);
    const int to = std::clamp(selectionStart() + selectionLength(), window.start, window.end);
    if (to > from) {
      QTextLayout::FormatRange range;
      range.start = from - window.start;
      range.length = to - from;
      range.format.setBackground(colours.brush(QPalette::Highlight));
      range.format.setForeground(colours.brush(QPalette::HighlightedText));
      selections.append(range);
    }
  }
  window.layout->draw(&painter, origin, selections, area);

  // Read-only edits show no caret; with text selected, the style decides.
  const bool caretWithSelection = style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &panel, this) != 0;
  if (hasFocus() && cursorShown_ && !readOnly_ && (!hasSelectedText() || caretWithSelection)) {
    window.layout->drawCursor(&painter, origin, CaretInLayout(window), CursorWidth());
  }
  // dropPosition_ is -1 while no drag is over the edit. window.start is never negative, so the
  // first test then fails and no drop caret is drawn.
  if (dropPosition_ >= window.start && dropPosition_ <= window.end) {
    window.layout->drawCursor(&painter, origin, dropPosition_ - window.start, CursorWidth());
  }
}

// Shows the caret at once and blinks it from now on; the callers repaint.
void LineEditor::RestartBlinking() {
  // The flash time is a whole cycle, shown and hidden, so the timer runs at half of it: 1000 ms
  // toggles the caret every 500. Below 2 the half would be 0, so the timer stops and the caret
  // stays on.
  const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
  if (flashTime >= 2 && !readOnly_)
    blink_.start(flashTime / 2, this);
  else
    blink_.stop();
  cursorShown_ = true;
}

void LineEditor::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    cursorShown_ = !cursorShown_;
    // Only the caret's strip is repainted, 2 pixels wider on each side.
    update(cursorRect().adjusted(-2, 0, 2, 0));
    return;
  }
  QWidget::timerEvent(event);
}

void LineEditor::changeEvent(QEvent* event) {
  // The first group changes the measurements the layout was made with, so it must be rebuilt. The
  // second changes only how things are drawn, and a repaint is enough.
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ContentsRectChange:
      Invalidate();
      update();
      break;
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
      update();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void LineEditor::resizeEvent(QResizeEvent* event) {
  // The line's width decides both the size of the slice and the scrolling, so the layout cannot
  // outlive a resize.
  Invalidate();
  QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------
// Keyboard and input methods.

bool LineEditor::IsTypedText(const QKeyEvent* event) const {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const QChar first = text.at(0);
  // Joiners and direction marks are text even when typed with Ctrl+Shift.
  if (first.category() == QChar::Other_Format) return true;
  // Ctrl and Ctrl+Shift make shortcuts, not text; AltGr (Ctrl+Alt on some
  // keyboards) does make text.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  // These are exact comparisons: Ctrl+Alt matches neither and passes on as AltGr text. The keypad
  // flag was masked out above, or Ctrl with a keypad key would look like text.
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) return false;
  // Half of a surrogate pair is not printable by itself, so a character outside the basic plane,
  // such as an emoji, is recognised by its two halves.
  return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
         (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// A selection takes the place of the given position. At either end of the text the distance is 0,
// and Replace returns without recording a step.
void LineEditor::DeleteTo(int position, Step step) {
  if (readOnly_) return;
  if (hasSelectedText())
    RemoveSelection(step);
  else
    Replace(std::min(cursor_, position), std::abs(cursor_ - position), QString(), step);
}

LineEditor::KeyAction LineEditor::ActionFor(const QKeyEvent* event) {
  using Key = QKeySequence;
  // Tried in order, the first match winning; the platform decides which keys each entry stands
  // for. event() and keyPressEvent both ask this table, so a key claimed from the window's
  // shortcuts is one that the edit then acts on.
  static const std::pair<Key::StandardKey, KeyAction> kActions[] = {
      {Key::Undo, [](LineEditor& e) { e.undo(); }},
      {Key::Redo, [](LineEditor& e) { e.redo(); }},
      {Key::SelectAll, [](LineEditor& e) { e.selectAll(); }},
      {Key::Copy, [](LineEditor& e) { e.copy(); }},
      {Key::Paste, [](LineEditor& e) { e.paste(); }},
      {Key::Cut, [](LineEditor& e) { e.cut(); }},
      {Key::DeleteEndOfLine,
       [](LineEditor& e) {
         // cut() refuses a read-only edit too, but by then the selection would have been changed.
         // Going through cut() puts the removed text on the clipboard.
         if (e.readOnly_) return;
         e.setSelection(e.cursor_, static_cast<int>(e.text_.size()) - e.cursor_);
         e.cut();
       }},
      {Key::MoveToStartOfLine, [](LineEditor& e) { e.MoveCursor(0, false); }},
      {Key::MoveToStartOfBlock, [](LineEditor& e) { e.MoveCursor(0, false); }},
      {Key::MoveToStartOfDocument, [](LineEditor& e) { e.MoveCursor(0, false); }},
      {Key::MoveToEndOfLine, [](LineEditor& e) { e.MoveCursor(static_cast<int>(e.text_.size()), false); }},
      {Key::MoveToEndOfBlock, [](LineEditor& e) { e.MoveCursor(static_cast<int>(e.text_.size()), false); }},
      {Key::MoveToEndOfDocument, [](LineEditor& e) { e.MoveCursor(static_cast<int>(e.text_.size()), false); }},
      {Key::SelectStartOfLine, [](LineEditor& e) { e.MoveCursor(0, true); }},
      {Key::SelectStartOfBlock, [](LineEditor& e) { e.MoveCursor(0, true); }},
      {Key::SelectStartOfDocument, [](LineEditor& e) { e.MoveCursor(0, true); }},
      {Key::SelectEndOfLine, [](LineEditor& e) { e.MoveCursor(static_cast<int>(e.text_.size()), true); }},
      {Key::SelectEndOfBlock, [](LineEditor& e) { e.MoveCursor(static_cast<int>(e.text_.size()), true); }},
      {Key::SelectEndOfDocument, [](LineEditor& e) { e.MoveCursor(static_cast<int>(e.text_.size()), true); }},
      // With a selection, Right goes to its end rather than one further.
      {Key::MoveToNextChar,
       [](LineEditor& e) {
         e.MoveCursor(e.hasSelectedText() ? std::max(e.cursor_, e.anchor_) : e.NextCharacter(e.cursor_), false);
       }},
      {Key::MoveToPreviousChar,
       [](LineEditor& e) {
         e.MoveCursor(e.hasSelectedText() ? std::min(e.cursor_, e.anchor_) : e.PreviousCharacter(e.cursor_), false);
       }},
      {Key::SelectNextChar, [](LineEditor& e) { e.MoveCursor(e.NextCharacter(e.cursor_), true); }},
      {Key::SelectPreviousChar, [](LineEditor& e) { e.MoveCursor(e.PreviousCharacter(e.cursor_), true); }},
      {Key::MoveToNextWord, [](LineEditor& e) { e.MoveCursor(e.NextWordStart(e.cursor_), false); }},
      {Key::MoveToPreviousWord, [](LineEditor& e) { e.MoveCursor(e.PreviousWordStart(e.cursor_), false); }},
      {Key::SelectNextWord, [](LineEditor& e) { e.MoveCursor(e.NextWordStart(e.cursor_), true); }},
      {Key::SelectPreviousWord, [](LineEditor& e) { e.MoveCursor(e.PreviousWordStart(e.cursor_), true); }},
      {Key::Delete, [](LineEditor& e) { e.DeleteTo(e.NextCharacter(e.cursor_), Step::Delete); }},
      {Key::DeleteStartOfWord, [](LineEditor& e) { e.DeleteTo(e.PreviousWordStart(e.cursor_), Step::Own); }},
      {Key::DeleteEndOfWord, [](LineEditor& e) { e.DeleteTo(e.NextWordStart(e.cursor_), Step::Own); }},
  };
  for (const auto& [key, action] : kActions) {
    if (event->matches(key)) return action;
  }
  return nullptr;
}

void LineEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // As QLineEdit: announced, then left to the parent.
    emit returnPressed();
    event->ignore();
    return;
  }
  const bool selectedBefore = hasSelectedText();
  // The order matters: the platform's bindings come first, then a plain or shifted Backspace, and
  // only then text. A key that none of them takes is ignored, which passes it to the parent.
  if (const KeyAction action = ActionFor(event)) {
    action(*this);
    event->accept();
  } else if (event->key() == Qt::Key_Backspace &&
             !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
    // Backspace takes one code point, so that an accent typed after its
    // letter comes off alone.
    DeleteTo(cursor_ > 0 ? OffSurrogatePair(text_, cursor_ - 1, -1) : 0, Step::Backspace);
    event->accept();
  } else if (IsTypedText(event)) {
    // Ignored and not swallowed, so that the parent can use the key. event() does not claim typed
    // text for a read-only edit either.
    if (readOnly_) {
      event->ignore();
      return;
    }
    const int start = hasSelectedText() ? selectionStart() : cursor_;
    Replace(start, selectionLength(), event->text(), Step::Typing);
    event->accept();
  } else {
    event->ignore();
    return;
  }
  if (hasSelectedText() && (hasSelectedText() != selectedBefore || event->modifiers() & Qt::ShiftModifier))
    CopyToSelectionClipboard();
}

bool LineEditor::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Keys the edit acts on are not taken by the window's shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
    if (ActionFor(key) != nullptr || (IsTypedText(key) && !readOnly_)) {
      // An accepted override makes Qt deliver the key as an ordinary key press instead of
      // triggering a shortcut; the work is then done in keyPressEvent.
      key->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void LineEditor::inputMethodEvent(QInputMethodEvent* event) {
  if (readOnly_) {
    event->ignore();
    return;
  }
  const QString commit = event->commitString();
  // Replaces text in three cases: something is committed, the input method asks for a range to be
  // replaced, or a composition begins over a selection, which it removes as typing would.
  if (!commit.isEmpty() || event->replacementLength() > 0 || (hasSelectedText() && !event->preeditString().isEmpty())) {
    int start = cursor_;
    int length = 0;
    if (hasSelectedText()) {
      start = selectionStart();
      length = selectionLength();
    } else if (event->replacementLength() > 0 || event->replacementStart() != 0) {
      // The replacement range is relative to the cursor: with the cursor at 8, a start of -3 and a
      // length of 3 replace 5 to 8. Both values are clamped, as the input method may be working
      // from an older text. A selection takes precedence over this range.
      start = std::clamp(cursor_ + event->replacementStart(), 0, static_cast<int>(text_.size()));
      length = std::clamp(event->replacementLength(), 0, static_cast<int>(text_.size()) - start);
    }
    Replace(start, length, commit, Step::Own);
  }
  // Must follow Replace, which clears the preedit. The caret goes to the end of the new one unless
  // a Cursor attribute places it elsewhere.
  preedit_ = event->preeditString();
  preeditCursor_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor)
      preeditCursor_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
  }
  Invalidate();
  update();
  event->accept();
}

QVariant LineEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Input methods get the text around the cursor, not a pasted megabyte.
  constexpr int kAround = 1024;
  const int size = static_cast<int>(text_.size());
  // With the cursor at 5000 in a text of 10000, the slice is 3976 to 6024. ImCursorPosition is
  // then 1024, counted within the slice as ImSurroundingText is, while ImAbsolutePosition stays
  // 5000.
  const int sliceStart = OffSurrogatePair(text_, std::max(0, cursor_ - kAround), -1);
  const int sliceEnd = OffSurrogatePair(text_, std::min(size, cursor_ + kAround), 1);
  switch (query) {
    case Qt::ImEnabled:
      return isEnabled() && !readOnly_;
    case Qt::ImReadOnly:
      return readOnly_;
    case Qt::ImCursorRectangle:
      return cursorRect();
    case Qt::ImAnchorRectangle:
      return cursorRectAt(anchor_);
    case Qt::ImFont:
      return font();
    case Qt::ImAbsolutePosition:
      return cursor_;
    case Qt::ImCursorPosition:
      return cursor_ - sliceStart;
    case Qt::ImAnchorPosition:
      // An anchor outside the slice is moved to its edge, so that it remains a valid index into
      // the surrounding text.
      return std::clamp(anchor_, sliceStart, sliceEnd) - sliceStart;
    case Qt::ImSurroundingText:
      return text_.mid(sliceStart, sliceEnd - sliceStart);
    case Qt::ImTextBeforeCursor:
      return text_.mid(sliceStart, cursor_ - sliceStart);
    case Qt::ImTextAfterCursor:
      return text_.mid(cursor_, sliceEnd - cursor_);
    case Qt::ImCurrentSelection:
      return selectedText().left(2 * kAround);
    case Qt::ImMaximumTextLength:
      return QVariant();
    case Qt::ImHints:
      return static_cast<int>(inputMethodHints());
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void LineEditor::UpdateInputMethod() const {
  // The input method serves the focused widget, so an edit changed by the program while out of
  // focus must not disturb it.
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void LineEditor::CopyToSelectionClipboard() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (hasSelectedText() && clipboard->supportsSelection()) clipboard->setText(selectedText(), QClipboard::Selection);
}

// ---------------------------------------------------------------------------
// Focus and mouse.

void LineEditor::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // Arriving by keyboard selects everything, so that typing replaces it. A click does not, since
  // the press sets the cursor, and a selection kept from before is left as it is.
  if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) &&
      !hasSelectedText())
    selectAll();
  if (!readOnly_) RestartBlinking();
  update();
  QWidget::focusInEvent(event);
}

void LineEditor::focusOutEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // Switching windows or opening a popup keeps the selection. The edit's own context menu is such
  // a popup, and its copy and cut entries need the selection to be there still.
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) deselect();
  blink_.stop();
  cursorShown_ = false;
  selectingWithMouse_ = false;
  update();
  QWidget::focusOutEvent(event);
}

void LineEditor::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::MiddleButton) {
    // The X11 selection is pasted where the middle button went down.
    MoveCursor(positionAt(point), false);
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    // A third click soon after a double click, near it, selects everything.
    if (doubleClickTime_ >= 0 &&
        static_cast<qint64>(event->timestamp()) - doubleClickTime_ <
            QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (point - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
      // Forgets the double click, so that a fourth click is an ordinary press again. -1 stands for
      // no double click.
      doubleClickTime_ = -1;
      selectAll();
      CopyToSelectionClipboard();
      event->accept();
      return;
    }
    // With Shift the anchor stays and the selection reaches to the click. Otherwise the anchor
    // lands here too, and mouseMoveEvent selects from this point on.
    MoveCursor(positionAt(point), event->modifiers() & Qt::ShiftModifier);
    selectingWithMouse_ = true;
    event->accept();
    return;
  }
  event->ignore();
}

void LineEditor::mouseMoveEvent(QMouseEvent* event) {
  if (selectingWithMouse_ && (event->buttons() & Qt::LeftButton)) {
    MoveCursor(positionAt(event->position().toPoint()), true);
    event->accept();
    return;
  }
  event->ignore();
}

void LineEditor::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    selectingWithMouse_ = false;
    CopyToSelectionClipboard();
    event->accept();
    return;
  }
  // X11's middle click pastes the selection where it was pressed.
  if (event->button() == Qt::MiddleButton && !readOnly_ && QGuiApplication::clipboard()->supportsSelection()) {
    // Makes insert() add the text at the cursor, which the press has placed, without replacing a
    // selection.
    deselect();
    insert(QGuiApplication::clipboard()->text(QClipboard::Selection));
    event->accept();
    return;
  }
  event->ignore();
}

void LineEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  SelectWordAt(positionAt(event->position().toPoint()));
  CopyToSelectionClipboard();
  doubleClickPoint_ = event->position().toPoint();
  // Kept for mousePressEvent, which compares the next press with this time and place to recognise
  // a triple click.
  doubleClickTime_ = static_cast<qint64>(event->timestamp());
  // The button is still down; were this left set, the slightest movement would shrink or stretch
  // the word just selected.
  selectingWithMouse_ = false;
  event->accept();
}

void LineEditor::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void LineEditor::dragMoveEvent(QDragMoveEvent* event) {
  if (readOnly_ || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const int position = positionAt(event->position().toPoint());
  // Drag moves come in great numbers; only a change of the drop position needs a repaint.
  if (position != dropPosition_) {
    dropPosition_ = position;
    update();
  }
}

void LineEditor::dragLeaveEvent(QDragLeaveEvent*) {
  dropPosition_ = -1;
  update();
}

void LineEditor::dropEvent(QDropEvent* event) {
  // Cleared before the checks, so that the drop caret goes away even when the drop is refused.
  dropPosition_ = -1;
  update();
  if (readOnly_ || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Dropped text goes where the drop caret was, as if typed there.
  MoveCursor(positionAt(event->position().toPoint()), false);
  // The move above has dropped any selection, so the text is added at the drop point and replaces
  // nothing. It is an undo step of its own.
  insert(event->mimeData()->text());
}

void LineEditor::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const bool editable = !readOnly_;
  const auto add = [&](const QString& caption, QKeySequence::StandardKey key, bool enabled, auto&& action) {
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    // The shortcut is only text behind a tab, which the menu shows in its shortcut column; the
    // keys themselves are handled by keyPressEvent. QKeySequence::UnknownKey has no text, so that
    // entry shows its caption alone.
    QAction* item = menu.addAction(shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, this, std::forward<decltype(action)>(action));
  };
  // A read-only edit offers only what leaves its text alone.
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  if (editable) {
    add(QStringLiteral("Annuler"), QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    add(QStringLiteral("Rétablir"), QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    add(QStringLiteral("Couper"), QKeySequence::Cut, hasSelectedText(), [this] { cut(); });
  }
  add(QStringLiteral("Copier"), QKeySequence::Copy, hasSelectedText(), [this] { copy(); });
  if (editable) {
    add(QStringLiteral("Coller"), QKeySequence::Paste, clipboard != nullptr && clipboard->hasText(),
        [this] { paste(); });
    add(QStringLiteral("Supprimer"), QKeySequence::UnknownKey, hasSelectedText(), [this] { RemoveSelection(); });
  }
  menu.addSeparator();
  // Disabled when there is nothing to select or everything already is.
  add(QStringLiteral("Tout sélectionner"), QKeySequence::SelectAll,
      !text_.isEmpty() && selectionLength() != text_.size(), [this] { selectAll(); });
  // Runs until the menu closes, so the menu on the stack, and the captures of its actions, outlive
  // any choice made in it.
  menu.exec(event->globalPos());
}

}  // namespace tva_main
