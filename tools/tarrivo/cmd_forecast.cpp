// tarrivo forecast: the month-end forecast of each account, one
// tab-separated line per account after a line of column keys.
#include <cstdio>
#include <iostream>
#include <string>

#include "connection/accountlist.h"
#include "core/accounts/account.h"
#include "core/history/forecast.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

// Printed in the forecast column of a text row when an account has too little history; the low and
// high columns then hold "-", so the row keeps all seven columns of the header.
constexpr const char* kNotEnough = "not enough history";

// "2004-03-11" or "2004-03-11T20:30".
bool parseMoment(const std::string& text, TDateTime* out) {
  // Hour and minute start at 0, so a date alone (three fields read) encodes midnight of that day.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  char tail = 0;
  // A character after the minutes is read into tail and makes the count 6, which is refused;
  // "2004-03-11T20:30" gives 5 and "2004-03-11" gives 3.
  const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail);
  if (n != 3 && n != 5) return false;
  TDateTime date = 0, time = 0;
  // Both parts must encode, so an out-of-range field such as month 13 or minute 60 makes the whole
  // --at value a usage error.
  if (!TryEncodeDate(y, mo, d, &date) || !TryEncodeTime(h, mi, 0, 0, &time)) return false;
  *out = date + time;
  return true;
}

int runForecast(const Invocation& inv) {
  // No operand leaves the name empty, and an empty name lists every account.
  const std::string account = inv.operands.empty() ? std::string() : inv.operands[0];
  TDateTime at = 0;
  const bool atGiven = inv.has("--at");
  if (atGiven && !parseMoment(inv.value("--at"), &at)) return UsageError(inv, "--at takes YYYY-MM-DD[THH:MM]");

  const connection::TAccountListing listing = connection::BuildMachineAccountList();
  ForecastInput input = MachineForecastInput(listing.accountNames);
  // Only the moment of the forecast is replaced; the account names and the rest of the input still
  // come from the machine's listing.
  if (atGiven) input.now = at;
  // -1 means no filter; a found account's index later picks its one forecast out of
  // result.accounts in both output forms.
  int wanted = -1;
  if (!account.empty()) {
    wanted = FindAccountIndex(account, input.accountNames);
    if (wanted < 0) {
      std::cerr << "tarrivo: no account " << account << "\n";
      return kExitFailed;
    }
  }
  const ForecastResult result = ForecastAccounts(input);
  if (inv.has("--json")) {
    JsonWriter j;
    j.beginArray();
    for (const AccountForecast& f : result.accounts) {
      if (wanted >= 0 && f.accountIndex != wanted) continue;
      j.beginObject().key("account").string(f.account).key("fee_so_far").number(ForecastAmountText(f.feeSoFar));
      j.key("enough_history").boolean(f.enough);
      if (f.enough) {
        j.key("forecast").number(ForecastAmountText(f.forecast)).key("low").number(ForecastAmountText(f.low));
        j.key("high").number(ForecastAmountText(f.high));
      } else {
        // Without enough history the three estimates are JSON null rather than left out, so every
        // object carries the same keys.
        j.key("forecast").null().key("low").null().key("high").null();
      }
      j.key("history_days").integer(f.historyDays).key("period_end").string(DateToYMDText(f.periodEnd));
      j.endObject();
    }
    j.endArray();
    std::cout << j.text();
    // The exit code comes from the files that could not be read, and only after the rows are
    // printed, so a partial read still shows what was read.
    return ReportFailedReads(result.failedFiles);
  }
  std::string out = "account\tfee_so_far\tforecast\tlow\thigh\thistory_days\tperiod_end\n";
  for (const AccountForecast& f : result.accounts) {
    if (wanted >= 0 && f.accountIndex != wanted) continue;
    out += f.account + '\t' + ForecastAmountText(f.feeSoFar) + '\t';
    if (f.enough)
      out += ForecastAmountText(f.forecast) + '\t' + ForecastAmountText(f.low) + '\t' + ForecastAmountText(f.high);
    else
      out += std::string(kNotEnough) + "\t-\t-";
    out += '\t' + std::to_string(f.historyDays) + '\t' + DateToYMDText(f.periodEnd) + '\n';
  }
  std::cout << out;
  return ReportFailedReads(result.failedFiles);
}

const CommandRegistration forecastRegistration{
    Command{"forecast",
            "[ACCOUNT]",
            "month-end fee forecast per account: fee so far, forecast, low, high, days of history, end of the "
            "billing period",
            "",
            {{"--at", "YYYY-MM-DD[THH:MM]", "forecast as at that moment (default: now)"}, JsonOption()},
            0,
            1,
            runForecast}};

}  // namespace
}  // namespace tarrivo::cli
