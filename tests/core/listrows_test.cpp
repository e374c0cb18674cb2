// The schedule and program rows: what a writer stores reads back as the same
// columns, through the registry, in the form the monitor acts on.
#include "core/settings/listrows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"
#include "platform/codepage.h"
#include "platform/registry.h"

namespace tarrivo::core {
namespace {

using ListRowsTest = tarrivo::testing::TarrivoTest;

// Stores `texts` as rows "0", "1", ... of `key`, as the configuration saves them.
void storeRows(std::string_view key, const std::vector<std::string>& texts) {
  // The key is opened for writing, and each row is stored as a string value named by
  // ListRowName(i).
  const RegKey k = RegKey::root(key, true);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string data = ListRowData(texts[i]);
    ASSERT_EQ(platform::RegSetValueExA(k.handle(), ListRowName(i), platform::REG_SZ, data.data(), data.size()),
              platform::ERROR_SUCCESS);
  }
}

TEST_F(ListRowsTest, ScheduleRowsRoundTripThroughTheRegistry) {
  const std::vector<ScheduleRow> rows = {
      {"08:30", "09:15", "每周[星期一][星期五]拨号", "My ISP"},
      {"00:00", "23:59", "不拨号", ""},
      {"07:00", "07:30", "[Mon]", "name | with | bars"},  // the last column takes the rest
      {"12:00", "12:05", "", "拨号连接"},
  };
  std::vector<std::string> texts;
  for (const ScheduleRow& r : rows) texts.push_back(JoinScheduleRow(r));
  storeRows(kScheduleKey, texts);

  const auto read = ReadListRows(settings::autodial::entry);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Each stored text splits back into the same four columns.
    EXPECT_EQ(SplitScheduleRow((*read)[i]), rows[i]) << i;
    const ScheduleEntry e = ParseScheduleEntry((*read)[i]);
    ASSERT_TRUE(e.dialTime && e.hangupTime) << i;
    // The dial time is read back with ":00" seconds appended.
    EXPECT_EQ(TimeToHMSText(*e.dialTime), rows[i].dialTime + ":00");
    EXPECT_EQ(e.weekdays, rows[i].weekdays);
    EXPECT_EQ(e.connection, rows[i].connection);
  }
  // The stored data is the text and zero bytes, 256 bytes in all.
  std::vector<std::uint8_t> data;
  platform::DWORD type = 0;
  ASSERT_EQ(platform::RegQueryValueExA(RegKey::root(kScheduleKey).handle(), "0", &type, &data),
            platform::ERROR_SUCCESS);
  EXPECT_EQ(data.size(), kListRowBytes);
  EXPECT_EQ(std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(texts[0].size())), texts[0]);
  // A zero byte follows directly after the text.
  EXPECT_EQ(data[texts[0].size()], 0);
}

TEST_F(ListRowsTest, ScheduleRowTextsAsStoredAndAsTyped) {
  struct Case {
    const char* text;
    ScheduleRow row;
    bool dial, hangup;
  };
  // The first three bars split the columns, and the fourth column keeps the rest, bars and spaces
  // included; a time such as "xx" or an empty field gives no time, and missing columns are empty.
  const Case cases[] = {
      {"08:30|09:15|[星期一]|My | ISP ", {"08:30", "09:15", "[星期一]", "My | ISP "}, true, true},
      {"xx||[星期一]", {"xx", "", "[星期一]", ""}, false, false},
      {"08:30", {"08:30", "", "", ""}, true, false},
      {"", {"", "", "", ""}, false, false},
      {"|||", {"", "", "", ""}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitScheduleRow(c.text), c.row) << c.text;
    const ScheduleEntry e = ParseScheduleEntry(c.text);
    EXPECT_EQ(e.dialTime.has_value(), c.dial) << c.text;
    EXPECT_EQ(e.hangupTime.has_value(), c.hangup) << c.text;
    // The parsed entry's connection is trimmed: "My | ISP " becomes "My | ISP".
    EXPECT_EQ(e.connection, Trim(c.row.connection)) << c.text;
  }
  // Masked time fields leave blanks where nothing was typed.
  EXPECT_EQ(JoinScheduleRow({" 8:30", "  :  ", "x", "c"}), "08:30|00:00|x|c");
}

