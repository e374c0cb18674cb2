// Cost of one metering sample: the interface and address tables are read
// afresh for every sample (one per timer tick), and the live connections
// are found through their state files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "connection/ras.h"
#include "connection/traffic.h"
#include "platform/ras.h"
#include "platform/ras_internal.h"
#include "platform/services.h"

namespace {

using namespace tarrivo;

// A private program directory so that no real connection is seen.
struct Sandbox {
  std::string root;
  Sandbox() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarrivo-bench-XXXXXX").string();
    root = mkdtemp(tmpl.data());
    std::filesystem::create_directories(root + "/home");
    std::filesystem::create_directories(root + "/run");
    setenv("TARRIVO_HOME", (root + "/home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("TARRIVO_WINVER", "5.1.2", 1);
    platform::resetServices();
  }
  ~Sandbox() { std::filesystem::remove_all(root); }
};

// Per sample on Windows XP without a RAS connection of the monitor: the
// interface table is read and the selected interface sampled.
void BM_InterfaceSample(benchmark::State& state) {
  Sandbox box;
  connection::InterfaceCounters counters;
  connection::TrafficSample sample;
  connection::SelectTrafficInterface(connection::GetInterfaceRows(), false, "127.0.0.1", counters);
  for (auto _ : state) {
    connection::ReadTrafficCounters(sample, "", 0, counters);
    benchmark::DoNotOptimize(sample);
  }
}
BENCHMARK(BM_InterfaceSample);

// Finding the active connection and its statistics with N live connections
// (state files whose locks this process holds).
void BM_ActiveConnectionStatistics(benchmark::State& state) {
  Sandbox box;
  const std::string dir = platform::rasimpl::stateDir();
  std::vector<int> locks;
  for (int i = 0; i < state.range(0); ++i) {
    platform::rasimpl::LineState s;
    s.handle = platform::rasimpl::allocateHandle(dir);
    s.entry = "Entry " + std::to_string(i);
    s.device = "sim";
    s.state = platform::RASCS_Connected;
    s.connectedMs = platform::rasimpl::bootMs();
    s.traffic.rxRate = 1000;
    platform::rasimpl::writeState(dir, s);
    const int fd = open(platform::rasimpl::lockFile(dir, s.handle).c_str(), O_RDWR | O_CREAT, 0600);
    flock(fd, LOCK_EX);
    locks.push_back(fd);
  }
  for (auto _ : state) {
    const platform::HRASCONN h = connection::GetActiveRasConnection();
    platform::DWORD duration = 0, rx = 0, tx = 0;
    benchmark::DoNotOptimize(connection::GetRasStatistics(h, &duration, &rx, &tx));
  }
  for (int fd : locks) close(fd);
}
BENCHMARK(BM_ActiveConnectionStatistics)->Arg(1)->Arg(4)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
