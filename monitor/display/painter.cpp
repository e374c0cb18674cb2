/*
 * Paints the monitor window into the off-screen work image. BuildBackground draws the red body,
 * the panels, the buttons in their normal state and the labels into a background image and sets
 * the panel font that later calls use. Each full-window repaint first copies its region back from
 * that background, then draws texts or graphs over it; the mini bar starts from a cached base
 * image instead. Button images are drawn in code, and the free geometry functions map button
 * numbers and mouse positions onto the client area of either mode.
 */
#include "monitor/display/painter.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "core/text/pub.h"
#include "kit/qtext.h"
#include "monitor/display/drawing.h"
#include "monitor/display/minibartext.h"

namespace tarrivo::monitor {

using kit::lines;
using kit::q;

namespace {

// The left and right edges (inclusive) of the row buttons 0 to 9.
constexpr std::array<std::pair<int, int>, 10> kRowButtons = {{
    {11, 32},
    {39, 60},
    {68, 88},
    {95, 116},
    {123, 145},
    {151, 172},
    {179, 200},
    {207, 228},
    {235, 256},
    {263, 284},
}};
// Row buttons span y 24 to 52 inclusive, 29 pixels, the height of rowButtonImage; strip buttons
// are 13-pixel squares at y 4 on the full window.
constexpr int kRowTop = 24;
constexpr int kRowBottom = 52;
constexpr int kStripTop = 4;
constexpr int kStripSize = 13;

const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlack(0x00, 0x00, 0x00);

// Fees such as "0.00" count as nothing to show.
bool isZeroFee(const std::string& text) {
  // Blank text counts as zero; otherwise the trimmed text is converted with 0 as the fallback and
  // compared to 0, so "0.00" gives true and "1.5" false.
  const std::string t = core::Trim(text);
  if (t.empty()) return true;
  return core::StrToFloatDef(t, 0) == 0;
}

// With no "|" the whole string is kept, while afterBar below gives an empty string; for "A|B|C"
// they give "A" and "B|C".
std::string beforeBar(const std::string& s) { return s.substr(0, s.find('|')); }
std::string afterBar(const std::string& s) {
  const auto at = s.find('|');
  return at == std::string::npos ? std::string() : s.substr(at + 1);
}

// --- Button glyphs ---------------------------------------------------------------

void glyphHandset(QPainter& p, const QColor& c, bool down) {
  p.save();
  // The origin moves to (11,14), the middle of the 22 x 29 row button, so the hang-up form turns
  // 135 degrees about the button's centre.
  p.translate(11, 14);
  if (down) p.rotate(135);
  QPainterPath path;
  path.moveTo(-8, 3);
  path.cubicTo(-8, -4, 8, -4, 8, 3);
  path.lineTo(8, 5);
  path.lineTo(4, 5);
  path.lineTo(4, 2);
  path.cubicTo(2, 1, -2, 1, -4, 2);
  path.lineTo(-4, 5);
  path.lineTo(-8, 5);
  path.closeSubpath();
  p.setPen(QPen(c.darker(160), 1));
  p.setBrush(c);
  p.drawPath(path);
  p.restore();
}

// Long: one short drawing per strip button, kept together as one table.
void drawGlyph(QPainter& p, int b) {
  // All coordinates below lie inside the 22 x 29 row-button image; a number outside 0 to 9 draws
  // no glyph.
  p.setRenderHint(QPainter::Antialiasing, true);
  switch (b) {
    case 0:  // dial
      glyphHandset(p, QColor(0x10, 0xA0, 0x30), false);
      p.setPen(QPen(QColor(0x10, 0xA0, 0x30), 1.4));
      // Qt arc angles are in sixteenths of a degree, so this is the 120-degree arc from 30 to 150
      // degrees above the handset.
      p.drawArc(QRectF(5, 3, 12, 8), 30 * 16, 120 * 16);
      break;
    case 1:  // hang up
      glyphHandset(p, QColor(0xD0, 0x20, 0x20), true);
      break;
    case 2: {  // clock corrector
      p.setPen(QPen(QColor(0x30, 0x30, 0x60), 1.2));
      p.setBrush(QColor(0xFF, 0xFF, 0xF0));
      p.drawEllipse(QPointF(11, 14), 7.5, 7.5);
      p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.4));
      p.drawLine(QPointF(11, 14), QPointF(11, 8.5));
      p.drawLine(QPointF(11, 14), QPointF(15, 16));
      break;
    }
    case 3: {  // history browser: a ledger
      p.setPen(QPen(QColor(0x40, 0x30, 0x10), 1));
      p.setBrush(QColor(0xF0, 0xC0, 0x60));
      p.drawRect(QRectF(4.5, 6.5, 13, 15));
      p.setPen(QPen(QColor(0x60, 0x40, 0x10), 1));
      for (int y = 10; y <= 18; y += 3) p.drawLine(QPointF(7, y), QPointF(15, y));
      break;
    }
    case 4: {  // configuration program: a gear
      p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
      p.setBrush(QColor(0x90, 0x98, 0xA8));
      QPainterPath gear;
      // Sixteen corners at 22.5-degree steps, alternating radius 8 and 6, give a gear with eight
      // teeth around (11,14).
      for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double r = (i % 2 == 0) ? 8.0 : 6.0;
        const QPointF pt(11 + r * std::cos(a), 14 + r * std::sin(a));
        if (i == 0)
          gear.moveTo(pt);
        else
          gear.lineTo(pt);
      }
      gear.closeSubpath();
      p.drawPath(gear);
      p.setBrush(QColor(0xF4, 0xF4, 0xF4));
      p.drawEllipse(QPointF(11, 14), 2.5, 2.5);
      break;
    }
    case 5: {  // popup cleaner: a funnel
      QPainterPath f;
      f.moveTo(3, 7);
      f.lineTo(19, 7);
      f.lineTo(13, 14);
      f.lineTo(13, 21);
      f.lineTo(9, 19);
      f.lineTo(9, 14);
      f.closeSubpath();
      p.setPen(QPen(QColor(0x10, 0x30, 0x80), 1));
      p.setBrush(QColor(0x40, 0x80, 0xE0));
      p.drawPath(f);
      break;
    }
    case 6: {  // web page catcher: an arrow into a tray
      p.setPen(QPen(QColor(0x10, 0x60, 0x10), 1));
      p.setBrush(QColor(0x30, 0xB0, 0x40));
      QPainterPath a;
      a.moveTo(8, 5);
      a.lineTo(14, 5);
      a.lineTo(14, 11);
      a.lineTo(18, 11);
      a.lineTo(11, 18);
      a.lineTo(4, 11);
      a.lineTo(8, 11);
      a.closeSubpath();
      p.drawPath(a);
      p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.4));
      p.drawLine(QPointF(3, 20.5), QPointF(19, 20.5));
      break;
    }
    case 7: {  // mail: an envelope
      p.setPen(QPen(QColor(0x50, 0x40, 0x20), 1));
      p.setBrush(QColor(0xFF, 0xF4, 0xD0));
      p.drawRect(QRectF(3.5, 8.5, 15, 11));
      p.drawLine(QPointF(3.5, 8.5), QPointF(11, 15));
      p.drawLine(QPointF(18.5, 8.5), QPointF(11, 15));
      break;
    }
    case 8: {  // help
      p.setPen(QPen(QColor(0x10, 0x30, 0x90), 1));
      p.setBrush(QColor(0x30, 0x60, 0xD0));
      p.drawEllipse(QPointF(11, 14), 8, 8);
      QFont f(QStringLiteral("DejaVu Sans"));
      f.setPixelSize(12);
      f.setBold(true);
      p.setFont(f);
      p.setPen(kWhite);
      p.drawText(QRectF(3, 6, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case 9: {  // phone dialer: a key pad
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x50, 0x50, 0x58));
      p.drawRoundedRect(QRectF(4, 5, 14, 18), 2, 2);
      p.setBrush(QColor(0xE8, 0xE8, 0xE8));
      // A 3-column by 4-row key grid on a 4-pixel pitch.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) p.drawRect(QRectF(5.5 + c * 4, 7 + r * 4, 3, 2.6));
      break;
    }
    default:
      break;
  }
}

