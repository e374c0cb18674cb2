#pragma once
// The small shared controls: a label acting as a link, an embossed label and
// a date picker with the flat look of the flat edit boxes.

#include <QColor>
#include <QDateTimeEdit>
#include <QFont>
#include <QLabel>

namespace tarrivo::kit {

// A label acting as a link: normal colour (blue) and hover colour (red); on
// mouse enter the hand cursor, underline and the hover colour; on leave the
// font it had before and the normal colour. The click belongs to the owner.
class TRHttpLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TRHttpLabel(const QString& text = {}, QWidget* parent = nullptr);
  QColor NormalColor() const { return normalColor_; }
  QColor HoverColor() const { return hoverColor_; }
  void setNormalColor(const QColor& c);
  void setHoverColor(const QColor& c) { hoverColor_ = c; }
  bool isHovered() const { return hovered_; }

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void applyColor(const QColor& c);
  QColor normalColor_{0x00, 0x00, 0xFF};
  QColor hoverColor_{0xFF, 0x00, 0x00};
  QFont savedFont_;
  bool hovered_ = false;
};

// An embossed label: unless transparent it fills its background colour; the
// text is written three times, in the front colour at the origin, in the
// back colour 2 pixels right and down, and in the font's colour (the
// palette's text colour) 1 pixel right and down.
class TR3DLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TR3DLabel(const QString& text = {}, QWidget* parent = nullptr);
  QColor FrontColor() const { return frontColor_; }
  QColor BackColor() const { return backColor_; }
  void setFrontColor(const QColor& c);
  void setBackColor(const QColor& c);
  bool Transparent() const { return transparent_; }
  void setTransparent(bool on);
  // The font's colour.
  void setFontColor(const QColor& c);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor frontColor_{0xC0, 0xC0, 0xC0};
  QColor backColor_{0x80, 0x80, 0x80};
  bool transparent_ = false;
};

// A date picker with the flat look: height = the font's text height + 6, a
// one-pixel border in its border colour, the focused colour while it has the
// focus or the mouse, the flat colour otherwise.
class TRFlatDateTimePicker : public QDateTimeEdit {
  Q_OBJECT
 public:
  explicit TRFlatDateTimePicker(QWidget* parent = nullptr);
  QColor ColorFlat() const { return colorFlat_; }
  QColor ColorFocused() const { return colorFocused_; }
  QColor ColorBorder() const { return colorBorder_; }
  void setColorFlat(const QColor& c);
  void setColorFocused(const QColor& c);
  void setColorBorder(const QColor& c);
  // The colour shown now (focused or hovered, else flat).
  QColor currentColor() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void applyColors();
  void fitHeight();
  QColor colorFlat_;
  QColor colorFocused_;
  QColor colorBorder_;
  bool hovered_ = false;
};

}  // namespace tarrivo::kit
