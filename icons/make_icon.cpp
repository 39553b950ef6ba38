// Builds the program icon from its editable pixel sources: one .ico with the
// images in their own colour depths (1 and 4 bits a pixel), and a PNG of each
// 16-colour image for the desktop's icon theme.
//
// Written by hand because the toolkit's .ico writer stores every image as
// 32-bit colour; the icon's 2- and 16-colour images must keep their depths.
//
// usage: make_icon OUT.ico PNG_DIR BITS:SOURCE.xpm...   (BITS: 1 or 4)

#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The standard 16-colour palette; the 2-colour images use its black and white.
constexpr std::array<QRgb, 16> kPalette16 = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
    0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
    0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
constexpr std::array<QRgb, 2> kPalette2 = {0xFF000000, 0xFFFFFFFF};

struct Image {
  QImage pixels;
  int bits;  // 1 or 4
};

void Put16(std::vector<char>& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFFU));
  out.push_back(static_cast<char>(value >> 8U));
}

void Put32(std::vector<char>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> static_cast<unsigned>(shift)) & 0xFFU));
  }
}

int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A device-independent bitmap of the image: header, palette, colour bits,
// then the transparency mask, both bottom-up.
bool EncodeDib(const Image& image, std::vector<char>& out) {
  const QImage& pixels = image.pixels;
  const int width = pixels.width();
  const int height = pixels.height();
  const std::size_t colours = image.bits == 1 ? kPalette2.size() : kPalette16.size();
  const QRgb* palette = image.bits == 1 ? kPalette2.data() : kPalette16.data();
  const int colour_row = RowBytes(width, image.bits);
  const int mask_row = RowBytes(width, 1);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height * 2));  // colour bits and mask
  Put16(out, 1);
  Put16(out, static_cast<std::uint16_t>(image.bits));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>((colour_row + mask_row) * height));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(colours));
  Put32(out, 0);
  for (std::size_t i = 0; i < colours; ++i) {
    Put32(out, palette[i] & 0x00FFFFFFU);  // stored as blue, green, red, 0
  }
  std::vector<char> mask;
  for (int y = height - 1; y >= 0; --y) {
    std::vector<unsigned char> colour_bits(static_cast<std::size_t>(colour_row), 0);
    std::vector<unsigned char> mask_bits(static_cast<std::size_t>(mask_row), 0);
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = pixels.pixel(x, y);
      unsigned index = 0;
      if (qAlpha(pixel) == 0) {
        mask_bits[static_cast<std::size_t>(x / 8)] |= 0x80U >> static_cast<unsigned>(x % 8);
      } else {
        const QRgb* found = std::find(palette, palette + colours, pixel | 0xFF000000U);
        if (found == palette + colours) {
          std::fprintf(stderr, "make_icon: colour #%06X at %d,%d is not in the %zu-colour palette\n",
                       pixel & 0xFFFFFFU, x, y, colours);
          return false;
        }
        index = static_cast<unsigned>(found - palette);
      }
      const int bit = x * image.bits;
      colour_bits[static_cast<std::size_t>(bit / 8)] |=
          static_cast<unsigned char>(index << static_cast<unsigned>(8 - image.bits - bit % 8));
    }
    out.insert(out.end(), colour_bits.begin(), colour_bits.end());
    mask.insert(mask.end(), mask_bits.begin(), mask_bits.end());
  }
  out.insert(out.end(), mask.begin(), mask.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icon OUT.ico PNG_DIR BITS:SOURCE.xpm...\n");
    return 2;
  }
  std::vector<Image> images;
  for (int i = 3; i < argc; ++i) {
    // BITS:FILE, BITS being 1 (2 colours) or 4 (16 colours).
    const QString argument = QString::fromLocal8Bit(argv[i]);
    const qsizetype colon = argument.indexOf(QLatin1Char(':'));
    const int bits = colon > 0 ? argument.left(colon).toInt() : 0;
    if (bits != 1 && bits != 4) {
      std::fprintf(stderr, "make_icon: %s is not BITS:FILE with BITS 1 or 4\n", argv[i]);
      return 2;
    }
    QImage pixels(argument.mid(colon + 1));
    if (pixels.isNull()) {
      std::fprintf(stderr, "make_icon: cannot read %s\n", argv[i]);
      return 1;
    }
    pixels = pixels.convertToFormat(QImage::Format_ARGB32);
    images.push_back({pixels, bits});
    if (bits == 4) {
      const QString png = QString::fromLocal8Bit(argv[2]) +
                          QStringLiteral("/petshop-%1.png").arg(pixels.width());
      if (!pixels.save(png, "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(png));
        return 1;
      }
    }
  }

  std::vector<std::vector<char>> dibs(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (!EncodeDib(images[i], dibs[i])) {
      return 1;
    }
  }
  std::vector<char> ico;
  Put16(ico, 0);
  Put16(ico, 1);  // an icon
  Put16(ico, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Image& image = images[i];
    ico.push_back(static_cast<char>(image.pixels.width()));
    ico.push_back(static_cast<char>(image.pixels.height()));
    ico.push_back(static_cast<char>(image.bits == 1 ? 2 : 16));
    ico.push_back(0);
    Put16(ico, 1);
    Put16(ico, static_cast<std::uint16_t>(image.bits));
    Put32(ico, static_cast<std::uint32_t>(dibs[i].size()));
    Put32(ico, offset);
    offset += static_cast<std::uint32_t>(dibs[i].size());
  }
  for (const auto& dib : dibs) {
    ico.insert(ico.end(), dib.begin(), dib.end());
  }
  QFile out(QString::fromLocal8Bit(argv[1]));
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(ico.data(), static_cast<qint64>(ico.size())) != static_cast<qint64>(ico.size())) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
