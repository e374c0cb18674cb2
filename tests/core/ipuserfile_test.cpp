/*
 * Checks the IP list format: records of four length-prefixed text fields round-trip through
 * EncodeIpList and DecodeIpList, texts that are too long are cut to whole characters, and damaged
 * input is refused as a whole with an error code. It also covers loading the user list, with a
 * fallback to the shipped ip.dat, saving it through one temporary file, and merging ranges by
 * start address. Tests that need the GBK code page set TARRIVO_ACP and call
 * platform::resetServices so that the setting takes effect, and undo both at the end.
 */
#include "core/formats/ipuserfile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/fileio.h"
#include "platform/services.h"

namespace tarrivo::core {
namespace {

using IpListTest = tarrivo::testing::TarrivoTest;

// The first byte holds the text length, the text follows, and the rest is zero: field("ab", 16)
// gives 2, 'a', 'b' and then 13 zero bytes.
std::string field(std::string_view text, std::size_t size) {
  std::string f(size, '\0');
  f[0] = static_cast<char>(text.size());
  f.replace(1, text.size(), text);
  return f;
}

std::string record(std::string_view a, std::string_view b, std::string_view area, std::string_view place) {
  // 16 + 16 + 31 + 61 gives a record of 124 bytes.
  return field(a, 16) + field(b, 16) + field(area, 31) + field(place, 61);
}

TEST_F(IpListTest, RecordsRoundTripAndLongTextsAreCutToTheirField) {
  setenv("TARRIVO_ACP", "936", 1);
  platform::resetServices();
  const std::vector<TIpRange> rows = {
      {"202.96.0.1", "202.96.255.255", "北京", "北京市电信"},
      {"10.0.0.1", "10.0.0.9", "", ""},
  };
  const std::string bytes = EncodeIpList(rows);
  ASSERT_EQ(bytes.size(), 2 * kIpRecordSize);
  // The area is stored in GBK: two bytes per character.
  EXPECT_EQ(static_cast<unsigned char>(bytes[32]), 4);
  const TIpFile back = DecodeIpList(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.rows, rows);

  const std::string longPlace(40, 'x');
  // Every field is over its limit: 17 address characters, an area of 20 + 12 bytes, and a place of
  // 80 characters.
  const TIpRange tooLong{"1.2.3.4.5.6.7.8.9", "1.1.1.1", std::string(20, 'a') + "汉字汉字汉字", longPlace + longPlace};
  const TIpFile cut = DecodeIpList(EncodeIpList({tooLong}));
  ASSERT_TRUE(cut.ok());
  // The 16-byte field has room for 15 characters after its length byte, so the cut leaves
  // "1.2.3.4.5.6.7.8".
  EXPECT_EQ(cut.rows[0].start, "1.2.3.4.5.6.7.8");
  // 20 bytes plus five characters of 2 bytes fill the 30 bytes exactly; a sixth character would
  // only half fit.
  EXPECT_EQ(cut.rows[0].area, std::string(20, 'a') + "汉字汉字汉");  // never half a character
  EXPECT_EQ(cut.rows[0].place.size(), 60u);
  unsetenv("TARRIVO_ACP");
  platform::resetServices();
}

TEST_F(IpListTest, DamagedFilesAreRefusedWhole) {
  const std::string good = record("1.1.1.1", "1.1.1.9", "area", "place");
  struct Case {
    const char* what;
    std::string bytes;
    IpFileError error;
    std::size_t rows;
  };
  std::string oversized = good;
  oversized[32] = 31;  // the area field holds 30 characters at most
  std::string addressText = record("1.1.1.1", "abc", "a", "p");
  std::string control = record("1.1.1.1", "1.1.1.2", std::string("a\x01", 2), "p");
  // Byte 0xff read as a length is 255, far beyond the first field.
  std::string garbage(3 * kIpRecordSize, '\xff');
  const Case cases[] = {
      {"empty", "", IpFileError::None, 0},
      {"one record and a short tail", good + "xyz", IpFileError::None, 1},
      {"shorter than one record", good.substr(0, 100), IpFileError::TooShort, 0},
      {"length beyond the field", good + oversized, IpFileError::BadLength, 0},
      {"address with letters", good + addressText, IpFileError::BadText, 0},
      {"control characters", control, IpFileError::BadText, 0},
      {"garbage", garbage, IpFileError::BadLength, 0},
  };
  for (const auto& c : cases) {
    const TIpFile f = DecodeIpList(c.bytes);
    EXPECT_EQ(f.error, c.error) << c.what;
    EXPECT_EQ(f.rows.size(), c.rows) << c.what;
    // An error text exists exactly when the decode reports an error.
    EXPECT_EQ(IpFileErrorText(f).empty(), c.error == IpFileError::None) << c.what;
  }
}

TEST_F(IpListTest, UserListIsReadCaseBlindElseTheShippedOneAndWrittenByReplacement) {
  env.writeFile("setting/ip.dat", record("9.9.9.9", "9.9.9.9", "shipped", ""));
  EXPECT_EQ(LoadIpUserList().at(0).area, "shipped");
  // Once IPuser.dat exists in this mixed-case spelling, it is read in place of the shipped list.
  env.writeFile("setting/IPuser.dat", record("8.8.8.8", "8.8.8.8", "mine", ""));
  EXPECT_EQ(LoadIpUserList().at(0).area, "mine");

  std::vector<std::string> temporaries;
  // The hook records each temporary file the save goes through; exactly one is expected.
  platform::setTemporaryFileHook([&](const std::string& p) { temporaries.push_back(p); });
  ASSERT_TRUE(SaveIpUserList({{"7.7.7.7", "7.7.7.8", "new", "x"}}));
  platform::setTemporaryFileHook({});
  EXPECT_EQ(temporaries.size(), 1u);
  // The existing spelling is the one file every program uses.
  EXPECT_FALSE(env.exists("setting/ipuser.dat"));
  EXPECT_EQ(LoadIpUserList().at(0).area, "new");
  EXPECT_EQ(env.readFile("setting/IPuser.dat").size(), kIpRecordSize);
}

TEST_F(IpListTest, MergeSkipsKnownStartsOnly) {
  std::vector<TIpRange> rows = {{"1.1.1.1", "1.1.1.9", "a", ""}};
  const std::vector<TIpRange> incoming = {
      {"1.1.1.1", "2.2.2.2", "other end, same start", ""},
      {"3.3.3.3", "3.3.3.3", "new", ""},
      {"3.3.3.3", "3.3.3.4", "same start twice in the file", ""},
  };
  EXPECT_EQ(MergeIpRanges(rows, incoming), 1u);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].area, "new");
}

TEST_F(IpListTest, DamagedUserListLoadsEmpty) {
  env.writeFile("setting/ip.dat", record("9.9.9.9", "9.9.9.9", "shipped", ""));
  // The first length byte, 0xee, exceeds its field, so the list is damaged; it loads empty rather
  // than falling back to ip.dat.
  env.writeFile("setting/ipuser.dat", std::string(130, '\xee'));
  EXPECT_TRUE(LoadIpUserList().empty());
}

}  // namespace
}  // namespace tarrivo::core
