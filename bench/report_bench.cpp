// The history report of 100 000 rows (one year in ten of heavy use, rows as
// the history query makes them, cells formatted from their numbers): Dial.txt and Dial.htm built whole and
// written to real files each iteration, the same written as they are made, and the printed listing's lines
// alone.
// Per-row costs show whether a report of a long period stays quick.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_records.h"
#include "core/history/historyquery.h"
#include "core/history/historyreport.h"
#include "core/history/historytable.h"
#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "core/text/language.h"

namespace {

using namespace tarrivo::core;

constexpr int kRecords = 100000;
std::string gDir;
HistoryTable gTable;

HistoryReportTexts texts() {
  TLanguage language;
  language.Load(std::string(TARRIVO_SOURCE_DIR) + "/data/setting/Chinese.ln");
  HistoryReportTexts t = ReportTextsOf(language, EncodeDate(2004, 6, 1));
  t.accountNames = {"alice[16300]"};
  t.plainNames = {"电信拨号"};
  return t;
}

void BM_ReportFiles(benchmark::State& state) {
  const HistoryReportTexts t = texts();
  const HistoryReportGrid grid = ReportGridOfTable(gTable);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = HistoryReportText(grid, t);
    const std::string html = HistoryReportHtml(grid, t);
    if (!WriteReportFile(gDir + "/out", kReportTextFile, text).ok ||
        !WriteReportFile(gDir + "/out", kReportHtmlFile, html).ok) {
      state.SkipWithError("a report file could not be written");
      break;
    }
    bytes += text.size() + html.size();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReportFiles)->Unit(benchmark::kMillisecond);

// The same two files as the browser and the console write them now: each
// made in blocks that go into its new file as they fill.
void BM_ReportFilesStreamed(benchmark::State& state) {
  const HistoryReportTexts t = texts();
  const HistoryReportGrid grid = ReportGridOfTable(gTable);
  for (auto _ : state) {
    if (!WriteHistoryReportFile(gDir + "/out", false, grid, t).ok ||
        !WriteHistoryReportFile(gDir + "/out", true, grid, t).ok) {
      state.SkipWithError("a report file could not be written");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReportFilesStreamed)->Unit(benchmark::kMillisecond);

void BM_PrintedListingLines(benchmark::State& state) {
  const HistoryReportTexts t = texts();
  const HistoryReportGrid grid = ReportGridOfTable(gTable);
  for (auto _ : state) {
    std::vector<std::string> lines = HistoryReportListing(grid, t);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PrintedListingLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  gDir = tarrivo::bench::MakeBenchHome();
  if (gDir.empty()) return 1;
  std::vector<TFeeRecord> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) records.push_back(tarrivo::bench::benchRecord(i, 10, 20));
  std::filesystem::create_directories(gDir + "/Fee");
  if (!WriteFeeFile(gDir + "/Fee/ThisMon.fic", records)) return 1;
  const HistoryReadOptions o = tarrivo::bench::benchHistoryOptions(gDir);
  TAccountList accounts = tarrivo::bench::benchAccountTable();
  RunHistoryQuery(HistoryQuery{}, o, accounts,
                  [](HistoryFigures&& r, const HistoryStrings& texts) { gTable.append(std::move(r), texts); });
  gTable.sort(kColStartDate, false);
  if (gTable.size() != static_cast<std::size_t>(kRecords)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tarrivo::bench::RemoveBenchHome(gDir);
  return 0;
}
