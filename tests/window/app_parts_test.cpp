// What the program sets up around the window: an icon drawn for every size
// and pixel ratio, and Qt's own texts in French.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <memory>

#include "app/icon.h"
#include "app/qt_texts.h"
#include "paste_ways.h"
#include "ui/tva_controls.h"
#include "window_fixture.h"

class AppPartsTest : public QObject {
  Q_OBJECT

 private slots:
  void icon_gives_the_picture_drawn_for_each_pixel_ratio_data() {
    QTest::addColumn<int>("logical");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("drawn");  // the PNG whose pixels must come back
    QTest::newRow("16 at 1") << 16 << 1.0 << 16;
    QTest::newRow("32 at 1") << 32 << 1.0 << 32;
    QTest::newRow("16 at 2") << 16 << 2.0 << 32;
    QTest::newRow("32 at 1.5") << 32 << 1.5 << 48;
    QTest::newRow("32 at 2") << 32 << 2.0 << 64;
    QTest::newRow("64 at 2") << 64 << 2.0 << 128;
    QTest::newRow("128 at 2") << 128 << 2.0 << 256;
  }

  void icon_gives_the_picture_drawn_for_each_pixel_ratio() {
    QFETCH(int, logical);
    QFETCH(qreal, ratio);
    QFETCH(int, drawn);
    const QPixmap pixmap = tva_app::ApplicationIcon().pixmap(QSize(logical, logical), ratio);
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(logical, logical));
    QCOMPARE(pixmap.size(), QSize(drawn, drawn));
    // Pixel for pixel the picture drawn at that size, not one scaled to it.
    QImage expected(QStringLiteral(":/icons/%1x%1/apps/fr.marelune.tva.png").arg(drawn));
    QVERIFY(!expected.isNull());
    expected.setDevicePixelRatio(ratio);
    QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }

  void qt_texts_are_french() {
    QVERIFY(tva_app::InstallQtFrench());
    tva_main::TEdit edit;
    edit.setText(QStringLiteral("120"));
    edit.selectAll();
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text().remove(QLatin1Char('&'));
    const QString all = texts.join(QLatin1Char('|'));
    QVERIFY2(all.contains(QStringLiteral("Coller")) && all.contains(QStringLiteral("Copier")), qPrintable(all));
    QMessageBox box(QMessageBox::Critical, QString(), QString(), QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Annuler"));
  }

  void own_french_comes_before_the_system_one() {
    // A build that carries Qt's French texts (the Windows one; this test
    // program too) takes its own, made for the Qt it was built with, over
    // whatever the system has.
    const QString system = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fr.qm");
    if (!QFile::exists(system)) QSKIP("no French translation on the system to choose over");
    const QString own = QStringLiteral(":/translations/qtbase_fr.qm");
    QVERIFY(QFile::exists(own));
    QVERIFY(tva_app::InstallQtFrench());
    const QList<QTranslator*> installed = qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly);
    QVERIFY(!installed.isEmpty());
    QCOMPARE(installed.last()->filePath(), own);
  }

  void french_menu_pastes_the_first_line() {
    // The context menu of a field as the program shows it, in French: its
    // "Coller" keeps the first line of a copied cell.
    QVERIFY(tva_app::InstallQtFrench());
    QWidget window;
    auto* edit = new tva_main::TEdit(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    TVA_QTRY(QTRY_VERIFY(edit->hasFocus()));
    QGuiApplication::clipboard()->setText(QStringLiteral("120\n"));
    QMenu* menu = tva_test::OpenContextMenu(edit, QContextMenuEvent::Keyboard, QPoint(4, edit->height() / 2));
    QVERIFY(menu != nullptr);
    QAction* paste = tva_test::PasteItem(*menu, QStringLiteral("Coller"));
    QVERIFY(paste != nullptr);
    paste->trigger();
    menu->close();
    QCOMPARE(edit->text(), QStringLiteral("120"));
  }
};

QTEST_MAIN(AppPartsTest)
#include "app_parts_test.moc"
