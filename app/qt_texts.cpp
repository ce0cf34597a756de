#include "app/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace tva_app {

bool InstallQtFrench() {
  // Owned by the application, which outlives every window. A build that
  // carries its own translation (among its resources) takes it first: it
  // was made for the Qt the program was built with, where the system's may
  // be of another Qt.
  auto* french = new QTranslator(QCoreApplication::instance());
  if (french->load(QStringLiteral(":/translations/qtbase_fr.qm")) ||
      french->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return QCoreApplication::installTranslator(french);
  }
  delete french;
  return false;
}

}  // namespace tva_app
