// SPDX-License-Identifier: MIT
// Builds the program icon from its editable pixel sources: one .ico with the
// images in their own colour depths (1 and 4 bits a pixel); PNGs at 16, 32,
// 48, 64, 128 and 256 pixels for the desktop's icon theme; the 16-colour
// images' pixels and the theme's sizes as a C++ header
// (petshop_icon_pixels.h), from which the program makes its window icon
// without reading or decoding a file; and petshop.icns (the 16- and
// 32-pixel images) for a macOS application bundle. The larger sizes are the
// 16-colour images scaled by whole factors, each pixel a square of pixels, so
// that the pixel art stays crisp.
//
// Written by hand because the toolkit's .ico writer stores every image as
// 32-bit colour; the icon's 2- and 16-colour images must keep their depths.
//
// usage: make_icon OUT.ico OUT_DIR BITS:SOURCE.xpm...   (BITS: 1 or 4)

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

namespace {

// The standard 16-colour palette; the 2-colour images use its black and white.
constexpr std::array<QRgb, 16> kPalette16 = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
constexpr std::array<QRgb, 2> kPalette2 = {0xFF000000, 0xFFFFFFFF};

struct Image {
  QImage pixels;
  int bits;  // 1 or 4
};

void Put(QByteArray& out, std::uint32_t value, int bytes, bool big_endian = false) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (big_endian ? bytes - 1 - i : i);
    out.append(static_cast<char>((value >> static_cast<unsigned>(shift)) & 0xFFU));
  }
}

int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

std::optional<unsigned> PaletteIndex(std::span<const QRgb> palette, QRgb pixel) {
  const auto found = std::find(palette.begin(), palette.end(), pixel | 0xFF000000U);
  if (found == palette.end()) {
    return std::nullopt;
  }
  return static_cast<unsigned>(found - palette.begin());
}

// A device-independent bitmap of the image: header, palette, colour bits,
// then the transparency mask, both bottom-up.
bool EncodeDib(const Image& image, QByteArray& out) {
  const QImage& pixels = image.pixels;
  const int width = pixels.width();
  const int height = pixels.height();
  const std::span<const QRgb> palette =
      image.bits == 1 ? std::span<const QRgb>(kPalette2) : std::span<const QRgb>(kPalette16);
  const int colour_row = RowBytes(width, image.bits);
  const int mask_row = RowBytes(width, 1);
  Put(out, 40, 4);
  Put(out, static_cast<std::uint32_t>(width), 4);
  Put(out, static_cast<std::uint32_t>(height * 2), 4);  // colour bits and mask
  Put(out, 1, 2);
  Put(out, static_cast<std::uint32_t>(image.bits), 2);
  Put(out, 0, 4);
  Put(out, static_cast<std::uint32_t>((colour_row + mask_row) * height), 4);
  Put(out, 0, 4);
  Put(out, 0, 4);
  Put(out, static_cast<std::uint32_t>(palette.size()), 4);
  Put(out, 0, 4);
  for (const QRgb colour : palette) {
    Put(out, colour & 0x00FFFFFFU, 4);  // stored as blue, green, red, 0
  }
  QByteArray mask;
  for (int y = height - 1; y >= 0; --y) {
    QByteArray colour_bits(colour_row, '\0');
    QByteArray mask_bits(mask_row, '\0');
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = pixels.pixel(x, y);
      unsigned index = 0;
      if (qAlpha(pixel) == 0) {
        mask_bits[x / 8] = static_cast<char>(static_cast<unsigned char>(mask_bits[x / 8]) |
                                             (0x80U >> static_cast<unsigned>(x % 8)));
      } else if (const auto found = PaletteIndex(palette, pixel)) {
        index = *found;
      } else {
        std::fprintf(stderr, "make_icon: colour #%06X at %d,%d is not in the %zu-colour palette\n",
                     pixel & 0xFFFFFFU, x, y, palette.size());
        return false;
      }
      const int bit = x * image.bits;
      colour_bits[bit / 8] =
          static_cast<char>(static_cast<unsigned char>(colour_bits[bit / 8]) |
                            (index << static_cast<unsigned>(8 - image.bits - bit % 8)));
    }
    out.append(colour_bits);
    mask.append(mask_bits);
  }
  out.append(mask);
  return true;
}

std::optional<Image> ReadImage(const QString& argument) {
  // BITS:FILE, BITS being 1 (2 colours) or 4 (16 colours).
  const qsizetype colon = argument.indexOf(QLatin1Char(':'));
  const int bits = colon > 0 ? argument.left(colon).toInt() : 0;
  if (bits != 1 && bits != 4) {
    std::fprintf(stderr, "make_icon: %s is not BITS:FILE with BITS 1 or 4\n", qPrintable(argument));
    return std::nullopt;
  }
  QImage pixels(argument.mid(colon + 1));
  if (pixels.isNull()) {
    std::fprintf(stderr, "make_icon: cannot read %s\n", qPrintable(argument));
    return std::nullopt;
  }
  return Image{pixels.convertToFormat(QImage::Format_ARGB32), bits};
}

QByteArray Png(const QImage& pixels) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  pixels.save(&buffer, "PNG");
  return encoded;
}

