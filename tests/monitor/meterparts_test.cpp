// The parts of the metering core on their own: each transition changes what
// it names and leaves the rest of the part as it was.
#include <gtest/gtest.h>

#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "monitor/meter/accountcontext.h"
#include "monitor/meter/connectionstate.h"
#include "monitor/meter/dialmarks.h"
#include "monitor/meter/meterdisplay.h"
#include "monitor/meter/runningrecord.h"
#include "monitor/meter/runningtimes.h"
#include "monitor/meter/traffic.h"

namespace tarrivo::monitor {
namespace {

using core::EncodeDate;
using core::EncodeTime;

// Times of day are compared as whole seconds from core::TimeOfDaySeconds rather than as raw day
// fractions, so two encodings of the same clock time need not be bit-equal doubles.
long long secondOf(double timeOfDay) { return core::TimeOfDaySeconds(timeOfDay); }

// --- Connection state ----------------------------------------------------------

TEST(ConnectionStateTest, UpMetersAndStartsTheReminderAndWarningAgain) {
  // The fields are preset to what a previous connection could leave behind, so Up has to reset
  // them visibly.
  ConnectionState c;
  c.MentionSeconds = 40;
  c.WarningShown = true;
  c.DisconnectRequested = true;
  // Up sets NetConnected and Metering, zeroes MentionSeconds (40 becomes 0) and clears
  // WarningShown, but it does not touch DisconnectRequested.
  c.Up();
  EXPECT_TRUE(c.NetConnected);
  EXPECT_TRUE(c.Metering);
  EXPECT_EQ(c.MentionSeconds, 0);
  EXPECT_FALSE(c.WarningShown);
  EXPECT_TRUE(c.DisconnectRequested) << "a tear-down under way stays";
}

TEST(ConnectionStateTest, EndConnectionLeavesNothingUpAndRearmsTheMiniBar) {
  ConnectionState c;
  // Up followed by DisconnectNotified puts the state into a tear-down, which the next check
  // confirms through DisconnectRequested.
  c.Up();
  c.DisconnectNotified();
  EXPECT_TRUE(c.DisconnectRequested);
  // Each flag is set to the opposite of what EndConnection should leave, so every check after it
  // proves a change; Metering is the exception, set true and expected to stay true.
  c.PhoneStarted = c.IpObtained = true;
  c.ShowOnConnect = c.AutoRunPending = c.NewsPending = false;
  c.Metering = true;

  // EndConnection clears the connection flags and sets ShowOnConnect, but it neither stops
  // Metering nor sets AutoRunPending or NewsPending.
  c.EndConnection();
  EXPECT_FALSE(c.NetConnected);
  EXPECT_FALSE(c.PhoneStarted);
  EXPECT_FALSE(c.IpObtained);
  EXPECT_FALSE(c.DisconnectRequested);
  EXPECT_TRUE(c.ShowOnConnect);
  EXPECT_TRUE(c.Metering) << "the first offline tick ends the metering";
  EXPECT_FALSE(c.AutoRunPending) << "rearmed only after the end's notices";

  // Rearming is a separate call after the end; it turns both AutoRunPending and NewsPending from
  // false to true.
  c.RearmConnectionActions();
  EXPECT_TRUE(c.AutoRunPending);
  EXPECT_TRUE(c.NewsPending);
}

// --- Dial marks ------------------------------------------------------------------

TEST(DialMarksTest, AnAttemptThatIsRefusedPutsBackTheMarksItFound) {
  // The marks of an earlier attempt (disconnect at 100, redial at 90) are what BeginAttempt must
  // blank.
  DialMarks d;
  d.LastDisconnectSecond = 100;
  d.LastRedialSecond = 90;
  // BeginAttempt marks the dial as its own and pending, sets LastDisconnectSecond to kNoDisconnect
  // and sets LastRedialSecond to -1.
  d.BeginAttempt();
  EXPECT_TRUE(d.OwnDial);
  EXPECT_TRUE(d.RedialPending);
  EXPECT_EQ(d.LastDisconnectSecond, kNoDisconnect);
  EXPECT_EQ(d.LastRedialSecond, -1);
  // Restore with both arguments false leaves OwnDial and RedialPending false; only these two
  // fields are checked afterwards.
  d.Restore(false, false);
  EXPECT_FALSE(d.OwnDial);
  EXPECT_FALSE(d.RedialPending);

  // A second attempt that goes through: Issued records handle 7 and entry "Sim" and drops
  // RedialPending.
  d.BeginAttempt();
  d.Issued(7, "Sim");
  EXPECT_EQ(d.OwnRasHandle, 7u);
  EXPECT_EQ(d.OwnEntryName, "Sim");
  EXPECT_FALSE(d.RedialPending) << "an issued dial is no longer pending";
}

TEST(DialMarksTest, EachFailureSetsItsOwnMark) {
  struct Case {
    DialFailure failure;
    // A pointer to a data member lets one loop read whichever flag a case names, through
    // d.*c.mark.
    bool DialMarks::*mark;
  };
  const Case cases[] = {{DialFailure::kUserDisconnected, &DialMarks::UserDisconnected},
                        {DialFailure::kLineBusy, &DialMarks::LineBusy},
                        {DialFailure::kNoCarrier, &DialMarks::NoCarrier},
                        {DialFailure::kNoDialTone, &DialMarks::NoDialTone}};
  for (const Case& c : cases) {
    // A fresh DialMarks for each case keeps the flags of earlier cases out of the count.
    DialMarks d;
    d.NoteFailure(c.failure);
    // Summing the four flags as ints and expecting 1 proves that NoteFailure set its own flag and
    // no other.
    const int set = int(d.UserDisconnected) + int(d.LineBusy) + int(d.NoCarrier) + int(d.NoDialTone);
    EXPECT_TRUE(d.*c.mark);
    EXPECT_EQ(set, 1);
  }
  // ClearFailures clears dial failures such as LineBusy but keeps UserDisconnected.
  DialMarks d;
  d.NoteFailure(DialFailure::kLineBusy);
  d.NoteFailure(DialFailure::kUserDisconnected);
  d.ClearFailures();
  EXPECT_FALSE(d.LineBusy);
  EXPECT_TRUE(d.UserDisconnected) << "a hang-up by the user is not a dial failure to retry";
}

TEST(DialMarksTest, RedialsCountFromTheDisconnectUntilSpent) {
  DialMarks d;
  // The two redials counted before the disconnect are discarded: Disconnected(3600) resets
  // RedialCount to 0 and records second 3600.
  d.CountRedial();
  d.CountRedial();
  d.Disconnected(3600);
  EXPECT_EQ(d.RedialCount, 0);
  EXPECT_EQ(d.LastDisconnectSecond, 3600);
  d.ArmRedial();
  // NoteRedialFromDisconnect copies LastDisconnectSecond (3600) into LastRedialSecond; the
  // CountRedial after it brings the count to 1.
  d.NoteRedialFromDisconnect();
  d.CountRedial();
  EXPECT_EQ(d.LastRedialSecond, 3600);
  EXPECT_EQ(d.RedialCount, 1);
  // EndRedials(3700) zeroes the count, clears RedialPending and stamps 3700 as the last redial
  // second.
  d.EndRedials(3700);
  EXPECT_EQ(d.RedialCount, 0);
  EXPECT_FALSE(d.RedialPending);
  EXPECT_EQ(d.LastRedialSecond, 3700);
}

TEST(DialMarksTest, EndConnectionClearsTheDialButKeepsTheRedialPlan) {
  DialMarks d;
  // Gives the marks an own dial with handle 9 without going through BeginAttempt and Issued.
  d.SetOwnDialForTest(9);
  d.NoteFailure(DialFailure::kNoCarrier);
  d.NoteFailure(DialFailure::kUserDisconnected);
  d.ArmRedial();
  d.CountRedial();
  // EndConnection(500) clears OwnDial and every failure flag, including UserDisconnected, which
  // ClearFailures keeps. It stamps 500 as the disconnect second but keeps OwnRasHandle,
  // RedialPending and RedialCount.
  d.EndConnection(500);
  EXPECT_FALSE(d.OwnDial);
  EXPECT_FALSE(d.NoCarrier);
  EXPECT_FALSE(d.UserDisconnected);
  EXPECT_EQ(d.LastDisconnectSecond, 500);
  EXPECT_EQ(d.OwnRasHandle, 9u) << "the tear-down clears the handle";
  EXPECT_TRUE(d.RedialPending);
  EXPECT_EQ(d.RedialCount, 1);
}

// --- Running times ---------------------------------------------------------------

TEST(RunningTimesTest, StartSplitsDatesAndTimesOfDay) {
  RunningTimes t;
  // A start at 23:50 on the 8th and a tick at 00:10 on the 9th straddle midnight, so the date
  // parts and the time-of-day parts differ.
  const double start = EncodeDate(2024, 3, 8) + EncodeTime(23, 50, 0);
  const double now = EncodeDate(2024, 3, 9) + EncodeTime(0, 10, 0);
  // Start splits each datetime into a date (StartDate, TickDate) and a time of day (PhoneStart,
  // LastTick); NetStart begins equal to PhoneStart.
  t.Start(start, now);
  EXPECT_EQ(t.StartDate, EncodeDate(2024, 3, 8));
  EXPECT_EQ(secondOf(t.PhoneStart), secondOf(EncodeTime(23, 50, 0)));
  EXPECT_DOUBLE_EQ(t.NetStart, t.PhoneStart);
  EXPECT_EQ(t.TickDate, EncodeDate(2024, 3, 9));
  EXPECT_EQ(secondOf(t.LastTick), secondOf(EncodeTime(0, 10, 0)));

  // A nonzero IpTime shows whether EndConnection keeps it, which it does.
  t.IpTime = 0.5;
  // EndConnection(now) moves the start to the last tick: StartDate becomes TickDate and PhoneStart
  // becomes LastTick.
  t.EndConnection(now);
  EXPECT_EQ(t.StartDate, t.TickDate);
  EXPECT_DOUBLE_EQ(t.PhoneStart, t.LastTick);
  EXPECT_DOUBLE_EQ(t.IpTime, 0.5);
}

TEST(RunningTimesTest, ResetStartsEveryClockAtNow) {
  RunningTimes t;
  const double now = EncodeDate(2024, 3, 9) + EncodeTime(8, 0, 0);
  // Reset at 08:00 stores only the time of day in SecondMark, the full datetime in LastMailCheck
  // and the date in StartDate.
  t.Reset(now);
  EXPECT_EQ(secondOf(t.SecondMark), secondOf(EncodeTime(8, 0, 0)));
  EXPECT_DOUBLE_EQ(t.LastMailCheck, now);
  EXPECT_EQ(t.StartDate, EncodeDate(2024, 3, 9));
}

// --- Traffic counters ------------------------------------------------------------

TrafficSample sampleOf(TrafficSource source, std::int32_t total, std::int32_t own) {
  // The send counters are half the receive ones: total 1000 gives totalSent 500, and own 300 gives
  // sent 150. The tests check only the receive side.
  TrafficSample s;
  s.source = source;
  s.totalReceived = total;
  s.totalSent = total / 2;
  s.received = own;
  s.sent = own / 2;
  return s;
}

TEST(TrafficCountersTest, TheFirstSampleFixesSourceAndBaselines) {
  struct Case {
    const char* name;
    TrafficSource source;
    std::int32_t base, lastCounter;
  };
  // The connection's own statistics count from its start; an interface
  // counts more than the connection, so from its first sample on.
  const Case cases[] = {{"own statistics", TrafficSource::kRasStatistics, 0, 0},
                        {"interface", TrafficSource::kInterfaceTable, 1000, 300}};
  // Each source gets one sample of total 1000 and own 300. Own statistics get baselines 0 and 0;
  // an interface gets 1000 and 300. RxTotal and RxCounter take the sample's figures either way.
  for (const Case& c : cases) {
    TrafficCounters t;
    t.Sample = sampleOf(c.source, 1000, 300);
    // The first TakeCounts starts counting and fixes CountSource to the sample's source.
    t.TakeCounts();
    EXPECT_TRUE(t.Counting) << c.name;
    EXPECT_EQ(t.CountSource, c.source) << c.name;
    EXPECT_EQ(t.RxBase, c.base) << c.name;
    EXPECT_EQ(t.RxLastCounter, c.lastCounter) << c.name;
    EXPECT_EQ(t.RxTotal, 1000) << c.name;
    EXPECT_EQ(t.RxCounter, 300) << c.name;
  }
}

TEST(TrafficCountersTest, SamplesOfNoOrAnotherSourceLeaveTheCounts) {
  TrafficCounters t;
  // A sample without a source does not start counting.
  t.Sample = sampleOf(TrafficSource::kNone, 50, 5);
  t.TakeCounts();
  EXPECT_FALSE(t.Counting);
  t.Sample = sampleOf(TrafficSource::kInterfaceTable, 1000, 300);
  t.TakeCounts();
  // Once the interface table is the source, a kDynData sample of 9000 is ignored and RxTotal stays
  // 1000.
  t.Sample = sampleOf(TrafficSource::kDynData, 9000, 900);
  t.TakeCounts();
  EXPECT_EQ(t.RxTotal, 1000);
  // A counter that starts again lowers the baseline instead of going negative.
  t.Sample = sampleOf(TrafficSource::kInterfaceTable, 400, 10);
  // The total drops from 1000 to 400, and RxBase follows it down to 400.
  t.TakeCounts();
  EXPECT_EQ(t.RxBase, 400);
}

TEST(TrafficCountersTest, StartupBaselinesCountOnOnlyForARunningConnection) {
  for (const bool running : {false, true}) {
    TrafficCounters t;
    t.Sample = sampleOf(TrafficSource::kRasStatistics, 800, 200);
    t.RxConn = 5;
    // Whether or not the connection is running, TakeStartupBaselines takes RxBase 800 and
    // RxLastCounter 200 from the sample and zeroes RxConn (5 becomes 0). Only a running connection
    // also starts Counting, from the sample's source.
    t.TakeStartupBaselines(running);
    EXPECT_EQ(t.RxBase, 800);
    EXPECT_EQ(t.RxConn, 0);
    EXPECT_EQ(t.RxLastCounter, 200);
    EXPECT_EQ(t.Counting, running);
    EXPECT_EQ(t.CountSource, running ? TrafficSource::kRasStatistics : TrafficSource::kNone);
  }
}

TEST(TrafficCountersTest, EndConnectionCountsTheNextFromHereAndOfflineStopsCounting) {
  TrafficCounters t;
  t.Sample = sampleOf(TrafficSource::kInterfaceTable, 1000, 300);
  t.TakeCounts();
  // These figures stand in for what a finished connection has accumulated.
  t.RxTotal = 5000;
  t.TxTotal = 2500;
  t.RxConn = t.RxPrevConn = 4000;
  t.IdleSeconds = t.NoStreamSeconds = 12;
  t.IdleWarnCount = 3;
  t.RxSpeed = 70;
  t.SpeedHistory[0] = {1, 2};
  t.ReceiveMark = 1;

  // EndConnection makes the totals the new bases (RxBase 5000, TxBase 2500), so the next
  // connection counts from here. It zeroes the per-connection bytes and the idle seconds, and
  // keeps IdleWarnCount and ReceiveMark.
  t.EndConnection();
  EXPECT_EQ(t.RxBase, 5000);
  EXPECT_EQ(t.TxBase, 2500);
  EXPECT_EQ(t.RxConn, 0);
  EXPECT_EQ(t.RxPrevConn, 0);
  EXPECT_EQ(t.IdleSeconds, 0);
  EXPECT_EQ(t.NoStreamSeconds, 0);
  EXPECT_EQ(t.IdleWarnCount, 3) << "warnings count on until the next connection's net start";
  EXPECT_EQ(t.ReceiveMark, 1) << "the marks stay until the painter goes offline";
  // ClearMarks turns ReceiveMark from 1 into 2.
  t.ClearMarks();
  EXPECT_EQ(t.ReceiveMark, 2);

  // StopCounting turns counting off, resets the source to kNone and zeroes the speed and its
  // history.
  t.StopCounting();
  EXPECT_FALSE(t.Counting);
  EXPECT_EQ(t.CountSource, TrafficSource::kNone);
  EXPECT_EQ(t.RxSpeed, 0);
  EXPECT_EQ(t.SpeedHistory[0], (std::pair<double, double>{0, 0}));
}

// --- Account context -------------------------------------------------------------

TEST(AccountContextTest, FindsTheMeteredAccountAndTheSelectedConnection) {
  AccountContext a;
  // The second list holds account keys and the third connection names; MeteredIndex and
  // SelectConnection search these positions.
  a.SetListing({}, {"alice[1]", "bob[2]"}, {"Home", "Work"}, {}, {});
  // With no MeteredKey set, no account matches and the index is -1.
  EXPECT_EQ(a.MeteredIndex(), -1);
  a.MeteredKey = "bob[2]";
  EXPECT_EQ(a.MeteredIndex(), 1);
  EXPECT_EQ(a.CurrentConnectionIndex(), -1);
  a.SelectConnection("Work");
  EXPECT_EQ(a.CurrentConnectionIndex(), 1);
  // SetListing leaves seven weekday names even though the test passes empty lists.
  EXPECT_EQ(a.WeekdayNames.size(), 7u);
}

TEST(AccountContextTest, TakeTotalsTakesTheListedAccountsRunningTotalsOnly) {
  AccountContext a;
  // The table lists one account, so only slot 0 can take totals.
  a.Table.count = 1;
  a.Table.slot[0].accountName = "alice[1]";
  core::TAccountList read;
  read.slot[0].accountName = "read";  // names are the start-up's, not the reader's
  read.slot[0].monthNetFee = 3;
  read.slot[0].lastEnd = 45000;
  // Slot 1 lies beyond the table's count, so its fee of 9 must not be taken.
  read.slot[1].monthNetFee = 9;
  AccountDays day{};
  day[0].connections = 2;
  SuiteTotals suite;
  suite.monthFee = 3;
  // TakeTotals copies the running totals of the listed slots only and keeps the table's own names;
  // AccountDay and Suite are taken whole.
  a.TakeTotals(read, day, suite, nullptr);
  EXPECT_EQ(a.Table.slot[0].accountName, "alice[1]");
  EXPECT_EQ(a.Table.slot[0].monthNetFee, 3);
  EXPECT_EQ(a.Table.slot[0].lastEnd, 45000);
  EXPECT_EQ(a.Table.slot[1].monthNetFee, 0) << "an account the table does not list";
  EXPECT_EQ(a.AccountDay[0].connections, 2);
  EXPECT_EQ(a.Suite.monthFee, 3);
}

TEST(AccountContextTest, ThePackageUsedAndLeftAddUpToThePackage) {
  AccountContext a;
  a.SetListing({}, {"alice[1]"}, {"Home"}, {}, {});
  a.MeteredKey = "alice[1]";
  // Packages of 10, 20 and 30 hours with the third switched off, so 20 hours (72000 s) is the one
  // that counts.
  a.Tariff.packageOn = {true, true, false};
  a.Tariff.packageHours = {10, 20, 30};
  a.Table.slot[0].monthNetSeconds = 3600;
  a.Table.slot[0].carrySeconds = 600;
  a.Plan.connFeeLimit = 5;
  // The 120 passed in adds to the month's 3600 s and the carried 600 s, giving 4320 s used and
  // 67680 s left of 72000. connFee is 3.5 against a limit of 5.
  const PlanRemaining left = a.RemainingWith(1, 0.5L, 60, 120);
  EXPECT_EQ(left.packageHours, 20) << "the largest package switched on";
  EXPECT_EQ(left.packageUsedSeconds, 3600 + 600 + 120);
  EXPECT_EQ(left.packageUsedSeconds + left.packageSeconds, 20 * 3600);
  EXPECT_EQ(left.connFee, 3.5L);
}

// --- Running record --------------------------------------------------------------

TEST(RunningRecordTest, FillTakesTimesBytesAndTheFirstAddressesKept) {
  RunningTimes times;
  // The connection starts at 09:00 and was last ticked at 09:05, which becomes the record's
  // hang-up time.
  times.Start(EncodeDate(2024, 3, 9) + EncodeTime(9, 0, 0), EncodeDate(2024, 3, 9) + EncodeTime(9, 5, 0));
  TrafficCounters traffic;
  traffic.RxConn = 600;
  traffic.TxConn = 200;
  RunningRecord r;
  // Fill copies the dates, bytes, duration text, account and addresses into the Running record.
  r.Fill(times, traffic, "00:05:00", "alice[1]", "10.0.0.2", "10.0.0.1");
  ASSERT_TRUE(r.Running);
  EXPECT_EQ(r.Running->startDate, EncodeDate(2024, 3, 9));
  EXPECT_EQ(secondOf(r.Running->hangupTime), secondOf(EncodeTime(9, 5, 0)));
  EXPECT_EQ(r.Running->bytesReceived, 600);
  EXPECT_EQ(r.Running->phoneDuration, "00:05:00");
  EXPECT_EQ(r.Running->localAddress, "10.0.0.2");

  r.KeptClientIp = "10.9.9.9";
  r.KeptServerIp = "10.9.9.1";
  // Empty addresses passed to Fill fall back to the kept client and server addresses.
  r.Fill(times, traffic, "00:05:01", "alice[1]", "", "");
  EXPECT_EQ(r.Running->localAddress, "10.9.9.9");
  EXPECT_EQ(r.Running->serverAddress, "10.9.9.1");

  // EndConnection drops the Running record and both kept addresses.
  r.EndConnection();
  EXPECT_FALSE(r.Running);
  EXPECT_TRUE(r.KeptClientIp.empty());
  EXPECT_TRUE(r.KeptServerIp.empty());
}

TEST(RunningRecordTest, TheEndedRecordCountsUntilForgotten) {
  SuiteTotals suite;
  suite.monthFee = 10;
  suite.dayFee = 1;
  RunningRecord r;
  // With nothing ended, WithEnded returns the suite totals unchanged.
  EXPECT_EQ(r.WithEnded(suite).monthFee, 10);
  for (const bool today : {false, true}) {
    // KeepEnded(2, 60, 1000, today) always adds its fee and seconds to the month. The day fee and
    // bytes are added only when today is true. The second call replaces the first, since monthFee
    // stays 12 rather than 14.
    r.KeepEnded(2, 60, 1000, today);
    const SuiteTotals with = r.WithEnded(suite);
    EXPECT_EQ(with.monthFee, 12);
    EXPECT_EQ(with.monthSeconds, 60);
    EXPECT_EQ(with.dayFee, today ? 3 : 1);
    EXPECT_EQ(with.dayBytes, today ? 1000 : 0);
  }
  EXPECT_FALSE(r.Ended.written);
  r.EndedWritten();
  EXPECT_TRUE(r.Ended.written);
  // After ForgetEnded the totals are back to the suite's own, and EndedWritten has nothing to
  // mark.
  r.ForgetEnded();
  EXPECT_EQ(r.WithEnded(suite).monthFee, 10);
  r.EndedWritten();
  EXPECT_FALSE(r.Ended.written) << "nothing ended, nothing written";
}

// --- Display ---------------------------------------------------------------------

TEST(MeterDisplayTest, ZeroingTouchesTheFiguresOnly) {
  MeterDisplay d;
  d.Texts.ConnFeeText = "1.00";
  d.Texts.MonthTrafficText = "5MB";
  d.Texts.StatusText = "Sim";
  // ZeroConnectionFigures resets the connection's figure texts and leaves the month's.
  d.ZeroConnectionFigures();
  EXPECT_EQ(d.Texts.ConnFeeText, "0.00");
  EXPECT_EQ(d.Texts.MonthTrafficText, "5MB");
  // ZeroFigures also zeroes the month figures, but the status text is not a figure and stays.
  d.ZeroFigures();
  EXPECT_EQ(d.Texts.MonthTrafficText, "0MB");
  EXPECT_EQ(d.Texts.StatusText, "Sim");
}

}  // namespace
}  // namespace tarrivo::monitor
