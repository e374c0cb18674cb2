// The monitor's painted window: scale and traffic lights, tray images and
// icon themes, the mini bar rules, mode switching, buttons and dragging.

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "core/settings/winreg.h"
#include "fixtures/testenv.h"
#include "monitor/display/displayoptions.h"
#include "monitor/display/maindisplay.h"
#include "monitor/display/minibartext.h"
#include "monitor/display/painter.h"
#include "monitor/display/speedscale.h"
#include "monitor/display/trayimages.h"

namespace tarrivo::monitor {
namespace {

using DisplayTest = tarrivo::testing::TarrivoTest;

// Pumps the event loop five times so that posted events, such as resizes, moves and deferred
// repaints, are handled before a test reads window state. A single pass may not be enough when
// handling one event posts another.
void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// --- Scale and traffic lights ------------------------------------------------------

TEST_F(DisplayTest, SpeedScaleFollowsTheOption) {
  struct Case {
    int option, userMax;
    double expected;
  };
  // SpeedMaxFor maps options 0 to 4 to the fixed scales 7, 15, 40, 60 and 110. Option 5 takes the
  // user maximum unless that is 0. Option 5 with a zero maximum, and the other options tried here
  // (6 and -1), fall back to the third argument, 33.
  const Case cases[] = {{0, 6, 7},     {1, 6, 15}, {2, 6, 40}, {3, 6, 60}, {4, 6, 110},
                        {5, 256, 256}, {5, 0, 33}, {6, 6, 33}, {-1, 6, 33}};
  for (const Case& c : cases) EXPECT_EQ(SpeedMaxFor(c.option, c.userMax, 33), c.expected) << c.option;
}

TEST_F(DisplayTest, UserScaleOf256StepsTheLightsBy256Over6) {
  // DispSpeedMax 5 selects the user scale, and DispSpeedUserMax 0x100 is 256, so
  // ReadDisplayOptions must resolve SpeedMax to 256.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n"
      "\"DispSpeedMax\"=dword:00000005\n\"DispSpeedUserMax\"=dword:00000100\n");
  const DisplayOptions o = ReadDisplayOptions();
  ASSERT_EQ(o.SpeedMax, 256);
  // One light step is a sixth of the scale, about 42.67 KB/s.
  const double unit = 256.0 / 6;
  struct Case {
    double speed;
    int level;
  };
  // Zero and negative speeds give level 0. Any positive speed up to just past two units gives
  // level 1. Just past 2 units gives 2, just under 5 units gives 4, and the level stays at 5
  // however far the speed passes the scale.
  const Case cases[] = {{0, 0},
                        {0.01, 1},
                        {unit - 0.01, 1},
                        {unit + 0.01, 1},
                        {2 * unit + 0.01, 2},
                        {3 * unit + 0.01, 3},
                        {5 * unit - 0.01, 4},
                        {5 * unit + 0.01, 5},
                        {256, 5},
                        {10000, 5},
                        {-3, 0}};
  for (const Case& c : cases) EXPECT_EQ(TrafficLightLevel(c.speed, o.SpeedMax), c.level) << c.speed;
  // A scale of 0 counts one unit per KB/s.
  EXPECT_EQ(TrafficLightLevel(3.5, 0), 3);
}

TEST_F(DisplayTest, ZeroSpeedGivesTheEmptyTrafficLight) {
  const TrayImageList list;
  // A default list holds the design-time images followed by one traffic-light image for each level
  // pair.
  ASSERT_EQ(list.count(), kDesignImageCount + kTrafficLightCount);
  // Both bars at level 0 map to the first traffic-light image.
  const int index = list.TrafficLightImage(TrafficLightLevel(0, 15), TrafficLightLevel(0, 15));
  EXPECT_EQ(index, kDesignImageCount);  // the first image after the design-time ones
  const QImage img = list.image(index);
  EXPECT_EQ(img.size(), QSize(32, 32));
  EXPECT_EQ(img.pixel(0, 0), QColor(0xC0, 0xC0, 0xC0).rgb());  // silver ground
  EXPECT_EQ(img.pixel(2, 10), QColor(Qt::red).rgb());          // red frame
  EXPECT_EQ(img.pixel(30, 10), QColor(Qt::red).rgb());
  // No bar at all.
  for (int y = 3; y < 30; ++y) {
    EXPECT_NE(img.pixel(6, y), QColor(Qt::yellow).rgb()) << y;
    EXPECT_NE(img.pixel(20, y), QColor(Qt::green).rgb()) << y;
  }
  // Every (i, j) has its own image, in a 6 x 6 table.
  std::set<int> seen;
  // Thirty-six distinct indices show that every upload/download pair from 0 to 5 gets an image of
  // its own, with no two pairs sharing one.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) seen.insert(list.TrafficLightImage(i, j));
  EXPECT_EQ(seen.size(), 36u);
}

TEST_F(DisplayTest, TrafficLightBarsGrowFiveRowsPerLevel) {
  // Both bars end at row 27. Level 1 covers rows 25 to 27, three rows, and level 5 covers rows 5
  // to 27, 23 rows, so each level above 1 adds five rows: 3 + 4 × 5 = 23.
  const QImage img = TrayImageList::BuildTrafficLight(1, 5);
  const QRgb yellow = QColor(Qt::yellow).rgb(), lime = QColor(0, 255, 0).rgb();
  // Upload level 1: rows 25 to 27 of x 4 to 14.
  EXPECT_EQ(img.pixel(4, 25), yellow);
  EXPECT_EQ(img.pixel(14, 27), yellow);
  // One pixel above, one below and one to the right of the level 1 bar must stay unpainted.
  EXPECT_NE(img.pixel(8, 24), yellow);
  EXPECT_NE(img.pixel(8, 28), yellow);
  EXPECT_NE(img.pixel(15, 26), yellow);
  // Download level 5: rows 5 to 27 of x 18 to 28.
  EXPECT_EQ(img.pixel(18, 5), lime);
  EXPECT_EQ(img.pixel(28, 27), lime);
  EXPECT_NE(img.pixel(22, 4), lime);
  EXPECT_NE(img.pixel(29, 10), lime);
}

TEST_F(DisplayTest, IconThemeReplacesImagesAndDefaultRestoresThem) {
  TrayImageList list;
  const QImage builtin0 = list.image(0), builtin3 = list.image(3), builtin5 = list.image(5);
  std::filesystem::create_directories(env.path("icons/Blue"));
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(0, 0, 200));
  ASSERT_TRUE(icon.save(QString::fromStdString(env.path("icons/Blue/zero.png"))));
  // The theme file maps image indices to files. Index 0 names a real image, 3 says Default, 5
  // names a file that does not exist and 7 climbs out of the theme directory.
  env.writeFile("icons/Blue/Blue.ini", "[ICON]\n0=zero.png\n3=Default\n5=missing.ico\n7=../../setting/x.png\n");

