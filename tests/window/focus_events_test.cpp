// What a screen reader is told about the focus while the keyboard walks the
// mode buttons. Qt sends each accessibility event to the platform's bridge
// (AT-SPI on Linux); a bridge of our own, linked into this program, records
// the Focus events in its place, each with the widget that has the focus
// when it arrives.
#include <QAccessible>
#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QAccessibleInterface>
#include <QtPlugin>

#include "window_fixture.h"

namespace {

struct FocusEvent {
  QObject* named;     // what the event tells the screen reader has the focus
  QWidget* focused;   // what has it
};

std::vector<FocusEvent> g_focusEvents;

class FocusRecorder : public QAccessibleBridge {
 public:
  void setRootObject(QAccessibleInterface*) override {}
  void notifyAccessibilityUpdate(QAccessibleEvent* event) override {
    if (event->type() == QAccessible::Focus) g_focusEvents.push_back({event->object(), QApplication::focusWidget()});
  }
};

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
};

QTEST_MAIN(FocusEventsTest)
#include "focus_events_test.moc"
