// The monitor's month figures are the history browser's for the same
// period: its totals reader and the browser's current view read the same
// records of three accounts (two settlement days, a package, a cap, traffic
// tiers, priced phone lines, imported calls) and give the same fee, online
// time and traffic.
#include <gtest/gtest.h>

#include "core/figures_fixture.h"
#include "core/history/historyquery.h"
#include "core/text/byteunits.h"
#include "core/text/pub.h"
#include "monitor/meter/displaytexts.h"
#include "monitor/meter/meter.h"

namespace tarrivo::monitor {
namespace {

class FiguresTotalsTest : public tarrivo::testing::TarrivoTest {};

TEST_F(FiguresTotalsTest, MonthFiguresEqualTheBrowsersCurrentView) {
  tarrivo::testing::writeFiguresRecords(env);
  const std::vector<std::string>& names = tarrivo::testing::figuresAccounts();

  core::HistoryReadOptions options = core::MachineHistoryOptions(names);
  core::TAccountList browserTable;
  std::int64_t shownBytes = 0;
  std::size_t rows = 0;
  const core::HistoryTotals browser =
      core::RunHistoryQuery(core::HistoryQuery{}, options, browserTable, [&](core::HistoryRow&& r) {
        shownBytes += r.bytes;
        ++rows;
      });
  ASSERT_EQ(rows, 13u);

  TotalsRequest request;
  request.accounts.count = static_cast<int>(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) request.accounts.slot[i].accountName = names[i];
  request.accountNames = names;
  request.defaultAccount = names[0];
  request.specials = options.specials;
  request.holidays = options.holidays;
  request.feeDir = env.path("Fee");
  request.today = options.today;
  const TotalsResult monitor = ReadTotals(request);

  EXPECT_EQ(MoneyText(monitor.suite.monthFee), MoneyText(browser.totalFee));
  EXPECT_NEAR(static_cast<double>(monitor.suite.monthFee), static_cast<double>(browser.totalFee), 1e-9);
  EXPECT_EQ(monitor.suite.monthSeconds, browser.netSeconds);
  EXPECT_EQ(core::SecondsToHHMMSS(monitor.suite.monthSeconds), core::SecondsToHHMMSS(browser.netSeconds));
  EXPECT_EQ(monitor.suite.monthBytes, shownBytes);
  EXPECT_EQ(monitor.suite.monthBytes, browser.totalBytes);
  EXPECT_EQ(core::MegabytesText(monitor.suite.monthBytes), core::MegabytesText(browser.totalBytes));
}

}  // namespace
}  // namespace tarrivo::monitor
