// The four fields on the real window: typing recomputes, colours follow the
// texts, modes give the fields their roles, switching empties them, and a
// failing handler is reported without stopping anything.
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <vector>

#include "paste_ways.h"
#include "window_fixture.h"

using tva_test::kCream;
using tva_test::kHtPink;
using tva_test::kPartTvaYellow;
using tva_test::kSilver;
using tva_test::kTtcBlue;
using tva_test::kTvaGreen;

namespace {

// Counts Recompute runs and how deeply they nest, around the real one.
int g_runs = 0;
int g_depth = 0;
int g_maxDepth = 0;
void CountingRecompute(tva::CalcMode mode, tva::FieldAccess& fields) {
  ++g_runs;
  ++g_depth;
  if (g_depth > g_maxDepth) g_maxDepth = g_depth;
  tva::Recompute(mode, fields);
  --g_depth;
}

// Fails at one nesting depth (1 for the handler of a typed key, 2 for the
// handlers of the outputs that its Recompute writes).
int g_failAtDepth = 0;
bool g_failWithNonStandard = false;
void FailingRecompute(tva::CalcMode mode, tva::FieldAccess& fields) {
  ++g_depth;
  struct Leave {
    ~Leave() { --g_depth; }
  } leave;
  if (g_depth == g_failAtDepth) {
    if (g_failWithNonStandard) throw 42;
    throw std::runtime_error("panne simulée");
  }
  tva::Recompute(mode, fields);
}

}  // namespace

class FieldsTest : public tva_test::WindowTest {
  Q_OBJECT

  // In mode 1, TTC typed past the width of its field after TVA % 20: every
  // field but TVA % holds an amount wider than itself. The user's own typing
  // scrolls as usual: the caret and the digits just typed are in view, not
  // the first ones.
  void LongAmountTyped() {
    Rate20ThenBackToTtc();
    Type("123456789012345");
    QCOMPARE(Texts(), QStringLiteral("123456789012345|20|102880657510287.500|20576131502057.500"));
    for (int n : {1, 3, 4}) QVERIFY(!FitsIn(Edit(n)));
    QVERIFY(!ShowsItsStart(Edit(1)));
  }

  // Every field that is not being edited shows where its amount begins.
  // Shown from its tail, HT 102880657510287.500 would read as a smaller
  // amount.
  void ExpectFieldsNotEditedShowTheirStart() {
    for (int n = 1; n <= 4; ++n) {
      if (Edit(n) != Focused()) QVERIFY2(ShowsItsStart(Edit(n)), qPrintable(QStringLiteral("Edit%1").arg(n)));
    }
  }

 private slots:
  void initTestCase() {
    QCOMPARE(Mode(), 0);
    QCOMPARE(tva_main::WdMain, nullptr);
    tva_main::TWdMain hidden;
    QCOMPARE(tva_main::WdMain, &hidden);
    QCOMPARE(Mode(), 0);  // only showing the window sets the mode
  }

  void starts_in_mode_1_with_focus_in_ttc() {
    QCOMPARE(Window().windowTitle(), QStringLiteral(" TVA - v.1.7 by Marelune"));
    QCOMPARE(Mode(), 1);
    QVERIFY(Mode(1)->isChecked());
    QCOMPARE(Texts(), QStringLiteral("|||"));
    QCOMPARE(Focused(), Edit(1));
  }

  void typing_ttc_digit_by_digit_recomputes_each_time() {
    Rate20ThenBackToTtc();

    Type("1");
    QCOMPARE(Texts(), QStringLiteral("1|20|0.833|0.167"));
    Type("2");
    QCOMPARE(Texts(), QStringLiteral("12|20|10.000|2.000"));

    // The last key: the outer Recompute writes HT, whose handler recomputes
    // and writes Part TVA, whose handler recomputes once more and finds
    // nothing to change. Each output changes once.
    QSignalSpy ht(Edit(3), &QLineEdit::textChanged);
    QSignalSpy part(Edit(4), &QLineEdit::textChanged);
    g_runs = g_depth = g_maxDepth = 0;
    tva_main::RecomputeFields = &CountingRecompute;
    Type("0");
    QCOMPARE(Texts(), QStringLiteral("120|20|100.000|20.000"));
    QCOMPARE(ht.count(), 1);
    QCOMPARE(part.count(), 1);
    QCOMPARE(g_runs, 3);
    QCOMPARE(g_maxDepth, 3);
    QCOMPARE(Colour(Edit(3)), kHtPink);
    QCOMPARE(Colour(Edit(4)), kPartTvaYellow);
  }

