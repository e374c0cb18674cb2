// Mail filter files: entries that hold "=" or brackets survive a round trip,
// and files written by hand are read as the filter page reads them.
#include "core/formats/rubfile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/testenv.h"
#include "platform/codepage.h"
#include "platform/services.h"

namespace tarrivo::core {
namespace {

// Each test creates the modal folder that its filter files are written into.
class RubFileTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(env.path("modal")); }
};

// Entries holding "=", brackets or a leading "=" must come back unchanged after a write and a
// read.
TEST_F(RubFileTest, EntriesWithEqualsAndBracketsSurviveARoundTrip) {
  TRubFilters f;
  f.lists[kRubTitle] = {"[广告]", "a = b", "免费=发票"};
  f.lists[kRubLength] = {"==5000", ">=5000", "<=12"};
  f.lists[kRubDeliver] = {"me@example.com"};
  f.lists[kRubMid] = {"<abc=def@host>"};
  f.lists[kRubMail] = {"spam@example.com", "[list]"};
  const std::string path = env.path("modal/filters.rub");
  ASSERT_TRUE(WriteRubFile(path, f));
  TRubFilters back;
  ASSERT_TRUE(ReadRubFile(path, &back));
  EXPECT_EQ(back, f);
  // ">=5000=" followed by CRLF shows that each entry is written with a trailing "=". Reading then
  // takes text up to the last "=", so the entry's own "=" signs survive.
  EXPECT_NE(env.readFile("modal/filters.rub").find(">=5000=\r\n"), std::string::npos);
}

TEST_F(RubFileTest, HandWrittenFilesAreReadLineByLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> titles;
    std::vector<std::string> lengths;
  };
  // Each case parses text directly and compares only the Title and Length lists. Entries are
  // trimmed, as "  x  =  " gives "x".
  const Case cases[] = {
      {"section names without case, LF ends", "[TITLE]\nhello=\n[LENGTH]\n>=100=\n", {"hello"}, {">=100"}},
      {"comments, blank lines and lines without = are skipped", "; note\n[Title]\n\njunk\n  x  =  \n", {"x"}, {}},
      {"entries before any section or in other sections are skipped", "a=\n[Other]\nb=\n[Title]\nc=\n", {"c"}, {}},
      {"a value after the last = is dropped", "[length]\n==5000=anything\n", {}, {"==5000"}},
      {"empty entries are skipped", "[Title]\n=\n  =\n", {}, {}},
      {"a section named twice adds to one list", "[Title]\na=\n[Mail]\nm=\n[title]\nb=\n", {"a", "b"}, {}},
      {"a byte-order mark does not hide the first section", "\xEF\xBB\xBF[Title]\nbom=\n", {"bom"}, {}},
  };
  for (const Case& c : cases) {
    const TRubFilters f = ParseRubText(c.text);
    EXPECT_EQ(f.lists[kRubTitle], c.titles) << c.name;
    EXPECT_EQ(f.lists[kRubLength], c.lengths) << c.name;
  }
}

// Setting TARRIVO_ACP to 936 and resetting the services makes the parser take non-UTF-8 text as
// code page 936. Unsetting and resetting again afterwards returns later tests to the default code
// page.
TEST_F(RubFileTest, AnAnsiFileIsReadInTheCodePage) {
  setenv("TARRIVO_ACP", "936", 1);
  platform::resetServices();
  const std::string text = "[Title]\n" + platform::utf8ToAnsi("[广告]", 936) + "=\n";
  EXPECT_EQ(ParseRubText(text).lists[kRubTitle], std::vector<std::string>{"[广告]"});
  unsetenv("TARRIVO_ACP");
  platform::resetServices();
}

// Writing over an existing file replaces it whole, so the Keep section that the written filters do
// not hold is gone.
TEST_F(RubFileTest, ExportReplacesTheWholeFile) {
  env.writeFile("modal/old.rub", "[Title]\nold=\n[Keep]\nx=\n");
  TRubFilters f;
  f.lists[kRubTitle] = {"new"};
  ASSERT_TRUE(WriteRubFile(env.path("modal/old.rub"), f));
  TRubFilters back;
  ASSERT_TRUE(ReadRubFile(env.path("modal/old.rub"), &back));
  EXPECT_EQ(back.lists[kRubTitle], std::vector<std::string>{"new"});
  EXPECT_EQ(env.readFile("modal/old.rub").find("Keep"), std::string::npos);
}

// A missing file and a file one byte over kRubMaxBytes both fail the read.
TEST_F(RubFileTest, MissingAndOversizedFilesAreNotRead) {
  TRubFilters f;
  EXPECT_FALSE(ReadRubFile(env.path("modal/none.rub"), &f));
  env.writeFile("modal/big.rub", std::string(kRubMaxBytes + 1, 'a'));
  EXPECT_FALSE(ReadRubFile(env.path("modal/big.rub"), &f));
}

// None of these three may be read. The FIFO and the link to /dev/zero are not regular files.
// big.rub's body alone is exactly kRubMaxBytes, but with its "[x]\n" line it is four bytes over
// the limit.
TEST_F(RubFileTest, OnlyARegularFileOfAFilterFilesSizeIsRead) {
  ASSERT_EQ(mkfifo(env.path("modal/fifo.rub").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", env.path("modal/zero.rub"));
  env.writeFile("modal/big.rub", "[x]\n" + std::string(kRubMaxBytes, 'a'));
  for (const char* name : {"modal/fifo.rub", "modal/zero.rub", "modal/big.rub"}) {
    TRubFilters filters;
    EXPECT_FALSE(ReadRubFile(env.path(name), &filters)) << name;
  }
}

}  // namespace
}  // namespace tarrivo::core
