// Time and duration helpers of the common helper library.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/text/pub_text.h"
#include "core/text/pub_time.h"

namespace tarrivo::core {

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;

unsigned long long magnitude(long long v) {
  return v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
}

std::string atLeastTwo(unsigned long long v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 1, '0');
  return s;
}

// The absolute difference of two date-times split into whole days and the
// whole seconds of the remaining day (milliseconds dropped). The difference
// is rounded to the millisecond before it is split, so that a fraction a hair
// below a whole day carries into the days instead of being lost.
bool splitDifference(TDateTime a, TDateTime b, long long* days, long long* seconds) {
  const double d = std::fabs(a - b);
  if (!std::isfinite(d) || d > 3.0e6) {
    *days = 0;
    *seconds = 0;
    return false;
  }
  const auto ms = static_cast<std::int64_t>(RoundHalfEven(d * static_cast<double>(kMSecsPerDay)));
  *days = ms / kMSecsPerDay;
  *seconds = ms % kMSecsPerDay / 1000;
  return true;
}

}  // namespace

std::string TwoDigits(int value) {
  if (value > 9) return std::to_string(value);
  if (value < 0) return "-" + atLeastTwo(magnitude(value));  // sign before the padding
  return "0" + std::to_string(value);
}

std::string MinutesToHHMM(long long minutes) {
  const unsigned long long m = magnitude(minutes);
  std::string r = atLeastTwo(m / 60) + ":" + atLeastTwo(m % 60);
  return minutes < 0 ? "-" + r : r;
}

std::string MinutesToHHMMSS(long long minutes) { return MinutesToHHMM(minutes) + ":00"; }

std::string SecondsToHHMMSS(long long seconds) {
  const unsigned long long s = magnitude(seconds);
  std::string r = atLeastTwo(s / 3600) + ":" + atLeastTwo(s % 3600 / 60) + ":" + atLeastTwo(s % 60);
  return seconds < 0 ? "-" + r : r;
}

std::string SecondsToDuration(long long seconds, std::string_view hours, std::string_view minutes,
                              std::string_view secs) {
  const unsigned long long s = magnitude(seconds);
  const unsigned long long h = s / 3600, m = s % 3600 / 60, sec = s % 60;
  std::string r;
  if (h > 0) r += std::to_string(h) + std::string(hours);
  if (m > 0) r += std::to_string(m) + std::string(minutes);
  if (sec > 0) r += std::to_string(sec) + std::string(secs);
  if (r.empty()) return "-";
  return seconds < 0 ? "-" + r : r;
}

std::string SecondsToCnDuration(long long seconds) { return SecondsToDuration(seconds, "小时", "分钟", "秒"); }

long long HMSTextToSeconds(std::string_view text) {
  std::string t = Trim(text);
  // Negative carry-over times are stored as "- HH:MM:SS": the sign belongs
  // to the whole duration, not to the hours alone.
  const bool negative = !t.empty() && t.front() == '-';
  if (negative) t = Trim(std::string_view(t).substr(1));
  const std::size_t c1 = t.find(':');
  if (c1 == std::string::npos) return 0;
  const std::size_t c2 = t.find(':', c1 + 1);
  if (c2 == std::string::npos) return 0;  // not H:M:S
  constexpr int kBad = std::numeric_limits<int>::min();
  const long long h = StrToIntDef(std::string_view(t).substr(0, c1), kBad);
  const long long m = StrToIntDef(std::string_view(t).substr(c1 + 1, c2 - c1 - 1), kBad);
  const long long s = StrToIntDef(std::string_view(t).substr(c2 + 1), kBad);
  if (h == kBad || m == kBad || s == kBad) return 0;
  const long long total = h * 3600 + m * 60 + s;
  return negative ? -total : total;
}

