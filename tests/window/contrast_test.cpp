// Text on the window's fixed colours stays readable whatever the desktop's
// theme: the contrast of the rendered text against its background, measured
// from the window's own pixels, is at least 4.5 (WCAG's minimum for normal
// text) on the four label panels and in the fields in each of their states,
// with a light, a dark and a high-contrast palette on the application.
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QStringList>
#include <QVariant>
#include <cmath>

#include "window_fixture.h"

namespace {

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(QRgb rgb) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What an area of a widget shows: its most frequent colour (the background),
// the pixel that stands out most against it (the core of a glyph, or the
// caret) and how many pixels differ from the background at all.
struct Reading {
  QColor background;
  QColor text;
  double contrast = 1.0;
  int marked = 0;
};

Reading Read(QWidget* widget, const QRect& area) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = image.devicePixelRatio();
  const QRect pixels(QPoint(qRound(area.left() * ratio), qRound(area.top() * ratio)),
                     QPoint(qRound((area.right() + 1) * ratio) - 1, qRound((area.bottom() + 1) * ratio) - 1));
  QHash<QRgb, int> counts;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000];
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) {
      most = it.value();
      background = it.key();
    }
  Reading reading;
  reading.background = QColor(background);
  reading.text = reading.background;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.key() == background) continue;
    reading.marked += it.value();
    const double contrast = Contrast(it.key(), background);
    if (contrast > reading.contrast) {
      reading.contrast = contrast;
      reading.text = QColor(it.key());
    }
  }
  return reading;
}

// Inside an edit's frame, where its text and caret are drawn.
QRect TextArea(const QLineEdit* edit) { return edit->rect().adjusted(3, 3, -3, -3); }

// The selected text of an edit whose whole text is selected, between the
// start of the selection and the caret at its end.
QRect SelectionArea(QLineEdit* edit) {
  const QRect anchor = edit->inputMethodQuery(Qt::ImAnchorRectangle).toRect();
  const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  return QRect(QPoint(anchor.right() + 1, cursor.top() + 1), QPoint(cursor.left() - 1, cursor.bottom() - 1))
      .intersected(TextArea(edit));
}

// A dark desktop theme: light text on dark grey, as GNOME's Adwaita-dark and
// Plasma's Breeze Dark give it.
QPalette DarkPalette() {
  QPalette palette(Qt::white, QColor(53, 53, 53), QColor(80, 80, 80), QColor(25, 25, 25), QColor(40, 40, 40),
                   Qt::white, Qt::white, QColor(45, 45, 45), QColor(53, 53, 53));
  palette.setColor(QPalette::Highlight, QColor(21, 83, 158));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  return palette;
}

// Windows' "High Contrast Black": white on black, selection black on cyan.
QPalette HighContrastPalette() {
  QPalette palette(Qt::white, Qt::black, Qt::white, Qt::white, Qt::gray, Qt::white, Qt::white, Qt::black,
                   Qt::black);
  palette.setColor(QPalette::Highlight, QColor(26, 235, 255));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  return palette;
}

}  // namespace

class ContrastTest : public tva_test::WindowTest {
  Q_OBJECT

  // Measures one state, prints it for the record and checks it.
  void Expect(const char* state, QWidget* widget, const QRect& area, const QColor& background) {
    const Reading reading = Read(widget, area);
    qInfo("%-34s %-7s on %s: text %s, contrast %.2f", state, qPrintable(widget->objectName()),
          qPrintable(reading.background.name()), qPrintable(reading.text.name()), reading.contrast);
    if (background.isValid())
      QVERIFY2(reading.background == background,
               qPrintable(QStringLiteral("%1: background %2").arg(state, reading.background.name())));
    QVERIFY2(reading.marked >= 3, qPrintable(QStringLiteral("%1: nothing drawn").arg(state)));
    QVERIFY2(reading.contrast >= 4.5, qPrintable(QStringLiteral("%1: contrast %2").arg(state).arg(reading.contrast)));
  }

 private slots:
  void initTestCase() {
    // A caret that does not blink is always in the grabbed picture.
    QApplication::setCursorFlashTime(0);
  }

  void cleanupTestCase() { QApplication::setPalette(QPalette()); }

  void text_on_fixed_colours_is_readable_in_every_theme_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QPalette();
    QTest::newRow("dark") << DarkPalette();
    QTest::newRow("high contrast") << HighContrastPalette();
  }

  void text_on_fixed_colours_is_readable_in_every_theme() {
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    QApplication::processEvents();

    // What the theme draws on its own colours follows it.
    QCOMPARE(Window().palette().color(QPalette::Window), palette.color(QPalette::Window));
    QCOMPARE(Mode(1)->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
    QCOMPARE(Sortie()->palette().color(QPalette::ButtonText), palette.color(QPalette::ButtonText));

    const QColor colours[] = {tva_test::kTtcBlue, tva_test::kTvaGreen, tva_test::kHtPink,
                              tva_test::kPartTvaYellow};
    for (int n = 2; n <= 5; ++n) {
      auto* panel = Window().findChild<QLabel*>(QStringLiteral("Panel%1").arg(n));
      Expect("label", panel, panel->contentsRect(), colours[n - 2]);
    }

    // Mode 1 as it opens: TTC empty with the caret in it.
    Expect("empty input, caret", Edit(1), TextArea(Edit(1)), tva_test::kCream);
    // An empty output draws nothing but its silver.
    const Reading output = Read(Edit(3), TextArea(Edit(3)));
    QCOMPARE(output.background, tva_test::kSilver);
    QCOMPARE(output.marked, 0);

    Rate20ThenBackToTtc();
    Type("120");
    QCOMPARE(Texts(), QStringLiteral("120|20|100.000|20.000"));
    // Tab selects the whole text of the next field, input or output.
    Key(Qt::Key_Tab);
    QCOMPARE(Edit(2)->selectedText(), QStringLiteral("20"));
    Expect("selected text in an input", Edit(2), SelectionArea(Edit(2)), QColor());
    Expect("filled input", Edit(1), TextArea(Edit(1)), tva_test::kTtcBlue);
    Expect("written output", Edit(3), TextArea(Edit(3)), tva_test::kHtPink);
    Expect("written output", Edit(4), TextArea(Edit(4)), tva_test::kPartTvaYellow);
    Key(Qt::Key_Tab);
    QCOMPARE(Edit(3)->selectedText(), QStringLiteral("100.000"));
    Expect("selected text in an output", Edit(3), SelectionArea(Edit(3)), QColor());
    Expect("filled input", Edit(2), TextArea(Edit(2)), tva_test::kTvaGreen);
  }
};

QTEST_MAIN(ContrastTest)
#include "contrast_test.moc"
