// News, version and transfer-progress helpers, the news history window and the
// maker's host settings (no network).

#include <QTreeWidget>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/settings/winreg.h"
#include "core/text/transferprogress.h"
#include "fixtures/testenv.h"
#include "monitor/mainform.h"
#include "monitor/news/fetch.h"
#include "monitor/news/frmnews.h"
#include "monitor/news/newsstore.h"
#include "monitor/news/newsthreads.h"
#include "monitor/news/upgrade.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace tarrivo::monitor {
namespace {

using NewsTest = tarrivo::testing::TarrivoTest;

// Tests the text helpers behind the news and upgrade checks without any network access. Covered
// are splitting a news line into key and text, storing each item once in an ini-backed store,
// building the history window from that store, parsing version lines and dotted version numbers,
// download percentages, and building fetch addresses from the host settings. Tests that read or
// write the store use the NewsTest fixture and its test environment's files. The parsers are pure
// functions and run as plain TESTs.
TEST(NewsLine, KeyBeforeTheFirstDashTextUpToTripleBar) {
  struct Case {
    const char* line;
    const char* key;
    const char* text;
  } cases[] = {
      {"K1-Hello|||x", "K1", "Hello"},
      {"K1-Hello", "K1", "Hello"},
      {" 2026/03/01 10:00 -Price cut|||ignored|||too", "2026/03/01 10:00", "Price cut"},
      {"2026-03-01-Dates with dashes", "2026", "03-01-Dates with dashes"},
      {"K2-a|b||c", "K2", "a|b||c"},
      {"K3-", "K3", ""},
      {"-no key", "", "no key"},
      {"no dash at all", "", ""},
      {"", "", ""},
  };
  // The cases show how a line splits. The key is the trimmed text before the first dash, and the
  // text runs up to the first "|||". A date written with dashes therefore ends its key at "2026".
  for (const Case& c : cases) {
    const NewsItem item = SplitNewsLine(c.line);
    EXPECT_EQ(item.key, c.key) << c.line;
    // Text is asserted only when a key was found. The lines with no dash, the empty line and "-no
    // key" all give an empty key, so their text is left unchecked.
    if (*c.key) {
      EXPECT_EQ(item.text, c.text) << c.line;
    }
  }
}

TEST_F(NewsTest, StoreKeepsEachItemOnceAndRemembersTheLast) {
  EXPECT_TRUE(StoreNewsItem({"K1", "Hello"}));
  EXPECT_EQ(LatestNewsText(), "Hello");
  // A repeated key returns false and leaves the first text in place; the ini read below still
  // gives "Hello".
  EXPECT_FALSE(StoreNewsItem({"K1", "Hello again"}));
  // Keys are matched without regard to case, so "k1" collides with "K1".
  EXPECT_FALSE(StoreNewsItem({"k1", "same key, other case"}));
  // The latest item follows arrival order, not key order. K0 sorts before K1 but becomes the
  // remembered item, as the Lasted value below shows.
  EXPECT_TRUE(StoreNewsItem({"K0", "Older key, new item"}));
  EXPECT_FALSE(StoreNewsItem({"", "no key"}));
  // Keys a store line cannot hold are refused, nothing else is touched.
  EXPECT_FALSE(StoreNewsItem({"[common", "x"}));
  // An '=' would split an ini key from its value, so such a key is refused like the one starting
  // with a bracket.
  EXPECT_FALSE(StoreNewsItem({"a=b", "x"}));
  const std::string ini = platform::resolvePath(kNewsIni);
  EXPECT_EQ(platform::GetPrivateProfileStringA("news", "K1", "", ini), "Hello");
  EXPECT_EQ(platform::GetPrivateProfileStringA("common", "Lasted", "", ini), "K0");
  EXPECT_EQ(LatestNewsText(), "Older key, new item");
  // History comes back sorted by key rather than by arrival: K0 first, then K1.
  const auto history = NewsHistory();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].key, "K0");
  EXPECT_EQ(history[1].key, "K1");
}

