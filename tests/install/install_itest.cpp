// The installed suite: an install into a staging folder (DESTDIR), run from
// there by a user with a fresh home folder, keeps the user's program
// directory under the XDG data folder, fills it with the shipped data,
// meters a simulated connection into a record there, and writes nothing
// below the installed programs and data.
#include <sys/stat.h>

#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/records/feefile.h"
#include "core/settings/autostart.h"
#include "core/settings/winreg.h"
#include "fixtures/program_process.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace tarrivo {
namespace {

namespace fs = std::filesystem;

using testing::processEnded;
using testing::waitWithEvents;

// What a staged tree holds: each entry with its kind, size, mode and change
// time, so that any write below it shows.
std::map<std::string, std::string> treeState(const std::string& root) {
  std::map<std::string, std::string> state;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) continue;
    std::ostringstream line;
    line << st.st_mode << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ' '
         << st.st_ctim.tv_sec << '.' << st.st_ctim.tv_nsec;
    state[fs::relative(e.path(), root).string()] = line.str();
  }
  return state;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class InstalledSuiteTest : public testing::TarrivoTest {
 protected:
  void SetUp() override {
    stage_ = env.home() + "/stage";
    user_ = env.home() + "/user";
    fs::create_directories(user_);
    QProcess install;
    QProcessEnvironment installEnv = QProcessEnvironment::systemEnvironment();
    installEnv.insert("DESTDIR", QString::fromStdString(stage_));
    install.setProcessEnvironment(installEnv);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(TARRIVO_CMAKE_COMMAND, {"--install", TARRIVO_TEST_BUILD_DIR, "--prefix", "/usr"});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    prefix_ = stage_ + "/usr";

    // The user: a home folder of their own and nothing of the test's
    // program directory; the runtime directory and the power-off recorder
    // stay the test's.
    userEnv_ = testing::programEnvironment();
    for (const char* name : {"TARRIVO_HOME", "TARRIVO_REGISTRY", "TARRIVO_LINESIM", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                             "XDG_CACHE_HOME", "XDG_STATE_HOME", "TARRIVO_LOG"})
      userEnv_.remove(name);
    userEnv_.insert("HOME", QString::fromStdString(user_));
  }
  void TearDown() override {
    if (monitor_ && monitor_->state() != QProcess::NotRunning) {
      monitor_->kill();
      monitor_->waitForFinished(3000);
    }
    delete monitor_;
    if (!prefix_.empty()) run({"ras", "hangup"});
  }

  // Runs the installed console companion (through its link in bin/).
  std::string run(const QStringList& args, const QByteArray& input = {}, int* exitCode = nullptr) {
    return testing::runProgram(QString::fromStdString(prefix_ + "/bin/tarrivo"), userEnv_, args, input, exitCode);
  }

  std::string stage_, prefix_, user_;
  QProcessEnvironment userEnv_;
  QProcess* monitor_ = nullptr;
};

