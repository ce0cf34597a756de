// What assistive technology and a keyboard-only user get from the window,
// and how it scales on a dense screen (this program also runs with
// QT_SCALE_FACTOR=2).
#include <QAccessible>
#include <QAccessibleInterface>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include "window_fixture.h"

class DesktopTest : public tva_test::WindowTest {
  Q_OBJECT

  static QAccessibleInterface* Accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
  static QString Name(QObject* object) { return Accessible(object)->text(QAccessible::Name); }
  // What a screen reader reads as an edit's content.
  static QString Value(QObject* object) { return Accessible(object)->text(QAccessible::Value); }

  // Presses a key on whatever has the focus, never through the mouse.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }

 private slots:
  void edits_carry_their_label_and_outputs_say_read_only_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("TTC") << 1 << QStringLiteral("TTC") << false;
    QTest::newRow("TVA %") << 2 << QStringLiteral("TVA %") << false;
    QTest::newRow("HT") << 3 << QStringLiteral("HT") << true;
    QTest::newRow("Part TVA") << 4 << QStringLiteral("Part TVA") << true;
  }

  void edits_carry_their_label_and_outputs_say_read_only() {
    QFETCH(int, edit);
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    QAccessibleInterface* accessible = Accessible(Edit(edit));
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(Name(Edit(edit)), name);
    QCOMPARE(bool(accessible->state().readOnly), readOnly);
  }

  void labels_are_related_to_their_fields() {
    // Screen readers name a field from its "labelled by" relation.
    for (int n = 1; n <= 4; ++n) {
      auto* panel = Window().findChild<QLabel*>(QStringLiteral("Panel%1").arg(n + 1));
      const auto labels = Accessible(Edit(n))->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
      QCOMPARE(labels.first().first->object(), static_cast<QObject*>(panel));
    }
  }

  void no_container_passes_for_a_window() {
    // AT-SPI reports Qt's Border role as a "frame", and Orca takes the
    // nearest frame above the focus for the window: a container with that
    // role, never active, made Orca drop every focus change in the window.
    auto* panel = Window().findChild<QFrame*>(QStringLiteral("Panel1"));
    QCOMPARE(Accessible(panel)->role(), QAccessible::Pane);
    for (QWidget* control : Window().findChildren<QWidget*>()) {
      const QString name = control->objectName();
      QVERIFY2(Accessible(control) != nullptr, qPrintable(name));
      QAccessibleInterface* above = Accessible(control)->parent();
      for (; above != nullptr && above->object() != &Window(); above = above->parent())
        QVERIFY2(above->role() == QAccessible::Pane, qPrintable(name));
      QVERIFY2(above != nullptr, qPrintable(name + " is not inside the window"));
    }
  }

  void the_window_is_a_window() {
    // Qt's role for a plain widget, Client, reaches AT-SPI as a "filler":
    // Orca found no window around the focus and could not speak its title.
    QAccessibleInterface* window = Accessible(&Window());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral(" TVA - v.1.7 by Marelune"));
    QVERIFY(window->state().active);
    // Only a top-level plain widget: one inside the window stays a client area.
    QWidget inside(&Window());
    QCOMPARE(Accessible(&inside)->role(), QAccessible::Client);
  }

  void read_only_follows_the_mode() {
    Click(Mode(6));
    QVERIFY(Accessible(Edit(1))->state().readOnly);
    QVERIFY(!Accessible(Edit(3))->state().readOnly);
    QVERIFY(!Accessible(Edit(4))->state().readOnly);
  }

  void buttons_carry_their_captions() {
    const char* captions[] = {"TTC-TVA", "TVA-HT", "TTC-HT", "TTC-Part TVA", "TVA-Part TVA", "HT-Part TVA"};
    for (int mode = 1; mode <= 6; ++mode) {
      QCOMPARE(Accessible(Mode(mode))->role(), QAccessible::RadioButton);
      QCOMPARE(Name(Mode(mode)), QString::fromLatin1(captions[mode - 1]));
    }
    QCOMPARE(bool(Accessible(Mode(1))->state().checked), true);
    QCOMPARE(Accessible(Sortie())->role(), QAccessible::Button);
    QCOMPARE(Name(Sortie()), QStringLiteral("Sortie"));
  }

  void the_whole_calculator_works_from_the_keyboard() {
    // Mode 1: TTC, Enter, TVA %.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("120"));
    Press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20"));
    QCOMPARE(Value(Edit(3)), QStringLiteral("100.000"));
    QCOMPARE(Value(Edit(4)), QStringLiteral("20.000"));

    // Tab through HT and Part TVA to the selected mode button, the arrows to
    // TTC-HT (which selects nothing yet), Space to switch.
    for (int i = 0; i < 3; ++i) Press(Qt::Key_Tab);
    QCOMPARE(Focused(), static_cast<QWidget*>(Mode(1)));
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    QCOMPARE(Focused(), static_cast<QWidget*>(Mode(3)));
    QCOMPARE(Mode(), 1);
    Press(Qt::Key_Space);
    QCOMPARE(Mode(), 3);
    QCOMPARE(Focused(), static_cast<QWidget*>(Edit(1)));

    // Mode 3: TTC, then Tab over TVA % (read-only) to HT.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3001"));
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    QCOMPARE(Focused(), static_cast<QWidget*>(Edit(3)));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3000"));
    QCOMPARE(Value(Edit(2)), QStringLiteral("0.033"));
    QCOMPARE(Value(Edit(4)), QStringLiteral("1.000"));

    // And back over TVA % and TTC to the mode buttons with Shift+Tab.
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), static_cast<QWidget*>(Edit(1)));
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), static_cast<QWidget*>(Mode(3)));
  }

  void scales_as_a_whole_on_a_dense_screen() {
    // The layout is in device-independent pixels whatever the scale; the
    // window's pixels are the scale times as many, so text stays sharp.
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    QCOMPARE(Window().devicePixelRatio(), scale);
    QCOMPARE(Window().size(), QSize(346, 94));
    QCOMPARE(Edit(1)->geometry(), QRect(6, 26, 80, 23));
    QCOMPARE(Sortie()->geometry(), QRect(284, 62, 48, 22));
    const QPixmap picture = Window().grab();
    QCOMPARE(picture.size(), QSize(qRound(346 * scale), qRound(94 * scale)));
    QCOMPARE(picture.devicePixelRatio(), scale);
  }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
