// The captions fit whatever font the desktop gives the application: GNOME's
// Cantarell 11, Noto Sans and DejaVu Sans at the sizes desktops ship. The
// desktop's font reaches a Qt program as its application font (the platform
// theme sets it at start-up); each case sets it so, then opens the window.
// The fonts come from a private fontconfig file (FONTCONFIG_FILE, see
// CMakeLists.txt) that holds these families and nothing else, so that no
// case silently measures a substitute.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStringList>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

#include "ui/tva_main.h"

class FontTest : public QObject {
  Q_OBJECT

  // The window opened under the desktop font of the current case.
  std::unique_ptr<tva_main::TWdMain> window_;

  template <typename T>
  T* Find(const QString& name) const {
    return window_->findChild<T*>(name);
  }

  // True when the label's inside shows nothing but its colour along its
  // four edges: no glyph reaches them, so none is cut there.
  static bool EdgesArePlain(QLabel* label) {
    const QImage image = label->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect inside = label->contentsRect();
    const QRect pixels(QPoint(qRound(inside.left() * ratio), qRound(inside.top() * ratio)),
                       QPoint(qRound((inside.right() + 1) * ratio) - 1, qRound((inside.bottom() + 1) * ratio) - 1));
    const QRgb background = label->palette().color(QPalette::Window).rgb();
    auto plain = [&](int x, int y) { return (image.pixel(x, y) | 0xff000000) == background; };
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      if (!plain(x, pixels.top()) || !plain(x, pixels.bottom())) return false;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
      if (!plain(pixels.left(), y) || !plain(pixels.right(), y)) return false;
    return true;
  }

 private slots:
  void cleanup() {
    window_.reset();
    QApplication::setFont(QFont());
  }

  void captions_are_never_clipped_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::newRow("Cantarell 11") << "Cantarell" << 11;
    QTest::newRow("Noto Sans 10") << "Noto Sans" << 10;
    QTest::newRow("Noto Sans 11") << "Noto Sans" << 11;
    QTest::newRow("DejaVu Sans 10") << "DejaVu Sans" << 10;
    QTest::newRow("DejaVu Sans 12") << "DejaVu Sans" << 12;
  }

  void captions_are_never_clipped() {
    QFETCH(QString, family);
    QFETCH(int, points);
    QApplication::setFont(QFont(family, points));
    QCOMPARE(QFontInfo(QApplication::font()).family(), family);
    window_ = std::make_unique<tva_main::TWdMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    // The label panels: the caption's advance within the panel's inside
    // (within its bevel), and no ink on the inside's edges.
    double tightest = 0;
    QString widest;
    QStringList clipped;
    for (int n = 2; n <= 5; ++n) {
      auto* panel = Find<QLabel>(QStringLiteral("Panel%1").arg(n));
      QCOMPARE(QFontInfo(panel->font()).family(), family);
      const qreal width = QFontMetricsF(panel->font()).horizontalAdvance(panel->text());
      const int inside = panel->contentsRect().width();
      const QString measure = QStringLiteral("\"%1\" %2 px in %3 px").arg(panel->text()).arg(width, 0, 'f', 1).arg(inside);
      if (width / inside > tightest) {
        tightest = width / inside;
        widest = measure;
      }
      if (width > inside || !EdgesArePlain(panel)) clipped << measure;
    }
    // "Sortie" within the button's frame.
    auto* sortie = Find<QPushButton>(QStringLiteral("SpeedButton1"));
    QStyleOptionButton option;
    option.initFrom(sortie);
    option.text = sortie->text();
    const QRect contents = sortie->style()->subElementRect(QStyle::SE_PushButtonContents, &option, sortie);
    const qreal sortieWidth = QFontMetricsF(sortie->font()).horizontalAdvance(sortie->text());
    qInfo("%s: widest caption %s (%.0f %%); \"Sortie\" %.1f px in %d px", QTest::currentDataTag(),
          qPrintable(widest), 100 * tightest, sortieWidth, contents.width());
    QVERIFY2(clipped.isEmpty(), qPrintable("clipped: " + clipped.join(", ")));
    QVERIFY2(sortieWidth <= contents.width(),
             qPrintable(QStringLiteral("\"Sortie\" needs %1 px, has %2").arg(sortieWidth).arg(contents.width())));

    // The mode buttons keep Arial 8 (or its metric twin), whatever the
    // desktop's font.
    for (int n = 1; n <= 6; ++n) {
      auto* mode = Find<QRadioButton>(QStringLiteral("RadioButton%1").arg(n));
      const QFontInfo font(mode->font());
      QVERIFY2(font.family() == "Arial" || font.family() == "Liberation Sans", qPrintable(font.family()));
      QCOMPARE(font.pointSize(), 8);
    }

  }
};

QTEST_MAIN(FontTest)
#include "font_test.moc"
