// What a field keeps of a paste: the text before the first line break,
// whichever way it arrives (the paste keys, the context menu, the X11
// selection, a drop), and all of a long single line; a paste is one undo
// step; a drop from elsewhere never has its source delete what the field
// did not take; a double click copies the whole amount.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include "paste_ways.h"
#include "ui/tva_controls.h"
#include "window_fixture.h"

class PasteTest : public tva_test::WindowTest {
  Q_OBJECT

  // Pastes `text` into the focused field at its caret the way `how` says.
  void Paste(const QString& how, const QString& text) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(Focused());
    QVERIFY(edit != nullptr);
    const QPoint caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    if (how == "middle click") {
      QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
      QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, caret);
      return;
    }
    if (how == "drop") {
      QCOMPARE(tva_test::DropText(edit, caret, text).accepted,
               !edit->isReadOnly() && !tva_main::FirstLine(text).isEmpty());
      return;
    }
    QGuiApplication::clipboard()->setText(text);
    if (how == "ctrl+v") {
      Key(Qt::Key_V, Qt::ControlModifier);
    } else if (how == "shift+insert") {
      Key(Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == "menu") {
      QMenu* menu = tva_test::OpenContextMenu(edit, QContextMenuEvent::Keyboard, caret);
      QVERIFY(menu != nullptr);
      QAction* paste = tva_test::PasteItem(*menu);
      // A read-only field's menu offers no paste at all.
      QCOMPARE(paste != nullptr, !edit->isReadOnly());
      if (paste != nullptr) {
        QVERIFY(paste->isEnabled());
        paste->trigger();
      }
      menu->close();
      // The field gets the focus back once the window is active again.
      TVA_QTRY(QTRY_COMPARE(Focused(), edit));
    } else {
      QFAIL("unknown way of pasting");
    }
  }

 private slots:
  void paste_keeps_the_first_line_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("ttc");
    QTest::addColumn<QString>("ht");
    struct Case {
      const char* name;
      QString pasted, ttc, ht;
    };
    const Case cases[] = {
        {"a spreadsheet cell", QStringLiteral("120\n"), QStringLiteral("120"), QStringLiteral("100.000")},
        {"a Windows line end", QStringLiteral("120\r\n"), QStringLiteral("120"), QStringLiteral("100.000")},
        {"two lines", QStringLiteral("12,5\n7\n"), QStringLiteral("12,5"), QStringLiteral("10.417")},
        {"a Unicode line separator", QStringLiteral("60\u20289"), QStringLiteral("60"), QStringLiteral("50.000")},
        {"an empty first line", QStringLiteral("\n120"), QString(), QString()},
        {"one line", QStringLiteral("240"), QStringLiteral("240"), QStringLiteral("200.000")},
    };
    for (const QString& how : tva_test::PasteWays()) {
      for (const Case& c : cases) QTest::addRow("%s, %s", qPrintable(how), c.name) << how << c.pasted << c.ttc << c.ht;
    }
  }

  void paste_keeps_the_first_line() {
    QFETCH(QString, how);
    QFETCH(QString, pasted);
    QFETCH(QString, ttc);
    QFETCH(QString, ht);
    Rate20ThenBackToTtc();
    Paste(how, pasted);
    QCOMPARE(Edit(1)->text(), ttc);
    QCOMPARE(Edit(3)->text(), ht);
  }

  void paste_goes_in_at_the_caret_data() {
    QTest::addColumn<QString>("how");
    for (const QString& how : tva_test::PasteWays()) QTest::newRow(qPrintable(how)) << how;
  }

  void paste_goes_in_at_the_caret() {
    QFETCH(QString, how);
    Rate20ThenBackToTtc();
    Type("16");
    Key(Qt::Key_Left);
    Paste(how, QStringLiteral("2\n9"));
    QCOMPARE(Edit(1)->text(), QStringLiteral("126"));
    QCOMPARE(Edit(3)->text(), QStringLiteral("105.000"));
  }

  void menu_paste_lands_where_a_user_expects_data() {
    QTest::addColumn<bool>("tabAway");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("ttc");
    // A field that is not being edited keeps its caret at its start, to
    // show the first digit; a paste from its menu goes after the amount.
    QTest::newRow("field without the focus") << true << false << "120555";
    QTest::newRow("field without the focus, all selected") << true << true << "555";
    // A field being edited pastes at its caret or over its selection.
    QTest::newRow("focused, caret at the end") << false << false << "120555";
    QTest::newRow("focused, all selected") << false << true << "555";
  }

  void menu_paste_lands_where_a_user_expects() {
    QFETCH(bool, tabAway);
    QFETCH(bool, selectAll);
    QFETCH(QString, ttc);
    Rate20ThenBackToTtc();
    Type("120");
    if (selectAll) Key(Qt::Key_A, Qt::ControlModifier);
    if (tabAway) {
      Key(Qt::Key_Tab);
      QCOMPARE(Focused(), Edit(2));
      // Selected while another field has the focus, as a program (or a
      // screen reader) may select it.
      if (selectAll) Edit(1)->selectAll();
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("555"));
    // A right click right of the text, as a user opens the menu: the press
    // gives the field the focus, then the menu is asked for.
    const QPoint at(Edit(1)->width() - 6, Edit(1)->height() / 2);
    QTest::mousePress(Edit(1), Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(Focused(), Edit(1));
    QMenu* menu = tva_test::OpenContextMenu(Edit(1), QContextMenuEvent::Mouse, at);
    QVERIFY(menu != nullptr);
    QAction* paste = tva_test::PasteItem(*menu);
    QVERIFY(paste != nullptr);
    paste->trigger();
    menu->close();
    QCOMPARE(Edit(1)->text(), ttc);
    QCOMPARE(Edit(3)->text(), ttc == "555" ? QStringLiteral("462.500") : QStringLiteral("100462.500"));
  }

  void read_only_field_takes_no_paste_data() { paste_goes_in_at_the_caret_data(); }

  void read_only_field_takes_no_paste() {
    QFETCH(QString, how);
    Rate20ThenBackToTtc();
    Type("120");
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    QCOMPARE(Focused(), Edit(3));
    Paste(how, QStringLiteral("7\n"));
    QCOMPARE(Texts(), QStringLiteral("120|20|100.000|20.000"));
  }

  void paste_is_one_undo_step_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("pasted");
    for (const QString& how : tva_test::PasteWays()) {
      if (how == "drop") continue;  // a drop is QLineEdit's own, caret and all
      QTest::addRow("%s, one line", qPrintable(how)) << how << QStringLiteral("20");
      QTest::addRow("%s, a cell", qPrintable(how)) << how << QStringLiteral("20\r\n");
    }
  }

  void paste_is_one_undo_step() {
    // As QLineEdit's own paste: the typing before it and after it are steps
    // of their own.
    QFETCH(QString, how);
    QFETCH(QString, pasted);
    Rate20ThenBackToTtc();
    Type("1");
    Paste(how, pasted);
    QCOMPARE(Edit(1)->text(), QStringLiteral("120"));
    Type("3");
    QCOMPARE(Edit(1)->text(), QStringLiteral("1203"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Edit(1)->text(), QStringLiteral("120"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Edit(1)->text(), QStringLiteral("1"));
    QCOMPARE(Edit(3)->text(), QStringLiteral("0.833"));
    // Over a selection: the undo gives the selected text back. (The middle
    // button's press puts the caret where it is: there is no selection.)
    if (how == "middle click") return;
    Key(Qt::Key_A, Qt::ControlModifier);
    Paste(how, pasted);
    QCOMPARE(Edit(1)->text(), QStringLiteral("20"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Edit(1)->text(), QStringLiteral("1"));
  }

  void paste_without_a_first_line_changes_nothing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("pasted");
    for (const QString& how : tva_test::PasteWays()) {
      QTest::addRow("%s, an empty first line", qPrintable(how)) << how << QStringLiteral("\n120");
      QTest::addRow("%s, a Windows line end", qPrintable(how)) << how << QStringLiteral("\r\n");
    }
  }

  void paste_without_a_first_line_changes_nothing() {
    // Not even the selection it would have replaced goes away.
    QFETCH(QString, how);
    QFETCH(QString, pasted);
    Rate20ThenBackToTtc();
    Type("120");
    Key(Qt::Key_Left);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(Edit(1)->selectedText(), QStringLiteral("2"));
    Paste(how, pasted);
    QCOMPARE(Texts(), QStringLiteral("120|20|100.000|20.000"));
    if (how != "middle click") QCOMPARE(Edit(1)->selectedText(), QStringLiteral("2"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Edit(1)->text(), QString());  // the typing is still one step
  }

  void middle_click_that_brings_the_focus_only_pastes() {
    // The left click after it puts the caret where it is, as in a field
    // that already had the focus.
    if (!QGuiApplication::clipboard()->supportsSelection()) QSKIP("no X11 selection here");
    Rate20ThenBackToTtc();
    Type("120");
    QGuiApplication::clipboard()->setText(QStringLiteral("5\n"), QClipboard::Selection);
    const QPoint start(2, Edit(2)->height() / 2);
    QTest::mouseClick(Edit(2), Qt::MiddleButton, Qt::NoModifier, start);
    QCOMPARE(Focused(), Edit(2));
    QCOMPARE(Edit(2)->text(), QStringLiteral("520"));
    QTest::mouseClick(Edit(2), Qt::LeftButton, Qt::NoModifier, start);
    QCOMPARE(Edit(2)->selectedText(), QString());
    QCOMPARE(Edit(2)->cursorPosition(), 0);
  }

  void drop_from_elsewhere_is_never_a_move_data() {
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<QString>("ttc");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Qt::DropAction>("action");  // what the source is told
    const Qt::DropActions either = Qt::MoveAction | Qt::CopyAction;
    // Text taken whole may be moved: the source deletes what the field holds.
    QTest::newRow("one line") << "240" << either << "240" << true << Qt::MoveAction;
    // Only its first line: the source must keep its text.
    QTest::newRow("a cell") << "120\n" << either << "120" << true << Qt::CopyAction;
    QTest::newRow("two lines") << "12\n7" << either << "12" << true << Qt::CopyAction;
    QTest::newRow("a cell, move only") << "120\n" << Qt::DropActions(Qt::MoveAction) << "" << false
                                       << Qt::IgnoreAction;
    // Nothing at all: no drop.
    QTest::newRow("an empty first line") << "\n120" << either << "" << false << Qt::IgnoreAction;
    QTest::newRow("a line end") << "\r\n" << either << "" << false << Qt::IgnoreAction;
  }

  void drop_from_elsewhere_is_never_a_move() {
    QFETCH(QString, dropped);
    QFETCH(Qt::DropActions, offered);
    QFETCH(QString, ttc);
    QFETCH(bool, accepted);
    QFETCH(Qt::DropAction, action);
    Rate20ThenBackToTtc();
    QMimeData data;
    data.setText(dropped);
    // Shift asks for a move, as a source does by default.
    const QPoint at(10, Edit(1)->height() / 2);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(Edit(1), &enter);
    // What the source shows while the text hovers, and what some sources
    // act on.
    QCOMPARE(enter.isAccepted(), accepted);
    if (accepted) QCOMPARE(enter.dropAction(), action);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(drop.source(), nullptr);  // from another program
    QApplication::sendEvent(Edit(1), &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    if (accepted) QCOMPARE(drop.dropAction(), action);
    QCOMPARE(Edit(1)->text(), ttc);
  }

  void long_drop_into_a_field_without_focus_shows_its_start() {
    // A drop leaves the focus in TVA %; TTC, not being edited, shows the
    // amount from its first digit, not from where the drop left its caret.
    Rate20ThenBackToTtc();
    Key(Qt::Key_Return);
    QCOMPARE(Focused(), Edit(2));
    QMimeData data;
    data.setText(QStringLiteral("123456789012345\n"));
    const QPoint at(10, Edit(1)->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit(1), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit(1), &drop);
    QCOMPARE(Edit(1)->text(), QStringLiteral("123456789012345"));
    QCOMPARE(Focused(), Edit(2));
    QVERIFY(!FitsIn(Edit(1)));
    QVERIFY(ShowsItsStart(Edit(1)));
  }

  void double_click_selects_the_whole_amount_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("onDecimals");
    QTest::newRow("TTC, units") << 1 << false;
    QTest::newRow("TTC, decimals") << 1 << true;
    QTest::newRow("HT, units") << 3 << false;
    QTest::newRow("HT, decimals") << 3 << true;
  }

  void double_click_selects_the_whole_amount() {
    // A word ends at the decimal separator; an amount does not.
    QFETCH(int, edit);
    QFETCH(bool, onDecimals);
    Rate20ThenBackToTtc();
    Type("1234,56");
    QCOMPARE(Texts(), QStringLiteral("1234,56|20|1028.800|205.760"));
    QLineEdit* field = Edit(edit);
    Click(field);
    Key(Qt::Key_End);
    const int end = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    const QPoint at(onDecimals ? end - 4 : 8, field->height() / 2);
    QCOMPARE(field->cursorPositionAt(at) > 5, onDecimals);
    QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(field, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(field->selectedText(), field->text());
    // On X11 selecting copies: the middle button pastes the whole amount.
    if (QGuiApplication::clipboard()->supportsSelection())
      QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), field->text());
  }

  void long_line_is_kept_whole() {
    // Past QLineEdit's default limit of 32767 characters.
    Rate20ThenBackToTtc();
    const QString digits(40000, QLatin1Char('6'));
    Paste(QStringLiteral("ctrl+v"), digits + QLatin1Char('\n'));
    QCOMPARE(Edit(1)->text(), digits);
    QVERIFY(!Edit(3)->text().isEmpty());
    Type("0");
    QCOMPARE(Edit(1)->text().size(), digits.size() + 1);
  }
};

QTEST_MAIN(PasteTest)
#include "paste_test.moc"
