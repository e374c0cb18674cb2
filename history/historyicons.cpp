/*
 * Paints each history-browser picture with QPainter onto a transparent pixmap, so the same drawing
 * function serves both icon sizes. Every picture is a free function that draws in coordinates from
 * 0 to 16, and render scales the painter to the requested pixel size before calling it. icon
 * collects a normal form and an optional selected form at 16 and 32 pixels into one QIcon.
 * HistoryIcon maps each HistoryPicture value to its pair of drawing functions.
 */
#include "history/historyicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarrivo::history {

namespace {

using Draw = void (*)(QPainter&);

// Each picture is drawn on a 16 x 16 grid and scaled for larger sizes.
QPixmap render(Draw draw, int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap's contents are undefined, so it is cleared first; the corners the picture leaves
  // untouched stay see-through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // For size 32 the factor is 2.0, so the book's 11 x 13 cover becomes 22 x 26 pixels and the
  // 1-unit pens become 2 pixels wide.
  p.scale(size / 16.0, size / 16.0);
  draw(p);
  return pixmap;
}

// The shared outline colour; every picture except the folder strokes with it.
const QColor kInk(0x30, 0x40, 0x60);

// The cover colour is a parameter, so root and rootLit differ only in it. Strokes sit on half
// units, so a 1-unit pen covers whole pixel rows and columns at 16 pixels and stays sharp.
void book(QPainter& p, const QColor& cover) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(cover);
  p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 3.5, 7, 3));
  p.drawLine(QPointF(4.5, 9.5), QPointF(11.5, 9.5));
  p.drawLine(QPointF(4.5, 11.5), QPointF(9.5, 11.5));
}
void root(QPainter& p) { book(p, QColor(0x4A, 0x7E, 0xC8)); }
void rootLit(QPainter& p) { book(p, QColor(0xF0, 0xA0, 0x30)); }

// The back outline includes the tab, from x 1.5 to 7.5. The open form draws a lighter, slanted
// flap afterwards, so the flap covers the lower part of the back.
void folder(QPainter& p, bool open) {
  p.setPen(QPen(QColor(0x9A, 0x70, 0x10), 1));
  p.setBrush(QColor(0xF5, 0xC8, 0x42));
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(6, 3.5);
  back.lineTo(7.5, 5);
  back.lineTo(14.5, 5);
  back.lineTo(14.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  p.drawPath(back);
  if (open) {
    p.setBrush(QColor(0xFB, 0xE0, 0x80));
    QPainterPath flap;
    flap.moveTo(3.5, 7.5);
    flap.lineTo(15.5, 7.5);
    flap.lineTo(13.5, 13.5);
    flap.lineTo(1.5, 13.5);
    flap.closeSubpath();
    p.drawPath(flap);
  }
}
void set(QPainter& p) { folder(p, false); }
void openSet(QPainter& p) { folder(p, true); }

void account(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(0x5C, 0xA8, 0x5C));
  p.drawEllipse(QRectF(5, 1.5, 6, 6));
  QPainterPath body;
  body.moveTo(2.5, 14.5);
  // Both control points lie at y 8.5, which rounds the shoulders; closeSubpath closes the shape
  // with a straight bottom edge at y 14.5.
  body.cubicTo(2.5, 8.5, 13.5, 8.5, 13.5, 14.5);
  body.closeSubpath();
  p.drawPath(body);
}

void month(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 2.5, 13, 12));
  p.setBrush(QColor(0xD0, 0x40, 0x40));
  p.drawRect(QRectF(1.5, 2.5, 13, 3));
  // With no pen the day cells are plain filled blocks. Without it, the 1-unit outline would swell
  // each 1.6 x 1.4 cell into a blot.
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // A 4 x 3 grid of cells: x runs 3, 6, 9, 12 and y runs 7, 9.5, 12. The last cell ends at 13.6
  // across and 13.4 down, inside the frame's edge at 14.5.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) p.drawRect(QRectF(3 + col * 3, 7 + row * 2.5, 1.6, 1.4));
}

