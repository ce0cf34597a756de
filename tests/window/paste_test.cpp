// What a field keeps of a paste: the text before the first line break,
// whichever way it arrives (the paste keys, the context menu, the X11
// selection, a drop), and all of a long single line.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include "ui/tva_controls.h"
#include "window_fixture.h"

class PasteTest : public tva_test::WindowTest {
  Q_OBJECT

  // Mode 1 with TVA % 20, the focus back in TTC.
  void RateThenTtc() {
    Key(Qt::Key_Return);
    Type("20");
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), Edit(1));
  }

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
      QMimeData dropped;
      dropped.setText(text);
      QDragEnterEvent enter(caret, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(edit, &enter);
      QDropEvent drop(caret, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(edit, &drop);
      QCOMPARE(drop.isAccepted(), !edit->isReadOnly());
      return;
    }
    QGuiApplication::clipboard()->setText(text);
    if (how == "ctrl+v") {
      Key(Qt::Key_V, Qt::ControlModifier);
    } else if (how == "shift+insert") {
      Key(Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == "menu") {
      QContextMenuEvent request(QContextMenuEvent::Keyboard, caret, edit->mapToGlobal(caret));
      QApplication::sendEvent(edit, &request);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      QAction* paste = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->text().contains(QStringLiteral("Paste"))) paste = action;
      }
      // A read-only field's menu offers no paste at all.
      QCOMPARE(paste != nullptr, !edit->isReadOnly());
      if (paste != nullptr) {
        QVERIFY(paste->isEnabled());
        paste->trigger();
      }
      menu->close();
    } else {
      QFAIL("unknown way of pasting");
    }
  }

  static QStringList Ways() {
    QStringList ways{"ctrl+v", "shift+insert", "menu", "drop"};
    if (QGuiApplication::clipboard()->supportsSelection()) ways << "middle click";
    return ways;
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
    for (const QString& how : Ways()) {
      for (const Case& c : cases) QTest::addRow("%s, %s", qPrintable(how), c.name) << how << c.pasted << c.ttc << c.ht;
    }
  }

  void paste_keeps_the_first_line() {
    QFETCH(QString, how);
    QFETCH(QString, pasted);
    QFETCH(QString, ttc);
    QFETCH(QString, ht);
    RateThenTtc();
    Paste(how, pasted);
    QCOMPARE(Edit(1)->text(), ttc);
    QCOMPARE(Edit(3)->text(), ht);
  }

  void paste_goes_in_at_the_caret_data() {
    QTest::addColumn<QString>("how");
    for (const QString& how : Ways()) QTest::newRow(qPrintable(how)) << how;
  }

  void paste_goes_in_at_the_caret() {
    QFETCH(QString, how);
    RateThenTtc();
    Type("16");
    Key(Qt::Key_Left);
    Paste(how, QStringLiteral("2\n9"));
    QCOMPARE(Edit(1)->text(), QStringLiteral("126"));
    QCOMPARE(Edit(3)->text(), QStringLiteral("105.000"));
  }

  void read_only_field_takes_no_paste_data() { paste_goes_in_at_the_caret_data(); }

  void read_only_field_takes_no_paste() {
    QFETCH(QString, how);
    RateThenTtc();
    Type("120");
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    QCOMPARE(Focused(), Edit(3));
    Paste(how, QStringLiteral("7\n"));
    QCOMPARE(Texts(), QStringLiteral("120|20|100.000|20.000"));
  }

  void long_line_is_kept_whole() {
    // Past QLineEdit's default limit of 32767 characters.
    RateThenTtc();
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
