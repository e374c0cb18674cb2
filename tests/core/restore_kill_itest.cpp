// Crash safety of the restore: the console companion's "restore DIR" is
// killed (SIGKILL) at random moments; the next start (the settlement
// recovery every program runs) finds the record folder either as it was or
// exactly as the backup, never a mix, and a restore run again gives the
// backup. TARRIVO_KILL_ROUNDS sets the number of kills (default 24).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/records_fixture.h"
#include "fixtures/kill_run.h"
#include "fixtures/testenv.h"
#include "platform/fileio.h"

namespace tarrivo::core {
namespace {

using testing::killRounds;
using testing::pricingRecord;
using testing::TarrivoTest;
using testing::waitExit;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

pid_t startRestore(const std::string& backup) { return testing::startConsole({"restore", backup}); }

Files folderFiles(const std::string& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string bytes;
    EXPECT_TRUE(platform::readWholeFile(e.path().string(), &bytes)) << e.path();
    files[e.path().filename().string()] = bytes;
  }
  return files;
}

std::string recordsOf(int month, int count, const char* account) {
  std::vector<TFeeRecord> list;
  for (int i = 0; i < count; ++i)
    list.push_back(
        pricingRecord(2004, month, 1 + i % 28, i / 28 % 24, i % 60, 0, i / 28 % 24, i % 60, 40, account, 48000));
  std::string bytes;
  for (const TFeeRecord& r : list) {
    const FeeRecordBytes b = EncodeFeeRecord(r);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return bytes;
}

class RestoreKillTest : public TarrivoTest {
 protected:
  // The record folder as it is before each restore: other months than the
  // backup's, and an open file of its own.
  void writeCurrent() {
    for (const auto& e : fs::directory_iterator(env.home()))
      if (e.path().filename().string().rfind("Fee", 0) == 0) fs::remove_all(e.path());
    env.writeFile("Fee/ThisMon.fic", recordsOf(6, 300, "bob"));
    env.writeFile("Fee/fee200405.fic", recordsOf(5, 900, "bob"));
  }
};

TEST_F(RestoreKillTest, AKilledRestoreLeavesTheOldFolderOrTheBackupNeverAMix) {
  env.writeFile("saved/ThisMon.fic", recordsOf(3, 200, "alice"));
  for (int m = 1; m <= 12; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "saved/fee2003%02d.fic", m);
    env.writeFile(name, recordsOf(m, 1500, "alice"));
  }
  const std::string backupDir = env.path("saved");
  const Files backup = folderFiles(backupDir);
  writeCurrent();
  const Files current = folderFiles(env.path("Fee"));

  const auto started = Clock::now();
  ASSERT_EQ(waitExit(startRestore(backupDir)), 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  ASSERT_EQ(folderFiles(env.path("Fee")), backup);

  std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
  std::uniform_int_distribution<long long> moment(0, full.count() * 6 / 5);
  int killedInFlight = 0, found[2] = {0, 0};
  for (int round = 0; round < killRounds(); ++round) {
    writeCurrent();
    const long long at = moment(random);
    const pid_t pid = startRestore(backupDir);
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(pid, SIGKILL);
    if (waitExit(pid) == -1) ++killedInFlight;
    // What the next start of any program finds.
    ASSERT_TRUE(RecoverSettlement(env.path("Fee"))) << "round " << round << ", killed after " << at << " us";
    const Files after = folderFiles(env.path("Fee"));
    const bool restored = after == backup;
    EXPECT_TRUE(restored || after == current) << "round " << round << ", killed after " << at << " us";
    ++found[restored ? 1 : 0];
    EXPECT_FALSE(env.exists("Fee.~restore")) << "round " << round;
    EXPECT_FALSE(env.exists("Fee.~restore.jn")) << "round " << round;
    ASSERT_EQ(waitExit(startRestore(backupDir)), 0) << "round " << round;
    ASSERT_EQ(folderFiles(env.path("Fee")), backup) << "round " << round;
  }
  EXPECT_GT(killedInFlight, 0);
  std::cout << "killed restores found old: " << found[0] << ", restored: " << found[1] << "\n";
}

}  // namespace
}  // namespace tarrivo::core
