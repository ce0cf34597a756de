#include "ui/tva_main.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QRadioButton>
#include <QRect>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <exception>
#include <optional>

#include "ui/tva_controls.h"
#include "ui_tva_main.h"
#include "ui/window_frame.h"

namespace tva_main {

namespace {

using tva::AmountField;

// The window's client area and Sortie's place in it, as designed.
constexpr int kClientWidth = 346;
constexpr int kClientHeight = 94;
constexpr int kSortieCentreX = 308;
constexpr int kSortieCentreY = 73;

// The window's own colours, the only place they are written. The desktop's
// theme draws the window, the mode buttons and "Sortie" in its own colours;
// the label panels and the fields keep these whatever the theme.
const QColor kCream(255, 251, 240);
const QColor kSilver(192, 192, 192);
// Text, caret and selection on those fixed colours. A theme's text colour
// goes with its own backgrounds: a dark theme's white is unreadable on
// cream, silver or the label colours. Black reads on all six (at least 11.5
// to 1), and the selection is white on navy (16 to 1), where a theme's own
// pair may read badly on these fields or not at all (Qt's light default is
// 3.7 to 1). The caret is drawn inverted over whatever is under it.
const QColor kFixedText(0, 0, 0);
const QColor kSelection(0, 0, 128);
const QColor kSelectedText(255, 255, 255);

// Each field's colour once it holds text: the colour of its label panel.
QColor LabelColour(AmountField field) {
  switch (field) {
    case AmountField::Ttc:
      return {147, 201, 255};
    case AmountField::Tva:
      return {140, 255, 140};
    case AmountField::Ht:
      return {255, 193, 193};
    case AmountField::PartTva:
      return {255, 255, 0};
  }
  return kSilver;
}

constexpr std::array<AmountField, tva::kAmountFieldCount> kFields{AmountField::Ttc, AmountField::Tva,
                                                                  AmountField::Ht, AmountField::PartTva};

// The background of an edit. A palette change raises no textChanged; most
// keystrokes keep the field's colour, and then the palette is left alone.
// The text colours that go with it are set once, by FixTextColours.
void SetColour(QLineEdit* edit, const QColor& colour) {
  if (edit->palette().color(QPalette::Base) == colour) return;
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, colour);
  edit->setPalette(palette);
}

// Gives a widget drawn on one of the fixed colours the fixed text colours,
// in every colour group (active, inactive, disabled); a later change of the
// desktop's palette leaves the roles set here alone.
void FixTextColours(QWidget* widget, QPalette::ColorRole background, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(background, colour);
  palette.setColor(widget->foregroundRole(), kFixedText);
  palette.setColor(QPalette::Highlight, kSelection);
  palette.setColor(QPalette::HighlightedText, kSelectedText);
  widget->setPalette(palette);
}

// The colour of an empty field: cream where the user types, silver where
// the program writes. An output that a failed formula empties stays silver.
const QColor& EmptyColour(const QLineEdit* edit) { return edit->isReadOnly() ? kSilver : kCream; }

// design * extent / designExtent rounded to the nearest integer, halves away
// from zero; all three are positive pixel counts.
int Proportion(int design, int extent, int designExtent) {
  return (2 * design * extent + designExtent) / (2 * designExtent);
}

void ShowErrorDialog(const std::string& message) {
  QMessageBox::critical(WdMain, QGuiApplication::applicationDisplayName(), QString::fromStdString(message));
  // Give the keyboard back to the window; without a window manager nobody
  // else would once the dialog is gone.
  if (WdMain != nullptr && WdMain->isVisible()) WdMain->activateWindow();
}

// Runs one handler's body. Qt does not let an exception cross a signal or an
// event delivery, so whatever escapes the body stops here, is reported, and
// the event loop (or the code that set a text) goes on.
template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
    return;
  } catch (const std::exception& failure) {
    try {
      ReportError(failure.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      ReportError("Erreur inconnue");
    } catch (...) {
    }
  }
}

}  // namespace

