#include "app/icon.h"

#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace tva_app {

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    // Naming the format and turning detection off keeps Qt from loading
    // every image plugin (and the JPEG library) to recognise a PNG: a
    // start-up cost the window would otherwise wait for.
    QImageReader reader(QStringLiteral(":/icons/%1x%1/apps/fr.marelune.tva.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImageReader(&reader));
  }
  return icon;
}

}  // namespace tva_app
