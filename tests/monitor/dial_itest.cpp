// The monitor's own dial command on the simulated line: the line helper runs
// for real (a short SimPace), the tick is driven with a fake clock.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include "core/accounts/account.h"
#include "core/records/feefile.h"
#include "core/settings/winreg.h"
#include "core/text/language.h"
#include "fixtures/testenv.h"
#include "monitor/dialing/dialer.h"
#include "monitor/mainform.h"
#include "monitor/meter/meter.h"
#include "monitor/plan/planguard.h"
#include "platform/clock.h"
#include "platform/ras.h"
#include "tests/monitor/dial_fixture.h"

namespace tarrivo::monitor::testing {
namespace {

using namespace platform;

// Unlike DialTest, no dial-up double is used: RAS calls go to the line helper named by
// TARRIVO_LINESIM, a separate process paced in real time. The core is built per test in start(),
// after the test has written its own phone book.
class DialLineTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    ::setenv("TARRIVO_LINESIM", (tarrivo::testing::TestEnv::binDir() + "/linesim").c_str(), 1);
    platform::setClock(&clock);
    env.copyProgramData();
    ASSERT_TRUE(lang.LoadCurrent("Chinese"));
  }

  // Order matters: live connections are hung up first, then records are written while the meter
  // exists, then dialer and guard go before the meter they reference.
  void TearDown() override {
    // No line helper outlives the test.
    std::vector<RASCONNA> conns;
    // Room for 100 connections; the call may lower `bytes` and sets `count`.
    DWORD bytes = 100 * RASCONNA::kSize, count = 0;
    // Hang-up only when the enumeration itself succeeded (returns 0).
    if (RasEnumConnectionsA(&conns, &bytes, &count) == 0)
      for (const auto& c : conns) RasHangUpA(c.hrasconn);
    settle();
    dialer.reset();
    guard.reset();
    meter.reset();
    platform::setClock(nullptr);
    ::unsetenv("TARRIVO_LINESIM");
  }

  // Builds the same wiring as DialTest::SetUp, but only after `phonebook` is on disk, and requires
  // exactly one entry. The key checked at the end is built from the entry's user name and number
  // (alice and 16300 give alice[16300]), so every phone book passed in must use those two.
  void start(const std::string& phonebook) {
    env.writeFile("rasphone.pbk", phonebook);
    meter = std::make_unique<MeterCore>(&host, &lang);
    meter->EditAccounts().ListPhoneBookAccounts();
    ASSERT_EQ(meter->Accounts().ConnectionNames, std::vector<std::string>{"SimLine"});
    meter->EditDisplay().Options.chinese = true;
    for (const std::string& n : meter->Accounts().ConnectionNames) view.items.emplace_back(n, n);
    dialer = std::make_unique<TDialer>(*meter, host, view, lang);
    guard = std::make_unique<TPlanGuard>(*meter, host, lang);
    guard->hooks.setCaption = [this](const std::string& t) { view.SetCaption(t); };
    host.dialer = dialer.get();
    host.guard = guard.get();
    dialer->CBIspChange();
    ASSERT_EQ(meter->Accounts().MeteredKey, kDialAccount);
  }

  // Plan values take effect only once the account is loaded again, either by LoadAccount or by a
  // form built afterwards.
  void plan(const char* name, bool on) {
    core::RegKey::root(std::string(kDialAccount) + "\\plan", true).setBoolean(name, on);
  }
  void plan(const char* name, const char* text) {
    core::RegKey::root(std::string(kDialAccount) + "\\plan", true).setText(name, text);
  }

  // Lets the line helper's notifications arrive for `ms` of real time.
  void pump(int ms) {
    QElapsedTimer t;
    t.start();
    // The do-while pumps at least once, even for `ms` of zero; each pass caps event processing at
    // 5 ms, then sleeps 2 ms.
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (t.elapsed() < ms);
  }

  // One tick one fake second later, with a little real time for the line.
  void tick(int realMs = 20) {
    // Real time first, so the helper's notifications are already queued when the fake second and
    // the tick run.
    pump(realMs);
    clock.advanceSeconds(1);
    meter->Tick();
    QCoreApplication::processEvents();
  }

