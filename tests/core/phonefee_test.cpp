/*
 * Tests for telephone-line pricing, checked end to end and piece by piece. The first tests load
 * tariffs from imported registry keys and price whole call records through PriceRecord. Later
 * tests build tariffs in code and call ComputeLineCharge directly, which takes the month's running
 * minute total by reference and updates it. The helpers CountUnits and ToMinuteRate are checked on
 * their own, and so are the holiday and special-number lists that LoadSpecialLists fills and the
 * pricing calls then read.
 */
#include "core/pricing/phonefee.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pricing/netfee.h"
#include "core/settings/winreg.h"
#include "feetest_util.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using namespace feetest;

// Fixture whose list members persist across several pricing calls in one test, so account totals
// add up from call to call.
class PhoneFeeTest : public tarrivo::testing::TarrivoTest {
 protected:
  // Converts the record into a fresh item first and then prices it with an empty account tariff,
  // so phone pricing comes only from the imported registry keys.
  TFeeItem priceCall(const TFeeRecord& r) {
    TFeeItem item;
    ConvertRecord(r, item);
    PriceRecord(r, 0, item, false, TAccountTariff{}, specials, holidays, exhausted, accounts);
    return item;
  }
  // A phone tariff without first period, windows or thresholds in reach.
  static TAccountTariff phoneTariff(long double rate = 0.09L, int count = 3, int kind = kUnitMinutes) {
    // The fields set below switch off the first period and the holiday window and count by calls,
    // so each test enables only the rule it checks.
    TAccountTariff t = plainTariff();
    t.phoneRate = rate;
    t.phoneUnitCount = count;
    t.phoneUnitKind = kind;
    t.firstPeriodOn = false;
    t.phoneHoliday = false;
    t.countByCalls = true;
    t.phonePayPercent = 50;
    return t;
  }
  // PriceRecord adds to these slots, so their totals carry over between calls within one test.
  TAccountList accounts;
  THolidayList holidays;
  TSpecialList specials;
  bool exhausted = false;
};

// 20:55:00 to 21:05:30 is 10 min 30 s, which rounds up to 11 started minutes and then to 4
// three-minute units. The part from 21:00 on falls in the 50 % window, so the fee is below the
// full 4 × 0.18 = 0.72.
TEST_F(PhoneFeeTest, WorkedExampleLocalCallAcrossTheDiscountWindowCosts054) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\local]
"fees"="0.18"
"agioRate"="50"
"agioSitem"="21:00"
"agioEitem"="07:00"
"times"="3"
"cblphour"=dword:00000001
"chkFirstCall"=hex:00,00,00,00
)");
  const TFeeItem item = priceCall(callRecord(Wed(), T(20, 55, 0), T(21, 5, 30), "88886666"));
  EXPECT_NEAR(static_cast<double>(item.phoneFee), 0.54, 1e-12);
  EXPECT_EQ(cents(item.phoneFee), 54);
  EXPECT_EQ(item.totalFee, item.phoneFee);
  EXPECT_EQ(item.phoneUnits, 4);
  // Billed minutes are whole units times the unit length: 4 × 3 = 12, while the seconds keep the
  // 11 started minutes.
  EXPECT_EQ(item.phoneMinutes, 12);
  EXPECT_EQ(item.phoneSeconds, 11 * 60);
  EXPECT_EQ(item.phoneMark, kPhoneMarkDiscount);
  EXPECT_EQ(item.lineSpeed, kLineLocal);
  EXPECT_EQ(item.note, "Local Phone");
  // A phone call adds no network charge, so the total equals the phone fee.
  EXPECT_EQ(item.netFee, 0.0L);
}

TEST_F(PhoneFeeTest, LocalCallTariffDefaultsAndFirstCall) {
  // Key absent: created, with the stored defaults (0.18 per 3 minutes,
  // window 00:00-00:00 on weekdays covers nothing).
  TFeeItem item = priceCall(callRecord(Wed(), T(10, 0), T(10, 10), "88886666"));
  // 10 minutes becomes 4 three-minute units at 0.18 each.
  EXPECT_EQ(cents(item.phoneFee), 4 * 18);
  // Pricing with the key absent leaves the key in place.
  EXPECT_TRUE(RegKey::root("local").isOpen());

  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\local]
