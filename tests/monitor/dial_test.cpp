// The dial and hang-up commands, the failure table of the dial notifier,
// redial, the weekly schedule, the plan and clock checks before a dial and
// the users of one phone-book entry - on the fake clock and the dial-up
// double.
#include <filesystem>

#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "monitor/dialing/datetimeformat.h"
#include "monitor/dialing/dialpasswords.h"
#include "monitor/dialing/schedule.h"
#include "platform/registry.h"
#include "tests/monitor/dial_fixture.h"
#include "tests/platform/platform_test_util.h"

namespace tarrivo::monitor::testing {
namespace {

using namespace platform;
using core::EncodeDateTime;

// The value the test takes as "no disconnect second seen yet", both for LastDisconnectSecond and
// for its own `lastEnd`.
constexpr long long kNone = 999999999;

// Second of the day of a fake-clock time; the differences taken below hold only within one day.
long long secondOf(double t) { return core::TimeOfDaySeconds(t); }

// States the dial-up double passes through before a scripted error, so the dial is live but never
// connected.
std::vector<RASCONNSTATE> busyStates() { return {RASCS_OpenPort, RASCS_PortOpened, RASCS_ConnectDevice}; }

TEST_F(DialTest, DialSetsTheDialStateAndReachesRasWithTheEntryUserAndPassword) {
  dialer->sbnconnectClick();
  // The command returns once RasDialA has been called; from then on the dial is tracked by
  // OwnRasHandle, not by DialInProgress.
  EXPECT_FALSE(dialer->DialInProgress());
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
  const auto p = ras.lastDialParams();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->szEntryName, "Sim");
  EXPECT_EQ(p->szUserName, "alice");
  EXPECT_EQ(p->szPassword, "pw");
  // Empty: the entry's own number is dialled.
  EXPECT_EQ(p->szPhoneNumber, "");
  EXPECT_NE(meter->Dial().OwnRasHandle, 0u);
  EXPECT_TRUE(meter->Dial().OwnDial);
  EXPECT_FALSE(meter->Dial().RedialPending);
  EXPECT_EQ(meter->Display().Texts.TrafficText, "[...]");
  EXPECT_EQ(meter->Display().Texts.StatusText, lang.Label(14) + "Sim");
  EXPECT_EQ(view.dialLog, lang.TipsMain(30));
  EXPECT_EQ(view.hintHides, 1);
  ASSERT_FALSE(host.trays.empty());
  EXPECT_EQ(host.trays.back(), std::make_pair(4, std::string("Dialing...")));
  EXPECT_EQ(core::RegKey::root().text("LastDial"), "Sim");

  // A second dial while the first runs is refused, even before a tick saw it.
  dialer->sbnconnectClick();
  // Refused because OwnRasHandle is already set; no tick is needed to see the running dial.
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
  EXPECT_EQ(host.popups.back(), lang.TipsMain(28));

