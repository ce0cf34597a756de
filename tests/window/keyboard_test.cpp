// The keyboard and the focus on the real window: Enter moves from the first
// input to the second, Tab walks the edits and the selected mode button, the
// arrows walk the mode buttons without selecting, and a field entered from
// the keyboard, from code or by a click shows its whole text selected.
#include <QSignalSpy>

#include "window_fixture.h"

class KeyboardTest : public tva_test::WindowTest {
  Q_OBJECT

  // The mode's two inputs: (1,2) (2,3) (1,3) (1,4) (2,4) (3,4).
  static std::pair<int, int> InputsOf(int mode) {
    static constexpr std::pair<int, int> kInputs[] = {{1, 2}, {2, 3}, {1, 3}, {1, 4}, {2, 4}, {3, 4}};
    return kInputs[mode - 1];
  }

 private slots:
  void enter_moves_from_first_input_to_second_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    for (int mode = 1; mode <= 6; ++mode) QTest::addRow("mode %d", mode) << mode << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("mode 1 shift") << 1 << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("mode 2 ctrl") << 2 << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("mode 6 alt") << 6 << Qt::Key_Return << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("mode 4 keypad") << 4 << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
  }

  void enter_moves_from_first_input_to_second() {
    QFETCH(int, mode);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const auto [first, second] = InputsOf(mode);
    if (mode != 1) Click(Mode(mode));
    QCOMPARE(Focused(), Edit(first));

    // The second input holds text, to see it selected on arrival.
    Click(Edit(second));
    Type("42");
    Click(Edit(first));
    QSignalSpy returnPressed(Edit(first), &QLineEdit::returnPressed);
    Key(key, modifiers);
    QCOMPARE(Focused(), Edit(second));
    QCOMPARE(Edit(second)->selectedText(), QStringLiteral("42"));
    QCOMPARE(returnPressed.count(), 0);  // consumed before the edit saw it
    QCOMPARE(Mode(), mode);
  }

  void enter_elsewhere_is_only_consumed_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("second input") << 2 << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("first output") << 3 << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("second output") << 4 << Qt::Key_Return << Qt::KeyboardModifiers();
    // Nothing moves the focus here, so only the release can select.
    QTest::newRow("second input, keypad") << 2 << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("first output, keypad") << 3 << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
  }

  void enter_elsewhere_is_only_consumed() {
    QFETCH(int, edit);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Rate20ThenBackToTtc();
    Type("120");
    Click(Edit(edit));
    Key(Qt::Key_End);  // caret at the end, nothing selected
    QVERIFY(!Edit(edit)->hasSelectedText());
    const QString texts = Texts();
    QSignalSpy returnPressed(Edit(edit), &QLineEdit::returnPressed);

    Key(key, modifiers);
    QCOMPARE(Focused(), Edit(edit));
    QCOMPARE(Texts(), texts);
    QCOMPARE(returnPressed.count(), 0);
    QVERIFY(Window().isVisible());
    // Releasing Enter selects the focused field's whole text.
    QCOMPARE(Edit(edit)->selectedText(), Edit(edit)->text());
  }

  void tab_walks_edits_then_selected_button_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 1") << 1;
    QTest::newRow("mode 5") << 5;
  }

  void tab_walks_edits_then_selected_button() {
    QFETCH(int, mode);
    if (mode != 1) Click(Mode(mode));
    Click(Edit(1));
    const QList<QWidget*> cycle{Edit(2), Edit(3), Edit(4), Mode(mode), Edit(1)};
    for (QWidget* next : cycle) {
      Key(Qt::Key_Tab);
      QCOMPARE(Focused(), next);
    }
    for (auto it = cycle.rbegin() + 1; it != cycle.rend(); ++it) {
      Key(Qt::Key_Tab, Qt::ShiftModifier);
      QCOMPARE(Focused(), *it);
    }
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), Edit(1));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), Mode(mode));
    QCOMPARE(Mode(), mode);
  }

  void arrows_move_between_mode_buttons_without_selecting_data() {
    QTest::addColumn<QList<int>>("keys");  // Qt::Key values
    QTest::addColumn<int>("focused");       // mode button with the focus after
    QTest::newRow("right") << QList<int>{Qt::Key_Right} << 2;
    QTest::newRow("down down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 3;
    QTest::newRow("left wraps") << QList<int>{Qt::Key_Left} << 6;
    QTest::newRow("up then right") << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Right} << 6;
    QTest::newRow("around") << QList<int>(6, Qt::Key_Right) << 1;
  }

  void arrows_move_between_mode_buttons_without_selecting() {
    QFETCH(QList<int>, keys);
    QFETCH(int, focused);
    Type("120");
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), Mode(1));
    for (int key : keys) Key(static_cast<Qt::Key>(key));
    QCOMPARE(Focused(), Mode(focused));
    QCOMPARE(Mode(), 1);
    QVERIFY(Mode(1)->isChecked());
    QCOMPARE(Edit(1)->text(), QStringLiteral("120"));
    // Only the selected button is a tab stop: Tab and Shift+Tab leave the
    // group from the focused button, and coming back from either side lands
    // on the selected button.
    Key(Qt::Key_Tab);
    QCOMPARE(Focused(), Edit(1));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), Mode(1));
    for (int key : keys) Key(static_cast<Qt::Key>(key));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), Edit(4));
    Key(Qt::Key_Tab);
    QCOMPARE(Focused(), Mode(1));
    for (int key : keys) Key(static_cast<Qt::Key>(key));
    Click(Edit(4));
    Key(Qt::Key_Tab);
    QCOMPARE(Focused(), Mode(1));
    // So Space there keeps the mode and the fields.
    Key(Qt::Key_Space);
    QCOMPARE(Mode(), 1);
    QCOMPARE(Edit(1)->text(), QStringLiteral("120"));
  }

  void focus_selects_whole_text_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("selected");
    QTest::newRow("tab") << "tab" << true;
    QTest::newRow("backtab") << "backtab" << true;
    QTest::newRow("code") << "code" << true;
    QTest::newRow("click") << "click" << true;
    QTest::newRow("second click") << "second click" << false;
    QTest::newRow("press only") << "press only" << false;
  }

  void focus_selects_whole_text() {
    QFETCH(QString, how);
    QFETCH(bool, selected);
    Key(Qt::Key_Return);
    Type("5,5");
    Key(Qt::Key_End);
    Key(Qt::Key_Left, Qt::ShiftModifier);  // a partial selection to replace
    Click(Edit(1));
    QLineEdit* rate = Edit(2);
    if (how == "tab") {
      Key(Qt::Key_Tab);
    } else if (how == "backtab") {
      Click(Edit(3));
      Key(Qt::Key_Tab, Qt::ShiftModifier);
    } else if (how == "code") {
      rate->setFocus();
    } else if (how == "click") {
      Click(rate);
    } else if (how == "second click") {
      Click(rate);
      Click(rate);  // the field already had the focus: the caret moves
    } else {
      QTest::mousePress(rate, Qt::LeftButton);
    }
    QCOMPARE(Focused(), rate);
    QCOMPARE(rate->selectedText(), selected ? QStringLiteral("5,5") : QString());
    if (how == "press only") {
      QTest::mouseRelease(rate, Qt::LeftButton);
      QCOMPARE(rate->selectedText(), QStringLiteral("5,5"));
    }
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
