/*
 * Tests the day-number calendar, in which a date is a count of days from 1899-12-30 (day 0),
 * negative before it, and the fraction is the time of day. Table cases check encoding, decoding
 * and weekday together, and an exhaustive loop walks every day from 0001-01-01 to 9999-12-31.
 * Other tests cover refused parts, rounding at second and midnight boundaries, values before day
 * 0, Now and Today through an injected fake clock, and damaged doubles that decode to zeroes.
 */
#include "core/text/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/testenv.h"
#include "platform/clock.h"

namespace tarrivo::core {
namespace {

using DateTimeTest = tarrivo::testing::TarrivoTest;

// One date with its expected day number and weekday, 1 for Sunday through 7 for Saturday.
struct DateCase {
  int year, month, day;
  double serial;
  int dayOfWeek;  // 1 = Sunday
};

TEST_F(DateTimeTest, DatesMapToTheStoredDayNumbers) {
  // For example, 1899-12-31 is day 1, so 1900-01-01 is day 2. The cases include leap days, 1900
  // (not a leap year) and both ends of the range, -693593 and 2958465.
  const DateCase cases[] = {
      {1899, 12, 30, 0, 7},       {1899, 12, 29, -1, 6},    {1900, 1, 1, 2, 2},        {1970, 1, 1, 25569, 5},
      {2000, 1, 1, 36526, 7},     {2003, 12, 31, 37986, 4}, {2004, 2, 29, 38046, 1},   {2100, 3, 1, 73110, 2},
      {9999, 12, 31, 2958465, 6}, {1, 1, 1, -693593, 2},    {1600, 2, 29, -109512, 3}, {1001, 1, 1, -328351, 5},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    // Starting at 123 means a success that never wrote the output shows up as a mismatch.
    TDateTime d = 123;
    ASSERT_TRUE(TryEncodeDate(c.year, c.month, c.day, &d));
    EXPECT_EQ(d, c.serial);
    int y = 0, m = 0, dd = 0;
    DecodeDate(c.serial, &y, &m, &dd);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(dd, c.day);
    EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek);
    // A time of day moves away from zero: before the epoch it is subtracted.
    EXPECT_EQ(DayOfWeek(c.serial < 0 ? c.serial - 0.75 : c.serial + 0.75), c.dayOfWeek);
  }
}

// Each valid date must be exactly one day after the previous one, across about 3.65 million days,
// so any gap or repeat in the calendar fails. The weekday must advance cyclically, with 7 wrapping
// to 1 through % 7 + 1.
TEST_F(DateTimeTest, EveryDayRoundTripsAndWeekdaysCycle) {
  TDateTime first = EncodeDate(1, 1, 1);
  // Seeded one below the first weekday so the cyclic check holds on the first day; if that weekday
  // is 1, 0 % 7 + 1 still gives 1.
  int previousWeekday = DayOfWeek(first) - 1;
  for (int year = 1; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int days = DaysInMonth(year, month);
      for (int day = 1; day <= days; ++day) {
        TDateTime d = 0;
        ASSERT_TRUE(TryEncodeDate(year, month, day, &d));
        ASSERT_EQ(d, first) << year << "-" << month << "-" << day;
        int y = 0, m = 0, dd = 0;
        DecodeDate(d, &y, &m, &dd);
        ASSERT_TRUE(y == year && m == month && dd == day) << year << "-" << month << "-" << day;
        const int weekday = DayOfWeek(d);
        ASSERT_EQ(weekday, previousWeekday % 7 + 1);
        previousWeekday = weekday;
        first += 1;
      }
    }
  }
}

// Impossible dates must make TryEncodeDate return false and leave the output at 42, while
// EncodeDate returns 0. 1900 is refused as a leap year because century years count only when
// divisible by 400, and years 0 and 10000 fall outside 1..9999.
TEST_F(DateTimeTest, InvalidPartsAreRefused) {
  struct Case {
    int y, m, d;
  };
  for (const Case c : {Case{2003, 2, 29}, Case{1900, 2, 29}, Case{2004, 4, 31}, Case{2004, 0, 1}, Case{2004, 13, 1},
                       Case{2004, 1, 0}, Case{0, 1, 1}, Case{10000, 1, 1}}) {
    TDateTime out = 42;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, &out)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(out, 42);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), 0);
  }
  struct TimeCase {
    int h, m, s, ms;
  };
  for (const TimeCase c : {TimeCase{24, 0, 0, 0}, TimeCase{0, 60, 0, 0}, TimeCase{0, 0, 60, 0}, TimeCase{0, 0, 0, 1000},
                           TimeCase{-1, 0, 0, 0}, TimeCase{0, 0, -3, 0}}) {
    TDateTime out = 42;
    EXPECT_FALSE(TryEncodeTime(c.h, c.m, c.s, c.ms, &out));
    EXPECT_EQ(out, 42);
  }
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2004));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2003));
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2000, 13), 0);
  EXPECT_EQ(DaysInMonth(2000, 0), 0);
}

