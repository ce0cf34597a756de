#include "app/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace tva_app {

bool InstallQtFrench() {
  // Owned by the application, which outlives every window. The system's
  // translations come first; a build that carries its own has it among its
  // resources.
  auto* french = new QTranslator(QCoreApplication::instance());
  if (french->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      french->load(QStringLiteral(":/translations/qtbase_fr.qm"))) {
    return QCoreApplication::installTranslator(french);
  }
  delete french;
  return false;
}

}  // namespace tva_app
