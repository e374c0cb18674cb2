// The history browser opening 100 000 records (one year in ten of heavy
// use): the reader thread reading, pricing and handing rows in batches to
// the grid model, then the sort by start date that ends a read; next to the
// pricing walk of the same records in the same iteration (ratio: how much
// the rows cost over pricing alone). Also the sort of 100 000 rows by one
// column, and the resident memory once they are loaded.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_records.h"
#include "core/history/historyquery.h"
#include "core/pricing/phonefee.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "history/gridmodel.h"
#include "history/readgridrec.h"
#include "platform/registry.h"

namespace {

using namespace tarrivo::core;
using tarrivo::history::THistoryGridModel;
using tarrivo::history::TReadGridRec;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100000;
std::string gDir;

// Ten a day for ten thousand days; one in twenty a telephone call.
TFeeRecord makeRecord(int index) { return tarrivo::bench::benchRecord(index, 10, 20); }

HistoryReadOptions readOptions() { return tarrivo::bench::benchHistoryOptions(gDir); }

TAccountList accountTable() { return tarrivo::bench::benchAccountTable(); }

// Reads the open period into `model` as the window does.
void readIntoModel(THistoryGridModel& model) {
  model.clear();
  TReadGridRec reader(HistoryQuery{}, readOptions(), accountTable());
  QEventLoop loop;
  QObject::connect(
      &reader, &TReadGridRec::rowsPending, &model, [&] { model.appendRows(reader.takeRows()); }, Qt::QueuedConnection);
  QObject::connect(&reader, &TReadGridRec::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  reader.start();
  loop.exec();
  model.appendRows(reader.takeRows());
  model.sortBy(kColStartDate, false);
}

double residentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

void BM_FilledGridNextToPricingWalk(benchmark::State& state) {
  PriceWalkInput input;
  input.files = OpenPeriodFiles(gDir + "/Fee");
  input.accountNames = {"alice[16300]"};
  input.defaultAccount = "alice[16300]";
  input.today = EncodeDate(2004, 6, 1);
  input.addCarryOver = false;
  LoadSpecialLists(input.holidays, input.specials, "月", "日");
  TAccountList accounts = accountTable();
  double gridSeconds = 0, walkSeconds = 0;
  THistoryGridModel model;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    readIntoModel(model);
    const auto t1 = Clock::now();
    const PriceWalkTotals t = PriceRecordFiles(input, accounts);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(t.monthFee);
    gridSeconds += std::chrono::duration<double>(t1 - t0).count();
    walkSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  if (model.rowCount() != kRecords) state.SkipWithError("not every record became a row");
  const double n = static_cast<double>(state.iterations());
  state.counters["grid_ms"] = gridSeconds / n * 1000;
  state.counters["walk_ms"] = walkSeconds / n * 1000;
  state.counters["grid_over_walk"] = walkSeconds > 0 ? gridSeconds / walkSeconds : 0;
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FilledGridNextToPricingWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

// The query alone on this thread: reading, pricing and the rows' figures,
// no thread and no model (what the reader thread spends of the time above).
void BM_HistoryQueryAlone(benchmark::State& state) {
  const HistoryReadOptions options = readOptions();
  for (auto _ : state) {
    TAccountList accounts = accountTable();
    std::vector<HistoryFigures> rows;
    rows.reserve(kRecords);
    RunHistoryQuery(HistoryQuery{}, options, accounts,
                    [&](HistoryFigures&& r, const HistoryStrings&) { rows.push_back(r); });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_HistoryQueryAlone)->Unit(benchmark::kMillisecond);

void BM_SortRowsByOneColumn(benchmark::State& state) {
  THistoryGridModel model;
  readIntoModel(model);
  bool descending = false;
  for (auto _ : state) {
    model.sortBy(kColTotalFee, descending);
    descending = !descending;
  }
  state.SetItemsProcessed(state.iterations() * model.rowCount());
}
BENCHMARK(BM_SortRowsByOneColumn)->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryAfterLoading(benchmark::State& state) {
  const double before = residentMB();
  THistoryGridModel model;
  for (auto _ : state) readIntoModel(model);
  state.counters["rss_mb"] = residentMB();
  state.counters["rss_added_mb"] = residentMB() - before;
  state.counters["bytes_per_row"] = (residentMB() - before) * 1024 * 1024 / kRecords;
}
BENCHMARK(BM_ResidentMemoryAfterLoading)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  gDir = tarrivo::bench::MakeBenchHome();
  if (gDir.empty()) return 1;
  std::vector<TFeeRecord> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) records.push_back(makeRecord(i));
  std::filesystem::create_directories(gDir + "/Fee");
  if (!WriteFeeFile(gDir + "/Fee/ThisMon.fic", records)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tarrivo::bench::RemoveBenchHome(gDir);
  return 0;
}
