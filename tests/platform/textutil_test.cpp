// The shared text helpers: locale-free case folding, trims, hexadecimal texts.
#include "platform/textutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace tarrivo::platform {
namespace {

TEST(TextUtilTest, HexTextsRoundTripAndRejectDamage) {
  struct Case {
    std::string bytes;
    const char* hex;
  };
  // Cases cover the empty text, NUL and 0xff bytes and a three-byte UTF-8 character; toHex writes
  // lowercase digits.
  const Case cases[] = {{"", ""}, {"\x01\xab", "01ab"}, {std::string("\0\xff", 2), "00ff"}, {"密", "e5af86"}};
  for (const Case& c : cases) {
    EXPECT_EQ(toHex(c.bytes), c.hex);
    EXPECT_EQ(fromHex(c.hex), c.bytes) << c.hex;
  }
  // fromHex accepts uppercase digits as well.
  EXPECT_EQ(fromHex("E5AF86"), "密");
  // Odd length, a non-hex digit, a space at either end and a "0x" prefix each give a result that
  // tests false.
  for (const char* bad : {"0", "0g", "zz", " 01", "01 ", "0x01"}) EXPECT_FALSE(fromHex(bad)) << bad;
}

TEST(TextUtilTest, CaseFoldingIgnoresTheLocaleAndNonAsciiBytes) {
  // A locale whose tolower would touch bytes above 0x7f must not matter.
  std::setlocale(LC_ALL, "C.UTF-8");
  // Only ASCII letters change; the UTF-8 bytes pass through as they are.
  EXPECT_EQ(lowered("Ctrl+F11 \xc3\x84"), "ctrl+f11 \xc3\x84");
  EXPECT_EQ(uppered("atdt 1 \xc3\xa4"), "ATDT 1 \xc3\xa4");
  EXPECT_TRUE(startsWithNoCase("HTTP://x", "http://"));
  // A text shorter than the prefix never matches.
  EXPECT_FALSE(startsWithNoCase("htt", "http"));
  EXPECT_TRUE(endsWithNoCase("SETUP.EXE", ".exe"));
  EXPECT_FALSE(endsWithNoCase("exe", ".exe"));
  // These two byte sequences differ only outside ASCII, so they stay unequal.
  EXPECT_FALSE(equalsNoCase("\xc3\x84", "\xc3\xa4"));
}

TEST(TextUtilTest, Trims) {
  // stripBlanks removes only spaces and tabs, so the inner "\r" survives.
  EXPECT_EQ(stripBlanks(" \t a \r\t "), "a \r");
  const std::string controls = " \t\r\n\1a b" + std::string(1, '\0') + " ";
  // stripSpace also removes control bytes such as "\1" and NUL from both ends.
  EXPECT_EQ(stripSpace(controls), "a b");
  // Bytes above 0x7f are not treated as space.
  EXPECT_EQ(stripSpace("\xe5\xaf\x86 "), "\xe5\xaf\x86");
  EXPECT_EQ(stripSpace("   "), "");
}

}  // namespace
}  // namespace tarrivo::platform
