// The two controls of the window whose Qt defaults differ from what the
// calculator needs. Each override is small and says why; everything else is
// a LineEditor and a plain QRadioButton.
#pragma once

#include <QRadioButton>

#include "ui/line_editor.h"

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace tva_main {

// A single-line edit that reports keys before handling them and selects its
// whole text the way the calculator's fields do.
class TEdit : public LineEditor {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);

 signals:
  // Raised before the edit (or anything else) sees a key press, read-only
  // edits included. Setting `key` to 0 consumes the key.
  void KeyDown(int& key, Qt::KeyboardModifiers shift);

 protected:
  bool event(QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Set when a click gave the focus; the next left-button release selects.
  bool selectOnRelease_ = false;
};

// A mode button. Qt's arrow keys select the next button of an exclusive
// group; ours only move the focus. Only the selected button is a tab stop.
class TRadioButton : public QRadioButton {
  Q_OBJECT

 public:
  explicit TRadioButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateTabStop(bool checked);
};

}  // namespace tva_main
