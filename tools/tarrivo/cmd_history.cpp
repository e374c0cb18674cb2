// tarrivo history: the history browser's query on the console. One line of
// column keys, one line per grid row with the cells as the grid holds them
// (sorted by start date as the grid is after a read), then the totals text.
// tarrivo report: the browser's report files of the same rows.
#include <filesystem>
#include <iostream>
#include <string>

#include "connection/accountlist.h"
#include "core/datetime.h"
#include "core/historyquery.h"
#include "core/historyreport.h"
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
constexpr const char* kReportUsage =
    "usage: tarrivo report --text|--html [--out DIR]\n"
    "                      [--current [ACCOUNT] | --month FILE | --period FROM TO [ACCOUNT] | --phone | --net]\n"
    "                      [--fee-style 0|1] [--sort asc|desc]\n";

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

// The selectors both commands take, and the rows they select in grid order.
struct HistorySelection {
  HistoryQuery query;
  bool pickerPeriod = false;  // --phone / --net: the period the browser's pickers start with
  FeeStyle style = FeeStyle::kCents;
  bool descending = false;
};

// Takes the selector at args[i] (moving i past its words): 1 taken, 0 not
// a selector, 2 a usage error (the message is printed).
int takeSelector(const Args& args, std::size_t& i, HistorySelection& s, bool& modeGiven) {
  auto optionalAccount = [&] {
    if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) s.query.selection = args[++i];
  };
  const std::string& a = args[i];
  const bool isMode = a == "--current" || a == "--month" || a == "--period" || a == "--phone" || a == "--net";
  if (isMode && modeGiven) return usage();
  if (a == "--current") {
    modeGiven = true;
    optionalAccount();
  } else if (a == "--month") {
    if (i + 1 >= args.size()) return usage();
    modeGiven = true;
    s.query.singleFile = true;
    s.query.selection = std::string(kSelectPeriods);
    s.query.monthFile = args[++i];
  } else if (a == "--period") {
    if (i + 2 >= args.size() || !parseDate(args[i + 1], &s.query.from) || !parseDate(args[i + 2], &s.query.to)) {
      std::cerr << "tarrivo: --period takes two dates YYYY-MM-DD\n";
      return 2;
    }
    i += 2;
    modeGiven = true;
    s.query.period = true;
    s.query.selection = std::string(kSelectPeriods);
    optionalAccount();
  } else if (a == "--phone" || a == "--net") {
    modeGiven = true;
    s.query.period = true;
    s.pickerPeriod = true;
    s.query.selection = std::string(a == "--phone" ? kSelectPhone : kSelectNet);
  } else if (a == "--fee-style") {
    if (i + 1 >= args.size() || (args[i + 1] != "0" && args[i + 1] != "1")) return usage();
    s.style = args[++i] == "1" ? FeeStyle::kMils : FeeStyle::kCents;
  } else if (a == "--sort") {
    if (i + 1 >= args.size() || (args[i + 1] != "asc" && args[i + 1] != "desc")) return usage();
    s.descending = args[++i] == "desc";
  } else {
    return 0;
  }
  return 1;
}

struct HistoryListing {
  connection::TAccountListing accounts;
  std::vector<HistoryRow> rows;
  std::vector<std::uint32_t> order;  // grid order
  HistoryTotals totals;
};

// Runs the browser's query of the selection and sorts as the grid is after a read.
HistoryListing listHistory(HistorySelection s) {
  HistoryListing l;
  l.accounts = connection::BuildMachineAccountList();
  HistoryReadOptions options = MachineHistoryOptions(l.accounts.accountNames);
  options.feeStyle = s.style;
  if (s.pickerPeriod) {
    const HistoryPeriod p = StoredHistoryPeriod(options.today);
    s.query.from = p.from;
    s.query.to = p.to;
  }
  options.onDamaged = [&](const std::string& file) {
    std::cerr << "tarrivo: damaged records in " << file << " were skipped\n";
    return DamagedChoice::kSkipRecord;
  };
  l.totals =
      RunHistoryQuery(s.query, options, l.accounts.table, [&](HistoryRow&& r) { l.rows.push_back(std::move(r)); });
  l.order = SortHistoryRows(l.rows, kColStartDate, s.descending, s.style);
  for (const std::string& f : l.totals.abandonedFiles) std::cerr << "tarrivo: reading " << f << " stopped early\n";
  return l;
}

