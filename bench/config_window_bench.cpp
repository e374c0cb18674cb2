// The configuration window with 50 connections and their accounts: from the
// start to the shown window, and the save that closing the window makes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/frmsetting.h"
#include "core/formats/ipuserfile.h"
#include "core/settings/winreg.h"
#include "platform/services.h"

namespace {

using namespace tarrivo;

// Sets up a temporary program home with 50 connections, their registry accounts and 200 IP ranges,
// then times the settings window from construction to being shown, and its close. BenchHome points
// the environment at that home and resets the platform services, so they read the new settings.
constexpr int kAccounts = 50;

struct BenchHome {
  BenchHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarrivo-bench-XXXXXX").string();
    // The template is filled in place; root is the made directory.
    root = mkdtemp(tmpl.data());
    std::filesystem::create_directories(root + "/home/setting");
    std::filesystem::create_directories(root + "/run");
    setenv("TARRIVO_HOME", (root + "/home").c_str(), 1);
    setenv("TARRIVO_REGISTRY", (root + "/home/registry.db").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    // "true" is a command that does nothing and succeeds.
    setenv("TARRIVO_POWEROFF_CMD", "true", 1);
    platform::resetServices();
    std::ofstream pbk(root + "/home/rasphone.pbk");
    for (int i = 0; i < kAccounts; ++i) {
      pbk << "[Line " << i << "]\nPhoneNumber=169" << i << "\nUserName=user" << i << "\nDevice=sim\n";
      // Each account is named as its phonebook entry's user and number, for example "user7[1697]"
      // for i = 7.
      const std::string account = "user" + std::to_string(i) + "[169" + std::to_string(i) + "]";
      core::RegKey::root(account, true).setText("name", account);
      core::RegKey::root(account + "\\Internet", true).setText("Menet", "3.00");
    }
    std::vector<core::TIpRange> ips;
    for (int i = 0; i < 200; ++i)
      ips.push_back({"10.0." + std::to_string(i) + ".1", "10.0." + std::to_string(i) + ".255", "area", "place"});
    core::SaveIpUserList(ips);
  }
  ~BenchHome() {
    platform::resetServices();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
};

// Spins until the window is visible, then makes one more pass so the events that showing queued
// are handled.
void waitShown(QWidget& w) {
  while (!w.isVisible()) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

void BM_StartToShownWindow(benchmark::State& state) {
  BenchHome home;
  for (auto _ : state) {
    config::TFrmSetting form({.arguments = {"a", "Line 25"}});
    form.show();
    waitShown(form);
    // Hiding is untimed; only construction and showing count.
    state.PauseTiming();
    form.hide();
    state.ResumeTiming();
  }
  state.counters["accounts"] = kAccounts;
}
BENCHMARK(BM_StartToShownWindow)->Unit(benchmark::kMillisecond);

void BM_CloseSave(benchmark::State& state) {
  BenchHome home;
  for (auto _ : state) {
    // Building and showing the window are untimed, so only close(), and the save it makes, is
    // measured.
    state.PauseTiming();
    auto form = std::make_unique<config::TFrmSetting>(config::SettingSources{.arguments = {"a"}});
    form->show();
    waitShown(*form);
    state.ResumeTiming();
    form->close();
    state.PauseTiming();
    // The destruction is also left out of the time.
    form.reset();
    state.ResumeTiming();
  }
  state.counters["accounts"] = kAccounts;
}
BENCHMARK(BM_CloseSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Widgets run on the offscreen platform unless one is already chosen, so no display is needed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
