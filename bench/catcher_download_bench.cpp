// The catcher's downloads against "curl -o" of the same loopback address,
// in one run: a 100 MB body fetched by curl, by one download thread, and
// three such bodies by three threads at once. Reported in bytes per second;
// the catcher's runs also as the ratio to curl's rate measured just before
// ("vs_curl", 1.0 = as fast as curl).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fixtures/http_test_server.h"
#include "netclient/downthread.h"
#include "netclient/pagetext.h"

namespace {

namespace fs = std::filesystem;
using namespace tarrivo::catcher;
using tarrivo::testing::HttpTestServer;

constexpr std::size_t kBody = 100u * 1024 * 1024;

struct Fixture {
  HttpTestServer server;
  std::string dir;
  double curlRate = 0;  // bytes per second of the curl run
  Fixture() {
    server.route("/big.bin", HttpTestServer::Response::Ok(std::string(kBody, 'x')));
    dir = (fs::temp_directory_path() / ("tarrivo-download-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void clear() const {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_CatcherThreads(benchmark::State& state) {
  Fixture& f = fixture();
  const int threads = static_cast<int>(state.range(0));
  DownloadOptions options;
  options.saveDir = QString::fromStdString(f.dir);
  options.html2Text = false;
  options.useInnerText = false;
  const QString address = QString::fromStdString(f.server.url("/big.bin"));
  double seconds = 0;
  for (auto _ : state) {
    QList<DownloadRow> rows;
    for (int i = 0; i < threads; ++i)
      rows.append({true, QString::fromLatin1(kStatePlan), address, QStringLiteral("big.bin"), QString()});
    auto run = std::make_shared<DownloadRun>(rows, options);
    std::vector<std::unique_ptr<TDownLoadThread>> workers;
    for (int i = 0; i < threads; ++i) workers.push_back(std::make_unique<TDownLoadThread>(run));
    const auto start = std::chrono::steady_clock::now();
    for (auto& t : workers) t->start();
    for (auto& t : workers) t->wait();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run->finished() != threads) {
      state.SkipWithError("a download failed");
      break;
    }
    state.PauseTiming();
    f.clear();
    state.ResumeTiming();
  }
  const double bytes = static_cast<double>(state.iterations()) * threads * kBody;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  if (seconds > 0 && f.curlRate > 0) state.counters["vs_curl"] = bytes / seconds / f.curlRate;
}

// curl's rate for the ratio, taken in the same run before the catcher's.
void BM_CurlOutput(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string command = "curl -s -o '" + f.dir + "/curl.bin' '" + f.server.url("/big.bin") + "'";
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    f.clear();
    state.ResumeTiming();
  }
  if (seconds > 0) f.curlRate = static_cast<double>(state.iterations()) * kBody / seconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
}
BENCHMARK(BM_CurlOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CatcherThreads)
    ->Arg(1)
    ->Arg(3)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