void drawStripGlyph(QPainter& p, int b, const QRect& r) {
  // Smoothing stays off so the 1-pixel lines stay sharp; the frame is shrunk by one pixel because
  // an outlined rectangle covers one pixel more than its size.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0x60, 0x60, 0x60));
  p.setBrush(QColor(0xF4, 0xF4, 0xF4));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
  const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
  switch (b) {
    case kMenuButton:
      // Lines every 3 pixels from 3 below the top to 4 above the bottom: on the 13-pixel button
      // that is y 3, 6 and 9.
      for (int y = t + 3; y <= t + h - 4; y += 3) p.drawLine(l + 2, y, l + w - 3, y);
      break;
    case kHideButton:
      p.drawLine(l + 3, t + h - 4, l + w - 4, t + h - 4);
      p.drawLine(l + 3, t + h - 5, l + w - 4, t + h - 5);
      break;
    case kMiniBarButton:
      p.setBrush(Qt::NoBrush);
      p.drawRect(l + 3, t + 3, w - 7, h - 7);
      p.drawLine(l + 3, t + 4, l + w - 4, t + 4);
      break;
    case kExitButton:
      p.setPen(QPen(QColor(0xC0, 0x10, 0x10), 1.6));
      // The cross alone is smoothed, on half-pixel coordinates so the diagonals end inside the
      // frame.
      p.setRenderHint(QPainter::Antialiasing, true);
      p.drawLine(QPointF(l + 3.5, t + 3.5), QPointF(l + w - 3.5, t + h - 3.5));
      p.drawLine(QPointF(l + w - 3.5, t + 3.5), QPointF(l + 3.5, t + h - 3.5));
      break;
    default:
      break;
  }
}

