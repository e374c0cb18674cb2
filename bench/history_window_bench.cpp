// The history browser as a user meets it, on the offscreen platform: a
// process starts, opens the real window and lists a year of records kept in
// twelve month files (the period view), 100 000 and 1 000 000 of them; the
// time from the start of the process to the filled grid and the process's
// peak resident memory. Each measurement is a process of its own (this
// program run as a child), so the peak belongs to that read alone.
//
// Also the sort of the grid by one column at 10 000, 100 000 and 1 000 000
// rows (per n log2 n, which stays flat for an n log n sort), and the
// console's `tarrivo report` of 100 000 rows (time and peak memory of the
// process). Peaks are measured by GNU time (/usr/bin/time).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QEventLoop>
#include <QTreeWidget>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_records.h"
#include "core/history/historyquery.h"
#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "history/frmdetail.h"
#include "history/gridmodel.h"
#include "history/readgridrec.h"

extern char** environ;

namespace {

using namespace tarrivo::core;
using tarrivo::history::TfrmDetail;
using tarrivo::history::THistoryGridModel;
using tarrivo::history::TReadGridRec;
using Clock = std::chrono::steady_clock;

std::string gDir;
std::string gSelf;

// `count` records of the year 2004, spread evenly over its days; each in
// the month file of its month.
bool writeYear(const std::string& feeDir, int count) {
  std::filesystem::create_directories(feeDir);
  const int perDay = std::max(1, (count + 365) / 366);
  std::vector<std::vector<TFeeRecord>> months(12);
  for (auto& m : months) m.reserve(static_cast<std::size_t>(count / 12 + 1));
  const TDateTime first = EncodeDate(2004, 1, 1);
  for (int i = 0; i < count; ++i) {
    TFeeRecord r = tarrivo::bench::benchRecord(i, perDay, 20);
    r.startDate = r.endDate = first + static_cast<double>(i / perDay);
    int y = 0, m = 0, d = 0;
    DecodeDate(r.startDate, &y, &m, &d);
    months[static_cast<std::size_t>(m - 1)].push_back(r);
  }
  for (int m = 0; m < 12; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "/fee2004%02d.fic", m + 1);
    if (!WriteFeeFile(feeDir + name, months[static_cast<std::size_t>(m)])) return false;
  }
  return true;
}

// The current records: `count` records in ThisMon.fic.
bool writeCurrent(const std::string& feeDir, int count) {
  std::filesystem::create_directories(feeDir);
  std::vector<TFeeRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) records.push_back(tarrivo::bench::benchRecord(i, 10, 20));
  return WriteFeeFile(feeDir + "/ThisMon.fic", records);
}

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double peakMB = 0;
  double cpuSeconds = 0;  // user + system
};