"fees"="0.18"
"times"="3"
"chkFirstCall"=hex:ff,ff,ff,ff
"FirstCall"="0.11"
)");
  // Busy at most 180 seconds: the flat first-call price, three-minute units.
  item = priceCall(callRecord(Wed(), T(10, 0), T(10, 3), "88886666"));
  EXPECT_EQ(cents(item.phoneFee), 11);
  EXPECT_EQ(item.phoneUnits, 1);
  EXPECT_EQ(item.phoneMinutes, 3);
  // Longer: the rest after the first three minutes, plus the first call.
  item = priceCall(callRecord(Wed(), T(10, 0), T(10, 10), "88886666"));
  // 10 minutes minus the first three leaves 7, which rounds up to 3 units of 0.18, plus 0.11 for
  // the first call.
  EXPECT_EQ(cents(item.phoneFee), 3 * 18 + 11);  // 7 minutes = 3 units
  EXPECT_EQ(item.phoneUnits, 4);
  EXPECT_EQ(item.phoneMinutes, 3 * 3 + 3);
}

TEST_F(PhoneFeeTest, LocalCallToASpecialNumberIsFreeAndMarked) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\SpecDial\SpecDial]
"16300"=""
)");
  // The two markers are stripped from holiday names. No holiday key is imported here, so only the
  // special-number list matters.
  LoadSpecialLists(holidays, specials, "月", "日");
  ASSERT_EQ(specials, TSpecialList{"16300"});
  const TFeeItem item = priceCall(callRecord(Wed(), T(10, 0), T(10, 10), "16300"));
  EXPECT_EQ(item.phoneFee, 0.0L);
  EXPECT_EQ(item.phoneMark, kPhoneMarkDiscount);
  // The call is free, yet the units are still counted: 10 minutes gives 4 units.
  EXPECT_EQ(item.phoneUnits, 4);
  EXPECT_EQ(item.lineSpeed, kLineLocal);
}

// The codes are checked in the order they are stored. "1" is found inside "00441234", so it is
// chosen before "44" is tried.
TEST_F(PhoneFeeTest, InternationalFirstCodeOccurringAnywhereWins) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\country\country]
"1"="美国[8.00]"
"44"="英国[6.00]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\Country\Standard]
"timestart1"="00:00"
"Timestop1"="07:00"
"everyDayAgio"="40"
"timestart2"="21:00"
"Timestop2"="23:59"
"SpecialDayAgio"="20"
"Pwhile"="1"
"cbdphour"=dword:00000001
"ChkHoliday"=hex:00,00,00,00
)");
  // "1" occurs in the middle of the number and comes first.
  TFeeItem item = priceCall(callRecord(Wed(), T(10, 0), T(10, 5), "00441234"));
  EXPECT_EQ(item.note, "美国");
  // 5 minutes at 8.00 per one-minute unit gives 40.00.
  EXPECT_EQ(cents(item.phoneFee), 4000);
  EXPECT_EQ(item.lineSpeed, kLineInternational);
  EXPECT_EQ(item.phoneUnits, 5);
  EXPECT_EQ(item.phoneMinutes, 5);
  EXPECT_EQ(item.phoneMark, kPhoneMarkOrdinary);

  // Window 1 (00:00-07:00, 60 % paid): 5 minutes, 2 of them inside, to a
  // number without a "1": 英国 at 6.00.
  item = priceCall(callRecord(Wed(), T(6, 58), T(7, 3), "00449999"));
  EXPECT_EQ(item.note, "英国");
  // 2 of the 5 minutes fall before 07:00 and are paid at 60 % (agio 40). The other 3 are paid in
  // full.
  EXPECT_NEAR(static_cast<double>(item.phoneFee), (5 - 2 + 2 * 60 / 100.0) * 6.0, 1e-9);
  EXPECT_EQ(item.phoneMark, kPhoneMarkDiscount);

  // No matching code: nothing charged, minutes cleared.
  TFeeItem none;
  // PricePhoneCall is called directly so that a preset minute count can be seen being overwritten.
  ConvertRecord(callRecord(Wed(), T(10, 0), T(10, 5), "0099999"), none);
  none.phoneMinutes = 7;
  PricePhoneCall(callRecord(Wed(), T(10, 0), T(10, 5), "0099999"), none, specials, holidays);
  EXPECT_EQ(none.phoneFee, 0.0L);
  EXPECT_EQ(none.phoneMinutes, 0);
  EXPECT_EQ(none.lineSpeed, kLineInternational);
}

