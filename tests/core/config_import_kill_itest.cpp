// "tarrivo config import" killed (SIGKILL) at random moments: afterwards the
// registry holds every setting of before or every setting of the file,
// never some of each. TARRIVO_KILL_ROUNDS sets the number of kills
// (default 24).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "core/formats/backupfile.h"
#include "fixtures/kill_run.h"
#include "fixtures/testenv.h"
#include "platform/registry.h"

namespace tarrivo::core {
namespace {

using testing::killRounds;
using testing::TarrivoTest;
using testing::waitExit;
using Clock = std::chrono::steady_clock;

pid_t startImport(const std::string& file) { return testing::startConsole({"config", "import", file}, true); }

// Every value and list the file carries differs from the registry's: single
// values of several keys and long lists of several keys.
TBackup changedSettings() {
  TBackup b = ReadBackupFromRegistry();
  b.set("System", "TempRecTime", "45");
  b.set("System", "MsgDisplayTime", "7");
  b.set("local", "fees", "0.25");
  b.set("0086_standard", "Pwhile", "6");
  b.set("Country_standard", "Pwhile", "7");
  b.set("MailCheck", "checkTime", "12");
  for (std::size_t list : {kFbkDomesticArea, kFbkForeignArea}) {
    std::vector<FbkRow> rows;
    for (int i = 0; i < 3000; ++i) rows.push_back({std::to_string(10000 + i), "place" + std::to_string(i), "0.30"});
    b.lists[list] = rows;
  }
  std::vector<FbkRow> titles;
  for (int i = 0; i < 3000; ++i) titles.push_back({"title" + std::to_string(i)});
  b.lists[kFbkRMailTitle] = titles;
  return b;
}

TEST_F(TarrivoTest, AKilledConfigImportLeavesAllOldOrAllNewSettings) {
  // The old settings hold code lists of their own (an empty list in a file
  // never replaces a list, so "all old" needs lists to go back to).
  {
    TBackup base = ReadBackupFromRegistry();
    for (std::size_t list : {kFbkDomesticArea, kFbkForeignArea}) base.lists[list] = {{"20000", "old", "0.10"}};
    ASSERT_TRUE(WriteBackupToRegistry(base));
    platform::RegResetStore();
  }
  const TBackup before = ReadBackupFromRegistry();
  const std::string file = env.path("settings.fbk");
  ASSERT_TRUE(SaveBackupFile(file, changedSettings()));
  std::string error;
  const auto loaded = LoadBackupFile(file, &error);
  ASSERT_TRUE(loaded) << error;
  const TBackup wanted = *loaded;

  const auto started = Clock::now();
  ASSERT_EQ(waitExit(startImport(file)), 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  platform::RegResetStore();
  const TBackup after = ReadBackupFromRegistry();
  ASSERT_EQ(after.lists, wanted.lists);
  ASSERT_EQ(after.value("System", "TempRecTime"), "45");

  // Back to the old settings through the same command.
  const std::string old = env.path("old.fbk");
  ASSERT_TRUE(SaveBackupFile(old, before));
  std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
  std::uniform_int_distribution<long long> moment(0, full.count() * 6 / 5);
  int killedInFlight = 0, oldFound = 0, newFound = 0;
  for (int round = 0; round < killRounds(); ++round) {
    ASSERT_EQ(waitExit(startImport(old)), 0) << "round " << round;
    platform::RegResetStore();
    const TBackup reset = ReadBackupFromRegistry();
    ASSERT_EQ(reset.lists, before.lists) << "round " << round;
    const long long at = moment(random);
    const pid_t pid = startImport(file);
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(pid, SIGKILL);
    if (waitExit(pid) == -1) ++killedInFlight;
    platform::RegResetStore();
    const TBackup now = ReadBackupFromRegistry();
    if (now.lists == before.lists && now.value("System", "TempRecTime") == reset.value("System", "TempRecTime")) {
      ++oldFound;
      EXPECT_TRUE(now == reset) << "round " << round << ", killed after " << at << " us";
    } else {
      ++newFound;
      EXPECT_EQ(now.lists, wanted.lists) << "round " << round << ", killed after " << at << " us";
      EXPECT_EQ(now.value("System", "TempRecTime"), "45") << "round " << round;
      EXPECT_EQ(now.value("local", "fees"), wanted.value("local", "fees")) << "round " << round;
      EXPECT_EQ(now.value("MailCheck", "checkTime"), "12") << "round " << round;
    }
  }
  EXPECT_GT(killedInFlight, 0);
  std::cout << "killed imports found old: " << oldFound << ", new: " << newFound << "\n";
}

}  // namespace
}  // namespace tarrivo::core
