// The per-record calendar and the fast date rounding must answer exactly as
// the arithmetic they stand in for: fees priced with a record's calendar are
// compared with fees priced by asking every date afresh.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/accounts/account.h"
#include "core/pricing/netfee.h"
#include "core/pricing/phonefee.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "feetest_util.h"

namespace tarrivo::core {
namespace {

using namespace feetest;

// RoundHalfEven must match std::nearbyint under the default rounding mode bit for bit, so the sign
// of zero and the infinities must also agree. bit_cast makes -0.0 and 0.0 compare as different.
TEST(RoundHalfEvenTest, RoundsAsNearbyint) {
  // This is 2^52. From here up every double is whole, so two52 - 0.5 is the largest value with a
  // half-way fraction.
  const double two52 = 4503599627370496.0;
  std::vector<double> values = {0.0,
                                -0.0,
                                0.3,
                                -0.3,
                                0.5,
                                -0.5,
                                1.5,
                                -1.5,
                                2.5,
                                -2.5,
                                2.4999999999999996,
                                0.49999999999999994,
                                -0.49999999999999994,
                                two52 - 0.5,
                                -(two52 - 0.5),
                                two52 - 1.5,
                                two52,
                                two52 + 2,
                                1e300,
                                -1e300,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  // Date-times as the conversions scale them: milliseconds of whole dates,
  // of times a hair off a second, of dates before 1899-12-30.
  for (const TDateTime dt : {EncodeDateTime(2004, 2, 29, 23, 59, 59, 999), EncodeDateTime(9999, 12, 31, 23, 59, 59),
                             EncodeDateTime(1, 1, 1, 0, 0, 0, 1), EncodeDateTime(1899, 12, 29, 6, 0, 0),
                             EncodeDate(2004, 3, 3) + 1 - 1e-12, EncodeTime(10, 0, 0) - 1e-10})
    values.push_back(dt * 86400000.0);
  // A spread of values with half-way and near-half-way fractions.
  std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 44 bits of the seed, shifted down by 2^43, give whole numbers of magnitude below
    // 2^43. Adding a two-bit fraction such as 0.75 still fits a double's 53-bit mantissa, so every
    // half-way case is exact.
    const double whole = static_cast<double>(static_cast<std::int64_t>(seed >> 20) - (std::int64_t{1} << 43));
    const double fractions[] = {0.5, 0.25, 0.75, 0.4999999, 0.5000001};
    values.push_back(whole + fractions[i % 5]);
    // The mask keeps the value finite and positive, and the sign then alternates with i.
    values.push_back(std::bit_cast<double>(seed & 0x7fefffffffffffffULL) * (i % 2 ? 1 : -1));
  }
  for (const double v : values)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(RoundHalfEven(v)), std::bit_cast<std::uint64_t>(std::nearbyint(v))) << v;
  // NaN is checked apart from the other values, because only its being NaN matters, not its bits.
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

TEST(TimeOfDaySecondsTest, PutsDecodeTimeTogetherAgain) {
  const TDateTime day = EncodeDate(2004, 2, 29);
  // The values cover negative dates, a hair below midnight, values beyond the last encodable date,
  // infinity and NaN. TimeOfDaySeconds must recombine DecodeTime's hours, minutes and seconds for
  // each of them.
  for (const TDateTime v : {0.0, -0.0, 0.5, day + EncodeTime(23, 59, 59, 999), day + 1 - 1e-12, day + 1 - 1e-7, -1.25,
                            -day - EncodeTime(6, 30, 15), EncodeTime(10, 0, 0) - 1e-10, 2958465.999999, 3.0e6, -3.0e6,
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    // The outputs start at zero, so any part DecodeTime leaves unwritten counts as 0 on both
    // sides.
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(v, &h, &m, &s, &ms);
    EXPECT_EQ(TimeOfDaySeconds(v), h * 3600LL + m * 60 + s) << v;
  }
}

TEST(TextToMinutesUpTest, StoredFormMatchesTheGeneralReading) {
  // A leading blank sends the text the general way (it is trimmed off).
  for (const char* text : {"00:00:00", "00:00:01", "00:01:00", "00:01:01", "09:59:59", "23:59:59", "99:59:59",
                           "00:99:99", "12:34:56", "01:00:00", "00:00:60"})
    EXPECT_EQ(TextToMinutesUp(text), TextToMinutesUp(std::string(" ") + text)) << text;
}

// A record whose line time and network time differ (online later, offline
// earlier), so the two spans are not one.
TFeeRecord recordOf(TDateTime startDate, TDateTime dial, TDateTime endDate, TDateTime hangup) {
  // Going online 20 seconds after the dial and offline one second before the hangup makes the
  // network span differ from the line span. The traffic values are nonzero, so traffic-based fee
  // steps take part.
  TFeeRecord r = netRecord(startDate, dial, endDate, hangup);
  r.onlineTime = dial + SecondsToDays(20);
  r.offlineTime = hangup - SecondsToDays(1);
  r.bytesReceived = 3000000;
  r.bytesSent = 250000;
  return r;
}

struct RecordCase {
  const char* what;
  TFeeRecord record;
};

std::vector<RecordCase> recordCases() {
  const TDateTime wed = Wed(), sat = Sat();
  // The cases cross midnight, weekends, month and year ends, and leap days, with 2100 having no 29
  // February. They also include a dial time 1e-12 below midnight and a zero-length call.
  return {
      {"weekday", recordOf(wed, T(10, 0), wed, T(11, 1, 10))},
      {"three minutes", recordOf(wed, T(10, 0), wed, T(10, 3))},
      {"across midnight", recordOf(wed, T(23, 59, 30), wed + 1, T(0, 0, 30))},
      {"first minutes across midnight", recordOf(wed, T(23, 58), wed + 1, T(0, 30))},
      {"into Saturday", recordOf(sat - 1, T(22, 0), sat, T(9, 0))},
      {"Saturday to Monday", recordOf(sat, T(10, 0), sat + 2, T(9, 0))},
      {"Sunday", recordOf(sat + 1, T(20, 55), sat + 1, T(21, 5))},
      {"month end", recordOf(EncodeDate(2004, 1, 31), T(23, 50), EncodeDate(2004, 2, 1), T(0, 10))},
      {"year end", recordOf(EncodeDate(2003, 12, 31), T(23, 0), EncodeDate(2004, 1, 1), T(1, 0))},
      {"into a leap day", recordOf(EncodeDate(2004, 2, 28), T(23, 30), EncodeDate(2004, 2, 29), T(0, 30))},
      {"out of a leap day", recordOf(EncodeDate(2004, 2, 29), T(23, 59), EncodeDate(2004, 3, 1), T(0, 2))},
      {"no leap day in 2100", recordOf(EncodeDate(2100, 2, 28), T(23, 0), EncodeDate(2100, 3, 1), T(1, 0))},
      {"a holiday", recordOf(EncodeDate(2004, 5, 1), T(8, 0), EncodeDate(2004, 5, 1), T(20, 0))},
      {"a hair below midnight", recordOf(wed, 1 - 1e-12, wed + 1, T(0, 5))},
      {"several days", recordOf(wed, T(18, 0), wed + 4, T(7, 30))},
      {"ends where it starts", recordOf(wed, T(10, 0), wed, T(10, 0))},
  };
}

struct TariffCase {
  const char* what;
  TAccountTariff tariff;
};

std::vector<TariffCase> tariffCases() {
  std::vector<TariffCase> cases;
  const TAccountTariff plain = plainTariff();
  // Each later case starts from a copy of plain. The "first periods" case builds on the case
  // before it, and t = plain resets t before the next group.
  cases.push_back({"plain", plain});
  TAccountTariff t = plain;
  t.netHoliday = true;
  t.netDiscountStart = T(20, 0);
  t.netDiscountEnd = T(8, 0);
  t.netPayPercent = 50;
  t.phoneRate = 0.09L;
  t.phoneHoliday = true;
  t.phoneDiscountStart = T(21, 0);
  t.phoneDiscountEnd = T(7, 0);
  t.phonePayPercent = 40;
  cases.push_back({"holiday switches, night windows", t});
  t.netFirstPeriodOn = true;
  t.netFirstPeriodRate = 0.2L;
  t.firstPeriodOn = true;
  t.firstPeriodRate = 0.22L;
  cases.push_back({"first periods", t});
  t = plain;
  t.phoneRate = 0.12L;
  const TDateTime starts[] = {T(0, 0), T(7, 0), T(12, 0), T(18, 0), T(22, 0)};
  // The last window, 22:00 to 06:00, wraps past midnight and overlaps the first, so both overnight
  // and overlapping windows are priced.
  const TDateTime ends[] = {T(7, 0), T(9, 0), T(13, 30), T(23, 0), T(6, 0)};
  for (int i = 0; i < 5; ++i) {
    const auto w = static_cast<std::size_t>(i);
    t.netWindows.start[w] = t.phoneWindows.start[w] = starts[i];
    t.netWindows.end[w] = t.phoneWindows.end[w] = ends[i];
    t.netWindows.payPercent[w] = t.phoneWindows.payPercent[w] = 20 + 10 * i;
  }
  // count is set only after all five entries are filled.
  t.netWindows.count = t.phoneWindows.count = 5;
  t.netHoliday = t.phoneHoliday = true;
  cases.push_back({"windows and holidays", t});
  t.netFirstPeriodOn = t.firstPeriodOn = true;
  t.netFirstPeriodRate = t.firstPeriodRate = 0.3L;
  cases.push_back({"windows, holidays, first periods", t});
  t = plain;
  t.nightOn = true;
  t.nightStart = T(23, 0);
  t.nightEnd = T(6, 0);
  t.netPayPercent = 30;
  cases.push_back({"night rate", t});
  return cases;
}

TEST(RecordCalendarTest, AnswersAsTheDateArithmetic) {
  // The second list includes 0229 and 0301, so the leap-day cases land on holidays.
  const std::vector<THolidayList> holidayLists = {{}, {"0501", "0229", "1231", "0101", "0301"}};
  for (const THolidayList& holidays : holidayLists)
    for (const RecordCase& c : recordCases()) {
      const TFeeRecord& r = c.record;
      const TRecordCalendar calendar(holidays, r);
      // Asked twice: the second answer comes from what the first kept.
      for (int round = 0; round < 2; ++round) {
        // The dates include one day past each end of the record, so the calendar must also answer
        // for dates outside the record's own span.
        for (const TDateTime d : {r.startDate, r.endDate, r.startDate + 1, r.endDate - 1, r.endDate + 1})
          EXPECT_EQ(calendar.IsRestDay(d), IsRestDay(holidays, d)) << c.what;
        EXPECT_EQ(calendar.SecondsBetweenParts(r.startDate, r.dialTime, r.endDate, r.hangupTime),
                  SecondsBetweenParts(r.startDate, r.dialTime, r.endDate, r.hangupTime))
            << c.what;
        EXPECT_EQ(calendar.SecondsBetweenParts(r.startDate, r.onlineTime, r.endDate, r.offlineTime),
                  SecondsBetweenParts(r.startDate, r.onlineTime, r.endDate, r.offlineTime))
            << c.what;
        // Pairing the start date plus one with the original times checks date and time arguments
        // that do not come from the same record field.
        EXPECT_EQ(calendar.SecondsBetweenParts(r.startDate + 1, r.dialTime, r.endDate, r.hangupTime),
                  SecondsBetweenParts(r.startDate + 1, r.dialTime, r.endDate, r.hangupTime))
            << c.what;
      }
      // Each window is tried with the holiday switch off and on. The empty 0-to-0 window covers
      // the case with no window at all.
      for (const bool sw : {false, true})
        for (const auto& [ws, we] : {std::pair{T(21, 0), T(7, 0)}, std::pair{T(8, 0), T(18, 0)}, std::pair{0.0, 0.0}})
          EXPECT_EQ(WindowSeconds(calendar, sw, ws, we, r.dialTime, r.hangupTime, r.endDate, r.startDate),
                    WindowSeconds(holidays, sw, ws, we, r.dialTime, r.hangupTime, r.endDate, r.startDate))
              << c.what;
    }
}

TEST(RecordCalendarTest, FeesWithTheCalendarEqualFeesWithout) {
  const std::vector<THolidayList> holidayLists = {{}, {"0501", "0229", "1231", "0101", "0301"}};
  const TSpecialList specials;
  for (const THolidayList& holidays : holidayLists)
    for (const TariffCase& tc : tariffCases())
      for (const RecordCase& c : recordCases()) {
        const TFeeRecord& r = c.record;
        const std::string what = std::string(tc.what) + " / " + c.what;
        const TRecordCalendar calendar(holidays, r);

        // The minute counters are in-out arguments. Both start equal and are compared after the
        // call, so a difference in how either path updates them shows up.
        std::int64_t minutesA = 100, minutesB = 100;
        const TLineCharge a = ComputeLineCharge(r, calendar, minutesA, tc.tariff, specials);
        const TLineCharge b = ComputeLineCharge(r, minutesB, tc.tariff, specials, holidays);
        // Packing the fields into a tuple compares them all in one expectation.
        const auto line = [](const TLineCharge& charge, std::int64_t minutes) {
          return std::tuple(charge.fee, charge.units, charge.billedSeconds, charge.billedMinutes, charge.package,
                            charge.discount, minutes);
        };
        EXPECT_EQ(line(a, minutesA), line(b, minutesB)) << what;

        std::int64_t secondsA = 3600, secondsB = 3600;
        std::int32_t trafficA = 5000, trafficB = 5000;
        bool exhaustedA = false, exhaustedB = false;
        long double monthA = 1, monthB = 1;
        // Seconds, traffic, the exhausted flag and the month amount are all updated by the call.
        // Each path gets its own copies with equal starting values.
        const TNetFeeResult n = ComputeNetFee(r, calendar, secondsA, trafficA, tc.tariff, exhaustedA, monthA);
        const TNetFeeResult o = ComputeNetFee(r, secondsB, trafficB, tc.tariff, holidays, exhaustedB, monthB);
        const auto net = [](const TNetFeeResult& f, std::int64_t seconds, std::int32_t traffic, long double month,
                            bool exhausted) {
          return std::tuple(f.fee, f.chargedSeconds, f.withinBase, f.cap, f.package, f.overTime, f.discount, seconds,
                            traffic, month, exhausted);
        };
        EXPECT_EQ(net(n, secondsA, trafficA, monthA, exhaustedA), net(o, secondsB, trafficB, monthB, exhaustedB))
            << what;
      }
}

}  // namespace
}  // namespace tarrivo::core
