// tarrivo history: the history browser's query on the console. One line of
// column keys, one line per grid row with the cells as the grid holds them
// (sorted by start date as the grid is after a read), then the totals text.
// tarrivo report: the browser's report files of the same rows.
#include <filesystem>
#include <iostream>
#include <string>

#include "connection/accountlist.h"
#include "core/history/historyquery.h"
#include "core/history/historyreport.h"
#include "core/history/historytable.h"
#include "core/settings/settings.h"
#include "core/text/datetime.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

// Keeps the text appended from `from` on on its line of a tab-separated table.
void keepOnLine(std::string& out, std::size_t from) {
  // Every tab, line feed and carriage return from `from` to the end becomes a space, so a cell can
  // neither add a column nor start a row; text before `from` is left as it is.
  for (std::size_t i = from; i < out.size(); ++i)
    if (out[i] == '\t' || out[i] == '\n' || out[i] == '\r') out[i] = ' ';
}

bool parseDate(const std::string& text, TDateTime* out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // A fourth field read into tail means trailing text: "2004-03-11" gives 3 and is accepted,
  // "2004-03-11x" gives 4 and is refused; impossible dates then fail the encoding.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  return TryEncodeDate(y, m, d, out);
}

// The selectors both commands take, and the rows they select in grid order.
struct HistorySelection {
  HistoryQuery query;
  bool pickerPeriod = false;  // --phone / --net: the period the browser's pickers start with
  FeeStyle style = FeeStyle::kCents;
  // Starts from the browser's stored sort (see storedSelection) and is replaced by --sort when
  // given.
  bool descending = false;
};

std::vector<Option> selectorOptions() {
  return {{"--current", "", "the current records (of ACCOUNT when given)"},
          {"--month", "FILE", "one month file of the record folder"},
          {"--period", "FROM TO", "the records of the dates FROM to TO, YYYY-MM-DD (of ACCOUNT when given)"},
          {"--phone", "", "the telephone calls of the period the browser starts with"},
          {"--net", "", "the connections of the period the browser starts with"},
          {"--fee-style", "0|1", "fees with two (0) or three (1) decimals"},
          {"--sort", "asc|desc", "order by start date (default: as the browser last sorted)"}};
}

// Reads the selectors of `inv` into `s`; false after a usage error (printed, *rc set).
bool takeSelectors(const Invocation& inv, HistorySelection& s, int* rc) {
  auto fail = [&](const std::string& message) {
    *rc = UsageError(inv, message);
    return false;
  };
  int modes = 0;
  // Counts the mode selectors given; two of them, a second --month value or more than two --period
  // words all lead to the same usage error.
  for (const char* m : {"--current", "--month", "--period", "--phone", "--net"}) modes += inv.has(m) ? 1 : 0;
  if (modes > 1 || inv.values("--month").size() > 1 || inv.values("--period").size() > 2)
    return fail("give one of --current, --month, --period, --phone and --net");
  // An account can only narrow the current records or a date range; with --month, --phone or --net
  // it is refused.
  if (!inv.operands.empty() && !inv.has("--current") && !inv.has("--period"))
    return fail("ACCOUNT goes with --current or --period");
  // Set before the modes so that --period keeps the account while --month replaces it.
  if (!inv.operands.empty()) s.query.selection = inv.operands[0];
  if (inv.has("--month")) {
    s.query.singleFile = true;
    s.query.selection = std::string(kSelectPeriods);
    s.query.monthFile = inv.value("--month");
  } else if (inv.has("--period")) {
    const std::vector<std::string> dates = inv.values("--period");
    // Both words must be whole dates; a failure returns before query.from or query.to is used.
    if (!parseDate(dates[0], &s.query.from) || !parseDate(dates[1], &s.query.to))
      return fail("--period takes two dates YYYY-MM-DD");
    s.query.period = true;
    // With no account the range covers the periods selection; with one it keeps the account set
    // above.
    if (inv.operands.empty()) s.query.selection = std::string(kSelectPeriods);
  } else if (inv.has("--phone") || inv.has("--net")) {
    s.query.period = true;
    // The dates stay unset here; listHistory fills from and to with the stored picker period once
    // today's date is known.
    s.pickerPeriod = true;
    s.query.selection = std::string(inv.has("--phone") ? kSelectPhone : kSelectNet);
  }
  if (inv.has("--fee-style")) {
    const std::string v = inv.value("--fee-style");
    if (v != "0" && v != "1") return fail("--fee-style takes 0 or 1");
    s.style = v == "1" ? FeeStyle::kMils : FeeStyle::kCents;
  }
  if (inv.has("--sort")) {
    const std::string v = inv.value("--sort");
    if (v != "asc" && v != "desc") return fail("--sort takes asc or desc");
    s.descending = v == "desc";
  }
  return true;
}

