#include "core/webfilter.h"

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using WebFilterTest = tarrivo::testing::TarrivoTest;

TEST_F(WebFilterTest, ListsRoundTripLineByLine) {
  EXPECT_TRUE(ReadFilterList(kFilterTitlesFile).empty());
  const std::vector<std::string> lines = {"广告", "", "casino", " spaced "};
  ASSERT_TRUE(WriteFilterList(kFilterTitlesFile, lines));
  EXPECT_EQ(env.readFile("setting/ieTITLEs.dat"), "广告\r\n\r\ncasino\r\n spaced \r\n");
  EXPECT_EQ(ReadFilterList(kFilterTitlesFile), lines);
  // A value cannot add lines of its own; files written by hand with "\n" read the same.
  ASSERT_TRUE(WriteFilterList(kFilterURLsFile, {"a\r\nb"}));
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
  EXPECT_EQ(env.readFile("setting/safekeep.ini"), "[Root]\nrefusePopup=0\nother=keep\nRealWatch=1\n");
}

TEST_F(WebFilterTest, PopupListStopsAtTheFirstGapAndIsRewrittenWhole) {
  env.writeFile("setting/popups.dat",
                "[other]\nx=1\n[inhebited]\n1=http://a.org/|A title|with bar\n2=b.org|B\n4=d.org|D\n");
  const std::vector<PopupEntry> got = ReadPopupList();
  EXPECT_EQ(got, (std::vector<PopupEntry>{{"A title|with bar", "http://a.org/"}, {"B", "b.org"}}));
  ASSERT_TRUE(WritePopupList({{"B", "b.org"}}));
  EXPECT_EQ(ReadPopupList(), (std::vector<PopupEntry>{{"B", "b.org"}}));
  const std::string file = env.readFile("setting/popups.dat");
  EXPECT_NE(file.find("[other]\nx=1\n"), std::string::npos);
  EXPECT_EQ(file.find("4="), std::string::npos);
}

}  // namespace
}  // namespace tarrivo::core
