/*
 * Turns the core month-end forecast into monitor text. ReadForecast runs the forecast over a
 * totals request's records and snapshot, on the reader's thread. ForecastTipText finds one
 * account's result and fills the language's tip pattern. WithTrayForecast adds all accounts into
 * one line placed after the tip's first line, and PlanForecastText shows the account line only
 * where the plan has a monthly limit.
 */
#include "monitor/meter/forecasttext.h"

#include "core/history/forecast.h"
#include "core/history/forecastwords.h"
#include "monitor/meter/displaywords.h"
#include "monitor/meter/meter.h"

namespace tarrivo::monitor {

std::shared_ptr<const core::ForecastResult> ReadForecast(const TotalsRequest& request,
                                                         std::shared_ptr<const core::TTariffSnapshot> snapshot,
                                                         core::TDateTime now, const std::atomic<bool>* stop) {
  // A non-positive moment gives no forecast at all, the same null that a stopped read gives.
  if (now <= 0) return nullptr;  // a read without a moment to continue from
  core::ForecastInput input;
  input.recordDir = request.feeDir;
  input.accountNames = request.accountNames;
  input.defaultAccount = request.defaultAccount;
  input.specials = request.specials;
  input.holidays = request.holidays;
  input.snapshot = std::move(snapshot);
  input.now = now;
  input.terminate = stop;
  auto result = std::make_shared<core::ForecastResult>(core::ForecastAccounts(input));
  // A stopped read returns null rather than a partial result, so a half-finished forecast is never
  // shown.
  if (result->terminated) return nullptr;
  return result;
}

std::string ForecastTipText(const core::ForecastResult* forecast, int accountIndex, const core::TLanguage* lang) {
  if (!forecast) return {};
  for (const core::AccountForecast& f : forecast->accounts) {
    if (f.accountIndex != accountIndex) continue;
    // An account with too short a history gets a fixed text without figures.
    if (!f.enough) return core::ForecastWordText(lang, core::ForecastWord::kTipNotEnough);
    return FillPattern(core::ForecastWordText(lang, core::ForecastWord::kTip),
                       {core::ForecastAmountText(f.forecast), core::ForecastRangeText(f.low, f.high)});
  }
  // No entry for accountIndex, or no accounts at all, leaves the text empty.
  return {};
}

std::string WithTrayForecast(const std::string& tip, const core::ForecastResult* forecast,
                             const core::TLanguage* lang) {
  if (!forecast) return tip;
  // The tip's month figures are those of every account: so is its forecast.
  // An account with too short a history adds what it has cost so far.
  long double amount = 0, low = 0, high = 0;
  bool any = false;
  for (const core::AccountForecast& f : forecast->accounts) {
    any = any || f.enough;
    // If A forecasts 30 (25 to 35) and B has too short a history with 5 spent, the line shows 35
    // with a range of 30 to 40.
    amount += f.enough ? f.forecast : f.feeSoFar;
    low += f.enough ? f.low : f.feeSoFar;
    high += f.enough ? f.high : f.feeSoFar;
  }
  // Too short a history says nothing in the tip's few characters.
  if (!any) return tip;
  const std::string line = FillPattern(core::ForecastWordText(lang, core::ForecastWord::kTip),
                                       {core::ForecastAmountText(amount), core::ForecastRangeText(low, high)});
  const std::size_t end = tip.find('\r');
  // "month\rday\rtraffic" becomes "month\r<line>\rday\rtraffic", because substr(end) begins at the
  // kept '\r'. A tip without '\r' gets the line appended after a new '\r'.
  return end == std::string::npos ? tip + "\r" + line : tip.substr(0, end + 1) + line + tip.substr(end);
}

std::string PlanForecastText(const core::ForecastResult* forecast, int accountIndex, const core::TUserSetPlan& plan,
                             const core::TAccountTariff& tariff, const core::TLanguage* lang) {
  bool package = false;
  // Package hours count only when the month package is on and at least one packageOn slot is set.
  if (tariff.monthPackageOn)
    for (std::size_t p = 0; p < tariff.packageOn.size(); ++p) package = package || tariff.packageOn[p];
  if (!plan.monthFeeLimitOn && !plan.monthTimeLimitOn && !package) return {};
  return ForecastTipText(forecast, accountIndex, lang);
}

}  // namespace tarrivo::monitor
