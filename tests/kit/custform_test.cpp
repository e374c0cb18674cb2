/*
 * Tests TCustForm, the skinned form: hit testing on its caption and clicks on the caption buttons,
 * how the caption and frame are painted, client-area coordinates, delivery of window messages, the
 * tray icon and ShowModal. RecordingForm overrides sysCommand and showIconPopupMenu so they only
 * record what arrives. Setting passThrough also hands each command to the base class, which the
 * tests that expect real window changes need. pump runs the event loop for a while so that posted
 * messages and activation take effect. Tests that switch the code page through TARRIVO_ACP call
 * platform::resetServices after every change and undo the change at the end.
 */
#include "kit/custform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/custdraw.h"
#include "kit/tray.h"
#include "platform/services.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// Records the system commands and tray callbacks instead of acting on them.
class RecordingForm : public TCustForm {
  Q_OBJECT
 public:
  // The fixed 300x200 size is what the hit-test probes depend on: their right edge r comes out as
  // 291.
  explicit RecordingForm(TFormBorderStyle style) : TCustForm(style) {
    setWindowTitle("测试窗口");
    resize(300, 200);
  }
  // Holds every command in the order it arrived. A command is recorded before any pass-through to
  // the base class.
  std::vector<UINT> commands;
  int menus = 0;
  // False by default, so commands are only recorded and the window's state does not change.
  bool passThrough = false;

 protected:
  void sysCommand(UINT command) override {
    commands.push_back(command);
    if (passThrough) TCustForm::sysCommand(command);
  }
  // Counts requests for the tray menu instead of showing one.
  void showIconPopupMenu() override { ++menus; }
};

// Processes events in slices of at most 10 ms until ms milliseconds have passed. The default is 50
// ms.
void pump(int ms = 50) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class SkinnedForm : public TarrivoTest {};

// Only bsSingle, bsSizeable and bsDialog get minimize and maximize buttons. The other three styles
// get a close button only.
TEST_F(SkinnedForm, CaptionButtonsFollowTheBorderStyle) {
  using Hit = TCustForm::CaptionHit;
  struct Case {
    TCustForm::TFormBorderStyle style;
    bool sizeButtons;
  } cases[] = {
      {TCustForm::bsNone, false},  {TCustForm::bsToolWindow, false}, {TCustForm::bsSizeToolWin, false},
      {TCustForm::bsSingle, true}, {TCustForm::bsSizeable, true},    {TCustForm::bsDialog, true},
  };
  for (const Case& c : cases) {
    RecordingForm form(c.style);
    const int r = form.ClientWidth() - TCustForm::kBorder;  // 300 - 8 - 1
    ASSERT_EQ(r, 291);
    // Worked from r = 291: close covers x from r-18 to r for y from 0 to 20. r-19 and r-20 are a
    // gap. Maximize covers r-39 to r-21 and minimize covers r-60 to r-40. Everything else above y
    // = 21 is caption. For a close-only style, every cell except close counts as caption.
    struct Probe {
      QPoint pos;
      Hit sized;    // with maximize and minimize
      Hit unsized;  // close only
    } probes[] = {
        {{r, 10}, Hit::Close, Hit::Close},
        {{r - 18, 0}, Hit::Close, Hit::Close},
        {{r - 9, 20}, Hit::Close, Hit::Close},
        {{r - 9, 21}, Hit::Caption, Hit::Caption},  // below the caption height
        {{r + 1, 10}, Hit::Caption, Hit::Caption},
        {{r - 19, 10}, Hit::Caption, Hit::Caption},  // the gap
        {{r - 21, 10}, Hit::Maximize, Hit::Caption},
        {{r - 39, 10}, Hit::Maximize, Hit::Caption},
        {{r - 40, 10}, Hit::Minimize, Hit::Caption},  // minimize reaches up to R-39
        {{r - 20, 10}, Hit::Caption, Hit::Caption},
        {{r - 42, 10}, Hit::Minimize, Hit::Caption},
        {{r - 60, 10}, Hit::Minimize, Hit::Caption},
        {{r - 61, 10}, Hit::Caption, Hit::Caption},
        {{50, 10}, Hit::Caption, Hit::Caption},
        {{50, 100}, Hit::None, Hit::None},
    };
    for (const Probe& p : probes) {
      EXPECT_EQ(form.captionHitTest(p.pos), c.sizeButtons ? p.sized : p.unsized)
          << "style " << c.style << " at " << p.pos.x() << "," << p.pos.y();
    }
  }
}

