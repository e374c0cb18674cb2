// The configuration program end to end: the monitor's message endpoint is
// this test, the program runs as its own process offscreen.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include "core/formats/ipuserfile.h"
#include "core/settings/mgmtpassword.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"

namespace tarrivo::config {
namespace {

using tarrivo::testing::TarrivoTest;
using tarrivo::testing::TestEnv;

// Polls pred and pumps the Qt event loop for up to 10 ms per pass, so queued signals such as the
// endpoint's messageReceived are delivered while waiting. Returns false once more than ms
// milliseconds have passed and pred is still false.
template <typename Pred>
bool waitUntil(Pred pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

QString toolboxPath() { return QString::fromStdString(TestEnv::binDir() + "/toolbox"); }

// Reads one value under the program's registry key by running the tarrivo binary's "reg get"
// command and returning its trimmed standard output, for example "REG_DWORD\t2 (0x00000002)". It
// waits at most 10 s, and returns whatever output has arrived by then.
std::string regGet(const std::string& value) {
  QProcess p;
  p.start(QString::fromStdString(TestEnv::binDir() + "/tarrivo"),
          {"reg", "get", "HKLM\\Software\\Velquor\\Tarrivo", QString::fromStdString(value)});
  p.waitForFinished(10000);
  return p.readAllStandardOutput().trimmed().toStdString();
}

class ToolboxRun : public TarrivoTest {
 protected:
  // The phone book is seeded with "Other" first and "Demo ISP" second. The test then registers
  // itself under the main-form class, so the program's WM_SETTINGSSAVED messages reach the lambda
  // and are counted.
  void SetUp() override {
    env.copyProgramData();
    env.writeFile("rasphone.pbk",
                  "[Other]\nPhoneNumber=16300\nUserName=bob\nDevice=sim\n"
                  "[Demo ISP]\nPhoneNumber=16900\nUserName=alice\nDevice=sim\n");
    ASSERT_TRUE(monitor_.registerClass(kit::kClassMainForm));
    ASSERT_TRUE(monitor_.isPublished());
    QObject::connect(&monitor_, &kit::MessageEndpoint::messageReceived, [this](quint32 m, quint64, qint64) {
      if (m == kit::WM_SETTINGSSAVED) ++saved_;
    });
  }
  // Closes the window of a running program as the user's close does.
  bool closeWindow(QProcess& p) {
    // Waits for the settings window class to exist before posting, because a WM_CLOSE posted
    // earlier has no window to reach. Success also requires the process to end with exit code 0.
    if (!waitUntil([] { return !kit::FindWindowA(kit::kClassSetting).isNull(); }, 15000)) return false;
    kit::PostMessageA(kit::kClassSetting, kit::WM_CLOSE, 0, 0);
    return waitUntil([&] { return p.state() == QProcess::NotRunning; }, 15000) && p.exitCode() == 0;
  }

  kit::MessageEndpoint monitor_;
  // Counts WM_SETTINGSSAVED messages. Each completed open-and-close adds one, so after the driven
  // run and two further runs the test expects 3.
  int saved_ = 0;
};

TEST_F(ToolboxRun, EditsThroughTheControlsAreSavedOnCloseAndTheMonitorIsTold) {
  QProcess driven;
  driven.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The driver prints "ready" only after it has made all its edits, so the first line read must be
  // exactly that. Nothing is saved until the close below.
  driven.start(QStringLiteral(TOOLBOX_DRIVER_PATH), {"a", "Demo ISP"});
  // Also stops waiting if the driver exits early. In that case readLine gives an empty line and
  // the next assertion fails instead of the test hanging.
  ASSERT_TRUE(waitUntil([&] { return driven.canReadLine() || driven.state() == QProcess::NotRunning; }, 20000));
  ASSERT_EQ(driven.readLine().trimmed(), "ready");

  // A second start while the window is open ends at once, showing nothing.
  QProcess second;
  QElapsedTimer t;
  t.start();
  // A second start while the first window is still open must exit with code 0 within 5 s, and the
  // driven process must keep running.
  second.start(toolboxPath(), {"a"});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(driven.state(), QProcess::Running);

  ASSERT_TRUE(closeWindow(driven));
  ASSERT_TRUE(waitUntil([&] { return saved_ == 1; }, 5000));

  // The value 2 comes from the driver's two down-arrow presses starting from index 0.
  EXPECT_EQ(regGet("DispMsgStat"), "REG_DWORD\t2 (0x00000002)");
  // Shift and F5, chosen in two separate combo boxes, are stored joined as one string.
  EXPECT_EQ(regGet("hotkeyDial1"), "REG_SZ\tShift+F5");
  EXPECT_EQ(regGet("hotkeyDial2"), "REG_SZ\tCtrl+F12");
  EXPECT_EQ(regGet("cbisp"), "REG_DWORD\t0 (0x00000000)");
  // The password is stored as a hash, never as typed.
  EXPECT_EQ(regGet("password").find("s3cret"), std::string::npos);
  EXPECT_TRUE(core::CheckManagementPassword("s3cret"));

  const core::TIpFile ips = core::ReadIpListFile("setting/ipuser.dat");
  ASSERT_TRUE(ips.ok());
  ASSERT_EQ(ips.rows.size(), 1u);
  EXPECT_EQ(ips.rows[0].start, "061.001.001.001");
  EXPECT_EQ(ips.rows[0].stop, "061.001.001.009");

  // Two further opens and closes without typing keep the password.
  for (int i = 0; i < 2; ++i) {
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    again.start(toolboxPath(), {"a", "Demo ISP"});
    ASSERT_TRUE(closeWindow(again)) << i;
  }
  ASSERT_TRUE(waitUntil([&] { return saved_ == 3; }, 5000));
  EXPECT_TRUE(core::CheckManagementPassword("s3cret"));
  EXPECT_FALSE(core::CheckManagementPassword("wrong"));
  EXPECT_EQ(core::ReadIpListFile("setting/ipuser.dat").rows.size(), 1u);
}

}  // namespace
}  // namespace tarrivo::config