// Runs `args` with `home` as its program directory; its wall time and peak
// RSS. The peak is what GNU time reports of its own child: a process
// spawned from this one would count this one's memory in its peak.
ChildRun runProcess(const std::vector<std::string>& command, const std::string& home) {
  const std::string peakFile = gDir + "/peak";
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%M %U %S", "-o", peakFile};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv("TARRIVO_HOME", home.c_str(), 1);
  setenv("TARRIVO_REGISTRY", (gDir + "/registry.db").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ChildRun run;
  pid_t pid = 0;
  const auto t0 = Clock::now();
  // The report's path on standard output is not the benchmark's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  std::ifstream peak(peakFile);
  std::string line, last;
  while (std::getline(peak, line))
    if (!line.empty()) last = line;
  double kb = 0, user = 0, system = 0;
  std::sscanf(last.c_str(), "%lf %lf %lf", &kb, &user, &system);
  run.peakMB = kb / 1024.0;
  run.cpuSeconds = user + system;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// A program directory with the shipped data and `count` records, made once
// per size (the registry is the benchmarks' one).
std::string homeOf(const std::string& kind, int count, bool (*write)(const std::string&, int)) {
  const std::string home = gDir + "/" + kind + std::to_string(count);
  if (std::filesystem::exists(home + "/Fee")) return home;
  std::filesystem::create_directories(home);
  std::filesystem::copy(std::filesystem::path(TARRIVO_SOURCE_DIR) / "data", home,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  if (!write(home + "/Fee", count)) return {};
  return home;
}

void BM_BrowserStartToFilledGrid(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string home = homeOf("year", count, writeYear);
  if (home.empty()) return state.SkipWithError("the records could not be written");
  double peak = 0, cpu = 0;
  for (auto _ : state) {
    const ChildRun run = runProcess({gSelf, "--window-child", std::to_string(count)}, home);
    if (!run.ok) return state.SkipWithError("the browser did not list every record");
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMB);
    cpu += run.cpuSeconds;
  }
  state.counters["peak_rss_mb"] = peak;
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1000;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BrowserStartToFilledGrid)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserStartToFilledGrid)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child: the browser's window as the program opens it, then the period
// view of the whole year; exits 0 when the grid lists `count` rows.
int windowChild(int argc, char** argv, int count) {
  QApplication app(argc, argv);
  TfrmDetail form({"alice[16300]"});
  form.show();
  auto waitRead = [&] {
    while (form.isReading()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  };
  waitRead();
  form.dtpFrom->setDate(QDate(2004, 1, 1));
  form.dtpTo->setDate(QDate(2004, 12, 31));
  form.TreeView1->setCurrentItem(form.setNode(2));
  waitRead();
  QCoreApplication::processEvents();  // the filled grid is drawn
  return form.gridModel()->rowCount() == count ? 0 : 1;
}

// Reads the current records of `feeDir` into `model` as the window does.
void readIntoModel(THistoryGridModel& model, const std::string& feeDir) {
  model.clear();
  HistoryReadOptions options = tarrivo::bench::benchHistoryOptions(gDir);
  options.recordDir = feeDir;
  TReadGridRec reader(HistoryQuery{}, options, tarrivo::bench::benchAccountTable());
  QEventLoop loop;
  QObject::connect(
      &reader, &TReadGridRec::rowsPending, &model, [&] { model.appendRows(reader.takeRows()); }, Qt::QueuedConnection);
  QObject::connect(&reader, &TReadGridRec::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  reader.start();
  loop.exec();
  model.appendRows(reader.takeRows());
  model.sortBy(kColStartDate, false);
}

void BM_SortGridByOneColumn(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string dir = gDir + "/sort" + std::to_string(count) + "/Fee";
  if (!writeCurrent(dir, count)) return state.SkipWithError("the records could not be written");
  THistoryGridModel model;
  readIntoModel(model, dir);
  if (model.rowCount() != count) return state.SkipWithError("not every record became a row");
  bool descending = false;
  for (auto _ : state) {
    model.sortBy(kColTotalFee, descending);
    descending = !descending;
  }
  const double n = count;
  state.counters["ns_per_nlog2n"] = benchmark::Counter(state.iterations() * n * std::log2(n),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * count);
  model.clear();
  std::filesystem::remove_all(gDir + "/sort" + std::to_string(count));
}
BENCHMARK(BM_SortGridByOneColumn)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// `tarrivo report` of 100 000 current records, as a user runs it.
void BM_ConsoleReport(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string home = homeOf("current", count, writeCurrent);
  if (home.empty()) return state.SkipWithError("the records could not be written");
  const std::string tarrivo = std::filesystem::path(gSelf).parent_path().parent_path() / "bin" / "tarrivo";
  const bool html = state.range(1) == 1;
  double peak = 0, cpu = 0;
  for (auto _ : state) {
    const ChildRun run = runProcess({tarrivo, "report", html ? "--html" : "--text", "--out", home + "/out"}, home);
    if (!run.ok) return state.SkipWithError("tarrivo report failed");
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMB);
    cpu += run.cpuSeconds;
  }
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1000;
  state.SetLabel(html ? "Dial.htm" : "Dial.txt");
  state.counters["peak_rss_mb"] = peak;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ConsoleReport)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--window-child") == 0) return windowChild(1, argv, std::atoi(argv[2]));
  gSelf = std::filesystem::canonical("/proc/self/exe").string();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  gDir = tarrivo::bench::MakeBenchHome();
  if (gDir.empty()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Kept for a profile of one child by hand ("--window-child N" with its
  // TARRIVO_HOME and TARRIVO_REGISTRY).
  if (std::getenv("TARRIVO_BENCH_KEEP")) {
    std::fprintf(stderr, "kept %s\n", gDir.c_str());
    return 0;
  }
  tarrivo::bench::RemoveBenchHome(gDir);
  return 0;
}
