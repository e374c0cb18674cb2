/*
 * Checks the pricing of connection records. ConvertRecord copies a record into a fee item and
 * resets its charges and marks. PriceRecord then fills in the phone and network charges from an
 * account tariff and adds them to the month's running totals of one account slot. The fixture
 * keeps those totals, the holiday and special lists and the package-exhausted flag across calls
 * within a test, so cases reset them where they must be independent. The later tests cover the
 * helpers behind the price: the mark chosen from result flags, rounding to a unit, holiday lookup,
 * window overlap and trimming rest days off a connection's ends.
 */
#include "core/pricing/netfee.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/pricing/phonefee.h"
#include "core/text/pub.h"
#include "feetest_util.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using namespace feetest;

// price() always runs ConvertRecord before PriceRecord, so the item starts from the record with
// its charges and marks reset. It charges account slot 0 of the fixture's accounts.
class NetFeeTest : public tarrivo::testing::TarrivoTest {
 protected:
  // Prices with the restore flag clear, account slot 0.
  TFeeItem price(const TFeeRecord& r, const TAccountTariff& t, bool restore = false) {
    TFeeItem item;
    ConvertRecord(r, item);
    PriceRecord(r, 0, item, restore, t, specials, holidays, exhausted, accounts);
    return item;
  }
  // Month totals per account slot, which PriceRecord adds to unless restore is set. Tests replace
  // the whole list between cases so that each case starts from zero.
  TAccountList accounts;
  THolidayList holidays;
  TSpecialList specials;
  // Set by PriceRecord once the month passes every switched-on package's hours, and read again on
  // the next call. Independent cases reset it along with accounts.
  bool exhausted = false;
};

TEST_F(NetFeeTest, WorkedExampleSixtyOneMinutesTenSecondsCostsThreeTen) {
  // 10:00 to 11:01:10 is 3670 seconds. Rounded up to 62 started minutes, that is 3720 seconds, and
  // at 0.05 a minute it is 3.10. The same figures are added to slot 0's month.
  const TFeeRecord r = netRecord(Wed(), T(10, 0), Wed(), T(11, 1, 10));
  const TFeeItem item = price(r, plainTariff());
  EXPECT_NEAR(static_cast<double>(item.netFee), 3.10, 1e-12);
  EXPECT_EQ(cents(item.netFee), 310);
  EXPECT_EQ(item.netSeconds, 3720);  // 62 minutes
  EXPECT_EQ(accounts.slot[0].monthNetSeconds, 3720);
  EXPECT_NEAR(static_cast<double>(accounts.slot[0].monthNetFee), 3.10, 1e-12);
  EXPECT_EQ(item.netMark, kNetMarkOrdinary);
  EXPECT_EQ(item.totalFee, item.phoneFee + item.netFee);
}

TEST_F(NetFeeTest, FirstPeriodCoversThreeMinutesThenChargesByUnit) {
  TAccountTariff t = plainTariff();
  t.netFirstPeriodOn = true;
  t.netFirstPeriodRate = 0.2L;
  struct Case {
    int seconds;
    long double fee;
    int charged;
    int total;
  };
  // 3.00 per hour: one started minute costs 0.05.
  const Case cases[] = {
      {180, 0.2L, 180, 180},  // first period alone; whole minutes into the total
      {100, 0.2L, 120, 120},  // rounded up to whole minutes
      {181, 0.25L, 60, 60},   // 1 second after the first period, rounded to a minute
      {300, 0.3L, 120, 120},
  };
  for (const Case& c : cases) {
    // A fresh account list makes each case's month total equal to that one record's charged
    // seconds.
    accounts = TAccountList{};
    const TFeeRecord r = netRecord(Wed(), T(10, 0), Wed(), T(10, 0) + SecondsToDays(c.seconds));
    const TFeeItem item = price(r, t);
    EXPECT_NEAR(static_cast<double>(item.netFee), static_cast<double>(c.fee), 1e-12) << c.seconds;
    // Within the first period, netSeconds is the duration rounded up to whole minutes. Past it,
    // only the seconds beyond 180 are rounded and charged: 300 s leaves 120 s, which is two
    // minutes, so the fee is 0.20 + 0.10.
    EXPECT_EQ(item.netSeconds, c.charged) << c.seconds;
    EXPECT_EQ(accounts.slot[0].monthNetSeconds, c.total) << c.seconds;
    // The month's net fee holds every record's charge, the short ones too.
    EXPECT_NEAR(static_cast<double>(accounts.slot[0].monthNetFee), static_cast<double>(c.fee), 1e-12) << c.seconds;
  }
}

