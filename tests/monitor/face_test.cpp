// The main window with its painted face: the display, the menus, the tray
// icon and the commands wired into TMainForm.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/winreg.h"
#include "fixtures/testenv.h"
#include "kit/tray.h"
#include "kit/winmsg.h"
#include "monitor/display/maindisplay.h"
#include "monitor/display/monitortray.h"
#include "monitor/display/trayimages.h"
#include "monitor/lan/srv2cli.h"
#include "monitor/mainform.h"
#include "monitor/menus/browserbutton.h"
#include "monitor/menus/commands.h"
#include "monitor/monitorface.h"
#include "platform/clock.h"
#include "platform/platform_test_util.h"
#include "platform/ras_fake.h"

namespace tarrivo::monitor {
namespace {

class FaceTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    // A Chinese system: code page 936 chooses the Chinese title and texts.
    vars.set("TARRIVO_ACP", "936");
    platform::setClock(&clock);
    ras.addEntry({"Sim", "16300", "alice", "pw"});
    ras.addEntry({"Office", "16900", "bob", "pw2"});
    env.copyProgramData();
  }
  void TearDown() override { platform::setClock(nullptr); }
  template <class Pred>
  bool waitFor(Pred pred, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
  }
  static QString renderDir() {
    const QString dir = QStringLiteral(TARRIVO_TEST_BUILD_DIR) + QStringLiteral("/renders/monitor");
    QDir().mkpath(dir);
    return dir;
  }
  static void saveLarge(const QImage& img, const QString& name) {
    img.save(renderDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    QImage large(img.size() * 3, QImage::Format_RGB32);
    large.fill(Qt::white);
    QPainter p(&large);
    p.drawImage(large.rect(), img);
    p.end();
    large.save(renderDir() + QLatin1Char('/') + name + QStringLiteral("_x3.png"));
  }

  tarrivo::testing::ScopedEnv vars;
  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 10, 0, 0)};
  platform::FakeRas ras;
};

TEST_F(FaceTest, TheMainWindowIsThePaintedPanelWithItsControls) {
  TMainForm form(false);
  ASSERT_NE(form.face(), nullptr);
  form.show();
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
  // The watch panel (DispWatch, on by default) makes the first paint
  // collapse the window to the mini bar.
  form.face()->display()->repaint();
  ASSERT_TRUE(waitFor([&] { return form.MiniBarShown(); }));
  EXPECT_EQ(form.size(), QSize(200, 23));
  saveLarge(form.grab().toImage(), QStringLiteral("mainform_mini"));
  form.face()->display()->ToggleMiniBar();
  QApplication::processEvents();
  EXPECT_EQ(form.size(), QSize(320, 211));
  // The connection box, the user and the password sit in the bottom row.
  EXPECT_GE(form.CBIsp->geometry().top(), 184);
  EXPECT_TRUE(form.CBIsp->isVisible());
  EXPECT_EQ(form.CBIsp->count(), 2);
  // The menu fields of the window are the face's items.
  EXPECT_EQ(form.PopupMenu1, form.face()->menus()->PopupMenu1);
  EXPECT_EQ(form.exit1, form.face()->menus()->exit1);
  // Chinese captions from the shipped language file; the core has its weekday names.
  EXPECT_EQ(form.face()->menus()->ShowWindows1->text(), QStringLiteral("显示主窗口"));
  ASSERT_EQ(form.meter()->Accounts().WeekdayNames.size(), 7u);
  EXPECT_EQ(form.meter()->Accounts().WeekdayNames[0], "星期日");
  // The scale of the core follows the display option (DispSpeedMax 1).
  EXPECT_EQ(form.meter()->Display().Options.SpeedMax, 15);
  // The tray icon carries label 3 and the version.
  ASSERT_NE(form.face()->tray(), nullptr);
  EXPECT_TRUE(form.face()->tray()->added());
  EXPECT_EQ(form.face()->tray()->tip(), form.language().Label(3) + "9.00");
  // The browser's toolbar button was registered.
  EXPECT_FALSE(core::RegKey(platform::HKEY_LOCAL_MACHINE, kBrowserButtonKey, false).text("Exec").empty());

  EXPECT_FALSE(form.meter()->Connection().MiniBarMode);
  // Nothing in the window shows itself selected: the password box has no
  // focus and no selection at the start.
  EXPECT_NE(form.focusWidget(), form.edtPassword);
  EXPECT_FALSE(form.edtPassword->hasSelectedText());
  EXPECT_EQ(form.focusWidget(), form.face()->display());
  // Before any tick the offline figures stand, no placeholder without a number.
  EXPECT_EQ(form.meter()->Display().Texts.SpeedPairText,
            form.language().Label(34) + "0.00|" + form.language().Label(35) + "0.00");
  EXPECT_EQ(form.face()->title(), core::ProductName(form.language()));
  saveLarge(form.grab().toImage(), QStringLiteral("mainform_full"));
  form.face()->display()->ToggleMiniBar();
  QApplication::processEvents();
  EXPECT_FALSE(form.CBIsp->isVisible());
  EXPECT_TRUE(form.meter()->Connection().MiniBarMode);
}