  deliver();
  EXPECT_TRUE(meter->Connection().NetConnected);
  EXPECT_EQ(meter->Display().Texts.TrafficText, "[modem: Fake Modem]");
  // Only a tick makes the connection present and fixes the metered key.
  tick(3);
  EXPECT_TRUE(meter->Connection().ConnPresent);
  EXPECT_EQ(meter->Accounts().MeteredKey, kDialAccount);
  // Refused again while connected, so RasDialA still counts one.
  dialer->sbnconnectClick();
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
}

TEST_F(DialTest, ImmediateRasFailureShowsItsTextInBrackets) {
  // The error comes from RasDialA itself, so no handle is made and the text is bracketed without
  // the "-" that notifier failures get.
  ras.failNextDial(ERROR_PORT_NOT_AVAILABLE);
  dialer->sbnconnectClick();
  EXPECT_EQ(meter->Dial().OwnRasHandle, 0u);
  std::string text;
  RasGetErrorStringA(ERROR_PORT_NOT_AVAILABLE, &text);
  EXPECT_EQ(meter->Display().Texts.TrafficText, "[" + text + "]");
  EXPECT_FALSE(dialer->DialInProgress());
  EXPECT_FALSE(meter->Dial().OwnDial);
  // Nothing is left that blocks the next dial.
  dialer->sbnconnectClick();
  EXPECT_EQ(ras.callCount("RasDialA"), 2);
}

// Of the seven errors, only line busy, no carrier and no dial tone leave a redial pending. Port
// disconnected, user disconnection, no carrier and authentication failure are recorded, so four
// records in all. ERROR_PORT_OR_DEVICE marks no dial tone but gets no redial.
TEST_F(DialTest, FailureTableMarksRedialAndRecords) {
  struct Case {
    DWORD error;
    bool userMark, busy, noCarrier, noDialTone;
    bool redial;
    bool recorded;
  };
  const Case cases[] = {
      {ERROR_PORT_DISCONNECTED, true, false, false, false, false, true},
      {ERROR_USER_DISCONNECTION, true, false, false, false, false, true},
      {ERROR_LINE_BUSY, false, true, false, false, true, false},
      {ERROR_NO_CARRIER, false, false, true, false, true, true},
      {ERROR_NO_DIALTONE, false, false, false, true, true, false},
      {ERROR_PORT_OR_DEVICE, false, false, false, true, false, false},
      {ERROR_AUTHENTICATION_FAILURE, false, false, false, false, false, true},
  };
  // Scripts are taken in order, one per RasDialA, so case i fails dial i.
  for (const Case& c : cases) ras.scriptDial("Sim", busyStates(), c.error);  // one per dial, in turn
  std::size_t expectedRecords = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    dialer->sbnconnectClick();
    // The failure must come after a tick saw the dial; otherwise the call would not be a
    // connection that can be recorded.
    tick();  // the tick sees the dial
    const HRASCONN h = meter->Dial().OwnRasHandle;
    ASSERT_NE(h, 0u);
    deliver();
    std::string text;
    RasGetErrorStringA(c.error, &text);
    EXPECT_EQ(meter->Display().Texts.TrafficText, "[-" + text + "]");
    EXPECT_EQ(meter->Dial().UserDisconnected, c.userMark);
    EXPECT_EQ(meter->Dial().LineBusy, c.busy);
    EXPECT_EQ(meter->Dial().NoCarrier, c.noCarrier);
    EXPECT_EQ(meter->Dial().NoDialTone, c.noDialTone);
    EXPECT_EQ(meter->Dial().RedialPending, c.redial);
    EXPECT_EQ(meter->Dial().OwnRasHandle, 0u);
    const auto hung = ras.hungUp();
    // The dialer hung up the failed handle itself.
    EXPECT_NE(std::find(hung.begin(), hung.end(), h), hung.end());
    tick();  // the connection is gone
    settle();
    if (c.recorded) ++expectedRecords;
    EXPECT_EQ(records().size(), expectedRecords);
    // chkredial is off in this fixture, so a pending redial ends on the next tick without dialing.
    tick();  // no redial is configured: the pending redial ends
    EXPECT_FALSE(meter->Dial().RedialPending);
  }
  EXPECT_EQ(ras.callCount("RasDialA"), static_cast<int>(std::size(cases)));
}

// With meRedial 2 and meReSec 5, the first dial and two redials make three calls, each redial 5 s
// after the previous call ended. After that the redials give up: nothing pending, and the count is
// back to 0.
TEST_F(DialTest, LineBusyIsNotRecordedAndRedialsAfterThePauseAtMostMeRedialTimes) {
  planBool("chkredial", true);
  planText("meRedial", "2");
  planText("meReSec", "5");
  reloadPlan();
  ras.scriptDial("Sim", busyStates(), ERROR_LINE_BUSY);  // every dial is busy

  dialer->sbnconnectClick();
  int dials = 1;
  bool deliverNext = false;
  long long lastEnd = kNone;
  std::vector<long long> pauses;
  // A pause is measured from the last disconnect second to the second of the next RasDialA. The
  // first push can only follow a failure, because a redial needs one.
  for (int i = 0; i < 60; ++i) {
    if (deliverNext) {
      deliver();
      deliverNext = false;
    }
    tick();
    settle();
    if (ras.callCount("RasDialA") > dials) {
      dials = ras.callCount("RasDialA");
      pauses.push_back(secondOf(clock.now()) - lastEnd);
    }
    if (meter->Connection().ConnPresent && meter->Dial().OwnRasHandle != 0)
      deliverNext = true;  // busy once a tick saw the dial
    if (meter->Dial().LastDisconnectSecond != kNone) lastEnd = meter->Dial().LastDisconnectSecond;
  }
  EXPECT_EQ(ras.callCount("RasDialA"), 3);
  EXPECT_EQ(pauses, (std::vector<long long>{5, 5}));
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(host.soundCount(kSoundEnded), 3);  // every failed call ended
  EXPECT_FALSE(meter->Dial().RedialPending);
  EXPECT_EQ(meter->Dial().RedialCount, 0);
}

// The failure arrives before any tick, at the click's own second `failedAt`; the redial still runs
// meReSec (3) seconds later, and the second script connects.
TEST_F(DialTest, DialFailingBeforeAnyTickStillRedialsAfterThePause) {
  planBool("chkredial", true);
  planText("meRedial", "1");
  planText("meReSec", "3");
  reloadPlan();
  ras.scriptDial("Sim", busyStates(), ERROR_LINE_BUSY);
  ras.scriptDial("Sim", std::vector<RASCONNSTATE>(std::begin(kRasDialSequence), std::end(kRasDialSequence)));
  dialer->sbnconnectClick();
  const long long failedAt = secondOf(clock.now());
  deliver();
  EXPECT_TRUE(meter->Dial().RedialPending);
  for (int i = 0; i < 10 && ras.callCount("RasDialA") < 2; ++i) tick();
  EXPECT_EQ(ras.callCount("RasDialA"), 2);
  EXPECT_EQ(secondOf(clock.now()) - failedAt, 3);
  deliver();
  EXPECT_TRUE(meter->Connection().NetConnected);
}

