/*
 * Turns a TDateTime into text, one run of a repeated format letter at a time. A letter is matched
 * case-insensitively. The run length picks a padded or plain number, and afterHour decides whether
 * an "m" run means month or minutes. Quoted text and unknown characters are copied through
 * unchanged.
 */
#include "monitor/dialing/datetimeformat.h"

#include "platform/textutil.h"

namespace tarrivo::monitor {

namespace {

std::string padded(int value, int width) {
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

std::string FormatDateTime(std::string_view format, core::TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  core::DecodeDate(value, &year, &month, &day);
  core::DecodeTime(value, &hour, &minute, &second, &msec);
  std::string out;
  bool afterHour = false;  // "m" right after an hour means minutes
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '\'' || c == '"') {
      // An unclosed quote copies the rest of the format and ends the loop.
      const std::size_t end = format.find(c, i + 1);
      out += format.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
      i = end == std::string_view::npos ? format.size() : end + 1;
      continue;
    }
    const char l = platform::asciiLower(c);
    std::size_t n = 1;
    while (i + n < format.size() && platform::asciiLower(format[i + n]) == l) ++n;
    switch (l) {
      case 'y':
        // One or two y's give the last two digits, three or more give four digits.
        out += n <= 2 ? padded(year % 100, 2) : padded(year, 4);
        break;
      case 'm':
        if (afterHour)
          out += padded(minute, n >= 2 ? 2 : 1);
        else
          out += padded(month, n >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case 'd':
        out += padded(day, n >= 2 ? 2 : 1);
        break;
      case 'h':
        out += padded(hour, n >= 2 ? 2 : 1);
        afterHour = true;
        // The hour sets afterHour and skips the reset below, so that "hh:mm" with hour 9 and
        // minute 5 gives "09:05".
        i += n;
        continue;
      case 'n':
        out += padded(minute, n >= 2 ? 2 : 1);
        break;
      case 's':
        out += padded(second, n >= 2 ? 2 : 1);
        break;
      case 'z':
        // Only three or more z's pad to three digits.
        out += padded(msec, n >= 3 ? 3 : 1);
        break;
      case '/':
        // Each slash becomes a dash, so "//" gives "--".
        out.append(n, '-');
        break;
      default:
        out.append(format.substr(i, n));
        // Separators between an hour and its minutes keep the hour in view.
        if (l != ':' && l != ' ') afterHour = false;
        i += n;
        continue;
    }
    if (l != 'h') afterHour = false;
    i += n;
  }
  return out;
}

}  // namespace tarrivo::monitor
