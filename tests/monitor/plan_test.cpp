// The plan while a connection runs: the six limits and their actions
// (warning, hang-up, delayed hang-up, the paid unit saved), the dial-time
// windows, the dialing ban, idle warning and hang-up, keep-alive, reminders
// and the account's sounds - on the fake clock and the dial-up double.
#include <functional>

#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "tests/monitor/dial_fixture.h"

namespace tarrivo::monitor::testing {
namespace {

using namespace platform;
using core::EncodeDateTime;

// Extends the dial fixture with two helpers: one for a connection that appears from outside the
// dialer, and one that counts tray updates by image number.
class PlanTest : public DialTest {
 protected:
  // A connection made by another program, metered from the next tick.
  HRASCONN foreignConnection() {
    // The tick lets the meter notice the handle the double has just listed. The expectation makes
    // sure the limits below act on a metered connection.
    const HRASCONN h = ras.addConnection("Sim");
    tick();
    EXPECT_TRUE(meter->Connection().NetConnected);
    return h;
  }
  // Counts tray entries from index from onward whose image equals image. Passing the tray count
  // taken before a tick counts only that tick's entries.
  int traysWithImage(int image, std::size_t from = 0) const {
    int n = 0;
    for (std::size_t i = from; i < host.trays.size(); ++i) n += host.trays[i].first == image;
    return n;
  }
};

TEST_F(PlanTest, ConnectionTimeLimitHangsUpInTheTickThePhoneTimeReaches30Minutes) {
  planBool("chkNowtime", true);
  planText("edNowtime", "00:30");
  planBool("chkHangup", true);
  reloadPlan();
  dialConnected();
  std::string hungAt;
  // 1900 ticks leave room past the 1800 seconds of the limit plus the dial steps. The loop stops
  // at the first tick that shows the hang-up, keeping the phone time shown then.
  for (int i = 0; i < 1900 && hungAt.empty(); ++i) {
    tick();
    // Both conditions must hold: the dialer's own handle is cleared and the double lists no
    // connection.
    if (meter->Dial().OwnRasHandle == 0 && ras.connectionHandles().empty())
      hungAt = meter->Display().Texts.PhoneTimeText;
  }
  EXPECT_EQ(hungAt, "00:30:00");
  EXPECT_EQ(host.popups.back(), lang.Label(17));
  EXPECT_EQ(host.soundCount(kSoundAutoHangup), 1);
  // A hang-up forced by a limit must not arm a redial.
  EXPECT_FALSE(meter->Dial().RedialPending);
  // One more tick plus settle lets the ended connection be written as a record, so its stored
  // duration can be compared with the shown time.
  tick();
  settle();
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].record.phoneDuration, "00:30:00");
}

TEST_F(PlanTest, WarningOnlyWarnsOnceAndSoundsOncePerConnection) {
  planBool("chkwarning", true);
  planBool("chkNowFee", true);
  planText("edNowfee", "0");
  reloadPlan();
  for (int connection = 0; connection < 2; ++connection) {
    dialConnected();
    tick(20);
    // With warning set and no hang-up, the line stays up even though the fee limit of 0 is reached
    // at once.
    EXPECT_EQ(ras.connectionHandles().size(), 1u);
    dialer->sbnhangupClick();
    tick();
    settle();
  }
  // Two connections give two warnings and two sounds, so the once-only rule is counted per
  // connection, not per run.
  EXPECT_EQ(host.popupCount(lang.Label(15)), 2);
  EXPECT_EQ(host.soundCount(kSoundConnLimit), 2);
  EXPECT_EQ(guard->SoundGate(), 0);
  EXPECT_EQ(host.hangups, 0);
}