QByteArray Ico(const std::vector<Image>& images) {
  std::vector<QByteArray> dibs(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (!EncodeDib(images[i], dibs[i])) {
      return {};
    }
  }
  QByteArray ico;
  Put(ico, 0, 2);
  Put(ico, 1, 2);  // an icon
  Put(ico, static_cast<std::uint32_t>(images.size()), 2);
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Image& image = images[i];
    Put(ico, static_cast<std::uint32_t>(image.pixels.width()), 1);
    Put(ico, static_cast<std::uint32_t>(image.pixels.height()), 1);
    Put(ico, image.bits == 1 ? 2 : 16, 1);
    Put(ico, 0, 1);
    Put(ico, 1, 2);
    Put(ico, static_cast<std::uint32_t>(image.bits), 2);
    Put(ico, static_cast<std::uint32_t>(dibs[i].size()), 4);
    Put(ico, offset, 4);
    offset += static_cast<std::uint32_t>(dibs[i].size());
  }
  for (const auto& dib : dibs) {
    ico.append(dib);
  }
  return ico;
}

// The icns container: 'icns', its length, then per image its type ('icp4'
// 16x16, 'icp5' 32x32), its length and a PNG; all lengths big-endian.
QByteArray Icns(const std::vector<QImage>& pngs) {
  QByteArray entries;
  for (const QImage& pixels : pngs) {
    const QByteArray png = Png(pixels);
    entries.append(pixels.width() == 16 ? "icp4" : "icp5");
    Put(entries, static_cast<std::uint32_t>(png.size() + 8), 4, true);
    entries.append(png);
  }
  QByteArray icns("icns");
  Put(icns, static_cast<std::uint32_t>(entries.size() + 8), 4, true);
  icns.append(entries);
  return icns;
}

constexpr std::array<int, 6> kThemeSizes = {16, 32, 48, 64, 128, 256};

// `size` pixels square from the largest source whose size divides it.
std::optional<QImage> Scaled(const std::vector<QImage>& sources, int size) {
  const QImage* best = nullptr;
  for (const QImage& source : sources) {
    if (source.width() == source.height() && size % source.width() == 0 &&
        (best == nullptr || source.width() > best->width())) {
      best = &source;
    }
  }
  if (best == nullptr) {
    std::fprintf(stderr, "make_icon: no 16-colour source divides %d pixels\n", size);
    return std::nullopt;
  }
  // Qt::FastTransformation is nearest neighbour: a whole factor repeats pixels.
  return best->scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The source images as premultiplied ARGB arrays, and the sizes of the icon
// theme's images; the pixel art is fully opaque or fully transparent, so
// premultiplying only clears the transparent pixels.
QByteArray PixelHeader(const std::vector<QImage>& images) {
  QByteArray out =
      "// Generated by make_icon from the icon's pixel sources. Do not edit.\n"
      "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace petshop_icon {\n\n";
  QByteArray table;
  for (const QImage& image : images) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QByteArray name = "kPixels" + QByteArray::number(pixels.width());
    out += "inline constexpr std::array<std::uint32_t, " +
           QByteArray::number(pixels.width() * pixels.height()) + "> " + name + " = {";
    for (int y = 0; y < pixels.height(); ++y) {
      out += "\n   ";
      for (int x = 0; x < pixels.width(); ++x) {
        out += " 0x" + QByteArray::number(pixels.pixel(x, y), 16).rightJustified(8, '0') + ',';
      }
    }
    out += "};\n\n";
    table += "    {" + QByteArray::number(pixels.width()) + ", " + name + ".data()},\n";
  }
  out += "struct Image {\n  int size;\n  const std::uint32_t* pixels;\n};\n\n";
  out += "inline constexpr std::array<Image, " + QByteArray::number(images.size()) +
         "> kImages = {{\n" + table + "}};\n\n";
  out +=
      "inline constexpr std::array<int, " + QByteArray::number(kThemeSizes.size()) + "> kSizes = {";
  for (const int size : kThemeSizes) {
    out += QByteArray::number(size) + (size == kThemeSizes.back() ? "" : ", ");
  }
  out += "};\n\n}  // namespace petshop_icon\n";
  return out;
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 4) {
    std::fprintf(stderr, "usage: make_icon OUT.ico OUT_DIR BITS:SOURCE.xpm...\n");
    return 2;
  }
  const QString& out_dir = arguments[2];
  std::vector<Image> images;
  std::vector<QImage> sources;
  for (qsizetype i = 3; i < arguments.size(); ++i) {
    const auto image = ReadImage(arguments[i]);
    if (!image) {
      return 1;
    }
    images.push_back(*image);
    if (image->bits == 4) {
      sources.push_back(image->pixels);
    }
  }
  for (const int size : kThemeSizes) {
    const auto image = Scaled(sources, size);
    if (!image) {
      return 1;
    }
    if (!Write(out_dir + QStringLiteral("/petshop-%1.png").arg(size), Png(*image))) {
      return 1;
    }
  }
  const QByteArray ico = Ico(images);
  const bool written =
      !ico.isEmpty() && Write(arguments[1], ico) &&
      Write(out_dir + QStringLiteral("/petshop.icns"), Icns(sources)) &&
      Write(out_dir + QStringLiteral("/petshop_icon_pixels.h"), PixelHeader(sources));
  return written ? 0 : 1;
}