// With redial on, neither a user disconnection during the dial nor the hang-up command starts a
// redial. 20 ticks after each the dial count has not grown.
TEST_F(DialTest, UserDisconnectionAndTheHangUpCommandNeverRedial) {
  planBool("chkredial", true);
  planText("meReSec", "1");
  reloadPlan();

  // Error 631 during the dial, then a dial that connects.
  ras.scriptDial("Sim", busyStates(), ERROR_USER_DISCONNECTION);
  ras.scriptDial("Sim", std::vector<RASCONNSTATE>(std::begin(kRasDialSequence), std::end(kRasDialSequence)));
  dialer->sbnconnectClick();
  tick();
  deliver();
  EXPECT_FALSE(meter->Dial().RedialPending);
  tick(20);
  settle();
  EXPECT_EQ(ras.callCount("RasDialA"), 1);

  // The hang-up command on a connected line.
  dialConnected();
  tick(5);
  dialer->sbnhangupClick();
  EXPECT_EQ(meter->Dial().OwnRasHandle, 0u);
  EXPECT_FALSE(meter->Dial().RedialPending);
  EXPECT_FALSE(meter->Dial().OwnDial);
  tick(20);
  settle();
  EXPECT_EQ(ras.callCount("RasDialA"), 2);
  // The user disconnection is recorded, as in the failure table.
  EXPECT_EQ(records().size(), 2u);  // the 631 call and the connected one
}

TEST_F(DialTest, RedialGivesUpWhenTheRedialSwitchIsOff) {
  // No carrier leaves a redial pending (see the table), but with chkredial off it ends within the
  // 30 ticks without a second dial.
  ras.scriptDial("Sim", busyStates(), ERROR_NO_CARRIER);
  dialer->sbnconnectClick();
  tick();
  deliver();
  EXPECT_TRUE(meter->Dial().RedialPending);
  tick(30);
  EXPECT_FALSE(meter->Dial().RedialPending);
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
}

TEST_F(DialTest, ScheduleFiresOnlyInItsSecondAndOnItsWeekdays) {
  {
    core::RegKey key = core::RegKey::root("AutoDial", true);
    // A row reads dial time|hang-up time|weekdays|connection. The fake date is a Saturday, so only
    // this row's days match.
    key.setText("0", "08:30|09:00|[星期六][星期日]|Sim");
    key.setText("1", "07:00|07:30|[星期一][星期二]|Sim");
  }
  // Saturday: the Monday/Tuesday entry never fires.
  clock.set(EncodeDateTime(2024, 3, 9, 6, 59, 50));
  // Twenty ticks pass 07:00, but row 1 is for other days.
  tick(20);
  EXPECT_EQ(ras.callCount("RasDialA"), 0);

  clock.set(EncodeDateTime(2024, 3, 9, 8, 29, 50));
  double dialledAt = 0;
  for (int i = 0; i < 20; ++i) {
    tick();
    if (ras.callCount("RasDialA") == 1 && dialledAt == 0) dialledAt = clock.now();
  }
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
  // The dial falls in the second ending at 08:30:00, as InScheduleSecond below allows.
  EXPECT_GE(dialledAt, EncodeDateTime(2024, 3, 9, 8, 29, 59));
  EXPECT_LE(dialledAt, EncodeDateTime(2024, 3, 9, 8, 30, 0));
  deliver();
  EXPECT_TRUE(meter->Connection().NetConnected);

  // The hang-up time of the same entry ends the connection.
  clock.set(EncodeDateTime(2024, 3, 9, 8, 59, 50));
  int hangupsBefore = static_cast<int>(ras.hungUp().size());
  for (int i = 0; i < 15; ++i) tick();
  // The row's 09:00 hang-up time ends the scheduled connection: exactly one more hang-up.
  EXPECT_EQ(static_cast<int>(ras.hungUp().size()), hangupsBefore + 1);
  settle();
  EXPECT_EQ(records().size(), 1u);

  // A created key holds no schedule and nothing happens.
  {
    const core::RegKey root = core::RegKey::root();
    // Without the key, the next tick creates it empty (checked below) and dials nothing.
    platform::RegDeleteKeyA(root.handle(), "AutoDial");
  }
  clock.set(EncodeDateTime(2024, 3, 9, 8, 29, 55));
  tick(10);
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
  EXPECT_TRUE(core::RegKey::root("AutoDial").isOpen());
}