TEST_F(PhoneFeeTest, DomesticCallsByAreaCode) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\0086\Area]
"010"="北京[ .30]"
)");
  // Without the Standard key: the windows run from now to now (nothing
  // discounted on a weekday), unit 1 minute.
  TFeeItem item = priceCall(callRecord(Wed(), T(10, 0), T(10, 3), "01088886666"));
  EXPECT_EQ(item.note, "北京");
  // 3 minutes at 0.30 per minute.
  EXPECT_EQ(cents(item.phoneFee), 90);
  EXPECT_EQ(item.lineSpeed, kLineDomestic);

  // With the stored defaults, window 2 covers whole weekend days for
  // domestic calls (80 % paid from SpecialDayAgio 20).
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\0086\Standard]
)");
  item = priceCall(callRecord(Sat(), T(10, 0), T(10, 10), "01088886666"));
  // An empty Standard key makes the defaults apply, so all 10 Saturday minutes are paid at 80 %.
  EXPECT_NEAR(static_cast<double>(item.phoneFee), (10 - 10 + 10 * 80 / 100.0) * 0.30, 1e-9);
  EXPECT_EQ(item.phoneMark, kPhoneMarkDiscount);

  // No matching code: the minutes stay as they were.
  TFeeItem none;
  const TFeeRecord other = callRecord(Wed(), T(10, 0), T(10, 5), "0755123");
  ConvertRecord(other, none);
  none.phoneMinutes = 7;
  PricePhoneCall(other, none, specials, holidays);
  EXPECT_EQ(none.phoneFee, 0.0L);
  EXPECT_EQ(none.phoneMinutes, 7);
  EXPECT_EQ(none.lineSpeed, kLineDomestic);
}

TEST_F(PhoneFeeTest, LineBusy180SecondsCostsTheFirstPeriodAndOneThreeMinuteUnit) {
  TAccountTariff t = phoneTariff();
  t.firstPeriodOn = true;
  t.firstPeriodRate = 0.2L;
  std::int64_t total = 10;
  // total is the month's minute count before the call. The call adds to it.
  const TLineCharge c = ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 3)), total, t, specials, holidays);
  // Exactly 180 seconds costs only the first-period price, with no unit charge.
  EXPECT_EQ(c.fee, 0.2L);
  EXPECT_EQ(c.units, 1);
  EXPECT_EQ(c.billedMinutes, 3);
  EXPECT_EQ(c.billedSeconds, 180);
  EXPECT_EQ(total, 13);
  EXPECT_FALSE(c.discount);

  // 181 seconds: the rest after three minutes (1 started minute = 1 unit)
  // plus the first period.
  total = 0;
  const TLineCharge d = ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 3, 1)), total, t, specials, holidays);
  // The one extra started minute is one three-minute unit at 0.09, plus the 0.20 first period.
  EXPECT_EQ(cents(d.fee), 9 + 20);
  EXPECT_EQ(d.units, 2);
  EXPECT_EQ(d.billedMinutes, 3 + 3);
  EXPECT_EQ(total, 1);

  // Past midnight the shifted start wraps as stored (23:59:00 + 180 s gives
  // 00:02:01 of the next day); the minutes are those of the duration text
  // recomputed from the shifted start.
  total = 0;
  const TLineCharge e =
      ComputeLineCharge(netRecord(Wed(), T(23, 59), Wed() + 2, T(2, 0, 30)), total, t, specials, holidays);
  // The total and the billed seconds follow the minutes recomputed from the shifted start, not the
  // raw span of the record.
  EXPECT_EQ(TextToMinutesUp(ElapsedText(Wed() + 1, T(0, 2, 1), Wed() + 2, T(2, 0, 30))), 1559);
  EXPECT_EQ(total, 1559);
  EXPECT_EQ(e.billedSeconds, 1559 * 60);
}

TEST_F(PhoneFeeTest, VolumeBandChargesTheWholeCallAtThePayPercent) {
  // Thresholds 15 and 80 hours: from 900 to below 4800 month minutes.
  struct Case {
    std::int32_t before;
    // 20 minutes rounds up to 7 three-minute units, so the full price is 70 cents.
    long long cents;  // 20 minutes = 7 units of 0.10
    bool discount;
  };
  // The discount applies when the month total after the call lies in [900, 4800): 880 + 20 = 900
  // is inside, and 4780 + 20 = 4800 is outside.
  const Case cases[] = {
      {870, 70, false},   // reaches 890
      {880, 35, true},    // reaches 900: 7 x 0.10 x 50 %
      {4770, 35, true},   // reaches 4790
      {4780, 70, false},  // reaches 4800
  };
  const TAccountTariff t = phoneTariff(0.1L);
  ASSERT_EQ(t.phoneThreshold1, 900);
  ASSERT_EQ(t.phoneThreshold2, 4800);
  for (const Case& c : cases) {
    std::int64_t total = c.before;
    const TLineCharge r = ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 20)), total, t, specials, holidays);
    EXPECT_EQ(cents(r.fee), c.cents) << c.before;
    EXPECT_EQ(r.discount, c.discount) << c.before;
    // total grows by the call's 20 minutes whether or not the band applies.
    EXPECT_EQ(total, c.before + 20);
  }
}

