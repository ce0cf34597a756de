// LineEditor on its own, in a shown window beside a real QLineEdit. What a
// user does to a field (keys, clicks, input methods, the clipboard) is done
// to both from the same start, and the LineEditor must end where QLineEdit
// ends. What QLineEdit cannot answer is checked directly: a megabyte of text,
// the French context menu, accessibility, and a read-only edit refusing the
// insert(), paste() and input-method text that QLineEdit lets through.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

#include "ui/line_editor.h"

namespace {

using tva_main::LineEditor;

// Mouse events as the window system hands them over, stamped as a real hand
// makes them: the events of one gesture 50 ms apart, separate gestures
// seconds apart, so that Qt tells double and triple clicks by time alone.
class Mouse {
 public:
  // The button joins buttons_ before Send() reads it, because Qt's press event counts the pressed
  // button among those held. Every Press needs its Release: buttons_ is shared by all widgets and
  // rows, so a button left down would turn later moves into drags.
  static void Press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    buttons_.setFlag(button, true);
    Send(widget, at, button, QEvent::MouseButtonPress, modifiers);
  }
  static void Release(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Cleared before sending, since a release event's buttons() no longer holds the released
    // button.
    buttons_.setFlag(button, false);
    Send(widget, at, button, QEvent::MouseButtonRelease, modifiers);
  }
  // Sends whatever buttons_ holds at the time, so between Press() and Release() it is a drag and
  // otherwise a hover. It names no button of its own, as Qt expects of a move event.
  static void Move(QWidget* widget, QPoint at) { Send(widget, at, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier); }
  // Starts a new gesture, too late to make a double click of the last one.
  static void Pause() { time_ += 10000; }
  // Pauses first, so the press comes 10050 ms after the last event and the release 50 ms later.
  // However often rows click the same place, two calls never merge into a double click.
  static void Click(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    Qt::MouseButton button = Qt::LeftButton) {
    Pause();
    Press(widget, at, button, modifiers);
    Release(widget, at, button, modifiers);
  }
  // Only the inner Click() pauses. The second press follows the first release by 50 ms, and that
  // short gap at the same point is what makes Qt report a double click. A further Press() without
  // Pause() then counts as the third click.
  static void DoubleClick(QWidget* widget, QPoint at) {
    Click(widget, at);
    Press(widget, at);
    Release(widget, at);
  }

 private:
  // Works in the coordinates of the top-level window, the one with a native window behind it; `at`
  // is in the widget's own. The widget's window must have been shown, or windowHandle() is null.
  static void Send(QWidget* widget, QPoint at, Qt::MouseButton button, QEvent::Type type,
                   Qt::KeyboardModifiers modifiers) {
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    const QPointF local = widget->mapTo(top, at);
    time_ += 50;
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), buttons_, button, type, modifiers, time_);
    // Lets whatever the event posted run before the caller looks at the widget or sends the next
    // event.
    QCoreApplication::processEvents();
  }

  // The buttons held down now, kept from one call to the next.
  static inline Qt::MouseButtons buttons_;
  // The clock of the simulated events, in milliseconds. Send() and Pause() only add to it and no
  // test resets it, so a row's first click cannot pair with the last one of the row before.
  static inline int time_ = 1000000;
};

// Keys go to the window, which hands them to its focus as the platform does.
void Press(QWidget* any, const QString& combination) {
  // Portable names do not depend on the language of the system, so "Del" and "Ins" mean the same
  // keys everywhere.
  const QKeySequence sequence = QKeySequence::fromString(combination, QKeySequence::PortableText);
  // One chord only: a sequence such as "Ctrl+K, Ctrl+C" has a count of 2 and fails here. A failed
  // check leaves this function but not the caller, so a row's later steps still run on a test
  // already marked as failed.
  QVERIFY2(sequence.count() == 1 && sequence[0].key() != Qt::Key_unknown, qPrintable("no such key: " + combination));
  QTest::keyClick(any->window()->windowHandle(), sequence[0].key(), sequence[0].keyboardModifiers());
}

// One key per character, with the text a keyboard layout would give it, so
// that non-ASCII characters arrive as they do from a French keyboard.
void Type(QWidget* any, const QString& text) {
  // Goes by code points, not UTF-16 units, so 😀 arrives as one key press with a two-unit text, not
  // as two halves.
  for (const uint code : text.toUcs4()) {
    const char32_t character = code;
    // Qt's codes for letter keys are those of the capitals. 'x' is sent as Key_X, and its lower
    // case survives only in the text passed along with it.
    const auto key = static_cast<Qt::Key>(QChar::toUpper(character));
    QTest::sendKeyEvent(QTest::Click, any->window()->windowHandle(), key, QString::fromUcs4(&character, 1),
                        Qt::NoModifier);
  }
}

// Where each character boundary of the edit's text is drawn.
QList<QPoint> Boundaries(LineEditor* edit) {
  // Gives size + 1 points, one before each UTF-16 unit and one after the last. The points belong
  // together only while the text fits the edit: one that scrolls would draw them at other places.
  QList<QPoint> points;
  for (int k = 0; k <= edit->text().size(); ++k) points << edit->cursorRectAt(k).center();
  return points;
}

// QLineEdit tells where its cursor is drawn only to input methods.
QList<QPoint> Boundaries(QLineEdit* edit) {
  QList<QPoint> points;
  for (int k = 0; k <= edit->text().size(); ++k) {
    // Moves the cursor to every boundary in turn and leaves it at the end, so callers must take
    // the points before they place the cursor or start listening to its signals.
    edit->setCursorPosition(k);
    points << edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  }
  return points;
}

// Tells Run() whether it needs the boundary points, which cost one cursor query per character and
// move the QLineEdit's cursor. Rows on long texts use no mouse and skip all that.
bool UsesMouse(const QStringList& steps) {
  for (const QString& step : steps) {
    for (const char* name : {"@click", "@shiftclick", "@press", "@move", "@release", "@double", "@triple", "@middle"}) {
      // Compares the whole name before the colon, so "@clip:7" is not taken for a click.
      // "@clickright" is left out as well: it aims by the edit's width and needs no points.
      if (step.section(':', 0, 0) == QLatin1String(name)) return true;
    }
  }
  return false;
}

// One step of a row, the same for both edits:
//   'text'            typed, one key per character
//   Ctrl+Left         a key, as QKeySequence writes it
//   @undo @redo @cut @copy @paste @selectAll @deselect @clear @insert:TEXT
//                     the slot
//   @select:START,LENGTH  @cursor:POSITION
//   @clip:TEXT @selclip:TEXT   the clipboard or the X11 selection holds TEXT
//   @preedit:TEXT     an input method composing TEXT
//   @commit:TEXT[|FROM|LENGTH]  an input method committing TEXT, replacing
//                     LENGTH characters FROM the cursor
//   @click:K @shiftclick:K @middle:K  a click on character boundary K
//   @press:K @move:K @release:K       a drag between boundaries
//   @double:K @triple:K  a double click in character K, a third click after
//   @clickright       a click right of the text
template <class Edit>
void Step(Edit* edit, const QString& step, const QList<QPoint>& points) {
  // The first character decides the kind of step: a quote for typing, '@' for an action, anything
  // else for a key. Only the outer quotes are cut off, so a typed text may itself hold quotes.
  if (step.startsWith('\'')) {
    Type(edit, step.mid(1, step.size() - 2));
    return;
  }
  if (!step.startsWith('@')) {
    Press(edit, step);
    return;
  }
  const QString name = step.section(':', 0, 0);
  // Takes everything after the first colon, so a text argument may contain colons: "@insert:a:b"
  // inserts "a:b".
  const QString argument = step.section(':', 1);
  const auto at = [&](int k) {
    // A boundary that does not exist is a mistake in the table, not in the edit, so the program
    // stops at once. `points` is empty unless UsesMouse() recognised a step of the row.
    if (k < 0 || k >= points.size()) qFatal("no boundary %d in %s", k, qPrintable(step));
    return points[k];
  };
  // A third into character k: clearly nearer its left boundary, where the
  // middle would leave the nearest boundary to rounding.
  const auto insideOf = [&](int k) { return at(k) + (at(k + 1) - at(k)) / 3; };
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (name == "@undo") {
    edit->undo();
  } else if (name == "@redo") {
    edit->redo();
  } else if (name == "@cut") {
    edit->cut();
  } else if (name == "@copy") {
    edit->copy();
  } else if (name == "@paste") {
    edit->paste();
  } else if (name == "@selectAll") {
    edit->selectAll();
  } else if (name == "@deselect") {
    edit->deselect();
  } else if (name == "@clear") {
    edit->clear();
  } else if (name == "@insert") {
    edit->insert(argument);
  } else if (name == "@select") {
    edit->setSelection(argument.section(',', 0, 0).toInt(), argument.section(',', 1).toInt());
  } else if (name == "@cursor") {
    edit->setCursorPosition(argument.toInt());
  } else if (name == "@clip") {
    clipboard->setText(argument);
  } else if (name == "@selclip") {
    clipboard->setText(argument, QClipboard::Selection);
  } else if (name == "@preedit") {
    // The attribute puts the input method's own cursor after the last composed character; its
    // length of 1 makes that cursor visible.
    const QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::Cursor, static_cast<int>(argument.size()), 1}};
    QInputMethodEvent event(argument, attributes);
    QApplication::sendEvent(edit, &event);
  } else if (name == "@commit") {
    // Missing parts read as 0, so "@commit:ab" simply inserts at the cursor. "@commit:é|-1|1" on
    // "12e" with the cursor at 3 replaces the one character before it and gives "12é".
    const QStringList parts = argument.split('|');
    QInputMethodEvent event;
    event.setCommitString(parts[0], parts.value(1).toInt(), parts.value(2).toInt());
    QApplication::sendEvent(edit, &event);
  } else if (name == "@click") {
    Mouse::Click(edit, at(argument.toInt()));
  } else if (name == "@shiftclick") {
    Mouse::Click(edit, at(argument.toInt()), Qt::ShiftModifier);
  } else if (name == "@middle") {
    Mouse::Click(edit, at(argument.toInt()), Qt::NoModifier, Qt::MiddleButton);
  } else if (name == "@press") {
    // Begins a gesture of its own; the @move and @release steps after it carry on without a pause,
    // as one drag.
    Mouse::Pause();
    Mouse::Press(edit, at(argument.toInt()));
  } else if (name == "@move") {
    Mouse::Move(edit, at(argument.toInt()));
  } else if (name == "@release") {
    Mouse::Release(edit, at(argument.toInt()));
  } else if (name == "@double") {
    // Aims inside character k and not at a boundary, so that it is plain which word is meant. This
    // needs boundary k + 1 too, so k must be below the text's size.
    Mouse::DoubleClick(edit, insideOf(argument.toInt()));
  } else if (name == "@triple") {
    // Has no pause, so it is a third click only as the step straight after @double with the same
    // k: the press then comes 50 ms after the double click's release.
    Mouse::Press(edit, insideOf(argument.toInt()));
    Mouse::Release(edit, insideOf(argument.toInt()));
  } else if (name == "@clickright") {
    // Three pixels from the right edge, which lies beyond the text only if the text is short
    // enough.
    Mouse::Click(edit, QPoint(edit->width() - 3, edit->height() / 2));
  } else {
    // A misspelt step stops the program; passed over, it would leave the row green while testing
    // less than it says.
    qFatal("unknown step %s", qPrintable(step));
  }
}

