// The one-second tick rests while the monitor idles hidden, and each source
// of a change wakes it: the simulated line (its state folder), the window
// shown, a message of another program, the registry written, a schedule
// row's second. The real dial-up layer and the window's own timer; only the
// clock is faked.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/winreg.h"
#include "core/text/datetime.h"
#include "fixtures/testenv.h"
#include "kit/msg.h"
#include "kit/winmsg.h"
#include "monitor/mainform.h"
#include "monitor/meter/meter.h"
#include "monitor/meter/tickpace.h"
#include "platform/clock.h"
#include "platform/ras.h"

namespace tarrivo::monitor::testing {
namespace {

using namespace platform;

class TickPaceTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    ::setenv("TARRIVO_LINESIM", (tarrivo::testing::TestEnv::binDir() + "/linesim").c_str(), 1);
    platform::setClock(&clock);
    env.copyProgramData();
    // SimLine is the phonebook entry the cases dial and the schedule rows name.
    env.writeFile("rasphone.pbk", "[SimLine]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\nSimPace=5\n");
    core::RegKey::root({}, true).setBoolean("FirstReg", false);
    // The LAN dial server on loopback, on a port of its own.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    qputenv("TARRIVO_LAN_LISTEN", "127.0.0.1");
    qputenv("TARRIVO_LAN_PORT", QByteArray::number(probe.serverPort()));
  }

  void TearDown() override {
    // Hangs up all lines before the environment goes, so no simulated line outlives a case.
    hangUpAll();
    qunsetenv("TARRIVO_LAN_LISTEN");
    qunsetenv("TARRIVO_LAN_PORT");
    platform::setClock(nullptr);
    ::unsetenv("TARRIVO_LINESIM");
  }

  // No line helper outlives a case.
  static void hangUpAll() {
    std::vector<RASCONNA> conns;
    // Room for 100 entries. If the enumeration fails, nothing is hung up.
    DWORD bytes = 100 * RASCONNA::kSize, count = 0;
    if (RasEnumConnectionsA(&conns, &bytes, &count) == 0)
      for (const auto& c : conns) RasHangUpA(c.hrasconn);
  }

  template <class Pred>
  bool waitFor(Pred pred, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
  }

  // The window's own timer ticks until the monitor rests.
  static bool resting(const TMainForm& form) { return form.tickPace()->Resting() && !form.timer111()->isActive(); }

  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 10, 0, 0)};  // a Saturday
};

