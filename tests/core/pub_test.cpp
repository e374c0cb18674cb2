/*
 * Checks the core text helpers against fixed expected outputs: text cleaning, number and money
 * text, durations, dates, file moves and platform queries. Most tests walk a table of input and
 * expected rows, and each failing row reports its own input, so adding a row pins a new behaviour.
 * Tests that depend on the environment set a variable such as TARRIVO_ACP, TARRIVO_WINVER or
 * TARRIVO_WINDIR and then call platform::resetServices before the helper runs, so the helper sees
 * the new value. Date tests install a FakeClock through platform::setClock. File tests work inside
 * the fixture's env directory and write paths with backslashes.
 */
#include "core/text/pub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/text/datetime.h"
#include "fixtures/testenv.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace tarrivo::core {
namespace {

namespace fs = std::filesystem;
using PubTest = tarrivo::testing::TarrivoTest;

// One row of the TextHelpers table. The helper field only labels the failure message, and fn runs
// the helper under test on input.
struct TextCase {
  const char* helper;
  std::function<std::string(std::string_view)> fn;
  std::string input;
  std::string expected;
};

TEST_F(PubTest, TextHelpers) {
  // Each helper is wrapped in a lambda taking std::string_view, so that every helper fits the one
  // std::function field of TextCase.
  const auto strip = [](std::string_view t) { return StripFileNameChars(t); };
  const auto replace = [](std::string_view t) { return ReplaceFileNameChars(t); };
  const auto number = [](std::string_view t) { return NormalizeNumberText(t); };
  const auto money = [](std::string_view t) { return FormatMoneyText(t); };
  const auto blanks = [](std::string_view t) { return ZerosToBlanks(t); };
  const auto ip = [](std::string_view t) { return NormalizeIPText(t); };
  const auto host = [](std::string_view t) { return HostOfURL(t); };
  const auto trim = [](std::string_view t) { return Trim(t); };
  const auto lines = [](std::string_view t) { return BackslashToLineBreak(t); };
  const TextCase cases[] = {
      {"Trim", trim, " \t\r\n ab c \x01", "ab c"},
      {"Trim", trim, "\xE4\xB8\xAD ", "\xE4\xB8\xAD"},  // bytes above 0x7F are kept
      {"BackslashToLineBreak", lines, "one\\two\\", "one\rtwo\r"},
      {"StripFileNameChars", strip, "a_b:c", "abc"},
      {"StripFileNameChars", strip, " =-\\/:*?\"<>|%_x.y ", "x.y"},
      {"ReplaceFileNameChars", replace, "a.b:c", "a_b_c"},
      {"ReplaceFileNameChars", replace, " .-\\/:*?\"<>|%=x_ ", "____________=x_"},
      {"NormalizeNumberText", number, "   ", "0"},
      {"NormalizeNumberText", number, " 0.50", "00.50"},
      {"NormalizeNumberText", number, "", "0"},
      {"NormalizeNumberText", number, " 3.00", "03.00"},
      {"NormalizeNumberText", number, "1 5", "105"},
      {"NormalizeNumberText", number, "\t000\t", "0"},
      {"FormatMoneyText", money, " 3.00", "3.00"},
      {"FormatMoneyText", money, "000.50", "0.50"},
      {"FormatMoneyText", money, "12.", "12.00"},
      {"FormatMoneyText", money, "  .", "0.00"},
      {"FormatMoneyText", money, "0", ""},
      {"ZerosToBlanks", blanks, "00120", "120"},
      {"ZerosToBlanks", blanks, "0.50", ".50"},
      {"ZerosToBlanks", blanks, "000", ""},
      {"NormalizeIPText", ip, "010.001.002.003", "10.1.2.3"},
      {"NormalizeIPText", ip, "192.168.000.001", "192.168.0.1"},
      {"NormalizeIPText", ip, "a.1.b.2", "0.1.0.2"},
      {"NormalizeIPText", ip, "1.2", "1.2.0.0"},
      {"NormalizeIPText", ip, "1.2.3.4.5", "1.2.3.0"},
      {"HostOfURL", host, " HTTP://www.Example.com/a/b ", "www.Example.com"},
      {"HostOfURL", host, "example.com:8080/x", "example.com:8080"},
      {"HostOfURL", host, "https://example.com/", "https:"},
      {"HostOfURL", host, "http://", ""},
  };
  // EXPECT_EQ rather than ASSERT, so one failing row does not hide the rows after it. The message
  // names the helper and quotes the input.
  for (const TextCase& c : cases) EXPECT_EQ(c.fn(c.input), c.expected) << c.helper << "(\"" << c.input << "\")";
}

TEST_F(PubTest, PaddingPickingAndSwapping) {
  // PadZeros never shortens a number. 1234 at width 2 stays "1234".
  EXPECT_EQ(PadZeros(7, 3), "007");
  EXPECT_EQ(PadZeros(1234, 2), "1234");
  // The sign counts toward the width and stays in front of the zeros, so -5 at width 3 gives
  // "-05".
  EXPECT_EQ(PadZeros(-5, 3), "-05");
  EXPECT_EQ(PadZeros(0, 0), "0");
  // The input is trimmed before padding. " ab " becomes "ab", and two blanks bring it back to
  // width 4.
  EXPECT_EQ(PadSpaces(" ab ", 4), "  ab");
  EXPECT_EQ(PadSpaces("abcdef", 4), "abcdef");
  EXPECT_EQ(RepeatText("ab", 3), "ababab");
  EXPECT_EQ(RepeatText("ab", 0), "");
  EXPECT_EQ(RepeatText("ab", -2), "");
  // The index is 1-based. 0 and 4 both fall outside and give empty text.
  EXPECT_EQ(PickOfThree(1, "a", "b", "c"), "a");
  EXPECT_EQ(PickOfThree(2, "a", "b", "c"), "b");
  EXPECT_EQ(PickOfThree(3, "a", "b", "c"), "c");
  EXPECT_EQ(PickOfThree(0, "a", "b", "c"), "");
  EXPECT_EQ(PickOfThree(4, "a", "b", "c"), "");
  std::string a = "x", b = "y";
  SwapTexts(a, b);
  EXPECT_EQ(a + b, "yx");
}

TEST_F(PubTest, PadSpacesCountsAnsiColumns) {
  // The code page comes from this variable, and resetServices follows so that PadSpaces counts
  // columns with it rather than by raw bytes.
  setenv("TARRIVO_ACP", "936", 1);
  platform::resetServices();
  // Two Chinese characters take four GBK bytes, so two blanks reach six.
  EXPECT_EQ(PadSpaces("\xE4\xB8\xAD\xE6\x96\x87", 6), "  \xE4\xB8\xAD\xE6\x96\x87");
}

TEST_F(PubTest, ComplementTextIsItsOwnInverse) {
  // Blank-only text trims to nothing before complementing, so it stores as empty text.
  EXPECT_EQ(ComplementText(""), "");
  EXPECT_EQ(ComplementText("   "), "");
  // Blanks are trimmed first, then each byte is complemented: 'A' (0x41) becomes 0xBE and '1'
  // (0x31) becomes 0xCE.
  EXPECT_EQ(ComplementText(" A1 "), std::string("\xBE\xCE"));
  for (const std::string& plain :
       std::vector<std::string>{"secret", "p@ss w0rd", "x", "a\xE4\xB8\xAD", std::string(255, 'z')}) {
    // Surrounding blanks and the tab are added, so the size check below shows that they were
    // trimmed before complementing.
    const std::string stored = ComplementText("  " + plain + "\t");
    ASSERT_EQ(stored.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
      EXPECT_EQ(static_cast<unsigned char>(stored[i]), static_cast<unsigned char>(~plain[i] & 0xFF));
    EXPECT_EQ(ComplementText(stored), plain);
    // Both inverses agree here because no stored byte at either end is whitespace that
    // ComplementText would trim.
    EXPECT_EQ(ComplementBytes(stored), plain);
  }
  // A text starting with a Chinese character: its stored form starts with a
  // control byte, which only the exact inverse keeps.
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87pw";
  const std::string stored = ComplementText(chinese);
  // The complement of the first byte, 0xE4, is 0x1B. A trimming inverse would drop it, which is
  // why ComplementBytes is checked alone here.
  EXPECT_EQ(static_cast<unsigned char>(stored[0]), 0x1B);
  EXPECT_EQ(ComplementBytes(stored), chinese);
}

TEST_F(PubTest, NumberConversionsTakeOnlyWholeNumbers) {
  struct Case {
    std::string text;
    double real;  // NAN: not a number, the default comes back
    int integer;  // -7777: not an integer
  };
  const double bad = NAN;
  // Both real parsers accept signs, a bare leading or trailing point, exponents and surrounding
  // blanks. They reject commas, trailing letters, inf, nan, hex and out-of-range exponents.
  // StrToIntDef accepts only whole numbers within 32-bit int range, so "3.00" and "2147483648"
  // give the default.
  const Case cases[] = {
      {"3.00", 3.0, -7777},
      {" 0.090 ", 0.09, -7777},
      {"60", 60, 60},
      {"+5", 5, 5},
      {"-2.5", -2.5, -7777},
      {".5", 0.5, -7777},
      {"1.", 1.0, -7777},
      {"1e3", 1000, -7777},
      {"00.50", 0.5, -7777},
      {"", bad, -7777},
      {"  ", bad, -7777},
      {"1,5", bad, -7777},
      {"12abc", bad, -7777},
      {"inf", bad, -7777},
      {"nan", bad, -7777},
      {"0x10", bad, -7777},
      {"-", bad, -7777},
      {"+-1", bad, -7777},
      {"1e", bad, -7777},
      {"1e99999", bad, -7777},
      {"2147483647", 2147483647.0, 2147483647},
      {"2147483648", 2147483648.0, -7777},
      {"-2147483648", -2147483648.0, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    const double d = StrToFloatDef(c.text, -1.25);
    const long double e = StrToExtendedDef(c.text, -1.25L);
    if (std::isnan(c.real)) {
      EXPECT_EQ(d, -1.25);
      EXPECT_EQ(e, -1.25L);
    } else {
      EXPECT_DOUBLE_EQ(d, c.real);
      // A tolerance is used because the long double result is narrowed to double before comparing.
      EXPECT_NEAR(static_cast<double>(e), c.real, 1e-12);
    }
    EXPECT_EQ(StrToIntDef(c.text, -7777), c.integer);
  }
  // The extended parse keeps digits a double would lose.
  EXPECT_EQ(StrToExtendedDef("0.1", 0), 0.1L);
  // 0.1 has no exact binary form, so the double parse rounds at fewer bits than the long double
  // parse and widening it back cannot restore the difference.
  EXPECT_NE(static_cast<long double>(StrToFloatDef("0.1", 0)), 0.1L);
}

TEST_F(PubTest, DurationTexts) {
  struct Case {
    long long value;
    const char* hhmmss;  // SecondsToHHMMSS
    const char* cn;      // SecondsToCnDuration
  };
  // Hours are not wrapped at 24 (360000 gives "100:00:00"). A negative value gets a single leading
  // minus. The unit text leaves out zero parts and shows zero as "-".
  const Case cases[] = {
      {0, "00:00:00", "-"},
      {360000, "100:00:00", "100小时"},
      {-59, "-00:00:59", "-59秒"},
      {-3605, "-01:00:05", "-1小时5秒"},
      {3661, "01:01:01", "1小时1分钟1秒"},
      {60, "00:01:00", "1分钟"},
      {86399, "23:59:59", "23小时59分钟59秒"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecondsToHHMMSS(c.value), c.hhmmss) << c.value;
    EXPECT_EQ(SecondsToCnDuration(c.value), c.cn) << c.value;
  }
  EXPECT_EQ(MinutesToHHMM(0), "00:00");
  EXPECT_EQ(MinutesToHHMM(61), "01:01");
  EXPECT_EQ(MinutesToHHMM(-61), "-01:01");
  EXPECT_EQ(MinutesToHHMM(6000), "100:00");
  EXPECT_EQ(MinutesToHHMMSS(-61), "-01:01:00");
  // TwoDigits pads to at least two digits and never cuts: 123 stays "123", and -5 gives "-05" with
  // the sign in front.
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(9), "09");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(123), "123");
  EXPECT_EQ(TwoDigits(-5), "-05");
}

TEST_F(PubTest, DurationTextsParse) {
  struct Case {
    std::string text;
    long long hmsSeconds;  // HMSTextToSeconds
    long long minutesUp;   // TextToMinutesUp
  };
  // HMSTextToSeconds needs three colon fields and gives 0 otherwise, or when any field is
  // unreadable. TextToMinutesUp reads two fields as hours and minutes and rounds leftover seconds
  // up: "1:02:03" is 62 minutes plus 3 seconds, so 63. Negative text gives 0 minutes.
  const Case cases[] = {
      {"01:00", 0, 60},         {"00:00:01", 1, 1},    {"", 0, 0},
      {"00:00:00", 0, 0},       {"1:02:03", 3723, 63}, {"120", 0, 0},
      {"00:01:xx", 0, 2},  // unreadable seconds count one second when rounding up
      {" 00:59:59 ", 3599, 60}, {"00:60", 0, 60},      {"10:00:00", 36000, 600},
      {"ab:00:00", 0, 0},       {"00:cd:00", 0, 0},    {"00:cd", 0, 0},
      {"- 01:00:05", -3605, 0},  // negative carry-over as the history browser writes it
      {"-01:00:05", -3605, 0},  {"0", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HMSTextToSeconds(c.text), c.hmsSeconds) << "\"" << c.text << "\"";
    EXPECT_EQ(TextToMinutesUp(c.text), c.minutesUp) << "\"" << c.text << "\"";
  }
  // What the history browser writes reads back.
  for (const long long s : {0LL, 59LL, 3605LL, 360000LL, -3605LL, -59LL}) {
    const std::string written = s < 0 ? "- " + SecondsToHHMMSS(-s) : SecondsToHHMMSS(s);
    EXPECT_EQ(HMSTextToSeconds(written), s) << written;
  }
}

TEST_F(PubTest, IntervalsBetweenDateTimes) {
  const TDateTime day = EncodeDate(2003, 12, 31);
  const TDateTime t = EncodeTime(23, 59, 55);
  struct Case {
    TDateTime a, b;
    long long seconds;
    const char* elapsed;
  };
  // SecondsBetween ignores the order of its arguments and drops milliseconds. A value a hair below
  // a whole day rounds to that day, so day + 2 - 1e-11 counts as 172800 seconds. ElapsedText lets
  // hours run past 24, as in "73:02:03".
  const Case cases[] = {
      {day + t, day + 1 + t + EncodeTime(0, 0, 10), 86410, "24:00:10"},
      {day + 1 + t + EncodeTime(0, 0, 10), day + t, 86410, "24:00:10"},
      {day, day, 0, "00:00:00"},
      {day + EncodeTime(0, 0, 10), day, 10, "00:00:10"},
      {day + EncodeTime(0, 0, 10, 999), day, 10, "00:00:10"},  // milliseconds dropped
      {day + 2 - 1e-11, day, 172800, "48:00:00"},              // noise below a whole day carries
      {day + 3 + EncodeTime(1, 2, 3), day, 3 * 86400 + 3723, "73:02:03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecondsBetween(c.a, c.b), c.seconds);
    // std::floor splits each moment into a date and a fraction of a day, the form that
    // SecondsBetweenParts and ElapsedText take.
    const TDateTime dateA = std::floor(c.a), dateB = std::floor(c.b);
    EXPECT_EQ(SecondsBetweenParts(dateA, c.a - dateA, dateB, c.b - dateB), c.seconds);
    EXPECT_EQ(ElapsedText(dateA, c.a - dateA, dateB, c.b - dateB), std::string(c.elapsed));
  }
  // Whole seconds between arbitrary moments come back exactly.
  std::mt19937_64 rng(20040229);
  std::uniform_int_distribution<long long> secs(0, 40LL * 86400);
  std::uniform_int_distribution<int> base(0, 86399);
  for (int i = 0; i < 20000; ++i) {
    const long long s = secs(rng);
    // Both start and length are whole seconds turned into day fractions, so every error in the
    // result comes from floating-point division, and the count must still round back exactly.
    const TDateTime start = day + base(rng) / 86400.0;
    const TDateTime end = start + s / 86400.0;
    ASSERT_EQ(SecondsBetween(start, end), s) << "start " << start << " seconds " << s;
  }

  EXPECT_EQ(TimeOfDaySeconds(day + EncodeTime(13, 14, 15, 600)), 13 * 3600 + 14 * 60 + 15);
  // NaN gives 0 rather than propagating.
  EXPECT_EQ(TimeOfDaySeconds(std::nan("")), 0);
  EXPECT_EQ(SecondsToTimeOfDay(3723), EncodeTime(1, 2, 3));
  // A time of day outside 0 to 86399 seconds, whether negative or a full day, gives 0.
  EXPECT_EQ(SecondsToTimeOfDay(-3), 0);  // a few seconds before midnight
  EXPECT_EQ(SecondsToTimeOfDay(-63), 0);
  EXPECT_EQ(SecondsToTimeOfDay(86400), 0);  // no time of day
  EXPECT_EQ(CeilMinutes(0), 0);
  EXPECT_EQ(CeilMinutes(1), 1);
  EXPECT_EQ(CeilMinutes(60), 1);
  EXPECT_EQ(CeilMinutes(61), 2);
  // Rounding goes toward positive infinity: -61/60 is about -1.017, which rounds up to -1.
  EXPECT_EQ(CeilMinutes(-61), -1);
  EXPECT_EQ(CeilHours(3600), 1);
  EXPECT_EQ(CeilHours(3601), 2);
}

TEST_F(PubTest, ClampDayToMonth) {
  struct Case {
    int year, month, day, expected;
  };
  const Case cases[] = {
      {2004, 2, 31, 29}, {2003, 2, 31, 28},  {2004, 4, 31, 30}, {2004, 13, 31, 31}, {2004, 0, 31, 31},
      {2004, 1, 31, 31}, {2004, 11, 31, 30}, {2004, 2, 15, 15}, {1900, 2, 30, 29},  // every fourth year
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampDayToMonth(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
}

TEST_F(PubTest, DatesFromTextsAndTodaysEntries) {
  // FakeClock fixes "now", and setClock makes the helpers read it. WeekdayEntry and the today
  // fallback of ParseDateMDY depend on this.
  platform::FakeClock fake(EncodeDateTime(2004, 2, 29, 10, 30, 0));  // a Sunday
  platform::setClock(&fake);
  struct Case {
    std::string text;
    TDateTime expected;
  };
  const Case cases[] = {
      {"12/31/2003", EncodeDate(2003, 12, 31)},
      {"1/1/2003", EncodeDate(2004, 2, 29)},  // 8 characters: today
      {"", EncodeDate(2004, 2, 29)},
      {"02/30/2003", EncodeDate(1001, 1, 1)},  // no such date
      {"xx/yy/zzzz", EncodeDate(1001, 1, 1)},
      {"xx/15/2003", EncodeDate(2003, 1, 15)},  // month not a number: January
      {"07/xx/2003", EncodeDate(2003, 7, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDateMDY(c.text), c.expected) << c.text;

  EXPECT_EQ(DateToYMDText(EncodeDate(2004, 2, 9)), "2004-02-09");
  // The year is zero-padded to four digits.
  EXPECT_EQ(DateToYMDText(EncodeDate(987, 12, 1)), "0987-12-01");
  EXPECT_EQ(TimeToHMSText(EncodeTime(7, 5, 3)), "07:05:03");
  // Milliseconds are cut, not rounded, so 23:59:59.999 does not roll over to the next day.
  EXPECT_EQ(TimeToHMSText(EncodeDateTime(2004, 2, 9, 23, 59, 59, 999)), "23:59:59");

  const std::vector<std::string> week = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  EXPECT_EQ(WeekdayEntry(week), "sun");
  // Six days on from the Sunday is Saturday, the last of the seven entries. WeekdayEntry counts
  // from Sunday.
  fake.advanceSeconds(86400 * 6);
  EXPECT_EQ(WeekdayEntry(week), "sat");
  // A list that is not seven entries long gives empty text.
  EXPECT_EQ(WeekdayEntry({"only", "two"}), "");
}

TEST_F(PubTest, OperatingSystemVersion) {
  struct Case {
    const char* winver;  // nullptr: not set
    int major, minor;
    const char* platform;
    int level;
  };
  // TARRIVO_WINVER holds major.minor.platform. The third field picks the platform text. Within
  // "winnt", the level is 2 for major 4 and 3 for major 5. Without the variable, the answer is 5.1
  // "winnt".
  const Case cases[] = {
      {nullptr, 5, 1, "winnt", 3}, {"4.10.1", 4, 10, "win9x", 1}, {"4.90.1", 4, 90, "win9x", 1},
      {"4.0.2", 4, 0, "winnt", 2}, {"5.0.2", 5, 0, "winnt", 3},   {"3.10.0", 3, 10, "win3x", 0},
      {"6.0.3", 6, 0, "win2k", 3},
  };
  for (const Case& c : cases) {
    if (c.winver)
      setenv("TARRIVO_WINVER", c.winver, 1);
    else
      unsetenv("TARRIVO_WINVER");
    // resetServices is needed after each change to the variable. Without it, the earlier row's
    // version could still be answered.
    platform::resetServices();
    // The outputs start at -1, so an output left unwritten fails the check instead of matching by
    // chance.
    int major = -1, minor = -1;
    std::string text;
    GetOSVersion(&major, &minor, &text);
    SCOPED_TRACE(c.winver ? c.winver : "(default)");
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(text, c.platform);
    EXPECT_EQ(GetPlatformLevel(), c.level);
  }
}

TEST_F(PubTest, FilesAndDirectories) {
  EXPECT_FALSE(DirectoryExists(env.path("nowhere")));
  EXPECT_FALSE(DirectoryExists(""));
  env.writeFile("Fee\\a.fic", "A");
  env.writeFile("Fee\\B.FIC", "B");
  env.writeFile("Fee\\c.txt", "C");
  env.writeFile("Fee\\fee200312.fic", "D");
  env.writeFile("Fee\\sub.fic\\inner", "E");  // a directory that matches the mask
  env.writeFile("old\\a.fic", "kept");        // an existing target is not overwritten
  fs::create_directories(env.path("old"));
  EXPECT_TRUE(DirectoryExists(env.path("Fee")));
  // Relative paths are resolved against the program directory, which the fixture sets to env's
  // root.
  EXPECT_TRUE(DirectoryExists("Fee"));  // relative to the program directory
  EXPECT_FALSE(DirectoryExists(env.path("Fee\\c.txt")));

  // MoveMatchingFiles returns false when no name matches the mask or the source directory is
  // missing.
  EXPECT_FALSE(MoveMatchingFiles(env.path("Fee") + "/", env.path("old") + "/", "*.zip"));
  EXPECT_FALSE(MoveMatchingFiles(env.path("missing") + "/", env.path("old") + "/", "*.*"));
  // The mask ignores case, so "*.fic" takes B.FIC. A file already at the target is left in both
  // places. A directory matching the mask is not moved. Either separator ends a directory.
  EXPECT_TRUE(MoveMatchingFiles("Fee\\", "old\\", "*.fic"));
  EXPECT_EQ(env.readFile("old\\a.fic"), "kept");
  EXPECT_EQ(env.readFile("Fee\\a.fic"), "A");
  EXPECT_EQ(env.readFile("old\\B.FIC"), "B");
  EXPECT_FALSE(env.exists("Fee\\B.FIC"));
  EXPECT_EQ(env.readFile("old\\fee200312.fic"), "D");
  EXPECT_TRUE(env.exists("Fee\\c.txt"));
  EXPECT_TRUE(env.exists("Fee\\sub.fic\\inner"));

  env.writeFile("logs\\ModemLog_Sim.txt", "1");
  env.writeFile("logs\\modemlog_x.TXT", "2");
  env.writeFile("logs\\ModemLog.txt", "3");
  env.writeFile("logs\\README", "4");
  // Target missing: nothing can move, but names matched, and failures are not reported.
  EXPECT_TRUE(MoveMatchingFiles(env.path("logs") + "\\", env.path("moved") + "/", "ModemLog_?*.txt"));
  EXPECT_TRUE(env.exists("logs\\ModemLog_Sim.txt"));
  fs::create_directories(env.path("moved"));
  // "?*" needs at least one character after the underscore, so ModemLog.txt stays while both case
  // variants move.
  EXPECT_TRUE(MoveMatchingFiles(env.path("logs") + "\\", env.path("moved") + "/", "ModemLog_?*.txt"));
  EXPECT_TRUE(env.exists("moved\\ModemLog_Sim.txt"));
  EXPECT_TRUE(env.exists("moved\\modemlog_x.TXT"));
  EXPECT_TRUE(env.exists("logs\\ModemLog.txt"));
  EXPECT_TRUE(MoveMatchingFiles(env.path("logs") + "/", env.path("moved") + "/", "*.*"));
  EXPECT_TRUE(env.exists("moved\\README"));  // "*.*" also takes names without a dot

  setenv("TARRIVO_WINDIR", env.path("win").c_str(), 1);
  platform::resetServices();
  EXPECT_EQ(GetWindowsDir(), env.path("win"));
  const std::string longDir = env.path(std::string(260, 'w'));
  setenv("TARRIVO_WINDIR", longDir.c_str(), 1);
  platform::resetServices();
  // A directory path of 260 or more characters gives empty text rather than the value.
  EXPECT_EQ(GetWindowsDir(), "");
  unsetenv("TARRIVO_WINDIR");

  EXPECT_EQ(GetFileVersionText(env.path("no-such-program")), "0.0.0.0");
  env.writeFile("toolbox.version", "1.4.0.2\n");
  // The version is read from a ".version" file beside the named program, and its trailing newline
  // is dropped.
  EXPECT_EQ(GetFileVersionText("toolbox.exe"), "1.4.0.2");
}

TEST_F(PubTest, LocalAddressIsDottedOrEmpty) {
  // The address may be empty where none is found. When present, it must already be in the form
  // NormalizeIPText produces.
  const std::string ip = GetLocalIPText();
  if (!ip.empty()) {
    EXPECT_EQ(NormalizeIPText(ip), ip);
  }
}

}  // namespace
}  // namespace tarrivo::core
