// The metering tick, driven by a fake clock and the in-process dial-up double.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "connection/traffic.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "monitor/meter/recoveryfile.h"
#include "tests/connection/netfixture.h"
#include "tests/monitor/meter_fixture.h"

namespace tarrivo::monitor::testing {
namespace {

using core::EncodeDateTime;

// Three offline ticks come first, so the connection appears mid-run and its start must be the tick
// that first saw it.
TEST_F(MeterTest, ForeignConnectionIsMeteredFromItsFirstTickAndRecordedAtItsEnd) {
  tick(3);  // offline
  EXPECT_FALSE(meter->Connection().ConnPresent);
  const platform::HRASCONN h = ras.addConnection("Sim");
  // Only the line speed is set; 56000 bps is shown as 56 K.
  ras.setStatistics(h, [] {
    platform::RAS_STATS s;
    s.dwBps = 56000;
    return s;
  }());
  tick();
  const double firstTick = now();
  EXPECT_TRUE(meter->Connection().ConnPresent);
  EXPECT_TRUE(meter->Connection().NetConnected);
  EXPECT_TRUE(meter->Connection().Metering);
  EXPECT_EQ(meter->Accounts().MeteredKey, kAccount);
  // Dates are in days, so 1.0 / 86400 allows one second of difference.
  EXPECT_NEAR(meter->Times().StartDate + meter->Times().PhoneStart, firstTick, 1.0 / 86400);
  EXPECT_EQ(meter->Display().Texts.IpText, "10.0.0.2");
  EXPECT_EQ(meter->Display().Texts.ServerIpText, "10.0.0.1");
  EXPECT_EQ(meter->Display().Texts.LineSpeedText, "56 K");
  EXPECT_EQ(meter->Display().Texts.StatusText, "Sim");

  // Thirty ticks of 2000 received and 500 sent bytes: 30 x 2000 = 60000 and 30 x 500 = 15000,
  // shown as 60.00KB and 15.00KB, and the last second's rates as 2.0 and 0.5.
  for (int i = 0; i < 30; ++i) {
    ras.addTraffic(h, 2000, 500);
    tick();
  }
  EXPECT_EQ(meter->Display().Texts.PhoneTimeText, "00:00:30");
  EXPECT_EQ(meter->Display().Texts.NetTimeText, "00:00:30");
  EXPECT_EQ(meter->Traffic().RxConn, 60000);
  EXPECT_EQ(meter->Traffic().TxConn, 15000);
  EXPECT_EQ(meter->Display().Texts.TrafficText, "Sent:15.00KB;Recv:60.00KB");
  EXPECT_EQ(meter->Display().Texts.UpSpeedText, "↑0.5");
  EXPECT_EQ(meter->Display().Texts.DownSpeedText, "↓2.0");
  // rfind from position 0 checks only that the status line starts with this text.
  EXPECT_EQ(meter->Display().Texts.StatusLine.rfind("本次网费", 0), 0u);
  // What is left of the plan (no plan stored: no limit is switched on, so
  // nothing is left of one), the tray tip and the activity marks.
  EXPECT_EQ(meter->Display().Texts.NowTimeLeftText, "");
  EXPECT_EQ(meter->Display().Texts.DayTimeLeftText, "");
  EXPECT_EQ(meter->Display().Texts.MonthTimeLeftText, "");
  EXPECT_EQ(meter->Display().Texts.PackageTimeText, "00:00");
  EXPECT_EQ(meter->Display().Texts.ConnTimeText, meter->Display().Texts.NetTimeText);
  // The connection fee text is the phone and net fees of the running record added together.
  EXPECT_EQ(meter->Display().Texts.ConnFeeText, MoneyText(meter->Record().PhoneFee + meter->Record().NetFee));
  EXPECT_EQ(meter->Display().Texts.TrayTip, meter->Display().Texts.MonthFeeText + meter->Display().Texts.MonthTimeText +
                                                "\r" + meter->Display().Texts.DayFeeText +
                                                meter->Display().Texts.DayTimeText + "\r总流量: 0.08MB")
      << "the month's traffic counts the running connection's 75 000 bytes";
  EXPECT_EQ(meter->Traffic().ReceiveMark, 2);
  // Entry 0 of the speed history holds the receive rate in thousands of bytes: 2000 / 1000 = 2.0.
  EXPECT_EQ(meter->Traffic().SpeedHistory[0].second, 2000 / 1000.0);
  EXPECT_EQ(meter->Display().Texts.MiniBarHint,
            meter->Display().Texts.StatusText + " " + meter->Display().Texts.TrafficText);
  ASSERT_TRUE(meter->Record().Running);
  const double lastTick = now();

  // The drop is seen on the next tick; the record is written by a thread, so settle must run
  // before the fee file is read.
  ras.dropConnection(h);
  tick();
  EXPECT_FALSE(meter->Connection().ConnPresent);
  settle();
  const auto recs = records();
  ASSERT_EQ(recs.size(), 1u);
  const core::TFeeRecord& r = recs[0].record;
  EXPECT_EQ(r.accountName, kAccount);
  EXPECT_NEAR(r.startDate + r.dialTime, firstTick, 1.0 / 86400);
  // The end is the last tick that still saw the connection, not the tick that found it gone.
  EXPECT_NEAR(r.endDate + r.hangupTime, lastTick, 1.0 / 86400);
  EXPECT_EQ(r.phoneDuration, "00:00:30");
  EXPECT_EQ(r.bytesReceived, 60000);
  EXPECT_EQ(r.bytesSent, 15000);
  EXPECT_EQ(r.lineSpeed, 56000);
  EXPECT_EQ(r.localAddress, "10.0.0.2");
  EXPECT_EQ(r.connected, 1);
  // The end reset the connection state, the totals include the record.
  EXPECT_FALSE(meter->Connection().NetConnected);
  EXPECT_FALSE(meter->Record().Running);
  EXPECT_EQ(host.soundCount(2), 1);
  EXPECT_EQ(meter->Display().Texts.ConnTimeText, "00:00:00");
  EXPECT_GT(meter->Accounts().Suite.daySeconds, 0);
  EXPECT_EQ(meter->Accounts().AccountDay[0].connections, 1);
  EXPECT_NE(meter->Display().Texts.LastDialStatus.find("今日上网1次"), std::string::npos);
  // The last-dial status is also stored under the registry root, so it reads back the same text
  // from there.
  EXPECT_EQ(core::RegKey::root().text("LastDialStatus"), meter->Display().Texts.LastDialStatus);
}

// The machine's network card moves a lot besides the connection. A
// connection's dial-up counters read 0 in its first second; its figures
// must still come from them alone, for the first connection of a run and
// for the next one.
TEST_F(MeterTest, EachConnectionCountsFromItsOwnCountersFromItsFirstSecond) {
  // eth0 starts with large counters, so any of its traffic leaking into the connection's figures
  // would show at once.
  tarrivo::testing::NetFixture net(env);
  net.set({{.name = "lo", .index = 1, .address = "127.0.0.1/8"},
           {.name = "eth0", .index = 2, .rxBytes = 400000000, .txBytes = 90000000, .address = "192.168.1.2/24"}});
  InterfaceCounters counted = meter->Traffic().Counters;
  // Selects eth0 by its address; selectedIndex 1 is the second row, after lo.
  connection::SelectTrafficInterface(connection::GetInterfaceRows(), false, "192.168.1.2", counted);
  meter->EditTraffic().CountInterface(counted);
  ASSERT_EQ(meter->Traffic().Counters.selectedIndex, 1);
  // Adds 120 MB received and 30 MB sent on eth0 before a tick; none of it may show in the
  // connection's figures.
  auto otherTraffic = [&] {
    net.at("eth0").rxBytes += 120000000;
    net.at("eth0").txBytes += 30000000;
    net.write();
  };
  tick(2);
  for (int connection = 1; connection <= 2; ++connection) {
    SCOPED_TRACE(connection);
    const platform::HRASCONN h = ras.addConnection("Sim");
    otherTraffic();
    // First tick of the connection: its dial-up counters read 0, so every figure is 0 even though
    // eth0 moved.
    tick();
    ASSERT_TRUE(meter->Connection().NetConnected);
    EXPECT_EQ(meter->Traffic().RxConn, 0);
    EXPECT_EQ(meter->Traffic().TxConn, 0);
    EXPECT_EQ(meter->Traffic().RxSpeed, 0);
    EXPECT_EQ(meter->Traffic().TxSpeed, 0);
    EXPECT_EQ(meter->Display().Texts.DownSpeedText, "↓0.0");
    EXPECT_EQ(meter->Display().Texts.ConnTrafficText, "0.00MB");
    // Ten ticks of 4000 and 1000 bytes: after tick i the totals are 4000 i and 1000 i, ending at
    // 40000 and 10000, and 50000 bytes in all is shown as 0.05MB.
    for (int i = 1; i <= 10; ++i) {
      otherTraffic();
      ras.addTraffic(h, 4000, 1000);
      tick();
      EXPECT_EQ(meter->Traffic().RxSpeed, 4000);
      EXPECT_EQ(meter->Traffic().TxSpeed, 1000);
      EXPECT_EQ(meter->Traffic().RxConn, 4000 * i);
      EXPECT_EQ(meter->Traffic().TxConn, 1000 * i);
    }
    EXPECT_EQ(meter->Display().Texts.DownSpeedText, "↓4.0") << "4000 bytes a second: 1 KB is 1000 bytes";
    EXPECT_EQ(meter->Display().Texts.ConnTrafficText, "0.05MB");
    EXPECT_EQ(meter->Display().Texts.TrafficText, "Sent:10.00KB;Recv:40.00KB");
    ras.dropConnection(h);
    tick();
    // Settling each connection before the next lets the second one start after the first record is
    // written, so both reach the file.
    settle();
  }
  const auto recs = records();
  ASSERT_EQ(recs.size(), 2u);
  for (const auto& r : recs) {
    EXPECT_EQ(r.record.bytesReceived, 40000);
    EXPECT_EQ(r.record.bytesSent, 10000);
  }
}

// Offline, nothing of an ended connection stays on show: its addresses,
// speeds, traffic and status go; the speed lines read 0 from the start.
TEST_F(MeterTest, OfflineShowsNoFigureOfTheEndedConnection) {
  tick();
  // Before any connection both rates already read 0 with two decimals.
  EXPECT_EQ(meter->Display().Texts.SpeedPairText, "U0.00|D0.00");
  const platform::HRASCONN h = ras.addConnection("Sim");
  for (int i = 0; i < 5; ++i) {
    ras.addTraffic(h, 3000, 700);
    tick();
  }
  ASSERT_EQ(meter->Display().Texts.IpText, "10.0.0.2");
  // Rates are in thousands of bytes: 700 up gives 0.70 and 3000 down gives 3.00.
  ASSERT_EQ(meter->Display().Texts.SpeedPairText, "U0.70|D3.00");
  ras.dropConnection(h);
  tick();
  settle();
  // The texts are checked after one more offline tick that follows the end and its record.
  tick();
  const DisplayTexts& t = meter->Display().Texts;
  EXPECT_EQ(t.IpText, core::GetLocalIPText());  // this machine's own address
  EXPECT_EQ(t.ServerIpText, "");
  EXPECT_EQ(t.SpeedPairText, "U0.00|D0.00");
  EXPECT_EQ(t.UpSpeedText, "↑0.0");
  EXPECT_EQ(t.DownSpeedText, "↓0.0");
  EXPECT_EQ(t.TotalSpeedText, "0.0");
  EXPECT_EQ(t.TrafficText, "");
  EXPECT_EQ(t.StatusText, "");
  EXPECT_EQ(t.StatusLine, "本次网费0.00元; 本次话费0.00元; 本次用时00:00:00");
  for (const auto& e : meter->Traffic().SpeedHistory) EXPECT_EQ(e, (std::pair<double, double>{0, 0}));
  EXPECT_EQ(meter->Traffic().RxSpeed + meter->Traffic().TxSpeed, 0);
}

// The labels the tick reads are kept while the language is the same load; a
// language loaded again is read again.
TEST_F(MeterTest, LabelsFollowTheLanguageLoadedAgain) {
  tick();
  EXPECT_EQ(meter->Display().Texts.SpeedPairText, "U0.00|D0.00");
  // The file changes on disk, but the label stays the one of the earlier load until the language
  // is loaded again.
  env.writeFile("setting/Test.ln", "[Tips_Message]\n34=Up\n35=Down\n");
  EXPECT_EQ(meter->Label(34), "U");
  ASSERT_TRUE(lang.LoadCurrent("Chinese"));
  EXPECT_EQ(meter->Label(34), "Up");
  EXPECT_EQ(meter->Label(35), "Down");
  // Label 36 is not in the new file, so it reads empty instead of keeping the earlier text.
  EXPECT_EQ(meter->Label(36), "");
}

// Offline ticks keep the figures of the last one while nothing they are made
// of changed: a changed figure, or a text written over meanwhile, is shown
// again on the next tick.
TEST_F(MeterTest, OfflineFiguresFollowEachChangeOnTheNextTick) {
  tick(2);
  const DisplayTexts& t = meter->Display().Texts;
  const std::string monthFee = t.MonthFeeText;
  EXPECT_EQ(t.PackageUsedText, "00:00:00");
  // 3723 s is 1 h 2 min 3 s, shown as 01:02:03; the max with 0 keeps the slot index from going
  // below 0 when MeteredIndex is negative.
  meter->EditAccounts().SlotForTest(std::max(meter->MeteredIndex(), 0)).monthNetSeconds = 3723;
  tick();
  EXPECT_EQ(t.PackageUsedText, "01:02:03");
  // A text written directly must not stick: the next tick shows the computed fee again.
  meter->EditDisplay().Texts.MonthFeeText = "written over";
  tick();
  EXPECT_EQ(t.MonthFeeText, monthFee);
  EXPECT_EQ(t.PackageUsedText, "01:02:03");
}

// While the monitor's own dial runs, neither the network card's address nor
// its traffic is shown as the connection's.
TEST_F(MeterTest, WhileDiallingNothingOfAnotherInterfaceIsShown) {
  tarrivo::testing::NetFixture net(env);
  net.set({{.name = "eth0", .index = 2, .rxBytes = 400000000, .txBytes = 90000000, .address = "192.168.1.2/24"}});
  InterfaceCounters counted = meter->Traffic().Counters;
  connection::SelectTrafficInterface(connection::GetInterfaceRows(), false, "192.168.1.2", counted);
  meter->EditTraffic().CountInterface(counted);
  // The own dial is in the OpenPort state, so a connection is present but the net is not yet up.
  meter->EditDial().SetOwnDialForTest(ras.addConnection("Sim", platform::RASCS_OpenPort));
  for (int i = 0; i < 3; ++i) {
    // 5 MB more on eth0 each tick must not show as the connection's speed or traffic.
    net.at("eth0").rxBytes += 5000000;
    net.write();
    tick();
    ASSERT_TRUE(meter->Connection().ConnPresent);
    EXPECT_FALSE(meter->Connection().NetConnected);
    EXPECT_EQ(meter->Display().Texts.IpText, "");
    EXPECT_EQ(meter->Traffic().RxSpeed, 0);
    EXPECT_EQ(meter->Traffic().RxConn, 0);
  }
  // Both the dial-up double and the notification report Connected before the address is expected
  // on the next tick.
  ras.setState(meter->Dial().OwnRasHandle, platform::RASCS_Connected);
  meter->OnRasDialEvent(platform::RASCS_Connected, 0);
  tick();
  EXPECT_EQ(meter->Display().Texts.IpText, "10.0.0.2");
}

TEST_F(MeterTest, ConnectionFoundRunningAtStartCountsFromItsRealStart) {
  const platform::HRASCONN h = ras.addConnection("Sim");
  (void)h;
  // 604 s written in days; the first tick dates the start that far back and clears
  // StartupDuration, so it is used once.
  meter->EditTimes().SetStartupDuration(604.0 / 86400);  // 10 minutes plus the 4 s of a start
  tick();
  EXPECT_NEAR(meter->Times().StartDate + meter->Times().PhoneStart, now() - 604.0 / 86400, 1.0 / 86400);
  // 604 s is 10 min 4 s.
  EXPECT_EQ(meter->Display().Texts.PhoneTimeText, "00:10:04");
  EXPECT_EQ(meter->Times().StartupDuration, 0);
  tick();
  EXPECT_EQ(meter->Display().Texts.PhoneTimeText, "00:10:05");
}

TEST_F(MeterTest, NetTimeStartsAtTheAuthenticationStateChosenByCbxNetFlag) {
  using namespace platform;
  const std::vector<RASCONNSTATE> states = {RASCS_OpenPort,     RASCS_ConnectDevice, RASCS_DeviceConnected,
                                            RASCS_Authenticate, RASCS_AuthNotify,    RASCS_Authenticated,
                                            RASCS_Connected};
  for (bool netFlag : {false, true}) {
    SCOPED_TRACE(netFlag);
    // Stored before makeMeter so the new meter reads this flag.
    core::RegKey::root({}, true).setBoolean("cbxNetFlag", netFlag);
    makeMeter();
    meter->EditDial().SetOwnDialForTest(ras.addConnection("Sim", RASCS_OpenPort));
    // 0xFFFF marks that no state has started the net time yet.
    RASCONNSTATE startedAt = 0xFFFF;
    double netStartAtUp = 0;
    for (RASCONNSTATE s : states) {
      // A tick runs before each notification, so the net start falls on the tick before the state
      // that started it.
      tick();
      meter->OnRasDialEvent(s, 0);
      if (meter->Connection().NetConnected && startedAt == 0xFFFF) {
        startedAt = s;
        netStartAtUp = meter->Times().NetStart;
      }
    }
    EXPECT_EQ(startedAt, netFlag ? RASCS_Authenticated : RASCS_Authenticate);
    // The net time counts from the tick before the state that started it.
    tick(3);
    EXPECT_EQ(meter->Times().NetStart, netStartAtUp);
    EXPECT_TRUE(meter->Connection().Metering);  // RASCS_Connected ran the connection-up actions
    // makeMeter does not rebuild host, so the second pass counts the first pass's play too: 1
    // after the first pass, 2 after the second.
    EXPECT_EQ(host.soundCount(1), netFlag ? 2 : 1);
    ras.dropConnection(meter->Dial().OwnRasHandle);
    tick(2);
    settle();
  }
}

// No traffic is added, so the connection moves no bytes; the status changes at tick 61, and event
// 6 plays at 119, 178 and 237, 59 ticks apart.
TEST_F(MeterTest, NoStreamFromThe61stSecondAndItsSoundEvery59Seconds) {
  ras.addConnection("Sim");
  std::vector<int> soundTicks;
  int firstNoStream = 0;
  for (int t = 1; t <= 240; ++t) {
    const std::size_t before = host.sounds.size();
    tick();
    if (!firstNoStream && meter->Display().Texts.StatusText == "注意:宽带断流(失步)!") firstNoStream = t;
    // A tick counts only when it added a play and the newest play is event 6.
    if (host.sounds.size() > before && host.sounds.back() == 6) soundTicks.push_back(t);
  }
  EXPECT_EQ(firstNoStream, 61);
  EXPECT_EQ(soundTicks, (std::vector<int>{119, 178, 237}));
}

TEST_F(MeterTest, IdleStatusFromSixIdleSecondsAndTheIdleSoundEvery50) {
  const platform::HRASCONN h = ras.addConnection("Sim");
  // Five ticks with traffic keep the idle count at 0.
  for (int t = 0; t < 5; ++t) {
    ras.addTraffic(h, 100, 100);
    tick();
    EXPECT_EQ(meter->Traffic().IdleSeconds, 0);
  }
  std::vector<int> idleSoundTicks;
  std::string statusAt7;
  // Traffic stops: each second now counts as idle (meIdleSpeed 0).
  for (int t = 1; t <= 120; ++t) {
    const std::size_t before = host.sounds.size();
    tick();
    // The tick shows the idle seconds counted before it.
    if (t == 6) {
      EXPECT_EQ(meter->Display().Texts.StatusText, "Sim");
    }
    // By tick 7 six idle seconds are counted, shown with labels 32 and 33 as Idle:6s.
    if (t == 7) statusAt7 = meter->Display().Texts.StatusText;
    if (host.sounds.size() > before && host.sounds.back() == 5) idleSoundTicks.push_back(t);
  }
  EXPECT_EQ(statusAt7, "Idle:6s");
  ASSERT_EQ(idleSoundTicks.size(), 2u);
  // Over 120 idle ticks event 5 plays twice, 50 ticks apart.
  EXPECT_EQ(idleSoundTicks[1] - idleSoundTicks[0], 50);
  // Any traffic resets the idle count.
  ras.addTraffic(h, 1, 0);
  tick();
  EXPECT_EQ(meter->Traffic().IdleSeconds, 0);
}

TEST_F(MeterTest, ConnectionAcrossMidnightKeepsCounting) {
  // The call starts at 23:59:01, and 119 more ticks take it to 00:01:00 on the next day, 119 s
  // shown as 00:01:59.
  clock.set(EncodeDateTime(2024, 3, 9, 23, 59, 0));
  ras.addConnection("Sim");
  tick();
  tick(119);
  EXPECT_EQ(meter->Display().Texts.PhoneTimeText, "00:01:59");
  // TickDate follows the day of the tick while StartDate keeps the day the call began.
  EXPECT_EQ(meter->Times().TickDate, core::EncodeDate(2024, 3, 10));
  EXPECT_EQ(meter->Times().StartDate, core::EncodeDate(2024, 3, 9));
  // A day later the hours go past 24.
  clock.advanceSeconds(86400);
  tick();
  EXPECT_EQ(meter->Display().Texts.PhoneTimeText, "24:02:00");
  ASSERT_TRUE(meter->Record().Running);
  EXPECT_EQ(meter->Record().Running->startDate, core::EncodeDate(2024, 3, 9));
  // The running record spans from the start day to the day of the last tick.
  EXPECT_EQ(meter->Record().Running->endDate, core::EncodeDate(2024, 3, 11));
}

TEST_F(MeterTest, RecoveryFileIsSavedEveryTempRecTimePlusOneTicks) {
  // With TempRecTime 5 a save comes on every sixth tick: 6, 12, 18.
  core::RegKey::root({}, true).setInteger("TempRecTime", 5);
  makeMeter();
  ras.addConnection("Sim");
  std::vector<int> saves;
  for (int t = 1; t <= 20; ++t) {
    tick();
    if (env.exists("tmp/onhalt.ini")) {
      saves.push_back(t);
      // Removing the file after each save makes the next save show as a new file.
      std::filesystem::remove(env.path("tmp/onhalt.ini"));
    }
  }
  EXPECT_EQ(saves, (std::vector<int>{6, 12, 18}));
}

// Counting from t = 0, the first start is at 61 and the second 540 ticks later, at 601.
TEST_F(MeterTest, NewsIsDue61SecondsAfterTheNetStartAndAgainAbout600Later) {
  ras.addConnection("Sim");
  std::vector<int> starts;
  for (int t = 0; t <= 700; ++t) {
    const int before = host.newsStarts;
    tick();
    if (host.newsStarts > before) starts.push_back(t);
  }
  EXPECT_EQ(starts, (std::vector<int>{61, 601}));
}

TEST_F(MeterTest, DialNotificationsSetStatusAndTrayAndPhoneStart) {
  using namespace platform;
  meter->EditDial().SetOwnDialForTest(ras.addConnection("Sim", RASCS_OpenPort));
  tick();
  meter->OnRasDialEvent(RASCS_ConnectDevice, 0);
  // ConnectDevice marks the call as begun and fixes PhoneStart.
  EXPECT_TRUE(meter->Connection().PhoneStarted);
  const double phoneStart = meter->Times().PhoneStart;
  tick(2);
  EXPECT_EQ(meter->Times().PhoneStart, phoneStart);  // frozen once the call began
  EXPECT_FALSE(meter->Connection().NetConnected);
  const HRASCONN own = meter->Dial().OwnRasHandle;
  meter->OnRasDialEvent(RASCS_Disconnected, 0);
  // The notification only sets the request; the next tick hangs up the own handle and sets it to
  // 0.
  EXPECT_TRUE(meter->Connection().DisconnectRequested);
  tick();
  EXPECT_FALSE(meter->Connection().ConnPresent);
  EXPECT_FALSE(ras.isLive(own));
  EXPECT_EQ(meter->Dial().OwnRasHandle, 0u);
  settle();
  // The request flag stays set until the end has run and its record is settled.
  EXPECT_FALSE(meter->Connection().DisconnectRequested);
}

TEST_F(MeterTest, NotificationsArriveOnTheGuiThreadFromAnyThread) {
  // Posting from another thread only queues the event; processEvents on this thread runs it.
  std::thread t([&] { meter->PostRasDialEvent(platform::RASCS_ConnectDevice, 0); });
  t.join();
  EXPECT_FALSE(meter->Connection().PhoneStarted);  // queued, not run on the notifier's thread
  QCoreApplication::processEvents();
  EXPECT_TRUE(meter->Connection().PhoneStarted);
}

TEST_F(MeterTest, FailedDialMarkedLineBusyLeavesNoRecord) {
  meter->EditDial().SetOwnDialForTest(ras.addConnection("Sim", platform::RASCS_OpenPort));
  tick(3);
  ASSERT_TRUE(meter->Record().Running);
  // A line-busy failure makes the end leave no record; the own handle is cleared the way a hang-up
  // would clear it.
  meter->EditDial().NoteFailure(DialFailure::kLineBusy);
  ras.hangUp(meter->Dial().OwnRasHandle);
  meter->EditDial().SetOwnHandle(0);
  tick();
  settle();
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(meter->Dial().LineBusy);  // cleared by the end of the connection
}

TEST_F(MeterTest, TickErrorShowsLabel50AndStillComposesTheHint) {
  // A tariff that throws is not possible; a host that throws stands in for any failure.
  struct ThrowingHost : RecordingHost {
    // The throw escapes from inside Tick; the core shows label 50 as one popup and goes on to
    // compose the hint.
    void ScheduleCheck(bool, double) override { throw std::runtime_error("boom"); }
  } throwing;
  MeterCore m(&throwing, &lang);
  m.EditDisplay().Texts.StatusText = "S";
  m.EditDisplay().Texts.TrafficText = "T";
  m.Tick();
  ASSERT_EQ(throwing.popups.size(), 1u);
  EXPECT_EQ(throwing.popups[0], "Tick error");
  // The hint joins the status and traffic texts with one space even after the failure.
  EXPECT_EQ(m.Display().Texts.MiniBarHint, "S T");
}

}  // namespace
}  // namespace tarrivo::monitor::testing

