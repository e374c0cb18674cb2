#pragma once
// The texts the monitor shows in its window, mini bar, tray tip and the
// outside tiny window, and the small formatting rules they share.

#include <cmath>
#include <cstdint>
#include <string>

namespace tarrivo::monitor {

// Every text the tick composes (names as the window and the tray use them).
struct DisplayTexts {
  std::string PhoneTimeText = "00:00:00", NetTimeText = "00:00:00";
  std::string CallFeeText = "0.00", NetFeeText = "0.00", ConnFeeText = "0.00";
  std::string ConnTimeText = "00:00:00";
  std::string MonthFeeText = "0.00", MonthTimeText = "00:00:00";
  std::string DayFeeText = "0.00", DayTimeText = "00:00:00";
  std::string MonthTrafficText = "0.00MB", DayTrafficText = "0.00MB", ConnTrafficText = "0.00MB";
  std::string NowFeeLeftText, NowTimeLeftText, DayFeeLeftText, DayTimeLeftText;
  std::string MonthFeeLeftText, MonthTimeLeftText;
  std::string PackageTimeText, PackageUsedText, PackageLeftText;  // used + left = the package
  std::string ForecastText;  // month-end forecast beside the plan's remaining texts (empty without a plan limit)
  std::string IpText, ServerIpText;
  std::string UpSpeedText, DownSpeedText, TotalSpeedText;
  std::string LineSpeedText = "0";
  std::string SpeedPairText;
  std::string StatusText;
  std::string TrafficText;
  std::string StatusLine;
  std::string TrayTip;
  std::string MiniBarHint;
  // Shown at the end of the status line (LAN status and keep-alive notices).
  std::string LanStatusText;
  // "上次下网...|今日上网N次|" of the current connection, shown while offline.
  std::string LastDialStatus;

  bool operator==(const DisplayTexts&) const = default;
};

// A real number in fixed notation with `digits` decimals, rounded to
// `precision` significant digits first; numbers with more integer digits than
// `precision` are written in exponent form ("1.23457E6").
std::string FloatToStrFixed(long double value, int precision, int digits);
// Money as the monitor shows it: two decimals, 6 significant digits.
inline std::string MoneyText(long double value) { return FloatToStrFixed(value, 6, 2); }
// Plain fixed notation with `digits` decimals.
std::string FixedText(long double value, int digits);

// The text of a number, made again only when the number changed (the same
// value and sign): a running connection's fees, totals and speeds are
// composed every second, most of them change seldom, and each is a printf
// of a long double.
class KeptNumberText {
 public:
  template <typename Format>
  const std::string& Of(long double value, Format&& format) {
    const bool same = valid_ && value == value_ && std::signbit(value) == std::signbit(value_);
    if (!same) {
      text_ = format(value);
      value_ = value;
      valid_ = true;
    }
    return text_;
  }

 private:
  bool valid_ = false;
  long double value_ = 0;
  std::string text_;
};

// Seconds as hours:minutes:seconds (hours past 24), "-" in front when negative.
std::string SignedHMS(long long seconds);

// Line speed from the sampled bits per second: "0", "<n> K" or "<n> M";
// a negative value or one above 1000 M leaves `previous` unchanged.
std::string LineSpeedTextFor(std::int64_t bitsPerSecond, const std::string& previous);

// One traffic direction: bytes/1000 in " KB" up to 1000000 bytes, else
// bytes/1000000 in " MB"; two decimals, right-aligned in 8 places.
std::string TrafficAmountText(std::int64_t bytes);

class DisplayWords;

// The status line of display style 0 to 8 (other styles give ""), in the
// words of `words` (without: the built-in Chinese texts).
std::string StatusLineFor(int style, const DisplayTexts& t);
std::string StatusLineFor(int style, const DisplayTexts& t, const DisplayWords& words);

// The one-line summary written as `current_value` for the outside tiny window.
std::string TinyWindowSummary(bool chinese, const DisplayTexts& t);

}  // namespace tarrivo::monitor