// Where an edit stands after a row's steps, in the terms both edits share.
struct Outcome {
  QString text;
  int cursor = 0;
  QString selected;
  // Stays -1 when nothing is selected, as QLineEdit's selectionStart() answers then.
  int selectionStart = -1;
  bool undoAvailable = false;
  bool redoAvailable = false;
  bool focused = false;
  qsizetype textChanged = 0;
  qsizetype textEdited = 0;
  // The text that the last signal carried, empty if none came. It shows whether the edits
  // announced the right text, which the counts alone would not.
  QString lastChanged;
  QString lastEdited;
  QString clipboard;
  // Not looked at by CompareOutcomes(), nor are the two fields below: x11_selection() compares
  // this one and cursor_and_selection_signals() the others. It stays empty on platforms without a
  // selection clipboard.
  QString selectionClipboard;
  // The old and new position of each cursorPositionChanged signal, in order.
  QList<QPair<int, int>> cursorMoves;
  bool selectionSignalled = false;
};

// Sets the text, gives the edit the focus, places the cursor or selection,
// then runs the steps; signals count from there, or from "@readonly" on,
// which makes the edit read-only.
template <class Edit>
Outcome Run(Edit* edit, const QString& text, int start, int length, const QStringList& steps) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Both edits share the one clipboard. Clearing it keeps what the first run copied from being
  // pasted, or reported as its own, by the second.
  clipboard->clear(QClipboard::Clipboard);
  if (clipboard->supportsSelection()) clipboard->clear(QClipboard::Selection);
  // Each row gets new edits from init(), so the text is set on an edit without history, and undo
  // and redo in the outcome come from the steps alone.
  edit->setText(text);
  // Not a Tab reason, because an edit entered with Tab selects its whole text and the row's own
  // start would be lost.
  edit->setFocus(Qt::OtherFocusReason);
  QList<QPoint> points;
  // Has to come before the cursor is placed, since asking a QLineEdit for its boundaries moves the
  // cursor.
  if (UsesMouse(steps)) points = Boundaries(edit);
  // A negative length selects backwards: start 4 with length -3 in "123456" selects "234" and
  // leaves the cursor at 1, the moving end. A length of 0 means there is only a cursor.
  if (length != 0) {
    edit->setSelection(start, length);
  } else {
    edit->setCursorPosition(start);
  }
  // The spies are created after the set-up, so its own signals are not counted as the row's.
  QSignalSpy changed(edit, &Edit::textChanged);
  QSignalSpy edited(edit, &Edit::textEdited);
  QSignalSpy moved(edit, &Edit::cursorPositionChanged);
  QSignalSpy selection(edit, &Edit::selectionChanged);
  for (const QString& step : steps) {
    // Handled here and not in Step() because the spies must start afresh: after it, any text
    // signal means the read-only edit changed. The undo history of earlier steps is kept, so a row
    // can offer something to undo.
    if (step == "@readonly") {
      edit->setReadOnly(true);
      changed.clear();
      edited.clear();
      moved.clear();
      selection.clear();
      continue;
    }
    Step(edit, step, points);
  }
  Outcome outcome;
  outcome.text = edit->text();
  outcome.cursor = edit->cursorPosition();
  outcome.selected = edit->selectedText();
  outcome.selectionStart = edit->selectionStart();
  outcome.undoAvailable = edit->isUndoAvailable();
  outcome.redoAvailable = edit->isRedoAvailable();
  outcome.focused = edit->hasFocus();
  outcome.textChanged = changed.count();
  outcome.textEdited = edited.count();
  if (!changed.isEmpty()) outcome.lastChanged = changed.last().at(0).toString();
  if (!edited.isEmpty()) outcome.lastEdited = edited.last().at(0).toString();
  outcome.clipboard = clipboard->text();
  // Without a selection clipboard the field keeps its empty default for both edits, so comparing
  // it does no harm.
  if (clipboard->supportsSelection()) outcome.selectionClipboard = clipboard->text(QClipboard::Selection);
  for (const QList<QVariant>& move : moved) outcome.cursorMoves.append({move.at(0).toInt(), move.at(1).toInt()});
  outcome.selectionSignalled = !selection.isEmpty();
  return outcome;
}

// For the log when the two edits part: long texts cut to their ends.
QString Describe(const Outcome& outcome) {
  // Up to 60 characters are shown whole. A text of 65536 shows its first 25, the count and its
  // last 25, enough to see an edit made at either end.
  const auto shortened = [](const QString& text) {
    return text.size() <= 60 ? text : text.left(25) + QStringLiteral("…[%1]…").arg(text.size()) + text.right(25);
  };
  return QStringLiteral("text \"%1\" cursor %2 selected \"%3\" from %4, undo %5 redo %6, textChanged %7 "
                        "textEdited %8, clipboard \"%9\"")
      .arg(shortened(outcome.text))
      .arg(outcome.cursor)
      .arg(shortened(outcome.selected))
      .arg(outcome.selectionStart)
      .arg(outcome.undoAvailable)
      .arg(outcome.redoAvailable)
      .arg(outcome.textChanged)
      .arg(outcome.textEdited)
      .arg(shortened(outcome.clipboard));
}

// Stops at the first difference and returns only to its caller, which must ask
// QTest::currentTestFailed() before going on. The text comes first, as the difference that
// explains most of the others.
void CompareOutcomes(const Outcome& got, const Outcome& want) {
  QCOMPARE(got.text, want.text);
  QCOMPARE(got.cursor, want.cursor);
  QCOMPARE(got.selected, want.selected);
  QCOMPARE(got.selectionStart, want.selectionStart);
  QCOMPARE(got.undoAvailable, want.undoAvailable);
  QCOMPARE(got.redoAvailable, want.redoAvailable);
  QCOMPARE(got.focused, want.focused);
  QCOMPARE(got.textChanged, want.textChanged);
  QCOMPARE(got.textEdited, want.textEdited);
  QCOMPARE(got.lastChanged, want.lastChanged);
  QCOMPARE(got.lastEdited, want.lastEdited);
  QCOMPARE(got.clipboard, want.clipboard);
}

// "0123456789" repeated: one word, a megabyte long unless told.
QString LongDigits(qsizetype size = 1 << 20) {
  // Allocated without being filled, which is sound only because the loop below writes every
  // character. The text ends in 5 for both sizes used, 65536 and 1048576, so a 7 typed at the end
  // stands out.
  QString text(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) text[i] = QChar(u'0' + static_cast<char16_t>(i % 10));
  return text;
}

// Words, spaces, accents, punctuation and a character outside the BMP.
QString LongMixed(qsizetype size = 1 << 20) {
  const QString piece = QStringLiteral("Prix 12,50 € — été, total TTC 😀 ; ");
  QString text;
  // Room for one piece more than asked, since the loop stops only after the text has reached the
  // size and can overshoot by part of a piece.
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  text.truncate(size);
  // The cut may fall between the two halves of 😀. A lone high surrogate is no character, so an x
  // takes its place and the size stays exact.
  if (text.back().isHighSurrogate()) text.back() = u'x';
  return text;
}

QString LongText(const QString& kind, qsizetype size = 1 << 20) {
  return kind == "digits" ? LongDigits(size) : LongMixed(size);
}

// Pixels of `image` within a small distance of `colour`, leaving out the
// columns of `skip` (where a text cursor may be drawn).
int PixelsNear(const QImage& image, const QColor& colour, const QRect& skip = QRect()) {
  const qreal ratio = image.devicePixelRatio();
  // Image columns are device pixels, so the rectangle is scaled by the ratio, with a margin of 2
  // on each side. Without a rectangle both limits are -1, which no column matches.
  const int skipLeft = skip.isNull() ? -1 : static_cast<int>((skip.left() - 2) * ratio);
  const int skipRight = skip.isNull() ? -1 : static_cast<int>((skip.right() + 2) * ratio);
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (x >= skipLeft && x <= skipRight) continue;
      const QColor pixel = image.pixelColor(x, y);
      // The sum of the three channel differences, from 0 to 765. The smoothed edges of glyphs
      // still count when they are close: for black ink, (30, 30, 30) is 90 away and counts, (50,
      // 50, 50) is 150 away and does not.
      const int distance = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                           std::abs(pixel.blue() - colour.blue());
      if (distance < 120) ++count;
    }
  }
  return count;
}

QString ActionName(const QAction* action) {
  // Reduces a menu text to its bare caption, without the mnemonic mark and the shortcut after the
  // tab: "&Annuler\tCtrl+Z" becomes "Annuler".
  QString name = action->text();
  name.remove('&');
  return name.section('\t', 0, 0).trimmed();
}

// In the order in which the menu shows them, which context_menu_offers_what_applies() checks as
// well.
const QStringList kMenuActions{"Annuler", "Rétablir", "Couper", "Copier", "Coller", "Supprimer", "Tout sélectionner"};

// Counts the key presses that reach a widget (here: passed on by an edit).
class KeyCounter : public QObject {
 public:
  int count = 0;
  // Only counts: the base class returns false, so the event goes on as if nobody watched. Set on
  // the window, it sees a key press only if the focused edit did not keep it, because Qt then
  // offers the event to the parent.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++count;
    return QObject::eventFilter(watched, event);
  }
};

