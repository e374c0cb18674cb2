// The totals reader's work (TReadTotalRec): the month and day totals of the
// open period, from the pricing walk over the record files.
#include <algorithm>

#include "core/pricewalk.h"
#include "monitor/meter.h"

namespace tarrivo::monitor {

TotalsResult ReadTotals(const TotalsRequest& request, const std::atomic<bool>* stop) {
  TotalsResult result;
  result.accounts = request.accounts;
  core::PriceWalkInput input;
  input.files = core::OpenPeriodFiles(request.feeDir);
  input.accountNames = request.accountNames;
  input.specials = request.specials;
  input.holidays = request.holidays;
  input.defaultAccount = request.defaultAccount;
  input.today = request.today;
  input.addCarryOver = true;
  input.terminate = stop;
  const core::PriceWalkTotals t = core::PriceRecordFiles(input, result.accounts);
  result.suite.monthFee = t.monthFee;
  result.suite.dayFee = t.dayFee;
  result.suite.monthSeconds = t.monthSeconds;
  result.suite.daySeconds = t.daySeconds;
  result.suite.monthMB = t.monthMB;
  result.suite.dayMB = t.dayMB;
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
