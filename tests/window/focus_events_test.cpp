// What a screen reader is told about the focus while the keyboard walks the
// mode buttons, and about the caret of the fields. Qt sends each
// accessibility event to the platform's bridge (AT-SPI on Linux); a bridge
// of our own, linked into this program, records the Focus events in its
// place, each with the widget that has the focus when it arrives, and the
// caret moves.
#include <QAccessible>
#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QtPlugin>

#include "window_fixture.h"

namespace {

struct FocusEvent {
  QObject* named;     // what the event tells the screen reader has the focus
  QWidget* focused;   // what has it
};

struct CaretEvent {
  QObject* field;
  int position;
};

std::vector<FocusEvent> g_focusEvents;
std::vector<CaretEvent> g_caretEvents;

class FocusRecorder : public QAccessibleBridge {
 public:
  void setRootObject(QAccessibleInterface*) override {}
  void notifyAccessibilityUpdate(QAccessibleEvent* event) override {
    // Qt 6.4 hands an event to the installed update handler only while a
    // screen reader listens, which this platform never says (Qt 6.8 always
    // does); the recorder then hands it on in Qt's place. An event that
    // reaches it while no handler is installed is one that the handler
    // passed on to the screen reader.
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(handler);
    if (handler != nullptr) {
      handler(event);
      return;
    }
    if (event->type() == QAccessible::Focus) g_focusEvents.push_back({event->object(), QApplication::focusWidget()});
    if (event->type() == QAccessible::TextCaretMoved)
      g_caretEvents.push_back({event->object(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()});
  }
};

// An update handler installed after the program's, as another part of a
// program may install one: it counts the events and passes each on to the
// handler it replaced, as Qt asks of one.
QAccessible::UpdateHandler g_replaced = nullptr;
int g_passedOn = 0;
void CountingHandler(QAccessibleEvent* event) {
  ++g_passedOn;
  g_replaced(event);
}

}  // namespace

class FocusRecorderPlugin : public QAccessibleBridgePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "focus_events_test.json")

 public:
  QAccessibleBridge* create(const QString& key) override {
    if (key != QLatin1String("focus-recorder")) return nullptr;
    // Qt keeps its bridges to the end and deletes none of them; held here,
    // ours is not reported as a leak.
    recorder_ = new FocusRecorder;
    return recorder_;
  }

 private:
  static inline QAccessibleBridge* recorder_ = nullptr;
};

Q_IMPORT_PLUGIN(FocusRecorderPlugin)

class FocusEventsTest : public tva_test::WindowTest {
  Q_OBJECT

  // The object names of what the recorded events named, for messages.
  static QString Named() {
    QStringList names;
    for (const FocusEvent& event : g_focusEvents) names << (event.named ? event.named->objectName() : "(none)");
    return names.join(' ');
  }

  // The recorded caret events, as "Edit1@3", for messages and comparisons.
  static QString Carets() {
    QStringList carets;
    for (const CaretEvent& event : g_caretEvents)
      carets << QStringLiteral("%1@%2").arg(event.field ? event.field->objectName() : "(none)").arg(event.position);
    return carets.join(' ');
  }

 private slots:
  void the_recorder_hears_focus_events() {
    // Without this, a recorder that heard nothing would pass every check.
    g_focusEvents.clear();
    Key(Qt::Key_Tab);
    QCOMPARE(Named(), QStringLiteral("Edit2"));
  }