HistorySelection storedSelection() {
  HistorySelection s;
  s.descending = settings::Read(settings::OpenKey(settings::browse::key), settings::browse::Detail_SortType) == 1;
  return s;
}

int runHistory(const Args& args) {
  HistorySelection s = storedSelection();
  bool modeGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const int taken = takeSelector(args, i, s, modeGiven);
    if (taken == 0) return usage();
    if (taken != 1) return taken;
  }

  const HistoryListing l = listHistory(s);
  for (int c = 0; c < kHistoryColumnCount; ++c) std::cout << (c ? "\t" : "") << HistoryColumnKey(c);
  std::cout << '\n';
  for (std::uint32_t i : l.order) {
    for (int c = 0; c < kHistoryColumnCount; ++c)
      std::cout << (c ? "\t" : "") << cell(l.rows[i].cells[static_cast<std::size_t>(c)]);
    std::cout << '\n';
  }
  TLanguage language;
  language.LoadCurrent("Chinese");
  std::cout << HistoryTotalsText(l.totals, language) << '\n';
  return l.totals.abandonedFiles.empty() ? 0 : 1;
}

int reportUsage() {
  std::cerr << kReportUsage;
  return 2;
}

int runReport(const Args& args) {
  HistorySelection s = storedSelection();
  bool modeGiven = false;
  bool html = false, kindGiven = false;
  std::string dir;
  bool dirGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--text" || a == "--html") {
      if (kindGiven) return reportUsage();
      kindGiven = true;
      html = a == "--html";
      continue;
    }
    if (a == "--out") {
      if (i + 1 >= args.size() || dirGiven) return reportUsage();
      dirGiven = true;
      // A folder named on the command line is the shell's, not the program directory's.
      std::error_code ec;
      dir = std::filesystem::absolute(args[++i], ec).string();
      if (ec) dir = args[i];
      continue;
    }
    const int taken = takeSelector(args, i, s, modeGiven);
    if (taken == 0) return reportUsage();
    if (taken != 1) return taken;
  }
  if (!kindGiven) return reportUsage();

  const HistoryListing l = listHistory(s);
  if (l.order.empty()) {
    std::cerr << "tarrivo: no records listed; nothing written\n";
    return 1;
  }
  TLanguage language;
  language.LoadCurrent("Chinese");
  HistoryReportTexts texts = ReportTextsOf(language, Now());
  texts.accountNames = l.accounts.accountNames;
  texts.plainNames = l.accounts.connectionNames;
  const HistoryReportGrid grid = ReportGridOfRows(l.rows, l.order);
  HistoryReportCounts counts;
  const std::string content = html ? HistoryReportHtml(grid, texts, &counts) : HistoryReportText(grid, texts, &counts);
  const ReportWriteResult w =
      WriteReportFile(dirGiven ? dir : ReportSaveDir(), html ? kReportHtmlFile : kReportTextFile, content);
  if (!w.ok) {
    std::cerr << "tarrivo: cannot " << (w.folderMissing ? "create the folder of " : "write ") << w.path << '\n';
    return 1;
  }
  if (counts.unreadable)
    std::cerr << "tarrivo: " << counts.unreadable
              << " rows with numbers that cannot be read are left out of the totals\n";
  std::cout << w.path << '\n';
  return l.totals.abandonedFiles.empty() ? 0 : 1;
}

const CommandRegistration historyRegistration{
    Command{"history",
            "  history [--current [ACCOUNT] | --month FILE | --period FROM TO [ACCOUNT] | --phone | --net]\n"
            "          [--fee-style 0|1] [--sort asc|desc]\n"
            "                               the history browser's rows: a line of column keys, one\n"
            "                               tab-separated line per row, then the totals text\n"
            "                               (--phone/--net: the period the browser starts with)\n",
            runHistory}};

const CommandRegistration reportRegistration{
    Command{"report",
            "  report --text|--html [--out DIR] [the selectors of history]\n"
            "                               writes the history browser's report of those rows,\n"
            "                               Dial.txt or Dial.htm, into DIR (default: the save\n"
            "                               folder \"savedir\") and prints the file's path\n",
            runReport}};

}  // namespace
}  // namespace tarrivo::cli