  void settle() {
    if (meter) runUntilRecordsWritten(*meter);
  }

  // Checks the helper's side: OwnRasHandle can be cleared while the line still lives, so hang-up
  // tests require both.
  bool liveConnection() {
    std::vector<RASCONNA> conns;
    DWORD bytes = 100 * RASCONNA::kSize, count = 0;
    return RasEnumConnectionsA(&conns, &bytes, &count) == 0 && count > 0;
  }

  std::vector<core::StoredFeeRecord> records() const { return core::ReadFeeFile(env.path("Fee/ThisMon.fic")); }

  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 10, 0, 0)};
  DialHost host;
  FakeDialView view;
  core::TLanguage lang;
  std::unique_ptr<MeterCore> meter;
  std::unique_ptr<TDialer> dialer;
  std::unique_ptr<TPlanGuard> guard;
};

TEST_F(DialLineTest, OwnDialIsMeteredAndTheConnectionTimeLimitHangsItUp) {
  start("[SimLine]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\nSimPace=20\nSimRxRate=40000\n");
  // A one-minute connection limit that hangs up (chkHangup); written before LoadAccount so the
  // loaded plan holds it.
  plan("chkNowtime", true);
  plan("edNowtime", "00:01");
  plan("chkHangup", true);
  meter->LoadAccount(kDialAccount);

  dialer->sbnconnectClick();
  ASSERT_NE(meter->Dial().OwnRasHandle, 0u) << meter->Display().Texts.TrafficText;
  // Up to 200 ticks at 20 ms real each, about four seconds for the helper to connect.
  for (int i = 0; i < 200 && !meter->Connection().NetConnected; ++i) tick();
  ASSERT_TRUE(meter->Connection().NetConnected);
  // A notifier failure shows as "[-text]"; no such prefix means the dial did not fail on the way.
  EXPECT_EQ(meter->Display().Texts.TrafficText.find("[-"), std::string::npos);

  std::string hungAt;
  for (int i = 0; i < 120 && hungAt.empty(); ++i) {
    tick(5);
    // Captures the phone time at the first tick where both the core and the helper see no
    // connection.
    if (meter->Dial().OwnRasHandle == 0 && !liveConnection()) hungAt = meter->Display().Texts.PhoneTimeText;
  }
  EXPECT_EQ(hungAt, "00:01:00");
  EXPECT_EQ(meter->Display().Texts.IpText, "10.64.0.2");
  EXPECT_GT(meter->Record().NetFee, 0);
  EXPECT_EQ(host.popups.back(), lang.Label(17));
  // One more tick lets the core see the line gone and start its record, which settle() then waits
  // for.
  tick();
  settle();
  const auto recs = records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].record.accountName, kDialAccount);
  EXPECT_EQ(recs[0].record.phoneDuration, "00:01:00");
  EXPECT_EQ(recs[0].record.localAddress, "10.64.0.2");
  EXPECT_EQ(recs[0].record.serverAddress, "10.64.0.1");
  EXPECT_EQ(recs[0].record.lineSpeed, 57600);
}

TEST_F(DialLineTest, EntryEditedDuringTheConnectionIsMeteredFromTheNextTick) {
  start("[SimLine]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\nSimPace=20\n");
  dialer->sbnconnectClick();
  for (int i = 0; i < 200 && !meter->Connection().NetConnected; ++i) tick();
  ASSERT_TRUE(meter->Connection().NetConnected);
  // An extra tick so the connected key is metered before the edits start.
  tick();
  EXPECT_EQ(meter->Accounts().MeteredKey, kDialAccount);

  // Edited by another program, one field at a time, each seen on the next tick.
  const std::pair<const char*, const char*> edits[] = {
      {"[SimLine]\nPhoneNumber=16300\nUserName=bobby\nDevice=sim\nSimPace=20\n", "bobby[16300]"},
      {"[SimLine]\nPhoneNumber=16900\nUserName=bobby\nDevice=sim\nSimPace=20\n", "bobby[16900]"},
  };
  for (const auto& [text, key] : edits) {
    SCOPED_TRACE(key);
    // Each edit changes a single field; the second tick checks the new key holds and does not flip
    // back.
    env.writeFile("rasphone.pbk", text);
    tick();
    EXPECT_EQ(meter->Accounts().MeteredKey, key);
    tick();
    EXPECT_EQ(meter->Accounts().MeteredKey, key);
  }
}

