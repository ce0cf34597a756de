#include "app/icon.h"

#include <QSize>
#include <QString>

namespace tva_app {

QIcon ApplicationIcon() {
  // Each size drawn for itself; Qt picks the picture that fits the size and
  // the screen's pixel ratio asked for.
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/%1x%1/apps/fr.marelune.tva.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace tva_app