TWdMain* WdMain = nullptr;
tva::CalcMode CalcMode = tva::CalcMode::None;
ErrorReport ReportError = &ShowErrorDialog;
RecomputeFunction RecomputeFields = &tva::Recompute;

// ---------------------------------------------------------------------------
// The field model.

void FieldModel::Bind(std::array<QLineEdit*, tva::kAmountFieldCount> edits) { edits_ = edits; }

QLineEdit* FieldModel::Edit(AmountField field) const { return edits_[static_cast<std::size_t>(field)]; }

std::string FieldModel::GetText(AmountField field) const { return Edit(field)->text().toUtf8().toStdString(); }

void FieldModel::SetText(AmountField field, std::string_view text) {
  QLineEdit* edit = Edit(field);
  const QByteArray current = edit->text().toUtf8();
  if (std::string_view(current.constData(), static_cast<std::size_t>(current.size())) == text) return;
  // setText emits textChanged, and so runs the change handler, before it
  // returns; QLineEdit does so for read-only edits too.
  edit->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // QLineEdit leaves the caret at the end and shows a long result's last
  // digits; a written amount is shown from its first, which the caret at the
  // start brings into view.
  edit->setCursorPosition(0);
}

// ---------------------------------------------------------------------------
// The window.

TWdMain::TWdMain(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TWdMain>()) {
  WdMain = this;
  ui_->setupUi(this);
  fields_.Bind({ui_->Edit1, ui_->Edit2, ui_->Edit3, ui_->Edit4});

  // The label panels take their fields' colours and the edits the colours
  // of their role in the form (mode 1's), each with text that reads on it.
  const std::array<QLabel*, tva::kAmountFieldCount> panels{ui_->Panel2, ui_->Panel3, ui_->Panel4, ui_->Panel5};
  for (AmountField field : kFields) {
    FixTextColours(panels[static_cast<std::size_t>(field)], QPalette::Window, LabelColour(field));
    QLineEdit* edit = fields_.Edit(field);
    FixTextColours(edit, QPalette::Base, EmptyColour(edit));
  }

  // A title bar with system menu, maximize and close, and no minimize. The
  // user cannot shrink the window; on X11 the frame also refuses edge drags
  // (RequestFixedFrame) while maximize stays possible.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setMinimumSize(kClientWidth, kClientHeight);

  // Mode buttons size themselves to their caption (the form's widths were
  // measured with a narrower radio indicator than Qt's styles draw), and the
  // columns follow their anchors: RadioButton2 26 px right of RadioButton1,
  // RadioButton3 36 px right of RadioButton2, the second row under the first.
  for (QRadioButton* button : {ui_->RadioButton1, ui_->RadioButton2, ui_->RadioButton3, ui_->RadioButton4,
                               ui_->RadioButton5, ui_->RadioButton6})
    button->resize(button->sizeHint().width(), button->height());
  ui_->RadioButton2->move(ui_->RadioButton1->geometry().right() + 1 + 26, ui_->RadioButton2->y());
  ui_->RadioButton3->move(ui_->RadioButton2->geometry().right() + 1 + 36, ui_->RadioButton3->y());
  ui_->RadioButton5->move(ui_->RadioButton2->x(), ui_->RadioButton5->y());
  ui_->RadioButton6->move(ui_->RadioButton3->x(), ui_->RadioButton6->y());

  connect(ui_->Edit1, &QLineEdit::textChanged, this, &TWdMain::Edit1Change);
  connect(ui_->Edit2, &QLineEdit::textChanged, this, &TWdMain::Edit2Change);
  connect(ui_->Edit3, &QLineEdit::textChanged, this, &TWdMain::Edit3Change);
  connect(ui_->Edit4, &QLineEdit::textChanged, this, &TWdMain::Edit4Change);
  connect(ui_->Edit1, &TEdit::KeyDown, this, &TWdMain::Edit1KeyDown);
  connect(ui_->Edit2, &TEdit::KeyDown, this, &TWdMain::Edit2KeyDown);
  connect(ui_->Edit3, &TEdit::KeyDown, this, &TWdMain::Edit3KeyDown);
  connect(ui_->Edit4, &TEdit::KeyDown, this, &TWdMain::Edit4KeyDown);
  // toggled comes from the button that loses the selection first, then from
  // the one that gains it; the second handler decides the mode.
  connect(ui_->RadioButton1, &QAbstractButton::toggled, this, &TWdMain::RadioButton1Change);
  connect(ui_->RadioButton2, &QAbstractButton::toggled, this, &TWdMain::RadioButton2Change);
  connect(ui_->RadioButton3, &QAbstractButton::toggled, this, &TWdMain::RadioButton3Change);
  connect(ui_->RadioButton4, &QAbstractButton::toggled, this, &TWdMain::RadioButton4Change);
  connect(ui_->RadioButton5, &QAbstractButton::toggled, this, &TWdMain::RadioButton5Change);
  connect(ui_->RadioButton6, &QAbstractButton::toggled, this, &TWdMain::RadioButton6Change);
  connect(ui_->SpeedButton1, &QAbstractButton::clicked, this, &TWdMain::SpeedButton1Click);

  // Alt+F4 closes the window even where no window manager turns it into a
  // close request.
  auto* altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  connect(altF4, &QShortcut::activated, this, &TWdMain::AltF4Press);
}

