#pragma once
// The small drawing operations of the monitor's window: text placed by the
// top left of its cell, shadowed text, bitmaps drawn with a transparent
// colour, and texts cut to the room they have.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QFontMetrics;

namespace tarrivo::monitor {

// Colours as the skin files give them: a Windows RGB value
// 0xBBGGRR.
QColor WinColor(unsigned bgr);

// The transparent colour of the monitor's images (silver).
inline constexpr QRgb kSilver = 0xFFC0C0C0;

// Draws `text` with the top left of its cell at (x, y), in the pen colour.
void TextOut(QPainter& p, int x, int y, const QString& text);
// The text in `shadow` one pixel right and down, then in `color` at (x, y).
void ShadowText(QPainter& p, int x, int y, const QString& text, const QColor& color, const QColor& shadow);
// The second form: the shadow one pixel left and up.
void ShadowTextUpLeft(QPainter& p, int x, int y, const QString& text, const QColor& color, const QColor& shadow);
// Draws `text` so that it ends at x = right (top of the cell at y).
void TextOutRight(QPainter& p, int right, int y, const QString& text);

// Widths of texts in the fonts of a panel, kept until the text or the font
// changes: a panel repainted every second measures nearly the same texts
// again, and each measure lays out the whole text. The last texts measured
// stay laid out, so that drawing one does not lay it out again.
class TextWidths {
 public:
  int ascent(const QFont& font);
  int width(const QFont& font, const QString& text);
  // CutToWidth in `font`, the answer kept as well.
  QString cut(const QFont& font, const QString& text, int width);
  // Draws `text` in the painter's font and pen with its baseline at
  // `baseline`, as QPainter::drawText does.
  void draw(QPainter& p, int x, int baseline, const QString& text);

 private:
  struct Face {
    explicit Face(const QFont& f) : font(f), metrics(f), ascent(metrics.ascent()) {}
    QFont font;
    QFontMetrics metrics;
    int ascent;
    QHash<QString, int> widths;
    QHash<QString, QString> cuts;                                          // by the room and the text
    QHash<qint64, int> lastStarts;                                         // by the room and the text's length
    std::deque<std::pair<QString, std::unique_ptr<QTextLayout>>> laidOut;  // the newest last
  };
  Face& face(const QFont& font);
  const QTextLayout& laidOut(Face& f, const QString& text);
  std::vector<std::unique_ptr<Face>> faces_;  // a few: one per font in use
};

// TextOut, TextOutRight and ShadowText with the measures kept in `widths`.
void TextOut(QPainter& p, int x, int y, const QString& text, TextWidths& widths);
void TextOutRight(QPainter& p, int right, int y, const QString& text, TextWidths& widths);
void ShadowText(QPainter& p, int x, int y, const QString& text, const QColor& color, const QColor& shadow,
                TextWidths& widths);

// A copy of `image` in which every pixel of `transparent` is see-through.
QImage WithTransparentColor(const QImage& image, QRgb transparent);

// `text` cut to what fits in `width` pixels, followed by "..." when cut.
// A figure is never cut from its unit nor in two: the cut goes before it.
QString CutToWidth(const QString& text, int width, const QFontMetrics& fm);
// `text` cut to `units` character cells, counting a character outside ASCII
// as two (the width of a Chinese character), followed by "..." when cut;
// figures are kept whole as above.
QString CutToUnits(const QString& text, int units);

// A font of `family` in `pointSize`; families a Linux desktop lacks fall
// back to what fontconfig offers for the same script.
QFont PanelFont(const QString& family, int pointSize, bool bold = false);

}  // namespace tarrivo::monitor
