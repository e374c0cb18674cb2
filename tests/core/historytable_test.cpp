// The history rows as numbers: their cells are the texts the formatting
// routines write, the table sorts by every column as the rows of texts do,
// equal cells keep the read order, and the running columns follow the
// order shown, also when rows arrive in batches.
#include "core/history/historytable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <gmock/gmock.h>

#include "core/history_fixture.h"
#include "core/pricing/phonefee.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

std::string printed(long double v, int decimals) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, v);
  return buf;
}

// The formatting routines checked against printf: AppendFixed must give exactly the printf text
// for every value at 2 and 3 decimals, including NaN and infinity, and FeeUnits and FeeCell must
// agree with that text for finite values.
TEST(HistoryCellNumbers, FeesAsPrintfWritesThem) {
  // Halves that binary holds exactly round to even, as printf rounds them.
  const long double values[] = {0,
                                -0.0L,
                                0.005L,
                                0.125L,
                                0.375L,
                                0.625L,
                                1.005L,
                                2.0005L,
                                2.675L,
                                3.1L,
                                10.96L,
                                -0.001L,
                                -1.125L,
                                99.995L,
                                1234.5L,
                                0.0625L,
                                1e14L,
                                1e16L,
                                1e300L,
                                1.0L / 3,
                                2.0L / 3,
                                0.1825L,
                                123.4565L,
                                -7.5L,
                                std::nanl(""),
                                std::numeric_limits<long double>::infinity()};
  for (const long double v : values)
    for (const int decimals : {2, 3}) {
      std::string shown;
      AppendFixed(shown, v, decimals);
      // On failure the 20-decimal form shows the value the long double really holds, which tells
      // on which side of a printed half it lies.
      EXPECT_EQ(shown, printed(v, decimals)) << printed(v, 20);
      // FeeUnits and FeeCell are checked only for finite values below 1e15 in magnitude; NaN,
      // infinity, 1e16 and 1e300 are left to AppendFixed alone.
      if (std::isfinite(v) && std::fabs(v) < 1e15L) {
        const FeeStyle style = decimals == 3 ? FeeStyle::kMils : FeeStyle::kCents;
        std::string digits;
        // Keeping only the digits turns the printed text into a count of units: 3.1 at 2 decimals
        // prints "3.10", giving 310, and -0.001 prints "-0.00", giving 0; llabs drops the sign
        // that the '-' would carry.
        for (char c : printed(v, decimals))
          if (c >= '0' && c <= '9') digits += c;
        EXPECT_EQ(std::llabs(FeeUnits(v, style)), std::stoll(digits)) << printed(v, 20);
        // A fee cell is the printf text passed through PadSpaces to width 8.
        EXPECT_EQ(FeeCell(v, style), PadSpaces(printed(v, decimals), 8));
      }
    }
}

// The running time and running bytes cells come from the HistoryRunning argument, since the row
// and its texts are default-constructed.
TEST(HistoryCellNumbers, DurationsAndRunningCellsAsTheHelpersWriteThem) {
  const HistoryStrings texts;
  const HistoryFigures row;
  for (const long long s : {0LL, 59LL, 3600LL, 3661LL, 360000LL, 3600000LL, -1800LL, -3661LL}) {
    HistoryRunning run;
    run.seconds = s;
    // Adding 999 shows that bytes are cut to whole thousands: 59 gives 59999 and 59, while -1800
    // gives -1799001, which integer division truncates toward zero to -1799.
    run.bytes = s * 1000 + 999;
    EXPECT_EQ(HistoryCellText(row, texts, kColAddupTime, FeeStyle::kCents, run), SecondsToHHMMSS(s));
    EXPECT_EQ(HistoryCellText(row, texts, kColTotalByte, FeeStyle::kCents, run),
              PadSpaces(std::to_string(run.bytes / 1000), 10));
  }
}

class HistoryTableTest : public testing::TarrivoTest {
 protected:
  // Every test reads one year-end history for a single account, with today fixed and a query
  // period from December 2003 to January 2004, so the rows cross the change of year.
  void SetUp() override {
    testing::writeHistoryYearEnd(env);
    options.recordDir = env.path("Fee");
    options.accountNames = {"alice[16300]"};
    options.defaultAccount = GetDefaultAccount();
    options.today = EncodeDate(2004, 1, 5);
    LoadSpecialLists(options.holidays, options.specials, "月", "日");
    query.period = true;
    query.selection = std::string(kSelectPeriods);
    query.from = EncodeDate(2003, 12, 1);
    query.to = EncodeDate(2004, 1, 31);
  }