TEST_F(PlanTest, SaveThePaidUnitCountsDownToThirtySecondsLeft) {
  {
    // The account's phone key: Counter 1 and cbphour 1 give one-minute units, and ChkFirstphone is
    // cleared.
    core::RegKey phone = core::RegKey::root(std::string(kDialAccount) + "\\Phone", true);
    phone.setText("Counter", "1");
    phone.setInteger("cbphour", 1);  // one-minute units
    phone.setBoolean("ChkFirstphone", false);
  }
  planBool("chkdayFee", true);
  planText("edtodayfee", "50");
  planBool("chkHangup", true);
  planBool("chksave", true);
  reloadPlan();
  foreignConnection();  // phone time 00:00:00
  tick(19);
  ASSERT_EQ(meter->Display().Texts.PhoneTimeText, "00:00:19");
  EXPECT_TRUE(host.popups.empty());
  meter->EditAccounts().DayForTest(0).fee = 100;  // the limit is reached 20 seconds into the minute
  std::vector<std::string> countdown;
  std::string hungAt;
  // The popups of each tick are collected in order. At 00:00:20 the paid minute has 60 - 20 = 40
  // seconds left, so the texts count 40 down to 31 through 00:00:29. The line drops at 00:00:30,
  // when 30 seconds of the minute remain.
  for (int i = 0; i < 20 && hungAt.empty(); ++i) {
    const std::size_t before = host.popups.size();
    tick();
    for (std::size_t p = before; p < host.popups.size(); ++p) countdown.push_back(host.popups[p]);
    if (ras.connectionHandles().empty()) hungAt = meter->Display().Texts.PhoneTimeText;
  }
  std::vector<std::string> expected;
  for (int left = 40; left > 30; --left) expected.push_back(lang.Label(16) + core::SecondsToHHMMSS(left) + "!");
  expected.push_back(lang.Label(17));
  EXPECT_EQ(countdown, expected);
  EXPECT_EQ(hungAt, "00:00:30");
}

TEST_F(PlanTest, DelayedHangUpCountsDownFrom299To1) {
  planBool("chkNowFee", true);
  planText("edNowfee", "0");  // reached from the first tick
  planBool("chkHangup", true);
  planBool("chkDelayHangup", true);
  reloadPlan();
  const std::size_t before = host.popups.size();
  foreignConnection();
  // 320 ticks cover the 300-second delay with room to spare, and the loop ends at the hang-up.
  for (int i = 0; i < 320 && !ras.connectionHandles().empty(); ++i) tick();
  ASSERT_TRUE(ras.connectionHandles().empty());
  std::vector<std::string> expected;
  for (int left = 299; left >= 1; --left)
    expected.push_back(lang.TipsMain(25) + core::SecondsToHHMMSS(left) + lang.TipsMain(26));
  expected.push_back(lang.TipsMain(27));
  // Only popups from after the connection began are compared, so earlier ones from setup do not
  // count.
  const std::vector<std::string> shown(host.popups.begin() + static_cast<std::ptrdiff_t>(before), host.popups.end());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(host.soundCount(kSoundAutoHangup), 1);
  EXPECT_FALSE(meter->Connection().DelayedHangupRunning);

  // The next connection starts a fresh countdown.
  tick();
  settle();
  host.popups.clear();
  foreignConnection();
  // The second connection's first popup shows 299 again, so the countdown restarts instead of
  // going on from 1.
  EXPECT_EQ(host.popups.front(), lang.TipsMain(25) + core::SecondsToHHMMSS(299) + lang.TipsMain(26));
}

TEST_F(PlanTest, DayAndMonthLimitsCountTheRunningConnection) {
  struct Case {
    const char* on;
    const char* limitValue;
    const char* limit;
    std::function<void(MeterCore&)> used;
    int sound;
    const char* reachedAt;  // phone time of the tick that reaches the limit
  };
  // Worked cases: a day limit of 00:02 with 60 s already used is reached at phone time 00:01:00; a
  // month limit of 00:03 with 2 minutes used is also reached at 00:01:00; a month fee limit of 7
  // with 3 + 4 already spent is reached in the first tick, at 00:00:00.
  const Case cases[] = {
      {"chkDaytime", "edtodaytime", "00:02", [](MeterCore& m) { m.EditAccounts().DayForTest(0).seconds = 60; },
       kSoundDayLimit, "00:01:00"},
      {"chkmonthtime", "edmonthtime", "00:03",
       [](MeterCore& m) { m.EditAccounts().SlotForTest(0).monthPhoneMinutes = 2; }, kSoundMonthLimit, "00:01:00"},
      {"chkMonthFee", "edmonthfee", "7",
       [](MeterCore& m) {
         m.EditAccounts().SlotForTest(0).monthPhoneFee = 3;
         m.EditAccounts().SlotForTest(0).monthNetFee = 4;
       },
       kSoundMonthLimit, "00:00:00"},
  };
  planBool("chkwarning", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    planBool(c.on, true);
    planText(c.limitValue, c.limit);
    reloadPlan();
    // The case's usage is set after reloadPlan and before dialing, so only the running connection
    // adds to it.
    c.used(*meter);
    dialConnected();
    // The sound count before dialing is the baseline, so sounds from an earlier case are not taken
    // as this case's.
    const int sounds = host.soundCount(c.sound);
    std::string reachedAt;
    for (int i = 0; i < 70 && reachedAt.empty(); ++i) {
      tick();
      if (host.soundCount(c.sound) > sounds) reachedAt = meter->Display().Texts.PhoneTimeText;
    }
    EXPECT_EQ(reachedAt, c.reachedAt);
    dialer->sbnhangupClick();
    tick();
    settle();
    // Clearing this case's switch keeps its limit from acting in the next case.
    planBool(c.on, false);
  }
}

