// Reading and pricing a record file of 100 000 records (about ten years of
// use) as the totals reader and the history browser do, next to a plain
// sequential read of the same file. items_per_second is records per second;
// after the run the cost of each pricing case is printed as a multiple of
// the plain read's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_records.h"
#include "core/pricing/phonefee.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "platform/registry.h"
#include "records_bench_data.h"

namespace {

using namespace tarrivo::core;

using benchdata::kRecords;
std::string gDir;

std::string fileOf(const char* name) { return gDir + "/" + name; }

void writeFile(const char* name, int phoneEvery) {
  std::vector<TFeeRecord> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) records.push_back(benchdata::makeRecord(i, phoneEvery));
  if (!WriteFeeFile(fileOf(name), records)) {
    std::fprintf(stderr, "cannot write %s\n", name);
    std::exit(1);
  }
}

// The file's bytes, block by block, without looking at a record.
void BM_PlainSequentialRead(benchmark::State& state) {
  std::vector<char> block(1 << 16);
  for (auto _ : state) {
    std::FILE* f = std::fopen(fileOf("net.fic").c_str(), "rb");
    std::size_t n, sum = 0;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) sum += static_cast<unsigned char>(block[n - 1]);
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond);

// Whole records decoded (texts from the ANSI code page), no pricing.
void BM_ReadAndDecode(benchmark::State& state) {
  for (auto _ : state) {
    FeeFileReader reader(fileOf("net.fic"));
    TFeeRecord r;
    bool readable = false;
    std::int64_t bytes = 0;
    while (reader.next(&r, &readable)) bytes += r.bytesReceived;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond);

void walk(benchmark::State& state, const char* name) {
  PriceWalkInput input;
  input.files = {fileOf(name)};
  input.accountNames = {"alice[16300]"};
  input.defaultAccount = "alice[16300]";
  input.today = EncodeDate(2004, 6, 1);
  input.addCarryOver = false;
  LoadSpecialLists(input.holidays, input.specials, "月", "日");
  TAccountList accounts;
  accounts.count = 1;
  accounts.slot[0].accountName = "alice[16300]";
  for (auto _ : state) {
    const PriceWalkTotals t = PriceRecordFiles(input, accounts);
    benchmark::DoNotOptimize(t.monthFee);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Read and price, network connections only (the tariff is loaded once).
void BM_ReadAndPrice_Connections(benchmark::State& state) { walk(state, "net.fic"); }
BENCHMARK(BM_ReadAndPrice_Connections)->Unit(benchmark::kMillisecond);

// One record in 20 a telephone call (priced from the call tariffs of the
// walk's snapshot).
void BM_ReadAndPrice_WithPhoneCalls(benchmark::State& state) { walk(state, "mixed.fic"); }
BENCHMARK(BM_ReadAndPrice_WithPhoneCalls)->Unit(benchmark::kMillisecond);

// The console reporter, also keeping each benchmark's time per iteration
// for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        const double n = static_cast<double>(run.iterations);
        seconds_[run.benchmark_name()] = {run.real_accumulated_time / n, run.cpu_accumulated_time / n};
      }
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    const auto plain = seconds_.find("BM_PlainSequentialRead");
    if (plain == seconds_.end() || plain->second.first <= 0 || plain->second.second <= 0) return;
    // CPU time too: on a busy machine the wall-clock time of the short
    // plain read is mostly waiting.
    std::printf("\nCost as a multiple of BM_PlainSequentialRead (wall clock, CPU):\n");
    for (const char* name : {"BM_ReadAndDecode", "BM_ReadAndPrice_Connections", "BM_ReadAndPrice_WithPhoneCalls"}) {
      const auto it = seconds_.find(name);
      if (it != seconds_.end())
        std::printf("  %-32s %6.2fx %6.2fx\n", name, it->second.first / plain->second.first,
                    it->second.second / plain->second.second);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> seconds_;  // real, CPU per iteration
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  gDir = tarrivo::bench::MakeBenchHome();
  if (gDir.empty()) return 1;
  writeFile("net.fic", 0);
  writeFile("mixed.fic", 20);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  tarrivo::bench::RemoveBenchHome(gDir);
  return 0;
}
