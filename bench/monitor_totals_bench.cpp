// The monitor's totals read after a connection ended, with 100 000 records
// in the month file:
//
//   BM_TotalsAfterAppend   one record appended since the previous read,
//                          which the read continues from (its checkpoint)
//   BM_TotalsFromScratch   the same read without a checkpoint: every record
//                          of the month priced again
//
// The appending itself is not timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "monitor/meter/meter.h"
#include "platform/filesync.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "records_bench_data.h"

namespace {

using namespace tarrivo;
using namespace tarrivo::core;
using benchdata::kAccount;
using benchdata::kRecords;

struct BenchHome {
  BenchHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarrivo-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    std::filesystem::create_directories(root + "/Fee");
    setenv("TARRIVO_HOME", root.c_str(), 1);
    setenv("TARRIVO_REGISTRY", (root + "/registry.db").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    platform::resetServices();
    std::string error;
    // The account's tariff lives in this registry, so it has to be imported before ReadTotals can
    // price any record; any setup failure aborts rather than measuring a half-made home.
    if (!platform::RegImportText(benchdata::kRegistry, &error)) std::abort();
    // Bench data need not survive a power loss.
    platform::setFileSyncEnabled(false);
  }
  ~BenchHome() {
    // Sync is switched back on before the services are reset, so a later benchmark in the same
    // process starts from the default.
    platform::setFileSyncEnabled(true);
    platform::resetServices();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
};

monitor::TotalsRequest makeRequest(const std::string& feeDir) {
  monitor::TotalsRequest request;
  request.accounts.count = 1;
  request.accounts.slot[0].accountName = kAccount;
  request.accountNames = {kAccount};
  request.defaultAccount = kAccount;
  request.feeDir = feeDir;
  // A fixed day, so the result does not depend on when the benchmark runs.
  request.today = EncodeDate(2004, 6, 1);
  return request;
}

void fillMonth(const std::string& path) {
  std::vector<TFeeRecord> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) records.push_back(benchdata::makeRecord(i, 20));
  if (!WriteFeeFile(path, records)) std::abort();
}

void BM_TotalsAfterAppend(benchmark::State& state) {
  BenchHome home;
  const std::string feeDir = home.root + "/Fee";
  const std::string path = FeeFilePath(feeDir, kThisMonFile);
  fillMonth(path);
  monitor::TotalsRequest request = makeRequest(feeDir);
  // The first read, from scratch, stays outside the timed loop; only its checkpoint is kept, so
  // even the first timed read continues from one.
  request.checkpoint = monitor::ReadTotals(request).checkpoint;
  // Record numbers go on after the month's filled records, so each appended record is a new one,
  // the first being number kRecords.
  int next = kRecords;
  for (auto _ : state) {
    state.PauseTiming();
    if (!AppendFeeRecords(path, {benchdata::makeRecord(next++, 20)})) std::abort();
    state.ResumeTiming();
    const monitor::TotalsResult result = monitor::ReadTotals(request);
    // A read without a checkpoint would make the next iteration start from scratch and mix the two
    // cases, so it aborts.
    if (!result.checkpoint) std::abort();
    request.checkpoint = result.checkpoint;
    benchmark::DoNotOptimize(result.suite.monthFee);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// A fixed count bounds the file's growth: 2000 appended records on top of the filled month.
BENCHMARK(BM_TotalsAfterAppend)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_TotalsFromScratch(benchmark::State& state) {
  BenchHome home;
  const std::string feeDir = home.root + "/Fee";
  fillMonth(FeeFilePath(feeDir, kThisMonFile));
  const monitor::TotalsRequest request = makeRequest(feeDir);
  // The request is const and never gets a checkpoint, so every iteration prices the whole month
  // again.
  for (auto _ : state) benchmark::DoNotOptimize(monitor::ReadTotals(request).suite.monthFee);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TotalsFromScratch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
