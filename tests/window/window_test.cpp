// The window as a whole: where it opens, how it looks, how it grows when
// maximized and comes back, and the ways of closing it.
#include <QAccessible>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <cmath>

#include "window_fixture.h"

class WindowLayoutTest : public tva_test::WindowTest {
  Q_OBJECT

 private slots:
  void opens_centred_on_the_desktop() {
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
    // Run also on two screens side by side (TVA_TEST_SCREENS=2), where the
    // whole desktop and the primary screen have different centres.
    if (qEnvironmentVariableIsSet("TVA_TEST_SCREENS")) {
      QCOMPARE(QGuiApplication::screens().size(), qEnvironmentVariableIntValue("TVA_TEST_SCREENS"));
      QVERIFY(QGuiApplication::primaryScreen()->geometry() != desktop);
    }
    // The client area; the frame, if any, lies around it.
    QCOMPARE(Window().geometry(), QRect(desktop.x() + (desktop.width() - 346) / 2,
                                        desktop.y() + (desktop.height() - 94) / 2, 346, 94));
    QCOMPARE(Window().findChild<QFrame*>(QStringLiteral("Panel1"))->geometry(), QRect(0, 0, 346, 94));
  }

  void label_panels_show_their_field_colours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("edit");
    QTest::newRow("Panel2") << "Panel2" << "TTC" << tva_test::kTtcBlue << QRect(6, 6, 40, 20) << 1;
    QTest::newRow("Panel3") << "Panel3" << "TVA %" << tva_test::kTvaGreen << QRect(90, 6, 44, 20) << 2;
    QTest::newRow("Panel4") << "Panel4" << "HT" << tva_test::kHtPink << QRect(174, 6, 40, 20) << 3;
    QTest::newRow("Panel5") << "Panel5" << "Part TVA" << tva_test::kPartTvaYellow << QRect(258, 6, 56, 20) << 4;
  }

  void label_panels_show_their_field_colours() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    QFETCH(QRect, place);
    QFETCH(int, edit);
    auto* panel = Window().findChild<QLabel*>(name);
    QVERIFY(panel != nullptr);
    QCOMPARE(panel->text(), caption);
    QVERIFY(panel->autoFillBackground());
    QCOMPARE(panel->palette().color(panel->backgroundRole()), colour);
    QCOMPARE(panel->geometry(), place);
    QCOMPARE(panel->alignment(), Qt::AlignCenter);
    QCOMPARE(panel->focusPolicy(), Qt::NoFocus);
    // The label names its field for assistive technology.
    QCOMPARE(panel->buddy(), Edit(edit));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Edit(edit));
    QVERIFY(field != nullptr);
    QCOMPARE(field->text(QAccessible::Name), caption);
  }

  void mode_buttons_use_arial_8_or_its_substitute() {
    for (int n = 1; n <= 6; ++n) {
      const QFontInfo font(Mode(n)->font());
      QVERIFY2(font.family() == "Arial" || font.family() == "Liberation Sans", qPrintable(font.family()));
      QCOMPARE(Mode(n)->font().pointSize(), 8);
      // The whole caption, in the font the button draws with, fits in the
      // room the style leaves beside the indicator: nothing is cut off.
      QStyleOptionButton option;
      option.initFrom(Mode(n));
      option.text = Mode(n)->text();
      const QRect room = Mode(n)->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, Mode(n));
      const int caption = Mode(n)->fontMetrics().horizontalAdvance(Mode(n)->text());
      QVERIFY2(caption <= room.width(), qPrintable(QStringLiteral("%1: caption %2 px, room %3 px")
                                                       .arg(Mode(n)->text()).arg(caption).arg(room.width())));
    }
    // Clear of their neighbours.
    QVERIFY(Mode(1)->geometry().right() < Mode(2)->x());
    QVERIFY(Mode(4)->geometry().right() < Mode(5)->x());
    QVERIFY(Mode(6)->geometry().right() < Sortie()->x());
    QCOMPARE(QFontInfo(Edit(1)->font()).family(), QFontInfo(QApplication::font()).family());
  }

  void maximized_panel_grows_and_sortie_keeps_its_proportion() {
    const QRect edit1 = Edit(1)->geometry();
    const QRect mode6 = Mode(6)->geometry();
    Window().showMaximized();
    TVA_QTRY(QTRY_VERIFY(Window().width() > 346 && Window().height() > 94));
    const QSize size = Window().size();
    auto* panel = Window().findChild<QFrame*>(QStringLiteral("Panel1"));
    QCOMPARE(panel->geometry(), QRect(QPoint(0, 0), size));
    QCOMPARE(Edit(1)->geometry(), edit1);
    QCOMPARE(Mode(6)->geometry(), mode6);
    // Centre (308, 73) of 346 x 94, rounded half away from zero.
    const QPoint centre(static_cast<int>(std::lround(308.0 * size.width() / 346.0)),
                        static_cast<int>(std::lround(73.0 * size.height() / 94.0)));
    QCOMPARE(Sortie()->geometry(), QRect(centre - QPoint(24, 11), QSize(48, 22)));

    Window().showNormal();
    TVA_QTRY(QTRY_COMPARE(Window().size(), QSize(346, 94)));
    QCOMPARE(panel->geometry(), QRect(0, 0, 346, 94));
    QCOMPARE(Sortie()->geometry(), QRect(284, 62, 48, 22));
  }

  void sortie_never_takes_the_focus() {
    QCOMPARE(Sortie()->focusPolicy(), Qt::NoFocus);
    QTest::mousePress(Sortie(), Qt::LeftButton);
    QCOMPARE(Focused(), Edit(1));
    QVERIFY(Window().isVisible());
    QTest::mouseRelease(Sortie(), Qt::LeftButton);
    TVA_QTRY(QTRY_VERIFY(!Window().isVisible()));
  }

  void every_way_of_closing_closes_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("focusedMode");  // 0: focus left in TTC
    QTest::newRow("Sortie") << "sortie" << 0;
    QTest::newRow("Alt+F4 in TTC") << "alt+f4" << 0;
    QTest::newRow("Alt+F4 on a mode button") << "alt+f4" << 1;
    QTest::newRow("close box") << "close box" << 0;
  }

  void every_way_of_closing_closes() {
    QFETCH(QString, how);
    QFETCH(int, focusedMode);
    Type("120");
    if (focusedMode != 0) {
      Key(Qt::Key_Tab, Qt::ShiftModifier);
      QCOMPARE(Focused(), Mode(focusedMode));
    }
    if (how == "sortie") {
      Click(Sortie());
    } else if (how == "alt+f4") {
      Key(Qt::Key_F4, Qt::AltModifier);
    } else {
      // What the platform does when the title bar's close box is used.
      QVERIFY(Window().windowHandle()->close());
    }
    TVA_QTRY(QTRY_VERIFY(!Window().isVisible()));
    QVERIFY(tva_test::g_reports.empty());
  }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_test.moc"
