// The totals reader's work (TReadTotalRec): the month and day totals of the
// open period, from the pricing walk over the record files.
#include <algorithm>

#include "core/pricing/pricewalk.h"
#include "monitor/meter/forecasttext.h"
#include "monitor/meter/meter.h"

namespace tarrivo::monitor {

TotalsResult ReadTotals(const TotalsRequest& request, const std::atomic<bool>* stop) {
  TotalsResult result;
  result.accounts = request.accounts;
  core::PriceWalkInput input;
  input.files = core::OpenPeriodPricingFiles(request.feeDir, &input.settledFiles);
  input.accountNames = request.accountNames;
  input.specials = request.specials;
  input.holidays = request.holidays;
  input.defaultAccount = request.defaultAccount;
  input.today = request.today;
  input.addCarryOver = true;
  input.terminate = stop;
  // The tariffs are read once per read, and not at all while the registry
  // is unchanged since the previous one; with them unchanged and the files
  // only appended to, only the new records are priced.
  const core::PriceWalkCheckpoint* from = request.checkpoint.get();
  core::TTariffSnapshotRequest tariffs;
  tariffs.accountNames = request.accountNames;
  tariffs.defaultAccount = request.defaultAccount;
  tariffs.specials = request.specials;
  tariffs.holidays = request.holidays;
  if (from) tariffs.names = core::CheckpointNames(*from);
  input.snapshot = core::TTariffSnapshot::Refresh(from ? from->snapshot : nullptr, std::move(tariffs));
  auto next = std::make_shared<core::PriceWalkCheckpoint>();
  const core::PriceWalkTotals t = core::PriceRecordFilesFrom(input, result.accounts, from, next.get());
  if (!next->files.empty()) result.checkpoint = std::move(next);
  result.forecast = ReadForecast(request, input.snapshot, request.now, stop);
  result.suite.monthFee = t.monthFee;
  result.suite.dayFee = t.dayFee;
  result.suite.monthSeconds = t.monthSeconds;
  result.suite.daySeconds = t.daySeconds;
  result.suite.monthBytes = t.monthBytes;
  result.suite.dayBytes = t.dayBytes;
  for (std::size_t i = 0; i < result.day.size(); ++i) {
    result.day[i].seconds = t.accountDaySeconds[i];
    result.day[i].fee = t.accountDayFee[i];
    result.day[i].connections = t.accountDayCount[i];
  }
  result.failedFiles = t.failedFiles;
  // Damaged records count in no total; the user hears of them once.
  if (t.unreadable > 0 && result.failedFiles.empty()) result.failedFiles.push_back("unreadable records");
  return result;
}

}  // namespace tarrivo::monitor
