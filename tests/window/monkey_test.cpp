// A long random session on the real window: keys, pastes, clicks and mode
// switches picked by a seeded generator. After every step the window must
// be settled: each output is what the core computes from the inputs, no
// field shows an infinity or a NaN, the mode, the selected button and the
// read-only fields agree, and the caret of the field in use is in view.
//   TVA_MONKEY_STEPS=100000 TVA_MONKEY_SEED=7 monkey_test   runs longer.
#include <QClipboard>
#include <QGuiApplication>
#include <array>
#include <random>
#include <string>

#include "calc/calc_modes.h"
#include "window_fixture.h"

namespace {

// The four texts, checked against Recompute outside the window.
class Snapshot final : public tva::FieldAccess {
 public:
  std::array<std::string, 4> texts;
  std::string GetText(tva::AmountField field) const override { return texts[static_cast<std::size_t>(field)]; }
  void SetText(tva::AmountField field, std::string_view text) override { texts[static_cast<std::size_t>(field)] = text; }
};

}  // namespace

class MonkeyTest : public tva_test::WindowTest {
  Q_OBJECT

  std::mt19937_64 random_;

  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  // Mostly amount-like, sometimes long. Keys can only type ASCII; pastes
  // also bring a non-ASCII letter.
  QString RandomText(bool typed) {
    static const char kChars[] = "0123456789012345678901234567890123456789,.,.-+ eE%a";
    const int length = !typed && Pick(10) == 0 ? 300 + Pick(3000) : 1 + Pick(typed ? 4 : 6);
    QString text;
    for (int i = 0; i < length; ++i) text += QLatin1Char(kChars[Pick(sizeof kChars - 1)]);
    if (!typed && Pick(8) == 0) text.insert(Pick(static_cast<int>(text.size()) + 1), QChar(0xE9));
    return text;
  }

  // One user action, described for the failure message.
  QString Step() {
    QWidget* target = QApplication::focusWidget();
    switch (Pick(14)) {
      case 0:
      case 1:
      case 2: {
        const QString text = RandomText(true);
        QTest::keyClicks(target, text);
        return QStringLiteral("type ") + text;
      }
      case 3:
        QTest::keyClick(target, Qt::Key_Backspace);
        return QStringLiteral("backspace");
      case 4:
        Key(Qt::Key_Return, Pick(2) ? Qt::ShiftModifier : Qt::NoModifier);
        return QStringLiteral("enter");
      case 5:
        Key(Qt::Key_Tab, Pick(2) ? Qt::ShiftModifier : Qt::NoModifier);
        return QStringLiteral("tab");
      case 6: {
        const Qt::Key moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End};
        const Qt::KeyboardModifiers modifiers = Pick(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(target, moves[Pick(6)], modifiers);
        return QStringLiteral("move");
      }
      case 7:
        QTest::keyClick(target, Qt::Key_Space);
        return QStringLiteral("space");
      case 8: {
        const int mode = 1 + Pick(6);
        Click(Mode(mode));
        return QStringLiteral("click mode %1").arg(mode);
      }
      case 9: {
        const int edit = 1 + Pick(4);
        Click(Edit(edit));
        return QStringLiteral("click edit %1").arg(edit);
      }
      case 10: {
        const QString text = RandomText(false);
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        return QStringLiteral("paste %1 characters").arg(text.size());
      }
      case 11:
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        return QStringLiteral("select all, delete");
      case 12:
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        return QStringLiteral("undo");
      default:
        QTest::keyClick(target, Qt::Key_X, Qt::ControlModifier);
        return QStringLiteral("cut");
    }
  }

  // Empty when the window is settled, else what is wrong.
  QString Unsettled() {
    const int mode = Mode();
    if (mode < 1 || mode > 6) return QStringLiteral("mode %1").arg(mode);
    if (!Mode(mode)->isChecked()) return QStringLiteral("mode %1 but its button is not selected").arg(mode);
    const auto roles = tva::RolesOf(static_cast<tva::CalcMode>(mode));
    Snapshot snapshot;
    for (int i = 0; i < 4; ++i) {
      const auto field = static_cast<tva::AmountField>(i);
      const QString text = Edit(i + 1)->text();
      // Nothing the session types spells these; only a result could.
      if (text.contains(QStringLiteral("inf"), Qt::CaseInsensitive) ||
          text.contains(QStringLiteral("nan"), Qt::CaseInsensitive)) {
        return QStringLiteral("Edit%1 shows %2").arg(i + 1).arg(text.left(40));
      }
      const bool input = field == roles->firstInput || field == roles->secondInput;
      if (Edit(i + 1)->isReadOnly() == input) return QStringLiteral("Edit%1 has the wrong read-only flag").arg(i + 1);
      snapshot.texts[static_cast<std::size_t>(i)] = text.toStdString();
    }
    // The caret of the field being typed in stays in view, however long its
    // text and wherever it moved, once it is drawn (QLineEdit scrolls as it
    // paints). Its caret rectangle reaches a few pixels beyond the caret on
    // each side; the caret is at its centre.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit != nullptr) edit->repaint();
    if (edit != nullptr &&
        !edit->contentsRect().contains(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center())) {
      return QStringLiteral("the caret of %1 is out of view").arg(edit->objectName());
    }
    const auto before = snapshot.texts;
    tva::Recompute(static_cast<tva::CalcMode>(mode), snapshot);
    for (std::size_t i = 0; i < 4; ++i) {
      if (snapshot.texts[i] != before[i]) {
        return QStringLiteral("Edit%1 shows \"%2\" where the inputs give \"%3\"")
            .arg(i + 1)
            .arg(QString::fromStdString(before[i]).left(40), QString::fromStdString(snapshot.texts[i]).left(40));
      }
    }
    return {};
  }

 private slots:
  void a_long_random_session_stays_settled() {
    const auto seed = qEnvironmentVariableIsSet("TVA_MONKEY_SEED") ? qEnvironmentVariable("TVA_MONKEY_SEED").toULongLong() : 20261215u;
    const int steps = qEnvironmentVariableIsSet("TVA_MONKEY_STEPS") ? qEnvironmentVariableIntValue("TVA_MONKEY_STEPS") : 20000;
    random_.seed(seed);
    QString history;
    // The session must really use the calculator: results in every mode.
    std::array<int, 7> resultsPerMode{};
    for (int step = 0; step < steps; ++step) {
      const QString action = Step();
      history = (history + QStringLiteral("; ") + action).right(300);
      const QString problem = Unsettled();
      QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("seed %1, step %2 (%3): %4 after ...%5")
                                                 .arg(seed)
                                                 .arg(step)
                                                 .arg(action, problem, history)));
      const auto roles = tva::RolesOf(static_cast<tva::CalcMode>(Mode()));
      const int firstOutput = static_cast<int>(roles->firstOutput) + 1;
      if (!Edit(firstOutput)->text().isEmpty()) ++resultsPerMode[static_cast<std::size_t>(Mode())];
    }
    for (int mode = 1; mode <= 6; ++mode) QVERIFY2(resultsPerMode[static_cast<std::size_t>(mode)] > 0, qPrintable(QStringLiteral("no result in mode %1").arg(mode)));
  }
};

QTEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