namespace tarrivo::monitor::testing {
namespace {

// TinyHost reports a window named TfrmTimer, so each of the three ticks posts one message to it
// and the summary is stored under current_value.
TEST_F(MeterTest, TinyWindowGetsTheSummaryEveryTick) {
  struct TinyHost : RecordingHost {
    std::vector<std::pair<std::string, unsigned>> posts;
    bool WindowExists(const std::string& c) const override { return c == "TfrmTimer"; }
    void PostToWindow(const std::string& c, unsigned m) override { posts.emplace_back(c, m); }
  } tiny;
  MeterCore m(&tiny, &lang);
  m.EditAccounts().ListPhoneBookAccounts();
  m.EditAccounts().SelectConnection("Sim");
  m.EditDisplay().Options.chinese = true;
  m.LoadAccount(kAccount);
  ras.addConnection("Sim");
  for (int i = 0; i < 3; ++i) {
    clock.advanceSeconds(1);
    m.Tick();
  }
  ASSERT_EQ(tiny.posts.size(), 3u);
  EXPECT_EQ(tiny.posts[0], (std::pair<std::string, unsigned>{"TfrmTimer", 1824}));
  const std::string summary = core::RegKey::root().text("current_value");
  EXPECT_EQ(summary.rfind("本月", 0), 0u);
  // The third tick comes 2 s after the first tick that saw the connection, so the summary shows
  // 00:00:02.
  EXPECT_NE(summary.find(" 本次00:00:02 ("), std::string::npos) << summary;
}

TEST_F(MeterTest, ProgramsStartWithTheConnectionAndThoseMarkedEndWithIt) {
  // A script that sleeps 30 s keeps running, so its process can be seen and then ended with the
  // connection.
  env.writeFile("app/stay.sh", "#!/bin/sh\nexec sleep 30\n");
  std::filesystem::permissions(env.path("app/stay.sh"), std::filesystem::perms::owner_all);
  {
    core::RegKey programs = core::RegKey::root("Program", true);
    // Each entry is the path and three fields split by '|'; entry 1 has both switches on.
    programs.setText("1", env.path("app/stay.sh") + "|on|on|所有连接");
    programs.setText("2", env.path("app/stay.sh") + "|off|on|所有连接");  // not started
  }
  makeMeter();
  const platform::HRASCONN h = ras.addConnection("Sim");
  tick(2);
  // Two ticks run the start, and the pending flag is cleared once the programs are started.
  const std::int64_t pid = meter->Record().AutoRunProcesses[0].pid;
  EXPECT_GT(pid, 0);
  EXPECT_EQ(meter->Record().AutoRunProcesses[1].pid, 0);
  EXPECT_FALSE(meter->Connection().AutoRunPending);
  tick();
  EXPECT_EQ(meter->Record().AutoRunProcesses[0].pid, pid);  // started once per connection
  ras.dropConnection(h);
  tick();
  settle();
  EXPECT_EQ(meter->Record().AutoRunProcesses[0].pid, 0);  // ended with the connection
  // The end sets the pending flag again, so the next connection starts the programs anew.
  EXPECT_TRUE(meter->Connection().AutoRunPending);
}

}  // namespace
}  // namespace tarrivo::monitor::testing