TEST_F(PlanTest, TimeLimitedWindows) {
  planBool("chkTimeLimitedPlan", true);
  reloadPlan();
  const std::string key = std::string(kDialAccount) + "\\TimeLimited";
  // No key: nothing is allowed, and the key is made for the configuration.
  EXPECT_FALSE(guard->CheckTimeLimitedPlan(kDialAccount, core::EncodeTime(9, 0, 0)));
  EXPECT_TRUE(core::RegKey::root(key).isOpen());
  // An empty key allows every time.
  EXPECT_TRUE(guard->CheckTimeLimitedPlan(kDialAccount, core::EncodeTime(3, 0, 0)));
  {
    core::RegKey w = core::RegKey::root(key, true);
    w.setText("08:00:00", "12:00:00");
    w.setText("14:00:00", "18:00:00");
    // The value named bad opens no window: 19:00:00 below is still refused.
    w.setText("bad", "20:00:00");
  }
  struct Case {
    double time;
    bool allowed;
  };
  // Both window ends pass: 08:00:00 and 12:00:00 are allowed, 12:00:01 is not. Half a second past
  // 18:00:00 is still allowed, and the gap 12:00:01 to 13:59:59 is refused.
  const Case cases[] = {{core::EncodeTime(7, 59, 59), false}, {core::EncodeTime(8, 0, 0), true},
                        {core::EncodeTime(12, 0, 0), true},   {core::EncodeTime(12, 0, 1), false},
                        {core::EncodeTime(13, 0, 0), false},  {core::EncodeTime(18, 0, 0, 500), true},
                        {core::EncodeTime(19, 0, 0), false}};
  for (const Case& c : cases)
    EXPECT_EQ(guard->CheckTimeLimitedPlan(kDialAccount, c.time), c.allowed) << core::TimeToHMSText(c.time);

  // A connection still up after the window closes is hung up.
  clock.set(EncodeDateTime(2024, 3, 9, 11, 59, 57));
  // The connection is metered at 11:59:58. Two ticks reach 12:00:00, still inside the window, and
  // the tick at 12:00:01 hangs it up with TipsMain(27).
  const HRASCONN h = foreignConnection();  // 11:59:58
  tick(2);                                 // 12:00:00
  EXPECT_TRUE(ras.isLive(h));
  tick();  // 12:00:01
  EXPECT_FALSE(ras.isLive(h));
  EXPECT_EQ(host.popups.back(), lang.TipsMain(27));

  // Switched off, the windows do not matter.
  planBool("chkTimeLimitedPlan", false);
  reloadPlan();
  EXPECT_TRUE(guard->CheckTimeLimitedPlan(kDialAccount, core::EncodeTime(13, 0, 0)));
}

TEST_F(PlanTest, IdleWarningBlinksFromSecond105AndHangsUpAt120) {
  planBool("chkIdlesse", true);
  planText("meIdlesse", "120");
  reloadPlan();
  const HRASCONN h = foreignConnection();
  std::vector<int> blinks;
  int hungAt = -1;
  for (int i = 0; i < 130 && hungAt < 0; ++i) {
    const std::size_t before = host.trays.size();
    tick();
    // A tick that put tray image 3 counts as one blink, recorded with the idle seconds at that
    // moment.
    if (traysWithImage(3, before) > 0) blinks.push_back(meter->Traffic().IdleSeconds);
    if (!ras.isLive(h)) hungAt = meter->Traffic().IdleSeconds;
  }
  // The warning covers the last 15 of the 120 idle seconds and blinks every other second, from 105
  // to 119. The hang-up comes at 120.
  EXPECT_EQ(blinks, (std::vector<int>{105, 107, 109, 111, 113, 115, 117, 119}));
  EXPECT_EQ(hungAt, 120);
  EXPECT_EQ(view.caption, lang.Label(47));
  EXPECT_EQ(host.soundCount(kSoundAutoHangup), 1);
  // An idle hang-up arms no redial either.
  EXPECT_FALSE(meter->Dial().RedialPending);
}