TEST_F(InstalledSuiteTest, KeepsTheProgramDirectoryPerUserAndMetersIntoIt) {
  ASSERT_TRUE(fs::is_regular_file(prefix_ + "/lib/tarrivo/tollgauge"));
  ASSERT_TRUE(fs::is_symlink(prefix_ + "/bin/tollgauge"));
  const auto staged = treeState(stage_);
  const std::string home = user_ + "/.local/share/tarrivo";
  ASSERT_FALSE(fs::exists(home));

  int rc = -1;
  run({"ras", "new", "Sim ISP", "--phone", "16300", "--user", "alice", "--password", "-", "--set", "SimPace=20",
       "--set", "SimRxRate=5000", "--set", "SimTxRate=1000", "--set", "SimIdleEvery=2", "--set", "SimIdleFor=600"},
      "secret\n", &rc);
  ASSERT_EQ(rc, 0);

  // The first start made the program directory, private, with every
  // shipped file.
  struct stat st {};
  ASSERT_EQ(stat(home.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string shipped = prefix_ + "/share/tarrivo";
  int shippedFiles = 0;
  for (const auto& e : fs::recursive_directory_iterator(shipped)) {
    if (!e.is_regular_file()) continue;
    ++shippedFiles;
    const std::string rel = fs::relative(e.path(), shipped).string();
    EXPECT_EQ(fileText(home + "/" + rel), fileText(e.path())) << rel;
  }
  EXPECT_GT(shippedFiles, 0);
  EXPECT_TRUE(fs::exists(home + "/rasphone.pbk"));

  // An installed copy logs into the user's state folder, not beside the data.
  run({"daytime", "127.0.0.1:1", "--timeout", "3"}, {}, &rc);
  EXPECT_EQ(rc, 1);
  const std::string log = user_ + "/.local/state/tarrivo/tarrivo.log";
  EXPECT_NE(fileText(log).find("daytime: connection to 127.0.0.1:1 failed"), std::string::npos) << fileText(log);
  EXPECT_FALSE(fs::exists(home + "/tarrivo.log"));

  // This process looks at the same program directory as the user's programs.
  setenv("TARRIVO_HOME", home.c_str(), 1);
  setenv("TARRIVO_REGISTRY", (home + "/registry.db").c_str(), 1);
  platform::resetServices();
  {
    core::RegKey root = core::RegKey::root({}, true);
    root.setBoolean("PrgExit", false);  // exit without the confirmation
    root.setBoolean("FirstReg", false);
  }
  monitor_ = new QProcess;
  monitor_->setProcessEnvironment(userEnv_);
  monitor_->setProcessChannelMode(QProcess::ForwardedChannels);
  monitor_->start(QString::fromStdString(prefix_ + "/bin/tollgauge"), {});
  ASSERT_TRUE(waitWithEvents(
      [&] {
        core::RegKey root = core::RegKey::root({}, true);
        return kit::FindWindowA(kit::kClassMainForm) &&
               platform::RegQueryValueExA(root.handle(), "LastDialStatus", nullptr, nullptr) == platform::ERROR_SUCCESS;
      },
      20000))
      << "the installed monitor did not come up";

  run({"ras", "dial", "Sim ISP"}, {}, &rc);
  ASSERT_EQ(rc, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  run({"ras", "hangup", "Sim ISP"}, {}, &rc);
  ASSERT_EQ(rc, 0);

  const std::string thisMon = home + "/Fee/ThisMon.fic";
  ASSERT_TRUE(waitWithEvents([&] { return core::FeeRecordCount(thisMon) >= 1; }, 15000)) << "no record written";
  const auto records = core::ReadFeeFile(thisMon);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].record.accountName, "alice[16300]");
  EXPECT_GT(records[0].record.bytesReceived, 0);

  // Closing waits until the monitor has counted the record (a busy window
  // refuses to close).
  ASSERT_TRUE(waitWithEvents(
      [&] {
        // In the language of the locale, which a first start takes.
        const std::string status = core::RegKey::root({}, true).text("LastDialStatus", "");
        return status.find("今日上网1次") != std::string::npos ||
               status.find("Online today 1 times") != std::string::npos;
      },
      15000));
  ASSERT_TRUE(kit::PostMessageA(kit::kClassMainForm, kit::WM_CLOSE, 0, 0));
  ASSERT_TRUE(processEnded(monitor_, 20000));
  EXPECT_EQ(monitor_->exitCode(), 0);

  // The registry store and the records are the user's; nothing below the
  // install changed.
  EXPECT_TRUE(fs::exists(home + "/registry.db"));
  EXPECT_EQ(treeState(stage_), staged);
}

// Installed, the version file sits beside the programs in lib/, not in the
// user's program directory, and the programs are started through links.
TEST_F(InstalledSuiteTest, ProgramsReadTheirVersionBesideTheirExecutable) {
  ASSERT_TRUE(fs::is_regular_file(prefix_ + "/lib/tarrivo/tarrivo.version"));
  int rc = -1;
  EXPECT_EQ(run({"version"}, {}, &rc), std::string(TARRIVO_PROJECT_VERSION) + "\n");
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(fs::exists(user_ + "/.local/share/tarrivo/tarrivo.version"));
}

// The entry "start with the system" writes is a valid desktop entry starting
// the installed monitor.
TEST_F(InstalledSuiteTest, TheAutostartEntryIsAValidDesktopEntry) {
  const std::string entry = env.home() + "/tollgauge.desktop";
  std::ofstream(entry) << core::AutostartEntryText(prefix_ + "/lib/tarrivo/tollgauge");
  QProcess validate;
  validate.setProcessChannelMode(QProcess::MergedChannels);
  validate.start("desktop-file-validate", {QString::fromStdString(entry)});
  if (!validate.waitForStarted(10000)) GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup)";
  ASSERT_TRUE(validate.waitForFinished(30000));
  EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
  EXPECT_TRUE(fs::exists(prefix_ + "/share/icons/hicolor/48x48/apps/tarrivo-tollgauge.png"));
}

}  // namespace
}  // namespace tarrivo