QImage rowButtonImage(int b, bool hot, bool down) {
  // The image size equals the row-button rectangle; the transparent fill leaves the rounded
  // corners showing the panel beneath.
  QImage img(22, 29, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(0, 0, 0, 29);
  if (down) {
    g.setColorAt(0, QColor(0xC8, 0xC8, 0xC0));
    g.setColorAt(1, QColor(0xF0, 0xF0, 0xE8));
  } else if (hot) {
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(1, QColor(0xFF, 0xE8, 0xA0));
  } else {
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(1, QColor(0xE4, 0xE4, 0xDC));
  }
  p.setPen(QPen(hot ? QColor(0xE0, 0x90, 0x00) : QColor(0x90, 0x90, 0x90), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0.5, 0.5, 21, 28), 3, 3);
  // A pressed button draws its glyph one pixel right and down, over the darker gradient.
  if (down) p.translate(1, 1);
  drawGlyph(p, b);
  return img;
}

QImage stripButtonImage(int b, bool hot, bool down) {
  // The menu button is 10 pixels wide, matching its rectangle in ButtonRect; the other strip
  // buttons are 13 x 13.
  const QSize size = b == kMenuButton ? QSize(10, kStripSize) : QSize(kStripSize, kStripSize);
  QImage img(size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  drawStripGlyph(p, b, QRect(QPoint(0, 0), size));
  // A hot or pressed button gets an orange or dark outline drawn over its frame.
  if (hot || down) {
    p.setPen(down ? QColor(0x20, 0x20, 0x20) : QColor(0xE0, 0x90, 0x00));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  }
  return img;
}

}  // namespace

// --- Geometry -----------------------------------------------------------------

QRect ButtonRect(int button, QSize client, bool miniBar) {
  // Row buttons 0 to 9 have no place on the mini bar; the empty rectangle makes ButtonAt skip them
  // and PaintButton draw nothing.
  const int w = client.width();
  if (button >= 0 && button <= 9) {
    if (miniBar) return {};
    const auto [l, r] = kRowButtons[static_cast<std::size_t>(button)];
    return QRect(QPoint(l, kRowTop), QPoint(r, kRowBottom));
  }
  // Strip buttons: on the two-line mini bar they sit on line 2.
  const int top = (miniBar && client.height() > kMiniOneLine.height()) ? 26 : kStripTop;
  switch (button) {
    case kMenuButton:
      return QRect(4, kStripTop, 10, kStripSize);
    case kHideButton:
      // Anchored to the right edge: on a 320-wide client hide starts at x 270, mini-bar at 285 and
      // exit at 300, with 2-pixel gaps between the 13-pixel squares.
      return QRect(w - 50, top, kStripSize, kStripSize);
    case kMiniBarButton:
      return QRect(w - 35, top, kStripSize, kStripSize);
    case kExitButton:
      return QRect(w - 20, top, kStripSize, kStripSize);
    default:
      return {};
  }
}

int ButtonAt(QPoint pos, QSize client, bool miniBar) {
  // Buttons are tried in number order and the first containing rectangle wins; -1 means no button.
  for (int b = 0; b < kButtonCount; ++b) {
    const QRect r = ButtonRect(b, client, miniBar);
    if (!r.isEmpty() && r.contains(pos)) return b;
  }
  return -1;
}

bool InDragArea(QPoint pos, int clientWidth) {
  // The strip is rows 0 to 19; on a 320-wide client it runs from x 13 to 276.
  return pos.y() >= 0 && pos.y() < 20 && pos.x() >= 13 && pos.x() <= clientWidth - 44;
}

bool InDoubleClickArea(QPoint pos, int clientWidth) {
  // A narrower band than the drag area: on a 320-wide client x 23 to 280.
  return pos.y() >= 0 && pos.y() < 20 && pos.x() >= 23 && pos.x() <= clientWidth - 40;
}

// Integer division makes steps of 3 or 4 pixels leftward: i 0 gives 300, 1 gives 297, 59 gives 112
// and 61 gives 105.
int SpeedGraphX(int i) { return 105 + 195 - (i * 195 / 61); }

int SpeedGraphHeight(double value, double speedMax) {
  // The negated comparisons also turn NaN into 0. Otherwise the height is floor(value * 13 / max),
  // capped at 13: value 50 with max 100 gives 6.
  if (!(speedMax > 0) || !(value > 0)) return 0;
  const double h = std::floor(value * 13.0 / speedMax);
  return static_cast<int>(std::clamp(h, 0.0, 13.0));
}

// --- Painter --------------------------------------------------------------------

TMonitorPainter::TMonitorPainter()
    : background_(kFullWidth, kBackgroundHeight, QImage::Format_RGB32),
      work_(kMiniTwoLines.width(), kBackgroundHeight, QImage::Format_RGB32),
      panelTextColor_(WinColor(0x400040)) {
  // Magenta is the see-through colour; the work image is as wide as the two-line bar so it can
  // hold either mode.
  background_.fill(QColor(0xFF, 0x00, 0xFF));
  work_.fill(QColor(0xFF, 0x00, 0xFF));
  // Button images must exist before BuildBackground or miniBase copies them.
  buildButtons();
}

void TMonitorPainter::buildButtons() {
  for (int b = 0; b < kButtonCount; ++b) buttons_[static_cast<std::size_t>(b)] = ButtonImage(b, false, false);
  // Hide, mini-bar and exit side by side at x 0, 14 and 28: three 13-pixel buttons with 1-pixel
  // gaps make 41 pixels.
  captionButtons_ = QImage(41, kStripSize, QImage::Format_ARGB32);
  captionButtons_.fill(Qt::transparent);
  QPainter p(&captionButtons_);
  p.drawImage(0, 0, buttons_[kHideButton]);
  p.drawImage(14, 0, buttons_[kMiniBarButton]);
  p.drawImage(28, 0, buttons_[kExitButton]);
}

// Row buttons 0 to 9 and strip buttons from kMenuButton up get their own drawings; any other
// number gives a null image.
QImage TMonitorPainter::ButtonImage(int b, bool hot, bool down) const {
  if (b >= 0 && b <= 9) return rowButtonImage(b, hot, down);
  if (b >= kMenuButton && b < kButtonCount) return stripButtonImage(b, hot, down);
  return {};
}

void TMonitorPainter::BuildBackground(const DisplayState& s) {
  chinese_ = s.chinese;
  QImage& bg = background_;
  bg.fill(QColor(0xFF, 0x00, 0xFF));  // see-through outside the frame
  QPainter p(&bg);
  // The red body of the window, its corners drawn without smoothing: a
  // pixel half way to the see-through colour would stay pink on the screen.
  QLinearGradient body(0, 0, 0, kBackgroundHeight);
  body.setColorAt(0, QColor(0xD0, 0x30, 0x28));
  body.setColorAt(1, QColor(0x98, 0x14, 0x10));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(0x60, 0x08, 0x08), 1));
  p.setBrush(body);
  // One pixel is taken off each size because the 1-pixel pen extends past the rectangle's right
  // and bottom edges.
  p.drawRoundedRect(QRect(0, 0, kFullWidth - 1, kBackgroundHeight - 1), 5, 5);
  p.setRenderHint(QPainter::Antialiasing, true);

  // Panels in light colours (rounded frames, corner 5).
  auto panel = [&](QRectF r, QColor top, QColor bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(QColor(0x70, 0x20, 0x18), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
  };
  // Half-pixel coordinates place the smoothed 1-pixel frame on whole pixels.
  panel(QRectF(4.5, 22.5, 311, 32), QColor(0xFF, 0xF4, 0xE8), QColor(0xF0, 0xD8, 0xC8));     // buttons
  panel(QRectF(4.5, 56.5, 97, 105), QColor(0xFF, 0xFC, 0xE8), QColor(0xF6, 0xEA, 0xC8));     // totals
  panel(QRectF(103.5, 56.5, 212, 57), QColor(0xF4, 0xF8, 0xFF), QColor(0xDC, 0xE8, 0xF8));   // speed
  panel(QRectF(103.5, 115.5, 212, 46), QColor(0xFF, 0xFF, 0xFF), QColor(0xEE, 0xEE, 0xF2));  // lines
  panel(QRectF(4.5, 163.5, 311, 20), QColor(0xFF, 0xFF, 0xF4), QColor(0xEE, 0xEA, 0xDC));    // status

  // Window buttons and caption-strip buttons from the image list.
  p.setRenderHint(QPainter::Antialiasing, false);
  const QSize full(kFullWidth, kFullHeight);
  // The background holds every button in its normal state at its full-window place; PaintButton
  // later draws hot or pressed states over it.
  for (int b = 0; b < kButtonCount; ++b) {
    const QRect r = ButtonRect(b, full, false);
    p.drawImage(r.topLeft(), buttons_[static_cast<std::size_t>(b)]);
  }

  // Title: colour $AC6220 over a white copy one pixel right and down.
  QFont titleFont = PanelFont(s.chinese ? QStringLiteral("宋体") : QStringLiteral("Arial"), 9, true);
  p.setFont(titleFont);
  ShadowText(p, 23, 3, q(s.title), WinColor(0xAC6220), kWhite);

  // Row labels of the number panel.
  p.setPen(WinColor(0x400040));
  // Chinese labels sit beside the rows at 72, 106 and 136; the other language gets a heading and
  // three italic labels instead.
  if (s.chinese) {
    p.setFont(PanelFont(QStringLiteral("黑体"), 10, true));
    ShadowText(p, 15, 72, QStringLiteral("月"), WinColor(0x400040), kWhite);
    ShadowText(p, 15, 106, QStringLiteral("日"), WinColor(0x400040), kWhite);
    ShadowText(p, 15, 136, QStringLiteral("次"), WinColor(0x400040), kWhite);
  } else {
    QFont f = PanelFont(QStringLiteral("Times New Roman"), 8);
    f.setItalic(true);
    f.setStyleHint(QFont::Serif);
    p.setFont(f);
    TextOut(p, 10, 55, QStringLiteral("Fee & Time:"));
    TextOut(p, 10, 68, QStringLiteral("Mon"));
    TextOut(p, 10, 102, QStringLiteral("Day"));
    TextOut(p, 10, 132, QStringLiteral("Now"));
  }
  // Painting on the background ends before restore reads it into the work image.
  p.end();

  // The panel font and colour for everything drawn later.
  panelFont_ = PanelFont(s.chinese ? QStringLiteral("arial") : QStringLiteral("Garamond"), 8);
  panelTextColor_ = WinColor(0x400040);
  // The work image starts again as the bare background, so nothing painted for the previous
  // language or skin remains.
  work_.fill(QColor(0xFF, 0x00, 0xFF));
  restore(QRect(0, 0, kFullWidth, kBackgroundHeight));
}

