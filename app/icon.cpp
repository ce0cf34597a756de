#include "app/icon.h"

#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace tva_app {

QIcon ApplicationIcon() {
  // Each size drawn for itself; Qt's icon picks the picture that fits the
  // size and the screen's pixel ratio asked for. Reading names the format
  // and turns detection off, which keeps Qt from loading every image plugin
  // (and the JPEG library) to recognise a PNG.
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    QImageReader reader(QStringLiteral(":/icons/%1x%1/apps/fr.marelune.tva.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImageReader(&reader));
  }
  return icon;
}

}  // namespace tva_app
