#include "ui/tva_controls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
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

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::PasteFirstLine(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString line = FirstLine(QGuiApplication::clipboard()->text(mode));
  // As QLineEdit's own paste: an empty clipboard still removes a selection.
  if (!line.isEmpty() || hasSelectedText()) insert(line);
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
  // The item is known by its text (Qt 6.4 names none of them), or by the
  // name later versions give it.
  QMenu* menu = createStandardContextMenu();
  if (menu == nullptr) return;
  const QString pasteText = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(pasteText)) {
      disconnect(action, &QAction::triggered, this, nullptr);
      connect(action, &QAction::triggered, this, [this] { PasteFirstLine(); });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TEdit::dropEvent(QDropEvent* event) {
  // Dropped text is a paste too: QLineEdit handles the drop (caret, moves
  // within the field) of the first line only.
  const QMimeData* dropped = event->mimeData();
  if (dropped == nullptr || !dropped->hasText() || FirstLine(dropped->text()) == dropped->text())
    return QLineEdit::dropEvent(event);
  QMimeData firstLine;
  firstLine.setText(FirstLine(dropped->text()));
  QDropEvent copy(event->position(), event->possibleActions(), &firstLine, event->buttons(), event->modifiers(),
                  event->type());
  copy.setDropAction(event->proposedAction());
  QLineEdit::dropEvent(&copy);
  event->setDropAction(copy.dropAction());
  event->setAccepted(copy.isAccepted());
}

void TEdit::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  // Releasing Enter selects the field that has the focus by then, which after
  // an Enter move is the mode's second input.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) selectAll();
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
      selectAll();
      break;
    case Qt::MouseFocusReason:
      selectOnRelease_ = true;
      break;
    default:
      // Window activation and closing popups give back the focus the field
      // already had: its selection stays as the user left it.
      break;
  }
}

void TEdit::focusOutEvent(QFocusEvent* event) {
  selectOnRelease_ = false;
  QLineEdit::focusOutEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the X11 selection where it was pressed (the
  // press put the caret there): its first line only.
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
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
    selectAll();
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
