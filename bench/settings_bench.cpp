// Cost of the settings pattern the pricing code repeats per record: open a
// key below the suite's root, read one value, close the key.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/settings/winreg.h"
#include "platform/services.h"

namespace {

namespace fs = std::filesystem;
using namespace tarrivo::core;

// A private program directory and store for the run.
struct Store {
  // Points the program directory and the registry file at the run's directory through the
  // environment before resetServices, then writes the values the benchmarks read; "version" is
  // written but none of them reads it.
  Store() {
    // The process id keeps runs at the same time apart; create_directories does not fail when the
    // directory already exists.
    dir = fs::temp_directory_path() / ("tarrivo-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    setenv("TARRIVO_HOME", dir.c_str(), 1);
    setenv("TARRIVO_REGISTRY", (dir / "registry.db").c_str(), 1);
    tarrivo::platform::resetServices();
    RegKey key = RegKey::root("user[16300]\\Internet", true);
    key.setText("Menet", "0.090");
    key.setInteger("cbIhour", 1);
    key.setBoolean("chkFirstnet", true);
    key.setExtended("version", 1.4301L);
  }
  // Errors while removing the directory are ignored through ec.
  ~Store() {
    tarrivo::platform::resetServices();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

// A function-local static: whichever benchmark calls this first makes the store, and it is removed
// at program exit, so the benchmarks may run in any order.
Store& store() {
  static Store s;
  return s;
}

void BM_OpenReadTextClose(benchmark::State& state) {
  store();
  for (auto _ : state) {
    RegKey key = RegKey::root("user[16300]\\Internet");
    benchmark::DoNotOptimize(key.text("Menet", "0.000"));
  }
  state.SetLabel("per open + one text read + close");
}
BENCHMARK(BM_OpenReadTextClose);

void BM_ReadOnOpenKey(benchmark::State& state) {
  store();
  RegKey key = RegKey::root("user[16300]\\Internet");
  for (auto _ : state) {
    benchmark::DoNotOptimize(key.text("Menet", "0.000"));
    benchmark::DoNotOptimize(key.integer("cbIhour", 0));
    benchmark::DoNotOptimize(key.boolean("chkFirstnet", false));
  }
  state.SetLabel("three reads on a key already open");
}
BENCHMARK(BM_ReadOnOpenKey);

// No account of this name was written, so each read falls back to its default.
void BM_OpenMissingKey(benchmark::State& state) {
  store();
  for (auto _ : state) {
    RegKey key = RegKey::root("nobody[0]\\Internet");
    benchmark::DoNotOptimize(key.text("Menet", "0.000"));
  }
  state.SetLabel("absent key: defaults");
}
BENCHMARK(BM_OpenMissingKey);

}  // namespace

BENCHMARK_MAIN();
