// The calculator's one window: four amount fields, six mode buttons and
// "Sortie". The window only ties Qt's events to the calculation core: every
// text change recolours its field and runs tva::Recompute through the field
// model below, which is the window's tva::FieldAccess.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "calc/calc_modes.h"

class QLineEdit;
class QResizeEvent;
class QShowEvent;

namespace Ui {
class TWdMain;
}

namespace tva_main {

class TWdMain;

// The window, set as soon as its construction starts.
extern TWdMain* WdMain;

// The current mode: None until the window is first shown, then 1 to 6.
extern tva::CalcMode CalcMode;

// How a failure that escaped a handler is reported before the event loop
// goes on. By default a standard error dialog over the window; tests put in
// a function that records the message instead.
using ErrorReport = void (*)(const std::string& message);
extern ErrorReport ReportError;

// What a field change runs after recolouring the field: tva::Recompute.
// Replaced only by tests that need a handler to fail.
using RecomputeFunction = void (*)(tva::CalcMode mode, tva::FieldAccess& fields);
extern RecomputeFunction RecomputeFields;

// The four edits seen as amount fields. SetText writes only a text that
// differs byte for byte from the current one, and the edit's textChanged
// then runs the field's change handler before SetText returns (read-only
// edits too).
class FieldModel final : public tva::FieldAccess {
 public:
  // The edits of Ttc, Tva, Ht and PartTva, in that order, once they exist.
  void Bind(std::array<QLineEdit*, tva::kAmountFieldCount> edits);

  std::string GetText(tva::AmountField field) const override;
  void SetText(tva::AmountField field, std::string_view text) override;

  QLineEdit* Edit(tva::AmountField field) const;

 private:
  std::array<QLineEdit*, tva::kAmountFieldCount> edits_{};
};

class TWdMain : public QWidget {
  Q_OBJECT

 public:
  explicit TWdMain(QWidget* parent = nullptr);
  ~TWdMain() override;

  FieldModel& Fields() { return fields_; }

  // Empties the four fields, gives them the roles of CalcMode and focuses
  // the mode's first input.
  void ApplyMode();
  // Gives the focus to the mode's second input when its first has it.
  void FocusNextInput();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormShow();

  void Edit1Change();
  void Edit2Change();
  void Edit3Change();
  void Edit4Change();
  void Edit1KeyDown(int& key, Qt::KeyboardModifiers shift);
  void Edit2KeyDown(int& key, Qt::KeyboardModifiers shift);
  void Edit3KeyDown(int& key, Qt::KeyboardModifiers shift);
  void Edit4KeyDown(int& key, Qt::KeyboardModifiers shift);
  void RadioButton1Change();
  void RadioButton2Change();
  void RadioButton3Change();
  void RadioButton4Change();
  void RadioButton5Change();
  void RadioButton6Change();
  void SpeedButton1Click();
  void AltF4Press();

  // The shared bodies of the per-control handlers above.
  void FieldChange(tva::AmountField field);
  void FieldKeyDown(int& key);
  void SelectMode(tva::CalcMode mode);

  void CentreOnDesktop();
  void PlaceSpeedButton();

  std::unique_ptr<Ui::TWdMain> ui_;
  FieldModel fields_;
  bool shown_ = false;
  // True while ApplyMode empties the fields: their change handlers then
  // recolour but compute nothing from the previous mode's texts.
  bool emptyingFields_ = false;
};

}  // namespace tva_main