void report(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.setBrush(QColor(0xC8, 0xDC, 0xF5));
  p.drawRect(QRectF(1.5, 2.5, 13, 3));
  for (double y : {8.5, 11.0}) p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
  p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
}

void analyse(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
  p.drawLine(QPointF(1.5, 1.5), QPointF(1.5, 14.5));
  const QColor bars[] = {QColor(0x4A, 0x7E, 0xC8), QColor(0x5C, 0xA8, 0x5C), QColor(0xF0, 0xA0, 0x30)};
  // Each bar's height is 14.5 minus its top, so every bar stands on the axis at y 14.5. The middle
  // bar, topped at 4, is 10.5 high; the bars start at x 3.5, 7.3 and 11.1.
  const double tops[] = {8, 4, 10};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(bars[i]);
    p.drawRect(QRectF(3.5 + i * 3.8, tops[i], 2.8, 14.5 - tops[i]));
  }
}

void timer(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
  p.drawLine(QPointF(7, 7), QPointF(7, 3.5));
  p.drawLine(QPointF(7, 7), QPointF(9.5, 8.5));
  // A wider pen draws the plus sign at the lower right, over the clock face's edge.
  p.setPen(QPen(QColor(0x20, 0x90, 0x20), 2));
  p.drawLine(QPointF(12.5, 10), QPointF(12.5, 15.5));
  p.drawLine(QPointF(9.75, 12.75), QPointF(15.25, 12.75));
}

void correct(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 1.5, 10, 13));
  for (double y : {4.5, 7.0, 9.5}) p.drawLine(QPointF(3.5, y), QPointF(9.5, y));
  // Round caps and joins keep the tick's ends and bend smooth at this width.
  p.setPen(QPen(QColor(0x20, 0x90, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(7.5, 11.5), QPointF(10, 14), QPointF(15, 7.5)}));
}

void print(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 1.5, 7, 5));
  p.setBrush(QColor(0xA0, 0xA8, 0xB8));
  p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

void html(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(0xB8, 0xD8, 0xF8));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(5, 1.5, 6, 13));
  p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
}

void text(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  QPainterPath page;
  page.moveTo(2.5, 1.5);
  page.lineTo(10, 1.5);
  page.lineTo(13.5, 5);
  page.lineTo(13.5, 14.5);
  page.lineTo(2.5, 14.5);
  page.closeSubpath();
  p.drawPath(page);
  for (double y : {6.5, 9.0, 11.5}) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

// Both sizes are added, so Qt picks the closer pixmap for the requested size. Without a selected
// form, QIcon derives the selected look from the normal pixmaps.
QIcon icon(Draw normal, Draw selected = nullptr) {
  QIcon i;
  for (int size : {16, 32}) {
    i.addPixmap(render(normal, size), QIcon::Normal);
    if (selected) i.addPixmap(render(selected, size), QIcon::Selected);
  }
  return i;
}

}  // namespace

// Account and month nodes borrow the open folder as their selected form, like the record sets do.
QIcon HistoryIcon(HistoryPicture picture) {
  switch (picture) {
    case HistoryPicture::kRoot:
      return icon(root, rootLit);
    case HistoryPicture::kSet:
      return icon(set, openSet);
    case HistoryPicture::kAccount:
      return icon(account, openSet);
    case HistoryPicture::kMonth:
      return icon(month, openSet);
    case HistoryPicture::kReport:
      return icon(report);
    case HistoryPicture::kAnalyse:
      return icon(analyse);
    case HistoryPicture::kTimer:
      return icon(timer);
    case HistoryPicture::kCorrect:
      return icon(correct);
    case HistoryPicture::kPrint:
      return icon(print);
    case HistoryPicture::kHtml:
      return icon(html);
    case HistoryPicture::kText:
      return icon(text);
  }
  // Reached only for a value outside the listed enumerators; it gives a null QIcon.
  return {};
}

}  // namespace tarrivo::history