// r-30 falls in the maximize cell, r-50 in minimize and r-9 in close. Without passThrough the
// window never maximizes, yet the second click on the same cell yields SC_RESTORE, and after the
// pair the caption's maximized flag is false again.
TEST_F(SkinnedForm, ClicksOnTheCaptionButtonsSendTheirCommands) {
  RecordingForm form(TCustForm::bsSizeable);
  form.show();
  const int r = form.ClientWidth() - TCustForm::kBorder;
  QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(r - 30, 10));  // maximize
  QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(r - 30, 10));  // restore
  QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(r - 50, 10));  // minimize
  QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(r - 9, 10));   // close
  EXPECT_EQ(form.commands, (std::vector<UINT>{SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE, SC_CLOSE}));
  EXPECT_FALSE(form.isMaximizedByCaption());

  // On a tool window, clicks where the maximize and minimize cells would be record nothing. Only
  // the close cell sends a command.
  RecordingForm tool(TCustForm::bsToolWindow);
  tool.show();
  QTest::mouseClick(&tool, Qt::LeftButton, {}, QPoint(r - 30, 10));
  QTest::mouseClick(&tool, Qt::LeftButton, {}, QPoint(r - 50, 10));
  EXPECT_TRUE(tool.commands.empty());
  QTest::mouseClick(&tool, Qt::LeftButton, {}, QPoint(r - 9, 10));
  EXPECT_EQ(tool.commands, (std::vector<UINT>{SC_CLOSE}));
}

