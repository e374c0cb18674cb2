/*
 * Tests the small kit controls: the embossed label TR3DLabel, the link label TRHttpLabel and the
 * flat date picker TRFlatDateTimePicker. Each test builds one control, then either sends it
 * synthetic enter, leave and click events and reads back its font, palette and cursor, or grabs it
 * into an image and checks pixel colours. Fonts are drawn without antialiasing so that every drawn
 * pixel has exactly the colour that was set, which lets boxOf find each colour's area by exact
 * match.
 */
#include "kit/controls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

class SmallControls : public TarrivoTest {};

// Grows the box by a one-pixel rectangle for every pixel whose RGB, with alpha masked off, equals
// the colour. If no pixel matches, the result is an empty QRect, which the ASSERT_FALSE checks
// rely on.
QRect boxOf(const QImage& img, QRgb colour) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

// The three colours are pure red, green and blue, so each drawing pass can be found on its own in
// the grabbed image.
TEST_F(SmallControls, EmbossedLabelWritesItsTextThreeTimes) {
  TR3DLabel label("W");
  QFont f("DejaVu Sans");
  f.setPixelSize(30);
  f.setStyleStrategy(QFont::NoAntialias);  // exact colours
  label.setFont(f);
  label.setFrontColor(QColor(255, 0, 0));
  label.setBackColor(QColor(0, 255, 0));
  label.setFontColor(QColor(0, 0, 255));
  QPalette pal = label.palette();
  pal.setColor(QPalette::Window, Qt::white);
  label.setPalette(pal);
  label.resize(60, 50);
  const QImage img = label.grab().toImage().convertToFormat(QImage::Format_RGB32);

  const QRect front = boxOf(img, 0xFF0000);
  const QRect back = boxOf(img, 0x00FF00);
  const QRect text = boxOf(img, 0x0000FF);
  ASSERT_FALSE(front.isEmpty());
  ASSERT_FALSE(back.isEmpty());
  ASSERT_FALSE(text.isEmpty());
  // The font colour is drawn last, whole, one pixel right and down of the
  // front colour's origin; the back colour sticks out one more pixel.
  EXPECT_EQ(text.topLeft(), front.topLeft() + QPoint(1, 1));
  // The back colour's box ends one pixel right of and one pixel below the text's box. For example,
  // if the text ends at (40,35), the back colour ends at (41,36).
  EXPECT_EQ(back.bottomRight(), text.bottomRight() + QPoint(1, 1));
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "not transparent: filled with its colour";

  // Transparent: the background under it shows.
  label.setTransparent(true);
  // The image is filled with (10,20,30), which is 0x0A141E, before the label renders into it. The
  // corner keeps that value only if the transparent label paints no background of its own.
  QImage under(60, 50, QImage::Format_RGB32);
  under.fill(qRgb(10, 20, 30));
  {
    QPainter p(&under);
    label.render(&p, QPoint(), QRegion(), QWidget::RenderFlags());
  }
  EXPECT_EQ(under.pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
}

// These are the colours and flag a label has when no setter has been called.
TEST_F(SmallControls, EmbossedLabelDefaults) {
  TR3DLabel label;
  EXPECT_EQ(label.FrontColor(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(label.BackColor(), QColor(0x80, 0x80, 0x80));
  EXPECT_FALSE(label.Transparent());
}

// The font is made bold before hovering. After leaving, the underline is gone but the bold stays,
// which shows that hovering adds an underline to the font the link already has instead of swapping
// in a fixed one.
TEST_F(SmallControls, LinkLabelHighlightsWhileHoveredAndRestoresItsFont) {
  TRHttpLabel link("点击这里访问我们的网站");
  QFont bold = link.font();
  bold.setBold(true);
  link.setFont(bold);
  link.resize(200, 20);
  link.show();
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));

  // The local, scene and global positions are all (5,5), which is inside the 200x20 label.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&link, &enter);
  EXPECT_TRUE(link.isHovered());
  EXPECT_TRUE(link.font().underline());
  EXPECT_TRUE(link.font().bold());
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(255, 0, 0));

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&link, &leave);
  EXPECT_FALSE(link.font().underline());
  EXPECT_TRUE(link.font().bold());
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));

  int clicks = 0;
  QObject::connect(&link, &TRHttpLabel::clicked, [&] { ++clicks; });
  QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
}

TEST_F(SmallControls, FlatDatePickerHeightAndColours) {
  QWidget parent;
  TRFlatDateTimePicker picker(&parent);
  QFont f = picker.font();
  f.setPixelSize(12);
  picker.setFont(f);
  // The picker sets its own height from the font: the font's line height plus 6 pixels.
  EXPECT_EQ(picker.height(), QFontMetrics(f).height() + 6);
  EXPECT_EQ(picker.currentColor(), picker.ColorFlat());

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&picker, &enter);
  EXPECT_EQ(picker.currentColor(), picker.ColorFocused());
  EXPECT_EQ(picker.palette().color(QPalette::Base), picker.ColorFocused());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&picker, &leave);
  EXPECT_EQ(picker.palette().color(QPalette::Base), picker.ColorFlat());

  // The flat border in the border colour, no 3D edge.
  picker.resize(120, picker.height());
  // The three pixels lie on the left edge, the top edge and the bottom row. All three must be the
  // plain border colour.
  const QImage img = picker.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(0, 5)), picker.ColorBorder());
  EXPECT_EQ(QColor(img.pixel(60, 0)), picker.ColorBorder());
  EXPECT_EQ(QColor(img.pixel(60, picker.height() - 1)), picker.ColorBorder());
}

}  // namespace
}  // namespace tarrivo::kit
