// The history report: Dial.txt and Dial.htm of a small grid against golden
// files, the totals with a row whose numbers cannot be read, the printed
// listing's columns, and where the files go.
#include "core/history/historyreport.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "core/history/historyquery.h"
#include "core/settings/settings.h"
#include "core/text/language.h"
#include "fixtures/testenv.h"
#include "platform/fileio.h"
#include "platform/paths.h"

namespace tarrivo::core {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Cells {
  const char* start;
  const char* stop;
  const char* nDelay;
  const char* netFee;
  const char* pDelay;
  const char* phoneFee;
  const char* totalFee;
  const char* countFee;
  const char* account;
  const char* pMin;
  const char* pTimes;
  const char* bytes;
  const char* speed;
  const char* addup;
};

// One row of every kind the grid lists, as the query writes their cells.
const Cells kFixture[] = {
    // A dial-up connection of a listed account with a Chinese name.
    {"2004-01-05 10:00:00 | 10:00:05[1", "2004-01-05 11:01:10 | 11:01:05[1", "01:01:00", "    3.05", "01:01:10",
     "    0.36", "    3.41", "    3.41", "张三[16300]", "    62", "     2", "             1048576", "     48000",
     "01:01:00"},
    // A connection of the same day, an account not in the list.
    {"2004-01-05 12:00:00 | 12:00:04[0", "2004-01-05 12:30:00 | 12:29:58[0", "00:29:54", "    1.50", "00:30:00",
     "    0.18", "    1.68", "    5.09", "王五[16900]", "    30", "     1", "               20000", "     33600",
     "01:30:54"},
    // A settled network part: no telephone units.
    {"2004-01-06 08:00:00 | 08:00:00[1", "2004-01-06 09:00:00 | 09:00:00[1", "01:00:00", "    2.00", "00:00:00",
     "    0.00", "    2.00", "    7.09", "宽带[pppoe]", "     0", "     0", "              500000", "   -888999",
     "02:30:54"},
    // A local call: the traffic cell holds the call's note.
    {"2004-01-06 20:55:00 | 20:55:00[0", "2004-01-06 21:05:30 | 21:05:30[0", "00:00:00", "    0.00", "00:10:30",
     "    0.54", "    0.54", "    7.63", "88001234", "    11", "     4", "市话", "      -999", "02:30:54"},
    // A domestic and an international call.
    {"2004-01-07 09:00:00 | 09:00:00[1", "2004-01-07 09:03:00 | 09:03:00[1", "00:00:00", "    0.00", "00:03:00",
     "    2.10", "    2.10", "    9.73", "02188001234", "     3", "     3", "长途", "      -888", "02:30:54"},
    {"2004-01-07 10:00:00 | 10:00:00[0", "2004-01-07 10:02:00 | 10:02:00[0", "00:00:00", "    0.00", "00:02:00",
     "   16.00", "   16.00", "   25.73", "0014155550100", "     2", "     2", "国际", "      -777", "02:30:54"},
    // A row whose fee cells cannot be read (a damaged text), and an account
    // name with characters HTML gives a meaning.
    {"2004-01-08 10:00:00 | 10:00:00[1", "2004-01-08 10:10:00 | 10:10:00[1", "00:10:00", "   x.xx", "00:10:00",
     "    0.18", "    0.68", "   26.41", "<a&b>\"q\"[1]", "    10", "     1", "                 300", "     28800",
     "02:40:54"},
    // A network-records view row (marker -1001).
    {"2004-01-09 08:00:00 | 08:00:00[1", "2004-01-09 08:30:00 | 08:30:00[1", "00:30:00", "    1.50", "00:30:00",
     "    0.18", "    1.68", "   28.09", "张三[16300]", "    30", "     1", "                 120", "     -1001",
     "03:10:54"},
};

std::vector<HistoryRow> fixtureRows() {
  std::vector<HistoryRow> rows;
  for (const Cells& c : kFixture) {
    HistoryRow r;
    auto& x = r.cells;
    x[kColStartTag] = "0";
    x[kColStartDate] = c.start;
    x[kColStopTag] = "0";
    x[kColStopDate] = c.stop;
    x[kColNDelay] = c.nDelay;
    x[kColNetFee] = c.netFee;
    x[kColPDelay] = c.pDelay;
    x[kColPhoneFee] = c.phoneFee;
    x[kColTotalFee] = c.totalFee;
    x[kColCountFee] = c.countFee;
    x[kColConnect] = c.account;
    x[kColPMin] = c.pMin;
    x[kColPTimes] = c.pTimes;
    x[kColBytes] = c.bytes;
    x[kColSpeed] = c.speed;
    x[kColServerIp] = "202.96.128.68";
    x[kColLocalIp] = "10.0.0.2";
    x[kColTotalByte] = "         1";
    x[kColAddupTime] = c.addup;
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<std::uint32_t> inOrder(std::size_t n) {
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  return order;
}

std::string golden(const std::string& name) {
  std::ifstream in(std::string(TARRIVO_SOURCE_DIR) + "/tests/core/golden/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HistoryReportTest : public testing::TarrivoTest {
 protected:
  HistoryReportTexts texts(const char* languageFile = "Chinese.ln") {
    TLanguage language;
    EXPECT_TRUE(language.Load(std::string(TARRIVO_SOURCE_DIR) + "/data/setting/" + languageFile));
    // 2004-01-10 is a Saturday.
    HistoryReportTexts t = ReportTextsOf(language, EncodeDate(2004, 1, 10) + EncodeTime(15, 4, 5, 0));
    t.accountNames = {"张三[16300]", "宽带[pppoe]"};
    t.plainNames = {"电信拨号", "小区宽带"};
    return t;
  }
  std::vector<HistoryRow> rows = fixtureRows();
  std::vector<std::uint32_t> order = inOrder(rows.size());
};

TEST_F(HistoryReportTest, FilesMatchTheGoldenOnes) {
  const HistoryReportGrid grid = ReportGridOfRows(rows, order);
  HistoryReportCounts counts;
  const std::string text = HistoryReportText(grid, texts(), &counts);
  const std::string html = HistoryReportHtml(grid, texts());
  if (std::getenv("TARRIVO_WRITE_GOLDEN")) {
    std::ofstream(std::string(TARRIVO_SOURCE_DIR) + "/tests/core/golden/Dial.txt", std::ios::binary) << text;
    std::ofstream(std::string(TARRIVO_SOURCE_DIR) + "/tests/core/golden/Dial.htm", std::ios::binary) << html;
  }
  EXPECT_EQ(text, golden("Dial.txt"));
  EXPECT_EQ(html, golden("Dial.htm"));
  EXPECT_EQ(counts.rows, rows.size());
  EXPECT_EQ(counts.unreadable, 1u);
}

TEST_F(HistoryReportTest, RowsOfEachKind) {
  const std::string text = HistoryReportText(ReportGridOfRows(rows, order), texts());
  const std::string html = HistoryReportHtml(ReportGridOfRows(rows, order), texts());
  // The damaged row is left out of the totals; the rows before and after it count.
  EXPECT_THAT(text, HasSubstr("共有记录 8条;通话分钟合计02:18:00;电话费:19.36元  ;网络费:8.05元  \nOrvane reported\n"));
  // No telephone units: six values are dashes, the speed is gone and the
  // account loses its last character; the text file names it plainly only
  // when the whole name is listed.
  EXPECT_THAT(text, HasSubstr("01:00:00\t -\t -\t -\t -\t -\t -\t\t宽带[pppoe\t10.0.0.2\t202.96.128.68\t\n"));
  EXPECT_THAT(text, HasSubstr("\t 1048576\t 48000bps\t电信拨号\t"));
  EXPECT_THAT(text, HasSubstr("\t   20000\t 33600bps\t王五[16900]\t"));
  // A call: its own cells stay (the pricing note in the traffic), its net
  // fee is "...", and its number is whole.
  EXPECT_THAT(text, HasSubstr("    0.54\t...\t    0.54\t市话\t\t88001234\t"));
  EXPECT_THAT(text, HasSubstr("\t0014155550100\t"));
  // HTML: row colours from the first row on, escaped names, no plain names;
  // dates without the grid's day flag.
  EXPECT_THAT(html, HasSubstr("<tr><td bgcolor=\"#A2D0FF\">2004-01-05 10:00:00 | 10:00:05</td>"));
  EXPECT_THAT(html, HasSubstr("<tr><td bgcolor=\"#FFFFFA\">2004-01-05 12:00:00 | 12:00:04</td>"));
  EXPECT_THAT(text, Not(HasSubstr("[0\t")));
  EXPECT_THAT(text, Not(HasSubstr("[1\t")));
  EXPECT_THAT(html, HasSubstr("&lt;a&amp;b&gt;&quot;q&quot;[1]</td>"));
  EXPECT_THAT(html, Not(HasSubstr("<a&b>")));
  EXPECT_THAT(html, HasSubstr("张三[16300]</td>"));
  EXPECT_THAT(html, HasSubstr("     48000bps</td>"));
  EXPECT_THAT(html, HasSubstr("charset=utf-8"));
}

TEST_F(HistoryReportTest, ListingIsFixedWidth) {
  const std::vector<std::string> lines = HistoryReportListing(ReportGridOfRows(rows, order), texts());
  ASSERT_EQ(lines.size(), 5 + rows.size() + 3);
  EXPECT_EQ(lines[0], "上网费用清单");
  EXPECT_EQ(lines[2], "制表时间: 星期六    2004年01月10日   15:04:05");
  // Every row and the header take the same columns.
  const std::size_t width = lines[5].size();
  EXPECT_EQ(lines[5],
            "2004-01-05 10:00:00 |2004-01-05 11:01:10 |  01:01:10|  01:01:00|        62|         2|      0.36|      "
            "3.05|      3.41|  01:01:00");
  for (std::size_t i = 6; i < 5 + rows.size(); ++i) EXPECT_EQ(lines[i].size(), width) << lines[i];
  EXPECT_EQ(lines[7],
            "2004-01-06 08:00:00 |2004-01-06 09:00:00 |  00:00:00|  01:00:00|         -|         -|         -|      "
            "2.00|      7.09|  02:30:54");
  EXPECT_EQ(lines[8].substr(97, 11), "       ...|");  // a call has no net fee
  EXPECT_EQ(AlignRight(lines[4], 0), lines[4]);
  // The header's Chinese words take two columns each.
  EXPECT_EQ(lines[4],
            "            开始时间|            结束时间|      话时|      网时|  通话分钟|  计费次数|    "
            "电话费|    网络费| 网费累计 | 网时累计 ");
  EXPECT_EQ(lines.back(), "Orvane reported");
}

TEST_F(HistoryReportTest, EnglishTexts) {
  const std::string text = HistoryReportText(ReportGridOfRows(rows, order), texts("English.ln"));
  EXPECT_THAT(text, HasSubstr("Connection Fee List\n\nPrinted: Saturday    2004-01-10    15:04:05\n"));
  EXPECT_THAT(text, HasSubstr("Records: 8 ;Phone minutes in all02:18:00;Phone fee:19.36  ;Net fee:8.05  \n"));
}

TEST_F(HistoryReportTest, EmptyGridHasNoRows) {
  const std::vector<HistoryRow> none;
  const std::vector<std::uint32_t> noOrder;
  HistoryReportCounts counts{9, 9};
  const std::string text = HistoryReportText(ReportGridOfRows(none, noOrder), texts(), &counts);
  EXPECT_THAT(text, HasSubstr("共有记录 0条;通话分钟合计00:00:00;电话费:0.00元  ;网络费:0.00元  "));
  EXPECT_EQ(counts.rows, 0u);
  EXPECT_EQ(counts.unreadable, 0u);
}

TEST_F(HistoryReportTest, SaveFolder) {
  namespace s = settings;
  // The program directory when nothing or a blank text is stored.
  EXPECT_EQ(ReportSaveDir(), platform::programDir());
  s::Write(s::OpenKey(s::root::key, {}, true), s::root::savedir, "   ");
  EXPECT_EQ(ReportSaveDir(), platform::programDir());
  // A Windows drive (the old default "c:\\download\\") cannot be a folder here.
  for (const char* drive : {" C:\\Rep ", "c:\\download\\", "D:"}) {
    s::Write(s::OpenKey(s::root::key, {}, true), s::root::savedir, drive);
    EXPECT_EQ(ReportSaveDir(), platform::programDir()) << drive;
  }
  s::Write(s::OpenKey(s::root::key, {}, true), s::root::savedir, env.path("reports"));
  EXPECT_EQ(ReportSaveDir(), env.path("reports"));

  // "C:\Rep" and "C:\Rep\" reach one file; the folder is made when missing.
  const ReportWriteResult a = WriteReportFile("C:\\Rep", kReportTextFile, "one");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.path, env.path("C:/Rep/Dial.txt"));
  const ReportWriteResult b = WriteReportFile("C:\\Rep\\", kReportTextFile, "two");
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.path, a.path);
  EXPECT_EQ(env.readFile("C:/Rep/Dial.txt"), "two");
  // An older "dial.txt" is the same file, as on the system the names come from.
  env.writeFile("old/dial.txt", "older");
  const ReportWriteResult c = WriteReportFile(env.path("old"), kReportTextFile, "new");
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(env.readFile("old/dial.txt"), "new");
  EXPECT_FALSE(env.exists("old/Dial.txt"));
}

// The files are written as they are made, in blocks: the same bytes as the
// whole report, and a write that fails part way leaves the older file.
TEST_F(HistoryReportTest, FilesWrittenAsMadeAreTheWholeReportAndAFailureKeepsTheOld) {
  const HistoryReportGrid grid = ReportGridOfRows(rows, order);
  for (const bool html : {false, true}) {
    HistoryReportCounts counts;
    const ReportWriteResult w = WriteHistoryReportFile(env.path("out"), html, grid, texts(), &counts);
    ASSERT_TRUE(w.ok) << html;
    EXPECT_EQ(env.readFile(html ? "out/Dial.htm" : "out/Dial.txt"), golden(html ? "Dial.htm" : "Dial.txt"));
    EXPECT_EQ(counts.unreadable, 1u);
  }
  // A report of many blocks, and files that cannot grow past its first one.
  std::vector<std::uint32_t> many(4000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint32_t>(i % rows.size());
  const HistoryReportGrid big = ReportGridOfRows(rows, many);
  ASSERT_GT(HistoryReportHtml(big, texts()).size(), 3u << 16);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 100000;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ReportWriteResult failed = WriteHistoryReportFile(env.path("out"), true, big, texts());
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(env.readFile("out/Dial.htm"), golden("Dial.htm"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(env.path("out")))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Dial.htm", "Dial.txt"}));
}

TEST_F(HistoryReportTest, FailureIsNoSuccess) {
  // A file stands where the folder should be.
  env.writeFile("blocked", "x");
  const ReportWriteResult a = WriteReportFile(env.path("blocked/sub"), kReportHtmlFile, "<html>");
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.folderMissing);
  // The folder exists but the file cannot be made (a folder holds its name).
  ASSERT_TRUE(platform::makeDirectories(env.path("out/Dial.htm")));
  const ReportWriteResult b = WriteReportFile(env.path("out"), kReportHtmlFile, "<html>");
  EXPECT_FALSE(b.ok);
  EXPECT_FALSE(b.folderMissing);
  EXPECT_EQ(b.path, env.path("out/Dial.htm"));
}

}  // namespace
}  // namespace tarrivo::core