  // The return value is 1 because only index 0 is replaced; the Default, missing and
  // out-of-directory entries add nothing to the count.
  EXPECT_EQ(list.ApplyIconTheme("Blue"), 1);
  EXPECT_NE(list.image(0), builtin0);
  EXPECT_EQ(list.image(0).pixel(16, 16), QColor(0, 0, 200).rgb());
  EXPECT_EQ(list.image(3), builtin3);  // "Default" keeps the built-in image
  EXPECT_EQ(list.image(5), builtin5);  // a missing file is skipped
  EXPECT_FALSE(list.icon(0).isNull());

  // The lowercase name still restores the built-in images, returns 0 and reports the theme as
  // "Default".
  EXPECT_EQ(list.ApplyIconTheme("default"), 0);
  EXPECT_EQ(list.image(0), builtin0);
  EXPECT_EQ(list.theme(), "Default");
  // A theme without its file changes nothing.
  EXPECT_EQ(list.ApplyIconTheme("Nowhere"), 0);
  EXPECT_EQ(list.image(0), builtin0);
}

TEST_F(DisplayTest, ReadSkinCreatesTheSkinDirectoriesAndAppliesTheTheme) {
  std::filesystem::create_directories(env.path("icons/Red"));
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(QColor(200, 0, 0));
  ASSERT_TRUE(icon.save(QString::fromStdString(env.path("icons/Red/a.png"))));
  env.writeFile("icons/Red/Red.ini", "[ICON]\n2=a.png\n");
  // The Skin key names the tray theme Red, sets tray icon mode 1 and gives a theme directory
  // without its trailing backslash.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Skin]\n"
      "\"UserTrayTheme\"=\"Red\"\n\"TrayIcon\"=dword:00000001\n\"Theme_directory\"=\"blue\"\n");
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  TMonitorDisplay display(&window);
  // readskin is expected to create skin/default, read the tray mode, append a backslash to the
  // theme directory and apply the Red theme to image 2.
  display.readskin();
  EXPECT_TRUE(env.exists("skin/default"));
  EXPECT_EQ(display.TrayIconMode(), 1);
  EXPECT_EQ(display.options().Theme_directory, "blue\\");
  // Pixel (16, 16) lies outside the 16×16 source image, so the theme image must have been scaled
  // up to the list's size.
  EXPECT_EQ(display.trayImages().image(2).pixel(16, 16), QColor(200, 0, 0).rgb());
  EXPECT_EQ(display.SpeedMax(), 15);  // DispSpeedMax absent: 1
}