TEST_F(NetFeeTest, FirstPeriodShiftWrapsAfterMidnightLikeTheStoredRule) {
  // Online 23:58:30 with the first period on: charging starts at 00:01:31
  // of the next day (86310 + 180 - 86399 = 91 seconds after midnight).
  TAccountTariff t = plainTariff();
  t.netFirstPeriodOn = true;
  t.netUnitKind = kUnitSeconds;
  t.netUnitCount = 3600;
  const TFeeRecord r = netRecord(Wed(), T(23, 58, 30), Wed() + 1, T(0, 10, 0));
  // With the unit kind set to seconds nothing is rounded, so the result shows the shift exactly.
  // Offline at 00:10:00 is 600 seconds after midnight, less the 91 seconds.
  const TFeeItem item = price(r, t);
  EXPECT_EQ(item.netSeconds, 600 - 91);
}

TEST_F(NetFeeTest, ExtraWindowsCountTheHolidayPassAndEachWindow) {
  // 22:00 to 02:00 on weekdays with an extra window 00:00-07:00 at 50 %: the
  // holiday pass counts 22:00-00:00 (start date 00:00 to end date 00:00) and
  // the window (start date 00:00 to end date 07:00) all four hours.
  const TDateTime d = Wed();
  EXPECT_EQ(WindowSeconds(holidays, true, 0, 0, T(22, 0), T(2, 0), d + 1, d), 7200);
  EXPECT_EQ(WindowSeconds(holidays, false, T(0, 0), T(7, 0), T(22, 0), T(2, 0), d + 1, d), 14400);

  TAccountTariff t = plainTariff();
  t.netHoliday = true;
  t.netPayPercent = 50;
  t.netWindows.count = 1;
  t.netWindows.start[0] = T(0, 0);
  t.netWindows.end[0] = T(7, 0);
  t.netWindows.payPercent[0] = 50;
  const TFeeItem item = price(netRecord(d, T(22, 0), d + 1, T(2, 0)), t);
  // B - D + W = 14400 - (7200 + 14400) + (3600 + 7200) = 3600 seconds at 3.00 per hour.
  EXPECT_EQ(cents(item.netFee), 300);
  EXPECT_EQ(item.netMark, kNetMarkDiscount);
}

TEST_F(NetFeeTest, OverlappingWindowsNeverMakeTheFeeNegative) {
  TAccountTariff t = plainTariff();
  t.netWindows.count = 2;
  t.netWindows.start[0] = T(0, 0);
  t.netWindows.end[0] = T(7, 0);
  t.netWindows.payPercent[0] = 0;
  t.netWindows.start[1] = T(6, 0);
  t.netWindows.end[1] = T(8, 0);
  t.netWindows.payPercent[1] = 0;
  // The hour 06:00 to 07:00 lies in both free windows. By the formula above, B - D + W is 3600 -
  // 7200 + 0, which is below zero, yet the fee comes out 0.
  const TFeeItem item = price(netRecord(Wed(), T(6, 0), Wed(), T(7, 0)), t);
  EXPECT_EQ(item.netFee, 0.0L);
  EXPECT_EQ(item.netMark, kNetMarkDiscount);
}

TEST_F(NetFeeTest, TwentyOneWindowsEachWithItsOwnPercent) {
  TAccountTariff t = plainTariff();
  t.netUnitKind = kUnitSeconds;
  t.netUnitCount = 3600;
  t.netWindows.count = kMaxDiscountWindows;
  for (int i = 0; i < kMaxDiscountWindows; ++i) {
    t.netWindows.start[i] = T(i, 0);
    t.netWindows.end[i] = T(i, 30);
    t.netWindows.payPercent[i] = i % 2 == 0 ? 0 : 100;
  }
  // 00:00-05:00: windows 0..4 each cover 30 minutes; 0, 2, 4 are free.
  const TFeeItem item = price(netRecord(Wed(), T(0, 0), Wed(), T(5, 0)), t);
  // Five hours at 3.00 an hour is 1500 cents. Each free half hour takes 150 off, while windows 1
  // and 3 at 100 % leave their halves at the full rate.
  EXPECT_EQ(cents(item.netFee), 1500 - 3 * 150);
}

TEST_F(NetFeeTest, MainWindowNeedsTheHolidaySwitchNightWindowIsFree) {
  TAccountTariff t = plainTariff();
  t.netPayPercent = 50;
  // Holiday switch on: on a Saturday the whole connection is discounted.
  t.netHoliday = true;
  TFeeItem item = price(netRecord(Sat(), T(10, 0), Sat(), T(11, 0)), t);
  // Saturday counts as a rest day under the holiday switch, so the whole hour is paid at 50 %,
  // which is 150 cents.
  EXPECT_EQ(cents(item.netFee), 150);
  EXPECT_EQ(item.netMark, kNetMarkDiscount);
  // Holiday switch off, night on: the night hours cost nothing here.
  t.netHoliday = false;
  t.nightOn = true;
  t.nightStart = T(23, 0);
  t.nightEnd = T(7, 0);
  item = price(netRecord(Wed(), T(22, 0), Wed() + 1, T(0, 0)), t);
  // Of the two hours, only 22:00 to 23:00 is paid: 300 cents.
  EXPECT_EQ(cents(item.netFee), 300);
  EXPECT_EQ(item.netMark, kNetMarkDiscount);
}