TEST_F(PlanTest, DialingBanHangsUpEveryListedConnection) {
  planBool("chkUnDial", false);
  reloadPlan();
  // With chkUnDial cleared, a connection that appears is hung up in its first metered tick, and
  // label 43 appears as both the caption and the popup.
  const HRASCONN h = ras.addConnection("Sim");
  tick();
  EXPECT_FALSE(ras.isLive(h));
  EXPECT_EQ(view.caption, lang.Label(43));
  EXPECT_EQ(host.popups.back(), lang.Label(43));
  EXPECT_EQ(host.soundCount(kSoundAutoHangup), 1);
}

TEST_F(PlanTest, KeepAliveFetchesTheSiteAfterLongIdle) {
  planBool("chkReConnect", true);
  planText("meReConnect", "30");
  planText("SiteOnLine", " example.org ");
  reloadPlan();
  foreignConnection();
  while (meter->Traffic().IdleSeconds < 29) tick();
  EXPECT_TRUE(keepAlive.empty());
  tick();
  ASSERT_EQ(keepAlive.size(), 1u);
  EXPECT_EQ(keepAlive[0], "http://example.org");
  EXPECT_EQ(meter->Display().Texts.LanStatusText, lang.Label(1));
  EXPECT_EQ(host.trays.back(), std::make_pair(7, lang.Label(1)));
  EXPECT_EQ(KeepAliveUrl("HTTP://Example.org/x"), "HTTP://Example.org/x");
  EXPECT_EQ(KeepAliveUrl("http://a"), "http://a");
}

TEST_F(PlanTest, ReminderEveryMeMentionMinutesPlusOneSecond) {
  planBool("chkMention", true);
  planText("meMention", "1");
  reloadPlan();
  foreignConnection();
  const std::string reminderStart = lang.Label(36) + "\r" + lang.Label(37);
  auto reminders = [&] {
    int n = 0;
    // rfind from position 0 only tests for the prefix, because each reminder ends with the
    // changing times.
    for (const auto& p : host.popups) n += p.rfind(reminderStart, 0) == 0;
    return n;
  };
  tick(60);
  // With meMention 1 the period is 60 + 1 seconds. The second 61 ticks give the second reminder.
  EXPECT_EQ(reminders(), 1);  // in the 61st tick of the connection
  tick(61);
  EXPECT_EQ(reminders(), 2);
  // Full reminder text: the two labels, the phone time, a carriage return, label 38 and the net
  // time.
  EXPECT_EQ(host.popups.back(), reminderStart + meter->Display().Texts.PhoneTimeText + "\r" + lang.Label(38) +
                                    meter->Display().Texts.NetTimeText);
}

TEST_F(PlanTest, SoundsFollowTheAccountsSoundKey) {
  {
    core::RegKey s = core::RegKey::root(std::string(kDialAccount) + "\\Sound", true);
    s.setBoolean("chkon", true);
    s.setText("on", "sound\\on.wav");
    s.setBoolean("chkoff", false);
    s.setText("off", "sound\\off.wav");
    s.setBoolean("chkMonExpire", true);
  }
  guard->Play(kSoundConnected);
  guard->Play(kSoundEnded);
  guard->Play(kSoundMonthLimit);  // no file value: the shipped sound
  guard->Play(0);
  guard->Play(10);
  // Only the switched-on sound with a file value plays its file. The month-limit sound has no file
  // value, so it falls back to dycs.wav. The switched-off end sound and the numbers 0 and 10 play
  // nothing.
  EXPECT_EQ(played, (std::vector<std::string>{"sound\\on.wav", "sound\\dycs.wav"}));
  // The connection-up actions play sound 1.
  played.clear();
  dialConnected();
  // Going online plays the connected sound once, from the account's on value.
  EXPECT_EQ(played, (std::vector<std::string>{"sound\\on.wav"}));
  EXPECT_STREQ(SoundSwitchName(9), "chkMonExpire");
  EXPECT_STREQ(SoundFileName(5), "idlesound");
}

}  // namespace
}  // namespace tarrivo::monitor::testing