TEST_F(TickPaceTest, IdleHiddenMonitorRestsAndEachSourceOfAChangeWakesIt) {
  struct Case {
    const char* name;
    std::function<void(TMainForm&)> change;
    std::function<bool(const TMainForm&)> seen;  // after the woken tick
  };
  // An offline tick notes its clock reading; the clock moved on during the rest.
  const double later = core::EncodeDateTime(2024, 3, 9, 10, 5, 0);
  // The clock is moved to later only after the form rests, so a LastMailCheck equal to later
  // proves a tick ran after the change.
  auto ticked = [later](const TMainForm& form) { return form.meter()->Times().LastMailCheck == later; };
  const std::vector<Case> cases = {
      {"the line dialled by another program",
       [](TMainForm&) {
         RASDIALPARAMSA params;
         params.szEntryName = "SimLine";
         params.szUserName = "alice";
         HRASCONN handle = 0;
         ASSERT_EQ(RasDialA("", params, nullptr, &handle), 0u);
       },
       [](const TMainForm& form) { return form.timer111()->isActive() && form.meter()->Connection().ConnPresent; }},
      {"the window shown", [](TMainForm& form) { form.show(); },
       [ticked](const TMainForm& form) { return ticked(form) && form.timer111()->isActive(); }},
      {"a message of another program",
       [](TMainForm&) { kit::PostMessageA(kit::kClassMainForm, kit::WM_SETTINGSSAVED, 0, 0); }, ticked},
      {"a registry value written", [](TMainForm&) { core::RegKey::root("Test", true).setText("written", "yes"); },
       ticked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from 10:00:00 with a new hidden form, waits for it to rest, moves the
    // clock, and then makes its change.
    clock.set(core::EncodeDateTime(2024, 3, 9, 10, 0, 0));
    TMainForm form(false);
    ASSERT_FALSE(form.isVisible());
    ASSERT_TRUE(waitFor([&] { return resting(form); })) << "the idle hidden monitor keeps ticking";
    clock.set(later);
    c.change(form);
    EXPECT_TRUE(waitFor([&] { return c.seen(form); }));
    // Hiding the form and hanging up leaves the next case to start idle.
    form.hide();
    hangUpAll();
  }
}

// A network manager backend with no profiles, which tells its changes or not.
class SilentProvider final : public RasProvider {
 public:
  explicit SilentProvider(bool tells) : tells_(tells) {}
  std::function<void()> listener;

  bool reachable(std::string*) override { return true; }
  void setTakenNames(std::vector<std::string>) override {}
  // Keeps the listener and returns tells_, which says whether the backend can report changes. The
  // other calls report no entries, no connections or an error.
  bool setChangeListener(std::function<void()> l) override {
    listener = std::move(l);
    return tells_;
  }
  DWORD enumEntries(std::string_view, std::vector<RASENTRYNAMEA>*) override { return 0; }
  DWORD getEntryProperties(std::string_view, std::string_view, RASENTRYA*) override {
    return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  }
  DWORD setEntryProperties(std::string_view, std::string_view, const RASENTRYA&) override {
    return RAS_ERROR_NOT_SUPPORTED;
  }
  DWORD getEntryDialParams(std::string_view, RASDIALPARAMSA*, bool*) override {
    return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  }
  DWORD setEntryDialParams(std::string_view, const RASDIALPARAMSA&, bool) override { return RAS_ERROR_NOT_SUPPORTED; }
  DWORD deleteEntry(std::string_view, std::string_view) override { return RAS_ERROR_NOT_SUPPORTED; }
  DWORD dial(std::string_view, const RASDIALPARAMSA&, RasDialFunc, HRASCONN*) override {
    return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  }
  DWORD hangUp(HRASCONN) override { return RAS_ERROR_INVALID_HANDLE; }
  DWORD enumConnections(std::vector<RASCONNA>*) override { return 0; }
  DWORD getConnectStatus(HRASCONN, RASCONNSTATUSA*) override { return RAS_ERROR_INVALID_HANDLE; }
  DWORD getProjectionInfo(HRASCONN, RASPPPIPA*) override { return RAS_ERROR_INVALID_HANDLE; }
  DWORD getConnectionStatistics(HRASCONN, RAS_STATS*) override { return RAS_ERROR_INVALID_HANDLE; }
  bool hasConnectionStatistics() override { return true; }
  bool getConnectionInfo(HRASCONN, RasConnectionInfo*) override { return false; }

 private:
  bool tells_;
};

TEST_F(TickPaceTest, ANetworkManagerBackendThatTellsItsChangesWakesTheRestOneThatCannotKeepsTheTick) {
  for (const bool tells : {true, false}) {
    SCOPED_TRACE(tells ? "tells" : "cannot tell");
    SilentProvider provider(tells);
    setRasProvider(&provider);
    {
      TMainForm form(false);
      if (tells) {
        ASSERT_TRUE(waitFor([&] { return resting(form); }));
        ASSERT_TRUE(provider.listener);
        const double later = core::EncodeDateTime(2024, 3, 9, 10, 5, 0);
        clock.set(later);
        // Reported on the backend's own thread.
        std::thread([&] { provider.listener(); }).join();
        EXPECT_TRUE(waitFor([&] { return form.meter()->Times().LastMailCheck == later; }));
      } else {
        // A backend that cannot report changes keeps the tick running: within 2.5 s the pace never
        // rests and the timer stays active.
        EXPECT_FALSE(waitFor([&] { return form.tickPace()->Resting(); }, 2500));
        EXPECT_TRUE(form.timer111()->isActive());
      }
    }
    // Checked after the form's scope ends: its destruction must clear the stored listener.
    EXPECT_FALSE(provider.listener) << "the window's end removes its listener";
    setRasProvider(nullptr);
    clock.set(core::EncodeDateTime(2024, 3, 9, 10, 0, 0));
  }
}

TEST_F(TickPaceTest, ARestEndsInTheSecondOfTheNextScheduleRow) {
  core::RegKey::root("AutoDial", true).setText("0", "10:01|11:00|[星期六]|SimLine");
  clock.set(core::EncodeDateTime(2024, 3, 9, 10, 0, 58));
  TMainForm form(false);
  ASSERT_TRUE(waitFor([&] { return resting(form); }));
  // The row's tick is due half a second before 10:01:00.
  EXPECT_TRUE(form.tickPace()->DueTimer()->isActive());
  // From 10:00:58 the row at 10:01 is 2 s away. Ending the rest half a second early gives 2000 -
  // 500 = 1500 ms.
  EXPECT_EQ(form.tickPace()->DueTimer()->interval(), 1500);
  // Advancing the fake clock by the same 1.5 s lets the due tick find the row and dial.
  clock.advanceSeconds(1.5);
  ASSERT_TRUE(waitFor([&] { return form.meter()->Dial().OwnRasHandle != 0 || form.meter()->Connection().ConnPresent; }))
      << "the schedule row did not dial";
  EXPECT_TRUE(form.timer111()->isActive());
}

TEST_F(TickPaceTest, NoRestWhileAScheduleRowIsDueWithinTheSecond) {
  core::RegKey::root("AutoDial", true).setText("0", "10:01|11:00|[星期六]|SimLine");
  clock.set(core::EncodeDateTime(2024, 3, 9, 10, 0, 59));
  TMainForm form(false);
  // Checked twice, each over 1.1 s, which is longer than one tick. With the row under a second
  // away the timer keeps running and the pace never rests.
  for (int i = 0; i < 2; ++i) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(form.timer111()->isActive());
    EXPECT_FALSE(form.tickPace()->Resting());
  }
}

}  // namespace
}  // namespace tarrivo::monitor::testing