TEST_F(NetFeeTest, OverTimeRateFromTheThreshold) {
  TAccountTariff t = plainTariff();
  t.netOverTimeOn = true;
  t.netThreshold = 60;  // minutes
  t.netRate2 = 6;
  // The record that brings the month to the threshold is charged over time.
  TFeeItem item = price(netRecord(Wed(), T(10, 0), Wed(), T(10, 59)), t);
  // 59 minutes at 3.00 an hour keeps the month below the 60-minute threshold, so the ordinary rate
  // applies.
  EXPECT_EQ(cents(item.netFee), 295);
  EXPECT_EQ(item.netMark, kNetMarkOrdinary);
  item = price(netRecord(Wed(), T(11, 0), Wed(), T(11, 1)), t);
  // This minute takes the month to 60, so it is priced at netRate2: one minute at 6.00 an hour is
  // 10 cents.
  EXPECT_EQ(cents(item.netFee), 10);
  EXPECT_EQ(item.netMark, kNetMarkOverTime);
}

TEST_F(NetFeeTest, UnitKindsAndCountsGiveThePricePerSecond) {
  struct Case {
    int kind;
    int count;
    long double rate;
    int seconds;
    long long cents;
  };
  const Case cases[] = {
      {kUnitHours, 1, 3, 61, 300},       // one started hour
      {kUnitHours, 2, 3, 3601, 300},     // two hours billed at 1.50 per hour
      {kUnitMinutes, 1, 0.05L, 61, 10},  // two started minutes
      {kUnitMinutes, 0, 0.05L, 30, 5},   // a count of 0 counts as 1
      {kUnitSeconds, 10, 0.01L, 100, 10},
  };
  for (const Case& c : cases) {
    accounts = TAccountList{};
    TAccountTariff t = plainTariff();
    t.netUnitKind = c.kind;
    t.netUnitCount = c.count;
    t.netRate = c.rate;
    const TFeeItem item = price(netRecord(Wed(), T(10, 0), Wed(), T(10, 0) + SecondsToDays(c.seconds)), t);
    // The rate is per unit of count kinds, and the duration is rounded up to whole units. So 3601
    // s becomes one two-hour unit at 3.00, and 100 s with ten-second units is ten units at 0.01.
    EXPECT_EQ(cents(item.netFee), c.cents) << c.kind << "/" << c.count << "/" << c.seconds;
  }
}

TEST_F(NetFeeTest, CapAndFreeNet) {
  TAccountTariff t = plainTariff();
  t.capOn = true;
  TFeeItem item = price(netRecord(Wed(), T(10, 0), Wed(), T(11, 0)), t);
  EXPECT_EQ(item.netFee, 0.0L);
  EXPECT_EQ(item.netMark, kNetMarkCap);

  accounts = TAccountList{};
  t = plainTariff();
  t.freeNet = true;
  TFeeRecord r = netRecord(Wed(), T(10, 0), Wed(), T(11, 0));
  r.bytesReceived = 3000000;
  // Free network time costs nothing but is still counted: 3,000,000 bytes add 3000 to
  // monthTraffic, which counts thousands of bytes.
  item = price(r, t);
  EXPECT_EQ(item.netFee, 0.0L);
  EXPECT_EQ(item.netSeconds, 3600);
  EXPECT_EQ(accounts.slot[0].monthNetSeconds, 3600);
  EXPECT_EQ(accounts.slot[0].monthTraffic, 3000);
  EXPECT_EQ(accounts.slot[0].monthNetFee, 0.0L);
}

TEST_F(NetFeeTest, MonthlyPackagesShareExhaustAndKeepTheMinimum) {
  TAccountTariff t = plainTariff();
  t.monthPackageOn = true;
  t.packageOn = {true, false, false};
  t.packageHours = {15, 50, 100};
  t.packageFee = {30, 110, 200};
  const TFeeRecord hour = netRecord(Wed(), T(10, 0), Wed(), T(11, 0));

  // Within the hours: the share of the package fee (30 / 15 h per hour).
  TFeeItem item = price(hour, t);
  // A fee of 30 over 15 hours is 2.00 an hour, so the hour costs 200 cents.
  EXPECT_EQ(cents(item.netFee), 200);
  EXPECT_EQ(item.netMark, kNetMarkPackage);
  EXPECT_FALSE(exhausted);

  // The minimum switch keeps the rate fee while the month is below it.
  accounts = TAccountList{};
  t.minimumOn = true;
  item = price(hour, t);
  EXPECT_EQ(cents(item.netFee), 300);
  EXPECT_EQ(item.netMark, kNetMarkPackage);
  t.minimumOn = false;

  // The first record past the hours still pays the share and sets the flag;
  // the next pays the rate fee.
  accounts = TAccountList{};
  accounts.slot[0].monthNetSeconds = 15 * 3600;
  item = price(hour, t);
  EXPECT_EQ(cents(item.netFee), 200);
  EXPECT_TRUE(exhausted);
  EXPECT_EQ(item.netMark, kNetMarkPackageExhausted);
  item = price(hour, t);
  EXPECT_EQ(cents(item.netFee), 300);
  EXPECT_EQ(item.netMark, kNetMarkPackageExhausted);

  // Counting by minutes bills started minutes.
  accounts = TAccountList{};
  exhausted = false;
  t.countBySeconds = false;
  item = price(netRecord(Wed(), T(10, 0), Wed(), T(10, 0, 30)), t);
  // 30 seconds becomes one started minute, charged at 30 over 900 minutes.
  EXPECT_EQ(item.netSeconds, 60);
  EXPECT_NEAR(static_cast<double>(item.netFee), 30.0 / (15 * 60), 1e-12);
}

