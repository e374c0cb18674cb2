// CPU cost of one metering tick of the monitor, priced with a tariff that
// has discount windows and monthly packages: the metering core alone while a
// connection is up (on the in-process dial-up double, and on the real
// dial-up layer with a simulated line), and the whole main window (painter,
// mini bar, LAN window, offscreen) on the real line, online and offline,
// shown and hidden. Only the clock is faked; the registry is the real store.
#include <QApplication>
#include <QTcpServer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "core/accounts/account.h"
#include "core/settings/winreg.h"
#include "core/text/datetime.h"
#include "monitor/display/maindisplay.h"
#include "monitor/mainform.h"
#include "monitor/meter/meter.h"
#include "monitor/monitorface.h"
#include "netman/nmbackend.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/ras.h"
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

// The program directory with the phone book entry "Sim" of the account
// alice[16300] on a simulated line (the real line helper, state files in
// the runtime directory), the fake clock and that account's tariff. The
// line is dialled when `up`.
struct RealLine {
  explicit RealLine(bool up) {
    setenv("TARRIVO_LINESIM", TARRIVO_BIN_DIR "/linesim", 1);
    platform::setClock(&clock);
    platform::writeFileReplacing(home.root + "/home/rasphone.pbk",
                                 "[Sim]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\nDeviceName=Sim Modem 1\n"
                                 "SimPace=5\nSimRxRate=20000\nSimTxRate=5000\nSimSpeed=33600\n"
                                 "SimClientIP=10.1.2.3\nSimServerIP=10.1.0.1\n",
                                 0600, false);
    writeTariff("alice[16300]");
    if (!up) return;
    platform::RASDIALPARAMSA params;
    params.szEntryName = "Sim";
    params.szUserName = "alice";
    dialed = platform::RasDialA("", params, nullptr, &handle) == 0;
  }
  ~RealLine() {
    if (handle) platform::RasHangUpA(handle);
    unsetenv("TARRIVO_LINESIM");
  }
  BenchHome home;
  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 18, 30, 0)};
  platform::HRASCONN handle = 0;
  bool dialed = false;
};

void BM_TickOnline(benchmark::State& state) {
  BenchLine line;
  platform::FakeClock& clock = line.clock;
  platform::FakeRas& ras = line.ras;

  monitor::MeterHost host;
  monitor::MeterCore meter(&host, nullptr);
  meter.EditAccounts().ListPhoneBookAccounts();
  meter.EditAccounts().SelectConnection("Sim");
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
  if (!meter.Connection().NetConnected || meter.Display().Texts.ConnFeeText.empty())
    state.SkipWithError("the connection was not metered");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("per tick (one tick a second)");
}
BENCHMARK(BM_TickOnline)->Unit(benchmark::kMicrosecond);

// BM_TickOnline on the real dial-up layer: the connection's state file and
// the state folder as the system backend reads them.
void BM_TickOnlineRealLine(benchmark::State& state) {
  RealLine line(true);
  if (!line.dialed) {
    state.SkipWithError("the simulated line could not be dialled");
    return;
  }
  monitor::MeterHost host;
  monitor::MeterCore meter(&host, nullptr);
  meter.EditAccounts().ListPhoneBookAccounts();
  meter.EditAccounts().SelectConnection("Sim");
  meter.LoadAccount("alice[16300]");
  meter.LoadSpecialLists();
  for (int i = 0; i < 5; ++i) {
    line.clock.advanceSeconds(1);
    meter.Tick();
  }
  for (auto _ : state) {
    line.clock.advanceSeconds(1);
    meter.Tick();
  }
  if (!meter.Connection().NetConnected || meter.Display().Texts.ConnFeeText.empty())
    state.SkipWithError("the connection was not metered");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("per tick, real dial-up layer (simulated line)");
}
BENCHMARK(BM_TickOnlineRealLine)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The main window as the program runs it, on the real line: start-up, the
// LAN dial server on loopback, the window shown (the mini bar while online)
// or hidden (as in the tray). Each iteration is one tick a second later
// followed by one pass of the event loop, which paints what the tick
// changed.
void TickWithWindow(benchmark::State& state, bool online, bool shown) {
  RealLine line(online);
  if (online && !line.dialed) {
    state.SkipWithError("the simulated line could not be dialled");
    return;
  }
  platform::FakeClock& clock = line.clock;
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
  auto tick = [&] {
    clock.advanceSeconds(1);
    meter.Tick();
    QCoreApplication::processEvents();
  };
  for (int i = 0; i < 5; ++i) tick();  // up, metered, the mini bar shown
  const bool miniBar = form->MiniBarShown();
  if (!shown) {
    form->hide();
    QCoreApplication::processEvents();
  }
  const int paintsBefore = form->face()->display()->paintCount();
  for (auto _ : state) tick();
  if (online && (!meter.Connection().NetConnected || !miniBar))
    state.SkipWithError("the connection was not metered in the mini bar");
  if (!online && meter.Connection().ConnPresent) state.SkipWithError("a connection was found");
  state.SetItemsProcessed(state.iterations());
  state.counters["paints"] =
      benchmark::Counter(form->face()->display()->paintCount() - paintsBefore, benchmark::Counter::kAvgIterations);
  state.SetLabel(std::string(online ? "per tick online" : "per tick offline") +
                 (shown ? (online ? ", mini bar" : ", full window") : ", hidden"));
  form.reset();
  QCoreApplication::processEvents();
  unsetenv("TARRIVO_LAN_PORT");
  unsetenv("TARRIVO_LAN_LISTEN");
}

void BM_TickWithWindow(benchmark::State& state) { TickWithWindow(state, state.range(0) != 0, state.range(1) != 0); }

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
    // Installed while its benchmark runs only: its connection is up, and the
    // benchmarks after it meter the simulated line or nothing.
    provider = platform::rasProvider();
    platform::setRasProvider(nullptr);
  }
  ~NmLine() {
    shell("NMFIX_PREFIX=" + prefix + " bash " + script + " down 2>/dev/null");
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  std::string prefix, script;
  bool ok = false;
  platform::RasProvider* provider = nullptr;
};

// The NetworkManager backend in the dial-up calls while it lives.
struct ProviderInstalled {
  explicit ProviderInstalled(platform::RasProvider* provider) { platform::setRasProvider(provider); }
  ~ProviderInstalled() { platform::setRasProvider(nullptr); }
  ProviderInstalled(const ProviderInstalled&) = delete;
  ProviderInstalled& operator=(const ProviderInstalled&) = delete;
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
  const ProviderInstalled installed(gNmLine->provider);
  writeTariff("[]");
  monitor::MeterHost host;
  monitor::MeterCore meter(&host, nullptr);
  meter.EditAccounts().ListPhoneBookAccounts();
  meter.EditAccounts().SelectConnection("Metered");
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
BENCHMARK(BM_TickWithWindow)
    ->ArgNames({"online", "shown"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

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