void TMonitorPainter::restore(const QRect& r) {
  // Areas are clipped to the background; the work image is wider, and a rectangle wholly outside
  // it copies nothing.
  const QRect area = r.intersected(QRect(QPoint(0, 0), background_.size()));
  if (area.isEmpty()) return;
  QPainter p(&work_);
  p.drawImage(area.topLeft(), background_, area);
}

// Restores the given number of top rows across the two-line bar's width, cut to the background's
// width by restore.
void TMonitorPainter::RestoreTop(int rows) { restore(QRect(0, 0, kMiniTwoLines.width(), rows)); }

void TMonitorPainter::PaintFull(const DisplayState& s) {
  // A complete repaint: reset to the bare background, then the speed panel and the number panel
  // draw over it.
  work_.fill(QColor(0xFF, 0x00, 0xFF));
  restore(QRect(0, 0, kFullWidth, kBackgroundHeight));
  RepaintSpeed(s);
  RepaintNumber(s);
}

namespace {

// The totals column of both forms of the number panel.
void paintTotals(QPainter& p, const DisplayState& s, const QFont& font) {
  const DisplayTexts& t = s.texts;
  // Totals are red while connected and brown otherwise.
  const QColor color = s.online ? kRed : WinColor(0x855732);
  QFont f = font;
  f.setPointSize(9);
  f.setBold(true);
  p.setFont(f);
  const QString yuan = QStringLiteral("￥");
  // Each row shows the fee at y 69, 101 or 133, and 13 pixels below it the traffic when chkFlux is
  // set, else the time.
  ShadowText(p, 42, 69, yuan + q(t.MonthFeeText), color, kWhite);
  ShadowText(p, 42, 101, yuan + q(t.DayFeeText), color, kWhite);
  ShadowText(p, 42, 133, yuan + q(t.ConnFeeText), color, kWhite);
  f.setBold(false);
  p.setFont(f);
  if (s.chkFlux) {
    ShadowText(p, 42, 82, q(t.MonthTrafficText), color, kWhite);
    ShadowText(p, 42, 114, q(t.DayTrafficText), color, kWhite);
    ShadowText(p, 42, 146, q(t.ConnTrafficText), color, kWhite);
  } else {
    ShadowText(p, 42, 82, q(t.MonthTimeText), color, kWhite);
    ShadowText(p, 42, 114, q(t.DayTimeText), color, kWhite);
    ShadowText(p, 42, 146, q(t.ConnTimeText), color, kWhite);
  }
}

QFont statusFont(bool chinese) { return PanelFont(chinese ? QStringLiteral("宋体") : QStringLiteral("Arial"), 9); }

}  // namespace