  void long_results_are_written_from_their_start() {
    // The outputs that typing wrote show where their amounts start.
    LongAmountTyped();
    ExpectFieldsNotEditedShowTheirStart();
  }

  void long_amounts_show_their_start_on_a_tab_visit() {
    // Into both outputs and on to the mode buttons: an output entered from
    // the keyboard is selected whole and shows its start.
    LongAmountTyped();
    for (int n : {2, 3, 4}) {
      Key(Qt::Key_Tab);
      QCOMPARE(Focused(), Edit(n));
      QCOMPARE(Edit(n)->selectedText(), Edit(n)->text());
      QVERIFY(ShowsItsStart(Edit(n)));
    }
    Key(Qt::Key_Tab);
    QCOMPARE(Focused(), Mode(1));
    ExpectFieldsNotEditedShowTheirStart();
  }

  void long_amounts_show_their_start_after_a_click_visit() {
    LongAmountTyped();
    for (int n : {3, 4, 2}) Click(Edit(n));
    QCOMPARE(Focused(), Edit(2));
    ExpectFieldsNotEditedShowTheirStart();
  }

  void long_amount_shows_its_start_while_the_window_is_inactive() {
    // Another window takes the focus; TTC, left with its caret at the end,
    // shows its start meanwhile, and typing goes on where it stopped.
    LongAmountTyped();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(ShowsItsStart(Edit(1)));
    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    QCOMPARE(Focused(), Edit(1));
    Type("0");
    QCOMPARE(Edit(1)->text(), QStringLiteral("1234567890123450"));
    QVERIFY(!ShowsItsStart(Edit(1)));
    Click(Edit(2));
    ExpectFieldsNotEditedShowTheirStart();
  }

