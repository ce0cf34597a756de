#include "app/icon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <algorithm>
#include <array>

namespace tva_app {

namespace {

constexpr std::array<int, 6> kIconSizes{16, 32, 48, 64, 128, 256};

// The icon's PNGs, each read only when a size of it is first asked for:
// the window's first paint then waits for none of them, and the X11 window
// icon never needs the largest. Reading names the format and turns
// detection off, which keeps Qt from loading every image plugin (and the
// JPEG library) to recognise a PNG.
class ApplicationIconEngine final : public QIconEngine {
 public:
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int wanted = std::max(size.width(), size.height());
    // The smallest picture at least as large as asked, else the largest.
    std::size_t index = kIconSizes.size() - 1;
    for (std::size_t i = 0; i < kIconSizes.size(); ++i) {
      if (kIconSizes[i] >= wanted) {
        index = i;
        break;
      }
    }
    QPixmap& cached = pixmaps_[index];
    if (cached.isNull()) {
      QImageReader reader(QStringLiteral(":/icons/%1x%1/apps/fr.marelune.tva.png").arg(kIconSizes[index]), "png");
      reader.setAutoDetectImageFormat(false);
      cached = QPixmap::fromImageReader(&reader);
    }
    if (cached.size() == size) return cached;
    return cached.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  // Qt on X11 reads every size listed here into the window's icon property
  // as the window is created, twice; 256 px adds a quarter of a megabyte and
  // three milliseconds for window managers that draw icons far smaller. It
  // stays available to anything that asks for it by size.
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int size : kIconSizes) {
      if (size <= 128) sizes.append(QSize(size, size));
    }
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min({size.width(), size.height(), kIconSizes.back()});
    return {side, side};
  }

  QIconEngine* clone() const override { return new ApplicationIconEngine(*this); }
  QString key() const override { return QStringLiteral("tva"); }

 private:
  std::array<QPixmap, kIconSizes.size()> pixmaps_;
};

}  // namespace

QIcon ApplicationIcon() { return QIcon(new ApplicationIconEngine); }

}  // namespace tva_app
