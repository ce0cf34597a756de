#include <QApplication>
#include <cstdio>
#include <string>

#include "app/display_check.h"
#include "app/icon.h"
#include "ui/tva_main.h"

int main(int argc, char* argv[]) {
  if (const std::string problem = tva_app::PrepareDisplay(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }

  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("fr.marelune.tva"));
  QApplication::setWindowIcon(tva_app::ApplicationIcon());

  tva_main::TWdMain window;
  window.show();
  return app.exec();
}
