#pragma once
// Month-end cost forecast. For each account the records of the open billing
// period so far give a usage pattern by weekday and hour (how many
// connections and calls start in each hour, and what they were like); that
// pattern is continued to the end of the period as synthetic records, which
// are priced with the same pricing code and tariff snapshot as the real
// ones, continuing the running totals the real records left. So packages,
// caps, discount windows, holidays, traffic tiers and fixed monthly amounts
// come out as the tariff prices them.
//
// The range comes from the spread of the past days' usage: the synthetic
// records are priced twice more with their lengths and traffic scaled down
// and up by one standard deviation of the remaining period's usage.
//
// Everything is deterministic: no randomness, and "now" is an input.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/pricing/netfee.h"
#include "core/pricing/tariffsnapshot.h"
#include "core/records/settle.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

// Fewer complete days of history than this give no forecast.
inline constexpr int kForecastMinimumDays = 3;

struct ForecastInput {
  std::string recordDir;                  // the Fee directory (its open-period files are read)
  std::vector<std::string> accountNames;  // the account list; one forecast per entry
  std::string defaultAccount;             // GetDefaultAccount()
  TSpecialList specials;
  THolidayList holidays;
  // The tariffs to price with; null: loaded once for this run.
  std::shared_ptr<const TTariffSnapshot> snapshot;
  TDateTime now = 0;
  // Settlement day of each account (same order as accountNames); an empty
  // list reads each account's own (its balance key).
  std::vector<int> settlementDays;
  const std::atomic<bool>* terminate = nullptr;
};

struct AccountForecast {
  std::string account;
  int accountIndex = 0;
  bool enough = false;        // false: fewer than kForecastMinimumDays days of history, no forecast
  int historyDays = 0;        // complete days from the start of the history to now
  TDateTime periodStart = 0;  // first day of the billing period
  TDateTime periodEnd = 0;    // last day of the billing period
  long double feeSoFar = 0;   // priced records of the open period + carry-over + fixed monthly phone amount
  long double forecast = 0;   // fee at the end of the period (feeSoFar when not enough history)
  long double low = 0;        // range of the forecast
  long double high = 0;
  long double packageFee = 0;   // of the forecast's synthetic records: fee charged as a package share
  long double overTimeFee = 0;  // of the forecast's synthetic records: fee charged at the over-time rate
  int syntheticRecords = 0;     // records the forecast continued the period with
  // Cumulative fee at the end of each day of the period (periodStart ...
  // periodEnd); days up to today (actualDays of them) are the real records,
  // the rest the forecast's. Empty when not enough history.
  std::vector<long double> cumulative;
  long double startFee = 0;  // what the line starts from: carry-over, fixed amounts, earlier records
  int actualDays = 0;
};

struct ForecastResult {
  std::vector<AccountForecast> accounts;  // one per input account name, in order
  std::vector<std::string> failedFiles;   // record files whose reading ended on an I/O error
  bool terminated = false;
};

// "2.40–2.75"; one amount when both ends show alike.
std::string ForecastRangeText(long double low, long double high);

ForecastResult ForecastAccounts(const ForecastInput& input);

// An amount as the forecast texts show it: two decimals ("37.20").
std::string ForecastAmountText(long double amount);

// The input for this machine's record folder, special numbers, holidays and
// clock.
ForecastInput MachineForecastInput(std::vector<std::string> accountNames);

}  // namespace tarrivo::core
