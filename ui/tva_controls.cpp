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
#include <memory>
#include <utility>

#include "ui/tva_accessible.h"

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

FirstLinePaste::FirstLinePaste(QLineEdit* edit, std::function<bool()> parked)
    : edit_(edit), parked_(std::move(parked)) {}

bool FirstLinePaste::eventFilter(QObject* watched, QEvent* event) {
  return watched == edit_ && Take(event);
}

bool FirstLinePaste::Take(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // The paste keys: Ctrl+V, Shift+Insert, and where there is a selection
      // Ctrl+Shift+Insert for it.
      auto* key = static_cast<QKeyEvent*>(event);
      if (!key->matches(QKeySequence::Paste)) return false;
      const bool selection = QGuiApplication::clipboard()->supportsSelection() &&
                             key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                             key->key() == Qt::Key_Insert;
      Paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
      key->accept();
      return true;
    }
    case QEvent::ContextMenu:
      OpenMenu(*static_cast<QContextMenuEvent*>(event));
      return true;
    case QEvent::MouseButtonRelease: {
      // The middle button pastes the X11 selection where it was pressed (the
      // press put the caret there), over nothing that was selected.
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) return false;
      if (!edit_->isReadOnly()) {
        edit_->deselect();
        Paste(QClipboard::Selection);
      }
      mouse->accept();
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return TakeDrag(static_cast<QDropEvent*>(event));
    default:
      return false;
  }
}

namespace {

// Ends the current undo step of `edit`, which has no selection, leaving its
// caret where it is. insert() joins the undo step of the typing around it,
// so Ctrl+Z after a paste would also take back what was typed before.
// QLineEdit ends a step whenever the caret moves: the caret steps aside and
// comes back, out of the screen reader's hearing, for it never moved for the
// user. An empty field has no typing left to join.
// That a caret move ends the step is QLineEdit's inner working, not its
// documented contract: checked on Qt 6.4.2 and 6.8.2; paste_test's
// paste_is_one_undo_step fails if Qt changes it. So is that QLineEdit tells
// the screen reader of each caret move at once, inside setCursorPosition
// (same versions; focus_events_test's paste_tells_only_its_final_caret).
void EndUndoStep(QLineEdit& edit) {
  if (edit.text().isEmpty()) return;
  const QuietCaret quiet(&edit);
  const int caret = edit.cursorPosition();
  edit.setCursorPosition(caret > 0 ? caret - 1 : caret + 1);
  edit.setCursorPosition(caret);
}

}  // namespace

void FirstLinePaste::Paste(QClipboard::Mode mode) {
  if (edit_->isReadOnly()) return;
  const QString pasted = QGuiApplication::clipboard()->text(mode);
  const QString line = FirstLine(pasted);
  // Text whose first line is empty brings nothing to keep, and changes
  // nothing. An empty clipboard still removes a selection, as QLineEdit's
  // own paste does.
  if (line.isEmpty() && (!pasted.isEmpty() || !edit_->hasSelectedText())) return;
  // Replacing a selection ends the step before it by itself (QLineEdit's
  // inner working again, same versions: paste_is_one_undo_step's paste over
  // a selection fails if Qt changes it).
  if (!edit_->hasSelectedText()) EndUndoStep(*edit_);
  edit_->insert(line);
  EndUndoStep(*edit_);
}

void FirstLinePaste::OpenMenu(const QContextMenuEvent& event) {
  // QLineEdit's menu, with its Paste item rewired to paste the first line.
  // The item is known by its text (Qt 6.4.2 names none of them), or by the
  // name later versions give it ("edit-paste", checked on Qt 6.8.2).
  // paste_test's "menu" rows and app_parts_test's French menu fail if Qt
  // changes both.
  QMenu* menu = edit_->createStandardContextMenu();
  if (menu == nullptr) return;
  // A field whose caret is only parked at its start to show the first digit
  // pastes after its amount, or over it when all of it is selected, as a
  // field does whose caret the user left at the end.
  const bool parked = parked_ ? parked_() : !edit_->hasFocus();
  const QString pasteText = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(pasteText)) {
      disconnect(action, &QAction::triggered, edit_, nullptr);
      connect(action, &QAction::triggered, this, [this, parked] {
        if (parked && edit_->selectedText() != edit_->text())
          edit_->setCursorPosition(static_cast<int>(edit_->text().size()));
        Paste(QClipboard::Clipboard);
      });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event.globalPos());
}