TWdMain::~TWdMain() {
  if (WdMain == this) WdMain = nullptr;
}

void TWdMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Sent before the native window is mapped: the place, the frame and the
  // form's start-up state are all set before the window becomes visible.
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  CentreOnDesktop();
  RequestFixedFrame(this);
  FormShow();
  // Qt leaves activating a new window to the window manager. Without one (a
  // bare X server) nobody would, and TTC would never get the focus.
  activateWindow();
}

void TWdMain::CentreOnDesktop() {
  QRect desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop = desktop.united(screen->geometry());
  if (desktop.isEmpty()) return;
  // Integer division truncates toward zero, also on a desktop narrower than
  // the window. The client area goes there; the frame lies around it.
  setGeometry(desktop.left() + (desktop.width() - kClientWidth) / 2,
              desktop.top() + (desktop.height() - kClientHeight) / 2, kClientWidth, kClientHeight);
}

void TWdMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Panel1 is anchored to all four sides; everything on it keeps its place
  // from the top-left corner except Sortie.
  ui_->Panel1->setGeometry(rect());
  PlaceSpeedButton();
}

void TWdMain::PlaceSpeedButton() {
  // Sortie's centre keeps its proportion of Panel1's whole client area; at
  // the design size that is exactly its designed place.
  QWidget* button = ui_->SpeedButton1;
  const int centreX = Proportion(kSortieCentreX, ui_->Panel1->width(), kClientWidth);
  const int centreY = Proportion(kSortieCentreY, ui_->Panel1->height(), kClientHeight);
  button->move(centreX - button->width() / 2, centreY - button->height() / 2);
}

void TWdMain::FormShow() {
  Guarded([&] {
    setWindowTitle(QStringLiteral(" TVA - v.1.7 by Marelune"));
    CalcMode = tva::CalcMode::TtcTva;
    ApplyMode();
  });
}