// Both forms of the number panel start alike: the panel area back from the
// background, the totals column, then the small font for `lines` below it.
void TMonitorPainter::paintNumberPanel(const DisplayState& s, const std::function<void(QPainter&)>& lines) {
  // The totals column and everything from y 118 down, the lines panel and the status row, go back
  // to the background so shorter texts leave no remains.
  restore(QRect(0, 63, 100, 55));
  restore(QRect(0, 118, 320, 63));
  QPainter p(&work_);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  paintTotals(p, s, panelFont_);

  QFont f = panelFont_;
  f.setPointSize(8);
  p.setFont(f);
  // `lines` draws with the same painter, starting in the 8-point panel font.
  lines(p);
}

void TMonitorPainter::RepaintNumber(const DisplayState& s) {
  // Without a connection the panel shows the last-dial status instead of the account and fee
  // lines.
  if (!s.online) {
    RepaintNumber1offline(s);
    return;
  }
  paintNumberPanel(s, [&](QPainter& p) {
    const DisplayTexts& t = s.texts;
    p.setPen(panelTextColor_);
    TextOut(p, 110, 145, q(s.accountKey));
    const DisplayWords& w = WordsOf(s);
    std::string phone, net;
    // A line whose fee counts as zero stays an empty string, so its row shows only the restored
    // background.
    if (!isZeroFee(t.CallFeeText)) phone = w(Word::kPhoneLine, {t.PhoneTimeText, t.CallFeeText});
    if (!isZeroFee(t.NetFeeText)) net = w(Word::kNetLine, {t.NetTimeText, t.NetFeeText});
    TextOut(p, 106, 118, q(phone));
    TextOut(p, 106, 130, q(net));

    const QFont sf = statusFont(s.chinese);
    p.setFont(sf);
    const QString traffic = CutToUnits(q(t.TrafficText), 30);
    const QString line = q(t.StatusText) + QLatin1Char(' ') + traffic + QLatin1Char(' ') + q(t.LanStatusText);
    p.setPen(kBlack);
    // The status, traffic and LAN texts share one row cut to 300 pixels of the status font.
    TextOut(p, 14, 168, CutToWidth(line, 300, QFontMetrics(sf)));
  });
}