bool FirstLinePaste::TakeDrag(QDropEvent* event) {
  // Text that goes in whole is QLineEdit's business. Of text that goes in
  // only by its first line the source must keep all, so the drop is a copy,
  // and a source that only lets its text be moved gets no drop; with no
  // first line nothing goes in. A move would have the source delete what
  // the field never took. What is answered while the text hovers is what
  // the source shows, and some sources act on it rather than on the drop's
  // answer.
  const QMimeData* dragged = event->mimeData();
  if (dragged == nullptr || !dragged->hasText()) return false;
  QMimeData firstLine;
  firstLine.setText(FirstLine(dragged->text()));
  if (firstLine.text() == dragged->text()) return false;
  if (firstLine.text().isEmpty() || !event->possibleActions().testFlag(Qt::CopyAction)) {
    event->ignore();
    return true;
  }
  // The edit gets the first line, offered as a copy only, as if it had
  // been dragged alone: it places the caret and takes the drop as usual.
  const QPointF at = event->position();
  const Qt::MouseButtons buttons = event->buttons();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  std::unique_ptr<QDropEvent> copy;
  if (event->type() == QEvent::DragEnter)
    copy = std::make_unique<QDragEnterEvent>(at.toPoint(), Qt::CopyAction, &firstLine, buttons, modifiers);
  else if (event->type() == QEvent::DragMove)
    copy = std::make_unique<QDragMoveEvent>(at.toPoint(), Qt::CopyAction, &firstLine, buttons, modifiers);
  else
    copy = std::make_unique<QDropEvent>(at, Qt::CopyAction, &firstLine, buttons, modifiers);
  // Its answer goes back to the source as a copy, whatever action the
  // platform proposed to the edit (X11 proposes the source's own, a move).
  QCoreApplication::sendEvent(edit_, copy.get());
  event->setAccepted(copy->isAccepted());
  if (copy->isAccepted()) event->setDropAction(Qt::CopyAction);
  return true;
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), paste_(this, [this] { return selectOnRelease_ || !hasFocus(); }) {
  // The place left belongs to the text it was taken in: a drop from
  // elsewhere or a written result while the window is away leaves nothing
  // to give back.
  connect(this, &QLineEdit::textChanged, this, [this] { left_.reset(); });
}

void TEdit::SelectWhole() {
  // The anchor at the end and the caret at the start: QLineEdit scrolls to
  // its caret, so a long amount shows its first digits, not its last ones.
  const int length = static_cast<int>(text().size());
  setSelection(length, -length);
}

bool TEdit::event(QEvent* event) {
  // Key presses are offered to KeyDown here, before QWidget::event turns Tab
  // into focus navigation and before keyPressEvent edits the text; pastes
  // and drops then go to the paste policy before QLineEdit sees them.
  if (event->type() == QEvent::KeyPress) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    int key = keyEvent->key();
    emit KeyDown(key, keyEvent->modifiers());
    if (key == 0) {
      keyEvent->accept();
      return true;
    }
  }
  if (paste_.Take(event)) return true;
  return QLineEdit::event(event);
}

void TEdit::dropEvent(QDropEvent* event) {
  QLineEdit::dropEvent(event);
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
      // user left them. A text changed meanwhile stays as it was shown,
      // from its start.
      if (left_) setSelection(left_->anchor, left_->caret - left_->anchor);
      break;
    default:
      // Closing a popup gives back the focus the field already had: its
      // selection stays as the user left it.
      break;
  }
  left_.reset();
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
    case Qt::ActiveWindowFocusReason: {
      const int caret = cursorPosition();
      int anchor = caret;
      if (hasSelectedText()) anchor = caret == selectionStart() ? selectionEnd() : selectionStart();
      setCursorPosition(0);
      left_ = Place{caret, anchor};
      return;
    }
    default:
      setCursorPosition(0);
      return;
  }
}

void TEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  // QLineEdit selects the word under the pointer, and the decimal separator
  // ends a word: double-clicking 1028.800 would copy 1028 or 800. An amount
  // is selected whole.
  QLineEdit::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) SelectWhole();
}

void TEdit::mousePressEvent(QMouseEvent* event) {
  // A middle click that brought the focus pastes; it selects nothing then,
  // nor at the next left click.
  if (event->button() == Qt::MiddleButton) selectOnRelease_ = false;
  QLineEdit::mousePressEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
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
