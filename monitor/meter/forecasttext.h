#pragma once
// The month-end forecast in the monitor: worked out by the totals reader
// (off the GUI thread, once per read of the totals, never per tick) and
// shown as one line of the tray tip and beside the plan's remaining texts.

#include <atomic>
#include <memory>
#include <string>

#include "core/accounts/account.h"
#include "core/history/forecast.h"

namespace tarrivo::core {
class TLanguage;
}

namespace tarrivo::monitor {

struct TotalsRequest;

// The forecast of every account of a totals read, priced with the read's
// tariff snapshot. Null when the read was stopped.
std::shared_ptr<const core::ForecastResult> ReadForecast(const TotalsRequest& request,
                                                         std::shared_ptr<const core::TTariffSnapshot> snapshot,
                                                         core::TDateTime now, const std::atomic<bool>* stop);

// "本月预计: ¥37.20 (32.10–41.80)" for the account at `accountIndex`, or
// the not-enough-history text; empty when there is no forecast for it.
std::string ForecastTipText(const core::ForecastResult* forecast, int accountIndex, const core::TLanguage* lang);

// The tray tip with the forecast line after its first (month) line, when
// some account has a forecast. The month line counts every account, so the
// forecast is that of every account together. The tip keeps 63 characters,
// so the month's forecast comes before the day's and the traffic lines,
// which it may cut.
std::string WithTrayForecast(const std::string& tip, const core::ForecastResult* forecast, const core::TLanguage* lang);

// The same line where the plan has a monthly limit (fee, time or package
// hours) to set it against; empty otherwise.
std::string PlanForecastText(const core::ForecastResult* forecast, int accountIndex, const core::TUserSetPlan& plan,
                             const core::TAccountTariff& tariff, const core::TLanguage* lang);

}  // namespace tarrivo::monitor
