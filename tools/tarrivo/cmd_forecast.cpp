// tarrivo forecast: the month-end forecast of each account, one
// tab-separated line per account after a line of column keys.
#include <cstdio>
#include <iostream>
#include <string>

#include "connection/accountlist.h"
#include "core/account.h"
#include "core/datetime.h"
#include "core/forecast.h"
#include "core/pub.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

constexpr const char* kUsage = "usage: tarrivo forecast [--at YYYY-MM-DD[THH:MM]] [ACCOUNT]\n";
constexpr const char* kNotEnough = "not enough history";

// "2004-03-11" or "2004-03-11T20:30".
bool parseMoment(const std::string& text, TDateTime* out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  char tail = 0;
  const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail);
  if (n != 3 && n != 5) return false;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(y, mo, d, &date) || !TryEncodeTime(h, mi, 0, 0, &time)) return false;
  *out = date + time;
  return true;
}

int runForecast(const Args& args) {
  std::string account;
  TDateTime at = 0;
  bool atGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--at" && i + 1 < args.size()) {
      if (!parseMoment(args[++i], &at)) {
        std::cerr << kUsage;
        return 2;
      }
      atGiven = true;
    } else if (a.rfind("--", 0) == 0 || !account.empty()) {
      std::cerr << kUsage;
      return 2;
    } else {
      account = a;
    }
  }

  const connection::TAccountListing listing = connection::BuildMachineAccountList();
  ForecastInput input = MachineForecastInput(listing.accountNames);
  if (atGiven) input.now = at;
  int wanted = -1;
  if (!account.empty()) {
    wanted = FindAccountIndex(account, input.accountNames);
    if (wanted < 0) {
      std::cerr << "tarrivo: no account " << account << "\n";
      return 1;
    }
  }
  const ForecastResult result = ForecastAccounts(input);
  std::string out = "account\tfee_so_far\tforecast\tlow\thigh\thistory_days\tperiod_end\n";
  for (const AccountForecast& f : result.accounts) {
    if (wanted >= 0 && f.accountIndex != wanted) continue;
    out += f.account + '\t' + ForecastAmountText(f.feeSoFar) + '\t';
    if (f.enough)
      out += ForecastAmountText(f.forecast) + '\t' + ForecastAmountText(f.low) + '\t' +
             ForecastAmountText(f.high);
    else
      out += std::string(kNotEnough) + "\t-\t-";
    out += '\t' + std::to_string(f.historyDays) + '\t' + DateToYMDText(f.periodEnd) + '\n';
  }
  std::cout << out;
  return ReportFailedReads(result.failedFiles);
}

const CommandRegistration forecastRegistration{
    Command{"forecast",
            "  forecast [--at YYYY-MM-DD[THH:MM]] [ACCOUNT]\n"
            "                               month-end fee forecast per account: fee so far, forecast,\n"
            "                               low, high, days of history, end of the billing period\n",
            runForecast}};

}  // namespace
}  // namespace tarrivo::cli