TEST_F(DialTest, TimeToTheNextScheduledDialIsThatOfTheNearestDialTime) {
  // With rows but weekdays ignored, the nearest dial time wins. 09:59:58 gives 2000 ms to 10:00.
  // 07:59:59.25 gives 750 ms to 08:00. Exactly 10:00 gives 0. 10:00:01 waits for 08:00 the next
  // day: 22 h less 1 s, 79,199,000 ms.
  EXPECT_EQ(dialer->MillisecondsToScheduledDial(EncodeDateTime(2024, 3, 9, 9, 0, 0)), -1);  // no schedule
  {
    core::RegKey key = core::RegKey::root("AutoDial", true);
    key.setText("0", "10:00|11:00|[星期一]|Sim");  // any day counts
    key.setText("1", "08:00|09:00|[星期六]|Sim");
  }
  struct Case {
    double now;
    long long ms;
  } cases[] = {
      {EncodeDateTime(2024, 3, 9, 9, 59, 58), 2000},
      {EncodeDateTime(2024, 3, 9, 7, 59, 59) + 0.25 / 86400, 750},
      {EncodeDateTime(2024, 3, 9, 10, 0, 0), 0},
      {EncodeDateTime(2024, 3, 9, 10, 0, 1), 22 * 3600000LL - 1000},  // 08:00 tomorrow
  };
  for (const Case& c : cases) EXPECT_EQ(dialer->MillisecondsToScheduledDial(c.now), c.ms) << c.ms;
}

TEST_F(DialTest, ScheduleSecondBoundaries) {
  const double at = core::EncodeTime(8, 30, 0);
  struct Case {
    double now;
    bool fires;
  };
  const Case cases[] = {
      {core::EncodeTime(8, 29, 58, 999), false}, {core::EncodeTime(8, 29, 59, 0), true},
      {core::EncodeTime(8, 29, 59, 700), true},  {core::EncodeTime(8, 30, 0, 0), true},
      {core::EncodeTime(8, 30, 0, 1), false},    {core::EncodeTime(8, 31, 0, 0), false},
  };
  // The window is the second up to and including the dial time: 08:29:59.000 through 08:30:00.000
  // fire, while 08:29:58.999 and 08:30:00.001 do not.
  for (const Case& c : cases) EXPECT_EQ(InScheduleSecond(at, c.now), c.fires) << core::TimeToHMSText(c.now);

  const ScheduleEntry e = core::ParseScheduleEntry("08:30|09:15|[星期一]|My | ISP ");
  ASSERT_TRUE(e.dialTime && e.hangupTime);
  EXPECT_DOUBLE_EQ(*e.dialTime, core::EncodeTime(8, 30, 0));
  EXPECT_DOUBLE_EQ(*e.hangupTime, core::EncodeTime(9, 15, 0));
  EXPECT_EQ(e.weekdays, "[星期一]");
  // Everything after the third '|' is the connection, its own '|' kept and the ends trimmed.
  EXPECT_EQ(e.connection, "My | ISP");
  // Unreadable times give empty optionals, and a missing fourth field gives an empty connection.
  const ScheduleEntry bad = core::ParseScheduleEntry("xx||[星期一]");
  EXPECT_FALSE(bad.dialTime);
  EXPECT_FALSE(bad.hangupTime);
  EXPECT_EQ(bad.connection, "");
}

TEST_F(DialTest, ARowDueOnAnotherDayLeavesTheSameSecondToTheNextRow) {
  ras.addEntry({"Other", "16900", "bob", "bpw"});
  view.items = {{"Sim", "Sim"}, {"Other", "Other"}};
  // Makes both entries known to the meter, so either row can select its connection.
  meter->EditAccounts().SetConnectionNamesForTest({"Sim", "Other"});
  {
    core::RegKey key = core::RegKey::root("AutoDial", true);
    key.setText("0", "10:00|11:00|[星期一]|Sim");
    key.setText("1", "10:00|11:00|[星期六]|Other");
  }
  clock.set(EncodeDateTime(2024, 3, 9, 9, 59, 58));  // a Saturday
  // Row 0 is due at the same second but not on Saturday; skipping it does not use up that second,
  // so row 1 dials Other.
  tick(3);
  ASSERT_EQ(ras.callCount("RasDialA"), 1);
  EXPECT_EQ(ras.lastDialParams()->szEntryName, "Other");
}

TEST_F(DialTest, ScheduledDialSelectsItsConnectionOrTheFirst) {
  ras.addEntry({"Other", "16900", "bob", "bpw"});
  view.items = {{"Sim", "Sim"}, {"Other", "Other"}};
  meter->EditAccounts().SetConnectionNamesForTest({"Sim", "Other"});
  core::RegKey::root("AutoDial", true).setText("0", "10:00|11:00|[星期六]|Other");
  clock.set(EncodeDateTime(2024, 3, 9, 9, 59, 58));
  tick(3);
  ASSERT_EQ(ras.callCount("RasDialA"), 1);
  EXPECT_EQ(ras.lastDialParams()->szEntryName, "Other");
  EXPECT_EQ(ras.lastDialParams()->szUserName, "bob");
  // The schedule moved the selection to Other, and Other's user was filled in from its entry.
  EXPECT_EQ(view.index, 1);
}