  // Arrow keys move the focus to other mode buttons; Tab and Shift+Tab
  // then leave the group and come back to it, always at the selected button.
  void only_the_focused_button_is_named_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("keys");  // Qt::Key values; Key_Backtab for Shift+Tab
    const int tab = Qt::Key_Tab, back = Qt::Key_Backtab, right = Qt::Key_Right, left = Qt::Key_Left;
    QTest::newRow("right, Tab out, Shift+Tab back") << 1 << QList<int>{right, tab, back};
    QTest::newRow("left, Shift+Tab out, Tab back") << 1 << QList<int>{left, back, tab};
    QTest::newRow("down twice, Tab out, Shift+Tab back") << 1 << QList<int>{Qt::Key_Down, Qt::Key_Down, tab, back};
    QTest::newRow("mode 5: right, Tab out, Shift+Tab back") << 5 << QList<int>{right, tab, back};
    QTest::newRow("right, left, Tab out and round") << 1 << QList<int>{right, left, tab, tab, tab, tab, tab};
  }

  void only_the_focused_button_is_named() {
    QFETCH(int, mode);
    QFETCH(QList<int>, keys);
    if (mode != 1) Click(Mode(mode));
    Click(Edit(1));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), Mode(mode));

    g_focusEvents.clear();
    for (int key : keys) {
      if (key == Qt::Key_Backtab)
        Key(Qt::Key_Tab, Qt::ShiftModifier);
      else
        Key(static_cast<Qt::Key>(key));
    }
    QCOMPARE(Focused(), Mode(mode));
    QVERIFY(!g_focusEvents.empty());
    for (const FocusEvent& event : g_focusEvents)
      QVERIFY2(event.named == event.focused, qPrintable("focus events named: " + Named()));
    QCOMPARE(g_focusEvents.back().named, Mode(mode));
    QCOMPARE(Mode(), mode);
  }

  void carets_of_fields_without_the_focus_are_not_told() {
    // Typing into TTC writes HT and Part TVA, which moves their carets; only
    // TTC's caret is told, at each digit.
    Rate20ThenBackToTtc();
    g_caretEvents.clear();
    Type("120");
    QCOMPARE(Texts(), QStringLiteral("120|20|100.000|20.000"));
    QCOMPARE(Carets(), QStringLiteral("Edit1@1 Edit1@2 Edit1@3"));
  }

  // A paste moves the caret once, to the end of what it put in; the steps
  // it takes to end its undo step are never told.
  void paste_tells_only_its_final_caret_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("lefts");      // Left presses after typing 16
    QTest::addColumn<bool>("selectOne");  // Shift+Left then
    QTest::addColumn<QString>("carets");
    QTest::newRow("ctrl+v at the end") << "ctrl+v" << 0 << false << "Edit1@3";
    QTest::newRow("ctrl+v in the middle") << "ctrl+v" << 1 << false << "Edit1@2";
    QTest::newRow("ctrl+v at the start") << "ctrl+v" << 2 << false << "Edit1@1";
    QTest::newRow("ctrl+v over a selection") << "ctrl+v" << 1 << true << "Edit1@1";
    QTest::newRow("shift+insert in the middle") << "shift+insert" << 1 << false << "Edit1@2";
    if (QGuiApplication::clipboard()->supportsSelection())
      QTest::newRow("middle click in the middle") << "middle click" << 1 << false << "Edit1@2";
  }

  void paste_tells_only_its_final_caret() {
    QFETCH(QString, how);
    QFETCH(int, lefts);
    QFETCH(bool, selectOne);
    QFETCH(QString, carets);
    Rate20ThenBackToTtc();
    Type("16");
    for (int i = 0; i < lefts; ++i) Key(Qt::Key_Left);
    if (selectOne) Key(Qt::Key_Left, Qt::ShiftModifier);
    const QPoint caret = Edit(1)->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    g_caretEvents.clear();
    if (how == "middle click") {
      QGuiApplication::clipboard()->setText(QStringLiteral("2\n9"), QClipboard::Selection);
      QTest::mouseClick(Edit(1), Qt::MiddleButton, Qt::NoModifier, caret);
    } else {
      QGuiApplication::clipboard()->setText(QStringLiteral("2\n9"));
      if (how == "ctrl+v")
        Key(Qt::Key_V, Qt::ControlModifier);
      else
        Key(Qt::Key_Insert, Qt::ShiftModifier);
    }
    QCOMPARE(Edit(1)->text().size(), selectOne ? 2 : 3);
    QCOMPARE(Carets(), carets);
    QCOMPARE(Edit(1)->cursorPosition(), g_caretEvents.back().position);
  }

  void handler_installed_later_keeps_its_place() {
    // A handler installed after the program's, passing events on to it:
    // what it passes on still reaches the screen reader, filtered, and it
    // stays installed.
    Rate20ThenBackToTtc();
    g_replaced = QAccessible::installUpdateHandler(&CountingHandler);
    QVERIFY(g_replaced != nullptr);
    g_passedOn = 0;
    g_caretEvents.clear();
    Type("12");
    const QAccessible::UpdateHandler installed = QAccessible::installUpdateHandler(g_replaced);
    QVERIFY(installed == &CountingHandler);
    QVERIFY(g_passedOn > 2);
    QCOMPARE(Carets(), QStringLiteral("Edit1@1 Edit1@2"));
  }
};

QTEST_MAIN(FocusEventsTest)
#include "focus_events_test.moc"
