#pragma once
// Time and duration helpers (pub_time.cpp).

#include <string>
#include <string_view>
#include <vector>

#include "core/text/datetime.h"

namespace tarrivo::core {

std::string TwoDigits(int value);  // negative: sign, then at least two digits
std::string MinutesToHHMM(long long minutes);
std::string MinutesToHHMMSS(long long minutes);
std::string SecondsToHHMMSS(long long seconds);
std::string SecondsToCnDuration(long long seconds);
// The same with the unit words given (after each number, none for a zero part).
std::string SecondsToDuration(long long seconds, std::string_view hours, std::string_view minutes,
                              std::string_view secs);
// H:M:S; a leading "-" (blanks may follow it) negates the whole duration,
// as negative carry-over times are stored.
long long HMSTextToSeconds(std::string_view text);
long long TextToMinutesUp(std::string_view text);
// 0 (midnight) when not even hours and minutes form a time of day.
TDateTime SecondsToTimeOfDay(long long seconds);
long long TimeOfDaySeconds(TDateTime dateTime);
// Whole days x 86400 plus the whole seconds of the rest; the difference is
// rounded to the millisecond first, so a rest a hair below a day carries.
long long SecondsBetween(TDateTime a, TDateTime b);
long long SecondsBetweenParts(TDateTime dateA, TDateTime timeA, TDateTime dateB, TDateTime timeB);
std::string ElapsedText(TDateTime dateA, TDateTime timeA, TDateTime dateB, TDateTime timeB);
long long CeilMinutes(long long seconds);
long long CeilHours(long long seconds);
// February has 29 days in every year divisible by 4 (the tariff calendar's rule).
int ClampDayToMonth(int year, int month, int day);
// entries[0] on Sunday ... entries[6] on Saturday (today from the clock);
// empty when the list is too short.
std::string WeekdayEntry(const std::vector<std::string>& entries);

}  // namespace tarrivo::core