void TWdMain::ApplyMode() {
  const std::optional<tva::ModeRoles> roles = tva::RolesOf(CalcMode);
  if (!roles) return;

  // Step 1: empty each field, then make it silver. The change events this
  // raises recolour the field but must not compute from the old texts.
  {
    const QScopedValueRollback emptying(emptyingFields_, true);
    // QLineEdit::setText rather than the field model's SetText: it also
    // forgets the undo history of a field that is already empty (and then
    // raises no change event), so that Ctrl+Z cannot bring back a text from
    // an earlier mode.
    for (AmountField field : kFields) {
      fields_.Edit(field)->setText(QString());
      SetColour(fields_.Edit(field), kSilver);
    }
  }

  // Step 2: the roles. None of these raises a change event.
  for (AmountField field : kFields) {
    QLineEdit* edit = fields_.Edit(field);
    if (field == roles->firstInput || field == roles->secondInput) {
      edit->setReadOnly(false);
      SetColour(edit, kCream);
      edit->setCursor(Qt::PointingHandCursor);
    } else {
      SetColour(edit, kSilver);
      // The default pointer over an edit is its text cursor; QLineEdit
      // would show the arrow over a read-only one.
      edit->setReadOnly(true);
      edit->setCursor(Qt::IBeamCursor);
    }
  }

  // Step 3: the first input becomes the active control; before the window
  // is shown Qt records it and focuses it when the window is activated.
  fields_.Edit(roles->firstInput)->setFocus(Qt::OtherFocusReason);
}

void TWdMain::FocusNextInput() {
  const std::optional<tva::ModeRoles> roles = tva::RolesOf(CalcMode);
  if (!roles) return;
  if (fields_.Edit(roles->firstInput)->hasFocus()) fields_.Edit(roles->secondInput)->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Handlers.

void TWdMain::FieldChange(AmountField field) {
  QLineEdit* edit = fields_.Edit(field);
  SetColour(edit, edit->text().isEmpty() ? EmptyColour(edit) : LabelColour(field));
  if (!emptyingFields_) RecomputeFields(CalcMode, fields_);
}

void TWdMain::Edit1Change() {
  Guarded([&] { FieldChange(AmountField::Ttc); });
}
void TWdMain::Edit2Change() {
  Guarded([&] { FieldChange(AmountField::Tva); });
}
void TWdMain::Edit3Change() {
  Guarded([&] { FieldChange(AmountField::Ht); });
}
void TWdMain::Edit4Change() {
  Guarded([&] { FieldChange(AmountField::PartTva); });
}

void TWdMain::FieldKeyDown(int& key) {
  // Enter, with whatever modifiers, only moves the focus; consuming it keeps
  // QLineEdit from acting on it. There is no default button to press.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    FocusNextInput();
    key = 0;
  }
}

void TWdMain::Edit1KeyDown(int& key, Qt::KeyboardModifiers) {
  Guarded([&] { FieldKeyDown(key); });
}
void TWdMain::Edit2KeyDown(int& key, Qt::KeyboardModifiers) {
  Guarded([&] { FieldKeyDown(key); });
}
void TWdMain::Edit3KeyDown(int& key, Qt::KeyboardModifiers) {
  Guarded([&] { FieldKeyDown(key); });
}
void TWdMain::Edit4KeyDown(int& key, Qt::KeyboardModifiers) {
  Guarded([&] { FieldKeyDown(key); });
}

void TWdMain::SelectMode(tva::CalcMode mode) {
  // Each button sets its own mode without looking at its checked state; the
  // selected button's handler runs last, so its mode is the one that stays.
  CalcMode = mode;
  ApplyMode();
}

void TWdMain::RadioButton1Change() {
  Guarded([&] { SelectMode(tva::CalcMode::TtcTva); });
}
void TWdMain::RadioButton2Change() {
  Guarded([&] { SelectMode(tva::CalcMode::TvaHt); });
}
void TWdMain::RadioButton3Change() {
  Guarded([&] { SelectMode(tva::CalcMode::TtcHt); });
}
void TWdMain::RadioButton4Change() {
  Guarded([&] { SelectMode(tva::CalcMode::TtcPartTva); });
}
void TWdMain::RadioButton5Change() {
  Guarded([&] { SelectMode(tva::CalcMode::TvaPartTva); });
}
void TWdMain::RadioButton6Change() {
  Guarded([&] { SelectMode(tva::CalcMode::HtPartTva); });
}

void TWdMain::SpeedButton1Click() {
  Guarded([&] { close(); });
}

void TWdMain::AltF4Press() {
  Guarded([&] { close(); });
}

}  // namespace tva_main