TEST_F(DialLineTest, BusyTwiceThenConnectedWithRedialLeavesOneRecord) {
  // Its SimFail list fails the first two dials, which the plan's redials (at most 5, 2 s apart)
  // then repeat.
  start("[SimLine]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\nSimPace=60\nSimFail=676,676\n");
  plan("chkredial", true);
  plan("meRedial", "5");
  plan("meReSec", "2");
  meter->LoadAccount(kDialAccount);

  dialer->sbnconnectClick();
  // settle() on each tick lets the records of the failed calls finish before the next redial.
  for (int i = 0; i < 300 && !meter->Connection().NetConnected; ++i) {
    tick(40);
    settle();
  }
  ASSERT_TRUE(meter->Connection().NetConnected);
  EXPECT_EQ(view.dialLogSets, 3);  // the first dial and two redials
  tick(5);
  tick(5);
  dialer->sbnhangupClick();
  // Ticks until neither the present nor the previous tick saw the connection, at most 20.
  for (int i = 0; i < 20 && (meter->Connection().ConnPresent || meter->Connection().WasPresent); ++i) tick(5);
  settle();
  EXPECT_FALSE(meter->Dial().RedialPending);
  const auto recs = records();
  // One record, the connected call; the two failed dials leave none.
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].record.connected, 1);
  EXPECT_EQ(recs[0].record.accountName, kDialAccount);
  // Nothing dials again after the wanted hang-up.
  for (int i = 0; i < 10; ++i) tick(5);
  EXPECT_EQ(view.dialLogSets, 3);
  EXPECT_FALSE(liveConnection());
}

// Drives the real main window. The plan is written before the form is built, so the form loads it
// when it is constructed.
TEST_F(DialLineTest, MainWindowDialsItsSelectedEntryAndItsTimeLimitHangsItUp) {
  env.writeFile("rasphone.pbk", "[SimLine]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\nSimPace=20\n");
  plan("chkNowtime", true);
  plan("edNowtime", "00:01");
  plan("chkHangup", true);
  TMainForm form(false);
  form.timer111()->stop();  // the test drives the tick with its clock
  MeterCore* m = form.meter();
  ASSERT_EQ(form.CBIsp->count(), 1);
  EXPECT_EQ(m->Accounts().MeteredKey, kDialAccount);
  EXPECT_TRUE(m->Accounts().Plan.connTimeLimitOn);

  form.sbnconnectClick();
  ASSERT_NE(m->Dial().OwnRasHandle, 0u);
  auto formTick = [&](int realMs) {
    pump(realMs);
    clock.advanceSeconds(1);
    m->Tick();
    QCoreApplication::processEvents();
  };
  for (int i = 0; i < 200 && !m->Connection().NetConnected; ++i) formTick(20);
  ASSERT_TRUE(m->Connection().NetConnected);
  std::string hungAt;
  for (int i = 0; i < 120 && hungAt.empty(); ++i) {
    formTick(5);
    if (m->Dial().OwnRasHandle == 0 && !liveConnection()) hungAt = m->Display().Texts.PhoneTimeText;
  }
  EXPECT_EQ(hungAt, "00:01:00");
  formTick(5);
  QElapsedTimer t;
  // settle() cannot be used here because `meter` is null in this test, so the wait for the record
  // threads and the history writer is done by hand, bounded at ten seconds of real time.
  t.start();
  while ((m->RecordThreadsActive() || m->Record().HistoryWriterBusy) && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  const auto recs = records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].record.accountName, kDialAccount);
  EXPECT_EQ(recs[0].record.phoneDuration, "00:01:00");
  EXPECT_EQ(core::RegKey::root().text("LastDial"), "SimLine");
}

}  // namespace
}  // namespace tarrivo::monitor::testing
