// Reading and pricing a record file of 100 000 records (about ten years of
// use) as the totals reader and the history browser do, next to a plain
// sequential read of the same file. items_per_second is records per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_records.h"
#include "core/datetime.h"
#include "core/feefile.h"
#include "core/phonefee.h"
#include "core/pricewalk.h"
#include "core/pub.h"
#include "platform/registry.h"

namespace {

using namespace tarrivo::core;

constexpr int kRecords = 100000;
std::string gDir;

std::string fileOf(const char* name) { return gDir + "/" + name; }

// 100 000 records over ten years: the date steps by one day every 27 records.
TFeeRecord makeRecord(int index, int phoneEvery) { return tarrivo::bench::benchRecord(index, 27, phoneEvery); }

void writeFile(const char* name, int phoneEvery) {
  std::vector<TFeeRecord> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) records.push_back(makeRecord(i, phoneEvery));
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
  accounts.accountNames[0] = "alice[16300]";
  for (auto _ : state) {
    const PriceWalkTotals t = PriceRecordFiles(input, accounts);
    benchmark::DoNotOptimize(t.monthFee);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Read and price, network connections only (the tariff is loaded once).
void BM_ReadAndPrice_Connections(benchmark::State& state) { walk(state, "net.fic"); }
BENCHMARK(BM_ReadAndPrice_Connections)->Unit(benchmark::kMillisecond);

// One record in 20 a telephone call (its call tariff is read from the
// registry for every call).
void BM_ReadAndPrice_WithPhoneCalls(benchmark::State& state) { walk(state, "mixed.fic"); }
BENCHMARK(BM_ReadAndPrice_WithPhoneCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  gDir = tarrivo::bench::MakeBenchHome();
  if (gDir.empty()) return 1;
  writeFile("net.fic", 0);
  writeFile("mixed.fic", 20);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tarrivo::bench::RemoveBenchHome(gDir);
  return 0;
}