TEST_F(NetFeeTest, ExhaustedFlagBeforeARecordGivesTheRateFeeAndMark81) {
  TAccountTariff t = plainTariff();
  t.monthPackageOn = true;
  t.packageOn = {true, false, false};
  accounts.slot[0].monthNetSeconds = 20 * 3600;
  exhausted = true;
  const TFeeItem item = price(netRecord(Wed(), T(10, 0), Wed(), T(11, 0)), t);
  // With exhausted already true on entry, the hour goes straight to the 3.00 rate fee.
  EXPECT_EQ(cents(item.netFee), 300);
  EXPECT_EQ(item.netMark, kNetMarkPackageExhausted);
}

TEST_F(NetFeeTest, SmallestCoveringPackageDecides) {
  TAccountTariff t = plainTariff();
  t.monthPackageOn = true;
  t.packageOn = {true, true, true};
  t.packageHours = {15, 50, 100};
  t.packageFee = {30, 110, 200};
  accounts.slot[0].monthNetSeconds = 20 * 3600;  // past 15 h, within 50 h
  const TFeeItem item = price(netRecord(Wed(), T(10, 0), Wed(), T(11, 0)), t);
  // The 50-hour package covers the month and decides (110 / 50 h per hour);
  // the exceeded 15-hour package does not take over.
  EXPECT_EQ(cents(item.netFee), 220);
  EXPECT_FALSE(exhausted);
  EXPECT_EQ(item.netMark, kNetMarkPackage);
  // Past every package: the largest one's share once, then the rate fee.
  accounts.slot[0].monthNetSeconds = 100 * 3600;
  // At 100 hours, the 100-hour package's share applies once: 200 over 100 hours is 2.00 for the
  // hour, and the call sets exhausted.
  EXPECT_EQ(cents(price(netRecord(Wed(), T(10, 0), Wed(), T(11, 0)), t).netFee), 200);
  EXPECT_TRUE(exhausted);
  const TFeeItem after = price(netRecord(Wed(), T(12, 0), Wed(), T(13, 0)), t);
  EXPECT_EQ(cents(after.netFee), 300);
  EXPECT_EQ(after.netMark, kNetMarkPackageExhausted);
}

struct TrafficCase {
  const char* what;
  std::int32_t monthBefore;  // units of 1000 bytes
  std::int32_t bytes;
  // Copied into fluxTierOn[0]; 1 switches the single tier on.
  long double tierOn;
  long double fee;
  std::int32_t mark;
  long double monthNetFeeAfter;  // from 10.00 before
};