  void long_amounts_show_their_start_after_an_undo() {
    // The rate taken back: the outputs keep their amounts.
    LongAmountTyped();
    Click(Edit(2));
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Texts(), QStringLiteral("123456789012345||102880657510287.500|20576131502057.500"));
    ExpectFieldsNotEditedShowTheirStart();
  }

  void long_amounts_show_their_start_after_a_mode_switch() {
    // TTC becomes an output and gets the next long result.
    LongAmountTyped();
    Click(Mode(2));
    Type("20");
    Key(Qt::Key_Return);
    Type("102880657510287.5");
    QCOMPARE(Texts(), QStringLiteral("123456789012345.000|20|102880657510287.5|20576131502057.500"));
    ExpectFieldsNotEditedShowTheirStart();
  }

  void modes_compute_their_outputs_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("texts");  // Edit1|Edit2|Edit3|Edit4 afterwards
    QTest::newRow("1 TTC 100, TVA 5,5") << 1 << "100" << "5,5" << "100|5,5|94.787|5.213";
    QTest::newRow("1 TTC 100, TVA 20") << 1 << "100" << "20" << "100|20|83.333|16.667";
    QTest::newRow("2 TVA 20, HT 100") << 2 << "20" << "100" << "120.000|20|100|20.000";
    QTest::newRow("3 TTC 3001, HT 3000") << 3 << "3001" << "3000" << "3001|0.033|3000|1.000";
    QTest::newRow("3 keeps 0120") << 3 << "0120" << "100" << "0120|20.000|100|20.000";
    QTest::newRow("4 TTC 120, Part 20") << 4 << "120" << "20" << "120|20.000|100.000|20";
    QTest::newRow("4 Part above TTC") << 4 << "100" << "150" << "100|-300.000|-50.000|150";
    QTest::newRow("5 TVA 20, Part 20") << 5 << "20" << "20" << "120.000|20|100.000|20";
    QTest::newRow("6 HT 3000, Part 1") << 6 << "3000" << "1" << "3001.000|0.033|3000|1";
    QTest::newRow("6 HT 83.333, Part 16.667") << 6 << "83.333" << "16.667" << "100.000|20.000|83.333|16.667";
  }

  void modes_compute_their_outputs() {
    QFETCH(int, mode);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, texts);
    if (mode != 1) Click(Mode(mode));
    QCOMPARE(Mode(), mode);
    Type(first.toLatin1().constData());
    Key(Qt::Key_Return);
    Type(second.toLatin1().constData());
    QCOMPARE(Texts(), texts);
    // Every field now holds text, so every field shows its label's colour.
    QCOMPARE(Colour(Edit(1)), kTtcBlue);
    QCOMPARE(Colour(Edit(2)), kTvaGreen);
    QCOMPARE(Colour(Edit(3)), kHtPink);
    QCOMPARE(Colour(Edit(4)), kPartTvaYellow);
  }

  void mode_gives_fields_their_roles_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("firstInput");
    QTest::addColumn<int>("secondInput");
    QTest::newRow("1 TTC-TVA") << 1 << 1 << 2;
    QTest::newRow("2 TVA-HT") << 2 << 2 << 3;
    QTest::newRow("3 TTC-HT") << 3 << 1 << 3;
    QTest::newRow("4 TTC-Part TVA") << 4 << 1 << 4;
    QTest::newRow("5 TVA-Part TVA") << 5 << 2 << 4;
    QTest::newRow("6 HT-Part TVA") << 6 << 3 << 4;
  }

  void mode_gives_fields_their_roles() {
    QFETCH(int, mode);
    QFETCH(int, firstInput);
    QFETCH(int, secondInput);
    // Leave a mode other than the one under test, so that it is applied.
    Click(Mode(mode == 6 ? 5 : 6));
    Click(Mode(mode));
    QCOMPARE(Mode(), mode);
    for (int n = 1; n <= 6; ++n) QCOMPARE(Mode(n)->isChecked(), n == mode);
    for (int n = 1; n <= 4; ++n) {
      const bool input = n == firstInput || n == secondInput;
      QVERIFY2(Edit(n)->text().isEmpty(), qPrintable(QStringLiteral("Edit%1").arg(n)));
      QCOMPARE(Edit(n)->isReadOnly(), !input);
      QCOMPARE(Colour(Edit(n)), input ? kCream : kSilver);
      // An input shows the hand; an output the edit's own text cursor.
      QCOMPARE(Edit(n)->cursor().shape(), input ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
    QCOMPARE(Focused(), Edit(firstInput));
  }

  void mode_switch_empties_filled_fields_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("bySpace");
    for (int from = 1; from <= 6; ++from) {
      const int to = from % 6 + 1;
      QTest::addRow("click %d to %d", from, to) << from << to << false;
      QTest::addRow("space %d to %d", from, to) << from << to << true;
    }
  }

  void mode_switch_empties_filled_fields() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, bySpace);
    if (from != 1) Click(Mode(from));
    Type("120");
    Key(Qt::Key_Return);
    Type("20");
    for (int n = 1; n <= 4; ++n) QVERIFY(!Edit(n)->text().isEmpty());

    // Every text the four fields take during the switch.
    std::vector<std::unique_ptr<QSignalSpy>> written;
    for (int n = 1; n <= 4; ++n) written.push_back(std::make_unique<QSignalSpy>(Edit(n), &QLineEdit::textChanged));
    if (bySpace) {
      // From Part TVA, Tab reaches the selected button; the arrows walk
      // the group without selecting, Space selects.
      Click(Edit(4));
      Key(Qt::Key_Tab);
      QCOMPARE(Focused(), Mode(from));
      for (int n = from; n != to; n = n % 6 + 1) Key(Qt::Key_Right);
      QCOMPARE(Focused(), Mode(to));
      QCOMPARE(Mode(), from);
      Key(Qt::Key_Space);
    } else {
      Click(Mode(to));
    }
    QCOMPARE(Mode(), to);
    QCOMPARE(Texts(), QStringLiteral("|||"));
    // Each field was emptied once and nothing was computed in between.
    for (const auto& spy : written) {
      QCOMPARE(spy->count(), 1);
      QCOMPARE(spy->at(0).at(0).toString(), QString());
    }
    QVERIFY(tva_test::g_reports.empty());
  }

  void clicking_the_selected_button_changes_nothing() {
    Rate20ThenBackToTtc();
    Type("120");
    QSignalSpy changes(Edit(3), &QLineEdit::textChanged);
    Click(Mode(1));
    QCOMPARE(Mode(), 1);
    QVERIFY(Mode(1)->isChecked());
    QCOMPARE(Texts(), QStringLiteral("120|20|100.000|20.000"));
    QCOMPARE(changes.count(), 0);
  }

  void input_without_value_leaves_outputs_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("keys");  // typed over the field's selected text
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QColor>("colour");
    // "\b" is Backspace.
    QTest::newRow("rate deleted") << 2 << "\b" << "120||100.000|20.000" << kCream;
    QTest::newRow("12a") << 1 << "12a" << "12a|20|10.000|2.000" << kTtcBlue;
    QTest::newRow("two separators") << 1 << "1.2.3" << "1.2.3|20|1.000|0.200" << kTtcBlue;
    QTest::newRow("zero rate") << 2 << "0" << "120|0|100.000|20.000" << kTvaGreen;
  }

  void input_without_value_leaves_outputs() {
    QFETCH(int, edit);
    QFETCH(QString, keys);
    QFETCH(QString, texts);
    QFETCH(QColor, colour);
    Rate20ThenBackToTtc();
    Type("120");
    Click(Edit(edit == 1 ? 2 : 1));
    Click(Edit(edit));  // the click that brings the focus selects the text
    QCOMPARE(Edit(edit)->selectedText(), Edit(edit)->text());
    Type(keys.toLatin1().constData());
    QCOMPARE(Texts(), texts);
    QCOMPARE(Colour(Edit(edit)), colour);
  }

  void mode_4_with_equal_amounts_has_no_rate() {
    Click(Mode(4));
    Type("100");
    Key(Qt::Key_Return);
    Type("10");
    QCOMPARE(Texts(), QStringLiteral("100|11.111|90.000|10"));
    Type("0");
    // HT = 0 is written; the rate would divide by zero and is emptied.
    QCOMPARE(Texts(), QStringLiteral("100||0.000|100"));
    QCOMPARE(Colour(Edit(2)), kSilver);  // an empty output, as after a mode switch
    QCOMPARE(Colour(Edit(3)), kHtPink);
    QVERIFY(tva_test::g_reports.empty());
    // Still usable.
    Key(Qt::Key_Backspace);
    QCOMPARE(Texts(), QStringLiteral("100|11.111|90.000|10"));
    QCOMPARE(Colour(Edit(2)), kTvaGreen);
  }

  void mode_switch_forgets_every_fields_undo_history_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<int>("typedIn");    // a mode where the field is an input
    QTest::addColumn<int>("undoneIn");   // another such mode
    QTest::newRow("TTC") << 1 << 1 << 3;
    QTest::newRow("TVA %") << 2 << 2 << 5;
    QTest::newRow("HT") << 3 << 6 << 2;
    QTest::newRow("Part TVA") << 4 << 4 << 6;
  }

  void mode_switch_forgets_every_fields_undo_history() {
    // The field was already empty at the switches, so no switch emptied it:
    // Ctrl+Z must still not bring back what was typed two modes ago.
    QFETCH(int, edit);
    QFETCH(int, typedIn);
    QFETCH(int, undoneIn);
    if (typedIn != 1) Click(Mode(typedIn));
    Click(Edit(edit));
    Type("75");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    QVERIFY(Edit(edit)->isUndoAvailable());
    Click(Mode(typedIn == 5 ? 1 : 5));
    for (int n = 1; n <= 4; ++n) QVERIFY2(!Edit(n)->isUndoAvailable(), qPrintable(QStringLiteral("Edit%1").arg(n)));
    Click(Mode(undoneIn));
    Click(Edit(edit));
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Texts(), QStringLiteral("|||"));
  }

  void field_access_raises_change_only_for_a_different_text() {
    tva_main::FieldModel& fields = Window().Fields();
    QSignalSpy changes(Edit(4), &QLineEdit::textChanged);
    QVERIFY(Edit(4)->isReadOnly());

    fields.SetText(tva::AmountField::PartTva, "7");
    // The handler ran before SetText returned: colour already set.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(Colour(Edit(4)), kPartTvaYellow);
    fields.SetText(tva::AmountField::PartTva, "7");
    QCOMPARE(changes.count(), 1);

    // Texts are UTF-8 bytes, both ways.
    fields.SetText(tva::AmountField::PartTva, "12\xE2\x82\xAC");
    QCOMPARE(Edit(4)->text(), QStringLiteral("12\u20AC"));
    QCOMPARE(fields.GetText(tva::AmountField::PartTva), std::string("12\xE2\x82\xAC"));
    QCOMPARE(changes.count(), 2);

    // No length limit on a field.
    const std::string longText(40000, '9');
    fields.SetText(tva::AmountField::Ttc, longText);
    QCOMPARE(fields.GetText(tva::AmountField::Ttc), longText);
  }

  void failing_handler_is_reported_and_typing_goes_on_data() {
    QTest::addColumn<int>("failAtDepth");
    QTest::addColumn<bool>("nonStandard");
    QTest::addColumn<int>("reports");
    QTest::addColumn<QString>("texts");
    // The typed key's own handler fails: nothing is computed.
    QTest::newRow("typed field") << 1 << false << 1 << "120|20|10.000|2.000";
    QTest::newRow("typed field, not std::exception") << 1 << true << 1 << "120|20|10.000|2.000";
    // The outputs' nested handlers fail: each is reported, and the outer
    // Recompute that set their texts carries on and writes both.
    QTest::newRow("nested outputs") << 2 << false << 2 << "120|20|100.000|20.000";
  }

  void failing_handler_is_reported_and_typing_goes_on() {
    QFETCH(int, failAtDepth);
    QFETCH(bool, nonStandard);
    QFETCH(int, reports);
    QFETCH(QString, texts);
    Rate20ThenBackToTtc();
    Type("12");
    QCOMPARE(Texts(), QStringLiteral("12|20|10.000|2.000"));

    g_depth = 0;
    g_failAtDepth = failAtDepth;
    g_failWithNonStandard = nonStandard;
    tva_main::RecomputeFields = &FailingRecompute;
    Type("0");
    QCOMPARE(static_cast<int>(tva_test::g_reports.size()), reports);
    QCOMPARE(QString::fromStdString(tva_test::g_reports.front()),
             nonStandard ? QStringLiteral("Erreur inconnue") : QStringLiteral("panne simulée"));
    QCOMPARE(Texts(), texts);
    QCOMPARE(Colour(Edit(1)), kTtcBlue);  // recoloured before the failure

    // The window goes on working.
    tva_main::RecomputeFields = &tva::Recompute;
    Key(Qt::Key_Backspace);
    QCOMPARE(Texts(), QStringLiteral("12|20|10.000|2.000"));
  }

  void default_report_is_an_error_dialog() {
    tva_main::ReportError = tva_test::WindowTest::DefaultReport();
    g_depth = 0;
    g_failAtDepth = 1;
    g_failWithNonStandard = false;
    tva_main::RecomputeFields = &FailingRecompute;

    // The dialog runs its own loop; a timer inside it reads and closes it.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        icon = box->icon();
        text = box->text();
        box->accept();
      }
    });
    closer.start(10);
    Type("5");
    closer.stop();
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(text, QStringLiteral("panne simulée"));
    QCOMPARE(Edit(1)->text(), QStringLiteral("5"));
    tva_main::RecomputeFields = &tva::Recompute;
    TVA_QTRY(QTRY_COMPARE(QApplication::activeWindow(), &Window()));
    Type("5");
    QCOMPARE(Edit(1)->text(), QStringLiteral("55"));
  }

  void window_back_gives_the_caret_back_to_its_own_text_data() {
    QTest::addColumn<int>("field");         // the field that has the focus
    QTest::addColumn<QString>("dropped");   // dropped into TTC from elsewhere meanwhile
    QTest::addColumn<QString>("selection");  // selected in the field once back
    QTest::addColumn<int>("caret");
    // 120 in TTC, its last digit selected from the right: the caret at 2.
    QTest::newRow("TTC, nothing changed") << 1 << "" << "0" << 2;
    QTest::newRow("TTC, a drop into it") << 1 << "45\n" << "" << 0;
    // HT 100.000, its last digit selected the same way.
    QTest::newRow("HT, nothing changed") << 3 << "" << "0" << 6;
    QTest::newRow("HT, a new result") << 3 << "45\n" << "" << 0;
  }

  void window_back_gives_the_caret_back_to_its_own_text() {
    // Another window takes the focus and gives it back. The field shows its
    // start meanwhile; back, it has its caret and selection as the user left
    // them, unless its text changed meanwhile: then there is nothing to give
    // back, and it stays as it was shown, from its start.
    QFETCH(int, field);
    QFETCH(QString, dropped);
    QFETCH(QString, selection);
    QFETCH(int, caret);
    Rate20ThenBackToTtc();
    Type("120");
    for (int n = 1; n < field; ++n) Key(Qt::Key_Tab);
    QCOMPARE(Focused(), Edit(field));
    Key(Qt::Key_End);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    if (!dropped.isEmpty()) {
      QVERIFY(tva_test::DropText(Edit(1), QPoint(2, Edit(1)->height() / 2), dropped).accepted);
      QCOMPARE(Texts(), QStringLiteral("45120|20|37600.000|7520.000"));
    }
    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    QCOMPARE(Focused(), Edit(field));
    QCOMPARE(Edit(field)->selectedText(), selection);
    QCOMPARE(Edit(field)->cursorPosition(), caret);
  }
};

QTEST_MAIN(FieldsTest)
#include "fields_test.moc"
