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

#include "core/datetime.h"
#include "core/feefile.h"
#include "core/pub.h"
#include "monitor/meter.h"
#include "platform/filesync.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace {

using namespace tarrivo;
using namespace tarrivo::core;

constexpr int kRecords = 100000;
constexpr const char* kAccount = "alice[16300]";

const char* kRegistry = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"DefaultName"="alice[16300]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]]
"pastTime"="00:10:00"
"pastFee"="1.50"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"Mephone"="0.090"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
"Menet"="3.00"
"enCounter"="60"
"cbihour"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\local]
"fees"="0.180"
)";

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
    if (!platform::RegImportText(kRegistry, &error)) std::abort();
    // Bench data need not survive a power loss.
    platform::setFileSyncEnabled(false);
  }
  ~BenchHome() {
    platform::setFileSyncEnabled(true);
    platform::resetServices();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
};

// A connection of a few minutes; one record in twenty a telephone call.
TFeeRecord makeRecord(std::int64_t i) {
  TFeeRecord r;
  r.startDate = EncodeDate(2004, 6, 1) + static_cast<double>(i % 30);
  r.endDate = r.startDate;
  r.dialTime = EncodeTime(static_cast<int>(8 + i % 14), static_cast<int>(i * 7 % 60), static_cast<int>(i * 13 % 60));
  r.onlineTime = r.dialTime + SecondsToDays(20);
  r.hangupTime = r.dialTime + SecondsToDays(static_cast<double>(120 + i * 37 % 1800));
  r.offlineTime = r.hangupTime - SecondsToDays(1);
  r.connected = 1;
  r.phoneDuration = ElapsedText(r.startDate, r.dialTime, r.endDate, r.hangupTime);
  r.bytesReceived = static_cast<std::int32_t>(100000 + i * 7919 % 500000);
  r.bytesSent = static_cast<std::int32_t>(10000 + i * 104729 % 50000);
  r.serverAddress = "202.96.134.133";
  r.localAddress = "61.140.12.7";
  if (i % 20 == 0) {
    r.accountName = "88001234";
    r.lineSpeed = kLinePhoneCall;
  } else {
    r.accountName = kAccount;
    r.lineSpeed = 48000;
  }
  return r;
}

monitor::TotalsRequest makeRequest(const std::string& feeDir) {
  monitor::TotalsRequest request;
  request.accounts.count = 1;
  request.accounts.accountNames[0] = kAccount;
  request.accountNames = {kAccount};
  request.defaultAccount = kAccount;
  request.feeDir = feeDir;
  request.today = EncodeDate(2004, 6, 30);
  return request;
}

void fillMonth(const std::string& path) {
  std::vector<TFeeRecord> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) records.push_back(makeRecord(i));
  if (!WriteFeeFile(path, records)) std::abort();
}

void BM_TotalsAfterAppend(benchmark::State& state) {
  BenchHome home;
  const std::string feeDir = home.root + "/Fee";
  const std::string path = FeeFilePath(feeDir, kThisMonFile);
  fillMonth(path);
  monitor::TotalsRequest request = makeRequest(feeDir);
  request.checkpoint = monitor::ReadTotals(request).checkpoint;
  std::int64_t next = kRecords;
  for (auto _ : state) {
    state.PauseTiming();
    if (!AppendFeeRecords(path, {makeRecord(next++)})) std::abort();
    state.ResumeTiming();
    const monitor::TotalsResult result = monitor::ReadTotals(request);
    if (!result.checkpoint) std::abort();
    request.checkpoint = result.checkpoint;
    benchmark::DoNotOptimize(result.suite.monthFee);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TotalsAfterAppend)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_TotalsFromScratch(benchmark::State& state) {
  BenchHome home;
  const std::string feeDir = home.root + "/Fee";
  fillMonth(FeeFilePath(feeDir, kThisMonFile));
  const monitor::TotalsRequest request = makeRequest(feeDir);
  for (auto _ : state) benchmark::DoNotOptimize(monitor::ReadTotals(request).suite.monthFee);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TotalsFromScratch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