TEST_F(ListRowsTest, WeekdayColumnNamesTheChosenDaysMondayFirst) {
  // The day names are given Sunday first, as the flags are.
  const ScheduleWeekdayWords words{"每周", "拨号", "不拨号", {"日", "一", "二", "三", "四", "五", "六"}};
  struct Case {
    std::array<bool, 7> days;  // Sunday first
    const char* text;
  };
  // Monday comes first, so Saturday and Sunday give "[六][日]"; with no day chosen, only the no-dial
  // word is written.
  const Case cases[] = {
      {{false, true, false, false, false, true, false}, "每周[一][五]拨号"},
      {{true, false, false, false, false, false, true}, "每周[六][日]拨号"},
      {{}, "不拨号"},
  };
  for (const Case& c : cases) {
    const std::string text = ScheduleWeekdayText(words, c.days);
    EXPECT_EQ(text, c.text);
    // Each day's flag is read back from the text by its name.
    for (std::size_t d = 0; d < 7; ++d) EXPECT_EQ(ScheduleWeekdayChosen(text, words.names[d]), c.days[d]) << c.text;
  }
}

TEST_F(ListRowsTest, ProgramRowsRoundTripThroughTheRegistry) {
  const std::vector<ProgramRow> rows = {
      {"/usr/bin/mail", true, false, std::string(kAllConnections)},
      {"http://example.com/a|b", false, true, "Sim"},
      {"x", true, true, ""},
  };
  std::vector<std::string> texts;
  for (const ProgramRow& r : rows) texts.push_back(JoinProgramRow(r));
  // Flags are written as "on" and "off", and kAllConnections as its own text.
  EXPECT_EQ(texts[0], "/usr/bin/mail|on|off|所有连接");
  // Only rows 0 and 2 are stored, since row 1 would not read back the same.
  storeRows(kProgramKey, {texts[0], texts[2]});
  const auto read = ReadListRows(settings::program::entry);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ(SplitProgramRow((*read)[0]), rows[0]);
  EXPECT_EQ(SplitProgramRow((*read)[1]), rows[2]);
  // A "|" in the program splits it: the row keeps four columns.
  EXPECT_EQ(SplitProgramRow(texts[1]).program, "http://example.com/a");
  // Fields are trimmed, so "on " counts as on, while "ON" in upper case does not.
  EXPECT_EQ(SplitProgramRow(" p |on |ON|c").start, true);
  EXPECT_EQ(SplitProgramRow(" p |on |ON|c").close, false);
  // Joining trims the program to "p" and writes false flags as "off".
  EXPECT_EQ(JoinProgramRow({" p ", false, false, "c"}), "p|off|off|c");
}

TEST_F(ListRowsTest, MissingKeysAndLongRows) {
  EXPECT_FALSE(ReadListRows(settings::autodial::entry));
  EXPECT_FALSE(RegKey::root(kScheduleKey).isOpen());  // reading creates nothing
  {
    const RegKey k = RegKey::root(kProgramKey, true);
    k.setInteger("0", 5);  // not a row
  }
  // An existing key without string rows gives an empty list, unlike a missing key, which gives
  // nothing.
  EXPECT_EQ(ReadListRows(settings::program::entry), std::vector<std::string>{});

  ::setenv("TARRIVO_ACP", "936", 1);
  std::string longText(200, 'a');
  // 200 + 40 × 2 gives 280 ANSI bytes, more than a row can hold.
  for (int i = 0; i < 40; ++i) longText += "连";  // two bytes each in the ANSI code page
  const std::string data = ListRowData(longText);
  const std::string text = data.substr(0, data.find('\0'));
  // The cut keeps 200 letters and 27 characters of 2 bytes, 254 bytes in all; a 28th character
  // would need 256 before the terminating zero.
  EXPECT_EQ(platform::ansiLength(text), 254u);  // whole characters only
  EXPECT_EQ(longText.rfind(text, 0), 0u);
  // The data is UTF-8, so the 27 characters take 3 bytes each: 281 bytes of text plus the zero go
  // beyond kListRowBytes.
  EXPECT_EQ(data.size(), std::max(kListRowBytes, text.size() + 1));
  ::unsetenv("TARRIVO_ACP");
}

}  // namespace
}  // namespace tarrivo::core