// --- Mini bar rules -------------------------------------------------------------

TEST_F(DisplayTest, OfflineMiniBarTextRules) {
  // The status holds '|'-separated fields: the last hang-up time and today's dial count.
  const std::string status = "上次下网2003-05-01 12:00:00|今日上网2次|";
  struct Case {
    const char* name;
    std::string lastDial;
    bool autoSize, doubleBar, twoLine;
    std::string expected;
  };
  // Plain one-line text shortens the label and drops the dashes from the date. Auto size keeps the
  // full label and abbreviates the count. Two lines keep both fields. Without a status, the bar
  // shows not-connected, followed by the IP only on two lines without auto size.
  const Case cases[] = {
      {"one line, plain", status, false, false, false, "下网20030501 12:00:00"},
      {"one line, auto size", status, true, false, false, "上次下网20030501 12:00:00 今2次 "},
      {"two lines", status, false, true, true, "上次下网20030501 12:00:00 今日上网2次 "},
      {"no status, one line", "", false, false, false, "状态: 当前未连接到Internet! "},
      {"no status, two lines", "", false, true, true, "状态: 当前未连接到Internet! 本机IP是 10.0.0.5"},
      {"no status, two lines, auto size", "", true, true, true, "状态: 当前未连接到Internet! "},
  };
  for (const Case& c : cases) {
    // A fresh state for each row keeps flags from leaking from one case into the next.
    DisplayState s;
    s.texts.LastDialStatus = c.lastDial;
    s.texts.IpText = "10.0.0.5";
    s.AutoSize = c.autoSize;
    s.DoubleMinibar = c.doubleBar;
    EXPECT_EQ(OfflineMiniBarText(s, c.twoLine), c.expected) << c.name;
  }
}