  // The query's rows as numbers, handed over in batches of `batch`.
  HistoryTable table(FeeStyle style, std::size_t batch) {
    HistoryTable t;
    t.setStyle(style);
    options.feeStyle = style;
    TAccountList accounts;
    std::vector<HistoryFigures> pending;
    // Strings the table already holds are not forwarded again; only those the query adds after
    // this count go into newTexts.
    std::size_t textsSeen = t.texts().size();
    std::vector<std::string> newTexts;
    RunHistoryQuery(query, options, accounts, [&](HistoryFigures&& f, const HistoryStrings& texts) {
      // Each append receives the strings added since the previous append, in the order the query
      // added them.
      for (; textsSeen < texts.size(); ++textsSeen) newTexts.push_back(texts[static_cast<std::uint32_t>(textsSeen)]);
      pending.push_back(f);
      // With a batch of 3 and 8 rows, appends of 3 and 3 rows happen here; std::exchange leaves
      // both vectors empty for the next batch.
      if (pending.size() == batch) t.append(std::exchange(pending, {}), std::exchange(newTexts, {}));
    });
    // The remaining rows, 2 in that example, go in a final append, which is empty when the row
    // count is a multiple of the batch.
    t.append(std::move(pending), std::move(newTexts));
    return t;
  }

  // The query's rows of texts.
  std::vector<HistoryRow> textRows(FeeStyle style) {
    // The text rows are formatted in the same fee style as the table under comparison.
    options.feeStyle = style;
    TAccountList accounts;
    std::vector<HistoryRow> rows;
    RunHistoryQuery(query, options, accounts, [&](HistoryRow&& r) { rows.push_back(std::move(r)); });
    return rows;
  }

  static std::vector<std::vector<std::string>> shown(const HistoryTable& t) {
    std::vector<std::vector<std::string>> out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      std::vector<std::string> cells;
      for (int c = 0; c < kHistoryColumnCount; ++c) cells.push_back(t.cell(i, c));
      out.push_back(std::move(cells));
    }
    return out;
  }
  // The text rows in the sequence given by `order`, whose entries are indexes into `rows`.
  static std::vector<std::vector<std::string>> shown(const std::vector<HistoryRow>& rows,
                                                     const std::vector<std::uint32_t>& order) {
    std::vector<std::vector<std::string>> out;
    for (std::uint32_t i : order) out.emplace_back(rows[i].cells.begin(), rows[i].cells.end());
    return out;
  }

  HistoryReadOptions options;
  HistoryQuery query;
};

TEST_F(HistoryTableTest, BatchesAndEverySortShowTheCellsOfTheTextRows) {
  for (const FeeStyle style : {FeeStyle::kCents, FeeStyle::kMils}) {
    // Batches of 3 make appends land inside the rows, and the assertion below needs at least 8
    // rows, so there are at least three appends.
    HistoryTable t = table(style, 3);
    std::vector<HistoryRow> rows = textRows(style);
    ASSERT_EQ(t.size(), rows.size());
    ASSERT_GE(t.size(), 8u);
    // In read order, running columns and day flags as the text rows get them.
    std::vector<std::uint32_t> order(rows.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Starting from the read order, the text rows get their day flags and running columns, which
    // the table must already show after its appends.
    MarkDayChanges(rows, order);
    FillRunningColumns(rows, order, style);
    EXPECT_EQ(shown(t), shown(rows, order));
    // Every column both ways, one after the other (the running columns sort
    // by what the previous order shows).
    for (int c = 0; c < kHistoryColumnCount; ++c)
      for (const bool descending : {false, true}) {
        t.sort(c, descending);
        // SortHistoryRows returns the new order as indexes into `rows`.
        order = SortHistoryRows(rows, c, descending, style);
        EXPECT_EQ(shown(t), shown(rows, order)) << HistoryColumnKey(c) << (descending ? " descending" : "");
      }
  }
}

TEST_F(HistoryTableTest, SortIsByNumbersAndKeepsTheReadOrderOfEqualCells) {
  // A batch of 1000 hands all rows over in one append.
  HistoryTable t = table(FeeStyle::kCents, 1000);
  const std::size_t n = t.size();
  std::vector<std::string> readOrder;
  // The first 19 characters of the start-date cell serve as the key that finds a row's read
  // position again after sorting.
  for (std::size_t i = 0; i < n; ++i) readOrder.push_back(t.cell(i, kColStartDate).substr(0, 19));
  const auto readPosition = [&](std::size_t row) {
    return std::find(readOrder.begin(), readOrder.end(), t.cell(row, kColStartDate).substr(0, 19)) - readOrder.begin();
  };
  for (const int c : {kColTotalFee, kColSpeed, kColPTimes, kColNDelay, kColConnect}) {
    t.sort(c, false);
    // Equal cells: the earlier read first.
    for (std::size_t i = 1; i < n; ++i)
      if (t.cell(i - 1, c) == t.cell(i, c)) {
        EXPECT_LT(readPosition(i - 1), readPosition(i)) << HistoryColumnKey(c);
      }
  }
  // Numbers compare as numbers: speeds of calls (negative markers) first.
  t.sort(kColSpeed, false);
  for (std::size_t i = 1; i < n; ++i)
    if (!t.shown(i - 1).needsCorrection) {
      EXPECT_LE(t.shown(i - 1).lineSpeed, t.shown(i).lineSpeed);
    }
}

}  // namespace
}  // namespace tarrivo::core