// The base covers 900 MB for 75, billed by started megabyte at 75/900 while the month is inside
// it; 2.5 MB becomes 3. The single tier prices each megabyte from 0 to 100 MB past the base at
// 0.50, and nothing is charged beyond it. A record wholly inside the base leaves the month's net
// fee at the base fee 75, while a crossing record adds both parts to the month.
TEST_F(NetFeeTest, TrafficTariffBaseAllowanceAndTiers) {
  const TrafficCase cases[] = {
      // 899.5 MB + 1.2 MB crosses the 900 MB base: t = 2, crossing = 1.
      {"crossing", 899500, 1200000, 1, 75.0L / 900 * 1 + 1 * 0.5L, kNetMarkOrdinary, 10 + 75.0L / 900 + 0.5L},
      {"crossing, tier off", 899500, 1200000, 0, 75.0L / 900 * 1, kNetMarkOrdinary, 10},
      {"within base", 100000, 2500000, 1, 75.0L / 900 * 3, kNetMarkWithinBase, 75},
      {"over base", 950000, 2000000, 1, 2 * 0.5L, kNetMarkOrdinary, 11},
      {"over base, tier off", 950000, 2000000, 0, 0, kNetMarkOrdinary, 10},
      {"beyond every tier", 1100000, 2000000, 1, 0, kNetMarkOrdinary, 10},
  };
  for (const TrafficCase& c : cases) {
    TAccountTariff t = plainTariff();
    t.fluxOn = true;
    t.fluxBaseAmount = 900;
    t.fluxBaseFee = 75;
    t.fluxTierCount = 1;
    t.fluxTierOn[0] = c.tierOn;
    t.fluxTierFrom[0] = 0;
    t.fluxTierTo[0] = 100;
    t.fluxTierPrice[0] = 0.5L;
    accounts = TAccountList{};
    accounts.slot[0].monthTraffic = c.monthBefore;
    accounts.slot[0].monthNetFee = 10;
    TFeeRecord r = netRecord(Wed(), T(10, 0), Wed(), T(11, 0));
    // The bytes are split between both directions so the month's traffic is seen to count their
    // sum.
    r.bytesReceived = c.bytes - 100000;
    r.bytesSent = 100000;
    const TFeeItem item = price(r, t);
    EXPECT_NEAR(static_cast<double>(item.netFee), static_cast<double>(c.fee), 1e-12) << c.what;
    EXPECT_EQ(item.netMark, c.mark) << c.what;
    EXPECT_EQ(item.netSeconds, 0) << c.what;  // the time tariff is skipped
    EXPECT_EQ(accounts.slot[0].monthNetSeconds, 0) << c.what;
    EXPECT_EQ(accounts.slot[0].monthTraffic, c.monthBefore + c.bytes / 1000) << c.what;
    EXPECT_NEAR(static_cast<double>(accounts.slot[0].monthNetFee), static_cast<double>(c.monthNetFeeAfter), 1e-12)
        << c.what;
  }
}

TEST_F(NetFeeTest, TrafficTariffWithoutAllowanceDoesNotDivideByZero) {
  TAccountTariff t = plainTariff();
  t.fluxOn = true;
  t.fluxBaseAmount = 0;
  TFeeRecord r = netRecord(Wed(), T(10, 0), Wed(), T(11, 0));
  r.bytesReceived = 2000000;
  const TFeeItem item = price(r, t);
  EXPECT_TRUE(std::isfinite(static_cast<double>(item.netFee)));
  EXPECT_EQ(item.netFee, 0.0L);
}

TEST_F(NetFeeTest, RestoreFlagLeavesAllFiveRunningTotals) {
  TAccountTariff t = plainTariff();
  t.phoneRate = 0.09L;
  t.firstPeriodOn = true;
  t.firstPeriodRate = 0.2L;
  TFeeRecord r = netRecord(Wed(), T(10, 0), Wed(), T(10, 45));
  r.bytesReceived = 4000000;
  r.bytesSent = 1000000;

  accounts.slot[2].monthPhoneFee = 1.5L;
  accounts.slot[2].monthNetFee = 7.25L;
  accounts.slot[2].monthPhoneMinutes = 120;
  accounts.slot[2].monthNetSeconds = 7200;
  accounts.slot[2].monthTraffic = 30000;
  const TAccountList before = accounts;

  TFeeItem restored;
  ConvertRecord(r, restored);
  // With restore set, the item is priced in full but slot 2's totals stay as they were. The
  // committed call below therefore starts from the same month, which is why its totalFee can
  // match.
  PriceRecord(r, 2, restored, true, t, specials, holidays, exhausted, accounts);
  EXPECT_EQ(accounts.slot[2].monthPhoneFee, before.slot[2].monthPhoneFee);
  EXPECT_EQ(accounts.slot[2].monthNetFee, before.slot[2].monthNetFee);
  EXPECT_EQ(accounts.slot[2].monthPhoneMinutes, before.slot[2].monthPhoneMinutes);
  EXPECT_EQ(accounts.slot[2].monthNetSeconds, before.slot[2].monthNetSeconds);
  EXPECT_EQ(accounts.slot[2].monthTraffic, before.slot[2].monthTraffic);

  // Without the flag every one of the five moves, and the item is the same.
  TFeeItem committed;
  ConvertRecord(r, committed);
  PriceRecord(r, 2, committed, false, t, specials, holidays, exhausted, accounts);
  EXPECT_NE(accounts.slot[2].monthPhoneFee, before.slot[2].monthPhoneFee);
  EXPECT_NE(accounts.slot[2].monthNetFee, before.slot[2].monthNetFee);
  EXPECT_NE(accounts.slot[2].monthPhoneMinutes, before.slot[2].monthPhoneMinutes);
  EXPECT_NE(accounts.slot[2].monthNetSeconds, before.slot[2].monthNetSeconds);
  EXPECT_NE(accounts.slot[2].monthTraffic, before.slot[2].monthTraffic);
  EXPECT_EQ(committed.totalFee, restored.totalFee);
  EXPECT_GT(restored.phoneFee, 0.0L);
  EXPECT_GT(restored.netFee, 0.0L);
  // Other slots are untouched.
  EXPECT_EQ(accounts.slot[0].monthNetSeconds, 0);
}