TEST_F(DisplayTest, OnlineMiniBarContent) {
  DisplayState s;
  s.online = true;
  s.texts.ConnTimeText = "00:12:03";
  s.texts.MonthTimeText = "31:00:00";
  s.texts.IpText = "10.1.2.3";
  s.texts.DownSpeedText = "↓3.5";
  s.texts.UpSpeedText = "↑0.2";
  // The one-line online text joins the connection time and the month time, each after a
  // one-character prefix.
  EXPECT_EQ(OnlineOneLineText(s), "次00:12:03 月31:00:00");
  struct Case {
    int showFlux;
    std::string right;
    bool graphTwoLine;
  };
  // ShowFlux 0 puts the down/up speeds on the right and shows the graph on two lines. ShowFlux 1
  // shows the bracketed IP with no graph, and 2 shows the IP with the graph. One line without auto
  // size never shows the graph.
  const Case cases[] = {{0, "↓3.5 ↑0.2", true}, {1, "[10.1.2.3]", false}, {2, "[10.1.2.3]", true}};
  for (const Case& c : cases) {
    s.ShowFlux = c.showFlux;
    EXPECT_EQ(TwoLineRightText(s), c.right) << c.showFlux;
    EXPECT_EQ(MiniSpeedGraphShown(s, true), c.graphTwoLine) << c.showFlux;
    EXPECT_FALSE(MiniSpeedGraphShown(s, false));
  }
  // ShowFlux is still 2 from the last row, and auto size alone lets the graph show on one line.
  s.AutoSize = true;
  EXPECT_TRUE(MiniSpeedGraphShown(s, false));
  // Offline the bar shows the last dial, never the graph.
  s.online = false;
  EXPECT_FALSE(MiniSpeedGraphShown(s, false));
  EXPECT_FALSE(MiniSpeedGraphShown(s, true));
}

TEST_F(DisplayTest, SpeedGraphGeometry) {
  // Sample 1 sits 3 pixels left of the graph's right edge at 105 + 195, and sample 59 sits 188
  // pixels left of it.
  EXPECT_EQ(SpeedGraphX(1), 105 + 195 - 3);
  EXPECT_EQ(SpeedGraphX(59), 105 + 195 - 188);
  // Height is speed over scale times 13 rows, truncated: 7.4 / 15 × 13 = 6.41 gives 6. Speeds
  // above the scale clamp to 13, and a scale of 0 gives 0.
  EXPECT_EQ(SpeedGraphHeight(15, 15), 13);
  EXPECT_EQ(SpeedGraphHeight(7.4, 15), 6);
  EXPECT_EQ(SpeedGraphHeight(30, 15), 13);
  EXPECT_EQ(SpeedGraphHeight(1, 0), 0);
}

TEST_F(DisplayTest, ButtonAndCaptionAreas) {
  const QSize full(kFullWidth, kFullHeight);
  struct Case {
    QPoint pos;
    int button;
  };
  // In full mode, buttons 0 to 9 run along the row between y 24 and 52, from x 11 to 270, with a
  // gap at x 35. Buttons 10 to 13 sit in the top strip at y 8. The middle of the strip and the
  // row's lower edge hit nothing.
  const Case cases[] = {{{11, 30}, 0},  {{32, 52}, 0},  {{35, 30}, -1}, {{39, 24}, 1},  {{88, 40}, 2},
                        {{95, 40}, 3},  {{145, 40}, 4}, {{160, 40}, 5}, {{190, 40}, 6}, {{220, 40}, 7},
                        {{240, 40}, 8}, {{270, 40}, 9}, {{5, 8}, 10},   {{275, 8}, 11}, {{290, 8}, 12},
                        {{305, 8}, 13}, {{150, 8}, -1}, {{150, 53}, -1}};
  for (const Case& c : cases) EXPECT_EQ(ButtonAt(c.pos, full, false), c.button) << c.pos.x() << "," << c.pos.y();
  // The mini bar keeps only the strip buttons.
  EXPECT_EQ(ButtonAt({20, 30}, kMiniTwoLines, true), -1);
  // In the one-line mini bar, the hide button moves to x 155, while the menu button keeps its spot
  // at x 5.
  EXPECT_EQ(ButtonAt({155, 8}, kMiniOneLine, true), kHideButton);
  EXPECT_EQ(ButtonAt({5, 8}, kMiniOneLine, true), kMenuButton);

  // For width 320, the drag area spans x 13 to 276 inclusive and ends before row 20. The
  // double-click area is narrower, x 23 to 280.
  EXPECT_TRUE(InDragArea({13, 5}, 320));
  EXPECT_TRUE(InDragArea({276, 19}, 320));
  EXPECT_FALSE(InDragArea({12, 5}, 320));
  EXPECT_FALSE(InDragArea({277, 5}, 320));
  EXPECT_FALSE(InDragArea({100, 20}, 320));
  EXPECT_TRUE(InDoubleClickArea({23, 5}, 320));
  EXPECT_TRUE(InDoubleClickArea({280, 5}, 320));
  EXPECT_FALSE(InDoubleClickArea({22, 5}, 320));
  EXPECT_FALSE(InDoubleClickArea({281, 5}, 320));
}

