/*
 * Implements three small Qt widgets that keep their look in member colours and apply it through
 * the palette or their own painting. The link label keeps a hovered flag, set on enter and cleared
 * on leave, that swaps the cursor, underline and colour, and it emits clicked only for a left
 * release inside it. The embossed label paints its text itself in three offset passes. The date
 * picker recolours its base and button roles whenever focus or hover changes, paints a flat fill
 * and a border around the base control's painting, and refits its height when its font changes.
 */
#include "kit/controls.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "kit/custdraw.h"

namespace tarrivo::kit {

// ---------------------------------------------------------------- TRHttpLabel
TRHttpLabel::TRHttpLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { applyColor(normalColor_); }

void TRHttpLabel::setNormalColor(const QColor& c) {
  normalColor_ = c;
  // While the mouse is over the label, only the field changes; leaveEvent applies the new colour
  // later.
  if (!hovered_) applyColor(c);
}

void TRHttpLabel::applyColor(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, c);
  setPalette(pal);
}

void TRHttpLabel::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  // The font is saved on each enter, so leave restores the font the label had just before. A font
  // set while the label is hovered is replaced on leave.
  savedFont_ = font();
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  applyColor(hoverColor_);
  QLabel::enterEvent(e);
}

void TRHttpLabel::leaveEvent(QEvent* e) {
  // The flag stops a leave without a matching enter from restoring a default-constructed saved
  // font.
  if (hovered_) {
    hovered_ = false;
    setFont(savedFont_);
    unsetCursor();
    applyColor(normalColor_);
  }
  QLabel::leaveEvent(e);
}

void TRHttpLabel::mouseReleaseEvent(QMouseEvent* e) {
  // A press whose release lands outside the label's rect emits nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- TR3DLabel
TR3DLabel::TR3DLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setTextFormat(Qt::PlainText); }

void TR3DLabel::setFrontColor(const QColor& c) {
  frontColor_ = c;
  update();
}

void TR3DLabel::setBackColor(const QColor& c) {
  backColor_ = c;
  update();
}

void TR3DLabel::setTransparent(bool on) {
  transparent_ = on;
  update();
}

void TR3DLabel::setFontColor(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, c);
  setPalette(pal);
}

void TR3DLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!transparent_) p.fillRect(rect(), palette().color(backgroundRole()));
  p.setFont(font());
  const QRect r = contentsRect();
  int flags = int(alignment());
  if (wordWrap()) flags |= Qt::TextWordWrap;
  const QString t = text();
  p.setPen(frontColor_);
  // The font-colour pass at (1, 1) is drawn last, on top of the other two, so only their edges
  // show as highlight and shadow.
  p.drawText(r, flags, t);
  p.setPen(backColor_);
  p.drawText(r.translated(2, 2), flags, t);
  p.setPen(palette().color(foregroundRole()));
  p.drawText(r.translated(1, 1), flags, t);
}

// ---------------------------------------------------------------- TRFlatDateTimePicker
TRFlatDateTimePicker::TRFlatDateTimePicker(QWidget* parent)
    : QDateTimeEdit(QDate::currentDate(), parent),
      colorFlat_(colorFromRGBValue(0xE1EAEB)),
      colorFocused_(Qt::white),
      colorBorder_(colorFromRGBValue(0x8396A0)) {
  setCalendarPopup(true);
  setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  setFrame(false);
  setAttribute(Qt::WA_Hover);
  applyColors();
  fitHeight();
}

QColor TRFlatDateTimePicker::currentColor() const { return (hasFocus() || hovered_) ? colorFocused_ : colorFlat_; }

void TRFlatDateTimePicker::setColorFlat(const QColor& c) {
  colorFlat_ = c;
  applyColors();
}

void TRFlatDateTimePicker::setColorFocused(const QColor& c) {
  colorFocused_ = c;
  applyColors();
}

void TRFlatDateTimePicker::setColorBorder(const QColor& c) {
  colorBorder_ = c;
  update();
}

void TRFlatDateTimePicker::applyColors() {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, currentColor());
  pal.setColor(QPalette::Button, currentColor());
  setPalette(pal);
  // The inner line edit gets the same palette so its text field matches the surrounding control.
  if (lineEdit()) lineEdit()->setPalette(pal);
  update();
}

// For example, a font 16 pixels high gives a fixed height of 22.
void TRFlatDateTimePicker::fitHeight() { setFixedHeight(QFontMetrics(font()).height() + 6); }

void TRFlatDateTimePicker::paintEvent(QPaintEvent* e) {
  {
    // This painter is scoped so it ends before the base class paints, because a widget can be
    // painted by only one active painter at a time.
    QPainter bg(this);
    bg.fillRect(rect(), currentColor());
  }
  QDateTimeEdit::paintEvent(e);
  QPainter p(this);
  p.setPen(colorBorder_);
  p.setBrush(Qt::NoBrush);
  // Shrinking the rect by one pixel keeps the right and bottom border lines inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TRFlatDateTimePicker::focusInEvent(QFocusEvent* e) {
  QDateTimeEdit::focusInEvent(e);
  applyColors();
}

void TRFlatDateTimePicker::focusOutEvent(QFocusEvent* e) {
  QDateTimeEdit::focusOutEvent(e);
  applyColors();
}

void TRFlatDateTimePicker::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  applyColors();
  QDateTimeEdit::enterEvent(e);
}

void TRFlatDateTimePicker::leaveEvent(QEvent* e) {
  hovered_ = false;
  applyColors();
  QDateTimeEdit::leaveEvent(e);
}

void TRFlatDateTimePicker::changeEvent(QEvent* e) {
  QDateTimeEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange) fitHeight();
}

}  // namespace tarrivo::kit
