#include "monitor/display/drawing.h"

#include <QFontMetrics>
#include <QPainter>

namespace tarrivo::monitor {

QColor WinColor(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void TextOut(QPainter& p, int x, int y, const QString& text) {
  const QFontMetrics fm(p.font());
  p.drawText(QPoint(x, y + fm.ascent()), text);
}

void ShadowText(QPainter& p, int x, int y, const QString& text, const QColor& color, const QColor& shadow) {
  p.setPen(shadow);
  TextOut(p, x + 1, y + 1, text);
  p.setPen(color);
  TextOut(p, x, y, text);
}

void ShadowTextUpLeft(QPainter& p, int x, int y, const QString& text, const QColor& color, const QColor& shadow) {
  p.setPen(shadow);
  TextOut(p, x - 1, y - 1, text);
  p.setPen(color);
  TextOut(p, x, y, text);
}

void TextOutRight(QPainter& p, int right, int y, const QString& text) {
  const QFontMetrics fm(p.font());
  TextOut(p, right - fm.horizontalAdvance(text), y, text);
}

QImage WithTransparentColor(const QImage& image, QRgb transparent) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = transparent | 0xFF000000u;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] | 0xFF000000u) == key && qAlpha(line[x]) != 0) line[x] = 0;
  }
  return out;
}

QString CutToWidth(const QString& text, int width, const QFontMetrics& fm) {
  if (fm.horizontalAdvance(text) <= width) return text;
  const QString dots = QStringLiteral("...");
  const int room = width - fm.horizontalAdvance(dots);
  QString cut;
  for (const QChar c : text) {
    if (fm.horizontalAdvance(cut + c) > room) break;
    cut += c;
  }
  // Never leave half of a surrogate pair.
  if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
  return cut + dots;
}

QString CutToUnits(const QString& text, int units) {
  int used = 0;
  QString cut;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isLowSurrogate()) {
      cut += c;
      continue;
    }
    const int w = c.unicode() < 0x80 ? 1 : 2;
    if (used + w > units) return cut + QStringLiteral("...");
    used += w;
    cut += c;
  }
  return text;
}

QFont PanelFont(const QString& family, int pointSize, bool bold) {
  // The design names Windows faces ("宋体", "黑体", "arial", "Garamond",
  // "Times New Roman"); where one is missing, a face of the same kind and
  // about the same width takes its place (DejaVu Sans is too wide for the
  // panels), and Chinese characters come from a CJK face.
  const QString f = family.toLower();
  QStringList families{family};
  if (f == QStringLiteral("宋体") || f == QStringLiteral("simsun")) {
    families << QStringLiteral("SimSun") << QStringLiteral("NSimSun") << QStringLiteral("WenQuanYi Micro Hei");
  } else if (f == QStringLiteral("黑体") || f == QStringLiteral("simhei")) {
    families << QStringLiteral("SimHei") << QStringLiteral("WenQuanYi Micro Hei");
  } else if (f == QStringLiteral("garamond") || f == QStringLiteral("times new roman")) {
    families << QStringLiteral("Liberation Serif") << QStringLiteral("DejaVu Serif Condensed")
             << QStringLiteral("WenQuanYi Micro Hei");
  } else {
    families << QStringLiteral("Arial") << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans Condensed")
             << QStringLiteral("WenQuanYi Micro Hei");
  }
  QFont font;
  font.setFamilies(families);
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

}  // namespace tarrivo::monitor