TEST_F(DialTest, UnDialOffRefusesEveryDial) {
  // With chkUnDial off, every click is refused and leaves nothing pending or in progress.
  planBool("chkUnDial", false);
  reloadPlan();
  for (int i = 0; i < 2; ++i) {
    dialer->sbnconnectClick();
    EXPECT_EQ(host.popups.back(), lang.Label(18) + lang.Label(28));
    EXPECT_EQ(ras.callCount("RasDialA"), 0);
    EXPECT_FALSE(meter->Dial().OwnDial);
    EXPECT_FALSE(meter->Dial().RedialPending);
    EXPECT_FALSE(dialer->DialInProgress());
  }
}

TEST_F(DialTest, PlanMessagesJoinTheirReasons) {
  // chkHangup makes reached limits refuse the dial. Zero fee and time limits are already reached
  // before any use, so every reason is joined into one popup: the weekday first, then the limits,
  // closing with Label(28).
  planBool("chkHangup", true);
  planBool("chkdayFee", true);
  planText("edtodayfee", "0");
  planBool("chkmonthtime", true);
  planText("edmonthtime", "00:00");
  planBool("chkMonthFee", true);
  planText("edmonthfee", "0");
  core::RegKey::root(std::string(kDialAccount) + "\\Week", true).setBoolean("星期六", false);
  reloadPlan();
  dialer->sbnconnectClick();
  EXPECT_EQ(ras.callCount("RasDialA"), 0);
  const std::string expected = lang.Label(19) + "星期六" + lang.Label(20) + lang.Label(26) + lang.Label(21) + "、" +
                               lang.Label(23) + lang.Label(24) + lang.Label(25) + lang.Label(28);
  EXPECT_EQ(host.popups.back(), expected);
}

