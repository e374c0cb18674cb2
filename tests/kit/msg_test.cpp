/*
 * Tests how the message popup is shaped and shown. RegionFromBitmap turns a picture with one
 * transparent colour into a window region, and TfrmMsg loads skin/notes.bmp when constructed,
 * falling back to DefaultNotePicture. ShowMessagePopup, MessagePopup and CloseMessagePopup manage
 * one shared popup window. The skin tests write their file into the fixture's environment before
 * constructing TfrmMsg. The popup tests pump the event loop after showing or clicking, and
 * TearDown closes any popup so each test starts without one.
 */
#include "kit/msg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// 0xRRGGBB with no alpha byte, so pixels are compared after masking off their alpha (see the check
// in the default picture test).
constexpr QRgb kFuchsia = 0xFF00FF;

// Runs pending events for at least `ms` milliseconds, in slices of up to 10 ms, so queued show,
// move and close handling takes place before the checks.
void pump(int ms = 50) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A picture filled with one colour, which the tests then paint over pixel by pixel.
QImage pictureOf(int w, int h, QRgb fill) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

class PopupRegion : public TarrivoTest {};

// The region covers the 10 pixels of the bottom row plus the 5 pixels of column 4 above it (rows 2
// to 6). QRegion rectangles do not overlap, so summing their areas gives exactly 15.
TEST_F(PopupRegion, OpaqueBottomRowStaysInTheRegion) {
  QImage img = pictureOf(10, 8, kFuchsia);
  for (int x = 0; x < 10; ++x) img.setPixel(x, 7, qRgb(200, 0, 0));  // bottom row opaque
  for (int y = 2; y < 8; ++y) img.setPixel(4, y, qRgb(0, 0, 200));   // a run down to the bottom edge
  const QRegion r = RegionFromBitmap(img, kFuchsia);
  for (int x = 0; x < 10; ++x) EXPECT_TRUE(r.contains(QPoint(x, 7))) << x;
  for (int y = 2; y < 8; ++y) EXPECT_TRUE(r.contains(QPoint(4, y))) << y;
  EXPECT_FALSE(r.contains(QPoint(4, 1)));
  EXPECT_FALSE(r.contains(QPoint(0, 6)));
  int area = 0;
  for (const QRect& rect : r) area += rect.width() * rect.height();
  EXPECT_EQ(area, 10 + 5);
}

// '#' pixels are opaque yellow and '.' pixels transparent. Every pixel of the region must match
// the pattern, whether it is an isolated corner, a full row or a diagonal.
TEST_F(PopupRegion, RunsAreFoundInEveryColumn) {
  struct Case {
    const char* rows[4];
  } cases[] = {
      {{"#..#", "#..#", "....", "#.##"}},
      {{"####", "....", "####", "...."}},
      {{"....", ".#..", "..#.", "...#"}},
  };
  for (const Case& c : cases) {
    QImage img = pictureOf(4, 4, kFuchsia);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        if (c.rows[y][x] == '#') img.setPixel(x, y, qRgb(255, 255, 0));
    const QRegion r = RegionFromBitmap(img, kFuchsia);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(r.contains(QPoint(x, y)), c.rows[y][x] == '#') << c.rows[0] << " at " << x << "," << y;
  }
}

// A fully transparent picture gives an empty region. The skin below is all one colour, which the
// next test shows is taken as transparent from the bottom-left corner. The popup then keeps the
// picture's size but gets neither a window region nor a mask.
TEST_F(PopupRegion, FullyTransparentPictureGivesNoRegion) {
  EXPECT_TRUE(RegionFromBitmap(pictureOf(30, 20, kFuchsia), kFuchsia).isEmpty());
  // A skin made only of the transparent colour leaves the popup unshaped.
  env.writeFile("skin/readme.txt", "");
  pictureOf(30, 20, 0x00FF00).save(QString::fromStdString(env.path("skin/notes.bmp")), "BMP");
  TfrmMsg popup;
  EXPECT_TRUE(popup.windowRegion().isEmpty());
  EXPECT_TRUE(popup.mask().isEmpty());
  EXPECT_EQ(popup.picture().size(), QSize(30, 20));
}

TEST_F(PopupRegion, SkinPictureTakesItsBottomLeftColourAsTransparent) {
  // A green background with a white block over x 20 to 59 and y 5 to 39. The bottom-left pixel
  // (0,39) is green, so green is the transparent colour. The block's corners must be inside the
  // region, and green points outside it.
  QImage img = pictureOf(60, 40, qRgb(0, 128, 0));
  for (int y = 5; y < 40; ++y)
    for (int x = 20; x < 60; ++x) img.setPixel(x, y, qRgb(255, 255, 255));
  env.writeFile("skin/readme.txt", "");
  ASSERT_TRUE(img.save(QString::fromStdString(env.path("skin/notes.bmp")), "BMP"));
  TfrmMsg popup;
  EXPECT_EQ(popup.picture().size(), QSize(60, 40));
  EXPECT_TRUE(popup.windowRegion().contains(QPoint(20, 39)));
  EXPECT_TRUE(popup.windowRegion().contains(QPoint(59, 5)));
  EXPECT_FALSE(popup.windowRegion().contains(QPoint(10, 20)));
  EXPECT_FALSE(popup.windowRegion().contains(QPoint(30, 4)));
  EXPECT_EQ(popup.mask(), popup.windowRegion());
}