TEST_F(PhoneFeeTest, CountingByStartedMinutesUsesThePricePerMinute) {
  TAccountTariff t = phoneTariff();
  std::int64_t total = 0;
  // By calls: 10 minutes = 4 units of 0.09.
  EXPECT_EQ(cents(ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 10)), total, t, specials, holidays).fee),
            36);
  t.countByCalls = false;
  const TLineCharge c = ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 10)), total, t, specials, holidays);
  // Counting by minutes turns 0.09 per 3 minutes into 0.03 per minute, so 10 minutes costs 30
  // cents, billed as 10 one-minute units.
  EXPECT_EQ(cents(c.fee), 30);
  EXPECT_EQ(c.units, 10);
  EXPECT_EQ(c.billedMinutes, 10);
}

TEST_F(PhoneFeeTest, HolidayDiscountAndExtraPhoneWindows) {
  TAccountTariff t = phoneTariff(0.1L, 1, kUnitMinutes);
  t.phoneHoliday = true;
  t.phoneDiscountStart = T(21, 0);
  t.phoneDiscountEnd = T(7, 0);
  std::int64_t total = 0;
  // Weekday evening: 10 minutes, 5 inside the window at 50 %.
  TLineCharge c = ComputeLineCharge(netRecord(Wed(), T(20, 55), Wed(), T(21, 5)), total, t, specials, holidays);
  // The first 5 minutes cost 0.10 each and the last 5 cost 0.05 each, totalling 0.75.
  EXPECT_EQ(cents(c.fee), 75);
  EXPECT_TRUE(c.discount);
  // Saturday: all day.
  c = ComputeLineCharge(netRecord(Sat(), T(10, 0), Sat(), T(10, 10)), total, t, specials, holidays);
  // With the holiday switch on, a Saturday is discounted all day: 10 × 0.10 × 50 %.
  EXPECT_EQ(cents(c.fee), 50);
  // Without the holiday switch the main window does not apply.
  t.phoneHoliday = false;
  c = ComputeLineCharge(netRecord(Wed(), T(20, 55), Wed(), T(21, 5)), total, t, specials, holidays);
  EXPECT_EQ(cents(c.fee), 100);
  EXPECT_FALSE(c.discount);
  // Extra windows, each with its own percent.
  t.phoneWindows.count = 2;
  t.phoneWindows.start[0] = T(12, 0);
  t.phoneWindows.end[0] = T(12, 5);
  t.phoneWindows.payPercent[0] = 0;
  t.phoneWindows.start[1] = T(12, 5);
  t.phoneWindows.end[1] = T(13, 0);
  t.phoneWindows.payPercent[1] = 40;
  c = ComputeLineCharge(netRecord(Wed(), T(12, 0), Wed(), T(12, 10)), total, t, specials, holidays);
  // Minutes 12:00–12:05 fall in the first window at 0 % and 12:05–12:10 in the second at 40 %.
  EXPECT_NEAR(static_cast<double>(c.fee), (10 - 10 + 0 + 5 * 40 / 100.0) * 0.1, 1e-12);
}

TEST_F(PhoneFeeTest, SpecialNumbersPackagesFreePhoneAndQuota) {
  TAccountTariff t = phoneTariff();
  std::int64_t total = 100;
  // The entry is written as a name with a bracketed number, and it still makes the call free.
  specials = {"alice[16300]"};
  TLineCharge c = ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 10)), total, t, specials, holidays);
  EXPECT_EQ(c.fee, 0.0L);
  EXPECT_TRUE(c.discount);
  EXPECT_EQ(c.units, 4);
  // A free special call bills no seconds, though it still reports 4 units.
  EXPECT_EQ(c.billedSeconds, 0);
  EXPECT_EQ(total, 100);  // special numbers do not count into the month
  specials.clear();

  // A package that includes the telephone charge: free while the month's
  // phone minutes stay within its hours.
  t.monthPackageOn = true;
  t.packageIncludesPhone = true;
  t.packageOn = {true, false, false};
  t.packageHours = {15, 50, 100};
  // The package covers 15 hours, which is 900 minutes. The first call brings the total to 895 and
  // stays free; the second brings it to 905 and is charged.
  total = 885;
  c = ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 10)), total, t, specials, holidays);
  EXPECT_EQ(c.fee, 0.0L);
  EXPECT_TRUE(c.package);
  c = ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 10)), total, t, specials, holidays);
  EXPECT_GT(c.fee, 0.0L);
  EXPECT_FALSE(c.package);

  t.monthPackageOn = false;
  t.freePhone = true;
  // Free phone and the phone quota are each enough on their own to make the fee zero.
  EXPECT_EQ(ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 10)), total, t, specials, holidays).fee, 0.0L);
  t.freePhone = false;
  t.phoneQuotaOn = true;
  EXPECT_EQ(ComputeLineCharge(netRecord(Wed(), T(10, 0), Wed(), T(10, 10)), total, t, specials, holidays).fee, 0.0L);
}

