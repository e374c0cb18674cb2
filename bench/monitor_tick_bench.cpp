// CPU cost of one metering tick of the monitor while a connection is up,
// priced with a tariff that has discount windows and monthly packages.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/account.h"
#include "core/datetime.h"
#include "core/winreg.h"
#include "monitor/meter.h"
#include "platform/clock.h"
#include "platform/ras_fake.h"
#include "platform/services.h"

namespace {

using namespace tarrivo;

// A program directory, registry and runtime directory of the benchmark's own.
struct BenchHome {
  BenchHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarrivo-bench-XXXXXX").string();
    root = mkdtemp(tmpl.data());
    std::filesystem::create_directories(root + "/home/Fee");
    std::filesystem::create_directories(root + "/run");
    setenv("TARRIVO_HOME", (root + "/home").c_str(), 1);
    setenv("TARRIVO_REGISTRY", (root + "/home/registry.db").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("TARRIVO_POWEROFF_CMD", "true", 1);
    platform::resetServices();
  }
  ~BenchHome() {
    platform::setClock(nullptr);
    platform::resetServices();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
};

void writeTariff(const std::string& account) {
  core::RegKey net = core::RegKey::root(account + "\\Internet", true);
  net.setText("Menet", "3.00");
  net.setText("enCounter", "60");
  net.setBoolean("chkFirstnet", true);
  net.setText("Mefirstnet", "0.20");
  core::RegKey windows = core::RegKey::root(account + "\\AgioNetTime", true);
  windows.setText("07:00|50", "00:00");
  windows.setText("23:59|80", "19:00");
  core::RegKey phoneWindows = core::RegKey::root(account + "\\AgioPhoneTime", true);
  phoneWindows.setText("08:00|60", "00:00");
  core::RegKey month = core::RegKey::root(account + "\\Month", true);
  month.setBoolean("chkmonth", true);
  month.setBoolean("chkMonthPack1", true);
  month.setBoolean("chkMonthPack2", true);
  month.setText("meHour", "15");
  month.setText("meHour1", "50");
  core::RegKey plan = core::RegKey::root(account + "\\plan", true);
  plan.setBoolean("chkMention", true);
}

void BM_TickOnline(benchmark::State& state) {
  BenchHome home;
  platform::FakeClock clock(core::EncodeDateTime(2024, 3, 9, 18, 30, 0));
  platform::setClock(&clock);
  platform::FakeRas ras;
  ras.addEntry({"Sim", "16300", "alice", "pw"});
  writeTariff("alice[16300]");

  monitor::MeterHost host;
  monitor::MeterCore meter(&host, nullptr);
  core::EnumDialAccounts(meter.Accounts, meter.AccountNames, meter.ConnectionNames, false, false, "", "");
  meter.CurrentConnection = "Sim";
  meter.LoadAccount("alice[16300]");
  meter.LoadSpecialLists();
  const platform::HRASCONN h = ras.addConnection("Sim");
  for (int i = 0; i < 5; ++i) {  // the connection is up and metered
    clock.advanceSeconds(1);
    ras.addTraffic(h, 3000, 600);
    meter.Tick();
  }
  for (auto _ : state) {
    clock.advanceSeconds(1);
    ras.addTraffic(h, 3000, 600);
    meter.Tick();
  }
  if (!meter.NetConnected || meter.Texts.ConnFeeText.empty()) state.SkipWithError("the connection was not metered");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("per tick (one tick a second)");
}
BENCHMARK(BM_TickOnline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