TEST_F(NewsTest, HistoryWindowOfAnEmptyStoreShowsOneRowWithTheTime) {
  platform::FakeClock clock;
  clock.set(46082.5);  // 2026-03-01 12:00:00
  // The fake clock is installed only while the window is built, so the constructor reads the time
  // for its placeholder row. It is cleared right after so later code uses the real clock again.
  platform::setClock(&clock);
  TfrmNews window;
  platform::setClock(nullptr);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("历史消息"));
  ASSERT_EQ(window.lvNews->topLevelItemCount(), 1);
  const QTreeWidgetItem* row = window.lvNews->topLevelItem(0);
  EXPECT_EQ(row->text(1), QStringLiteral("没有新的消息!"));
  // Only the time and the year are checked, so the assertion does not depend on the date format.
  EXPECT_TRUE(row->text(0).contains(QStringLiteral("12:00:00"))) << row->text(0).toStdString();
  EXPECT_TRUE(row->text(0).contains(QStringLiteral("2026"))) << row->text(0).toStdString();
  EXPECT_EQ(window.lvNews->headerItem()->text(0), QStringLiteral("时间"));
  EXPECT_EQ(window.lvNews->headerItem()->text(1), QStringLiteral("信息内容"));
  EXPECT_EQ(window.lvNews->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(NewsTest, HistoryWindowListsItemsWithTextSortedByTime) {
  // The entry with an empty value is written on purpose: it gets no row, leaving three. The file
  // lists the entries out of time order, so the window must sort them.
  env.writeFile("tmp/news.ini",
                "[common]\nLasted=2026-02-01 09:00\n[news]\n2026-02-01 09:00=Second\n"
                "2026-01-15 08:00=First\n2026-03-01 10:00=\n2026-02-20 18:30=Third\n");
  TfrmNews window;
  ASSERT_EQ(window.lvNews->topLevelItemCount(), 3);
  // Rows are expected in ascending key order, which for these zero-padded timestamps is also time
  // order.
  const char* expected[][2] = {
      {"2026-01-15 08:00", "First"}, {"2026-02-01 09:00", "Second"}, {"2026-02-20 18:30", "Third"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(window.lvNews->topLevelItem(i)->text(0).toStdString(), expected[i][0]);
    EXPECT_EQ(window.lvNews->topLevelItem(i)->text(1).toStdString(), expected[i][1]);
  }
}

TEST(VersionLine, NumberBeforeDashDescriptionUpToBar) {
  struct Case {
    const char* line;
    bool valid;
    double version;
    const char* description;
  } cases[] = {
      {"1.5-New features|more", true, 1.5, "New features"},
      {"2.105-Fixes", true, 2.105, "Fixes"},
      {" 3.0 -Spaced|", true, 3.0, "Spaced"},
      {"", true, 0.0, ""},
      {"-Only a description", true, 0.0, "Only a description"},
      {"1.5", true, 1.5, ""},
      {"abc-Not a number", false, 0.0, "Not a number"},
      {"1.2.3-Two points", false, 0.0, "Two points"},
  };
  // An empty line and a line with only a description are valid with version 0. Text that is not a
  // single number, such as "abc" or one with a second point, is invalid but still yields its
  // description.
  for (const Case& c : cases) {
    const VersionLine v = SplitVersionLine(c.line);
    EXPECT_EQ(v.valid, c.valid) << c.line;
    // The version is asserted only for valid lines; for invalid ones it is left unchecked.
    if (c.valid) {
      EXPECT_DOUBLE_EQ(v.version, c.version) << c.line;
    }
    EXPECT_EQ(v.description, c.description) << c.line;
  }
}

TEST(VersionLine, OwnVersionKeepsOnlyTheFirstPoint) {
  EXPECT_DOUBLE_EQ(VersionNumberFromText("2.1.0.5"), 2.105);
  EXPECT_DOUBLE_EQ(VersionNumberFromText("1.4.0.0"), 1.4);
  // The comparison the upgrade check makes.
  EXPECT_FALSE(SplitVersionLine("2.105-x").version > VersionNumberFromText("2.1.0.5"));
  EXPECT_TRUE(SplitVersionLine("2.11-x").version > VersionNumberFromText("2.1.0.5"));
  EXPECT_FALSE(SplitVersionLine("2.1-x").version > VersionNumberFromText("2.1.0.5"));
  EXPECT_TRUE(SplitVersionLine("1.5-New features|more").version > VersionNumberFromText("1.4.0.0"));
}

TEST(VersionLine, PageIsAWebAddressAfterTheFirstBar) {
  struct Case {
    const char* line;
    const char* description;
    const char* page;
  } cases[] = {
      {"1.5-New features|https://up.test.lan/1.5.html", "New features", "https://up.test.lan/1.5.html"},
      {"1.5-New features| HTTP://up.test.lan/a |more", "New features", "HTTP://up.test.lan/a"},
      {"1.5-New features|more", "New features", ""},
      {"1.5-New features", "New features", ""},
      {"1.5-x|file:///etc/passwd", "x", ""},
      {"1.5-x|javascript:alert(1)", "x", ""},
      {"1.5-x|https://up.test.lan/a b", "x", ""},
      {"1.5-x|https://", "x", ""},
      {"1.5-x||https://up.test.lan/later", "x", ""},
  };
  // The page is the trimmed field right after the first bar. It is kept only if it has an http or
  // https scheme in any case, no inner space and something after the scheme. An empty first field
  // hides any later address, and other schemes give an empty page.
  for (const Case& c : cases) {
    const VersionLine v = SplitVersionLine(c.line);
    EXPECT_EQ(v.description, c.description) << c.line;
    EXPECT_EQ(v.page, c.page) << c.line;
    // The number field keeps the text before the dash as written, here "1.5" in every case.
    EXPECT_EQ(v.number, "1.5") << c.line;
  }
}

// With a known length the percent is rounded to the nearest whole number: 333 of 1000 gives 33 and
// 335 gives 34. With length -1 every listed result stays between 0 and 99 and drops back at each
// power of ten: 99999 gives 99, 100000 gives 10.
TEST(Download, PercentRules) {
  struct Case {
    std::uint64_t received;
    std::int64_t length;
    int percent;
  } cases[] = {
      {0, 1000, 0},      {500, 1000, 50},     {333, 1000, 33},      {335, 1000, 34},  {1000, 1000, 100},
      {0, -1, 0},        {999, -1, 0},        {99999, -1, 99},      {100000, -1, 10}, {250000, -1, 25},
      {1234567, -1, 12}, {999999999, -1, 99}, {1000000000, -1, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(core::DownloadPercent(c.received, c.length), c.percent) << c.received << "/" << c.length;
}

TEST(KeepAlive, AddressGetsHttpUnlessItHasIt) {
  EXPECT_EQ(KeepAliveAddress("www.example.com"), "http://www.example.com");
  EXPECT_EQ(KeepAliveAddress("  HTTP://Example.com/a  "), "HTTP://Example.com/a");
  EXPECT_EQ(KeepAliveAddress("http://x/"), "http://x/");
  EXPECT_EQ(KeepAliveAddress("httpx.com"), "http://httpx.com");
  EXPECT_EQ(KeepAliveAddress("   "), "");
}

TEST_F(NewsTest, MakerHostsComeFromTheSettings) {
  // By default no host is set: nothing is fetched from anywhere.
  MakerHosts defaults = ReadMakerHosts();
  EXPECT_EQ(defaults.news, "");
  EXPECT_EQ(defaults.upgrade, "");
  for (const std::string& address :
       {NewsAddress(defaults), VersionAddress(defaults), VersionSignatureAddress(defaults)})
    EXPECT_EQ(address, "");
  // An empty address yields empty text, so nothing is requested when no host is set.
  EXPECT_EQ(FetchText(NewsAddress(defaults)), "");

  const core::RegKey root = core::RegKey::root({}, true);
  root.setText("NewsServer", "  news.test.lan:8080 ");
  root.setText("UpgradeServer", "http://up.test.lan/");
  const MakerHosts h = ReadMakerHosts();
  EXPECT_EQ(NewsAddress(h), "http://news.test.lan:8080/news/news.dat");
  EXPECT_EQ(VersionAddress(h), "http://up.test.lan/upgrade/ver_amber.txt");
  EXPECT_EQ(VersionSignatureAddress(h), "http://up.test.lan/upgrade/ver_amber.txt.sig");
}

}  // namespace
}  // namespace tarrivo::monitor