// With passThrough the base class acts on each command. The maximize button's position is worked
// out again after maximizing because ClientWidth changed, and a click on close hides the form.
TEST_F(SkinnedForm, MaximizeButtonTogglesTheWindowState) {
  RecordingForm form(TCustForm::bsSizeable);
  form.passThrough = true;
  form.show();
  const QPoint maxButton(form.ClientWidth() - TCustForm::kBorder - 30, 10);
  QTest::mouseClick(&form, Qt::LeftButton, {}, maxButton);
  EXPECT_TRUE(form.isMaximizedByCaption());
  EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
  const QPoint again(form.ClientWidth() - TCustForm::kBorder - 30, 10);  // the window grew
  QTest::mouseClick(&form, Qt::LeftButton, {}, again);
  EXPECT_FALSE(form.isMaximizedByCaption());
  EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);

  QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(form.ClientWidth() - TCustForm::kBorder - 9, 10));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(SkinnedForm, DoubleClickOnTheCaptionTogglesMaximized) {
  RecordingForm form(TCustForm::bsSizeable);
  form.show();
  const int r = form.ClientWidth() - TCustForm::kBorder;
  QTest::mouseDClick(&form, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_TRUE(form.isMaximizedByCaption());
  QTest::mouseDClick(&form, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_FALSE(form.isMaximizedByCaption());
  // Close to the buttons, below the caption, or with a tool-window style: no toggle.
  QTest::mouseDClick(&form, Qt::LeftButton, {}, QPoint(r - 3 * 18 - 8, 10));
  QTest::mouseDClick(&form, Qt::LeftButton, {}, QPoint(60, 22));
  EXPECT_FALSE(form.isMaximizedByCaption());
  RecordingForm tool(TCustForm::bsSizeToolWin);
  tool.show();
  QTest::mouseDClick(&tool, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_FALSE(tool.isMaximizedByCaption());
}

TEST_F(SkinnedForm, OnlyTheCloseGlyphIsPaintedForToolWindows) {
  // The minimize and maximize cells show a glyph outline (grey 0x808080) only
  // when the style has them.
  auto cellHasGlyph = [](const QImage& img, QRect cell) {
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == 0x333333) return true;  // the glyph's mark
    return false;
  };
  // renderCaption paints the caption without showing the form. bsNone is a close-only style, so
  // its minimize and maximize cells stay empty.
  RecordingForm sized(TCustForm::bsSingle);
  RecordingForm tool(TCustForm::bsNone);
  const QImage a = sized.renderCaption();
  const QImage b = tool.renderCaption();
  const QRect close = sized.captionButtonRect(TCustForm::CaptionHit::Close);
  const QRect maxi = sized.captionButtonRect(TCustForm::CaptionHit::Maximize);
  const QRect mini = sized.captionButtonRect(TCustForm::CaptionHit::Minimize);
  EXPECT_TRUE(cellHasGlyph(a, close));
  EXPECT_TRUE(cellHasGlyph(a, maxi));
  EXPECT_TRUE(cellHasGlyph(a, mini));
  EXPECT_TRUE(cellHasGlyph(b, close));
  EXPECT_FALSE(cellHasGlyph(b, maxi));
  EXPECT_FALSE(cellHasGlyph(b, mini));
  // Frame: grey outside, white between the two rectangles, grey inside.
  EXPECT_EQ(a.pixel(0, 100) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(a.pixel(1, 100) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(a.pixel(3, 100) & 0xFFFFFF, 0x808080u);
}

TEST_F(SkinnedForm, TitleIsEmbossedInTheActiveColourOnlyWhenActive) {
  RecordingForm form(TCustForm::bsSingle);
  // Looks only at the caption rows, 0 to kCaptionHeight-1, and at the first 200 columns.
  auto countColour = [](const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < TCustForm::kCaptionHeight; ++y)
      for (int x = 0; x < 200; ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == c) ++n;
    return n;
  };
  // The constant is turned into a colour and masked to plain RGB, so it can be compared with
  // grabbed pixels.
  const QRgb blue = colorFromRGBValue(kActiveTitle).rgb() & 0xFFFFFF;
  EXPECT_EQ(countColour(form.renderCaption(), blue), 0) << "inactive title is grey";
  form.show();
  form.activateWindow();
  // Both activation calls and the pump are needed before isCaptionActive is read, because
  // activation arrives through the event loop.
  QApplication::setActiveWindow(&form);
  pump();
  ASSERT_TRUE(form.isCaptionActive());
  EXPECT_GT(countColour(form.renderCaption(), blue), 10);
}

// After each setenv, resetServices makes the code page be read again. Code page 936 selects the
// bold 11-point Chinese face and 1252 selects the Latin face. The variable is removed at the end
// so later tests see the default.
TEST_F(SkinnedForm, CaptionFontDependsOnTheCodePage) {
  setenv("TARRIVO_ACP", "936", 1);
  platform::resetServices();
  QFont cn = TCustForm::captionFont();
  EXPECT_EQ(cn.families().front(), QString("隶书"));
  EXPECT_TRUE(cn.bold());
  EXPECT_EQ(cn.pointSize(), 11);
  // Without that face a Chinese face that is installed stands in.
  EXPECT_TRUE(QFontInfo(cn).family().contains("WenQuanYi", Qt::CaseInsensitive) ||
              QFontInfo(cn).family().contains("隶书") || cn.families().size() > 1)
      << QFontInfo(cn).family().toStdString();

  setenv("TARRIVO_ACP", "1252", 1);
  platform::resetServices();
  QFont en = TCustForm::captionFont();
  EXPECT_EQ(en.families().front(), QString("Comic Sans MS"));
  unsetenv("TARRIVO_ACP");
  platform::resetServices();
}

// The client widget sits at (kFrame, kClientTop) inside the form, and its children use the
// client's own coordinates. So a label at (10,10) maps to kFrame+10, kClientTop+10 on the form.
TEST_F(SkinnedForm, ClientAreaUsesDesignCoordinates) {
  RecordingForm form(TCustForm::bsDialog);
  form.setClientSize(205, 129);
  EXPECT_EQ(form.ClientWidth(), 205);
  EXPECT_EQ(form.ClientHeight(), 129);
  EXPECT_EQ(form.Client()->geometry(), QRect(TCustForm::kFrame, TCustForm::kClientTop, 205, 129));
  auto* label = new QLabel("x", form.Client());
  label->move(10, 10);
  EXPECT_EQ(label->mapTo(&form, QPoint(0, 0)), QPoint(TCustForm::kFrame + 10, TCustForm::kClientTop + 10));
}

// Lookups by class name ignore case: the lowercase and uppercase names both find the form. The
// posted messages only arrive during pump. SC_MINIMIZE passes through sysCommand and is recorded,
// and WM_CLOSE hides the form.
TEST_F(SkinnedForm, WindowMessagesReachWndProc) {
  RecordingForm form(TCustForm::bsSizeable);
  form.passThrough = true;
  form.show();
  ASSERT_TRUE(form.registerWindowClass());
  // The default class name is the window's class without namespace.
  EXPECT_EQ(form.endpoint()->className(), QString("RecordingForm"));
  ASSERT_TRUE(FindWindowA("recordingform"));
  ASSERT_TRUE(PostMessageA("RECORDINGFORM", WM_SYSCOMMAND, SC_MINIMIZE, 0));
  ASSERT_TRUE(PostMessageA(form.Handle(), WM_CLOSE, 0, 0));
  pump();
  EXPECT_EQ(form.commands, (std::vector<UINT>{SC_MINIMIZE}));
  EXPECT_FALSE(form.isVisible());
}

// WM_TRAYNOTIFY carries the icon id (1) as wParam and the mouse message as lParam. A left button
// down shows the hidden form and clears any minimized state. A right button down asks for the menu
// exactly once.
TEST_F(SkinnedForm, TrayIconCallbacksRestoreTheWindowAndAskForTheMenu) {
  RecordingForm form(TCustForm::bsSizeable);
  form.passThrough = true;
  ASSERT_TRUE(form.Addtray("本月计时 00:00:00"));
  EXPECT_TRUE(form.hasTray());
  QSystemTrayIcon* icon = trayIconOf(form.Handle(), 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->toolTip(), QString("本月计时 00:00:00"));
  EXPECT_FALSE(icon->icon().isNull());
  // No notification area here: the window keeps its task bar button.
  if (!trayAvailable()) {
    EXPECT_NE(form.windowType(), Qt::Tool);
  }

  EXPECT_FALSE(form.isVisible());
  ASSERT_TRUE(PostMessageA(form.Handle(), WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN));
  pump();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
  ASSERT_TRUE(PostMessageA(form.Handle(), WM_TRAYNOTIFY, 1, WM_RBUTTONDOWN));
  pump();
  EXPECT_EQ(form.menus, 1);

  // Tips are kept whole (63 bytes is a limit of Windows' tray only); the
  // design's line breaks ("\r") are lines of the tip.
  setenv("TARRIVO_ACP", "936", 1);
  platform::resetServices();
  // Forty Chinese characters before the "\r" take 80 bytes in code page 936, above 63, yet the
  // tooltip keeps all of them. The "\r" becomes "\n".
  const QString longTip = QString("本日计费").repeated(10) + "\r" + QString("本月计时").repeated(5);
  ASSERT_TRUE(form.modifyTray(longTip));
  EXPECT_EQ(icon->toolTip(), QString("本日计费").repeated(10) + "\n" + QString("本月计时").repeated(5));
  unsetenv("TARRIVO_ACP");
  platform::resetServices();

  EXPECT_TRUE(form.removetray());
  EXPECT_FALSE(form.hasTray());
  EXPECT_EQ(trayIconOf(form.Handle(), 1), nullptr);
  // Once the icon is removed, modifyTray has nothing to change and returns false.
  EXPECT_FALSE(form.modifyTray("x"));
}

// The form's destructor removes its icon, so looking up the saved handle with id 1 finds nothing
// afterwards.
TEST_F(SkinnedForm, TrayIconIsRemovedWithTheWindow) {
  HWND handle;
  {
    RecordingForm form(TCustForm::bsSizeable);
    ASSERT_TRUE(form.Addtray("tip"));
    handle = form.Handle();
    ASSERT_NE(trayIconOf(handle, 1), nullptr);
    EXPECT_FALSE(form.Addtray("twice")) << "icon id 1 exists already";
  }
  EXPECT_EQ(trayIconOf(handle, 1), nullptr);
}

// singleShot(0) runs inside ShowModal's own event loop. setModalResult ends that loop with mrOk
// and hides the form, while close ends it with mrCancel.
TEST_F(SkinnedForm, ShowModalReturnsTheResultAndCancelOnClose) {
  RecordingForm form(TCustForm::bsDialog);
  form.passThrough = true;
  QTimer::singleShot(0, &form, [&] { form.setModalResult(mrOk); });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_FALSE(form.isVisible());
  QTimer::singleShot(0, &form, [&] { form.close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
}

}  // namespace
}  // namespace tarrivo::kit

#include "custform_test.moc"