// A file that starts like a bitmap but cannot be read falls back to the 202×111 default picture,
// which has a non-empty shape.
TEST_F(PopupRegion, DamagedSkinFileGivesTheDefaultPicture) {
  env.writeFile("skin/notes.bmp", "BM this is not a bitmap");
  TfrmMsg popup;
  EXPECT_EQ(popup.picture().size(), QSize(202, 111));
  EXPECT_FALSE(popup.windowRegion().isEmpty());
}

// The sample points trace the shape: note body, outline, a cut corner, three bubbles, and empty
// space around and below.
TEST_F(PopupRegion, DefaultPictureIsANoteWithAThoughtBubble) {
  const QImage img = DefaultNotePicture();
  ASSERT_EQ(img.size(), QSize(202, 111));
  EXPECT_EQ(TransparentColorOf(img), kFuchsia);
  const QRegion r = RegionFromBitmap(img, kFuchsia);
  EXPECT_TRUE(r.contains(QPoint(130, 50)));  // inside the note
  EXPECT_TRUE(r.contains(QPoint(76, 50)));   // its outline
  EXPECT_FALSE(r.contains(QPoint(77, 6)));   // cut corner
  EXPECT_TRUE(r.contains(QPoint(65, 65)));   // the bubbles
  EXPECT_TRUE(r.contains(QPoint(42, 52)));
  EXPECT_TRUE(r.contains(QPoint(28, 33)));
  EXPECT_FALSE(r.contains(QPoint(10, 10)));
  EXPECT_FALSE(r.contains(QPoint(195, 50)));   // right of the note
  EXPECT_FALSE(r.contains(QPoint(130, 103)));  // below it
  // Only the three colours: no blended edges.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // pixel() includes an alpha byte, which is masked off so only the RGB value is compared.
      const QRgb c = img.pixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(c == kFuchsia || c == 0xFFFF00 || c == 0x808080) << x << "," << y;
    }
}

class MessagePopupTest : public TarrivoTest {
 protected:
  // Closing the popup and pumping events keeps a window from one test out of the next.
  void TearDown() override {
    CloseMessagePopup();
    pump(20);
  }
};

// A plain window is made active first, so the popup is shown while another window holds the focus.
TEST_F(MessagePopupTest, ShownBottomRightWithoutTakingTheFocus) {
  QWidget active;
  active.resize(200, 100);
  active.show();
  QApplication::setActiveWindow(&active);
  active.activateWindow();
  pump();
  ASSERT_EQ(QApplication::activeWindow(), &active);

  ASSERT_TRUE(ShowMessagePopup("你现在正在拨号，不能退出！"));
  TfrmMsg* popup = MessagePopup();
  ASSERT_NE(popup, nullptr);
  pump();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(popup->size(), QSize(198, 107));
  // 198×107 placed 5 pixels from the right edge and 30 from the bottom of the primary screen. On a
  // 1920×1080 screen, for example, it sits at (1717, 943).
  EXPECT_EQ(popup->pos(), QPoint(screen.width() - 198 - 5, screen.height() - 107 - 30));
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->lblWarn->text(), QString("你现在正在拨号，不能退出！"));
  EXPECT_EQ(popup->lblWarn->geometry(), QRect(82, 16, 111, 84));
  // Shown without activation (the offscreen test platform activates every
  // shown window, so the request itself is what can be checked here).
  EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(popup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);

  // A second notice reuses the window.
  ASSERT_TRUE(ShowMessagePopup("现在没有连网!"));
  EXPECT_EQ(MessagePopup(), popup);
  EXPECT_EQ(popup->lblWarn->text(), QString("现在没有连网!"));
}

TEST_F(MessagePopupTest, ACallDuringACallIsIgnored) {
  // Something reacting to the popup being shown asks for another notice.
  struct Reentry : QObject {
    bool answer = true;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show) answer = ShowMessagePopup("second");
      return QObject::eventFilter(o, e);
    }
  } reentry;
  ASSERT_TRUE(ShowMessagePopup("first"));
  TfrmMsg* popup = MessagePopup();
  // Hiding first makes the next call send a fresh Show event, which triggers the nested call.
  popup->hide();
  popup->installEventFilter(&reentry);
  // The outer call succeeds while the nested one returns false and leaves the label alone, so it
  // still reads "third".
  ASSERT_TRUE(ShowMessagePopup("third"));
  EXPECT_FALSE(reentry.answer);
  EXPECT_EQ(popup->lblWarn->text(), QString("third"));
  popup->removeEventFilter(&reentry);
}

TEST_F(MessagePopupTest, AClickClosesIt) {
  ASSERT_TRUE(ShowMessagePopup("点击关闭"));
  // QPointer becomes null once the popup object is deleted, which is how the test sees that the
  // popup freed itself.
  QPointer<TfrmMsg> popup = MessagePopup();
  QTest::mouseClick(popup->lblWarn, Qt::LeftButton);
  pump();
  EXPECT_TRUE(popup.isNull()) << "the popup frees itself when closed";
  EXPECT_EQ(MessagePopup(), nullptr);
  // After the popup is gone, a new call creates a fresh window.
  ASSERT_TRUE(ShowMessagePopup("again"));
  EXPECT_NE(MessagePopup(), nullptr);
}

}  // namespace
}  // namespace tarrivo::kit
