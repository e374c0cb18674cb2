/*
 * Formats the monitor's values as text: fixed decimals, numbers rounded to significant digits,
 * signed durations, line speeds and traffic amounts. It also assembles the status line and the
 * tiny-window summary from DisplayTexts fields. The functions keep no state, and each one returns
 * a new std::string.
 */
#include "monitor/displaytexts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/pub.h"

namespace tarrivo::monitor {

std::string FixedText(long double value, int digits) {
  // Not-a-number and infinity are printed as zero.
  if (!std::isfinite(value)) value = 0;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*Lf", digits, value);
  std::string s = buf;
  // "-0.00" is shown as "0.00".
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string FloatToStrFixed(long double value, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  if (value == 0) return FixedText(0, digits);
  // Round to `precision` significant digits.
  char buf[96];
  // Printing with precision - 1 decimals in exponent form gives exactly precision significant
  // digits. Example: 1234.5 with precision 3 gives "1.23e+03", so the exponent is 3.
  std::snprintf(buf, sizeof buf, "%.*Le", precision - 1, value);
  const char* e = std::strchr(buf, 'e');
  const int exponent = e ? std::atoi(e + 1) : 0;
  // With precision 3, exponent 3 is not below it, so the result is "1.23E3". With precision 5,
  // exponent 3 < 5, so the text "1.2345e+03" is read back below instead.
  if (exponent >= precision) {
    // Too many integer digits for the precision: exponent form.
    std::string mantissa(buf, e ? static_cast<std::size_t>(e - buf) : std::string(buf).size());
    if (mantissa.find('.') != std::string::npos) {
      while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
      if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    return mantissa + "E" + std::to_string(exponent);
  }
  // Reading the rounded text back yields the value at that precision, which FixedText then pads or
  // trims to `digits` decimals.
  const long double rounded = std::strtold(buf, nullptr);
  return FixedText(rounded, digits);
}

std::string SignedHMS(long long seconds) {
  if (seconds < 0) return "-" + core::SecondsToHHMMSS(-seconds);
  return core::SecondsToHHMMSS(seconds);
}

std::string LineSpeedTextFor(std::int64_t bitsPerSecond, const std::string& previous) {
  // A negative rate keeps the text that was shown before.
  if (bitsPerSecond < 0) return previous;
  const std::int64_t k = bitsPerSecond / 1000;
  if (k == 0) return "0";
  // Example: 56000 gives k = 56 and "56 K". 2000000 gives k = 2000 and "2 M". Above 10^9 bits per
  // second, k exceeds 1000000 and the previous text is kept.
  if (k <= 999) return std::to_string(k) + " K";
  if (k <= 1000000) return std::to_string(bitsPerSecond / 1000000) + " M";
  return previous;
}

std::string TrafficAmountText(std::int64_t bytes) {
  char buf[64];
  // Amounts up to 1,000,000 bytes are shown in KB and larger ones in MB, each padded to 8
  // characters. Example: 1500 gives "    1.50 KB".
  if (bytes <= 1000000)
    std::snprintf(buf, sizeof buf, "%8.2f KB", static_cast<double>(bytes) / 1000.0);
  else
    std::snprintf(buf, sizeof buf, "%8.2f MB", static_cast<double>(bytes) / 1000000.0);
  return buf;
}

std::string StatusLineFor(int style, const DisplayTexts& t) {
  switch (style) {
    case 0:
      return "本次网费" + t.NetFeeText + "元; 本次话费" + t.CallFeeText + "元; 本次用时" + t.ConnTimeText;
    case 1:
      return "本次计费" + t.ConnFeeText + "元; 本月计费" + t.MonthFeeText + "元; 本次用时" + t.ConnTimeText;
    case 2:
      return "本次计划剩余费用" + t.NowFeeLeftText + "元; 本次计划剩余时间" + t.NowTimeLeftText;
    case 3:
      return "本日计划剩余费用" + t.DayFeeLeftText + "元; 本日计划剩余时间" + t.DayTimeLeftText;
    case 4:
      return "本月计划剩余费用" + t.MonthFeeLeftText + "元; 本月计划剩余时间" + t.MonthTimeLeftText;
    case 5:
      return "包月" + t.PackageTimeText + " 已用" + t.MonthTimeText + " 剩余" + t.PackageLeftText + " 本次计时" +
             t.ConnTimeText;
    case 6:
      return "本次用时" + t.ConnTimeText + " 本日用时" + t.DayTimeText + " 本月用时" + t.MonthTimeText;
    case 7:
      return "本次计费" + t.ConnFeeText + "元; 本日计费" + t.DayFeeText + "元; 本月计费" + t.MonthFeeText + "元";
    case 8:
      return "本月流量" + t.MonthTrafficText + ";本日流量" + t.DayTrafficText + ";本次流量" + t.ConnTrafficText;
    // A style outside 0 to 8 gives an empty line.
    default:
      return {};
  }
}

std::string TinyWindowSummary(bool chinese, const DisplayTexts& t) {
  // Chinese builds the month, today and current-session entries, each as a time followed by its
  // fee in parentheses; otherwise the same six values get English labels.
  if (chinese)
    return "本月" + t.MonthTimeText + " (" + t.MonthFeeText + "元) " + " 今天" + t.DayTimeText + " (" + t.DayFeeText +
           "元) " + " 本次" + t.ConnTimeText + " (" + t.ConnFeeText + "元)";
  return "Timer in Month: " + t.MonthTimeText + " Fee in Month: " + t.MonthFeeText + "Timer Today" + t.DayTimeText +
         " Fee Today: " + t.DayFeeText + "Timer at Now: " + t.ConnTimeText + " Fee at Now: " + t.ConnFeeText;
}

}  // namespace tarrivo::monitor