void TMonitorPainter::RepaintNumber1offline(const DisplayState& s) {
  paintNumberPanel(s, [&](QPainter& p) {
    const DisplayTexts& t = s.texts;
    p.setPen(WinColor(0x5F5141));
    // For a last-dial status "A|B|C", row 118 shows "A" and row 132 shows "B".
    TextOut(p, 106, 118, q(beforeBar(t.LastDialStatus)));
    TextOut(p, 106, 132, q(beforeBar(afterBar(t.LastDialStatus))));

    const QFont sf = statusFont(s.chinese);
    p.setFont(sf);
    // The parts are joined with a blank, so the trim is needed to notice that all three are empty;
    // then the version line fills the row.
    QString line = q(t.StatusText + " " + t.TrafficText + t.LanStatusText);
    if (line.trimmed().isEmpty()) line = q(WordsOf(s)(Word::kVersion, {s.versionText}));
    p.setPen(kBlack);
    TextOut(p, 12, 168, CutToWidth(line, 290, QFontMetrics(sf)));
  });
}

void TMonitorPainter::RepaintSpeed(const DisplayState& s) {
  // The speed panel area from x 105 is restored, cut at the background's right edge.
  restore(QRect(105, 55, 320, 60));
  QPainter p(&work_);
  const QColor line = WinColor(0x77D5C7);

  // The frame around both graphs.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  // The frame from (104,77) to (300,111) encloses both graphs: the upload floor lies at y 93 and
  // the download floor at y 108.
  p.drawRect(QRect(QPoint(104, 77), QPoint(300, 111)));

  // Two area graphs, newest entry on the right, each a closed step polygon.
  auto graph = [&](int base, bool upload) {
    QPolygon poly;
    const int floor = base + 13;
    // The outline starts on the floor at entry 1's x and, for each entry 1 to 59, steps left at
    // that entry's height to the next entry's x, for example 297 to 294 for entry 1; entry 0 is
    // not drawn.
    poly << QPoint(SpeedGraphX(1), floor);
    for (int i = 1; i <= 59; ++i) {
      const auto& e = s.speedHistory[static_cast<std::size_t>(i)];
      const int h = SpeedGraphHeight(upload ? e.first : e.second, s.SpeedMax);
      const int x = SpeedGraphX(i);
      // The last entry has no successor, so its step is 3 pixels wide and the outline closes on
      // the floor at x 109.
      const int next = i < 59 ? SpeedGraphX(i + 1) : x - 3;
      poly << QPoint(x, floor - h) << QPoint(next, floor - h);
    }
    poly << QPoint(SpeedGraphX(59) - 3, floor);
    p.setPen(line);
    p.setBrush(QColor(0xFF, 0xFF, 0x00));
    p.drawPolygon(poly);
  };
  // Upload rises from floor 93 and download from floor 108, each at most 13 pixels.
  graph(80, true);
  graph(95, false);

  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(panelFont_);
  const QColor color = s.online ? panelTextColor_ : WinColor(0x5F5141);
  const DisplayTexts& t = s.texts;
  const DisplayWords& w = WordsOf(s);
  // An address that is not known leaves its words out too.
  std::string address;
  if (!t.IpText.empty()) address += w(Word::kLocalAddress, {t.IpText});
  if (!t.ServerIpText.empty()) address += w(Word::kServerAddress, {t.ServerIpText});
  // Two long addresses do not fit the panel.
  ShadowText(p, 105, 59, CutToWidth(q(address), 313 - 105, QFontMetrics(panelFont_)), color, kWhite);
  // SpeedPairText holds "upload|download"; each half goes into its own word pattern.
  ShadowText(p, 106, 77, q(w(Word::kUpload, {beforeBar(t.SpeedPairText)})), color, kWhite);
  ShadowText(p, 106, 94, q(w(Word::kDownload, {afterBar(t.SpeedPairText)})), color, kWhite);
}

