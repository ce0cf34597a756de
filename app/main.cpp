#include <QApplication>
#include <cstdio>
#include <string>

#include "app/display_check.h"
#include "app/icon.h"
#include "app/qt_texts.h"
#include "ui/tva_accessible.h"
#include "ui/tva_main.h"

int main(int argc, char* argv[]) {
  if (const std::string problem = tva_app::PrepareDisplay(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }

  // The program takes nothing from its command line, and neither does Qt:
  // it would read -reverse, -style, -platform and others from it.
  char name[] = "tva";
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
  int qtArgc = 1;
  QApplication app(qtArgc, qtArgv);
  QGuiApplication::setDesktopFileName(QStringLiteral("fr.marelune.tva"));
  QApplication::setWindowIcon(tva_app::ApplicationIcon());

  tva_app::InstallQtFrench();
  tva_main::InstallAccessibleRoles();

  tva_main::TWdMain window;
  window.show();
  return app.exec();
}
