#include "monitor/display/drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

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

namespace {

// Where a cut at `n` would split a figure from its unit (or a figure in
// two), the cut moves to the figure's start: "接收: 120.00 MB" is cut to
// "接收:..." rather than "接收: 120.00...", which reads as another amount.
int keepFigureWhole(const QString& text, int n) {
  static const QRegularExpression figure(
      QStringLiteral("[-+]?\\d[\\d.,:]*(?:\\s*(?:(?:KB/s|KB|MB|GB|K|M)(?![A-Za-z])|%|元|次))?"));
  for (auto it = figure.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() >= n) break;
    if (m.capturedEnd() > n) return static_cast<int>(m.capturedStart());
  }
  return n;
}

QString withDots(const QString& text, int n) {
  n = keepFigureWhole(text, n);
  // Never leave half of a surrogate pair; blanks before the dots go.
  if (n > 0 && text[n - 1].isHighSurrogate()) --n;
  while (n > 0 && text[n - 1].isSpace()) --n;
  return text.left(n) + QStringLiteral("...");
}

// CutToWidth with `advance` measuring the widths of the starts tried and
// `shownAdvance` those of the texts that may be shown (the whole text and the
// cut one). `lastStart`, when given, is the length of the start kept by the
// previous cut of a text in the same place, and is set to this one's.
template <typename Advance, typename ShownAdvance>
QString cutToWidth(const QString& text, int width, Advance advance, ShownAdvance shownAdvance,
                   int* lastStart = nullptr) {
  if (shownAdvance(text) <= width) return text;
  const int room = width - advance(QStringLiteral("..."));
  // The longest start that fits (widths grow with the length, so it is the
  // one start that fits followed by one that does not).
  int lo = 0, hi = static_cast<int>(text.size());
  // A text that changes every second (a running time) is mostly cut where
  // it was a second ago: two measures instead of the search.
  if (lastStart && *lastStart > 0 && *lastStart < hi && advance(text.left(*lastStart)) <= room &&
      advance(text.left(*lastStart + 1)) > room)
    lo = hi = *lastStart;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (advance(text.left(mid)) <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  if (lastStart) *lastStart = lo;
  // The dots may sit closer to some letters than the sum of the widths says.
  QString cut = withDots(text, lo);
  while (lo > 0 && shownAdvance(cut) > width) cut = withDots(text, --lo);
  return cut;
}

}  // namespace

QString CutToWidth(const QString& text, int width, const QFontMetrics& fm) {
  const auto advance = [&fm](const QString& t) { return fm.horizontalAdvance(t); };
  return cutToWidth(text, width, advance, advance);
}

// --- Kept measures ------------------------------------------------------------------

namespace {

// Texts change every second: what was kept for them is dropped now and then
// rather than grown without end.
constexpr qsizetype kKeptTexts = 256;
// Laid-out texts are larger: only those of the last paint or two.
constexpr std::size_t kLaidOutTexts = 8;

}  // namespace

TextWidths::Face& TextWidths::face(const QFont& font) {
  for (auto& f : faces_)
    if (f->font == font) return *f;
  if (faces_.size() >= 8) faces_.erase(faces_.begin());
  faces_.push_back(std::make_unique<Face>(font));
  return *faces_.back();
}

int TextWidths::ascent(const QFont& font) { return face(font).ascent; }

const QTextLayout& TextWidths::laidOut(Face& f, const QString& text) {
  for (const auto& [kept, layout] : f.laidOut)
    if (kept == text) return *layout;
  if (f.laidOut.size() >= kLaidOutTexts) f.laidOut.pop_front();
  auto layout = std::make_unique<QTextLayout>(text, f.font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  // Its glyphs stay, to be drawn without shaping the text again.
  layout->setCacheEnabled(true);
  layout->beginLayout();
  layout->createLine();
  layout->endLayout();
  f.laidOut.emplace_back(text, std::move(layout));
  return *f.laidOut.back().second;
}

int TextWidths::width(const QFont& font, const QString& text) {
  Face& f = face(font);
  if (const auto it = f.widths.constFind(text); it != f.widths.cend()) return *it;
  if (f.widths.size() >= kKeptTexts) f.widths.clear();
  // The advance of the one line is the font metrics' advance of the text;
  // the layout is kept, so a text measured and then drawn is shaped once.
  const int w = qRound(laidOut(f, text).lineAt(0).horizontalAdvance());
  f.widths.insert(text, w);
  return w;
}

void TextWidths::draw(QPainter& p, int x, int baseline, const QString& text) {
  if (text.isEmpty()) return;
  const QTextLayout& layout = laidOut(face(p.font()), text);
  // The layout places its line's top at the point given.
  layout.draw(&p, QPointF(x, baseline - layout.lineAt(0).ascent()));
}

QString TextWidths::cut(const QFont& font, const QString& text, int width) {
  Face& f = face(font);
  const QString key = QString::number(width) + QLatin1Char('\n') + text;
  if (const auto it = f.cuts.constFind(key); it != f.cuts.cend()) return *it;
  if (f.cuts.size() >= kKeptTexts) f.cuts.clear();
  if (f.lastStarts.size() >= kKeptTexts) f.lastStarts.clear();
  // The start kept last time in this room for a text of this length.
  int& lastStart = f.lastStarts[(qint64(width) << 32) | qint64(text.size())];
  // Only the widths of the texts that may be drawn (the whole text, the cut
  // one, the dots) are worth keeping; the starts tried while cutting are not
  // asked for again.
  const QString out = cutToWidth(
      text, width,
      [&](const QString& t) {
        return t == QStringLiteral("...") ? this->width(font, t) : f.metrics.horizontalAdvance(t);
      },
      [&](const QString& t) { return this->width(font, t); }, &lastStart);
  f.cuts.insert(key, out);
  return out;
}

void TextOut(QPainter& p, int x, int y, const QString& text, TextWidths& widths) {
  widths.draw(p, x, y + widths.ascent(p.font()), text);
}

void TextOutRight(QPainter& p, int right, int y, const QString& text, TextWidths& widths) {
  TextOut(p, right - widths.width(p.font(), text), y, text, widths);
}

void ShadowText(QPainter& p, int x, int y, const QString& text, const QColor& color, const QColor& shadow,
                TextWidths& widths) {
  p.setPen(shadow);
  TextOut(p, x + 1, y + 1, text, widths);
  p.setPen(color);
  TextOut(p, x, y, text, widths);
}

QString CutToUnits(const QString& text, int units) {
  int used = 0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isLowSurrogate()) continue;
    const int w = c.unicode() < 0x80 ? 1 : 2;
    if (used + w > units) return withDots(text, i);
    used += w;
  }
  return text;
}

QFont PanelFont(const QString& family, int pointSize, bool bold) {
  // The skins name Windows faces ("宋体", "黑体", "arial", "Garamond",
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