// The mini-bar base is rebuilt only when the size, the strip-button choice or the graph box
// differs from the cached one; graphBox -1 means no box, 0 the one-line box and 1 the two-line
// box.
const QImage& TMonitorPainter::miniBase(QSize size, bool stripButtons, int graphBox) {
  if (!miniBase_.isNull() && miniBaseSize_ == size && miniBaseButtons_ == stripButtons && miniBaseGraph_ == graphBox)
    return miniBase_;
  miniBase_ = QImage(size, QImage::Format_RGB32);
  QPainter p(&miniBase_);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
  g.setColorAt(1, QColor(0xE6, 0xEA, 0xF0));
  p.fillRect(miniBase_.rect(), g);
  // Grey rounded frame.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The menu button always; the three strip buttons unless the bar follows
  // the mouse.
  p.drawImage(ButtonRect(kMenuButton, size, true).topLeft(), buttons_[kMenuButton]);
  if (stripButtons)
    for (int b = kHideButton; b <= kExitButton; ++b)
      p.drawImage(ButtonRect(b, size, true).topLeft(), buttons_[static_cast<std::size_t>(b)]);
  if (graphBox >= 0) paintMinSpeedBox(p, graphBox != 0);
  p.end();
  // The cache keys are stored only after the image is complete, so the next call with the same
  // arguments returns it untouched.
  miniBaseSize_ = size;
  miniBaseButtons_ = stripButtons;
  miniBaseGraph_ = graphBox;
  return miniBase_;
}

MiniBarLines LayOutMiniBar(const DisplayState& s, QSize client, bool showButtons, const QFont& panelFont,
                           TextWidths* widths) {
  MiniBarLines out;
  // A client taller than the one-line bar counts as the two-line bar.
  const bool twoLine = client.height() > kMiniOneLine.height();
  // With AutoSize set the strip buttons are never shown, whatever `showButtons` says.
  const bool buttons = showButtons && !s.AutoSize;
  const int w = client.width();
  // Left of the strip buttons (and of the one-line bar's speed graph, which
  // takes their place), with a little air.
  const int beforeButtons = ButtonRect(kHideButton, client, true).left() - 3;
  out.font1 = panelFont;
  out.font1.setPointSize(8);
  out.font2 = out.font1;
  const DisplayTexts& t = s.texts;
  // With a width cache the texts are cut through it; without one they are measured directly.
  auto cut = [widths](const QString& text, int room, const QFont& font) {
    return widths ? widths->cut(font, text, room) : CutToWidth(text, room, QFontMetrics(font));
  };
  if (!twoLine) {
    const bool online = s.online;
    if (online) out.font1.setPointSize(9);
    const int right = buttons || MiniSpeedGraphShown(s, false) ? beforeButtons : w - 4;
    out.line1Room = right - 20;
    const QString text = q(online ? OnlineOneLineText(s) : OfflineMiniBarText(s, false));
    out.line1 = cut(text, out.line1Room, out.font1);
    return out;
  }
  out.line2Room = (buttons ? beforeButtons : w - 4) - 5;
  out.line2 = cut(q(t.StatusLine), out.line2Room, out.font1);
  if (s.online) {
    out.line1Right = q(TwoLineRightText(s));
    const int rightWidth =
        widths ? widths->width(out.font1, out.line1Right) : QFontMetrics(out.font1).horizontalAdvance(out.line1Right);
    const int rightStart = 228 - rightWidth;
    out.line1Room = rightStart - 6 - 20;
    out.line1 = cut(q(t.MiniBarHint), out.line1Room, out.font1);
  } else {
    out.line1Room = w - 4 - 20;
    out.line1 = cut(q(OfflineMiniBarText(s, true)), out.line1Room, out.font1);
  }
  return out;
}

void TMonitorPainter::RePaintMiniStatus(const DisplayState& s, QSize client, bool showButtons) {
  // A client taller than 46 pixels is not a mini bar, and nothing is painted.
  if (client.height() > 46) return;
  const bool twoLine = client.height() > kMiniOneLine.height();
  const bool graph = MiniSpeedGraphShown(s, twoLine);
  QPainter p(&work_);
  // The base image already contains the frame, buttons and the empty graph box for this mode, so
  // texts and graph draw straight over it.
  p.drawImage(0, 0, miniBase(client, showButtons && !s.AutoSize, graph ? int(twoLine) : -1));

  p.setRenderHint(QPainter::TextAntialiasing, true);
  const MiniBarLines lines = LayOutMiniBar(s, client, showButtons, panelFont_, &miniWidths_);
  TextWidths& w = miniWidths_;
  p.setFont(lines.font1);
  if (s.online) {
    if (twoLine) {
      p.setFont(lines.font2);
      ShadowText(p, 5, 24, lines.line2, kBlack, kWhite, w);
      p.setFont(lines.font1);
      p.setPen(kRed);
      TextOut(p, 20, 4, lines.line1, w);
      TextOutRight(p, 228, 4, lines.line1Right, w);
    } else {
      p.setPen(kRed);
      TextOut(p, 20, 4, lines.line1, w);
    }
  } else {
    p.setPen(kBlack);
    TextOut(p, 20, 4, lines.line1, w);
    if (twoLine) {
      p.setFont(lines.font2);
      TextOut(p, 5, 24, lines.line2, w);
    }
  }
  // The graph goes last, inside the box taken from the base image.
  if (graph) paintMinSpeedGraph(p, s, twoLine);
  p.end();
}

