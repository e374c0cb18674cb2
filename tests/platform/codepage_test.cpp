/*
 * Tests the code-page layer. GetACP picks a code page from TARRIVO_ACP or the locale variables.
 * utf8ToAnsi and ansiToUtf8 convert between UTF-8 and that page, replacing what cannot be mapped
 * instead of failing. isValidUtf8, textFromFile, ansiLength and truncateToAnsiBytes build on them
 * to judge, read and cut text by its ANSI byte count. The forms without a code page argument
 * follow GetACP, and conversions are also run from several threads at once.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fixtures/testenv.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;

class CodePageTest : public TarrivoTest {};

TEST_F(CodePageTest, AnsiCodePageFollowsSettingThenLocale) {
  struct Case {
    const char* acp;
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    unsigned expected;
  };
  // A numeric TARRIVO_ACP wins. Otherwise the first of LC_ALL, LC_CTYPE and LANG that is set
  // decides: zh_CN and zh_SG give 936, while zh_TW, other locales and no locale at all give 1252.
  const Case cases[] = {
      {"936", nullptr, nullptr, "en_US.UTF-8", 936},
      {"1252", "zh_CN.UTF-8", nullptr, nullptr, 1252},
      {nullptr, "zh_CN.UTF-8", nullptr, nullptr, 936},
      {nullptr, nullptr, "zh_SG.GBK", nullptr, 936},
      {nullptr, nullptr, nullptr, "zh_CN", 936},
      {nullptr, nullptr, nullptr, "zh_TW.UTF-8", 1252},
      {nullptr, "C", nullptr, "zh_CN.UTF-8", 1252},  // LC_ALL decides first
      {nullptr, "", "", "zh_CN.GB2312", 936},        // empty variables do not count
      {nullptr, nullptr, nullptr, nullptr, 1252},
      {"junk", nullptr, nullptr, "zh_CN.UTF-8", 936},  // unreadable setting ignored
  };
  for (const auto& c : cases) {
    ScopedEnv vars;
    // put sets or unsets each of the four variables, so none left over from the test process can
    // decide a case.
    const auto put = [&vars](const char* name, const char* value) {
      if (value)
        vars.set(name, value);
      else
        vars.unset(name);
    };
    put("TARRIVO_ACP", c.acp);
    put("LC_ALL", c.lcAll);
    put("LC_CTYPE", c.lcCtype);
    put("LANG", c.lang);
    EXPECT_EQ(GetACP(), c.expected) << (c.acp ? c.acp : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
                                    << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST_F(CodePageTest, ConvertsBothWays) {
  struct Case {
    std::string utf8;
    unsigned cp;
    std::string ansi;
  };
  const Case cases[] = {
      {"中文", 936, "\xD6\xD0\xCE\xC4"},
      {"abc 123", 936, "abc 123"},
      {"€", 936, "\x80"},
      {"小时分钟秒", 936, "\xD0\xA1\xCA\xB1\xB7\xD6\xD6\xD3\xC3\xEB"},
      {"café", 1252, "caf\xE9"},
      {"€ “x”", 1252, "\x80 \x93x\x94"},
      {"", 1252, ""},
  };
  // Each case is checked in both directions, so these strings map one to one.
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToAnsi(c.utf8, c.cp), c.ansi) << c.utf8;
    EXPECT_EQ(ansiToUtf8(c.ansi, c.cp), c.utf8) << c.utf8;
  }
}

TEST_F(CodePageTest, EveryCp1252ByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // All 256 byte values, NUL and the undefined ones included, must give valid UTF-8 and convert
  // back to the same bytes.
  const std::string utf8 = ansiToUtf8(all, 1252);
  EXPECT_TRUE(isValidUtf8(utf8));
  EXPECT_EQ(utf8ToAnsi(utf8, 1252), all);
  // The bytes CP1252 leaves undefined become the C1 controls, as on Windows.
  EXPECT_EQ(ansiToUtf8("\x81\x8D\x8F\x90\x9D", 1252), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
}

TEST_F(CodePageTest, WhatCannotBeConvertedNeverFails) {
  struct Case {
    std::string in;
    unsigned cp;
    bool toAnsi;
    std::string expected;
  };
  // Toward ANSI, each unmappable, broken or cut-off character becomes a single '?', even the
  // four-byte emoji. Toward UTF-8, a lone lead byte at the end is dropped, while a byte that
  // starts nothing becomes '?'.
  const Case cases[] = {
      {"中", 1252, true, "?"},  // no such character in CP1252
      {"a\xFF"
       "b",
       1252, true, "a?b"},             // broken UTF-8 byte
      {"a\xE4\xB8", 936, true, "a?"},  // UTF-8 character cut off at the end
      {"a\xD6", 936, false, "a"},      // trailing half of a two-byte character dropped
      {"\xD6\xD0\xFF"
       "x",
       936, false, "中?x"},  // byte that starts no character
      {"😀", 936, true, "?"},
  };
  for (const auto& c : cases) {
    const std::string out = c.toAnsi ? utf8ToAnsi(c.in, c.cp) : ansiToUtf8(c.in, c.cp);
    EXPECT_EQ(out, c.expected) << c.in;
  }
}

TEST_F(CodePageTest, RecognisesValidUtf8) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"中文 and €", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xD6\xD0\xCE\xC4", false},  // GBK
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE4\xB8", false},          // cut off
      {"caf\xE9", false},           // CP1252
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

TEST_F(CodePageTest, FileTextIsUtf8ElseTheAnsiCodePage) {
  ScopedEnv vars;
  vars.set("TARRIVO_ACP", "936");
  EXPECT_EQ(textFromFile("\xEF\xBB\xBF中文"), "中文");  // byte-order mark dropped
  EXPECT_EQ(textFromFile("中文"), "中文");
  // These bytes are not valid UTF-8, so they are read in the ANSI code page, 936 here. Under 1252
  // the same rule reads caf\xE9 as café.
  EXPECT_EQ(textFromFile("\xD6\xD0\xCE\xC4"), "中文");
  vars.set("TARRIVO_ACP", "1252");
  EXPECT_EQ(textFromFile("caf\xE9"), "café");
}

TEST_F(CodePageTest, AnsiLengthAndTruncationNeverSplitACharacter) {
  // In 936 the two Chinese characters take two bytes each, plus one for a, giving 5.
  EXPECT_EQ(ansiLength("中文a", 936), 5u);
  EXPECT_EQ(ansiLength("中文a", 1252), 3u);  // "??a"
  EXPECT_EQ(ansiLength("café", 1252), 4u);

  struct Case {
    std::string text;
    std::size_t max;
    unsigned cp;
    std::string expected;
  };
  // A limit that ends inside a character cuts before it. For 中文 at 3 bytes in 936 only 中 is kept,
  // since 文 would need bytes 3 and 4.
  const Case cases[] = {
      {"中文", 4, 936, "中文"}, {"中文", 3, 936, "中"},  {"中文", 1, 936, ""},
      {"a中", 2, 936, "a"},     {"a中b", 3, 936, "a中"}, {"aé", 2, 1252, "aé"},
      {"aé", 1, 1252, "a"},     {"", 0, 936, ""},        {"abc", 0, 1252, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(truncateToAnsiBytes(c.text, c.max, c.cp), c.expected) << c.text << " " << c.max;

  // Every limit gives a valid prefix that fits.
  const std::string mixed = "时间 time 费用€ 😀 末";
  for (unsigned cp : {936u, 1252u}) {
    for (std::size_t max = 0; max <= ansiLength(mixed, cp) + 1; ++max) {
      const std::string cut = truncateToAnsiBytes(mixed, max, cp);
      EXPECT_TRUE(isValidUtf8(cut)) << max;
      EXPECT_EQ(mixed.compare(0, cut.size(), cut), 0) << max;
      EXPECT_LE(ansiLength(cut, cp), max);
      // next steps past the continuation bytes (top bits 10) after the cut. At limit 1 in 936 the
      // cut is empty, next walks from 1 to 3, and 时 needs 2 bytes, more than 1.
      if (cut.size() < mixed.size()) {
        // Nothing more would have fitted: the next character is too long.
        std::size_t next = cut.size() + 1;
        while (next < mixed.size() && (static_cast<unsigned char>(mixed[next]) & 0xC0) == 0x80) ++next;
        EXPECT_GT(ansiLength(mixed.substr(0, next), cp), max) << max;
      }
    }
  }
}

TEST_F(CodePageTest, AsciiTextIsTheSameInEveryCodePageAndNeedsNoConversion) {
  // The NUL is appended as a separate string because a literal would end at it. isAscii must
  // accept controls and NUL too.
  const std::string ascii = std::string("plain \x01\x7f text 10.64.0.2 ") + std::string(1, '\0');
  const std::string wide = "费用 café";
  for (const char* acp : {"936", "1252", "65001"}) {
    SCOPED_TRACE(acp);
    ::setenv("TARRIVO_ACP", acp, 1);
    const unsigned cp = GetACP();
    EXPECT_TRUE(isAscii(ascii));
    EXPECT_FALSE(isAscii(wide));
    // The forms without a code page answer as those with the system's.
    for (const std::string& text : {ascii, wide}) {
      EXPECT_EQ(utf8ToAnsi(text), utf8ToAnsi(text, cp));
      EXPECT_EQ(ansiToUtf8(utf8ToAnsi(text)), ansiToUtf8(utf8ToAnsi(text, cp), cp));
      EXPECT_EQ(ansiLength(text), ansiLength(text, cp));
      for (std::size_t max : {0u, 3u, 8u, 100u})
        EXPECT_EQ(truncateToAnsiBytes(text, max), truncateToAnsiBytes(text, max, cp));
    }
    // ASCII, NUL included, comes through the conversion unchanged.
    EXPECT_EQ(utf8ToAnsi(ascii), ascii);
  }
}

TEST_F(CodePageTest, ConversionsAreSafeFromSeveralThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Four threads each run 500 rounds in both directions. failures is atomic since all of them
  // increment it, and it is read only after every join.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&failures] {
      for (int i = 0; i < 500; ++i) {
        if (utf8ToAnsi("中文", 936) != "\xD6\xD0\xCE\xC4") ++failures;
        if (ansiToUtf8("caf\xE9", 1252) != "café") ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace tarrivo::platform
