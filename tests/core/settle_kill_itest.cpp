// Crash safety of the forced settlement: the console companion's
// "settle --force" is killed (SIGKILL) at random moments, started again, and
// afterwards every record is stored exactly once across all record files.
// TARRIVO_KILL_ROUNDS sets the number of kills (default 24).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>

#include "core/records/feefile.h"
#include "core/records_fixture.h"
#include "fixtures/kill_run.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using testing::killRounds;
using testing::pricingRecord;
using testing::TarrivoTest;
using testing::waitExit;
using Clock = std::chrono::steady_clock;
// A record by its start and kind (a settlement may give a connection the
// name of the account it is settled under).
using Key = std::tuple<double, double, int>;

pid_t startSettle() { return testing::startConsole({"settle", "--force"}); }

class SettleKillTest : public TarrivoTest {
 protected:
  // A period of many connections and telephone calls, each with a start of
  // its own, so that a settlement takes long enough to be met half-way.
  std::map<Key, int> writePeriod() {
    std::filesystem::remove_all(env.path("Fee"));
    std::vector<TFeeRecord> connections, calls;
    for (int i = 0; i < 400; ++i) {
      const int day = 1 + i % 28, hour = i / 28 % 24, minute = i % 60;
      connections.push_back(pricingRecord(2004, 3, day, hour, minute, 0, hour, minute, 40, "alice[16300]", 48000));
      if (i % 4 == 0)
        calls.push_back(pricingRecord(2004, 3, day, hour, minute, 50, hour, minute, 59, "88001234", kLinePhoneCall));
    }
    std::filesystem::create_directories(env.path("Fee"));
    EXPECT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), connections));
    EXPECT_TRUE(WriteFeeFile(env.path("Fee/AutoGet.fic"), calls));
    std::map<Key, int> expected;
    for (const auto* list : {&connections, &calls})
      for (const TFeeRecord& r : *list) ++expected[{r.startDate, r.dialTime, r.connected}];
    return expected;
  }

  // How often each record is stored across the record files.
  std::map<Key, int> storedRecords() {
    std::map<Key, int> stored;
    for (const auto& entry : std::filesystem::directory_iterator(env.path("Fee"))) {
      if (entry.path().extension() != ".fic") continue;
      for (const StoredFeeRecord& s : ReadFeeFile(entry.path().string())) {
        EXPECT_TRUE(s.readable) << entry.path();
        ++stored[{s.record.startDate, s.record.dialTime, s.record.connected}];
      }
    }
    return stored;
  }
};

TEST_F(SettleKillTest, EveryRecordSurvivesAKilledSettlementExactlyOnce) {
  env.importRegistry(testing::kPricingRegistry);

  // An undisturbed settlement: its result and its duration.
  const auto expected = writePeriod();
  const auto started = Clock::now();
  ASSERT_EQ(waitExit(startSettle()), 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  ASSERT_EQ(storedRecords(), expected);
  ASSERT_EQ(FeeRecordCount(env.path("Fee/ThisMon.fic")), 0u);

  std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
  std::uniform_int_distribution<long long> moment(0, full.count() * 6 / 5);
  const int rounds = killRounds();
  int killedInFlight = 0;
  for (int round = 0; round < rounds; ++round) {
    writePeriod();
    const long long at = moment(random);
    const pid_t pid = startSettle();
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(pid, SIGKILL);
    if (waitExit(pid) == -1) ++killedInFlight;
    // The next start settles what is left.
    ASSERT_EQ(waitExit(startSettle()), 0) << "round " << round << ", killed after " << at << " us";
    ASSERT_EQ(storedRecords(), expected) << "round " << round << ", killed after " << at << " us";
    EXPECT_EQ(FeeRecordCount(env.path("Fee/ThisMon.fic")), 0u) << "round " << round;
  }
  // Kills met running settlements (how many depends on the machine's load,
  // so only a test that never met one is void).
  EXPECT_GT(killedInFlight, 0);
}

}  // namespace
}  // namespace tarrivo::core
