// CPU cost of one metering tick of the monitor, priced with a tariff that
// has discount windows and monthly packages: the metering core alone while a
// connection is up, and the whole main window (painter, mini bar, LAN window,
// offscreen) online and offline.
#include <QApplication>
#include <QTcpServer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <memory>
#include <string>

#include "core/account.h"
#include "core/datetime.h"
#include "core/winreg.h"
#include "monitor/mainform.h"
#include "monitor/meter/meter.h"
#include "netman/nmbackend.h"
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
    setenv("TARRIVO_OPEN_CMD", "true", 1);
    // The shipped language files, so that the window shows its real texts.
    std::filesystem::copy(std::filesystem::path(TARRIVO_SOURCE_DIR) / "data", root + "/home",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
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

// The program directory, the fake clock and the fake dial-up double with the
// entry "Sim" of the account alice[16300], which has that tariff.
struct BenchLine {
  BenchLine() {
    platform::setClock(&clock);
    ras.addEntry({"Sim", "16300", "alice", "pw"});
    writeTariff("alice[16300]");
  }
  BenchHome home;
  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 18, 30, 0)};
  platform::FakeRas ras;
};

void BM_TickOnline(benchmark::State& state) {
  BenchLine line;
  platform::FakeClock& clock = line.clock;
  platform::FakeRas& ras = line.ras;

  monitor::MeterHost host;
  monitor::MeterCore meter(&host, nullptr);
  meter.ListPhoneBookAccounts();
  meter.SelectConnection("Sim");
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
  if (!meter.Connection().NetConnected || meter.Texts.ConnFeeText.empty()) state.SkipWithError("the connection was not metered");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("per tick (one tick a second)");
}
BENCHMARK(BM_TickOnline)->Unit(benchmark::kMicrosecond);

// The main window as the program runs it: start-up, the LAN dial server on
// loopback, the window shown (the mini bar while online). Each iteration is
// one tick a second later followed by one pass of the event loop, which
// paints what the tick changed.
void TickWithWindow(benchmark::State& state, bool online) {
  BenchLine line;
  platform::FakeClock& clock = line.clock;
  platform::FakeRas& ras = line.ras;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    setenv("TARRIVO_LAN_PORT", std::to_string(probe.serverPort()).c_str(), 1);
  }
  setenv("TARRIVO_LAN_LISTEN", "127.0.0.1", 1);
  core::RegKey::root({}, true).setBoolean("FirstReg", false);

  auto form = std::make_unique<monitor::TMainForm>(false);
  form->timer111()->stop();  // the benchmark drives the ticks
  form->show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // the first paint's collapse to the mini bar
  monitor::MeterCore& meter = *form->meter();
  platform::HRASCONN h = 0;
  if (online) h = ras.addConnection("Sim");
  auto tick = [&] {
    clock.advanceSeconds(1);
    if (h) ras.addTraffic(h, 3000, 600);
    meter.Tick();
    QCoreApplication::processEvents();
  };
  for (int i = 0; i < 5; ++i) tick();  // up, metered, the mini bar shown
  for (auto _ : state) tick();
  if (online && (!meter.Connection().NetConnected || !form->MiniBarShown()))
    state.SkipWithError("the connection was not metered in the mini bar");
  if (!online && meter.Connection().ConnPresent) state.SkipWithError("a connection was found");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(online ? "per tick online, mini bar" : "per tick offline, full window");
  form.reset();
  QCoreApplication::processEvents();
  unsetenv("TARRIVO_LAN_PORT");
  unsetenv("TARRIVO_LAN_LISTEN");
}

void BM_TickWithWindow(benchmark::State& state) { TickWithWindow(state, state.range(0) != 0); }

std::string shell(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    if (pclose(f) != 0) out.clear();
  }
  return out;
}

// The real NetworkManager in network namespaces of the benchmark's own
// (tests/fixtures/nm/nm-fixture) with a metered Ethernet profile up.
struct NmLine {
  NmLine() {
    std::random_device rd;
    prefix = "bn" + std::to_string(rd() % 100000);
    script = std::string(TARRIVO_SOURCE_DIR) + "/tests/fixtures/nm/nm-fixture";
    std::istringstream in(shell("NMFIX_PREFIX=" + prefix + " bash " + script + " up 2>/dev/null"));
    std::string word, iface;
    while (in >> word) {
      if (word.rfind("DBUS_SYSTEM_BUS_ADDRESS=", 0) == 0) setenv("DBUS_SYSTEM_BUS_ADDRESS", word.substr(24).c_str(), 1);
      if (word.rfind("NMFIX_IFACE=", 0) == 0) iface = word.substr(12);
    }
    if (iface.empty()) {
      std::fprintf(stderr, "nm-fixture up failed\n");
      return;
    }
    shell("nmcli connection add type ethernet ifname " + iface +
          " con-name Metered autoconnect no ipv4.method manual ipv4.addresses 192.0.2.2/24 ipv6.method disabled"
          " connection.metered yes >/dev/null && nmcli connection up Metered >/dev/null && echo ok");
    std::string note;
    ok = netman::InstallRasProvider(&note);
    if (!ok) std::fprintf(stderr, "%s\n", note.c_str());
  }
  ~NmLine() {
    shell("NMFIX_PREFIX=" + prefix + " bash " + script + " down 2>/dev/null");
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  std::string prefix, script;
  bool ok = false;
};

NmLine* gNmLine = nullptr;

// BM_TickOnline with the connection a NetworkManager profile's: the tick
// reads the backend's cache (kept by the daemon's signals) and no D-Bus
// round trip is made.
void BM_TickOnlineNetworkManager(benchmark::State& state) {
  if (geteuid() != 0) {
    state.SkipWithError("needs root (NetworkManager in network namespaces)");
    return;
  }
  BenchHome home;
  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 18, 30, 0)};
  platform::setClock(&clock);
  // One daemon for every run of this benchmark: the backend stays on the
  // bus it first reached.
  if (!gNmLine) gNmLine = new NmLine;
  if (!gNmLine->ok) {
    state.SkipWithError("the NetworkManager fixture could not be set up");
    return;
  }
  writeTariff("[]");
  monitor::MeterHost host;
  monitor::MeterCore meter(&host, nullptr);
  meter.ListPhoneBookAccounts();
  meter.SelectConnection("Metered");
  meter.LoadAccount("[]");
  meter.LoadSpecialLists();
  for (int i = 0; i < 5; ++i) {
    clock.advanceSeconds(1);
    meter.Tick();
  }
  for (auto _ : state) {
    clock.advanceSeconds(1);
    meter.Tick();
  }
  if (!meter.Connection().NetConnected) state.SkipWithError("the connection was not metered");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("per tick (one tick a second), NetworkManager connection");
}
BENCHMARK(BM_TickOnlineNetworkManager)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWithWindow)->ArgName("online")->Arg(1)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete gNmLine;
  return 0;
}
