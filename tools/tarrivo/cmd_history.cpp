// tarrivo history: the history browser's query on the console. One line of
// column keys, one line per grid row with the cells as the grid holds them
// (sorted by start date as the grid is after a read), then the totals text.
#include <iostream>
#include <string>

#include "connection/accountlist.h"
#include "core/datetime.h"
#include "core/historyquery.h"
#include "core/language.h"
#include "core/pub.h"
#include "core/settings.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

constexpr const char* kUsage =
    "usage: tarrivo history [--current [ACCOUNT] | --month FILE | --period FROM TO [ACCOUNT] | --phone | --net]\n"
    "                       [--fee-style 0|1] [--sort asc|desc]\n";

// Keeps a text on its line of a tab-separated table.
std::string cell(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

bool parseDate(const std::string& text, TDateTime* out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  return TryEncodeDate(y, m, d, out);
}

int usage() {
  std::cerr << kUsage;
  return 2;
}

int runHistory(const Args& args) {
  HistoryQuery query;
  bool modeGiven = false;
  bool pickerPeriod = false;  // --phone / --net: the period the browser's pickers start with
  FeeStyle style = FeeStyle::kCents;
  bool descending = settings::Read(settings::OpenKey(settings::browse::key), settings::browse::Detail_SortType) == 1;

  auto optionalAccount = [&](std::size_t& i) {
    if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) query.selection = args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool isMode = a == "--current" || a == "--month" || a == "--period" || a == "--phone" || a == "--net";
    if (isMode && modeGiven) return usage();
    if (a == "--current") {
      modeGiven = true;
      optionalAccount(i);
    } else if (a == "--month") {
      if (i + 1 >= args.size()) return usage();
      modeGiven = true;
      query.singleFile = true;
      query.selection = std::string(kSelectPeriods);
      query.monthFile = args[++i];
    } else if (a == "--period") {
      if (i + 2 >= args.size() || !parseDate(args[i + 1], &query.from) || !parseDate(args[i + 2], &query.to)) {
        std::cerr << "tarrivo: --period takes two dates YYYY-MM-DD\n";
        return 2;
      }
      i += 2;
      modeGiven = true;
      query.period = true;
      query.selection = std::string(kSelectPeriods);
      optionalAccount(i);
    } else if (a == "--phone" || a == "--net") {
      modeGiven = true;
      query.period = true;
      pickerPeriod = true;
      query.selection = std::string(a == "--phone" ? kSelectPhone : kSelectNet);
    } else if (a == "--fee-style") {
      if (i + 1 >= args.size() || (args[i + 1] != "0" && args[i + 1] != "1")) return usage();
      style = args[++i] == "1" ? FeeStyle::kMils : FeeStyle::kCents;
    } else if (a == "--sort") {
      if (i + 1 >= args.size() || (args[i + 1] != "asc" && args[i + 1] != "desc")) return usage();
      descending = args[++i] == "desc";
    } else {
      return usage();
    }
  }

  connection::TAccountListing accounts = connection::BuildMachineAccountList();
  HistoryReadOptions options = MachineHistoryOptions(accounts.accountNames);
  options.feeStyle = style;
  if (pickerPeriod) {
    const HistoryPeriod p = StoredHistoryPeriod(options.today);
    query.from = p.from;
    query.to = p.to;
  }
  int damagedFiles = 0;
  options.onDamaged = [&](const std::string& file) {
    std::cerr << "tarrivo: damaged records in " << file << " were skipped\n";
    ++damagedFiles;
    return DamagedChoice::kSkipRecord;
  };

  std::vector<HistoryRow> rows;
  const HistoryTotals totals =
      RunHistoryQuery(query, options, accounts.table, [&](HistoryRow&& r) { rows.push_back(std::move(r)); });
  const std::vector<std::uint32_t> order = SortHistoryRows(rows, kColStartDate, descending);

  for (int c = 0; c < kHistoryColumnCount; ++c) std::cout << (c ? "\t" : "") << HistoryColumnKey(c);
  std::cout << '\n';
  for (std::uint32_t i : order) {
    for (int c = 0; c < kHistoryColumnCount; ++c)
      std::cout << (c ? "\t" : "") << cell(rows[i].cells[static_cast<std::size_t>(c)]);
    std::cout << '\n';
  }
  TLanguage language;
  language.LoadCurrent("Chinese");
  std::cout << HistoryTotalsText(totals, language) << '\n';
  for (const std::string& f : totals.abandonedFiles) std::cerr << "tarrivo: reading " << f << " stopped early\n";
  return totals.abandonedFiles.empty() ? 0 : 1;
}

const CommandRegistration historyRegistration{
    Command{"history",
            "  history [--current [ACCOUNT] | --month FILE | --period FROM TO [ACCOUNT] | --phone | --net]\n"
            "          [--fee-style 0|1] [--sort asc|desc]\n"
            "                               the history browser's rows: a line of column keys, one\n"
            "                               tab-separated line per row, then the totals text\n"
            "                               (--phone/--net: the period the browser starts with)\n",
            runHistory}};

}  // namespace
}  // namespace tarrivo::cli
