// The fields' paste policy alone, on a plain QLineEdit that takes it as an
// event filter: each way of pasting keeps the first line, as one undo step,
// and a paste without a first line changes nothing; a drop that keeps part
// of its text is a copy.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "paste_ways.h"
#include "ui/tva_controls.h"
#include "window_fixture.h"

class FirstLinePasteTest : public QObject {
  Q_OBJECT

  // Pastes `text` into the edit at its caret the way `how` says.
  void Paste(const QString& how, const QString& text) {
    const QPoint caret = edit_->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    if (how == "middle click") {
      QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
      QTest::mouseClick(edit_, Qt::MiddleButton, Qt::NoModifier, caret);
    } else if (how == "drop") {
      tva_test::DropText(edit_, caret, text);
    } else if (how == "menu") {
      QGuiApplication::clipboard()->setText(text);
      QMenu* menu = tva_test::OpenContextMenu(edit_, QContextMenuEvent::Keyboard, caret);
      QVERIFY(menu != nullptr);
      QAction* paste = tva_test::PasteItem(*menu);
      QVERIFY(paste != nullptr);
      paste->trigger();
      menu->close();
      TVA_QTRY(QTRY_VERIFY(edit_->hasFocus()));
    } else {
      QGuiApplication::clipboard()->setText(text);
      if (how == "ctrl+v")
        QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
      else
        QTest::keyClick(edit_, Qt::Key_Insert, Qt::ShiftModifier);
    }
  }

 private slots:
  void init() {
    window_ = std::make_unique<QWidget>();
    edit_ = new QLineEdit(window_.get());
    (new QVBoxLayout(window_.get()))->addWidget(edit_);
    auto* paste = new tva_main::FirstLinePaste(edit_);
    paste->setParent(edit_);
    edit_->installEventFilter(paste);
    window_->show();
    window_->activateWindow();  // X11 without a window manager activates nothing by itself
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    edit_->setFocus();
    TVA_QTRY(QTRY_VERIFY(edit_->hasFocus()));
  }

  void cleanup() { window_.reset(); }

  void keeps_the_first_line_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");  // after typing 1 then pasting
    for (const QString& how : tva_test::PasteWays()) {
      QTest::addRow("%s, a cell", qPrintable(how)) << how << "20\r\n" << "120";
      QTest::addRow("%s, two lines", qPrintable(how)) << how << "2,5\n7" << "12,5";
      QTest::addRow("%s, one line", qPrintable(how)) << how << "25" << "125";
      QTest::addRow("%s, an empty first line", qPrintable(how)) << how << "\n20" << "1";
    }
  }

  void keeps_the_first_line() {
    QFETCH(QString, how);
    QFETCH(QString, pasted);
    QFETCH(QString, text);
    QTest::keyClicks(edit_, QStringLiteral("1"));
    Paste(how, pasted);
    QCOMPARE(edit_->text(), text);
    QCOMPARE(edit_->cursorPosition(), text.size());
  }

  void paste_is_one_undo_step_data() {
    QTest::addColumn<QString>("how");
    for (const QString& how : tva_test::PasteWays()) {
      if (how != "drop") QTest::newRow(qPrintable(how)) << how;  // a drop is QLineEdit's own
    }
  }

  void paste_is_one_undo_step() {
    QFETCH(QString, how);
    QTest::keyClicks(edit_, QStringLiteral("1"));
    Paste(how, QStringLiteral("20\n"));
    QTest::keyClicks(edit_, QStringLiteral("3"));
    QCOMPARE(edit_->text(), QStringLiteral("1203"));
    edit_->undo();
    QCOMPARE(edit_->text(), QStringLiteral("120"));
    edit_->undo();
    QCOMPARE(edit_->text(), QStringLiteral("1"));
  }

  void empty_first_line_keeps_the_selection() {
    QTest::keyClicks(edit_, QStringLiteral("120"));
    edit_->setSelection(1, 1);
    Paste(QStringLiteral("ctrl+v"), QStringLiteral("\r\n5"));
    QCOMPARE(edit_->text(), QStringLiteral("120"));
    QCOMPARE(edit_->selectedText(), QStringLiteral("2"));
  }

  void drop_of_part_of_a_text_is_a_copy_data() {
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::DropAction>("action");  // what the source is told; Ignore: no drop
    const Qt::DropActions either = Qt::MoveAction | Qt::CopyAction;
    QTest::newRow("one line, moved") << "240" << either << Qt::MoveAction;
    QTest::newRow("a cell") << "240\n" << either << Qt::CopyAction;
    QTest::newRow("a cell, move only") << "240\n" << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
    QTest::newRow("no first line") << "\n240" << either << Qt::IgnoreAction;
  }

  void drop_of_part_of_a_text_is_a_copy() {
    QFETCH(QString, dropped);
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::DropAction, action);
    // Shift asks for a move, as a source does by default.
    const tva_test::DropAnswer answer =
        tva_test::DropText(edit_, QPoint(4, edit_->height() / 2), dropped, offered, Qt::ShiftModifier);
    QCOMPARE(answer.enterAccepted, action != Qt::IgnoreAction);
    if (answer.enterAccepted) QCOMPARE(answer.enterAction, action);
    QCOMPARE(answer.accepted, action != Qt::IgnoreAction);
    if (answer.accepted) QCOMPARE(answer.action, action);
    QCOMPARE(edit_->text(), action == Qt::IgnoreAction ? QString() : QStringLiteral("240"));
  }

  void read_only_edit_takes_no_paste_data() {
    QTest::addColumn<QString>("how");
    // A read-only edit's menu offers no paste at all.
    for (const QString& how : tva_test::PasteWays()) {
      if (how != "menu") QTest::newRow(qPrintable(how)) << how;
    }
  }

  void read_only_edit_takes_no_paste() {
    QFETCH(QString, how);
    edit_->setText(QStringLiteral("100"));
    edit_->setReadOnly(true);
    Paste(how, QStringLiteral("7\n"));
    QCOMPARE(edit_->text(), QStringLiteral("100"));
  }

 private:
  std::unique_ptr<QWidget> window_;
  QLineEdit* edit_ = nullptr;
};

QTEST_MAIN(FirstLinePasteTest)
#include "first_line_paste_test.moc"
