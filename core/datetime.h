#pragma once
// Date-times as days since 1899-12-30 (integral part: the date, fraction: the
// time of day), the representation the record files store.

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
// Without the Try: 0 for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

void DecodeDate(TDateTime dt, int* year, int* month, int* day);
// Rounds to the nearest millisecond first, so 0.5 s steps decode exactly.
void DecodeTime(TDateTime dt, int* hour, int* minute, int* second, int* msec);

TDateTime DateOf(TDateTime dt);  // the date part
TDateTime TimeOf(TDateTime dt);  // the time-of-day part
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);

// From the injectable clock.
TDateTime Now();
TDateTime Today();
TDateTime Time();

// Whole seconds rounded to the nearest, for turning day fractions into counts.
std::int64_t DaysToSeconds(double days);
double SecondsToDays(double seconds);

}  // namespace tarrivo::core
