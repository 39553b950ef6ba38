// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <utility>

#include "platform/toolkit/command_line/program_info.h"

namespace platform::detail {

// The program icon from its pixel data: nothing is read from a file or
// decoded, and no pixmap is kept. Each size offered is a source image scaled
// by a whole factor, nearest neighbour, as the icon theme's files are made.
class PixelIconEngine final : public QIconEngine {
 public:
  explicit PixelIconEngine(const ProgramIcon& icon) : icon_(icon) {}

  [[nodiscard]] QIconEngine* clone() const override { return new PixelIconEngine(icon_); }

  QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    QList<QSize> sizes;
    for (const int size : icon_.sizes) {
      sizes.append(QSize(size, size));
    }
    return sizes;
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/,
                       qreal scale) override {
    const QSize wanted = size * scale;
    const int offered = Offered(std::max(wanted.width(), wanted.height()));
    const IconImage& source = Source(offered);
    // QImage takes its pixels as bytes; these are 32-bit words in the
    // machine's own order, as the format expects.
    const QImage pixels(
        reinterpret_cast<const uchar*>(  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
            source.pixels),
        source.size, source.size, QImage::Format_ARGB32_Premultiplied);
    QImage image = pixels.scaled(offered, offered, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (offered > wanted.width() || offered > wanted.height()) {
      image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
  }

  [[nodiscard]] QString key() const override { return QStringLiteral("PixelIconEngine"); }

 private:
  // The smallest size offered that is at least `wanted`, else the largest.
  [[nodiscard]] int Offered(int wanted) const {
    int best = 0;
    for (const int size : icon_.sizes) {
      const bool best_fits = best >= wanted;
      if (best == 0 || (size >= wanted && (!best_fits || size < best)) ||
          (!best_fits && size > best)) {
        best = size;
      }
    }
    return best;
  }

  // The largest source image whose size divides `size`, else the largest.
  [[nodiscard]] const IconImage& Source(int size) const {
    const IconImage* best = &icon_.sources.front();
    bool best_divides = size % best->size == 0;
    for (const IconImage& image : icon_.sources) {
      const bool divides = size % image.size == 0;
      if ((divides && (!best_divides || image.size > best->size)) ||
          (!divides && !best_divides && image.size > best->size)) {
        best = &image;
        best_divides = divides;
      }
    }
    return *best;
  }

  ProgramIcon icon_;
};

}  // namespace platform::detail
