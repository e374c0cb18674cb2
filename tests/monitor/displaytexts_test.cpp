/*
 * Tests the text helpers behind the monitor's numbers. Money and fixed-point values round ties
 * away from zero, a kept text is made again only when the number changes, line speeds and traffic
 * amounts switch units at a thousand and a million, and durations take a sign. Status lines are
 * picked by style number from a set of ready-made texts.
 */
#include "monitor/meter/displaytexts.h"

#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace tarrivo::monitor {
namespace {

// With 6 significant digits, 12345.678 becomes 12345.7, then "12345.70" with two decimals. 1234567
// needs seven digits, so it turns to exponent form. A tiny negative rounds to "0.00" with no sign.
TEST(DisplayTexts, MoneyKeepsSixSignificantDigitsAndTwoDecimals) {
  struct Case {
    long double value;
    int precision;
    const char* text;
  } cases[] = {
      {0, 6, "0.00"},
      {1.5L, 6, "1.50"},
      {-0.001L, 6, "0.00"},
      {12.345678L, 6, "12.35"},
      {12345.678L, 6, "12345.70"},
      {123.456L, 4, "123.50"},
      {9.999L, 4, "10.00"},
      {1234567.0L, 6, "1.23457E6"},
      {-3.25L, 6, "-3.25"},
      // Ties round away from zero on the decimal value, as money is read.
      {0.125L, 6, "0.13"},
      {0.005L, 6, "0.01"},
      {1.005L, 6, "1.01"},
      {-0.125L, 6, "-0.13"},
      {2.675L, 6, "2.68"},
      {0.004999L, 6, "0.00"},
      {99.995L, 6, "100.00"},
      {3.10L, 6, "3.10"},
      {0.54L, 6, "0.54"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrFixed(c.value, c.precision, 2), c.text) << static_cast<double>(c.value);
}

TEST(DisplayTexts, KeptNumberTextIsAlwaysTheTextOfTheNumberAskedFor) {
  // The formatter appends a sign mark, so a text kept from the wrong zero would show. Repeats
  // reuse the text, while 0.0 and -0.0 count as different, and each NaN is formatted anew.
  KeptNumberText kept;
  int made = 0;
  auto format = [&](long double v) {
    ++made;
    return FixedText(v, 2) + (std::signbit(v) ? "-" : "+");
  };
  // The number asked for, and whether its text is made anew.
  const std::pair<long double, bool> steps[] = {
      {1.5L, true},  {1.5L, false},  {2.25L, true}, {1.5L, true}, {0.0L, true},
      {-0.0L, true}, {-0.0L, false}, {NAN, true},   {NAN, true},  {1.5L, true},
  };
  for (const auto& [value, anew] : steps) {
    SCOPED_TRACE(static_cast<double>(value));
    const int before = made;
    const std::string text = kept.Of(value, format);
    EXPECT_EQ(made - before, anew ? 1 : 0);
    EXPECT_EQ(text, FixedText(value, 2) + (std::signbit(value) ? "-" : "+"));
  }
}

TEST(DisplayTexts, FixedTextRoundsTiesAwayFromZero) {
  EXPECT_EQ(FixedText(0.25L, 1), "0.3");
  EXPECT_EQ(FixedText(0.05L, 1), "0.1");
  EXPECT_EQ(FixedText(-0.001L, 2), "0.00");
  EXPECT_EQ(FixedText(1234.5L, 0), "1235");
  EXPECT_EQ(FixedText(0, 2), "0.00");
  EXPECT_EQ(FixedText(8.79L, 2), "8.79");
}

// Speeds divide by a thousand and truncate, so 999 gives "0" and 999999 gives "999 K". Negative or
// too-large values return the previous text passed in.
TEST(DisplayTexts, LineSpeedTexts) {
  struct Case {
    long long bps;
    const char* text;
  } cases[] = {
      {56000, "56 K"},   {2000000, "2 M"}, {999, "0"},   {0, "0"},
      {999999, "999 K"}, {1000000, "1 M"}, {-5, "prev"}, {1000000000000LL, "prev"},
  };
  for (const auto& c : cases) EXPECT_EQ(LineSpeedTextFor(c.bps, "prev"), c.text) << c.bps;
}

// Exactly one million bytes still shows KB. Above that, the amount divides by a million.
TEST(DisplayTexts, TrafficAmountSwitchesToMegabytesAboveOneMillionBytes) {
  // Unpadded, so that sent and received both fit the status line.
  EXPECT_EQ(TrafficAmountText(1234), "1.23KB");
  EXPECT_EQ(TrafficAmountText(1000000), "1000.00KB");
  EXPECT_EQ(TrafficAmountText(1500000), "1.50MB");
  EXPECT_EQ(TrafficAmountText(475000), "475.00KB");
  EXPECT_EQ(TrafficAmountText(4750000), "4.75MB");
}

TEST(DisplayTexts, SignedDurations) {
  // Hours do not wrap at 24, and negatives get a leading minus.
  EXPECT_EQ(SignedHMS(3725), "01:02:05");
  EXPECT_EQ(SignedHMS(-61), "-00:01:01");
  EXPECT_EQ(SignedHMS(90000), "25:00:00");
}

TEST(DisplayTexts, StatusLineStyles) {
  DisplayTexts t;
  t.NetFeeText = "1.00";
  t.CallFeeText = "0.50";
  t.ConnFeeText = "1.50";
  t.ConnTimeText = "00:10:00";
  t.MonthFeeText = "20.00";
  t.DayFeeText = "3.00";
  t.DayTimeText = "01:00:00";
  t.MonthTimeText = "10:00:00";
  t.PackageTimeText = "15:00";
  t.PackageUsedText = "10:00:00";
  t.PackageLeftText = "05:00:00";
  t.MonthTrafficText = "12.00MB";
  t.DayTrafficText = "3.00MB";
  t.ConnTrafficText = "0.25MB";
  // Style 0 shows the connection's fees and time, 5 the package, 7 the fees by period and 8 the
  // traffic. Style 2 shows the plan limits, 9 shows nothing, and TinyWindowSummary joins month,
  // day and connection.
  EXPECT_EQ(StatusLineFor(0, t), "本次网费1.00元; 本次话费0.50元; 本次用时00:10:00");
  EXPECT_EQ(StatusLineFor(5, t), "包月15:00 已用10:00:00 剩余05:00:00 本次计时00:10:00");
  t.MonthTimeText = "12:11:02";
  EXPECT_EQ(StatusLineFor(5, t), "包月15:00 已用10:00:00 剩余05:00:00 本次计时00:10:00")
      << "used is the package's own count, not the month's time of every account";
  t.MonthTimeText = "10:00:00";
  EXPECT_EQ(StatusLineFor(7, t), "本次计费1.50元; 本日计费3.00元; 本月计费20.00元");
  EXPECT_EQ(StatusLineFor(8, t), "本月流量12.00MB;本日流量3.00MB;本次流量0.25MB");
  // The plan styles: a limit that is off shows "-", both off say so.
  EXPECT_EQ(StatusLineFor(2, t), "未设置计划限制");
  t.NowFeeLeftText = "2.50";
  EXPECT_EQ(StatusLineFor(2, t), "本次计划剩余费用2.50元; 本次计划剩余时间-");
  EXPECT_EQ(StatusLineFor(9, t), "");
  EXPECT_EQ(TinyWindowSummary(true, t), "本月10:00:00 (20.00元)  今天01:00:00 (3.00元)  本次00:10:00 (1.50元)");
}

}  // namespace
}  // namespace tarrivo::monitor