// Asks by event, as the platform's input method does, so the answer passes through the widget's
// event() and not only through inputMethodQuery(). The tests on read-only ask both ways.
bool InputMethodEnabled(QWidget* widget) {
  QInputMethodQueryEvent query(Qt::ImEnabled);
  QApplication::sendEvent(widget, &query);
  return query.value(Qt::ImEnabled).toBool();
}

}  // namespace

// Most tests are tables: the _data function fills the columns of Columns(), and the test plays
// each row through Run() on both edits by way of CheckAgainstQLineEdit(). Tests of what QLineEdit
// cannot answer use editor_ directly. init() and cleanup() run around every row, so no row
// inherits another's text, history or focus.
class LineEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window_;
  // This button and after_ give the two edits neighbours for Tab and Shift+Tab and can take the
  // focus away from them. The window owns all four widgets; the pointers are good only from init()
  // to cleanup().
  QPushButton* before_ = nullptr;
  QLineEdit* reference_ = nullptr;
  LineEditor* editor_ = nullptr;
  QPushButton* after_ = nullptr;

  // The order of the columns is the order in which rows stream their values, both in Row() and in
  // long_text_data(), which writes its rows itself. A column added or moved here has to change
  // there too.
  static void Columns() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");   // the cursor, or where the selection starts
    QTest::addColumn<int>("length");  // of the selection; negative selects backwards
    QTest::addColumn<QStringList>("steps");
    // The text after the steps; "*" where it follows the platform's key
    // conventions, which QLineEdit knows.
    QTest::addColumn<QString>("expected");
  }

  static void Row(const char* name, const QString& text, int start, int length, const QStringList& steps,
                  const QString& expected) {
    QTest::newRow(name) << text << start << length << steps << expected;
  }

  // Runs the row on the QLineEdit, then on the LineEditor. The expected text
  // keeps each row honest about what it does; QLineEdit says the rest,
  // except on the rows of OwnAnswer(), where the fields answer otherwise on
  // purpose and the LineEditor's text is checked against that answer.
  void CheckAgainstQLineEdit(Outcome* gotOut = nullptr, Outcome* wantOut = nullptr) {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    // One edit finishes all its steps before the other starts, as they share the window's focus
    // and the clipboard.
    const Outcome want = Run(reference_, text, start, length, steps);
    // Key steps go to whatever has the focus. If the edit had lost it, they would have acted
    // elsewhere and the row would prove nothing.
    QVERIFY(want.focused);
    // Checks the table itself against QLineEdit, so a row with a wrong expectation fails even if
    // both edits agree with each other.
    if (expected != "*") QCOMPARE(want.text, expected);
    const Outcome got = Run(editor_, text, start, length, steps);
    // On these rows only the text is checked, and the return leaves gotOut and wantOut as the
    // caller made them. A test that uses the outcomes should have no such row.
    if (const QString own = OwnAnswer(); !own.isNull()) {
      QCOMPARE(got.text, own);
      return;
    }
    CompareOutcomes(got, want);
    // CompareOutcomes() cannot end this function when it fails, so the failure is asked for here,
    // and both outcomes are logged in full beside the one difference QCOMPARE names.
    if (QTest::currentTestFailed()) {
      qInfo().noquote() << "QLineEdit: " << Describe(want);
      qInfo().noquote() << "LineEditor:" << Describe(got);
    }
    if (gotOut) *gotOut = got;
    if (wantOut) *wantOut = want;
  }

  // The text the LineEditor gives where it departs from QLineEdit, or a null
  // string where it follows it.
  static QString OwnAnswer() {
    // The key is the test function and the row's name, such as "undo_redo/ctrl+backspace".
    // Renaming either without changing it here makes the row follow QLineEdit again.
    const QByteArray row = QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
    // Ctrl+Backspace deletes the selection, as Backspace does; QLineEdit
    // deletes from a word before the selection's end up to its start and
    // keeps the selected text.
    if (row == "word_keys/ctrl+backspace with a selection") return QStringLiteral("monttc 120");
    // Left and Right end a selection at its edge, as QLineEdit does under
    // X11; under other platforms' key conventions QLineEdit moves one
    // character from the cursor instead.
    if (row == "editing_keys/left from a selection") return QStringLiteral("1x23456");
    // In "123456" the selection covers 1 to 4 with the cursor at 1. Right goes to its far edge, 4,
    // and the x lands there.
    if (row == "editing_keys/right from a backward selection") return QStringLiteral("1234x56");
    // Undo brings the word back with the cursor where it was; QLineEdit
    // selects the word and puts the cursor before it. Only the text counts.
    if (row == "undo_redo/ctrl+backspace") return QStringLiteral("montant ttc");
    // A null string, which the caller tells from an empty one, so an answer of "" would still
    // count as an answer.
    return {};
  }

  // A failed check here ends only this helper; the test goes on, already marked as failed.
  void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QVERIFY(widget->hasFocus());
  }

  // True only if the whole rectangle is within the edit; a cursor cut off at the border counts as
  // not shown.
  bool ShownInEditor(const QRect& rect) const { return editor_->rect().contains(rect); }

  // Opens the LineEditor's context menu where its cursor is, gives the open
  // menu to `use`, and closes it if `use` left it open. Works whether the
  // menu runs its own event loop or not.
  void WithContextMenu(const std::function<void(QMenu*)>& use) {
    // A menu that runs its own loop keeps sendEvent() below from returning until it closes, so
    // code after that call would come too late to use it. The timer fires inside such a loop as
    // well as in the waits at the end.
    bool used = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      // Guarded, because `use` may click an action, and the menu may then close and be deleted
      // before the lines below look at it again.
      QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || used) return;
      // Set before `use` is called: a click made there processes events, and a second tick must
      // not start on the same menu.
      used = true;
      poll.stop();
      use(menu);
      // Closes the menu only if it is still the open popup, so one that `use` has already ended is
      // left alone.
      if (menu && QApplication::activePopupWidget() == menu) menu->close();
    });
    poll.start();
    const QPoint at = editor_->cursorRect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor_->mapToGlobal(at));
    QApplication::sendEvent(editor_, &event);
    // For a menu that does not block, this wait is where the timer gets to run. The next one makes
    // sure that no popup is left to catch the following test's mouse and keys.
    QTRY_VERIFY(used);
    QTRY_VERIFY(!QApplication::activePopupWidget());
  }

 private slots:
  void init() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    before_ = new QPushButton(QStringLiteral("avant"));
    reference_ = new QLineEdit;
    editor_ = new LineEditor;
    after_ = new QPushButton(QStringLiteral("après"));
    // The layout gives the widgets to the window, which deletes them with itself. They are added
    // in the order in which Tab will walk them.
    for (QWidget* widget : {static_cast<QWidget*>(before_), static_cast<QWidget*>(reference_),
                            static_cast<QWidget*>(editor_), static_cast<QWidget*>(after_)}) {
      layout->addWidget(widget);
    }
    window_->resize(320, window_->sizeHint().height());
    window_->show();
    window_->activateWindow();  // an X server may have no window manager to do it
    // Without an active window no widget has the focus and every key step would be lost, so the
    // row ends here if the window does not get there.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  void cleanup() {
    window_.reset();
    // The clipboard outlives the window and would carry a copied text into the next row.
    QGuiApplication::clipboard()->clear();
  }

  // --- Typing and editing keys ------------------------------------------

  void editing_keys_data() {
    Columns();
    // Rows read: name, text, cursor or selection start, selection length, steps, text afterwards.
    // Cursor, selection, signals and undo state are not written down; they are taken from the
    // QLineEdit's run.
    Row("type into empty", "", 0, 0, {"'12,5'"}, "12,5");
    Row("type in the middle", "1234", 2, 0, {"'ab'"}, "12ab34");
    Row("type non-ASCII", "prix", 4, 0, {"' € été 😀'"}, "prix € été 😀");
    Row("type over a selection", "123456", 1, 3, {"'x'"}, "1x56");
    // Selected from 4 back to 1, that is "234"; typing must replace the same characters whichever
    // way the selection was made.
    Row("type over a backward selection", "123456", 4, -3, {"'xy'"}, "1xy56");
    Row("ctrl+letter types nothing", "12", 2, 0, {"Ctrl+Q"}, "12");
    Row("backspace", "1234", 4, 0, {"Backspace", "Backspace"}, "12");
    Row("backspace at the start", "1234", 0, 0, {"Backspace"}, "1234");
    Row("backspace removes the selection", "123456", 1, 3, {"Backspace"}, "156");
    Row("delete", "1234", 1, 0, {"Del"}, "134");
    Row("delete at the end", "1234", 4, 0, {"Del"}, "1234");
    Row("delete removes a backward selection", "123456", 4, -3, {"Del"}, "156");
    Row("left and right", "1234", 1, 0, {"Left", "Left", "'x'", "Right", "Right", "'y'"}, "x12y34");
    Row("right at the end", "12", 2, 0, {"Right", "'x'"}, "12x");
    Row("home and end", "1234", 2, 0, {"Home", "'a'", "End", "'b'"}, "a1234b");
    // The expected text is left open here and in the next row, as QLineEdit's answer depends on
    // the platform. The LineEditor's is still fixed, by OwnAnswer().
    Row("left from a selection", "123456", 1, 3, {"Left", "'x'"}, "*");
    Row("right from a backward selection", "123456", 4, -3, {"Right", "'x'"}, "*");
    // The emoji takes positions 1 and 2. One Right must go from 1 to 3, as stopping at 2 would put
    // the x between the halves of the pair.
    Row("right over a surrogate pair", "a😀b", 1, 0, {"Right", "'x'"}, "a😀xb");
    Row("left over a surrogate pair", "a😀b", 3, 0, {"Left", "'x'"}, "ax😀b");
    Row("backspace over a surrogate pair", "a😀b", 3, 0, {"Backspace"}, "ab");
    Row("delete over a surrogate pair", "a😀b", 1, 0, {"Del"}, "ab");
    // The e and its accent are two characters but one step for the cursor, so Right goes from 0 to
    // 2.
    Row("right over a combining accent", "e\u0301t", 0, 0, {"Right", "'x'"}, "e\u0301xt");
    // Backspace takes back only the accent and leaves the e, although the arrow keys cross both at
    // once.
    Row("backspace after a combining accent", "e\u0301t", 2, 0, {"Backspace"}, "et");
  }

  void editing_keys() { CheckAgainstQLineEdit(); }

  void selection_keys_data() {
    Columns();
    // The text stays the same in most of these rows. What they test is the selection and the
    // cursor, which CompareOutcomes() checks.
    Row("shift+left", "1234", 3, 0, {"Shift+Left", "Shift+Left"}, "1234");
    Row("shift+right", "1234", 1, 0, {"Shift+Right"}, "1234");
    Row("shift+home", "1234", 3, 0, {"Shift+Home"}, "1234");
    Row("shift+end", "1234", 1, 0, {"Shift+End"}, "1234");
    Row("shift+end then shift+home", "123456", 3, 0, {"Shift+End", "Shift+Home"}, "123456");
    // The anchor stays at 3 throughout: the selection is "4", then nothing, then "3" on the other
    // side.
    Row("back over the anchor", "123456", 3, 0, {"Shift+Right", "Shift+Left", "Shift+Left"}, "123456");
    Row("shift extends a selection", "123456", 1, 2, {"Shift+Right"}, "123456");
    Row("shift shrinks a selection", "123456", 1, 3, {"Shift+Left"}, "123456");
    // Starts with "34" selected and the cursor at 2; Shift+Left must move the cursor to 1 and
    // select "234", not shorten the selection from the other end.
    Row("shift extends a backward selection", "123456", 4, -2, {"Shift+Left"}, "123456");
    Row("home drops the selection", "123456", 2, 2, {"Home"}, "123456");
    Row("ctrl+a", "1234", 2, 0, {"Ctrl+A"}, "1234");
    // The typed 9 replaces everything only if Ctrl+A really selected it all, so here the text
    // proves the selection.
    Row("ctrl+a then typing", "1234", 2, 0, {"Ctrl+A", "'9'"}, "9");
    Row("shift selection then typing", "12,50", 5, 0, {"Shift+Left", "Shift+Left", "'7'"}, "12,7");
  }

  void selection_keys() { CheckAgainstQLineEdit(); }

  void word_keys_data() {
    Columns();
    const QString prices = QStringLiteral("Prix 12,50 € — été, total:  3.5%");
    // Punctuation is a stop of its own: the three moves end at 5, before "12", at 7, before the
    // comma, and at 8, before "50".
    Row("ctrl+right", prices, 0, 0, {"Ctrl+Right", "Ctrl+Right", "Ctrl+Right", "'|'"}, "Prix 12,|50 € — été, total:  3.5%");
    Row("ctrl+right to the end", "montant ttc", 8, 0, {"Ctrl+Right", "Ctrl+Right", "'|'"}, "montant ttc|");
    // Starts at the end, 32. The stops are 31 before the percent sign, then 30, 29 and 28 through
    // "3.5", and 25 before the colon, the two spaces being crossed on the way.
    Row("ctrl+left", prices, 32, 0, {"Ctrl+Left", "Ctrl+Left", "Ctrl+Left", "Ctrl+Left", "Ctrl+Left", "'|'"}, "Prix 12,50 € — été, total|:  3.5%");
    Row("ctrl+left to the start", "montant ttc", 3, 0, {"Ctrl+Left", "Ctrl+Left", "'|'"}, "|montant ttc");
    Row("ctrl+left over spaces", "12   34", 7, 0, {"Ctrl+Left", "Ctrl+Left", "'|'"}, "|12   34");
    Row("ctrl+shift+right", "montant ttc 120", 0, 0, {"Ctrl+Shift+Right", "Ctrl+Shift+Right"}, "montant ttc 120");
    Row("ctrl+shift+left", "montant ttc 120", 15, 0, {"Ctrl+Shift+Left"}, "montant ttc 120");
    // Only the word goes, not the space before it, which is why two spaces remain. Ctrl+Del below
    // does take the space after its word.
    Row("ctrl+backspace", "montant ttc 120", 11, 0, {"Ctrl+Backspace"}, "montant  120");
    Row("ctrl+backspace inside a number", "Prix 12,50", 7, 0, {"Ctrl+Backspace"}, "Prix ,50");
    // From a place after spaces, the spaces and the word before them go together.
    Row("ctrl+backspace after spaces", "12   34", 5, 0, {"Ctrl+Backspace"}, "34");
    Row("ctrl+backspace at the start", "montant", 0, 0, {"Ctrl+Backspace"}, "montant");
    // The text written here is QLineEdit's. The LineEditor's, "monttc 120", is in OwnAnswer().
    Row("ctrl+backspace with a selection", "montant ttc 120", 3, 5, {"Ctrl+Backspace"}, "tant ttc 120");
    Row("ctrl+delete", "montant ttc 120", 8, 0, {"Ctrl+Del"}, "montant 120");
    Row("ctrl+delete inside a word", "montant ttc", 2, 0, {"Ctrl+Del"}, "mottc");
    Row("ctrl+delete at the end", "montant", 7, 0, {"Ctrl+Del"}, "montant");
  }

  void word_keys() { CheckAgainstQLineEdit(); }

  // Tab and Shift+Tab into an edit select its text, a click does not, and
  // leaving the edit drops the selection.
  void focus_in_and_out_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("tab in") << "tab in";
    QTest::newRow("backtab in") << "backtab in";
    QTest::newRow("click in") << "click in";
    QTest::newRow("tab out") << "tab out";
  }

  void focus_in_and_out() {
    QFETCH(QString, how);
    struct Seen {
      bool focused = false;
      int cursor = 0;
      QString selected;
    };
    // Takes either type of edit. `previous` and `next` must be its direct neighbours in the tab
    // order, or one Tab press would not reach it.
    const auto run = [&](auto* edit, QWidget* previous, QWidget* next) {
      edit->setText(QStringLiteral("12,50"));
      if (how == "tab in" || how == "tab out") {
        Focus(previous);
        Press(previous, "Tab");
        if (how == "tab out") Press(edit, "Tab");
      } else if (how == "backtab in") {
        Focus(next);
        Press(next, "Shift+Tab");
      } else {
        // Puts the focus elsewhere first, so that it is the click that brings it into the edit.
        Focus(next);
        Mouse::Click(edit, Boundaries(edit).at(2));
      }
      return Seen{edit->hasFocus(), edit->cursorPosition(), edit->selectedText()};
    };
    // Each edit is the other's neighbour: Tab reaches the QLineEdit from before_ and the
    // LineEditor from the QLineEdit.
    const Seen want = run(reference_, before_, editor_);
    const Seen got = run(editor_, reference_, after_);
    // Makes sure the row does what its name says before the two edits are compared; two edits that
    // both missed the focus would agree as well.
    QCOMPARE(want.focused, how != "tab out");
    QCOMPARE(got.focused, want.focused);
    QCOMPARE(got.selected, want.selected);
    QCOMPARE(got.cursor, want.cursor);
  }

  // Enter is announced and then passed on, for the form to act on it.
  void enter_is_announced_and_passed_on_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("return") << "Return";
    QTest::newRow("keypad enter") << "Num+Enter";
  }

  void enter_is_announced_and_passed_on() {
    QFETCH(QString, key);
    KeyCounter parent;
    // The window is the edits' parent, where a key press arrives once the edit has let it pass.
    window_->installEventFilter(&parent);
    const auto run = [&](auto* edit) {
      edit->setText(QStringLiteral("12,5"));
      Focus(edit);
      // The signal belongs to each edit's own class, so its name is built from the type of the
      // pointer.
      QSignalSpy returnPressed(edit, &std::remove_pointer_t<decltype(edit)>::returnPressed);
      // Set back before each edit's press, since both are counted by the same object.
      parent.count = 0;
      Press(edit, key);
      return std::tuple(returnPressed.count(), parent.count, edit->text(), edit->hasFocus());
    };
    const auto want = run(reference_);
    // The reference must give exactly one signal and one passed-on press. Without this, two edits
    // that both did nothing would count as equal.
    QCOMPARE(std::get<0>(want), 1);
    QCOMPARE(std::get<1>(want), 1);
    const auto got = run(editor_);
    QCOMPARE(std::get<0>(got), std::get<0>(want));
    QCOMPARE(std::get<1>(got), std::get<1>(want));
    QCOMPARE(std::get<2>(got), std::get<2>(want));
    QCOMPARE(std::get<3>(got), std::get<3>(want));
  }

  // --- Signals ----------------------------------------------------------

  void set_text_replaces_everything() {
    Focus(editor_);
    editor_->setText(QStringLiteral("12"));
    {
      // These spies live only in this block; the ones made after it start at zero, past the
      // typing.
      QSignalSpy changed(editor_, &LineEditor::textChanged);
      QSignalSpy edited(editor_, &LineEditor::textEdited);
      Type(editor_, QStringLiteral("34"));
      const QList<QList<QVariant>> each{{QStringLiteral("123")}, {QStringLiteral("1234")}};
      // The cast takes the list of recorded signals out of the spy, to compare counts, order and
      // texts in one go.
      QCOMPARE(static_cast<QList<QList<QVariant>>>(changed), each);
      QCOMPARE(static_cast<QList<QList<QVariant>>>(edited), each);
    }
    editor_->setCursorPosition(1);
    QSignalSpy changed(editor_, &LineEditor::textChanged);
    QSignalSpy edited(editor_, &LineEditor::textEdited);

    // The same text again changes nothing at all.
    editor_->setText(QStringLiteral("1234"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(editor_->cursorPosition(), 1);
    // The typed "34" can still be undone: setting the same text must not throw the history away.
    QVERIFY(editor_->isUndoAvailable());

    // Another text: announced once, not as the user's, cursor at the end,
    // nothing left to undo.
    editor_->setSelection(0, 2);
    editor_->setText(QStringLiteral("5,5"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("5,5"));
    QCOMPARE(edited.count(), 0);
    QCOMPARE(editor_->cursorPosition(), 3);
    QVERIFY(!editor_->hasSelectedText());
    QVERIFY(!editor_->isUndoAvailable());
    QVERIFY(!editor_->isRedoAvailable());
    // The key must find nothing either; the history is gone and not merely reported as empty.
    Press(editor_, "Ctrl+Z");
    QCOMPARE(editor_->text(), QStringLiteral("5,5"));
    QCOMPARE(changed.count(), 1);

    // Emptying counts as a change like any other: one more textChanged, cursor at 0, and still no
    // textEdited.
    editor_->setText(QString());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toString(), QString());
    QCOMPARE(editor_->cursorPosition(), 0);
    QCOMPARE(edited.count(), 0);
  }

  void cursor_and_selection_signals_data() {
    Columns();
    Row("left", "1234", 4, 0, {"Left"}, "1234");
    // Both keys leave the cursor where it is, so neither may send cursorPositionChanged.
    Row("no move at the end", "1234", 4, 0, {"End", "Right"}, "1234");
    Row("shift+left", "1234", 4, 0, {"Shift+Left", "Shift+Left"}, "1234");
    Row("typing", "1234", 2, 0, {"'x'"}, "12x34");
    Row("home drops the selection", "1234", 1, 2, {"Home"}, "1234");
    Row("ctrl+a", "1234", 2, 0, {"Ctrl+A"}, "1234");
    Row("click", "12,50", 5, 0, {"@click:2"}, "12,50");
  }

  void cursor_and_selection_signals() {
    Outcome got;
    Outcome want;
    CheckAgainstQLineEdit(&got, &want);
    // After a failure the outcomes may never have been filled in, and two default ones would
    // compare equal.
    if (QTest::currentTestFailed()) return;
    // Every move has to match in order, old and new position alike. For the selection it only
    // counts whether a signal came at all, not how many.
    QCOMPARE(got.cursorMoves, want.cursorMoves);
    QCOMPARE(got.selectionSignalled, want.selectionSignalled);
  }

  // --- Undo and redo ----------------------------------------------------

  void undo_redo_data() {
    Columns();
    Row("a typed run undoes at once", "12", 2, 0, {"'345'", "Ctrl+Z"}, "12");
    // "12ab", Left to 3, then c gives "12acb". The first undo takes back the c only, and the next
    // row's second one takes "ab" as a whole.
    Row("a cursor move ends a run", "12", 2, 0, {"'ab'", "Left", "'c'", "Ctrl+Z"}, "12ab");
    Row("then the run before", "12", 2, 0, {"'ab'", "Left", "'c'", "Ctrl+Z", "Ctrl+Z"}, "12");
    // Whether Ctrl+Y is a redo key depends on the platform, so the row takes over whatever
    // QLineEdit does.
    Row("redo with ctrl+y", "12", 2, 0, {"'ab'", "Left", "'c'", "Ctrl+Z", "Ctrl+Z", "Ctrl+Y"}, "*");
    Row("redo with ctrl+shift+z", "12", 2, 0, {"'ab'", "Ctrl+Z", "Ctrl+Shift+Z"}, "12ab");
    // Typing after a deletion is a step of its own: "12a" becomes "12ac", and undo goes back to
    // "12a", not to "12ab".
    Row("typing after a backspace", "12", 2, 0, {"'ab'", "Backspace", "'c'", "Ctrl+Z"}, "12a");
    Row("backspaces undo at once", "1234", 4, 0, {"Backspace", "Backspace", "Ctrl+Z"}, "1234");
    Row("deletes undo at once", "1234", 0, 0, {"Del", "Del", "Ctrl+Z"}, "1234");
    Row("typing over a selection brings it back", "1234", 1, 2, {"'xy'", "Ctrl+Z"}, "1234");
    Row("ctrl+backspace", "montant ttc", 11, 0, {"Ctrl+Backspace", "Ctrl+Z"}, "montant ttc");
    Row("nothing to undo after setText", "12", 2, 0, {"Ctrl+Z"}, "12");
    // Undoing the 2 leaves something to redo, but typing the 3 drops it: Ctrl+Y must not bring the
    // 2 back.
    Row("a new edit drops the redo", "1", 1, 0, {"'2'", "Ctrl+Z", "'3'", "Ctrl+Y"}, "13");
    Row("slots", "1", 1, 0, {"'2'", "Left", "'3'", "@undo", "@undo", "@redo", "@redo"}, "132");
    Row("after ctrl+v", "12", 2, 0, {"@clip:345", "Ctrl+V", "Ctrl+Z"}, "12");
    Row("after paste, and redo", "12", 1, 0, {"@clip:345", "@paste", "@undo", "@redo"}, "13452");
    // The typed 3 does not join the pasted 2 in one step, so a single undo leaves "12".
    Row("paste and typing apart", "1", 1, 0, {"@clip:2", "Ctrl+V", "'3'", "Ctrl+Z"}, "12");
    Row("after ctrl+x", "12345", 1, 3, {"Ctrl+X", "Ctrl+Z"}, "12345");
    Row("after cut", "12345", 1, 3, {"@cut", "@undo"}, "12345");
    Row("after delete", "12345", 1, 0, {"Del", "@undo"}, "12345");
    Row("after insert", "12", 1, 0, {"@insert:x", "@undo"}, "12");
    Row("after clear", "12", 2, 0, {"@clear", "@undo"}, "12");
    Row("after an input method", "12", 2, 0, {"@commit:ab", "Ctrl+Z"}, "12");
  }

  void undo_redo() { CheckAgainstQLineEdit(); }

  // --- Clipboard --------------------------------------------------------

  void clipboard_data() {
    Columns();
    Row("ctrl+c then ctrl+v", "1234", 0, 2, {"Ctrl+C", "End", "Ctrl+V"}, "123412");
    Row("ctrl+x", "1234", 1, 2, {"Ctrl+X"}, "14");
    Row("ctrl+x then ctrl+v", "1234", 1, 2, {"Ctrl+X", "End", "Ctrl+V"}, "1423");
    Row("ctrl+v over a selection", "1234", 1, 2, {"@clip:ab", "Ctrl+V"}, "1ab4");
    Row("shift+del and shift+ins", "1234", 0, 2, {"Shift+Del", "End", "Shift+Ins"}, "3412");
    Row("ctrl+ins", "1234", 2, 2, {"Ctrl+Ins", "Home", "Ctrl+V"}, "341234");
    Row("copy", "1234", 1, 2, {"@copy"}, "1234");
    Row("cut", "1234", 1, 2, {"@cut"}, "14");
    Row("paste", "1234", 4, 0, {"@clip:€ 5", "@paste"}, "1234€ 5");
    // With nothing selected, both ways of copying must leave "keep" on the clipboard instead of
    // emptying it. The outcome's clipboard field shows it, not the text.
    Row("copy with nothing selected", "1234", 2, 0, {"@clip:keep", "Ctrl+C", "@copy"}, "1234");
    Row("cut with nothing selected", "1234", 2, 0, {"@clip:keep", "Ctrl+X", "@cut"}, "1234");
    // Run() has emptied the clipboard, and pasting nothing still replaces the selection, so "23"
    // is deleted.
    Row("paste of nothing over a selection", "1234", 1, 2, {"Ctrl+V"}, "14");
  }

  void clipboard() { CheckAgainstQLineEdit(); }

  // On X11 selecting text offers it as the selection, and a middle click
  // pastes the selection where it points.
  void x11_selection_data() {
    Columns();
    Row("shift+end", "12,50 €", 2, 0, {"Shift+End"}, "12,50 €");
    Row("ctrl+a", "12,50 €", 2, 0, {"Ctrl+A"}, "12,50 €");
    Row("mouse drag", "12,50 €", 7, 0, {"@press:1", "@move:4", "@release:4"}, "12,50 €");
    Row("double click", "12,50 € ttc", 0, 0, {"@double:9"}, "12,50 € ttc");
    // The 77 goes in at the clicked boundary, 2, and not at the cursor, which starts at 5.
    Row("middle click pastes it", "12,50", 5, 0, {"@selclip:77", "@middle:2"}, "1277,50");
    Row("middle click on read-only", "12,50", 5, 0, {"@selclip:77", "@readonly", "@middle:2"}, "12,50");
  }

  void x11_selection() {
    if (!QGuiApplication::clipboard()->supportsSelection()) QSKIP("no selection clipboard on this platform");
    Outcome got;
    Outcome want;
    CheckAgainstQLineEdit(&got, &want);
    // Not part of CompareOutcomes(), so it is compared here: selecting by keys or mouse must offer
    // the same text to other programs.
    QCOMPARE(got.selectionClipboard, want.selectionClipboard);
  }

  // --- Read-only --------------------------------------------------------

  void read_only_data() {
    Columns();
    Row("typing", "1234", 2, 0, {"@readonly", "'9'"}, "1234");
    Row("backspace and delete", "1234", 2, 0, {"@readonly", "Backspace", "Del"}, "1234");
    Row("word deletion", "12 34 56", 5, 0, {"@readonly", "Ctrl+Backspace", "Ctrl+Del"}, "12 34 56");
    Row("typing over a selection", "1234", 1, 2, {"@readonly", "'9'", "Backspace"}, "1234");
    Row("cut and paste keys", "1234", 1, 2, {"@clip:x", "@readonly", "Ctrl+X", "Ctrl+V", "Shift+Del", "Shift+Ins"},
        "1234");
    // Before @readonly the text goes "123", "1243" and back to "123", so there is something to
    // undo and something to redo. Both keys must leave all of it alone.
    Row("undo and redo keys", "12", 2, 0, {"'3'", "Left", "'4'", "Ctrl+Z", "@readonly", "Ctrl+Z", "Ctrl+Y"}, "123");
    Row("moving and selecting", "1234,5", 2, 0, {"@readonly", "Right", "Shift+End", "Shift+Left"}, "1234,5");
    Row("ctrl+a and ctrl+c", "1234,5", 2, 0, {"@readonly", "Ctrl+A", "Ctrl+C"}, "1234,5");
    Row("word moves", "montant ttc 120", 0, 0, {"@readonly", "Ctrl+Right", "Ctrl+Shift+Right"}, "montant ttc 120");
    Row("mouse", "montant ttc 120", 0, 0, {"@readonly", "@click:3", "@shiftclick:9"}, "montant ttc 120");
  }

  void read_only() {
    Outcome got;
    CheckAgainstQLineEdit(&got);
    // The counts start at @readonly, so edits made before it in a row are not held against the
    // field.
    QCOMPARE(got.textChanged, 0);
    QCOMPARE(got.textEdited, 0);
  }

  // QLineEdit lets insert(), paste() and input methods through on a
  // read-only edit; a read-only field of ours must not change by any means.
  void read_only_refuses_what_qlineedit_lets_through_data() {
    // These rows run on the LineEditor alone, as comparing with QLineEdit would ask for the
    // opposite of what is wanted.
    Columns();
    Row("insert", "12,5", 2, 0, {"@readonly", "@insert:9"}, "12,5");
    Row("paste", "12,5", 2, 0, {"@clip:9", "@readonly", "@paste"}, "12,5");
    Row("paste over a selection", "12,5", 0, 2, {"@clip:9", "@readonly", "@paste"}, "12,5");
    Row("input method", "12,5", 2, 0, {"@readonly", "@commit:9"}, "12,5");
    Row("input method over a selection", "12,5", 0, 2, {"@readonly", "@preedit:9", "@commit:9"}, "12,5");
  }

  void read_only_refuses_what_qlineedit_lets_through() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    const Outcome got = Run(editor_, text, start, length, steps);
    QCOMPARE(got.text, expected);
    QCOMPARE(got.textChanged, 0);
    // No row edits before @readonly, so a step to undo could only come from a change that should
    // not have happened.
    QVERIFY(!got.undoAvailable);
  }

  // Text dragged in from elsewhere lands where it is dropped, as one undo
  // step; a read-only edit refuses it.
  void dropped_text_lands_where_dropped() {
    editor_->setText(QStringLiteral("12,5"));
    QMimeData dragged;
    dragged.setText(QStringLiteral("77"));
    const QPoint at = editor_->cursorRectAt(2).center();
    // Sends the drop whatever the answer to the drag was, and returns only that answer. The
    // read-only edit is thus tested twice: it must refuse the drag, and it must ignore a drop that
    // comes all the same.
    const auto drop = [&] {
      QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(editor_, &enter);
      const bool accepted = enter.isAccepted();
      QDropEvent dropped(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(editor_, &dropped);
      return accepted;
    };
    QVERIFY(drop());
    QCOMPARE(editor_->text(), QStringLiteral("1277,5"));
    // Right after the two dropped characters, which went in at 2.
    QCOMPARE(editor_->cursorPosition(), 4);
    editor_->undo();
    QCOMPARE(editor_->text(), QStringLiteral("12,5"));

    editor_->setReadOnly(true);
    QVERIFY(!drop());
    QCOMPARE(editor_->text(), QStringLiteral("12,5"));
  }

  // --- Mouse ------------------------------------------------------------

  // Every character boundary is found again from where it is drawn, and a
  // click there puts the cursor on it.
  void clicks_land_on_the_aimed_boundary() {
    const QString text = QStringLiteral("Prix 12,50 € — été");
    editor_->setText(text);
    int previousX = -1;
    for (int k = 0; k <= text.size(); ++k) {
      const QRect at = editor_->cursorRectAt(k);
      QVERIFY2(ShownInEditor(at), qPrintable(QStringLiteral("boundary %1 outside the edit").arg(k)));
      // Every boundary must lie strictly right of the one before. If two shared a place, a click
      // there could not tell them apart and the round trip below would mean little.
      QVERIFY2(at.x() > previousX, qPrintable(QStringLiteral("boundary %1 not right of %2").arg(k).arg(k - 1)));
      previousX = at.x();
      QCOMPARE(editor_->positionAt(at.center()), k);
      // Each click is a gesture of its own, so even clicks on neighbouring boundaries never select
      // a word as a double click would.
      Mouse::Click(editor_, at.center());
      QCOMPARE(editor_->cursorPosition(), k);
      QVERIFY(!editor_->hasSelectedText());
    }
    QVERIFY(editor_->hasFocus());
    const int y = editor_->height() / 2;
    // Points left and right of the text belong to its first and last boundary.
    QCOMPARE(editor_->positionAt(QPoint(0, y)), 0);
    QCOMPARE(editor_->positionAt(QPoint(editor_->width() - 1, y)), static_cast<int>(text.size()));
  }

  void mouse_data() {
    Columns();
    const QString prices = QStringLiteral("12,50 € ttc");
    Row("click", prices, 11, 0, {"@click:3"}, prices);
    Row("click right of the text", "12,50", 0, 0, {"@clickright"}, "12,50");
    Row("drag forward", prices, 11, 0, {"@press:1", "@move:3", "@move:6", "@release:6"}, prices);
    Row("drag backward", prices, 11, 0, {"@press:9", "@move:4", "@release:4"}, prices);
    // A drag that returns to where it began must leave no selection, though it had one on the way.
    Row("drag back to the start", prices, 11, 0, {"@press:2", "@move:5", "@move:2", "@release:2"}, prices);
    Row("shift+click extends a click", prices, 11, 0, {"@click:2", "@shiftclick:7"}, prices);
    // The keys put the cursor at 1, and the click extends from there: 1 to 5 is selected, as if
    // the cursor had been placed by a click.
    Row("shift+click extends from the keys", prices, 11, 0, {"Home", "Right", "@shiftclick:5"}, prices);
    // The anchor stays at 1. The second Shift+click shortens the selection from 1 to 9 down to 1
    // to 4 and does not start a new one.
    Row("shift+click shrinks", prices, 11, 0, {"@click:1", "@shiftclick:9", "@shiftclick:4"}, prices);
    Row("click ends a selection", prices, 11, 0, {"Ctrl+A", "@click:4"}, prices);
    Row("click then type", prices, 11, 0, {"@click:5", "'0'"}, "12,500 € ttc");
    Row("double click on a word", "montant ttc 120", 0, 0, {"@double:9"}, "montant ttc 120");
    Row("double click on a number", prices, 0, 0, {"@double:1"}, prices);
    Row("double click on spaces", "12   34", 0, 0, {"@double:3"}, "12   34");
    Row("double click then type", "montant ttc 120", 0, 0, {"@double:9", "'ht'"}, "montant ht 120");
    // The two steps must stay next to each other, as the third click counts only within the double
    // click's time.
    Row("triple click", "montant ttc 120", 0, 0, {"@double:9", "@triple:9"}, "montant ttc 120");
  }

  void mouse() { CheckAgainstQLineEdit(); }

  // --- Long text --------------------------------------------------------

  // QLineEdit spends a third of a second per key on a megabyte, so it is
  // asked about 64 Ki characters, still far beyond the part the LineEditor
  // lays out; only whole-word moves, which cross everything, use a megabyte.
  void long_text_data() {
    Columns();
    const QString megabyte = LongDigits();
    const int m = static_cast<int>(megabyte.size());
    // Digits alone are a single word, so one Ctrl+Right has to cross 1048576 characters to reach
    // the end.
    QTest::newRow("megabyte word from home") << megabyte << 0 << 0 << QStringList{"Ctrl+Right", "'7'"}
                                             << megabyte + "7";
    // Selects the whole text backwards, then returns to the anchor at the end, which leaves
    // nothing selected.
    QTest::newRow("megabyte word from end") << megabyte << m << 0 << QStringList{"Ctrl+Shift+Left", "Ctrl+Shift+Right"}
                                            << megabyte;
    for (const char* kind : {"digits", "mixed"}) {
      const QString text = LongText(QLatin1String(kind), 1 << 16);
      const int n = static_cast<int>(text.size());
      // The row below types at `middle`, steps over one character and types again. The loop moves
      // on until a whole character of a single unit stands there, so that Right moves by exactly 1
      // and the expected text can be cut with mid(middle, 1).
      int middle = n / 2;
      while (text.at(middle).isLowSurrogate() || text.at(middle + 1).isLowSurrogate()) ++middle;
      // Backspace removes a whole character, which is two units if the text ends in an emoji.
      const int last = text.back().isLowSurrogate() ? 2 : 1;
      QTest::addRow("%s: end, type", kind) << text << 0 << 0 << QStringList{"End", "'7'"} << text + "7";
      QTest::addRow("%s: end, backspace", kind) << text << 0 << 0 << QStringList{"End", "Backspace"} << text.left(n - last);
      QTest::addRow("%s: words from home", kind)
          << text << n << 0 << QStringList{"Home", "Ctrl+Right", "Ctrl+Right", "Ctrl+Shift+Right"} << text;
      QTest::addRow("%s: words from end", kind)
          << text << 0 << 0 << QStringList{"End", "Ctrl+Left", "Ctrl+Left", "Ctrl+Shift+Left"} << text;
      // Two typed digits with a cursor move between them are two undo steps; after two undos and
      // two redos both must be back in their places.
      QTest::addRow("%s: middle, type, undo, redo", kind)
          << text << middle << 0 << QStringList{"'5'", "Right", "'6'", "Ctrl+Z", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Shift+Z"}
          << text.left(middle) + "5" + text.mid(middle, 1) + "6" + text.mid(middle + 1);
      QTest::addRow("%s: shift+home", kind) << text << n << 0 << QStringList{"Shift+Home", "Shift+Right"} << text;
    }
  }

  // The same keys on a megabyte as QLineEdit, given room for it.
  void long_text() {
    // QLineEdit cuts texts at 32767 characters by default. The limit is raised to 2097152, above
    // the longest row and what is typed into it.
    reference_->setMaxLength(1 << 21);
    CheckAgainstQLineEdit();
  }

  void long_text_keeps_the_cursor_in_view_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("digits") << "digits";
    QTest::newRow("mixed") << "mixed";
  }

  void long_text_keeps_the_cursor_in_view() {
    QFETCH(QString, kind);
    editor_->setText(QStringLiteral("1"));
    // Where position 0 is drawn when nothing is scrolled. After Home the long text must show it in
    // this very place, or it is still scrolled a little.
    const QRect home = editor_->cursorRectAt(0);
    const QString text = LongText(kind);
    const int n = static_cast<int>(text.size());
    editor_->setText(text);
    Focus(editor_);
    QVERIFY(ShownInEditor(editor_->cursorRect()));

    Press(editor_, "Home");
    QCOMPARE(editor_->cursorPosition(), 0);
    QCOMPARE(editor_->cursorRectAt(0), home);

    Press(editor_, "End");
    Type(editor_, QStringLiteral("7"));
    QCOMPARE(editor_->text().size(), qsizetype{n} + 1);
    QCOMPARE(editor_->text().back(), QChar(u'7'));
    QCOMPARE(editor_->cursorPosition(), n + 1);
    QVERIFY(ShownInEditor(editor_->cursorRect()));
    // The place before the typed 7 must be in view too, to the left of the cursor, so the user
    // sees what was just typed.
    QVERIFY(ShownInEditor(editor_->cursorRectAt(n)));
    QVERIFY(editor_->cursorRectAt(n).x() < editor_->cursorRect().x());

    editor_->setCursorPosition(n / 2);
    QVERIFY(ShownInEditor(editor_->cursorRect()));
    // Among digits this jumps from the middle to the far end, in the mixed text only to the next
    // word. The view has to follow both.
    Press(editor_, "Ctrl+Right");
    QVERIFY(ShownInEditor(editor_->cursorRect()));

    // A narrower edit still shows the cursor, and Home still goes home.
    Press(editor_, "End");
    window_->resize(160, window_->height());
    // The layout gives the edit its new width in its own time, so the test waits for the window's
    // width less the margins before it looks at the cursor.
    QTRY_COMPARE(editor_->width(), window_->width() - window_->layout()->contentsMargins().left() -
                                       window_->layout()->contentsMargins().right());
    QVERIFY(ShownInEditor(editor_->cursorRect()));
    Press(editor_, "Home");
    QCOMPARE(editor_->cursorRectAt(0), home);
  }

  // Scrolled far into the text, clicks and drags still land where aimed.
  void long_text_mouse_data() { long_text_keeps_the_cursor_in_view_data(); }

  void long_text_mouse() {
    QFETCH(QString, kind);
    const QString text = LongText(kind);
    const int n = static_cast<int>(text.size());
    editor_->setText(text);
    Focus(editor_);
    for (const int around : {n, n / 2}) {
      editor_->setCursorPosition(around);
      // Counts the boundaries really clicked. Those out of view are skipped, so without the count
      // an edit that shows none of them would pass.
      int clicked = 0;
      for (int k = std::max(0, around - 40); k <= std::min(n, around + 40); ++k) {
        if (k < n && text.at(k).isLowSurrogate()) continue;  // inside a character
        // Asked anew for every k, because the click before may have scrolled the text.
        const QRect at = editor_->cursorRectAt(k);
        if (!ShownInEditor(at)) continue;
        QCOMPARE(editor_->positionAt(at.center()), k);
        Mouse::Click(editor_, at.center());
        QCOMPARE(editor_->cursorPosition(), k);
        ++clicked;
      }
      QVERIFY2(clicked >= 10, qPrintable(QStringLiteral("only %1 boundaries shown near %2").arg(clicked).arg(around)));
    }
    editor_->setCursorPosition(n);
    // Ten characters before the end, or one more if that would be inside a surrogate pair, so the
    // drag starts on a real boundary and the expected selection begins there.
    int from = n - 10;
    while (text.at(from).isLowSurrogate()) --from;
    Mouse::Pause();
    Mouse::Press(editor_, editor_->cursorRectAt(from).center());
    // Each point is asked for only when it is needed, as a drag may scroll the text under the
    // pointer.
    Mouse::Move(editor_, editor_->cursorRectAt(n - 6).center());
    Mouse::Move(editor_, editor_->cursorRectAt(n).center());
    Mouse::Release(editor_, editor_->cursorRectAt(n).center());
    QCOMPARE(editor_->selectedText(), text.mid(from));
    QCOMPARE(editor_->cursorPosition(), n);
  }

  // The visible part is drawn, and drawn as it would be for a short text.
  void long_text_is_drawn_data() { long_text_keeps_the_cursor_in_view_data(); }

  void long_text_is_drawn() {
    QFETCH(QString, kind);
    const QString text = LongText(kind);
    editor_->setText(text);
    Focus(editor_);
    Press(editor_, "Home");
    auto* twin = new LineEditor(window_.get());
    // The same first 400 characters, meant to run past the edit's right border so that both draw
    // the same visible part. The twin is in no layout and is given the editor's place and size by
    // hand.
    twin->setText(text.left(400));
    // setText() leaves the cursor at the end and would show that part of the text.
    twin->setCursorPosition(0);
    twin->setGeometry(editor_->geometry());
    twin->show();
    Focus(reference_);  // neither edit draws a cursor
    QVERIFY(!twin->hasFocus());
    const QColor ink = editor_->palette().color(QPalette::Text);

    const QImage home = editor_->grab().toImage();
    QVERIFY2(PixelsNear(home, ink) > 50, "no text drawn at the start");
    // The pictures must be equal pixel for pixel: laying out only part of a long text may not
    // shift or change a glyph.
    QCOMPARE(home, twin->grab().toImage());

    Focus(editor_);
    Press(editor_, "End");
    const QRect cursor = editor_->cursorRect();
    const QImage end = editor_->grab().toImage();
    // This time the edit has the focus and may draw its cursor, so the cursor's columns are left
    // out: it must not pass for text.
    QVERIFY2(PixelsNear(end, ink, cursor) > 50, "no text drawn at the end");
    // Shows that the view really moved from the start to the end.
    QVERIFY(end != home);
  }

  // --- Drawing ----------------------------------------------------------

  // Without the focus, the edit draws pixel for pixel what QLineEdit draws
  // at a field's size: frame, background, text and where it is scrolled to.
  void draws_as_qlineedit_does_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("readOnly");
    // Far wider than the 80 pixels both edits get below, so the three rows with it compare how the
    // text is scrolled.
    const QString digits = QStringLiteral("123456789012345678901234567890");
    QTest::newRow("empty") << QString() << 0 << false;
    QTest::newRow("amount") << QStringLiteral("100.000") << 7 << false;
    QTest::newRow("read-only") << QStringLiteral("20.000") << 6 << true;
    QTest::newRow("long, at its end") << digits << 30 << false;
    QTest::newRow("long, at its start") << digits << 0 << false;
    QTest::newRow("long, in the middle") << digits << 17 << false;
    QTest::newRow("words and a euro sign") << QStringLiteral("Prix: 12,50 € TTC") << 17 << false;
  }

  void draws_as_qlineedit_does() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(bool, readOnly);
    QPalette colours = reference_->palette();
    // A background unlike the usual white, so an edit that ignores its palette shows up.
    colours.setColor(QPalette::Base, QColor(147, 201, 255));
    for (QWidget* edit : {static_cast<QWidget*>(reference_), static_cast<QWidget*>(editor_)}) {
      edit->setFixedSize(80, 23);
      edit->setPalette(colours);
    }
    // Neither edit may have the focus: it changes the frame, and a blinking cursor would make the
    // pictures depend on the moment.
    before_->setFocus();
    reference_->setText(text);
    editor_->setText(text);
    reference_->setReadOnly(readOnly);
    editor_->setReadOnly(readOnly);
    // From the end to the cursor, as a user scrolls back by moving it.
    reference_->setCursorPosition(cursor);
    editor_->setCursorPosition(cursor);
    // Both pictures go to one format without transparency, so only the visible colours are
    // compared.
    const QImage want = reference_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage got = editor_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(got.size(), want.size());
    QVERIFY2(got == want, "the two edits draw differently");
  }

  // --- Accessibility ----------------------------------------------------

  void accessible_text_cursor_and_selection() {
    const QString text = QStringLiteral("Prix 12,50 €");
    editor_->setText(text);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor_);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Value), text);
    QAccessibleTextInterface* texts = accessible->textInterface();
    QVERIFY(texts);
    QCOMPARE(texts->characterCount(), 12);
    // The end is exclusive: characters 5 to 9 of the text.
    QCOMPARE(texts->text(5, 10), QStringLiteral("12,50"));

    editor_->setSelection(5, 5);
    QCOMPARE(texts->cursorPosition(), 10);
    QCOMPARE(texts->selectionCount(), 1);
    int start = -1;
    int end = -1;
    texts->selection(0, &start, &end);
    QCOMPARE(start, 5);
    QCOMPARE(end, 10);
    // Selected backwards, the cursor is at 5, yet the selection is still reported from 5 to 10: a
    // reader gets start before end in either direction and learns the direction from the cursor.
    editor_->setSelection(10, -5);
    QCOMPARE(texts->cursorPosition(), 5);
    texts->selection(0, &start, &end);
    QCOMPARE(start, 5);
    QCOMPARE(end, 10);
    editor_->deselect();
    QCOMPARE(texts->selectionCount(), 0);

    // A screen reader moves the cursor and selects.
    texts->setCursorPosition(2);
    QCOMPARE(editor_->cursorPosition(), 2);
    // The first argument is the number of the selection, then start and end, unlike the edit's own
    // setSelection(), which takes a length.
    texts->setSelection(0, 0, 4);
    QCOMPARE(editor_->selectedText(), QStringLiteral("Prix"));

    Focus(editor_);
    Press(editor_, "End");
    Type(editor_, QStringLiteral(" TTC"));
    QCOMPARE(accessible->text(QAccessible::Value), text + " TTC");
    QCOMPARE(texts->characterCount(), 16);
  }

  void accessible_state_follows_read_only() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor_);
    QVERIFY(accessible);
    QVERIFY(!accessible->state().readOnly);
    QVERIFY(accessible->state().focusable);
    editor_->setReadOnly(true);
    // The same interface is asked again: its state must follow the edit and not be what it was
    // when it was first queried.
    QVERIFY(accessible->state().readOnly);
    editor_->setReadOnly(false);
    QVERIFY(!accessible->state().readOnly);
    Focus(editor_);
    QVERIFY(accessible->state().focused);
  }

  void accessible_editing_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("expected");
    QTest::newRow("insert") << "insert" << false << "Prix HT 12,50";
    QTest::newRow("delete") << "delete" << false << "12,50";
    QTest::newRow("replace") << "replace" << false << "Prix 7";
    QTest::newRow("insert, read-only") << "insert" << true << "Prix 12,50";
    QTest::newRow("delete, read-only") << "delete" << true << "Prix 12,50";
    QTest::newRow("replace, read-only") << "replace" << true << "Prix 12,50";
  }

  void accessible_editing() {
    QFETCH(QString, operation);
    QFETCH(bool, readOnly);
    QFETCH(QString, expected);
    editor_->setText(QStringLiteral("Prix 12,50"));
    editor_->setReadOnly(readOnly);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor_);
    QVERIFY(accessible);
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    QVERIFY(editable);
    QSignalSpy changed(editor_, &LineEditor::textChanged);
    // Position 4 is just after "Prix", so " HT" brings its own space and gives "Prix HT 12,50".
    // Replacing 5 to 10 puts the 7 in the place of "12,50".
    if (operation == "insert") editable->insertText(4, QStringLiteral(" HT"));
    if (operation == "delete") editable->deleteText(0, 5);
    if (operation == "replace") editable->replaceText(5, 10, QStringLiteral("7"));
    QCOMPARE(editor_->text(), expected);
    // One signal for each operation, the replacement included: listeners never see a text with the
    // old part gone and the new one not yet in.
    QCOMPARE(changed.count(), readOnly ? 0 : 1);
    QCOMPARE(accessible->text(QAccessible::Value), expected);
  }

  // --- Input methods ----------------------------------------------------

  void input_method_events_data() {
    Columns();
    Row("commit", "12", 2, 0, {"@commit:€"}, "12€");
    Row("commit over a selection", "1234", 1, 2, {"@commit:x"}, "1x4");
    Row("commit replacing before the cursor", "12e", 3, 0, {"@commit:é|-1|1"}, "12é");
    // Text still being composed is on show but must not be in text(), and it sends no signal.
    Row("preedit is not text yet", "12", 2, 0, {"@preedit:ab"}, "12");
    Row("preedit then commit", "12", 1, 0, {"@preedit:a", "@preedit:ab", "@commit:ab"}, "1ab2");
    // The selection gives way to the composed text, so "23" is gone when the a is committed.
    Row("preedit then commit over a selection", "1234", 1, 2, {"@preedit:a", "@commit:a"}, "1a4");
    Row("typing after a commit", "12", 2, 0, {"@commit:a", "'b'"}, "12ab");
  }

  void input_method_events() { CheckAgainstQLineEdit(); }

  void input_method_queries_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::newRow("cursor in the middle") << 3 << 0;
    QTest::newRow("cursor at the end") << 7 << 0;
    QTest::newRow("selection") << 1 << 3;
    // Runs from 5 back to 2, so the cursor is at 2 and the anchor at 5; an edit that mixed them up
    // would pass the forward row's selected text but not this one.
    QTest::newRow("backward selection") << 5 << -3;
  }

  void input_method_queries() {
    QFETCH(int, start);
    QFETCH(int, length);
    const QString text = QStringLiteral("12,50 €");
    reference_->setText(text);
    editor_->setText(text);
    if (length != 0) {
      reference_->setSelection(start, length);
      editor_->setSelection(start, length);
    } else {
      reference_->setCursorPosition(start);
      editor_->setCursorPosition(start);
    }
    Focus(editor_);
    // Numbers and texts are compared in two loops, each converted to its own type.
    for (const Qt::InputMethodQuery query : {Qt::ImCursorPosition, Qt::ImAnchorPosition}) {
      QCOMPARE(editor_->inputMethodQuery(query).toInt(), reference_->inputMethodQuery(query).toInt());
    }
    for (const Qt::InputMethodQuery query : {Qt::ImSurroundingText, Qt::ImCurrentSelection}) {
      QCOMPARE(editor_->inputMethodQuery(query).toString(), reference_->inputMethodQuery(query).toString());
    }
    QVERIFY(editor_->inputMethodQuery(Qt::ImEnabled).toBool());
    // The input method's window opens at the cursor.
    QVERIFY(editor_->inputMethodQuery(Qt::ImCursorRectangle).toRectF().contains(editor_->cursorRect().center()));
  }

  void input_method_enabled_follows_read_only() {
    Focus(editor_);
    QVERIFY(InputMethodEnabled(editor_));
    QVERIFY(editor_->inputMethodQuery(Qt::ImEnabled).toBool());
    editor_->setReadOnly(true);
    QVERIFY(!InputMethodEnabled(editor_));
    QVERIFY(!editor_->inputMethodQuery(Qt::ImEnabled).toBool());
    editor_->setReadOnly(false);
    QVERIFY(InputMethodEnabled(editor_));
  }

  // However little of a megabyte the input method is shown, it is the text
  // on both sides of the cursor, and a commit lands at the cursor.
  void input_method_on_long_text_data() { long_text_keeps_the_cursor_in_view_data(); }

  void input_method_on_long_text() {
    QFETCH(QString, kind);
    const QString text = LongText(kind);
    // The loop moves on until neither end of the four selected characters falls inside a surrogate
    // pair.
    int middle = static_cast<int>(text.size()) / 2;
    while (text.at(middle).isLowSurrogate() || text.at(middle + 4).isLowSurrogate()) ++middle;
    editor_->setText(text);
    editor_->setSelection(middle, 4);
    Focus(editor_);
    const QString around = editor_->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int cursor = editor_->inputMethodQuery(Qt::ImCursorPosition).toInt();
    const int anchor = editor_->inputMethodQuery(Qt::ImAnchorPosition).toInt();
    // Text on one side only is not enough: an input method may need to look at what stands before
    // the cursor and after it.
    QVERIFY2(cursor > 0 && cursor < around.size(), "no text around the cursor");
    // Both positions count from the start of the excerpt, not of the whole text, so only their
    // distance can be known beforehand.
    QCOMPARE(cursor - anchor, 4);
    // The part of the excerpt before the cursor must be what really stands before it in the full
    // text, and the next line checks the part after it the same way.
    QVERIFY(QStringView(text).left(middle + 4).endsWith(QStringView(around).left(cursor)));
    QVERIFY(QStringView(text).mid(middle + 4).startsWith(QStringView(around).mid(cursor)));
    QCOMPARE(editor_->inputMethodQuery(Qt::ImCurrentSelection).toString(), text.mid(middle, 4));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("x"));
    QApplication::sendEvent(editor_, &commit);
    QVERIFY(editor_->text() == text.left(middle) + "x" + text.mid(middle + 4));
    // The commit replaced the four selected characters by one, and the cursor stands after it.
    QCOMPARE(editor_->cursorPosition(), middle + 1);
  }

  // --- Context menu -----------------------------------------------------

  void context_menu_offers_what_applies_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("selection after an edit")
        << QStringList{"'0'", "@select:1,2", "@clip:7"}
        << QStringList{"Annuler", "Couper", "Copier", "Coller", "Supprimer", "Tout sélectionner"};
    QTest::newRow("nothing selected or copied") << QStringList{} << QStringList{"Tout sélectionner"};
    QTest::newRow("after an undo") << QStringList{"'0'", "Ctrl+Z"} << QStringList{"Rétablir", "Tout sélectionner"};
    QTest::newRow("read-only") << QStringList{"'0'", "@select:1,2", "@clip:7", "@readonly"}
                               << QStringList{"Copier", "Tout sélectionner"};
    // With the text emptied there is nothing to copy, cut, delete or select; undo has the
    // deletion, and the clipboard has a 7 to paste.
    QTest::newRow("emptied") << QStringList{"Ctrl+A", "Backspace", "@clip:7"} << QStringList{"Annuler", "Coller"};
  }

  void context_menu_offers_what_applies() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, enabled);
    Run(editor_, QStringLiteral("12,5"), 4, 0, steps);
    QStringList names;
    QStringList enabledNames;
    WithContextMenu([&](QMenu* menu) {
      for (const QAction* action : menu->actions()) {
        // Passes over separators, hidden entries and entries that are not in kMenuActions, so a
        // menu may hold more than these seven.
        if (action->isSeparator() || !action->isVisible() || !kMenuActions.contains(ActionName(action))) continue;
        names << ActionName(action);
        if (action->isEnabled()) enabledNames << ActionName(action);
      }
    });
    // A menu may leave out what it cannot do; an editable edit can do all.
    if (!editor_->isReadOnly()) QCOMPARE(names, kMenuActions);
    for (const QString& name : enabled) QVERIFY2(names.contains(name), qPrintable(name + " missing"));
    // Compared as a whole list, so an entry that is enabled when it should not be fails as surely
    // as a missing one.
    QCOMPARE(enabledNames, enabled);
  }

  void context_menu_actions_act_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::newRow("select all") << QStringList{"Home"} << "Tout sélectionner" << "12,50" << "12,50";
    QTest::newRow("delete") << QStringList{"@select:1,2"} << "Supprimer" << "150" << "";
    QTest::newRow("paste") << QStringList{"@clip:7", "@cursor:2"} << "Coller" << "127,50" << "";
    // Takes ",50" out, which must then be on the clipboard.
    QTest::newRow("cut") << QStringList{"@select:2,3"} << "Couper" << "12" << "";
    QTest::newRow("undo") << QStringList{"'0'"} << "Annuler" << "12,50" << "";
  }

  void context_menu_actions_act() {
    QFETCH(QStringList, steps);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    Run(editor_, QStringLiteral("12,50"), 5, 0, steps);
    // The row expects "12,50", which is also the text it began with. Seeing the typed 0 in the
    // text first proves that the undo did something.
    if (action == "Annuler") QCOMPARE(editor_->text(), QStringLiteral("12,500"));
    // Kept before the menu opens, since after the cut there is no selection left to compare the
    // clipboard with.
    const QString cutOut = editor_->selectedText();
    bool clicked = false;
    WithContextMenu([&](QMenu* menu) {
      for (QAction* candidate : menu->actions()) {
        if (ActionName(candidate) != action) continue;
        // A failure here leaves only the lambda, and `clicked` stays false.
        QVERIFY(candidate->isEnabled());
        // Clicks the entry where it is drawn instead of triggering the action, so the menu has to
        // work as it does under a user's hand.
        Mouse::Click(menu, menu->actionGeometry(candidate).center());
        clicked = true;
      }
    });
    QVERIFY(clicked);
    // The action may run only after the click has been handled and the menu has closed, so the
    // text is waited for.
    QTRY_COMPARE(editor_->text(), text);
    QCOMPARE(editor_->selectedText(), selected);
    if (action == "Couper") QCOMPARE(QGuiApplication::clipboard()->text(), cutOut);
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(LineEditorTest)
#include "line_editor_test.moc"
