#include "monitor/meter/displaytexts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text/byteunits.h"
#include "core/text/pub.h"
#include "monitor/meter/displaywords.h"

namespace tarrivo::monitor {

namespace {

// A number as decimal digits d1.d2d3... x 10^exp, taken from its 18
// significant digits (all that an extended real holds), so that rounding
// works on the decimal value a user reads: 0.125 and 1.005 round up, as
// money is expected to, instead of to the even binary neighbour.
struct Decimal {
  bool negative = false;
  std::string digits;  // empty for zero
  int exp = 0;
};

Decimal toDecimal(long double value) {
  Decimal d;
  if (value == 0) return d;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.17Le", value);
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  d.exp = *p == 'e' ? std::atoi(p + 1) : 0;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void roundDigits(Decimal& d, int keep) {
  if (d.digits.empty() || keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

std::string fixedFromDecimal(Decimal d, int decimals) {
  roundDigits(d, d.exp + 1 + decimals);
  std::string intPart, fracPart;
  if (d.digits.empty()) {
    intPart = "0";
  } else {
    for (int pos = d.exp; pos >= 0; --pos) {
      const int idx = d.exp - pos;
      intPart += idx < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(idx)] : '0';
    }
    if (intPart.empty()) intPart = "0";
  }
  for (int k = 1; k <= decimals; ++k) {
    const int idx = d.exp + k;
    fracPart += idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(idx)] : '0';
  }
  // "-0.00" is shown as "0.00".
  const bool negative = d.negative && !d.digits.empty();
  return (negative ? "-" : "") + intPart + (decimals > 0 ? "." + fracPart : "");
}

}  // namespace

std::string FixedText(long double value, int digits) {
  if (!std::isfinite(value)) value = 0;
  return fixedFromDecimal(toDecimal(value), digits < 0 ? 0 : digits);
}

std::string FloatToStrFixed(long double value, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  Decimal d = toDecimal(value);
  roundDigits(d, precision);
  if (!d.digits.empty() && d.exp >= precision) {
    // Too many integer digits for the precision: exponent form.
    std::string mantissa(1, d.digits[0]);
    if (d.digits.size() > 1) mantissa += "." + d.digits.substr(1);
    return (d.negative ? "-" : "") + mantissa + "E" + std::to_string(d.exp);
  }
  return fixedFromDecimal(d, digits < 0 ? 0 : digits);
}

std::string SignedHMS(long long seconds) {
  if (seconds < 0) return "-" + core::SecondsToHHMMSS(-seconds);
  return core::SecondsToHHMMSS(seconds);
}

std::string LineSpeedTextFor(std::int64_t bitsPerSecond, const std::string& previous) {
  if (bitsPerSecond < 0) return previous;
  const std::int64_t k = bitsPerSecond / 1000;
  if (k == 0) return "0";
  if (k <= 999) return std::to_string(k) + " K";
  if (k <= 1000000) return std::to_string(bitsPerSecond / 1000000) + " M";
  return previous;
}

std::string TrafficAmountText(std::int64_t bytes) {
  // Unpadded, so that the received amount after the sent one still fits the
  // status line.
  return core::TrafficAmountText(bytes);
}

std::string StatusLineFor(int style, const DisplayTexts& t) {
  static const DisplayWords design(true);
  return StatusLineFor(style, t, design);
}

namespace {
// The plan styles end with the month-end forecast when there is one.
std::string withForecast(std::string line, const DisplayTexts& t) {
  return t.ForecastText.empty() ? line : line + "; " + t.ForecastText;
}
}  // namespace

std::string StatusLineFor(int style, const DisplayTexts& t, const DisplayWords& w) {
  // A plan style whose two limits are both off says so; one that is off
  // shows "-".
  auto left = [&](Word pattern, const std::string& fee, const std::string& time) -> std::string {
    if (fee.empty() && time.empty()) return w[Word::kNoPlanLimit];
    return w(pattern, {fee.empty() ? "-" : fee, time.empty() ? "-" : time});
  };
  switch (style) {
    case 0:
      return w(Word::kStyle0, {t.NetFeeText, t.CallFeeText, t.ConnTimeText});
    case 1:
      return w(Word::kStyle1, {t.ConnFeeText, t.MonthFeeText, t.ConnTimeText});
    case 2:
      return left(Word::kStyle2, t.NowFeeLeftText, t.NowTimeLeftText);
    case 3:
      return left(Word::kStyle3, t.DayFeeLeftText, t.DayTimeLeftText);
    case 4:
      return withForecast(left(Word::kStyle4, t.MonthFeeLeftText, t.MonthTimeLeftText), t);
    case 5:
      return withForecast(w(Word::kStyle5, {t.PackageTimeText, t.PackageUsedText, t.PackageLeftText, t.ConnTimeText}),
                          t);
    case 6:
      return w(Word::kStyle6, {t.ConnTimeText, t.DayTimeText, t.MonthTimeText});
    case 7:
      return w(Word::kStyle7, {t.ConnFeeText, t.DayFeeText, t.MonthFeeText});
    case 8:
      return w(Word::kStyle8, {t.MonthTrafficText, t.DayTrafficText, t.ConnTrafficText});
    default:
      return {};
  }
}

std::string TinyWindowSummary(bool chinese, const DisplayTexts& t) {
  if (chinese)
    return "本月" + t.MonthTimeText + " (" + t.MonthFeeText + "元) " + " 今天" + t.DayTimeText + " (" + t.DayFeeText +
           "元) " + " 本次" + t.ConnTimeText + " (" + t.ConnFeeText + "元)";
  return "Timer in Month: " + t.MonthTimeText + " Fee in Month: " + t.MonthFeeText + "Timer Today" + t.DayTimeText +
         " Fee Today: " + t.DayFeeText + "Timer at Now: " + t.ConnTimeText + " Fee at Now: " + t.ConnFeeText;
}

}  // namespace tarrivo::monitor