TEST_F(NetFeeTest, LineSpeedMarkersSteerThePricing) {
  TAccountTariff t = plainTariff();
  t.phoneRate = 0.09L;
  const TFeeRecord base = netRecord(Wed(), T(10, 0), Wed(), T(11, 0));

  // Settled network part: no telephone charge, the month's phone minutes reset.
  accounts.slot[0].monthPhoneMinutes = 50;
  TFeeRecord r = base;
  r.lineSpeed = kLineSettledNet;
  TFeeItem item = price(r, t);
  EXPECT_EQ(item.phoneFee, 0.0L);
  EXPECT_EQ(accounts.slot[0].monthPhoneMinutes, 0);
  EXPECT_EQ(cents(item.netFee), 300);

  // The network charge alone (-1001): the same network charge as the
  // connection's own, no telephone charge.
  accounts = TAccountList{};
  r.lineSpeed = kLineNetOnly;
  item = price(r, t);
  EXPECT_EQ(cents(item.netFee), 300);
  EXPECT_EQ(item.phoneFee, 0.0L);
  EXPECT_EQ(item.totalFee, item.netFee);
  EXPECT_EQ(cents(accounts.slot[0].monthNetFee), 300);

  // A telephone call is priced as a call.
  accounts = TAccountList{};
  r.lineSpeed = kLinePhoneCall;
  r.accountName = "88886666";
  item = price(r, t);
  // A telephone-call record is priced as a local call. It gets the converted mark instead of a
  // network charge, and the month's phone minutes stay at 0.
  EXPECT_EQ(item.lineSpeed, kLineLocal);
  EXPECT_EQ(item.note, "Local Phone");
  EXPECT_EQ(item.netMark, kNetMarkConverted);
  EXPECT_EQ(accounts.slot[0].monthPhoneMinutes, 0);
}

TEST_F(NetFeeTest, StoredTariffWithDefaultsPricesShortAndLongerConnections) {
  // Rate, unit and package switch stored; everything else from the loader's
  // defaults: both first periods on at 0.20, the phone by 3-minute units of
  // 0.11, no package switched on.
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
"Menet"="2.00"
"enCounter"="60"
"cbihour"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"Mephone"="0.11"
"Counter"="3"
[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Month]
"chkmonth"=dword:00000001
)");
  TAccountTariff t;
  LoadAccountTariff("alice[16300]", t, {"alice[16300]"});
  ASSERT_TRUE(t.monthPackageOn);
  struct Case {
    int seconds;
    int phoneMinutes, phoneUnits;
    long double phoneFee;
    int netSeconds;
    long double netFee;
  };
  const Case cases[] = {
      // Inside both first periods: the flat 0.20 each, one three-minute unit,
      // one started minute of network time.
      {14, 3, 1, 0.20L, 60, 0.20L},
      // 20 seconds past them: one phone unit (3 minutes) plus the first
      // period's unit; one network minute at 2.00 per hour; with the package
      // switch on the network time is counted by seconds.
      {200, 6, 2, 0.31L, 20, 0.20L + 2.0L / 60},
  };
  for (const Case& c : cases) {
    accounts = TAccountList{};
    exhausted = false;
    const TFeeRecord r = netRecord(Wed(), T(10, 0), Wed(), T(10, 0) + SecondsToDays(c.seconds));
    // Each case starts a fresh month and clears exhausted, so neither earlier minutes nor the
    // package state affect the split.
    const TFeeItem item = price(r, t);
    EXPECT_EQ(item.phoneMinutes, c.phoneMinutes) << c.seconds;
    EXPECT_EQ(item.phoneUnits, c.phoneUnits) << c.seconds;
    EXPECT_NEAR(static_cast<double>(item.phoneFee), static_cast<double>(c.phoneFee), 1e-12) << c.seconds;
    EXPECT_EQ(item.netSeconds, c.netSeconds) << c.seconds;
    EXPECT_NEAR(static_cast<double>(item.netFee), static_cast<double>(c.netFee), 1e-12) << c.seconds;
    EXPECT_EQ(item.netMark, kNetMarkOrdinary) << c.seconds;
  }
}

TEST_F(NetFeeTest, AccountIndexOutsideTheTableCountsAsZero) {
  const TFeeRecord r = netRecord(Wed(), T(10, 0), Wed(), T(11, 0));
  TFeeItem item;
  ConvertRecord(r, item);
  PriceRecord(r, 99, item, false, plainTariff(), specials, holidays, exhausted, accounts);
  EXPECT_EQ(accounts.slot[0].monthNetSeconds, 3600);
}

