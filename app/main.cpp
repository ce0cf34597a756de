#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string>

#include "app/display_check.h"
#include "ui/tva_main.h"

int main(int argc, char* argv[]) {
  if (const std::string problem = tva_app::PrepareDisplay(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }

  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("fr.marelune.tva"));
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/%1x%1/apps/fr.marelune.tva.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);

  tva_main::TWdMain window;
  window.show();
  return app.exec();
}
