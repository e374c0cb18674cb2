// The correction of a record file of 100 000 records (about ten years of
// use) next to a plain read and rewrite of the same file (its bytes read
// whole and written back through a temporary name and a rename).
// items_per_second is records per second; compare the cases by their times.
// Every iteration starts from the same file, put back untimed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_records.h"
#include "core/records/feefile.h"
#include "core/records/feemaint.h"
#include "core/text/datetime.h"
#include "platform/fileio.h"
#include "records_bench_data.h"

namespace {

using namespace tarrivo::core;
using benchdata::kRecords;

std::string gDir;
std::string gValid;      // bytes of a file no record of which needs a correction
std::string gDurations;  // the same records without their phone durations

std::string filePath() { return gDir + "/Fee/ThisMon.fic"; }

void putBack(const std::string& bytes) {
  if (!tarrivo::platform::writeFileReplacing(filePath(), bytes, kRecordFileMode, /*flush=*/false)) {
    std::fprintf(stderr, "cannot write %s\n", filePath().c_str());
    std::exit(1);
  }
}

std::string encoded(bool durations) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(kRecords) * kFeeRecordSize);
  for (int i = 0; i < kRecords; ++i) {
    TFeeRecord r = benchdata::makeRecord(i, 20);
    if (!durations) r.phoneDuration.clear();
    const FeeRecordBytes b = EncodeFeeRecord(r);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return bytes;
}

const TDateTime kToday = EncodeDate(2006, 1, 1);

void BM_PlainReadAndRewrite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    putBack(gValid);
    state.ResumeTiming();
    std::string bytes;
    const bool ok = tarrivo::platform::readWholeFile(filePath(), &bytes) &&
                    tarrivo::platform::writeFileReplacing(filePath(), bytes, kRecordFileMode, /*flush=*/true);
    if (!ok) state.SkipWithError("read or rewrite failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PlainReadAndRewrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void correct(benchmark::State& state, const std::string& start, std::uint64_t expected) {
  for (auto _ : state) {
    state.PauseTiming();
    putBack(start);
    state.ResumeTiming();
    const CorrectionOutcome out = CorrectFeeFiles({filePath()}, kToday);
    if (!out.ok || out.changed != expected) state.SkipWithError("the correction did not do what it should");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Every record read and checked; nothing to change, so nothing written.
void BM_Correction_NothingToChange(benchmark::State& state) { correct(state, gValid, 0); }
BENCHMARK(BM_Correction_NothingToChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every record's phone duration recomputed; the file rewritten.
void BM_Correction_EveryRecord(benchmark::State& state) { correct(state, gDurations, kRecords); }
BENCHMARK(BM_Correction_EveryRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  gDir = tarrivo::bench::MakeBenchHome();
  if (gDir.empty()) return 1;
  std::filesystem::create_directories(gDir + "/Fee");
  gValid = encoded(true);
  gDurations = encoded(false);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tarrivo::bench::RemoveBenchHome(gDir);
  return 0;
}