TEST_F(DialTest, RefusedWeekdayIsNamedAsThePlanNamesIt) {
  // A language whose weekday list differs from the schedule's names: the
  // refusal names the day as the account's Week key does.
  meter->EditAccounts().SetWeekdayNames({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  planBool("chkHangup", true);
  core::RegKey::root(std::string(kDialAccount) + "\\Week", true).setBoolean("Saturday", false);
  reloadPlan();
  ASSERT_FALSE(meter->Accounts().Plan.mayDialToday);
  dialer->sbnconnectClick();
  EXPECT_EQ(ras.callCount("RasDialA"), 0);
  EXPECT_EQ(host.popups.back(), lang.Label(19) + "Saturday" + lang.Label(20) + lang.Label(28));
}

TEST_F(DialTest, WarningOnlyPlanWarnsOncePerConnectionAndDials) {
  // chkwarning only warns. The day fee limit of 0 is reached before the first dial, yet the dial
  // goes ahead after one warning.
  planBool("chkwarning", true);
  planBool("chkdayFee", true);
  planText("edtodayfee", "0");  // reached before the first dial
  planBool("chkredial", true);
  planText("meReSec", "1");
  reloadPlan();
  ras.scriptDial("Sim", busyStates(), ERROR_LINE_BUSY);
  ras.scriptDial("Sim", std::vector<RASCONNSTATE>(std::begin(kRasDialSequence), std::end(kRasDialSequence)));

  dialer->sbnconnectClick();
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
  EXPECT_EQ(host.popups, (std::vector<std::string>{lang.Label(21) + lang.Label(27)}));
  tick();
  deliver();  // busy
  for (int i = 0; i < 10 && ras.callCount("RasDialA") < 2; ++i) {
    tick();
    settle();
  }
  // A redial of the same connection does not warn again.
  ASSERT_EQ(ras.callCount("RasDialA"), 2);  // the redial: no second dial warning
  EXPECT_EQ(host.popupCount(lang.Label(21) + lang.Label(27)), 1);
  deliver();
  ASSERT_TRUE(meter->Connection().NetConnected);

  // Online the day limit warns once, with one limit sound, and stays up.
  tick(10);
  EXPECT_EQ(host.popupCount(lang.Label(15)), 1);
  EXPECT_EQ(host.soundCount(kSoundDayLimit), 1);
  EXPECT_EQ(ras.connectionHandles().size(), 1u);
  EXPECT_TRUE(meter->Connection().ConnPresent);
}

TEST_F(DialTest, ClockCheckWarnsWhenTheClockLiesBeforeTheLastEndAndCancelStops) {
  view.checkDialTime = true;
  // The last end is 11:00, after the 10:00 fake clock, so the dial asks before going on.
  meter->EditAccounts().SlotForTest(0).lastEnd = EncodeDateTime(2024, 3, 9, 11, 0, 0);
  view.answerOk = false;
  dialer->sbnconnectClick();
  EXPECT_EQ(ras.callCount("RasDialA"), 0);
  ASSERT_EQ(view.confirms.size(), 1u);
  EXPECT_EQ(view.confirms[0].first, "Warning");
  std::string advice = lang.TipsMain(33);
  // The advice's backslashes become '\r' line breaks in the question; none may remain.
  std::replace(advice.begin(), advice.end(), '\\', '\r');
  EXPECT_EQ(view.confirms[0].second,
            "上次连接结束于: 2024-03-09 11:00:00\r现在的系统时间: 2024-03-09 10:00:00\r" + advice);
  EXPECT_EQ(view.confirms[0].second.find('\\'), std::string::npos);
  EXPECT_FALSE(meter->Dial().OwnDial);
  EXPECT_FALSE(meter->Dial().RedialPending);

  view.answerOk = true;
  dialer->sbnconnectClick();
  EXPECT_EQ(view.confirms.size(), 2u);
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
  dialer->sbnhangupClick();

  // A last end in the past, or the menu item unchecked: no question.
  meter->EditAccounts().SlotForTest(0).lastEnd = EncodeDateTime(2024, 3, 9, 9, 0, 0);
  // The last end is now in the past: no question. Then the menu item is off, and even a future
  // last end asks nothing. Two questions and three dials in all.
  dialer->sbnconnectClick();
  view.checkDialTime = false;
  meter->EditAccounts().SlotForTest(0).lastEnd = EncodeDateTime(2024, 3, 9, 11, 0, 0);
  dialer->sbnhangupClick();
  dialer->sbnconnectClick();
  EXPECT_EQ(view.confirms.size(), 2u);
  EXPECT_EQ(ras.callCount("RasDialA"), 3);
}

TEST_F(DialTest, TimeLimitedPlanRefusesADialOutsideItsWindows) {
  planBool("chkTimeLimitedPlan", true);
  reloadPlan();
  {
    // Each value maps a window's start to its end; 13:00 lies between the two windows.
    core::RegKey w = core::RegKey::root(std::string(kDialAccount) + "\\TimeLimited", true);
    w.setText("08:00:00", "12:00:00");
    w.setText("14:00:00", "18:00:00");
  }
  clock.set(EncodeDateTime(2024, 3, 9, 13, 0, 0));
  dialer->sbnconnectClick();
  EXPECT_EQ(host.popups.back(), lang.TipsMain(27));
  EXPECT_EQ(ras.callCount("RasDialA"), 0);
  EXPECT_FALSE(meter->Dial().OwnDial);
  // 14:00, the start of a window, is allowed.
  clock.set(EncodeDateTime(2024, 3, 9, 14, 0, 0));
  dialer->sbnconnectClick();
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
}

TEST_F(DialTest, MultiUserPasswordsAreFilledInAndDialled) {
  {
    core::RegKey mu = core::RegKey::root(std::string(kDialAccount) + "\\MultiUser", true);
    const std::string bob = core::ComplementText("bobpw");
    const std::string carol = core::ComplementText("密码x");
    // MultiUser values are stored complemented as raw REG_SZ, as MultiUserPassword reads them.
    RegSetValueExA(mu.handle(), "bob", REG_SZ, bob.data(), bob.size());
    RegSetValueExA(mu.handle(), "carol", REG_SZ, carol.data(), carol.size());
  }
  dialer->cbxDialUserNameDropDown();
  // The entry's own user comes first, then the MultiUser names.
  EXPECT_EQ(view.userList, (std::vector<std::string>{"alice", "bob", "carol"}));

  struct Case {
    const char* user;
    const char* password;
  };
  // Unknown "dave" clears the password; "alice" gets the entry's own password "pw".
  const Case cases[] = {{"bob", "bobpw"}, {"carol", "密码x"}, {"dave", ""}, {"alice", "pw"}};
  for (const Case& c : cases) {
    view.user = c.user;
    dialer->cbxDialUserNameChange();
    EXPECT_EQ(view.password, c.password) << c.user;
  }

  view.user = "bob";
  dialer->cbxDialUserNameChange();
  dialer->sbnconnectClick();
  const auto p = ras.lastDialParams();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->szEntryName, "Sim");
  EXPECT_EQ(p->szUserName, "bob");
  EXPECT_EQ(p->szPassword, "bobpw");
  // The typed password was kept for the user, never in the clear.
  EXPECT_EQ(ReadDialPassword("bob"), "bobpw");
  EXPECT_EQ(env.readFile("setting/dial.ini").find("bobpw"), std::string::npos);
}

TEST_F(DialTest, StoredPasswordIsUsedWhenNoneIsTypedAndTheOptionIsOn) {
  ASSERT_TRUE(WriteDialPassword("alice", "fromfile"));
  view.password = "";
  dialer->sbnconnectClick();
  // With chkAutoGetPassword off, the stored password is not used, and an empty one is dialled.
  EXPECT_EQ(ras.lastDialParams()->szPassword, "");
  dialer->sbnhangupClick();

  planBool("chkAutoGetPassword", true);
  reloadPlan();
  // With the option on, blanks count as no typed password, so the stored one is used.
  view.password = "  ";
  dialer->sbnconnectClick();
  EXPECT_EQ(ras.lastDialParams()->szPassword, "fromfile");
}

TEST_F(DialTest, SelectionChangeLoadsTheAccountAndStoresTheIndex) {
  ras.addEntry({"Other", "16900", "bob", "bpw"});
  view.items = {{"Sim", "Sim"}, {"Other", "Other"}};
  meter->EditAccounts().ListPhoneBookAccounts();
  // Sets redial for alice's plan only; the redial count of 9 checked below comes from bob's own
  // plan key.
  planBool("chkredial", true);
  core::RegKey::root("bob[16900]\\plan", true).setText("meRedial", "9");
  view.index = 1;
  dialer->CBIspChange();
  EXPECT_EQ(meter->Accounts().CurrentConnection, "Other");
  EXPECT_EQ(meter->Accounts().MeteredKey, "bob[16900]");
  EXPECT_EQ(meter->Accounts().Plan.redialCount, 9);
  EXPECT_EQ(view.user, "bob");
  EXPECT_EQ(view.password, "bpw");
  // The selected index is stored under "cbisp".
  EXPECT_EQ(core::RegKey::root().integer("cbisp", -1), 1);

  // Speed dial and the connection submenu: the caption selects the item.
  dialer->DialConnection("* Sim ");
  EXPECT_EQ(view.index, 0);
  EXPECT_EQ(ras.lastDialParams()->szEntryName, "Sim");
  dialer->sbnhangupClick();
  // An unknown caption keeps the selection, and the current entry is still dialled, which makes
  // the second RasDialA.
  dialer->DialConnection("# Unknown");
  EXPECT_EQ(view.index, 0);
  EXPECT_EQ(ras.callCount("RasDialA"), 2);
}

TEST_F(DialTest, HangUpCommandEndsAForeignConnectionToo) {
  // A connection the dialer did not make: the hang-up command ends it as well, and it is recorded.
  const HRASCONN h = ras.addConnection("Sim");
  tick(2);
  dialer->sbnhangupClick();
  EXPECT_FALSE(ras.isLive(h));
  tick();
  settle();
  EXPECT_EQ(records().size(), 1u);
}

// --- EnterNet -------------------------------------------------------------------

class FakePppoe : public PppoeLink {
 public:
  std::string base;
  std::string session;  // the connected profile
  bool installed() const override { return true; }
  std::string baseDir() const override { return base; }
  std::string GetAdapterIP() override { return {}; }
  std::string GetConnectedProfile() override { return session; }
  std::vector<std::string> accountNames() const override { return {"carl[@EnterNet]"}; }
  std::vector<std::string> connectionNames() const override { return {"My ISP[@EnterNet]"}; }
  // Counts calls, so the test can tell that one dial sampled the interface once.
  void selectInterface(InterfaceCounters&) override { ++selects; }
  void sampleInterface(TrafficSample&, InterfaceCounters&, std::string*) override { ++samples; }
  int selects = 0, samples = 0;
};

TEST_F(DialTest, EnterNetProfilesAreDialledAndHungUpThroughItsProgram) {
  using tarrivo::testing::waitFor;
  using tarrivo::testing::writeScript;
  std::filesystem::create_directories(env.path("EnterNet/app"));
  // The script writes its arguments to args.part and renames it, so waitFor never sees a
  // half-written args file.
  writeScript(env.path("EnterNet/app/EnterNet"),
              "printf '%s\\n' \"$@\" >> \"$TARRIVO_HOME/args.part\"\nmv \"$TARRIVO_HOME/args.part\" "
              "\"$TARRIVO_HOME/args\"\n");
  auto link = std::make_unique<FakePppoe>();
  link->base = env.home() + "/EnterNet/";
  FakePppoe* net = link.get();
  meter->SetEnterNet(std::move(link));
  view.items.emplace_back("My ISP", "My ISP[@EnterNet]");
  view.index = static_cast<int>(view.items.size()) - 1;
  view.user = "carl";

  dialer->sbnconnectClick();
  // An EnterNet profile is dialled through its program, not RAS.
  EXPECT_EQ(ras.callCount("RasDialA"), 0);
  EXPECT_EQ(net->selects, 1);
  EXPECT_EQ(net->samples, 1);
  ASSERT_TRUE(waitFor([&] { return env.exists("args"); }));
  // The script receives "-session=My ISP]" as one argument.
  EXPECT_EQ(env.readFile("args"), "-a\n-session=My ISP]\n");
  EXPECT_EQ(meter->Display().Texts.StatusText, lang.Label(14) + "My ISP");
  EXPECT_EQ(host.trays.back(), std::make_pair(5, std::string("Remote AuthNotify!")));
  EXPECT_EQ(core::RegKey::root().text("LastDial"), "My ISP");  // as the box shows it

  std::filesystem::remove(env.path("args"));
  // A connected profile is what makes the hang-up command run the program with -d.
  net->session = "My ISP";
  dialer->sbnhangupClick();
  ASSERT_TRUE(waitFor([&] { return env.exists("args"); }));
  EXPECT_EQ(env.readFile("args"), "-d\n");

  // The quote in the profile name is dropped, and the session value is quoted and closed with "]".
  EXPECT_EQ(TDialer::EnterNetDialCommand("C:\\EN\\", "a\"b -d"),
            "\"C:\\EN\\app\\EnterNet.exe\" -a -session=\"ab -d]\"");
  EXPECT_EQ(TDialer::EnterNetHangupCommand("C:\\EN\\"), "\"C:\\EN\\app\\EnterNet.exe\" -d");
}

// --- LAN client -------------------------------------------------------------------

class FakeLan : public DialLan {
 public:
  bool connected = false;
  std::vector<std::string> sent;
  std::string status = "old";
  bool SendOnline() override { return send("online"); }
  bool SendOffline() override { return send("offline"); }
  void SendOtherUser() override { sent.push_back("otheruser"); }
  void SendPlanOvertime() override { sent.push_back("plan_overtime"); }
  void SetStatusText(const std::string& t) override { status = t; }

 private:
  bool send(const char* w) {
    // While not connected, nothing is recorded and false is returned, the case in which the client
    // shows its popups.
    if (!connected) return false;
    sent.push_back(w);
    return true;
  }
};

class FakeLanClient : public LanClientLink {
 public:
  std::string GetLocalIP() override { return "192.168.1.9"; }
  std::string GetUserName() override { return "kim"; }
  std::vector<std::string> accountNames() const override { return {"kim"}; }
  std::vector<std::string> connectionNames() const override { return {"kim[@PC]"}; }
};

TEST_F(DialTest, LanClientAsksTheServer) {
  FakeLan lan;
  dialer->setLan(&lan);
  meter->SetLocalNet(std::make_unique<FakeLanClient>());
  dialer->sbnconnectClick();
  // With the server unreachable, both commands only show a popup.
  EXPECT_EQ(host.popups.back(), "没有发现任何拨号设备,不能拨号!");
  dialer->sbnhangupClick();
  EXPECT_EQ(host.popups.back(), "现在没有连网!");
  lan.connected = true;
  dialer->sbnconnectClick();
  dialer->sbnhangupClick();
  EXPECT_EQ(lan.sent, (std::vector<std::string>{"online", "offline"}));
  EXPECT_EQ(ras.callCount("RasDialA"), 0);
  EXPECT_FALSE(dialer->DialInProgress());
}

TEST_F(DialTest, LanServerTellsItsClientsWhyADialIsRefused) {
  FakeLan lan;
  dialer->setLan(&lan);
  dialConnected();
  tick();
  // A second dial while connected tells the LAN clients that another user holds the line.
  dialer->sbnconnectClick();
  EXPECT_EQ(lan.sent, (std::vector<std::string>{"otheruser"}));
  dialer->sbnhangupClick();
  tick();
  settle();

  // The plan refusal is reported to the clients as plan_overtime.
  planBool("chkTimeLimitedPlan", true);  // no windows key yet: nothing allowed
  reloadPlan();
  dialer->sbnconnectClick();
  EXPECT_EQ(lan.sent.back(), "plan_overtime");
  EXPECT_EQ(lan.status, "");  // the dial cleared the LAN status text
}

// --- Formats -----------------------------------------------------------------------

TEST_F(DialTest, DateTimeFormatsOfTheLanguageFiles) {
  // Each case shows one rule. Quoted text ('…' or "…") is literal. mm right after hh is minutes.
  // '/' comes out as '-'. zzz is milliseconds (42 gives 042). An unterminated quote takes the rest
  // literally. An empty format gives empty text.
  const double t = EncodeDateTime(2024, 3, 9, 7, 5, 3, 42);
  struct Case {
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {"'上次连接结束于: 'yyyy-mm-dd hh:nn:ss", "上次连接结束于: 2024-03-09 07:05:03"},
      {"\"Last end: \"yyyy/m/d h:nn", "Last end: 2024-3-9 7:05"},
      {"yy.mm.dd hh:mm", "24.03.09 07:05"},
      {"hh:nn:ss.zzz", "07:05:03.042"},
      {"'unterminated", "unterminated"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, t), c.text) << c.format;
}

}  // namespace
}  // namespace tarrivo::monitor::testing