TEST(ConvertRecordTest, CopiesTheRecordAndResetsMarks) {
  TFeeRecord r = feetest::netRecord(feetest::Wed(), feetest::T(8, 0), feetest::Wed(), feetest::T(9, 0));
  r.bytesReceived = 11;
  r.bytesSent = 22;
  TFeeItem item;
  item.phoneFee = item.netFee = item.totalFee = 5;
  item.phoneMark = 8;
  item.netMark = 53;
  item.carryAmount = std::numeric_limits<long double>::quiet_NaN();
  // Charges and marks are reset, the NaN carry becomes 0, and the record's fields are copied
  // across.
  ConvertRecord(r, item);
  EXPECT_EQ(item.accountName, r.accountName);
  EXPECT_EQ(item.startDate, r.startDate);
  EXPECT_EQ(item.offlineTime, r.offlineTime);
  EXPECT_EQ(item.bytesReceived, 11);
  EXPECT_EQ(item.bytesSent, 22);
  EXPECT_EQ(item.lineSpeed, r.lineSpeed);
  EXPECT_EQ(item.serverAddress, "10.0.0.1");
  EXPECT_EQ(item.phoneFee + item.netFee + item.totalFee, 0.0L);
  EXPECT_EQ(item.phoneMark, kPhoneMarkOrdinary);
  EXPECT_EQ(item.netMark, kNetMarkConverted);
  EXPECT_EQ(item.carryAmount, 0.0L);

  // A negative carry is reset to 0; a positive one is kept.
  item.carryAmount = -3;
  ConvertRecord(r, item);
  EXPECT_EQ(item.carryAmount, 0.0L);
  item.carryAmount = 4;
  ConvertRecord(r, item);
  EXPECT_EQ(item.carryAmount, 4.0L);

  item.phoneSeconds = -1;  // the reader could not read the record
  ConvertRecord(r, item);
  // A phoneSeconds of -1 on the item makes the conversion write an error entry. The account name
  // becomes error!, and the copied fields are zeroed or emptied.
  EXPECT_EQ(item.accountName, "error!");
  EXPECT_EQ(item.phoneSeconds, 0);
  EXPECT_EQ(item.startDate, 0.0);
  EXPECT_EQ(item.bytesReceived, 0);
  EXPECT_EQ(item.lineSpeed, 0);
  EXPECT_EQ(item.serverAddress, "");
}

// Flags are applied in the order discount, overTime, package, cap, withinBase, and each set flag
// replaces the mark before it: discount 2, over time 3, package 8, cap 9, within base 53.
// Exhausted turns the package mark 8 into 81 but leaves the cap mark alone.
TEST(NetMarkTest, LaterFlagsWin) {
  struct Case {
    TNetFeeResult flags;
    bool exhausted;
    std::int32_t mark;
  };
  auto f = [](bool discount, bool over, bool package, bool cap, bool base) {
    TNetFeeResult r;
    r.discount = discount;
    r.overTime = over;
    r.package = package;
    r.cap = cap;
    r.withinBase = base;
    return r;
  };
  const Case cases[] = {
      {f(false, false, false, false, false), false, 0}, {f(true, false, false, false, false), false, 2},
      {f(true, true, false, false, false), false, 3},   {f(true, true, true, false, false), false, 8},
      {f(true, true, true, false, false), true, 81},    {f(true, true, true, true, false), true, 9},
      {f(true, true, true, true, true), true, 53},      {f(false, false, false, false, true), false, 53},
  };
  for (const Case& c : cases) EXPECT_EQ(NetMarkFor(c.flags, c.exhausted), c.mark);
}