long long TextToMinutesUp(std::string_view text) {
  // The stored form "HH:MM:SS" (every record has one) read without copies;
  // anything else takes the general way below.
  const auto digit = [&text](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (text.size() == 8 && text[2] == ':' && text[5] == ':' && digit(0) && digit(1) && digit(3) && digit(4) &&
      digit(6) && digit(7)) {
    const auto two = [&text](std::size_t i) { return (text[i] - '0') * 10LL + (text[i + 1] - '0'); };
    const long long total = two(0) * 3600 + two(3) * 60 + two(6);
    return total > 0 ? (total + 59) / 60 : 0;
  }
  const std::string t = Trim(text);
  if (t.empty() || t == "00:00:00") return 0;
  constexpr int kBad = std::numeric_limits<int>::min();
  const std::size_t c1 = t.find(':');
  if (c1 == std::string::npos) return 0;
  const long long hours = StrToIntDef(std::string_view(t).substr(0, c1), kBad);
  if (hours == kBad) return 0;
  const std::string rest = Trim(std::string_view(t).substr(c1 + 1));
  long long minutes = 0, seconds = 0;
  const std::size_t c2 = rest.find(':');
  if (c2 == std::string::npos) {
    minutes = StrToIntDef(rest, kBad);
  } else {
    minutes = StrToIntDef(std::string_view(rest).substr(0, c2), kBad);
    seconds = StrToIntDef(std::string_view(rest).substr(c2 + 1), 1);
  }
  if (minutes == kBad) return 0;
  const long long total = hours * 3600 + minutes * 60 + seconds;
  return total > 0 ? (total + 59) / 60 : 0;
}

TDateTime SecondsToTimeOfDay(long long seconds) {
  // Truncating division, so a negative count gives negative parts, which
  // fail to encode; a few seconds before midnight fall back to 00:00.
  const long long h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
  TDateTime t = 0;
  if (h >= 0 && h <= 23) {
    if (TryEncodeTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), 0, &t)) return t;
    if (TryEncodeTime(static_cast<int>(h), static_cast<int>(m), 0, 0, &t)) return t;
  }
  return 0;  // no time of day can be formed: midnight
}

long long TimeOfDaySeconds(TDateTime dateTime) {
  // Hours, minutes and seconds of DecodeTime put together again.
  return MillisecondsOfDay(dateTime) / 1000;
}

long long SecondsBetween(TDateTime a, TDateTime b) {
  long long days = 0, seconds = 0;
  splitDifference(a, b, &days, &seconds);
  return days * 86400 + seconds;
}

long long SecondsBetweenParts(TDateTime dateA, TDateTime timeA, TDateTime dateB, TDateTime timeB) {
  return SecondsBetween(dateA + timeA, dateB + timeB);
}

std::string ElapsedText(TDateTime dateA, TDateTime timeA, TDateTime dateB, TDateTime timeB) {
  long long days = 0, seconds = 0;
  splitDifference(dateA + timeA, dateB + timeB, &days, &seconds);
  const unsigned long long hours = static_cast<unsigned long long>(days) * 24 + seconds / 3600;
  return atLeastTwo(hours) + ":" + atLeastTwo(seconds % 3600 / 60) + ":" + atLeastTwo(seconds % 60);
}

long long CeilMinutes(long long seconds) {
  // Integer division truncates towards zero, which is the ceiling below zero.
  return seconds > 0 ? (seconds - 1) / 60 + 1 : seconds / 60;
}

long long CeilHours(long long seconds) { return seconds > 0 ? (seconds - 1) / 3600 + 1 : seconds / 3600; }

int ClampDayToMonth(int year, int month, int day) {
  int last = 31;
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      last = 30;
      break;
    case 2:
      // Every fourth year, as the tariff calendar has always counted it.
      last = year % 4 == 0 ? 29 : 28;
      break;
    default:
      if (month < 1 || month > 12) return day;
  }
  return day > last ? last : day;
}

std::string WeekdayEntry(const std::vector<std::string>& entries) {
  const int index = DayOfWeek(Today()) - 1;  // 0 = Sunday
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return {};
  return entries[static_cast<std::size_t>(index)];
}

}  // namespace tarrivo::core
