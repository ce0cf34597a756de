#include "ui/tva_controls.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <algorithm>

namespace tva_main {

TEdit::TEdit(QWidget* parent) : LineEditor(parent) {}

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
  return LineEditor::event(event);
}

void TEdit::keyReleaseEvent(QKeyEvent* event) {
  LineEditor::keyReleaseEvent(event);
  // Releasing Enter selects the field that has the focus by then, which after
  // an Enter move is the mode's second input.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) selectAll();
}

void TEdit::focusInEvent(QFocusEvent* event) {
  LineEditor::focusInEvent(event);
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      // The edit selects only for Tab and shortcuts, and keeps a partial
      // selection; a field entered from the keyboard or by the program is
      // selected whole.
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
  LineEditor::focusOutEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  LineEditor::mouseReleaseEvent(event);
  // The edit leaves the caret where the click put it; a click that brought the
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
