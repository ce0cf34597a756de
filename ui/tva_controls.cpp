#include "ui/tva_controls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <algorithm>

namespace tva_main {

QString FirstLine(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    switch (text[i].unicode()) {
      case u'\n':
      case u'\r':
      case u'\u2028':  // line separator
      case u'\u2029':  // paragraph separator
        return text.left(i);
      default:
        break;
    }
  }
  return text;
}

namespace {

// What a drop of `event`'s text may tell its source. Text that goes in
// whole: what Qt's edit decides. Only the first line of it: the source must
// keep all of its text, so the drop is a copy, and a source that only lets
// its text be moved gets no drop. No first line: nothing goes in, no drop.
// A move would have the source delete what the field never took.
Qt::DropAction PartialDropAction(const QDropEvent& event) {
  const QString text = event.mimeData()->text();
  const QString line = FirstLine(text);
  if (line == text) return event.dropAction();
  if (line.isEmpty() || !event.possibleActions().testFlag(Qt::CopyAction)) return Qt::IgnoreAction;
  return Qt::CopyAction;
}

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::PasteFirstLine(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString pasted = QGuiApplication::clipboard()->text(mode);
  const QString line = FirstLine(pasted);
  // Text whose first line is empty brings nothing to keep, and changes
  // nothing. An empty clipboard still removes a selection, as QLineEdit's
  // own paste does.
  if (line.isEmpty() && (!pasted.isEmpty() || !hasSelectedText())) return;
  EndUndoStep();
  insert(line);
  EndUndoStep();
}

void TEdit::EndUndoStep() {
  // insert() joins the undo step of the typing around it, so Ctrl+Z after a
  // paste would also take back what was typed before. QLineEdit ends a step
  // whenever the caret moves: the caret steps aside and comes back, with the
  // selection as it was. An empty field has no typing left to join.
  // That a caret move ends the step is QLineEdit's inner working, not its
  // documented contract: checked on Qt 6.4.2 and 6.8.2; paste_test's
  // paste_is_one_undo_step fails if Qt changes it.
  if (text().isEmpty()) return;
  const int caret = cursorPosition();
  const int length = selectionLength();
  const int start = length > 0 ? selectionStart() : caret;
  setCursorPosition(caret > 0 ? caret - 1 : caret + 1);
  if (length == 0) {
    setCursorPosition(caret);
  } else if (caret == start) {
    setSelection(start + length, -length);
  } else {
    setSelection(start, length);
  }
}

void TEdit::SelectWhole() {
  // The anchor at the end and the caret at the start: QLineEdit scrolls to
  // its caret, so a long amount shows its first digits, not its last ones.
  const int length = static_cast<int>(text().size());
  setSelection(length, -length);
}

bool TEdit::event(QEvent* event) {
  // Key presses are offered to KeyDown here, before QWidget::event turns Tab
  // into focus navigation and before keyPressEvent edits the text.
  if (event->type() == QEvent::KeyPress) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    int key = keyEvent->key();
    emit KeyDown(key, keyEvent->modifiers());
    if (key == 0) {
      keyEvent->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  // QLineEdit pastes every line and hides the line breaks, so a copied cell
  // would read "120" and not be an amount. The paste keys (Ctrl+V,
  // Shift+Insert, and where there is a selection Ctrl+Shift+Insert for it)
  // paste its first line instead.
  if (event->matches(QKeySequence::Paste)) {
    const bool selection = QGuiApplication::clipboard()->supportsSelection() &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                           event->key() == Qt::Key_Insert;
    PasteFirstLine(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  // QLineEdit's menu, with its Paste item rewired to paste the first line.
  // The item is known by its text (Qt 6.4.2 names none of them), or by the
  // name later versions give it ("edit-paste", checked on Qt 6.8.2).
  // paste_test's "menu" rows fail if Qt changes both.
  QMenu* menu = createStandardContextMenu();
  if (menu == nullptr) return;
  // A field that was not being edited when the menu was asked for (the
  // right button's press brought the focus, or it has none) keeps its caret
  // at the start only to show the first digit: its paste goes after the
  // amount, or over it when all of it is selected, as in Qt's own field.
  const bool notEdited = selectOnRelease_ || !hasFocus();
  const QString pasteText = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(pasteText)) {
      disconnect(action, &QAction::triggered, this, nullptr);
      connect(action, &QAction::triggered, this, [this, notEdited] {
        if (notEdited && selectedText() != text()) setCursorPosition(static_cast<int>(text().size()));
        PasteFirstLine();
      });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TEdit::dragEnterEvent(QDragEnterEvent* event) {
  // QLineEdit's own enter handler calls its move handler directly.
  dragMoveEvent(event);
}

void TEdit::dragMoveEvent(QDragMoveEvent* event) {
  // What is answered here is what the source shows, and some sources act
  // on it rather than on the drop's answer. A text the field would not take
  // leaves the caret and the selection alone.
  const QMimeData* dragged = event->mimeData();
  const Qt::DropAction action =
      dragged != nullptr && dragged->hasText() ? PartialDropAction(*event) : event->dropAction();
  if (action == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  QLineEdit::dragMoveEvent(event);
  if (event->isAccepted()) event->setDropAction(action);
}

void TEdit::dropEvent(QDropEvent* event) {
  // Dropped text is a paste too: QLineEdit handles the drop (caret, moves
  // within the field) of the first line only.
  const QMimeData* dropped = event->mimeData();
  if (dropped == nullptr || !dropped->hasText() || FirstLine(dropped->text()) == dropped->text()) {
    QLineEdit::dropEvent(event);
  } else if (PartialDropAction(*event) == Qt::IgnoreAction || isReadOnly()) {
    event->ignore();
  } else {
    QMimeData firstLine;
    firstLine.setText(FirstLine(dropped->text()));
    // Offered as a copy only, so that QLineEdit takes it as one.
    QDropEvent copy(event->position(), Qt::CopyAction, &firstLine, event->buttons(), event->modifiers(),
                    event->type());
    QLineEdit::dropEvent(&copy);
    event->setDropAction(copy.dropAction());
    event->setAccepted(copy.isAccepted());
  }
  // A drop leaves the focus where it was: a field dropped into while another
  // has the focus shows where its amount begins, as fields without the
  // focus do.
  if (!hasFocus()) setCursorPosition(0);
}

void TEdit::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  // Releasing Enter selects the field that has the focus by then, which after
  // an Enter move is the mode's second input.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) SelectWhole();
}

void TEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      // Qt selects only for Tab and shortcuts, and keeps a partial selection;
      // a field entered from the keyboard or by the program is selected whole.
      SelectWhole();
      break;
    case Qt::MouseFocusReason:
      selectOnRelease_ = true;
      break;
    case Qt::ActiveWindowFocusReason:
      // The window comes back: the caret and the selection are where the
      // user left them.
      if (savedCaret_ >= 0 && savedCaret_ <= text().size() && savedAnchor_ <= text().size())
        setSelection(savedAnchor_, savedCaret_ - savedAnchor_);
      break;
    default:
      // Closing a popup gives back the focus the field already had: its
      // selection stays as the user left it.
      break;
  }
  savedCaret_ = savedAnchor_ = -1;
}

void TEdit::focusOutEvent(QFocusEvent* event) {
  selectOnRelease_ = false;
  QLineEdit::focusOutEvent(event);
  // QLineEdit keeps showing the part of the text around its caret, which
  // for a long amount is its tail: 10288065.000 would read 0288065.000. A
  // field that is not being edited shows where its amount begins, with the
  // caret at the start. Its own context menu leaves it as it is, for the
  // menu's Copy.
  switch (event->reason()) {
    case Qt::PopupFocusReason:
      return;
    case Qt::ActiveWindowFocusReason:
      savedCaret_ = savedAnchor_ = cursorPosition();
      if (hasSelectedText()) savedAnchor_ = savedCaret_ == selectionStart() ? selectionEnd() : selectionStart();
      break;
    default:
      break;
  }
  setCursorPosition(0);
}

void TEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  // QLineEdit selects the word under the pointer, and the decimal separator
  // ends a word: double-clicking 1028.800 would copy 1028 or 800. An amount
  // is selected whole.
  QLineEdit::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) SelectWhole();
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the X11 selection where it was pressed (the
  // press put the caret there): its first line only.
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    // A middle click that brought the focus pastes; it selects nothing then,
    // nor at the next left click.
    selectOnRelease_ = false;
    if (!isReadOnly()) {
      deselect();
      PasteFirstLine(QClipboard::Selection);
    }
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
  // Qt leaves the caret where the click put it; a click that brought the
  // focus selects the whole field once the left button comes up.
  if (selectOnRelease_ && event->button() == Qt::LeftButton) {
    selectOnRelease_ = false;
    SelectWhole();
  }
}

namespace {

// The mode buttons put their caption 3 px from the indicator, as the form
// was measured; Qt's styles leave more and push the columns apart. A proxy
// style rather than a style sheet, which would cost the window several
// milliseconds at start-up.
class ModeButtonStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_RadioButtonLabelSpacing) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  // Indicator, spacing and caption, without the margin Qt's styles add for
  // a focus frame: the widths the form was measured with.
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override {
    if (type != CT_RadioButton) return QProxyStyle::sizeFromContents(type, option, contents, widget);
    const int indicator = pixelMetric(PM_ExclusiveIndicatorWidth, option, widget);
    const int indicatorHeight = pixelMetric(PM_ExclusiveIndicatorHeight, option, widget);
    const int spacing = pixelMetric(PM_RadioButtonLabelSpacing, option, widget);
    return {indicator + spacing + contents.width(), std::max(indicatorHeight, contents.height())};
  }
};

// One style for all mode buttons, owned by the application.
QStyle* ModeButtonStyleInstance() {
  static QPointer<ModeButtonStyle> style;
  if (style.isNull()) {
    style = new ModeButtonStyle;
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent) {
  setStyle(ModeButtonStyleInstance());
  UpdateTabStop(isChecked());
  connect(this, &QAbstractButton::toggled, this, &TRadioButton::UpdateTabStop);
}

void TRadioButton::UpdateTabStop(bool checked) {
  // Tab reaches the group through its selected button only; the others still
  // take the focus from a click or an arrow key.
  setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TRadioButton::focusNextPrevChild(bool next) {
  // Tab and Shift+Tab leave the group from whichever button an arrow key
  // focused, as they do from the selected one: while Qt looks for the next
  // tab stop, this button stands for the group, then the selected button is
  // the tab stop again.
  const QList<TRadioButton*> group = parentWidget()->findChildren<TRadioButton*>(Qt::FindDirectChildrenOnly);
  for (TRadioButton* button : group) button->UpdateTabStop(button == this);
  const bool moved = QRadioButton::focusNextPrevChild(next);
  for (TRadioButton* button : group) button->UpdateTabStop(button->isChecked());
  return moved;
}

void TRadioButton::focusInEvent(QFocusEvent* event) {
  // Qt makes the button that gets the focus the group's tab stop, so after
  // an arrow key Tab and Shift+Tab would come back to that button rather
  // than to the selected one. The tab stop goes back to the selected button
  // at once: Tab never lands on another one, not even for a moment, so a
  // screen reader is never told that an unselected button has the focus.
  // That Qt moves the tab stop inside QAbstractButton::focusInEvent, so that
  // it can be put back right after, is its inner working: checked on Qt
  // 6.4.2 and 6.8.2; keyboard_test's tab_walks_edits_then_selected_button
  // and focus_events_test's only_the_focused_button_is_named fail if Qt
  // changes it.
  QRadioButton::focusInEvent(event);
  for (TRadioButton* button : parentWidget()->findChildren<TRadioButton*>(Qt::FindDirectChildrenOnly))
    button->UpdateTabStop(button->isChecked());
}

void TRadioButton::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      step = -1;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      step = 1;
      break;
    default:
      QRadioButton::keyPressEvent(event);
      return;
  }
  // Qt would click the neighbour and so switch the mode; here the focus moves
  // to the previous or next button of the group, in form order, wrapping.
  const QList<TRadioButton*> group =
      parentWidget()->findChildren<TRadioButton*>(Qt::FindDirectChildrenOnly);
  const qsizetype here = group.indexOf(this);
  const qsizetype count = group.size();
  group[(here + step + count) % count]->setFocus(Qt::OtherFocusReason);
  event->accept();
}

}  // namespace tva_main