TEST_F(FaceTest, ConnectionStartOpensTheMiniBar) {
  TMainForm form(false);
  form.show();
  QApplication::processEvents();
  form.meter()->EditConnection().SetMiniBarMode(false);
  form.SwitchToMiniBar();
  EXPECT_TRUE(form.MiniBarShown());
  // Asked again (already the mini bar) it stays the mini bar.
  form.meter()->EditConnection().SetMiniBarMode(false);
  form.SwitchToMiniBar();
  EXPECT_TRUE(form.MiniBarShown());
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

TEST_F(FaceTest, TrayMenuCommandsAndHotKeysReachTheCommands) {
  tarrivo::testing::writeScript(env.path("browser"), "echo \"$@\" >> \"$TARRIVO_HOME/browser.log\"\n");
  TMainForm form(false);
  // The tray menu's item comes back to the window as WM_COMMAND.
  ASSERT_TRUE(kit::PostMessageA(kit::kClassMainForm, WM_COMMAND, 161, 0));
  ASSERT_TRUE(waitFor([&] { return env.exists("browser.log"); }));
  // A tray left click shows the window.
  form.hide();
  form.WndProc(kit::WM_TRAYNOTIFY, 1, kit::WM_LBUTTONDOWN);
  EXPECT_TRUE(form.isVisible());
  // A window button acts once (mail check: the running checker is told).
  {
    kit::MessageEndpoint mail;
    std::vector<unsigned> got;
    QObject::connect(&mail, &kit::MessageEndpoint::messageReceived,
                     [&](quint32 msg, quint64, qint64) { got.push_back(msg); });
    mail.registerClass(QStringLiteral("TfrmCheckMail"));
    emit form.face()->display()->buttonClicked(7);
    waitFor([&] { return !got.empty(); });
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(got, std::vector<unsigned>{1625});
  }
  // Hot key 5 is the history browser; it is running now, so nothing starts.
  kit::MessageEndpoint detail;
  detail.registerClass(QStringLiteral("TfrmDetail"));
  emit form.hotKeyPressed(5);
  QApplication::processEvents();
  EXPECT_EQ(env.readFile("browser.log"), "\n");
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

TEST_F(FaceTest, TrayImagesFollowTheIconMode) {
  TMainForm form(false);
  EXPECT_EQ(form.TrayIconMode(), 0);
  form.face()->menus()->SpeedLight1->trigger();
  EXPECT_EQ(form.TrayIconMode(), 1);
  EXPECT_EQ(form.TrafficLightImage(0, 0), kDesignImageCount);
  EXPECT_EQ(form.TrafficLightImage(5, 5), kDesignImageCount + 35);
  form.ModifyTray("tip", true, form.TrafficLightImage(2, 3));
  EXPECT_EQ(form.face()->tray()->imageIndex(), kDesignImageCount + 15);
  EXPECT_EQ(form.face()->tray()->tip(), "tip");
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

// A tick paints the window at most once, whatever it asked for; offline,
// a tick that changed nothing shown paints nothing, and the LAN dial
// server's unchanged client count is not announced again.
TEST_F(FaceTest, ATickPaintsAtMostOnceAndAnUnchangedOneNotAtAll) {
  TMainForm form(false);
  form.timer111()->stop();
  form.show();
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
  int lanAnnouncements = 0;
  ASSERT_NE(form.lanWindow(), nullptr);
  QObject::connect(form.lanWindow(), &TfrmSrv2cli::lanStatusChanged, [&] { ++lanAnnouncements; });
  const TMonitorDisplay* display = form.face()->display();
  auto tick = [&] {
    clock.advanceSeconds(1);
    form.meter()->Tick();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  tick();
  tick();
  const int offline = display->paintCount();
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_EQ(display->paintCount(), offline);
  EXPECT_LE(lanAnnouncements, 1);

  const platform::HRASCONN h = ras.addConnection("Sim");
  for (int i = 0; i < 10; ++i) {
    const int before = display->paintCount();
    ras.addTraffic(h, 3000, 500, 1000);
    tick();
    EXPECT_LE(display->paintCount() - before, 1);
  }
  EXPECT_GT(display->paintCount(), offline);
  ras.dropConnection(h);
  tick();
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

TEST_F(FaceTest, AConnectionOpensTheMiniBarAndPaintsItsTraffic) {
  TMainForm form(false);
  form.show();
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
  const platform::HRASCONN h = ras.addConnection("Sim");
  ras.setProjection(h, "61.150.43.12", "202.96.134.133");
  for (int i = 0; i < 40; ++i) {
    clock.advanceSeconds(1);
    ras.addTraffic(h, static_cast<platform::DWORD>(4000 + 3000 * (i % 7)),
                   static_cast<platform::DWORD>(600 + 150 * (i % 3)), 1000);
    form.meter()->Tick();
    QApplication::processEvents();
  }
  // The connection opened the window as the mini bar (OnlineSHow).
  EXPECT_TRUE(form.MiniBarShown());
  EXPECT_TRUE(form.face()->display()->state().online);
  EXPECT_EQ(form.face()->display()->state().texts.IpText, "61.150.43.12");
  saveLarge(form.grab().toImage(), QStringLiteral("mainform_mini_online"));
  form.face()->display()->ToggleMiniBar();
  clock.advanceSeconds(1);
  ras.addTraffic(h, 9000, 900, 1000);
  form.meter()->Tick();
  QApplication::processEvents();
  EXPECT_FALSE(form.MiniBarShown());
  saveLarge(form.grab().toImage(), QStringLiteral("mainform_full_online"));
  // The tray shows the activity image with the tray tip.
  EXPECT_EQ(form.face()->tray()->tip(), kit::trayTipText(form.meter()->Display().Texts.TrayTip));
  EXPECT_TRUE(form.face()->tray()->imageIndex() == 1 || form.face()->tray()->imageIndex() == 2);
  ras.dropConnection(h);
  clock.advanceSeconds(1);
  form.meter()->Tick();
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

}  // namespace
}  // namespace tarrivo::monitor