// --- The window -----------------------------------------------------------------

class DisplayWindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    // The window is moved, shown and settled so that geometry and mapToGlobal are real before any
    // test sends events.
    window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    display = new TMonitorDisplay(window.get());
    window->move(100, 100);
    window->show();
    settle();
  }
  // display is never deleted directly; it is created with the window passed in and is expected to
  // go when the window is reset.
  void TearDown() override { window.reset(); }

  // The changed button is always LeftButton, and buttons gives the held state. A null global is
  // replaced by the mapped local point, so drag tests pass an explicit global to move the pointer
  // apart from local.
  void mouse(QEvent::Type type, QPoint local, Qt::MouseButtons buttons, QPoint global = {}) {
    if (global.isNull()) global = display->mapToGlobal(local);
    QMouseEvent e(type, QPointF(local), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(display, &e);
  }

  std::unique_ptr<QWidget> window;
  TMonitorDisplay* display = nullptr;
};

TEST_F(DisplayWindowTest, ToggleMiniBarSizesAndPlacesTheWindow) {
  // 320×211 is the full window. The single mini bar is 200×23, and the double one is 322×42.
  EXPECT_EQ(window->size(), QSize(320, 211));
  display->ToggleMiniBar();
  settle();
  EXPECT_TRUE(display->MiniBarMode());
  EXPECT_EQ(window->size(), QSize(200, 23));
  EXPECT_EQ(window->pos(), QPoint(300, 0));  // xpos, ypos absent
  display->ToggleMiniBar();
  settle();
  EXPECT_FALSE(display->MiniBarMode());
  EXPECT_EQ(window->size(), QSize(320, 211));

  // xpos 0x32 is 50 and ypos 0x3c is 60, so the next switch to the mini bar places the window at
  // (50, 60).
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"xpos\"=dword:00000032\n"
      "\"ypos\"=dword:0000003c\n");
  display->state().DoubleMinibar = true;
  display->ToggleMiniBar();
  settle();
  EXPECT_EQ(window->size(), QSize(322, 42));
  EXPECT_EQ(window->pos(), QPoint(50, 60));

  // Hidden, the window keeps its mode.
  window->hide();
  // Toggling while hidden still flips the mode, here back to the mini bar.
  display->ToggleMiniBar();
  EXPECT_TRUE(display->MiniBarMode());
}

TEST_F(DisplayWindowTest, DoubleClickInTheCaptionStripSwitches) {
  // x 285 lies past the double-click area's right end at 280, so the mode stays full. (150, 10)
  // lies inside, so it switches.
  mouse(QEvent::MouseButtonDblClick, {285, 2}, Qt::LeftButton);
  EXPECT_FALSE(display->MiniBarMode());
  mouse(QEvent::MouseButtonDblClick, {150, 10}, Qt::LeftButton);
  EXPECT_TRUE(display->MiniBarMode());
}

TEST_F(DisplayWindowTest, AButtonActsOnReleaseOverItself) {
  std::vector<int> clicked;
  QObject::connect(display, &TMonitorDisplay::buttonClicked, [&](int b) { clicked.push_back(b); });
  const QPoint b3 = ButtonRect(3, {320, 211}, false).center();
  const QPoint b4 = ButtonRect(4, {320, 211}, false).center();
  // A press and release on button 3 emits 3. A press on 3 released over 4 emits nothing more.
  mouse(QEvent::MouseButtonPress, b3, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, b3, Qt::NoButton);
  EXPECT_EQ(clicked, std::vector<int>{3});
  mouse(QEvent::MouseButtonPress, b3, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, b4, Qt::NoButton);
  EXPECT_EQ(clicked, std::vector<int>{3});
}

