// Cost of listing a big INI section (a tariff model imported from an INI
// file: tens of thousands of key=value lines in one section). The listing
// must grow with the number of lines, not with its square: the per-line
// figure (items/s) stays flat from 1 000 to 64 000 lines.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ini.h"

namespace {

namespace fs = std::filesystem;

// One section of `lines` distinct keys in a file of the run's own.
std::string writeSection(int lines) {
  const fs::path dir = fs::temp_directory_path() / ("tarrivo-ini-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / ("model-" + std::to_string(lines) + ".ini");
  std::ofstream out(file, std::ios::binary);
  out << "[Model]\n";
  for (int i = 0; i < lines; ++i) out << "Window" << i << "=" << (i % 24) << ",0.09," << i << "\n";
  return file.string();
}

void BM_IniSectionEntries(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string file = writeSection(lines);
  tarrivo::platform::IniFile ini(file);
  for (auto _ : state) {
    auto entries = ini.entries("model");
    benchmark::DoNotOptimize(entries.data());
    if (entries.size() != static_cast<std::size_t>(lines)) state.SkipWithError("lines lost");
  }
  state.SetItemsProcessed(state.iterations() * lines);
  fs::remove_all(fs::path(file).parent_path());
}
BENCHMARK(BM_IniSectionEntries)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_IniLoadAndList(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string file = writeSection(lines);
  for (auto _ : state) {
    tarrivo::platform::IniFile ini(file);
    benchmark::DoNotOptimize(ini.keys("Model").size());
  }
  state.SetItemsProcessed(state.iterations() * lines);
  fs::remove_all(fs::path(file).parent_path());
}
BENCHMARK(BM_IniLoadAndList)->Arg(1000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
