// Crash safety of the metering: the monitor program is killed (SIGKILL) at
// random moments of a connection of the simulated line — while it saves the
// recovery file, while it writes the record after the hang-up, while it reads
// the totals again — and the start after the crash (its recovery question
// answered "yes", as a user keeping their records would) leaves every
// connection stored exactly once, with the right start and account.
// TARRIVO_KILL_ROUNDS sets the number of kills (default 24).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/feefile.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/datetime.h"
#include "core/text/language.h"
#include "fixtures/kill_run.h"
#include "fixtures/program_process.h"
#include "fixtures/testenv.h"
#include "monitor/meter/meter.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "tests/monitor/meter_fixture.h"

namespace tarrivo::monitor {
namespace {

namespace settings = core::settings;
namespace r = settings::root;

using tarrivo::testing::killRounds;

class MonitorKillTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    bin_ = QString::fromStdString(tarrivo::testing::TestEnv::binDir());
    processEnv_ = tarrivo::testing::programEnvironment();
    processEnv_.insert("TARRIVO_LINESIM", bin_ + "/linesim");
    qputenv("TARRIVO_WINVER", "5.0.2");
    platform::resetServices();
  }
  void TearDown() override {
    if (monitor_) {
      monitor_->kill();
      monitor_->waitForFinished(3000);
    }
    run({"ras", "hangup"});
    qunsetenv("TARRIVO_WINVER");
  }

  int run(const QStringList& args, const QByteArray& input = {}) {
    int rc = -1;
    tarrivo::testing::runProgram(bin_ + "/tarrivo", processEnv_, args, input, &rc);
    return rc;
  }

  // Waits without running this process's events: the monitor is another
  // process, and the in-process recovery wants none.
  template <class Pred>
  static bool waitFor(Pred pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pred();
  }

  bool monitorUp() {
    core::RegKey root = settings::OpenKey(r::key, {}, true);
    return settings::Has(root, r::LastDialStatus);
  }

  void startMonitor() {
    {
      core::RegKey root = settings::OpenKey(r::key, {}, true);
      platform::RegDeleteValueA(root.handle(), settings::ValueName(r::LastDialStatus));
    }
    monitor_ = std::make_unique<QProcess>();
    monitor_->setProcessEnvironment(processEnv_);
    monitor_->setProcessChannelMode(QProcess::ForwardedChannels);
    monitor_->start(bin_ + "/tollgauge", {});
  }

  void killMonitor() {
    monitor_->kill();  // SIGKILL
    monitor_->waitForFinished(5000);
    monitor_.reset();
  }

  // What the next start does before anything else: it offers the
  // connection of the recovery file back, and the user says yes.
  std::vector<std::string> recoverAsAtStart() {
    testing::RecordingHost host;
    host.answerYes = true;
    core::TLanguage lang;  // the question's wording does not matter here
    MeterCore meter(&host, &lang);
    meter.RecoverUnfinishedConnection(core::Now());
    return host.questions;
  }

  QString bin_;
  QProcessEnvironment processEnv_;
  std::unique_ptr<QProcess> monitor_;
};

TEST_F(MonitorKillTest, EveryConnectionIsStoredOnceWhereverTheMonitorDies) {
  ASSERT_EQ(run({"ras", "new", "Sim ISP", "--phone", "16300", "--user", "alice", "--password", "-", "--set",
                 "SimPace=20", "--set", "SimRxRate=5000", "--set", "SimTxRate=1000"},
                "secret\n"),
            0);
  {
    core::RegKey root = settings::OpenKey(r::key, {}, true);
    settings::Write(root, r::PrgExit, false);
    settings::Write(root, r::FirstReg, false);
    settings::Write(root, r::AutoSaveStatus, true);
    settings::Write(root, r::TempRecTime, 0);  // the recovery file at every tick
  }
  const std::string thisMon = env.path("Fee/ThisMon.fic");
  const std::string recovery = env.path("tmp/onhalt.ini");
  const double second = 1.0 / 86400;

  std::mt19937 random(std::random_device{}());
  const int rounds = killRounds();
  int asked = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    startMonitor();
    ASSERT_TRUE(waitFor([&] { return monitorUp(); }, 30000)) << "the monitor did not come up";

    const double dialing = core::Now();
    ASSERT_EQ(run({"ras", "dial", "Sim ISP"}), 0);
    // Metered and saved for recovery at least once: from here on the
    // connection must not be lost.
    ASSERT_TRUE(waitFor([&] { return env.exists("tmp/onhalt.ini"); }, 10000)) << "no recovery file";
    const bool whileConnected = random() % 3 == 0;
    if (whileConnected) {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 2500));
      killMonitor();
      ASSERT_EQ(run({"ras", "hangup", "Sim ISP"}), 0);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500 + random() % 1500));
      ASSERT_EQ(run({"ras", "hangup", "Sim ISP"}), 0);
      // The tick that sees the line gone writes the record, re-reads the
      // totals and removes the recovery file.
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1600));
      killMonitor();
    }

    const bool recoveryLeft = platform::fileExists(recovery);
    const auto questions = recoverAsAtStart();
    asked += !questions.empty();
    EXPECT_FALSE(platform::fileExists(recovery));

    const auto records = core::ReadFeeFile(thisMon);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(round + 1))
        << (whileConnected ? "killed while connected" : "killed after the hang-up")
        << (recoveryLeft ? ", recovery file left" : "") << ", " << questions.size() << " question(s)";
    const core::TFeeRecord& last = records.back().record;
    EXPECT_TRUE(records.back().readable);
    EXPECT_EQ(last.accountName, "alice[16300]");
    const double start = last.startDate + last.dialTime;
    EXPECT_GE(start, dialing - 1.1 * second) << (start - dialing) * 86400;
    EXPECT_LE(start, dialing + 5 * second) << (start - dialing) * 86400;
    EXPECT_GE(last.endDate + last.hangupTime, start);
  }
  // Both ways through a crash were met: with the connection recovered by the
  // question, and with the record already written.
  RecordProperty("recovered", asked);
  if (rounds >= 12) {
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, rounds);
  }
}

}  // namespace
}  // namespace tarrivo::monitor