// Kind 0 rounds up to whole hours, kind 1 to whole minutes, and kind 2 leaves seconds as they are.
// An input of 0 stays 0.
TEST(RoundToUnitTest, RoundsUpToTheUnit) {
  struct Case {
    long long seconds;
    int kind;
    long long rounded;
  };
  const Case cases[] = {{0, 0, 0},   {1, 0, 3600}, {3600, 0, 3600}, {3601, 0, 7200}, {59, 1, 60},
                        {60, 1, 60}, {61, 1, 120}, {61, 2, 61},     {0, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundToUnit(c.seconds, c.kind), c.rounded) << c.seconds << "/" << c.kind;
}

// Entries are MMDD text, and xx in either half matches any month or day. One matching entry in the
// list is enough, and an empty entry or empty list matches nothing.
TEST(IsHolidayTest, MonthAndDayOfEachEntry) {
  struct Case {
    THolidayList list;
    int month, day;
    bool holiday;
  };
  const Case cases[] = {
      {{"0501"}, 5, 1, true}, {{"0501"}, 5, 2, false},  {{"1001", "0501"}, 5, 1, true},
      {{"xx01"}, 1, 1, true}, {{"05xx"}, 5, 1, true},   {{""}, 1, 1, false},
      {{}, 5, 1, false},      {{"1225"}, 12, 25, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsHoliday(c.list, EncodeDate(2004, c.month, c.day)), c.holiday) << c.month << "-" << c.day;
}

// The arguments run holidays, holiday switch, window start and end, online and offline time, end
// date and start date. A window that ends before it starts wraps past midnight and counts both its
// evening and its morning part.
TEST(WindowSecondsTest, PlacesTheWindowAndOverlaps) {
  using namespace feetest;
  const THolidayList none;
  const THolidayList mayDay{"0505"};
  const TDateTime d = Wed();
  struct Case {
    const char* what;
    const THolidayList* holidays;
    bool sw;
    TDateTime ws, we, on, off, endDate, startDate;
    long long seconds;
  };
  const Case cases[] = {
      {"same-day window", &none, false, T(8, 0), T(12, 0), T(10, 0), T(13, 0), d, d, 7200},
      {"no overlap", &none, false, T(8, 0), T(9, 0), T(10, 0), T(13, 0), d, d, 0},
      {"evening part of a night window", &none, false, T(21, 0), T(7, 0), T(20, 55), T(21, 5, 30), d, d, 330},
      {"morning part of a night window", &none, false, T(21, 0), T(7, 0), T(6, 0), T(8, 0), d, d, 3600},
      {"night window across midnight", &none, false, T(23, 0), T(7, 0), T(22, 0), T(1, 0), d + 1, d, 7200},
      {"weekday, holiday switch", &none, true, 0, 0, T(10, 0), T(11, 0), d, d, 0},
      {"Saturday, holiday switch", &none, true, 0, 0, T(10, 0), T(11, 0), Sat(), Sat(), 3600},
      {"Saturday, switch off", &none, false, 0, 0, T(10, 0), T(11, 0), Sat(), Sat(), 0},
      {"holiday, holiday switch", &mayDay, true, T(20, 0), T(21, 0), T(10, 0), T(11, 0), EncodeDate(2004, 5, 5),
       EncodeDate(2004, 5, 5), 3600},
      {"Friday into Saturday", &none, true, T(23, 0), T(7, 0), T(22, 0), T(9, 0), Sat(), Sat() - 1, 10 * 3600},
  };
  // Night window 21:00-07:00 and a connection from 20:55 to 21:05:30 overlap from 21:00 to
  // 21:05:30, which is 330 seconds. With the switch on, a rest day or listed holiday counts whole
  // whatever the window: the listed-holiday case gets 3600 from a 20:00-21:00 window the
  // connection never meets. Friday 22:00 to Saturday 09:00 gives 10 hours, from 23:00 to 09:00,
  // not the window's 8 plus Saturday's 9.
  for (const Case& c : cases)
    EXPECT_EQ(WindowSeconds(*c.holidays, c.sw, c.ws, c.we, c.on, c.off, c.endDate, c.startDate), c.seconds) << c.what;
}

// With the switch on, a start on Saturday moves to 00:00 of the next day, and an end on Saturday
// moves back to 23:59 of the day before. A connection inside one Saturday collapses to its end
// time. On weekdays, or with the switch off, all four values stay as they were.
TEST(TrimHolidayEndsTest, CutsRestDaysOffBothEnds) {
  using namespace feetest;
  const THolidayList none;
  struct Case {
    const char* what;
    bool sw;
    TDateTime sd, on, ed, off;
    TDateTime sd2, on2, ed2, off2;
  };
  const TDateTime sat = Sat(), sun = Sat() + 1, mon = Sat() + 2, fri = Sat() - 1;
  const Case cases[] = {
      {"Saturday start", true, sat, T(10, 0), mon, T(9, 0), sun, 0, mon, T(9, 0)},
      {"Saturday end", true, fri, T(20, 0), sat, T(2, 0), fri, T(20, 0), fri, T(23, 59)},
      {"within one Saturday", true, sat, T(10, 0), sat, T(12, 0), sat, T(12, 0), sat, T(12, 0)},
      {"switch off", false, sat, T(10, 0), mon, T(9, 0), sat, T(10, 0), mon, T(9, 0)},
      {"weekdays", true, Wed(), T(10, 0), Wed(), T(12, 0), Wed(), T(10, 0), Wed(), T(12, 0)},
  };
  for (const Case& c : cases) {
    TDateTime sd = c.sd, on = c.on, ed = c.ed, off = c.off;
    TrimHolidayEnds(sd, ed, on, off, c.sw, none);
    EXPECT_EQ(sd, c.sd2) << c.what;
    EXPECT_EQ(ed, c.ed2) << c.what;
    // Only the time of day is compared, so the day part of the trimmed times does not matter.
    EXPECT_EQ(TimeOfDaySeconds(on), TimeOfDaySeconds(c.on2)) << c.what;
    EXPECT_EQ(TimeOfDaySeconds(off), TimeOfDaySeconds(c.off2)) << c.what;
  }
}

}  // namespace
}  // namespace tarrivo::core
