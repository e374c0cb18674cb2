/*
 * Supplies the drawing helpers of the skinned windows: a conversion from 0xBBGGRR values to
 * QColor, a dithered banded gradient, caption glyphs sampled from character pictures, and a word
 * wrap driven by a caller-supplied width measure. The gradient builds one 16-pixel-wide tile and
 * copies it across the width. The glyphs map each picture character to a colour, with the face
 * shaded by picture row. The wrap splits text into characters, keeping surrogate pairs whole, and
 * fills each line until the measured width would pass the limit.
 */
#include "kit/custdraw.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace tarrivo::kit {

// The low byte is red and the high byte is blue: 0x0000FF gives pure red and 0xFF0000 gives pure
// blue.
QColor colorFromRGBValue(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QImage MakeGradient(QSize size, QColor from, QColor to, int bands, quint32 seed) {
  if (size.width() <= 0 || size.height() <= 0) return {};
  const int h = size.height();
  // The band count is limited to the image height, so every band gets at least one row.
  const int n = std::clamp(bands, 1, h);
  std::vector<QRgb> colours(n);
  for (int i = 0; i < n; ++i) {
    // Colour i uses t = i / (n - 1), so the first band is exactly `from` and the last is exactly
    // `to`. A single band is all `from`.
    const double t = n == 1 ? 0.0 : double(i) / double(n - 1);
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    colours[i] = qRgb(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
  }
  constexpr int kTile = 16;
  QImage tile(kTile, h, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  // Band i covers rows round(i*h/n) up to round((i+1)*h/n). With h = 20 and 16 bands, band 0 is
  // row 0 and band 1 is rows 1 and 2.
  const double bandHeight = double(h) / double(n);
  for (int i = 0; i < n; ++i) {
    const int y0 = int(std::lround(i * bandHeight));
    const int y1 = std::min(h, int(std::lround((i + 1) * bandHeight)));
    for (int y = y0; y < y1; ++y) {
      auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
      std::fill(line, line + kTile, colours[i]);
    }
    // On the first row of each band after the first, every tile pixel has an even chance of taking
    // the previous band's colour.
    if (i > 0 && y0 < h) {
      auto* edge = reinterpret_cast<QRgb*>(tile.scanLine(y0));
      for (int x = 0; x < kTile; ++x)
        if (rng.bounded(2)) edge[x] = colours[i - 1];
    }
  }
  QImage out(size, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(tile.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    // The modulo repeats the tile, so the scatter pattern recurs every 16 pixels across the image.
    for (int x = 0; x < size.width(); ++x) dst[x] = src[x % kTile];
  }
  return out;
}

namespace {

// 21 x 21 pictures: '.' outside the button, 'o' outline, 'h' highlight,
// 'f' face (shaded top to bottom), 'x' the mark.
const char* const kClosePicture[21] = {
    "..ooooooooooooooooo..", ".ohhhhhhhhhhhhhhhhho.", "ohffffffffffffffffffo", "ohffffffffffffffffffo",
    "ohffffffffffffffffffo", "ohfffxxfffffffxxffffo", "ohffffxxfffffxxfffffo", "ohfffffxxfffxxffffffo",
    "ohffffffxxfxxfffffffo", "ohfffffffxxxffffffffo", "ohfffffffxxxffffffffo", "ohffffffxxfxxfffffffo",
    "ohfffffxxfffxxffffffo", "ohffffxxfffffxxfffffo", "ohfffxxfffffffxxffffo", "ohfffxfffffffffxffffo",
    "ohffffffffffffffffffo", "ohffffffffffffffffffo", "ohffffffffffffffffffo", ".offfffffffffffffffo.",
    "..ooooooooooooooooo..",
};
const char* const kMaximizePicture[21] = {
    "..ooooooooooooooooo..", ".ohhhhhhhhhhhhhhhhho.", "ohffffffffffffffffffo", "ohffffffffffffffffffo",
    "ohffffffffffffffffffo", "ohfffxxxxxxxxxxxffffo", "ohfffxxxxxxxxxxxffffo", "ohfffxfffffffffxffffo",
    "ohfffxfffffffffxffffo", "ohfffxfffffffffxffffo", "ohfffxfffffffffxffffo", "ohfffxfffffffffxffffo",
    "ohfffxfffffffffxffffo", "ohfffxfffffffffxffffo", "ohfffxfffffffffxffffo", "ohfffxxxxxxxxxxxffffo",
    "ohffffffffffffffffffo", "ohffffffffffffffffffo", "ohffffffffffffffffffo", ".offfffffffffffffffo.",
    "..ooooooooooooooooo..",
};
const char* const kMinimizePicture[21] = {
    "..ooooooooooooooooo..", ".ohhhhhhhhhhhhhhhhho.", "ohffffffffffffffffffo", "ohffffffffffffffffffo",
    "ohffffffffffffffffffo", "ohffffffffffffffffffo", "ohffffffffffffffffffo", "ohffffffffffffffffffo",
    "ohffffffffffffffffffo", "ohffffffffffffffffffo", "ohffffffffffffffffffo", "ohffffffffffffffffffo",
    "ohffffffffffffffffffo", "ohffffffffffffffffffo", "ohfffxxxxxxxxfffffffo", "ohfffxxxxxxxxfffffffo",
    "ohffffffffffffffffffo", "ohffffffffffffffffffo", "ohffffffffffffffffffo", ".offfffffffffffffffo.",
    "..ooooooooooooooooo..",
};

// 'f' fades from white at picture row 0 to the caption grey at row 20, reaching halfway at row 10.
// Any other unlisted character, '.' included, is fully transparent.
QRgb pictureColour(char c, int row) {
  switch (c) {
    case 'o':
      return qRgb(0x80, 0x80, 0x80);
    case 'h':
      return qRgb(0xFF, 0xFF, 0xFF);
    case 'x':
      return qRgb(0x33, 0x33, 0x33);
    case 'f': {
      const QColor lo = colorFromRGBValue(kCaptionGrey);
      const double t = row / 20.0;
      return qRgb(int(255 + (lo.red() - 255) * t), int(255 + (lo.green() - 255) * t), int(255 + (lo.blue() - 255) * t));
    }
    default:
      return qRgba(0, 0, 0, 0);
  }
}

}  // namespace

QImage CaptionGlyphImage(CaptionGlyph glyph) {
  const char* const* picture = glyph == CaptionGlyph::Close      ? kClosePicture
                               : glyph == CaptionGlyph::Maximize ? kMaximizePicture
                                                                 : kMinimizePicture;
  constexpr int kPicture = 21;
  constexpr int kGlyph = 18;
  QImage out(kGlyph, kGlyph, QImage::Format_ARGB32);
  for (int y = 0; y < kGlyph; ++y) {
    // Sampling is nearest-neighbour with integer division. y = 17 maps to picture row 17*21/18 =
    // 19, so picture row and column 20 are never used. y = 6 maps to row 7, so row 6 is skipped.
    const int py = y * kPicture / kGlyph;
    for (int x = 0; x < kGlyph; ++x) {
      const int px = x * kPicture / kGlyph;
      out.setPixel(x, y, pictureColour(picture[py][px], py));
    }
  }
  return out;
}

namespace {

bool isBlank(const QString& unit) { return unit == QLatin1String(" ") || unit == QLatin1String("\t"); }

bool isLatin(const QString& unit) {
  if (unit.size() != 1) return false;
  const QChar c = unit.at(0);
  // Letters and digits below U+0250 count as Latin, which covers the Latin blocks through Latin
  // Extended-B. Any other character, Chinese included, never takes a hyphen.
  return c.unicode() < 0x250 && c.isLetterOrNumber();
}

// Characters as units, a surrogate pair kept whole.
QStringList unitsOf(const QString& text) {
  // Keeping a pair whole means the measure never sees half a character.
  QStringList units;
  for (int i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      units << text.mid(i, 2);
      ++i;
    } else {
      units << QString(text.at(i));
    }
  }
  return units;
}

}  // namespace

QStringList WrapTextToWidth(const QString& text, int width, const std::function<int(const QString&)>& measure) {
  QStringList lines;
  auto push = [&lines](QString line) {
    while (line.size() > 0 && (line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t')))) line.chop(1);
    lines << line;
  };
  QString normalized = text;
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
    const QStringList units = unitsOf(paragraph);
    QStringList cur;  // units of the line being filled
    auto curText = [&cur] { return cur.join(QString()); };
    int i = 0;
    bool emitted = false;
    while (i < units.size()) {
      const QString& u = units[i];
      // The first unit of a line is taken even if it alone is too wide. This means a line is never
      // empty, and a character wider than `width` still gets a line of its own.
      if (cur.isEmpty() || measure(curText() + u) <= width) {
        cur << u;
        ++i;
        continue;
      }
      if (isBlank(u)) {
        push(curText());
        cur.clear();
        ++i;  // the blank is where the line breaks
      } else if (isLatin(u) && isLatin(cur.last())) {
        // Inside a Latin word: give back letters until the hyphen fits.
        QStringList line = cur;
        int back = 0;
        // Example, with one unit per character, a hyphen of one unit and width 4: "abcdef" fills
        // "abcd" and 'e' does not fit. "abcd-" measures 5, so 'd' is given back. "abc-" is pushed,
        // and i steps back to 'd', which starts the next line.
        while (line.size() > 1 && isLatin(line.last()) && measure(line.join(QString()) + "-") > width) {
          line.removeLast();
          ++back;
        }
        if (isLatin(line.last())) {
          push(line.join(QString()) + "-");
          i -= back;
        } else {
          // The whole word went back: it starts the next line instead.
          push(line.join(QString()));
          // For "hi abcd" at width 4, 'a' is given back and "hi" is pushed after trimming. "abcd"
          // then starts the next line.
          i -= back;
        }
        cur.clear();
      } else {
        // A non-Latin character that does not fit is not consumed here; the next pass takes it as
        // the first unit of a new line.
        push(curText());
        cur.clear();
      }
      emitted = true;
    }
    // An empty paragraph still yields one empty line. A paragraph that ends right after a break
    // adds no extra line.
    if (!cur.isEmpty() || !emitted) push(curText());
  }
  return lines;
}

}  // namespace tarrivo::kit
