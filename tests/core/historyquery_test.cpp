// The history query: files by view, the drop rules and filters, the cell
// texts with running totals, damaged files, sorting and the day flags.
#include "core/history/historyquery.h"

#include <gmock/gmock.h>

#include "core/history_fixture.h"
#include "core/pricing/phonefee.h"
#include "core/text/language.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using ::testing::ElementsAre;
using testing::TarrivoTest;

// Each test reads the year-end files with alice as the only listed account and today set to
// 2004-01-05. The account list has one slot, so alice's rows get index 0 and any other account
// gets -1.
class HistoryQueryTest : public TarrivoTest {
 protected:
  void SetUp() override {
    testing::writeHistoryYearEnd(env);
    options.recordDir = env.path("Fee");
    options.accountNames = {"alice[16300]"};
    options.defaultAccount = GetDefaultAccount();
    options.today = EncodeDate(2004, 1, 5);
    LoadSpecialLists(options.holidays, options.specials, "月", "日");
    accounts.count = 1;
    accounts.slot[0].accountName = "alice[16300]";
  }

  // Collects each row the query hands to the callback and copies the totals out when asked. It
  // then fills the running columns (count fee, addup time) in read order, with fees in cents.
  // These rows keep the digit 0 after "[" until SortHistoryRows marks the days.
  std::vector<HistoryRow> run(const HistoryQuery& q, HistoryTotals* totals = nullptr) {
    std::vector<HistoryRow> rows;
    HistoryTotals t = RunHistoryQuery(q, options, accounts, [&](HistoryRow&& r) { rows.push_back(std::move(r)); });
    if (totals) *totals = t;
    // Shown in read order.
    std::vector<std::uint32_t> order(rows.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    FillRunningColumns(rows, order, FeeStyle::kCents);
    return rows;
  }

  // A period view from `from` to `to`. The selection is kSelectPeriods unless the caller passes
  // kSelectPhone, kSelectNet or an account name.
  static HistoryQuery period(TDateTime from, TDateTime to, std::string_view selection = kSelectPeriods) {
    HistoryQuery q;
    q.selection = std::string(selection);
    q.period = true;
    q.from = from;
    q.to = to;
    return q;
  }

  // Cell c of every row, in row order.
  static std::vector<std::string> column(const std::vector<HistoryRow>& rows, int c) {
    std::vector<std::string> out;
    for (const HistoryRow& r : rows) out.push_back(r.cells[static_cast<std::size_t>(c)]);
    return out;
  }

  HistoryReadOptions options;
  TAccountList accounts;
};

TEST_F(HistoryQueryTest, FilesOfEachView) {
  auto names = [&](const HistoryQuery& q) {
    std::vector<std::string> out;
    // Keeps only the text after the last '/', so the files compare as bare names.
    for (const std::string& f : HistoryFiles(q, options.recordDir)) out.push_back(f.substr(f.rfind('/') + 1));
    return out;
  };
  HistoryQuery current;
  EXPECT_THAT(names(current), ElementsAre("AutoGet.fic", "ThisMon.fic"));
  // Month files come in name order, before AutoGet.fic and ThisMon.fic.
  EXPECT_THAT(names(period(EncodeDate(2004, 2, 1), EncodeDate(2004, 2, 10))),
              ElementsAre("fee200311.fic", "fee200312.fic", "fee200401.fic", "AutoGet.fic", "ThisMon.fic"))
      << "every month file, whatever the period";
  HistoryQuery month;
  month.singleFile = true;
  month.monthFile = "FEE200312.FIC";
  EXPECT_THAT(names(month), ElementsAre("fee200312.fic")) << "names compare without case";
  month.monthFile = "../Fee/fee200312.fic";
  EXPECT_THAT(names(month), ElementsAre("fee200312.fic")) << "only a name of the record directory";
  month.monthFile.clear();
  EXPECT_TRUE(names(month).empty()) << "no month chosen yet lists nothing";
  // A month file's node text puts its year and month before the name.
  EXPECT_EQ(MonthNodeText("fee200305.fic"), "2003-05[fee200305.fic]");
}

TEST_F(HistoryQueryTest, PeriodListsRecordsSettledIntoTheFileOfThePreviousMonth) {
  HistoryTotals t;
  const auto rows = run(period(EncodeDate(2004, 1, 1), EncodeDate(2004, 1, 10)), &t);
  // From the file of December (settled on 2004-01-20) and AutoGet.fic; the
  // start may lie one day before the period, the stop not after it.
  EXPECT_THAT(column(rows, kColStartDate),
              ElementsAre("2003-12-31 23:50:00 | 23:50:00[0", "2004-01-05 10:00:00 | 10:00:00[0",
                          "2004-01-08 10:00:00 | 10:00:00[0", "2004-01-09 08:00:00 | 08:00:00[0",
                          "2004-01-05 08:00:00 | 08:00:00[0", "2004-01-06 20:55:00 | 20:55:00[0"));
  // The damaged record is counted as unreadable and is not listed; no onDamaged callback is set
  // here.
  EXPECT_EQ(t.unreadable, 1u);

  // The 61 min 10 s connection, cell by cell.
  const auto& c = rows[1].cells;
  EXPECT_EQ(c[kColStopDate], "2004-01-05 11:01:10 | 11:01:10[0");
  EXPECT_EQ(c[kColNDelay], "01:01:10");
  EXPECT_EQ(c[kColNetFee], "    3.10");
  EXPECT_EQ(c[kColPhoneFee], "    0.00");
  EXPECT_EQ(c[kColTotalFee], "    3.10");
  // This value is the running fee: 1.50 for the connection over midnight plus 3.10 for this one.
  EXPECT_EQ(c[kColCountFee], "    4.60") << "1.50 of the connection over midnight before it";
  EXPECT_EQ(c[kColConnect], "alice[16300]");
  EXPECT_EQ(c[kColBytes], "             3500000");
  EXPECT_EQ(c[kColSpeed], "     48000");
  EXPECT_EQ(c[kColServerIp], "202.96.134.133");
  // 7000 is the 7000000 bytes of this row and the one over midnight, counted in kilobytes of 1000
  // bytes.
  EXPECT_EQ(c[kColTotalByte], "      7000") << "kilobytes of 1000 bytes, 3500000 bytes per row";
  // 3500000 bytes over 3670 seconds is about 953.7 bytes per second, printed as 0.95 KB/s.
  EXPECT_EQ(c[kColAverageByte], "  0.95 KB/s");
  // 30:00 of the connection over midnight plus this row's 01:01:10.
  EXPECT_EQ(c[kColAddupTime], "01:31:10");

  // The local call: the note of pricing in the bytes column.
  EXPECT_EQ(rows[2].cells[kColBytes], "Local Phone");
  EXPECT_EQ(rows[2].cells[kColConnect], "88001234");
  // The 5-minute call at 0.18 per 3 minutes takes two units, so it costs 0.36.
  EXPECT_EQ(rows[2].cells[kColPhoneFee], "    0.36");
  // An account not in the list is listed and priced with the default tariff.
  EXPECT_EQ(rows[3].accountIndex, -1);
  // 30 minutes at 3.00 per hour.
  EXPECT_EQ(rows[3].cells[kColTotalFee], "    1.50");
  EXPECT_EQ(rows[1].accountIndex, 0);
}

TEST_F(HistoryQueryTest, KindFilters) {
  const TDateTime from = EncodeDate(2003, 12, 1), to = EncodeDate(2004, 1, 31);
  // From 2003-12-01 to 2004-01-31 the phone view keeps only the local calls of 01-08 and 01-06.
  const auto phone = run(period(from, to, kSelectPhone));
  ASSERT_EQ(phone.size(), 2u);
  for (const auto& r : phone) EXPECT_EQ(r.cells[kColBytes], "Local Phone");

  const auto net = run(period(from, to, kSelectNet));
  // The seven connections are: 12-05, 12-25, the one over midnight, both on 01-05, bob's on 01-09
  // and the one on 01-22. The net view puts the marker -1001 in the speed cell and 0.00 in the
  // phone fee.
  ASSERT_EQ(net.size(), 7u) << "every connection, no call";
  for (const auto& r : net) {
    EXPECT_EQ(r.cells[kColSpeed], "     -1001");
    EXPECT_EQ(r.cells[kColPhoneFee], "    0.00");
    EXPECT_NE(r.cells[kColBytes], "Local Phone");
  }
  // Spaces around the account name still match bob's record.
  const auto bob = run(period(from, to, " bob[16900] "));
  ASSERT_EQ(bob.size(), 1u);
  EXPECT_EQ(bob[0].cells[kColConnect], "bob[16900]");
}

TEST_F(HistoryQueryTest, CurrentViewAddsTheTimeBeforeMeteringAndSkipsNegativeTimes) {
  HistoryTotals t;
  const auto rows = run(HistoryQuery{}, &t);
  ASSERT_EQ(rows.size(), 2u) << "the record with a negative time is left out";
  // 0.54 + 1.50 + the supplement 2.00 of alice.
  EXPECT_NEAR(static_cast<double>(t.totalFee), 4.04, 1e-9);
  // Alice's 600 seconds of time before metering are the 2.00 supplement.
  EXPECT_EQ(t.accounts[0].extraSeconds, 600);
  EXPECT_EQ(t.netSeconds, 1800 + 600) << "the call is no time on the network";
  TLanguage none;
  // 40 minutes is netSeconds 2400 divided by 60.
  EXPECT_EQ(HistoryTotalsText(t, none), "(话费+网费):4.04元;(网时):40分钟;(话费+网费):0.00元;(网时):-。");

  // A period view has no supplement.
  HistoryTotals p;
  // Only the 01-22 connection of ThisMon.fic falls in this period. The record with a negative time
  // is still skipped, and no supplement is added.
  run(period(EncodeDate(2004, 1, 20), EncodeDate(2004, 1, 31)), &p);
  EXPECT_NEAR(static_cast<double>(p.totalFee), 1.50, 1e-9);
}

TEST_F(HistoryQueryTest, EmptyAndMissingFilesListNothing) {
  HistoryQuery q;
  q.singleFile = true;
  q.monthFile = "fee200401.fic";
  EXPECT_TRUE(run(q).empty());
  // A month file that does not exist also lists nothing.
  q.monthFile = "fee199901.fic";
  EXPECT_TRUE(run(q).empty());
}

TEST_F(HistoryQueryTest, DamagedFileAsksOnceAndFollowsTheAnswer) {
  // Doubling the file gives fourteen records, two of them damaged and twelve readable.
  env.writeFile("Fee/fee200312.fic", env.readFile("Fee/fee200312.fic") + env.readFile("Fee/fee200312.fic"));
  HistoryQuery q;
  q.singleFile = true;
  q.monthFile = "fee200312.fic";
  struct Case {
    DamagedChoice choice;
    std::size_t rows;
    int asked;
  };
  // The callback is asked once per file, whatever the answer. Skipping the record or skipping all
  // keeps the twelve readable rows. Skipping the file keeps only the two rows read before the
  // first damaged record and records the file as abandoned.
  for (const Case& c : {Case{DamagedChoice::kSkipRecord, 12, 1}, Case{DamagedChoice::kSkipFile, 2, 1},
                        Case{DamagedChoice::kSkipAll, 12, 1}}) {
    int asked = 0;
    options.onDamaged = [&](const std::string&) {
      ++asked;
      return c.choice;
    };
    HistoryTotals t;
    EXPECT_EQ(run(q, &t).size(), c.rows) << static_cast<int>(c.choice);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(t.abandonedFiles.size(), c.choice == DamagedChoice::kSkipFile ? 1u : 0u);
  }
}

TEST_F(HistoryQueryTest, SortOrdersAndDayFlagsAfterSorting) {
  HistoryQuery q;
  q.singleFile = true;
  q.monthFile = "fee200312.fic";
  auto rows = run(q);
  // The six readable records of fee200312.fic.
  ASSERT_EQ(rows.size(), 6u);
  auto shown = [&](const std::vector<std::uint32_t>& order) {
    std::vector<std::string> out;
    for (auto i : order) out.push_back(rows[i].cells[kColStartDate]);
    return out;
  };
  // Sorting returns the order shown as indices into rows, and writes the day flags into the start
  // cells of rows in that order. Descending moves the 1 from the 08:00 row of 2004-01-05 to its
  // 10:00 row.
  EXPECT_THAT(shown(SortHistoryRows(rows, kColStartDate, false)),
              ElementsAre("2003-12-25 10:00:00 | 10:00:00[1", "2003-12-31 23:50:00 | 23:50:00[1",
                          "2004-01-05 08:00:00 | 08:00:00[1", "2004-01-05 10:00:00 | 10:00:00[0",
                          "2004-01-08 10:00:00 | 10:00:00[1", "2004-01-09 08:00:00 | 08:00:00[1"));
  EXPECT_THAT(shown(SortHistoryRows(rows, kColStartDate, true)),
              ElementsAre("2004-01-09 08:00:00 | 08:00:00[1", "2004-01-08 10:00:00 | 10:00:00[1",
                          "2004-01-05 10:00:00 | 10:00:00[1", "2004-01-05 08:00:00 | 08:00:00[0",
                          "2003-12-31 23:50:00 | 23:50:00[1", "2003-12-25 10:00:00 | 10:00:00[1"));
  // A fee column sorts as text of equal width; the running fee follows the
  // order shown.
  std::vector<std::string> fees, running;
  // The running fee follows this order: 0.36, then + 1.50 = 1.86, + 1.50 = 3.36, + 1.50 = 4.86, +
  // 3.00 = 7.86, + 3.10 = 10.96.
  for (auto i : SortHistoryRows(rows, kColTotalFee, false)) {
    fees.push_back(rows[i].cells[kColTotalFee]);
    running.push_back(rows[i].cells[kColCountFee]);
  }
  EXPECT_THAT(fees, ElementsAre("    0.36", "    1.50", "    1.50", "    1.50", "    3.00", "    3.10"));
  EXPECT_THAT(running, ElementsAre("    0.36", "    1.86", "    3.36", "    4.86", "    7.86", "   10.96"));
}

TEST_F(HistoryQueryTest, AnalysisAccumulators) {
  HistoryTotals t;
  run(period(EncodeDate(2003, 12, 1), EncodeDate(2004, 1, 31)), &t);
  // Dates: 12-05 3.00, 12-25 3.00, 12-31 1.50, 01-05 4.60, 01-06 0.54,
  // 01-08 0.36, 01-09 1.50, 01-22 1.50.
  EXPECT_THAT(t.feeBuckets, ElementsAre(5, 3, 0, 0, 0, 0, 0, 0, 0, 0));
  // Days are indexed by day of the month. The 5th holds 12-05 (3.00) and both connections of
  // 01-05, so it has the highest fee and three dials.
  EXPECT_EQ(t.maxFeeDay, 5);
  EXPECT_EQ(t.maxDialsDay, 5);
  EXPECT_EQ(t.maxSecondsDay, 5);
  EXPECT_EQ(t.dayDials[5], 3);
  EXPECT_EQ(t.maxFeeWeekday, 4) << "Thursdays: 3.00 + 0.36 + 1.50";
  EXPECT_EQ(t.maxMinutesHour, 10) << "alice pays for no line: online minutes by dial hour";
  // Nine rows of 3500000 bytes each. Every record of the period counts in slot 0, the two calls
  // and bob's connection included.
  EXPECT_EQ(t.accounts[0].bytes, 9 * 3500000LL);
  EXPECT_EQ(t.accounts[0].count, 9) << "unlisted accounts count in the default account's slot";
}

TEST_F(HistoryQueryTest, FeeStyles) {
  // Fees are right-aligned to eight characters. A wider value is not cut: 12345.678 takes nine.
  EXPECT_EQ(FeeCell(3.1L, FeeStyle::kCents), "    3.10");
  EXPECT_EQ(FeeCell(3.1L, FeeStyle::kMils), "   3.100");
  EXPECT_EQ(FeeCell(12345.678L, FeeStyle::kMils), "12345.678");
}

}  // namespace
}  // namespace tarrivo::core