namespace {

QRect minSpeedBox(bool twoLine) {
  // Two-line box: 83 x 20 from (229,2); one-line box: 49 x 20 from (150,2).
  return twoLine ? QRect(QPoint(229, 2), QPoint(311, 21)) : QRect(QPoint(150, 2), QPoint(198, 21));
}

}  // namespace

void TMonitorPainter::paintMinSpeedBox(QPainter& p, bool twoLine) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kWhite, 1));
  p.setBrush(kBlack);
  // The half-pixel inset keeps the smoothed white border inside the box.
  p.drawRoundedRect(QRectF(minSpeedBox(twoLine)).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  p.restore();
}

void TMonitorPainter::RepaintMinSpeed(const DisplayState& s, bool twoLine) {
  QPainter p(&work_);
  // The box is filled black again first, or the previous graph would stay under the new one.
  paintMinSpeedBox(p, twoLine);
  paintMinSpeedGraph(p, s, twoLine);
}

void TMonitorPainter::paintMinSpeedGraph(QPainter& p, const DisplayState& s, bool twoLine) const {
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRect box = minSpeedBox(twoLine);
  // The graph spans x 152 to 194 on one line and 232 to 308 on two lines.
  const int left = twoLine ? 232 : 152;
  const int span = twoLine ? 76 : 42;

  // Both boxes are 20 high, so the floor is at y 19 and the graph rises at most 15 pixels.
  const int floor = box.bottom() - 2;
  const double height = box.height() - 5;
  auto polygon = [&](bool upload) {
    QPolygonF poly;
    poly << QPointF(left + span, floor);
    for (int i = 0; i < kSpeedHistorySize; ++i) {
      const auto& e = s.speedHistory[static_cast<std::size_t>(i)];
      double v = upload ? e.first : e.second;
      if (!(s.SpeedMax > 0)) v = 0;
      // Each value becomes its share of SpeedMax, capped at 1, times the height: 40 of 100 rises 6
      // pixels.
      const double h = std::clamp(v / s.SpeedMax, 0.0, 1.0) * height;
      // Entry 0 sits at the right edge and each later entry span/60 further left, about 1.27
      // pixels on the two-line bar.
      poly << QPointF(left + span - i * span / 60.0, floor - h);
    }
    poly << QPointF(left, floor);
    return poly;
  };
  p.setPen(QPen(QColor(0x00, 0x80, 0x00), 1));
  p.setBrush(QColor(0x00, 0xFF, 0x00));
  // Download is filled green first, then upload yellow over it, so the smaller shows through only
  // where it is higher.
  p.drawPolygon(polygon(false));
  p.setPen(QPen(kRed, 1));
  p.setBrush(QColor(0xFF, 0xFF, 0x00));
  p.drawPolygon(polygon(true));

  p.setRenderHint(QPainter::TextAntialiasing, true);
  const DisplayTexts& t = s.texts;
  // Only the two-line bar in mode 2 writes both speeds inside the box, blue over a yellow copy one
  // pixel right and down; the one-line bar writes the total speed in white over grey.
  if (twoLine && s.ShowFlux == 2) {
    QFont f = panelFont_;
    f.setPointSize(8);
    p.setFont(f);
    const QString speeds = q(t.DownSpeedText + " " + t.UpSpeedText);
    p.setPen(QColor(0xFF, 0xFF, 0x00));
    TextOutRight(p, 291, 5, speeds, miniWidths_);
    p.setPen(QColor(0x00, 0x00, 0xFF));
    TextOutRight(p, 290, 4, speeds, miniWidths_);
  } else if (!twoLine) {
    QFont f = panelFont_;
    f.setPointSize(9);
    p.setFont(f);
    const QString speed = q(t.TotalSpeedText);
    p.setPen(QColor(0x80, 0x80, 0x80));
    TextOut(p, 154, 4, speed, miniWidths_);
    p.setPen(kWhite);
    TextOut(p, 155, 5, speed, miniWidths_);
  }
}

void TMonitorPainter::PaintButton(int b, QSize client, bool miniBar, bool hot, bool down) {
  const QRect r = ButtonRect(b, client, miniBar);
  // A button with no place in this mode, or an unknown number, is not drawn.
  if (r.isEmpty()) return;
  const QImage img = ButtonImage(b, hot, down);
  // The full window takes the ground from the background; the mini bar is
  // repainted whole by its caller before a button is drawn on it.
  if (!miniBar) restore(QRect(r.topLeft(), img.size()));
  QPainter p(&work_);
  p.drawImage(r.topLeft(), img);
}

}  // namespace tarrivo::monitor
