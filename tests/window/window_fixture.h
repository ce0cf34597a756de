// A fresh, shown and active window per test, with the controls found by
// their object names and the keyboard and mouse driven as a user would:
// keys go to whatever has the focus, clicks to a control.
#pragma once

#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTest>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "ui/tva_accessible.h"
#include "ui/tva_main.h"

// One use of Qt Test's QTRY_COMPARE or QTRY_VERIFY, as a statement. Qt 6.8's
// QTRY_ macros turn their timeout's count of milliseconds (a long) into an
// int inside their expansion, and GCC reports that under -Wconversion at
// every use in our code; Qt's headers being system headers does not stop
// it, nor does a pragma around their include. This silences that one
// warning for the use alone. Qt 6.4's macros raise none.
#if defined(__GNUC__)
#define TVA_QTRY(...)                                                    \
  do {                                                                   \
    _Pragma("GCC diagnostic push")                                       \
    _Pragma("GCC diagnostic ignored \"-Wconversion\"") __VA_ARGS__;      \
    _Pragma("GCC diagnostic pop")                                        \
  } while (false)
#else
#define TVA_QTRY(...) \
  do {                \
    __VA_ARGS__;      \
  } while (false)
#endif

namespace tva_test {

// The colours the window shows, as red, green, blue.
inline const QColor kTtcBlue(147, 201, 255);
inline const QColor kTvaGreen(140, 255, 140);
inline const QColor kHtPink(255, 193, 193);
inline const QColor kPartTvaYellow(255, 255, 0);
inline const QColor kCream(255, 251, 240);
inline const QColor kSilver(192, 192, 192);

// Messages the window reported instead of showing an error dialog.
inline std::vector<std::string> g_reports;
inline void RecordReport(const std::string& message) { g_reports.push_back(message); }

class WindowTest : public QObject {
  Q_OBJECT

 protected:
  tva_main::TWdMain& Window() { return *window_; }

  QLineEdit* Edit(int n) const { return window_->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)); }
  QRadioButton* Mode(int n) const {
    return window_->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(n));
  }
  QPushButton* Sortie() const { return window_->findChild<QPushButton*>(QStringLiteral("SpeedButton1")); }
  QWidget* Focused() const { return QApplication::focusWidget(); }
  static QColor Colour(const QLineEdit* edit) { return edit->palette().color(QPalette::Base); }
  static int Mode() { return static_cast<int>(tva_main::CalcMode); }

  // Types into whatever has the keyboard focus.
  static void Type(const char* text) { QTest::keyClicks(nullptr, QString::fromLatin1(text)); }
  // Presses and releases a key through the window, as the platform would
  // deliver it: the focused control gets it, shortcuts see it first.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window_->windowHandle(), key, modifiers);
  }
  static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  // The report the program uses: a standard error dialog.
  tva_main::ErrorReport DefaultReport() const { return savedReport_; }

  // The usual start of a test in mode 1: TVA % 20 typed, then the focus back
  // in TTC (empty), ready for an amount.
  void Rate20ThenBackToTtc() {
    Key(Qt::Key_Return);  // TTC -> TVA %
    Type("20");
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), Edit(1));
  }

  // Whether the field's whole text fits in it.
  static bool FitsIn(QLineEdit* edit) {
    return edit->fontMetrics().horizontalAdvance(edit->text()) <= edit->contentsRect().width();
  }

  // Whether the field shows its amount from the first character, as the user
  // sees it: the point at its left edge lies before that character.
  // QLineEdit scrolls as it paints, so the field is painted first.
  static bool ShowsItsStart(QLineEdit* edit) {
    edit->repaint();
    return edit->cursorPositionAt(QPoint(0, edit->height() / 2)) == 0;
  }

  // The texts of Edit1 to Edit4, joined by "|", for compact comparisons.
  QString Texts() const {
    return Edit(1)->text() + '|' + Edit(2)->text() + '|' + Edit(3)->text() + '|' + Edit(4)->text();
  }

 private slots:
  void init() {
    // As the program does at start-up, before its window exists.
    static const bool rolesInstalled = (tva_main::InstallAccessibleRoles(), true);
    Q_UNUSED(rolesInstalled);
    g_reports.clear();
    savedReport_ = tva_main::ReportError;
    savedRecompute_ = tva_main::RecomputeFields;
    tva_main::ReportError = &RecordReport;
    window_ = std::make_unique<tva_main::TWdMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    TVA_QTRY(QTRY_COMPARE(Focused(), static_cast<QWidget*>(Edit(1))));
  }

  void cleanup() {
    window_.reset();
    tva_main::ReportError = savedReport_;
    tva_main::RecomputeFields = savedRecompute_;
  }

 private:
  std::unique_ptr<tva_main::TWdMain> window_;
  tva_main::ErrorReport savedReport_ = nullptr;
  tva_main::RecomputeFunction savedRecompute_ = nullptr;
};

}  // namespace tva_test
