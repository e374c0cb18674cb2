#include "core/text/datetime.h"

#include <cmath>
#include <cstdlib>

#include "platform/clock.h"

namespace tarrivo::core {

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30 (day 0 of a date-time).
constexpr std::int64_t kDateDelta = 693594;
// 9999-12-31 counted the same way.
constexpr std::int64_t kLastDay = 3652059;

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// A date-time split the way the record format's original runtime does it:
// the whole value is rounded to milliseconds first, the day count keeps the
// sign and the time of day is taken from the absolute value (so -1.25 is
// 1899-12-29 at 06:00). `ok` is false for values that are not finite or lie
// outside years 1..9999.
struct Stamp {
  std::int64_t day = 0;   // days since 0001-01-01, 1 based
  std::int64_t msec = 0;  // 0 .. 86399999
  bool ok = false;
};

Stamp toStamp(TDateTime dt) {
  Stamp s;
  if (!std::isfinite(dt) || std::fabs(dt) > 3.0e6) return s;
  // Round half to even, as the x87 store the format came from.
  const auto ms = static_cast<std::int64_t>(RoundHalfEven(dt * static_cast<double>(kMSecsPerDay)));
  const std::int64_t mag = ms < 0 ? -ms : ms;
  std::int64_t days = mag / kMSecsPerDay;
  if (ms < 0) days = -days;
  s.day = days + kDateDelta;
  s.msec = mag % kMSecsPerDay;
  s.ok = s.day >= 1 && s.day <= kLastDay;
  return s;
}

void decodeDays(std::int64_t day, int* year, int* month, int* dayOfMonth) {
  // Civil-from-days on 0001-01-01 = day 1 (proleptic Gregorian).
  std::int64_t d = day - 1;  // days since 0001-01-01
  constexpr std::int64_t d400 = 146097, d100 = 36524, d4 = 1461;
  std::int64_t y = 1;
  std::int64_t q = d / d400;
  if (d % d400 < 0) --q;
  d -= q * d400;
  y += q * 400;
  std::int64_t c = d / d100;
  if (c == 4) c = 3;  // last day of a 400-year cycle
  d -= c * d100;
  y += c * 100;
  std::int64_t f = d / d4;
  d -= f * d4;
  y += f * 4;
  std::int64_t o = d / 365;
  if (o == 4) o = 3;  // last day of a leap cycle
  d -= o * 365;
  y += o;
  const int leap = IsLeapYear(static_cast<int>(y)) ? 1 : 0;
  int m = 0;
  while (m < 11 && d >= kMonthDays[leap][m]) {
    d -= kMonthDays[leap][m];
    ++m;
  }
  *year = static_cast<int>(y);
  *month = m + 1;
  *dayOfMonth = static_cast<int>(d) + 1;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime* out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  std::int64_t dayOfYear = day;
  for (int m = 1; m < month; ++m) dayOfYear += DaysInMonth(year, m);
  const std::int64_t y = year - 1;
  const std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - kDateDelta;
  if (out) *out = static_cast<TDateTime>(days);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime* out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  const std::int64_t ms = ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + msec;
  if (out) *out = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  return TryEncodeDate(year, month, day, &r) ? r : 0;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime r = 0;
  return TryEncodeTime(hour, minute, second, msec, &r) ? r : 0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  TDateTime d = 0, t = 0;
  if (!TryEncodeDate(year, month, day, &d) || !TryEncodeTime(hour, minute, second, msec, &t)) return 0;
  // Before 1899-12-30 the time counts away from zero, as the day does.
  return d < 0 ? d - t : d + t;
}

void DecodeDate(TDateTime dt, int* year, int* month, int* day) {
  int y = 0, m = 0, d = 0;
  const Stamp s = toStamp(dt);
  if (s.ok) decodeDays(s.day, &y, &m, &d);
  if (year) *year = y;
  if (month) *month = m;
  if (day) *day = d;
}

std::int64_t MillisecondsOfDay(TDateTime dt) {
  const Stamp s = toStamp(dt);
  return s.ok ? s.msec : 0;
}

void DecodeTime(TDateTime dt, int* hour, int* minute, int* second, int* msec) {
  const std::int64_t ms = MillisecondsOfDay(dt);
  if (hour) *hour = static_cast<int>(ms / 3600000);
  if (minute) *minute = static_cast<int>(ms / 60000 % 60);
  if (second) *second = static_cast<int>(ms / 1000 % 60);
  if (msec) *msec = static_cast<int>(ms % 1000);
}

TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }

TDateTime TimeOf(TDateTime dt) { return dt - std::trunc(dt); }

int DayOfWeek(TDateTime dt) {
  const Stamp s = toStamp(dt);
  if (!s.ok) return 0;
  // Day 1 (0001-01-01) was a Monday.
  std::int64_t r = s.day % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime Now() { return platform::clock().now(); }

TDateTime Today() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

std::int64_t DaysToSeconds(double days) {
  if (!std::isfinite(days)) return 0;
  return static_cast<std::int64_t>(std::llround(days * kSecondsPerDay));
}

double SecondsToDays(double seconds) { return seconds / kSecondsPerDay; }

}  // namespace tarrivo::core
