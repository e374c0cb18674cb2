// Cost of registry access as the pricing code uses it: open a key, read one
// value, close it, once per setting and per record.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/settings/winreg.h"
#include "platform/registry.h"

namespace {

using namespace tarrivo::platform;

constexpr int kAccounts = 20;
const char* const kSubKeys[] = {"Phone", "Internet", "Month", "MonthFlux", "AgioNetTime", "plan", "Week", "Sound"};
const std::string kAccountKey = "Software\\Velquor\\Tarrivo\\user7[96163]\\Internet";

std::string accountName(int i) { return "user" + std::to_string(i) + "[96163]"; }

// A store of the size a real installation has: a score of accounts, each
// with its tariff keys of 16 values.
void fillStore() {
  std::string text =
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"DefaultName\"=\"user1[96163]\"\n\n";
  for (int a = 0; a < kAccounts; ++a) {
    for (const char* sub : kSubKeys) {
      text += "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\" + accountName(a) + "\\" + sub + "]\n";
      for (int v = 0; v < 15; ++v) text += "\"Value" + std::to_string(v) + "\"=\"" + std::to_string(v) + ".00\"\n";
      text += "\"Rate\"=\"3.00\"\n\n";
    }
  }
  std::string error;
  if (!RegImportText(text, &error)) {
    std::fprintf(stderr, "cannot fill the store: %s\n", error.c_str());
    std::exit(1);
  }
}

void BM_OpenReadClose(benchmark::State& state) {
  for (auto _ : state) {
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAccountKey, &key);
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    RegQueryValueExA(key, "Rate", &type, &data);
    RegCloseKey(key);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenReadClose);

// The same through the settings helpers the pricing code calls.
void BM_OpenReadClose_RegKeyText(benchmark::State& state) {
  for (auto _ : state) {
    const auto rate = tarrivo::core::RegKey::root("user7[96163]\\Internet").text("Rate", "0.00");
    benchmark::DoNotOptimize(rate.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenReadClose_RegKeyText);

void BM_OpenReadClose_ReadRegText(benchmark::State& state) {
  for (auto _ : state) {
    HKEY key = nullptr;
    std::string rate = "0.00";
    if (tarrivo::core::OpenRegKey(HKEY_LOCAL_MACHINE, kAccountKey, &key, false)) {
      rate = tarrivo::core::ReadRegText(key, "Rate", "0.00");
      RegCloseKey(key);
    }
    benchmark::DoNotOptimize(rate.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenReadClose_ReadRegText);

// A setting never written: the key is missing and the default is used.
void BM_OpenMissingKey(benchmark::State& state) {
  for (auto _ : state) {
    HKEY key = nullptr;
    benchmark::DoNotOptimize(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\user7[96163]\\Missing", &key));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenMissingKey);

// One more value on a key that is already open.
void BM_ReadValueOnOpenKey(benchmark::State& state) {
  HKEY key = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAccountKey, &key);
  for (auto _ : state) {
    std::vector<std::uint8_t> data;
    RegQueryValueExA(key, "Value7", nullptr, &data);
    benchmark::DoNotOptimize(data.data());
  }
  RegCloseKey(key);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadValueOnOpenKey);

// A write is one transaction of its own (the monitor writes its state every second).
void BM_WriteValue(benchmark::State& state) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo", &key);
  std::int32_t v = 0;
  for (auto _ : state) {
    ++v;
    RegSetValueExA(key, "current_value", REG_DWORD, &v, sizeof v);
  }
  RegCloseKey(key);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteValue);

void BM_CreateWriteClose(benchmark::State& state) {
  std::int32_t v = 0;
  for (auto _ : state) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAccountKey, &key);
    ++v;
    RegSetValueExA(key, "Rate", REG_DWORD, &v, sizeof v);
    RegCloseKey(key);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateWriteClose);

void BM_ExportWholeTree(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text, error;
    RegExportText("", &text, &error);
    bytes += text.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ExportWholeTree);

// A chain of `levels` nested keys, as an export writes it: one section per
// level, each naming its whole path, so the text grows with the square of
// the depth. Import and export should cost the same per byte of text at
// every depth up to the 512-level limit (bytes_per_second flat).
std::string deepChainText(int levels) {
  std::string text = "REGEDIT4\n\n";
  std::string path = "HKEY_CURRENT_USER";
  for (int i = 0; i < levels; ++i) {
    path += "\\level";
    text += "[" + path + "]\n\"n\"=dword:" + std::to_string(i % 10) + "\n\n";
  }
  return text;
}

void BM_ImportDeepChain(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  const std::string text = deepChainText(levels);
  for (auto _ : state) {
    std::string error;
    RegImportText(text, &error);
    state.PauseTiming();
    RegDeleteKeyA(HKEY_CURRENT_USER, "level");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(levels);
}
BENCHMARK(BM_ImportDeepChain)->RangeMultiplier(2)->Range(64, 512)->Complexity();

void BM_ExportDeepChain(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  std::string error;
  RegImportText(deepChainText(levels), &error);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    RegExportText("HKEY_CURRENT_USER\\level", &text, &error);
    bytes += text.size();
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, "level");
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetComplexityN(levels);
}
BENCHMARK(BM_ExportDeepChain)->RangeMultiplier(2)->Range(64, 512)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string dir = (std::filesystem::temp_directory_path() / "tarrivo-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  setenv("TARRIVO_HOME", dir.c_str(), 1);
  setenv("TARRIVO_REGISTRY", (dir + "/registry.db").c_str(), 1);
  RegResetStore();
  fillStore();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RegResetStore();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
