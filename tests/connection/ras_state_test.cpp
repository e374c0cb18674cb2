// Internals of the dial-up stand-in: the traffic model of the simulated
// line, the state file, liveness by the helper's lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures/testenv.h"
#include "platform/paths.h"
#include "platform/ras.h"
#include "platform/ras_internal.h"

namespace tarrivo {
namespace {

using namespace platform;
using namespace platform::rasimpl;

struct TrafficCase {
  SimTraffic traffic;
  std::int64_t elapsedMs;
  std::uint64_t rx, tx;
};

TEST(SimTrafficTest, BytesFollowRatesAndIdleSpells) {
  const TrafficCase cases[] = {
      {{1000, 100, 0, 0}, 0, 0, 0},
      {{1000, 100, 0, 0}, -5, 0, 0},
      {{1000, 100, 0, 0}, 1500, 1500, 150},
      {{1000, 100, 0, 0}, 3600000, 3600000, 360000},
      // 2 s of traffic, then 3 s idle, repeating.
      {{1000, 100, 2, 3}, 1000, 1000, 100},
      {{1000, 100, 2, 3}, 2000, 2000, 200},
      {{1000, 100, 2, 3}, 4999, 2000, 200},  // idle: nothing moves
      {{1000, 100, 2, 3}, 5500, 2500, 250},  // the next busy spell
      {{1000, 100, 2, 3}, 10000, 4000, 400},
      // Idle spells need both settings.
      {{1000, 100, 2, 0}, 10000, 10000, 1000},
      {{1000, 100, 0, 3}, 10000, 10000, 1000},
  };
  for (const auto& c : cases) {
    const auto [rx, tx] = simBytes(c.traffic, c.elapsedMs);
    EXPECT_EQ(rx, c.rx) << c.elapsedMs;
    EXPECT_EQ(tx, c.tx) << c.elapsedMs;
  }
}

class LineStateTest : public testing::TarrivoTest {};

LineState sample(HRASCONN handle) {
  LineState s;
  s.handle = handle;
  s.pid = 4242;
  s.entry = "ISP = with\nnewline";
  s.device = "sim";
  s.deviceType = "modem";
  s.deviceName = "Line";
  s.state = RASCS_Connected;
  s.clientIP = "10.0.0.2";
  s.serverIP = "10.0.0.1";
  s.bps = 57600;
  s.connectedMs = bootMs() - 2000;
  s.traffic = {1000, 500, 0, 0};
  return s;
}

TEST_F(LineStateTest, StateFileRoundTripsAndRejectsGarbage) {
  const LineState s = sample(77);
  LineState back;
  ASSERT_TRUE(parseState(formatState(s), &back));
  EXPECT_EQ(back.handle, 77u);
  EXPECT_EQ(back.entry, "ISP = with newline");  // one line per value
  EXPECT_EQ(back.bps, 57600u);
  EXPECT_EQ(back.traffic.rxRate, 1000u);
  EXPECT_FALSE(parseState("", &back));
  EXPECT_FALSE(parseState("handle=abc\nstate=1\n", &back));
  EXPECT_FALSE(parseState("\x01\x02 garbage", &back));
  ASSERT_TRUE(parseState("handle=5\nstate=banana\nbps=-1\n", &back));  // bad numbers keep defaults
  EXPECT_EQ(back.state, 0u);
  EXPECT_EQ(back.bps, 0u);
}

TEST_F(LineStateTest, OnlyAHeldLockMakesAConnectionLive) {
  const std::string dir = stateDir();
  ASSERT_FALSE(dir.empty());
  const HRASCONN h = allocateHandle(dir);
  ASSERT_TRUE(writeState(dir, sample(h)));

  // State file without lock file, then with a lock nobody holds: both ghosts.
  LineState s;
  EXPECT_FALSE(readLiveState(dir, h, &s));
  EXPECT_FALSE(fileExists(stateFile(dir, h)));
  ASSERT_TRUE(writeState(dir, sample(h)));
  int fd = ::open(lockFile(dir, h).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::vector<RASCONNA> conns;
  DWORD bytes = 10000, count = 9;
  EXPECT_EQ(RasEnumConnectionsA(&conns, &bytes, &count), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(fileExists(stateFile(dir, h)));
  EXPECT_FALSE(fileExists(lockFile(dir, h)));

  // A held lock: the connection is listed with its counters.
  ASSERT_TRUE(writeState(dir, sample(h)));
  fd = ::open(lockFile(dir, h).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_EQ(bytes, 0u);  // what the empty enumeration needed
  bytes = 10000;
  ASSERT_EQ(RasEnumConnectionsA(&conns, &bytes, &count), 0u);
  EXPECT_EQ(bytes, RASCONNA::kSize);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(conns[0].hrasconn, h);
  RAS_STATS st;
  ASSERT_EQ(RasGetConnectionStatistics(h, &st), 0u);
  EXPECT_GE(st.dwConnectDuration, 2000u);
  EXPECT_NEAR(st.dwBytesRcved, st.dwConnectDuration, 2);  // 1000 bytes per second
  EXPECT_EQ(st.dwBps, 57600u);
  ::close(fd);  // the "helper" ends
  EXPECT_EQ(RasGetConnectionStatistics(h, &st), RAS_ERROR_INVALID_HANDLE);
  EXPECT_EQ(RasHangUpA(h), 0u);  // this process saw it: ending it again is no error
  EXPECT_EQ(RasHangUpA(h + 1000), RAS_ERROR_INVALID_HANDLE);
}

// What is kept of a connection between questions is never older than its
// files: a state the helper writes, its end, and the state folder made anew
// after it was removed are seen at the next question.
TEST_F(LineStateTest, EveryChangeOfTheFilesIsSeenAtTheNextQuestion) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first folder" : "folder made anew");
    const std::string dir = stateDir();
    const HRASCONN h = allocateHandle(dir);
    LineState s = sample(h);
    s.state = RASCS_Authenticate;
    s.clientIP.clear();
    ASSERT_TRUE(writeState(dir, s));
    const int fd = ::open(lockFile(dir, h).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    RASCONNSTATUSA status;
    RASPPPIPA ip;
    ASSERT_EQ(RasGetConnectStatusA(h, &status), 0u);
    EXPECT_EQ(status.rasconnstate, static_cast<RASCONNSTATE>(RASCS_Authenticate));
    EXPECT_EQ(RasGetProjectionInfoA(h, RASP_PppIp, &ip), ERROR_PROJECTION_NOT_COMPLETE);

    s.state = RASCS_Connected;
    s.clientIP = "10.0.0.9";
    ASSERT_TRUE(writeState(dir, s));
    ASSERT_EQ(RasGetConnectStatusA(h, &status), 0u);
    EXPECT_EQ(status.rasconnstate, static_cast<RASCONNSTATE>(RASCS_Connected));
    ASSERT_EQ(RasGetProjectionInfoA(h, RASP_PppIp, &ip), 0u);
    EXPECT_EQ(ip.szIpAddress, "10.0.0.9");

    ::close(fd);  // the helper ends without removing its files
    EXPECT_EQ(RasGetConnectStatusA(h, &status), RAS_ERROR_INVALID_HANDLE);
    std::filesystem::remove_all(dir);
  }
}

TEST_F(LineStateTest, HandlesNeverRepeat) {
  const std::string dir = stateDir();
  HRASCONN last = 0;
  for (int i = 0; i < 5; ++i) {
    const HRASCONN h = allocateHandle(dir);
    EXPECT_GT(h, last);
    last = h;
  }
  ::unlink((dir + "/handles.seq").c_str());
  EXPECT_GT(allocateHandle(dir), 0u);
}

TEST_F(LineStateTest, MissingHelperProgramFailsTheDialAtOnce) {
  env.writeFile("rasphone.pbk", "[A]\nDevice=sim\n");
  ::setenv("TARRIVO_LINESIM", env.path("no-such-helper").c_str(), 1);
  RASDIALPARAMSA params;
  params.szEntryName = "A";
  HRASCONN h = 5;
  EXPECT_EQ(RasDialA(
                "", params, [](unsigned, RASCONNSTATE, DWORD) {}, &h),
            ERROR_DEVICE_DOES_NOT_EXIST);
  EXPECT_EQ(h, 0u);
  ::unsetenv("TARRIVO_LINESIM");
}

}  // namespace
}  // namespace tarrivo