TEST_F(DisplayWindowTest, HintsComeFromTheProvider) {
  display->setHintProvider([](int b) { return QStringLiteral("hint %1").arg(b); });
  mouse(QEvent::MouseMove, ButtonRect(7, {320, 211}, false).center(), Qt::NoButton);
  // The hint label may be a child of the window or a top-level widget named MonitorHint, so both
  // places are searched.
  QLabel* hint = window->findChild<QLabel*>();
  if (!hint) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("MonitorHint")) hint = qobject_cast<QLabel*>(w);
  }
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->text(), QStringLiteral("hint 7"));
}

TEST_F(DisplayWindowTest, DraggedThreePixelsFromTheLeftEdgeSnapsAndIsStored) {
  const QPoint start = window->pos();
  const QPoint grip(150, 10);
  const QPoint g0 = display->mapToGlobal(grip);
  mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, g0);
  // The target shifts the window so that its left edge would land at screen x 3, and 40 pixels
  // lower.
  const QPoint to = g0 + QPoint(3 - start.x(), 40);
  mouse(QEvent::MouseMove, grip, Qt::LeftButton, to);
  settle();
  mouse(QEvent::MouseButtonRelease, grip, Qt::NoButton, to);
  settle();
  // Three pixels from the left edge snaps x to 0. The vertical move is kept, and release stores
  // both values under xpos and ypos.
  EXPECT_EQ(window->pos(), QPoint(0, start.y() + 40));
  const core::RegKey root = core::RegKey::root({}, false);
  EXPECT_EQ(root.integer("xpos", -1), 0);
  EXPECT_EQ(root.integer("ypos", -1), start.y() + 40);
}

TEST_F(DisplayWindowTest, APressWithoutMoveStoresNothing) {
  const QPoint grip(150, 10);
  mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, grip, Qt::NoButton);
  // Without a move, xpos is never written and reads back as the default -1.
  EXPECT_EQ(core::RegKey::root({}, false).integer("xpos", -1), -1);
}

TEST_F(DisplayTest, SnappingRules) {
  const QRect screen(0, 0, 800, 600);
  struct Case {
    QPoint at, expected;
  };
  // For a 320×211 window on 800×600, the right edge snaps at 480 and the bottom at 389. A left gap
  // of 3 snaps, but 4 does not, and negatives are pulled to 0. At the right, 477 snaps and 475
  // does not. At the bottom, 385, which is 4 short, still snaps and 384 does not.
  const Case cases[] = {
      {{3, 100}, {0, 100}},     {{4, 100}, {4, 100}},     {{-2, 100}, {0, 100}},
      {{100, 3}, {100, 0}},     {{477, 100}, {480, 100}}, {{475, 100}, {475, 100}},
      {{100, 385}, {100, 389}}, {{100, 384}, {100, 384}}, {{2, 2}, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMonitorDisplay::SnapToScreenEdges(QRect(c.at, QSize(320, 211)), screen), c.expected)
        << c.at.x() << "," << c.at.y();
}

TEST_F(DisplayWindowTest, AutoSizeOpensOnEnterAndClosesWhenTheMouseLeaves) {
  display->state().AutoSize = true;
  display->ToggleMiniBar();
  ASSERT_TRUE(display->MiniBarMode());
  // The enter event opens the full window from the mini bar only while AutoSize is on.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(305, 5));
  QApplication::sendEvent(display, &enter);
  EXPECT_FALSE(display->MiniBarMode());
  display->CheckMouseLeave(window->mapToGlobal(QPoint(100, 100)));  // still inside
  EXPECT_FALSE(display->MiniBarMode());
  // y 250 lies below the 211-pixel full window, so the mouse has left and the window collapses to
  // the mini bar again.
  display->CheckMouseLeave(window->mapToGlobal(QPoint(100, 250)));  // below
  EXPECT_TRUE(display->MiniBarMode());
  // Without AutoSize1 the mouse changes nothing.
  display->state().AutoSize = false;
  QApplication::sendEvent(display, &enter);
  EXPECT_TRUE(display->MiniBarMode());
}

TEST_F(DisplayWindowTest, MenuItemsToggleTheirOptionAndTheMode) {
  // AutoSizeClick turns the option on, switches to the mini bar and stores the flag. Each
  // DoubleMinibarClick stores its flag and flips the mode too, so the second click returns to the
  // 200×23 single mini bar.
  display->AutoSizeClick();
  EXPECT_TRUE(display->state().AutoSize);
  EXPECT_TRUE(display->MiniBarMode());
  EXPECT_TRUE(core::RegKey::root({}, false).boolean("AutoSize", false));
  display->DoubleMinibarClick();
  EXPECT_TRUE(core::RegKey::root({}, false).boolean("DoubleMinibar", false));
  EXPECT_FALSE(display->MiniBarMode());
  display->DoubleMinibarClick();
  EXPECT_EQ(window->size(), QSize(200, 23));
}

TEST_F(DisplayTest, FirstPaintWithTheWatchPanelCollapses) {
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  TMonitorDisplay display(&window);
  // With the watch panel on, the first paint is expected to collapse the window to the mini bar.
  display.setDispWatch(true);
  window.show();
  display.repaint();
  settle();
  EXPECT_TRUE(display.MiniBarMode());
}

TEST_F(DisplayTest, PhoneAndNetLinesStayEmptyWhileTheirFeeIsZero) {
  TMonitorPainter painter;
  DisplayState s;
  s.online = true;
  painter.BuildBackground(s);
  // The rectangle covers the call-fee line. While the fee reads "0.00", nothing is drawn over the
  // background there.
  const QRect line(106, 118, 190, 11);
  s.texts.CallFeeText = "0.00";
  painter.RepaintNumber(s);
  const QImage empty = painter.work().copy(line);
  EXPECT_EQ(empty, painter.background().copy(line));
  s.texts.CallFeeText = "1.20";
  painter.RepaintNumber(s);
  EXPECT_NE(painter.work().copy(line), empty);
}

}  // namespace
}  // namespace tarrivo::monitor

