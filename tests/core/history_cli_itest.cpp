// `tarrivo history` on the year-end fixture: the period view lists the
// records settled into the previous month's file, in the grid's cell texts.
#include <gmock/gmock.h>

#include "core/cli_run.h"
#include "core/history_fixture.h"
#include "fixtures/testenv.h"

namespace tarrivo::testing {
namespace {

using ::testing::ElementsAre;

// Each test starts from the year-end record files and registry that writeHistoryYearEnd writes, so
// every case reads the same Fee folder.
class HistoryCliTest : public TarrivoTest {
 protected:
  void SetUp() override { writeHistoryYearEnd(env); }
};

// Takes column c of every data row. The loop starts at 1 to skip the header and stops before the
// last row, which holds the summary line that --totals adds. A row too short for c gives "?", so
// the mismatch shows in the expectation instead of reading past the row.
std::vector<std::string> column(const std::vector<std::vector<std::string>>& t, std::size_t c) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i + 1 < t.size(); ++i) out.push_back(t[i].size() > c ? t[i][c] : "?");
  return out;
}

TEST_F(HistoryCliTest, PeriodAcrossTheYearEnd) {
  const CommandRun r = tarrivo({"history", "--period", "2004-01-01", "2004-01-10", "--totals"});
  ASSERT_EQ(r.rc, 0) << r.out;
  const auto t = table(r.out);
  // Eight lines: the header, six records and the summary line.
  ASSERT_EQ(t.size(), 8u) << r.out;
  EXPECT_THAT(
      t[0], ElementsAre("start_tag", "start_date", "stop_tag", "stop_date", "N_Delay", "curNetfee", "P_Delay",
                        "curTarrivo", "curTotalFee", "CurCountFee", "curConnect", "P_min", "P_times", "CurNetxMitByte",
                        "curspeed", "serverip", "localip", "TotalByte", "AverageByte", "AddupTime"));
  // Rows come sorted by start time, rising, with the record that began on 2003-12-31 first. The
  // digit after "[" is 1 on the first row of a day and 0 on a later row of the same day, as the
  // second row of 2004-01-05 shows.
  EXPECT_THAT(column(t, 1), ElementsAre("2003-12-31 23:50:00 | 23:50:00[1", "2004-01-05 08:00:00 | 08:00:00[1",
                                        "2004-01-05 10:00:00 | 10:00:00[0", "2004-01-06 20:55:00 | 20:55:00[1",
                                        "2004-01-08 10:00:00 | 10:00:00[1", "2004-01-09 08:00:00 | 08:00:00[1"));
  // Column 8 is curTotalFee. Its cells add up to the summary total: 1.50 + 1.50 + 3.10 + 0.54 +
  // 0.36 + 1.50 = 8.50.
  EXPECT_THAT(column(t, 8), ElementsAre("    1.50", "    1.50", "    3.10", "    0.54", "    0.36", "    1.50"));
  // The summary line: the totals of the period (no time before metering).
  EXPECT_THAT(t.back().front(), ::testing::HasSubstr("(话费+网费):8.50元;"));

  // Fee style 1 prints three decimals in the same width, and desc puts 2004-01-09 first, so the
  // fees read in the reverse of the rising order.
  const CommandRun desc =
      tarrivo({"history", "--period", "2004-01-01", "2004-01-10", "--sort", "desc", "--fee-style", "1", "--totals"});
  ASSERT_EQ(desc.rc, 0);
  const auto d = table(desc.out);
  EXPECT_THAT(column(d, 8), ElementsAre("   1.500", "   0.360", "   0.540", "   3.100", "   1.500", "   1.500"));
}

TEST_F(HistoryCliTest, ViewsAndUsage) {
  struct Case {
    std::vector<std::string> args;
    std::size_t rows;  // data rows; npos: usage error
  };
  // Both the bare command and --current show AutoGet's call and the 01-22 connection. Naming alice
  // drops the call, which carries a number and not her name. fee200312.fic lists six of its seven
  // records, leaving out the damaged one. The last three cases are usage errors.
  const Case cases[] = {
      {{"history"}, 2},
      {{"history", "--current"}, 2},
      {{"history", "--current", "alice[16300]"}, 1},
      {{"history", "--month", "fee200312.fic"}, 6},
      {{"history", "--month", "fee200401.fic"}, 0},
      {{"history", "--period", "2003-12-01", "2004-01-31", "bob[16900]"}, 1},
      {{"history", "--period", "2004-13-01", "2004-01-31"}, std::string::npos},
      {{"history", "--phone", "--net"}, std::string::npos},
      {{"history", "--sort", "up"}, std::string::npos},
  };
  for (const Case& c : cases) {
    const CommandRun r = tarrivo(c.args);
    if (c.rows == std::string::npos) {
      // A usage error is checked only by its exit code; the case's last argument names it in the
      // message.
      EXPECT_EQ(r.rc, 2) << c.args.back();
      continue;
    }
    EXPECT_EQ(r.rc, 0) << c.args.back();
    // One header line, no footer.
    EXPECT_EQ(table(r.out).size(), c.rows + 1) << c.args.back() << "\n" << r.out;
  }
}

TEST_F(HistoryCliTest, ReportFiles) {
  env.copyProgramData();
  const CommandRun text = tarrivo({"report", "--text", "--period", "2004-01-01", "2004-01-10", "--out", env.path("r")});
  ASSERT_EQ(text.rc, 0);
  // On success the command prints only the written file's path.
  EXPECT_EQ(text.out, env.path("r/Dial.txt") + "\n");
  const std::string file = env.readFile("r/Dial.txt");
  // rfind at position 0 checks that the file begins with the title and the print-time label.
  EXPECT_EQ(file.rfind("上网费用清单\n\n制表时间: ", 0), 0u) << file;
  EXPECT_THAT(file, ::testing::HasSubstr("\n共有记录 6条;"));
  EXPECT_THAT(file, ::testing::EndsWith("\nOrvane reported\n"));
  // The save folder by default (none stored: the program directory); nothing for an empty view.
  ASSERT_EQ(tarrivo({"report", "--html", "--sort", "desc"}).rc, 0);
  EXPECT_THAT(env.readFile("Dial.htm"), ::testing::HasSubstr("charset=utf-8"));
  // A view with no rows exits with 1 and writes no file.
  EXPECT_EQ(tarrivo({"report", "--text", "--month", "fee200401.fic", "--out", env.path("e")}).rc, 1);
  EXPECT_FALSE(env.exists("e/Dial.txt"));
}

}  // namespace
}  // namespace tarrivo::testing
