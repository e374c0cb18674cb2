#pragma once
// Date-times as days since 1899-12-30 (integral part: the date, fraction: the
// time of day), the representation the record files store.

#include <cmath>
#include <cstdint>

namespace tarrivo::core {

using TDateTime = double;

inline constexpr double kSecondsPerDay = 86400.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// Encoders return false (and leave *out alone) when the parts do not form a
// valid date or time.
bool TryEncodeDate(int year, int month, int day, TDateTime* out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime* out);
// Without the Try: 0 for an invalid date or time. Before 1899-12-30 the
// time of day is subtracted, as the day count runs backwards there.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

// Decoding rounds the whole value to the nearest millisecond first, so the
// arithmetic noise of sums and differences never turns 10:00:00 into
// 09:59:59.999, and a value a hair below midnight is the next day at 00:00 in
// date and time alike. Before 1899-12-30 the day counts back while the time
// of day is taken from the fraction's absolute value (-1.25 is 1899-12-29
// 06:00). A value that is not finite or lies outside years 1..9999 decodes
// as all zeroes.
void DecodeDate(TDateTime dt, int* year, int* month, int* day);
void DecodeTime(TDateTime dt, int* hour, int* minute, int* second, int* msec);
// The time of day DecodeTime splits, as milliseconds since midnight.
std::int64_t MillisecondsOfDay(TDateTime dt);

TDateTime DateOf(TDateTime dt);  // the date part (truncated towards zero)
TDateTime TimeOf(TDateTime dt);  // the time-of-day part (negative before 1899-12-30)
// 1 = Sunday ... 7 = Saturday; 0 for a value that cannot be decoded.
int DayOfWeek(TDateTime dt);

// From the injectable clock.
TDateTime Now();
TDateTime Today();
TDateTime Time();

// std::nearbyint in the default rounding mode (half to even), without the
// library call: the date conversions of every priced record round through
// it. Adding and taking away 2^52 leaves the nearest integer, as doubles of
// that size have no fraction bits; larger values, infinities and NaN are
// already their own rounding.
inline double RoundHalfEven(double x) {
#if defined(__FMA__) || defined(__FP_FAST_FMA)
  // A fused multiply-add could merge the caller's product into the sum and
  // round once where nearbyint rounds twice.
  return std::nearbyint(x);
#else
  constexpr double kTwo52 = 4503599627370496.0;
  if (!(std::fabs(x) < kTwo52)) return x;
  const double r = x < 0 ? (x - kTwo52) + kTwo52 : (x + kTwo52) - kTwo52;
  return std::copysign(r, x);  // -0.3 rounds to -0, as nearbyint gives
#endif
}

// Whole seconds rounded to the nearest, for turning day fractions into counts.
std::int64_t DaysToSeconds(double days);
double SecondsToDays(double seconds);

}  // namespace tarrivo::core