TEST_F(PhoneFeeTest, PhoneMarksInThePricedItem) {
  TAccountTariff t = phoneTariff();
  t.monthPackageOn = true;
  t.packageIncludesPhone = true;
  t.packageOn = {true, false, false};
  t.phoneHoliday = true;  // Saturday: discounted and in the package: 8 wins
  const TFeeRecord r = netRecord(Sat(), T(10, 0), Sat(), T(10, 10));
  TFeeItem item;
  ConvertRecord(r, item);
  // The fixture's accounts are passed, so this pricing and the one below both add to its first
  // slot.
  PriceRecord(r, 0, item, false, t, specials, holidays, exhausted, accounts);
  EXPECT_EQ(item.phoneMark, kPhoneMarkPackage);
  t.monthPackageOn = false;
  ConvertRecord(r, item);
  PriceRecord(r, 0, item, false, t, specials, holidays, exhausted, accounts);
  EXPECT_EQ(item.phoneMark, kPhoneMarkDiscount);
  // Two 10-minute calls, each priced once, sum to 20 phone minutes.
  EXPECT_EQ(accounts.slot[0].monthPhoneMinutes, 20);
}

TEST(CountUnitsTest, UnitLengthByKind) {
  struct Case {
    long long minutes;
    int count, kind;
    int units;
  };
  const Case cases[] = {
      {11, 3, 1, 4}, {6, 3, 1, 2},  {0, 3, 1, 0},   {9, 3, 1, 3}, {60, 1, 0, 1},
      {61, 1, 0, 2}, {5, 30, 2, 5}, {5, 120, 2, 3}, {7, 0, 1, 7}, {3, 3, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountUnits(c.minutes, c.count, c.kind), c.units) << c.minutes << "/" << c.count << "/" << c.kind;
}

TEST(ToMinuteRateTest, PricePerMinute) {
  struct Case {
    int kind, count;
    long double price;
    long double perMinute;
  };
  const Case cases[] = {
      {1, 3, 0.09L, 0.03L},                        // 0.09 per 3 minutes
      {2, 6, 0.05L, 0.5L},                         // per 6 seconds: 10 times the price
      {0, 1, 6.0L, 0.1L},                          // per hour
      {0, 2, 6.0L, 0.05L},  {1, 0, 0.09L, 0.09L},  // a count of 0 counts as 1
  };
  for (const Case& c : cases) {
    int kind = c.kind, count = c.count;
    long double price = c.price;
    // Converts in place: the price becomes a per-minute price, and kind and count are reset to one
    // minute.
    ToMinuteRate(kind, count, price);
    EXPECT_NEAR(static_cast<double>(price), static_cast<double>(c.perMinute), 1e-15);
    EXPECT_EQ(kind, kUnitMinutes);
    EXPECT_EQ(count, 1);
  }
}

class SpecialListsTest : public tarrivo::testing::TarrivoTest {};

// Loading replaces what the lists held before. When the keys are missing, they are created empty.
TEST_F(SpecialListsTest, HolidaysLoseTheirMarkersAndKeysAreCreated) {
  THolidayList holidays{"stale"};
  TSpecialList specials{"stale"};
  LoadSpecialLists(holidays, specials, "月", "日");
  EXPECT_TRUE(holidays.empty());
  EXPECT_TRUE(specials.empty());
  EXPECT_TRUE(RegKey::root("SpecDial\\Holiday").isOpen());
  EXPECT_TRUE(RegKey::root("SpecDial\\SpecDial").isOpen());

  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\SpecDial\Holiday]
"05月01日"="劳动节"
"10月01日"="国庆"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\SpecDial\SpecDial]
"16300"="免费"
"95555"=""
)");
  LoadSpecialLists(holidays, specials, "月", "日");
  // The month and day markers are removed from the key names, so "05月01日" is stored as "0501".
  EXPECT_EQ(holidays, (THolidayList{"0501", "1001"}));
  EXPECT_EQ(specials, (TSpecialList{"16300", "95555"}));
  EXPECT_TRUE(IsHoliday(holidays, EncodeDate(2004, 10, 1)));
}

}  // namespace
}  // namespace tarrivo::core