// The account listing is kept beside the rows because the report takes its account and connection
// names.
struct HistoryListing {
  connection::TAccountListing accounts;
  HistoryTable table;  // in grid order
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
  // Each damaged file is named on standard error, and the choice returned for it is always to skip
  // the damaged record.
  options.onDamaged = [&](const std::string& file) {
    std::cerr << "tarrivo: damaged records in " << file << " were skipped\n";
    return DamagedChoice::kSkipRecord;
  };
  l.table.setStyle(s.style);
  // Reserves room for the most records the query can yield, so the appends below do not have to
  // regrow the table.
  l.table.reserve(HistoryRecordsAtMost(s.query, options.recordDir));
  // Each row the query yields is moved into the table together with its texts; the totals are
  // returned once the read ends.
  l.totals = RunHistoryQuery(s.query, options, l.accounts.table, [&](HistoryFigures&& r, const HistoryStrings& texts) {
    l.table.append(std::move(r), texts);
  });
  // Rows are sorted once, after all are read, by start date in the chosen direction, as the grid
  // is after a read.
  l.table.sort(kColStartDate, s.descending);
  for (const std::string& f : l.totals.abandonedFiles) std::cerr << "tarrivo: reading " << f << " stopped early\n";
  if (l.totals.needsCorrection)
    std::cerr << "tarrivo: " << l.totals.needsCorrection
              << " records end before they start: listed without prices and left out of the totals;"
                 " \"tarrivo correct\" repairs them\n";
  return l;
}

HistorySelection storedSelection() {
  HistorySelection s;
  // A stored sort type of 1 means descending; any other value leaves the rows ascending.
  s.descending = settings::Read(settings::OpenKey(settings::browse::key), settings::browse::Detail_SortType) == 1;
  return s;
}

// A cell as a JSON value: numbers as numbers, dates and times of day as
// ISO 8601 with the zone, other texts as they are.
void jsonCell(JsonWriter& j, const std::string& text) {
  // The trimmed copy is used only for the tests: " 12.50 " becomes the number 12.50, while a text
  // that is neither number nor date is written with its spaces kept.
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (IsJsonNumber(t)) {
    j.number(t);
    return;
  }
  // An empty result means the text was not read as a local date or time of day.
  const std::string iso = IsoOfLocalText(t);
  if (!iso.empty())
    j.string(iso);
  else
    j.string(text);
}

int runHistory(const Invocation& inv) {
  HistorySelection s = storedSelection();
  int rc = kExitOk;
  // The stored selection comes first so that selectors given on the command line override it.
  if (!takeSelectors(inv, s, &rc)) return rc;

  const HistoryListing l = listHistory(s);
  TLanguage language;
  language.LoadCurrent("Chinese");
  if (inv.has("--json")) {
    JsonWriter j;
    j.beginObject().key("rows").beginArray();
    // Every row object carries all kHistoryColumnCount keys in column order, even for empty cells.
    for (std::size_t i = 0; i < l.table.size(); ++i) {
      j.beginObject();
      for (int c = 0; c < kHistoryColumnCount; ++c) {
        j.key(HistoryColumnKey(c));
        jsonCell(j, l.table.cell(i, c));
      }
      j.endObject();
    }
    j.endArray().key("totals").string(HistoryTotalsText(l.totals, language)).endObject();
    std::cout << j.text();
  } else {
    // The cells as the grid shows them, through one buffer.
    ReportWriter out(
        [](std::string_view block) { std::cout.write(block.data(), static_cast<std::streamsize>(block.size())); },
        1 << 16);
    for (int c = 0; c < kHistoryColumnCount; ++c) out << (c ? "\t" : "") << HistoryColumnKey(c);
    out << "\n";
    for (std::size_t i = 0; i < l.table.size(); ++i) {
      // Cells are appended straight into the writer's buffer; from marks where each cell starts so
      // that keepOnLine cleans only that cell and not the tabs between cells.
      std::string& b = out.buffer();
      for (int c = 0; c < kHistoryColumnCount; ++c) {
        if (c) b += '\t';
        const std::size_t from = b.size();
        l.table.appendCell(b, i, c);
        keepOnLine(b, from);
      }
      b += '\n';
      // Marks the row as complete in the writer before the next row is appended into the same
      // buffer.
      out.next();
    }
    if (inv.has("--totals")) out.line(HistoryTotalsText(l.totals, language));
    // Both the writer's buffer and std::cout are flushed so that every row is out before the exit
    // code is returned.
    out.flush();
    std::cout.flush();
  }
  // A file whose reading stopped early fails the run even though the rows that were read were
  // printed.
  return l.totals.abandonedFiles.empty() ? kExitOk : kExitFailed;
}

