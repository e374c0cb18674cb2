/*
 * Checks the web filter formats kept in the setting folder: three word lists stored as CRLF-ended
 * lines, switches stored as booleans in the [Root] section of an ini file, and a popup list stored
 * as numbered entries of one section. A second group saves and loads the whole TWebFilterRecord.
 * It checks that a save compared against the loaded record writes only the parts that changed, and
 * that a failed save names every file it could not write.
 */
#include "core/formats/webfilter.h"

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using WebFilterTest = tarrivo::testing::TarrivoTest;

TEST_F(WebFilterTest, ListsRoundTripLineByLine) {
  // Before any write the titles file does not exist, so the list reads as empty rather than
  // failing.
  EXPECT_TRUE(ReadFilterList(kFilterTitlesFile).empty());
  const std::vector<std::string> lines = {"广告", "", "casino", " spaced "};
  ASSERT_TRUE(WriteFilterList(kFilterTitlesFile, lines));
  // An empty element still becomes its own CRLF-ended line, and leading and trailing spaces are
  // kept, which is why the list read back equals the input exactly.
  EXPECT_EQ(env.readFile("setting/ieTITLEs.dat"), "广告\r\n\r\ncasino\r\n spaced \r\n");
  EXPECT_EQ(ReadFilterList(kFilterTitlesFile), lines);
  // A value cannot add lines of its own; files written by hand with "\n" read the same.
  ASSERT_TRUE(WriteFilterList(kFilterURLsFile, {"a\r\nb"}));
  // The CR and LF inside the value are dropped, leaving the single line "ab".
  EXPECT_EQ(ReadFilterList(kFilterURLsFile), std::vector<std::string>{"ab"});
  env.writeFile("setting/ieContents.dat", "x\ny");
  EXPECT_EQ(ReadFilterList(kFilterContentsFile), (std::vector<std::string>{"x", "y"}));
}

TEST_F(WebFilterTest, SwitchesAreIniBooleansOfTheRootSection) {
  EXPECT_FALSE(ReadFilterSwitches().refusePopup);
  env.writeFile("setting/safekeep.ini", "[Root]\nrefusePopup=1\nother=keep\n");
  FilterSwitches s = ReadFilterSwitches();
  EXPECT_TRUE(s.refusePopup);
  EXPECT_FALSE(s.realWatch);
  s.realWatch = true;
  s.refusePopup = false;
  ASSERT_TRUE(WriteFilterSwitches(s));
  // The rewrite keeps the unknown key in its place, changes refusePopup in place and appends the
  // key that was missing at the end.
  EXPECT_EQ(env.readFile("setting/safekeep.ini"), "[Root]\nrefusePopup=0\nother=keep\nRealWatch=1\n");
}

TEST_F(WebFilterTest, PopupListStopsAtTheFirstGapAndIsRewrittenWhole) {
  env.writeFile("setting/popups.dat",
                "[other]\nx=1\n[inhebited]\n1=http://a.org/|A title|with bar\n2=b.org|B\n4=d.org|D\n");
  const std::vector<PopupEntry> got = ReadPopupList();
  // Entries 1 and 2 are read and entry 4 is never reached because 3 is missing. The URL is the
  // text before the first bar, and the title is everything after it, later bars included.
  EXPECT_EQ(got, (std::vector<PopupEntry>{{"A title|with bar", "http://a.org/"}, {"B", "b.org"}}));
  ASSERT_TRUE(WritePopupList({{"B", "b.org"}}));
  EXPECT_EQ(ReadPopupList(), (std::vector<PopupEntry>{{"B", "b.org"}}));
  const std::string file = env.readFile("setting/popups.dat");
  EXPECT_NE(file.find("[other]\nx=1\n"), std::string::npos);
  // The stale entry 4 is gone, so the section is replaced whole, while the unrelated section
  // stays.
  EXPECT_EQ(file.find("4="), std::string::npos);
}

}  // namespace
}  // namespace tarrivo::core

namespace tarrivo::core {
namespace {

class WebFilterRecordTest : public tarrivo::testing::TarrivoTest {};

TWebFilterRecord everyPartSet() {
  TWebFilterRecord r;
  r.titles = {"广告", "casino"};
  r.contents = {"lottery"};
  r.addresses = {"ads.example.com", ""};
  r.shownPopups = {"http://keep.example.org/"};
  r.switches = {true, true};
  r.popups = {{"Advert", "http://ads.example.com/pop"}, {"广告窗口", "http://b.example.com/"}};
  return r;
}

TEST_F(WebFilterRecordTest, WhatIsSavedLoadsBackTheSame) {
  const struct {
    const char* what;
    TWebFilterRecord filter;
  } cases[] = {{"every part set", everyPartSet()}, {"as an empty program directory loads", TWebFilterRecord()}};
  for (const auto& c : cases) {
    const TSaveStatus status = SaveWebFilter(c.filter);
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.describe();
    EXPECT_EQ(LoadWebFilter(), c.filter) << c.what;
  }
}

TEST_F(WebFilterRecordTest, AgainstWhatWasLoadedOnlyTheChangedFilesAreWritten) {
  const TWebFilterRecord loaded = LoadWebFilter();
  TWebFilterRecord edited = loaded;
  edited.contents = {"poker"};
  // Passing the loaded record lets the save skip every part equal to it; only contents differs
  // here.
  ASSERT_TRUE(SaveWebFilter(edited, &loaded).ok());
  EXPECT_TRUE(env.exists("setting/ieContents.dat"));
  // Unchanged and empty: no file appears.
  for (const char* untouched : {"setting/ieTITLEs.dat", "setting/safekeep.ini", "setting/popups.dat"})
    EXPECT_FALSE(env.exists(untouched)) << untouched;
}

TEST_F(WebFilterRecordTest, EveryFileThatCouldNotBeWrittenIsNamed) {
  // A file where the folder goes: nothing below it can be written.
  env.writeFile("setting", "not a folder");
  const TSaveStatus status = SaveWebFilter(everyPartSet());
  // These six names are the files a full save writes; each one fails because a plain file named
  // setting stands where the folder must be.
  ASSERT_EQ(status.failed.size(), 6u) << status.describe();
  for (const char* name :
       {"ieTITLEs.dat", "ieContents.dat", "ieURLs.dat", "iePopups.dat", "safekeep.ini", "popups.dat"})
    EXPECT_NE(status.describe().find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace tarrivo::core