namespace tarrivo::monitor {
namespace {

// Repaints asked for in one pass of the event loop are painted once, from
// the state as it is then; an unchanged state is not painted again; a
// hidden window is painted when it is shown.
TEST_F(DisplayTest, RepaintsArePaintedOncePerPassAndOnlyWhenSomethingChanged) {
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  TMonitorDisplay display(&window);
  std::string status = "first";
  int fills = 0;
  // The source counts its calls and feeds the current value of status, so a test can see when the
  // state is filled and with what.
  display.setStateSource([&](DisplayState& s) {
    ++fills;
    s.texts.StatusText = status;
  });
  window.show();
  settle();
  const int atStart = display.paintCount();

  // Nine repaint requests and one FormPaint in a single pass must give exactly one paint.
  for (int i = 0; i < 3; ++i) {
    display.RepaintNumber();
    display.RepaintSpeed();
    display.RePaintMiniStatus();
  }
  display.FormPaint();
  settle();
  EXPECT_EQ(display.paintCount(), atStart + 1);
  EXPECT_EQ(display.state().texts.StatusText, "first");

  // Nothing changed: nothing painted.
  display.RepaintNumber();
  display.RepaintSpeed();
  settle();
  EXPECT_EQ(display.paintCount(), atStart + 1);

  status = "second";
  display.RepaintNumber();
  settle();
  EXPECT_EQ(display.paintCount(), atStart + 2);

  // Hidden: asked for, not painted; painted when shown.
  window.hide();
  status = "third";
  const int fillsHidden = fills;
  // While hidden, the request neither fills the state nor paints. Showing the window paints once
  // with the latest text.
  display.RepaintNumber();
  settle();
  EXPECT_EQ(display.paintCount(), atStart + 2);
  EXPECT_EQ(fills, fillsHidden);
  window.show();
  settle();
  EXPECT_EQ(display.paintCount(), atStart + 3);
  EXPECT_EQ(display.state().texts.StatusText, "third");
}

}  // namespace
}  // namespace tarrivo::monitor