// Adding and then subtracting 37986 drops low bits of the fraction, so decoding has to round to
// the nearest millisecond rather than truncate. std::fabs removes the negative sign that -1e-12
// noise gives at second 0.
TEST_F(DateTimeTest, TimesDecodeExactlyAfterRounding) {
  // Every second of the day survives encode, arithmetic noise and decode.
  for (int s = 0; s < 86400; ++s) {
    const TDateTime t = EncodeTime(s / 3600, s / 60 % 60, s % 60, 0);
    for (const double noise : {0.0, 1e-12, -1e-12}) {
      const double value = 37986.0 + t + noise - 37986.0;  // pass through a large date
      int h = -1, m = -1, sec = -1, ms = -1;
      DecodeTime(std::fabs(value), &h, &m, &sec, &ms);
      ASSERT_EQ(h * 3600 + m * 60 + sec, s) << "second " << s << " noise " << noise;
      ASSERT_EQ(ms, 0);
    }
  }
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(EncodeTime(23, 59, 59, 999), &h, &m, &s, &ms);
  EXPECT_EQ(std::vector<int>({h, m, s, ms}), std::vector<int>({23, 59, 59, 999}));
  DecodeTime(0.5, &h, &m, &s, &ms);
  EXPECT_EQ(std::vector<int>({h, m, s, ms}), std::vector<int>({12, 0, 0, 0}));

  // A value a hair before midnight is midnight of the next day, in date and time alike.
  const TDateTime almost = 37986.0 + 0.9999999999;
  DecodeTime(almost, &h, &m, &s, &ms);
  EXPECT_EQ(h + m + s + ms, 0);
  int y = 0, mo = 0, d = 0;
  DecodeDate(almost, &y, &mo, &d);
  EXPECT_EQ(std::vector<int>({y, mo, d}), std::vector<int>({2004, 1, 1}));
}

// For -1.25, the whole part -1 gives 1899-12-29 and the fraction 0.25 gives 06:00, taken from the
// absolute value. The value is not floored to day -2.
TEST_F(DateTimeTest, ValuesBeforeTheEpochKeepTheTimeByAbsoluteValue) {
  // -1.25 is 1899-12-29 06:00: the day counts back, the fraction counts forward.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
  int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(-1.25, &y, &m, &d);
  DecodeTime(-1.25, &h, &mi, &s, &ms);
  EXPECT_EQ(std::vector<int>({y, m, d, h, mi}), std::vector<int>({1899, 12, 29, 6, 0}));
  // 18:30:15 is 66615 seconds, added to day 38046 as 66615/86400.
  EXPECT_EQ(EncodeDateTime(2004, 2, 29, 18, 30, 15), 38046.0 + (18 * 3600 + 30 * 60 + 15) / 86400.0);
}

// The fake clock is installed globally. Advancing 11 hours from 13:14:15 on 2004-02-29 reaches
// 00:14:15 the next day, so Today moves from 38046 to 38047.
TEST_F(DateTimeTest, PartsNowAndConversionsFollowTheInjectedClock) {
  const TDateTime moment = EncodeDateTime(2004, 2, 29, 13, 14, 15);
  platform::FakeClock fake(moment);
  platform::setClock(&fake);
  EXPECT_EQ(Now(), moment);
  EXPECT_EQ(Today(), 38046.0);
  EXPECT_DOUBLE_EQ(Time(), moment - 38046.0);
  EXPECT_EQ(DateOf(moment), 38046.0);
  EXPECT_DOUBLE_EQ(TimeOf(moment), moment - 38046.0);
  fake.advanceSeconds(11 * 3600);  // past midnight
  EXPECT_EQ(Today(), 38047.0);
  // 86410 seconds, one day and ten seconds, survives the round trip through days; NaN converts to
  // 0 seconds.
  EXPECT_EQ(DaysToSeconds(SecondsToDays(86410)), 86410);
  EXPECT_EQ(DaysToSeconds(EncodeTime(0, 0, 10)), 10);
  EXPECT_EQ(DaysToSeconds(std::nan("")), 0);
}

// 2958466 is one day past 9999-12-31 and -693594 one day before 0001-01-01. Like NaN and the
// infinities, they give all-zero parts and weekday 0. The starting 9s would reveal any part left
// unwritten.
TEST_F(DateTimeTest, DamagedValuesDecodeAsZeroes) {
  for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, 2958466.0, -693594.0}) {
    int y = 9, m = 9, d = 9, h = 9, mi = 9, s = 9, ms = 9;
    DecodeDate(bad, &y, &m, &d);
    DecodeTime(bad, &h, &mi, &s, &ms);
    EXPECT_EQ(y + m + d + h + mi + s + ms, 0);
    EXPECT_EQ(DayOfWeek(bad), 0);
  }
}

}  // namespace
}  // namespace tarrivo::core