int runReport(const Invocation& inv) {
  HistorySelection s = storedSelection();
  int rc = kExitOk;
  if (!takeSelectors(inv, s, &rc)) return rc;
  // Equal answers mean both or neither were given; exactly one of the two is required.
  if (inv.has("--text") == inv.has("--html")) return UsageError(inv, "give one of --text and --html");
  const bool html = inv.has("--html");
  const bool dirGiven = inv.has("--out");
  // A folder named on the command line is the shell's, not the program directory's.
  const std::string dir = dirGiven ? CommandLinePath(inv.value("--out")) : std::string();

  const HistoryListing l = listHistory(s);
  // An empty listing writes no file at all and exits 1.
  if (l.table.size() == 0) {
    std::cerr << "tarrivo: no records listed; nothing written\n";
    return 1;
  }
  TLanguage language;
  language.LoadCurrent("Chinese");
  HistoryReportTexts texts = ReportTextsOf(language, Now());
  // The report names accounts and connections from the same listing the rows were read with.
  texts.accountNames = l.accounts.accountNames;
  texts.plainNames = l.accounts.connectionNames;
  const HistoryReportGrid grid = ReportGridOfTable(l.table);
  HistoryReportCounts counts;
  // Without --out the file goes to the report save folder.
  const ReportWriteResult w = WriteHistoryReportFile(dirGiven ? dir : ReportSaveDir(), html, grid, texts, &counts);
  if (!w.ok) {
    // folderMissing tells a folder that could not be created apart from a file that could not be
    // written; either way w.path is named.
    std::cerr << "tarrivo: cannot " << (w.folderMissing ? "create the folder of " : "write ") << w.path << '\n';
    return 1;
  }
  if (counts.unreadable)
    std::cerr << "tarrivo: " << counts.unreadable
              << " rows with numbers that cannot be read are left out of the totals\n";
  // Only the path goes to standard output, so a script can read the written file's name from
  // there.
  std::cout << w.path << '\n';
  return l.totals.abandonedFiles.empty() ? 0 : 1;
}

std::vector<Option> historyOptions() {
  std::vector<Option> o = selectorOptions();
  o.push_back(JsonOption());
  o.push_back({"--totals", "", "end with the browser's totals text"});
  return o;
}

std::vector<Option> reportOptions() {
  std::vector<Option> o = {{"--text", "", "write Dial.txt"},
                           {"--html", "", "write Dial.htm"},
                           {"--out", "DIR", "the folder to write into (default: the save folder \"savedir\")"}};
  const std::vector<Option> sel = selectorOptions();
  o.insert(o.end(), sel.begin(), sel.end());
  return o;
}

const CommandRegistration historyRegistration{Command{
    "history", "[ACCOUNT]", "the history browser's rows: a line of column keys, then one tab-separated line per row",
    "Without a selector the current records of every account are listed.", historyOptions(), 0, 1, runHistory}};

const CommandRegistration reportRegistration{
    Command{"report", "[ACCOUNT]",
            "write the history browser's report of the rows history lists, Dial.txt or Dial.htm, and print the "
            "file's path",
            "", reportOptions(), 0, 1, runReport}};

}  // namespace
}  // namespace tarrivo::cli
