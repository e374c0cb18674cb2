// Dialing for real through the line helper: the simulated line, pppd (a
// fake pppd on PATH), connections shared between processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "connection/ras.h"
#include "fixtures/testenv.h"
#include "platform/paths.h"
#include "platform/ras.h"

namespace tarrivo {
namespace {

using namespace platform;
using namespace std::chrono_literals;

using Event = std::pair<RASCONNSTATE, DWORD>;

// Collects notifications; the dial ends with Connected or an error.
class Recorder {
 public:
  // The callback captures this, so the Recorder must stay alive while the dial can still notify.
  // Each call is locked against the test thread's readers. messagesOk_ and onOtherThread_ stay
  // true only while every call brings WM_RASDIALEVENT from a thread other than the one that built
  // the Recorder. The first error or Connected marks the dial done.
  RasDialFunc notifier() {
    return [this](unsigned msg, RASCONNSTATE state, DWORD error) {
      std::lock_guard lock(m_);
      messagesOk_ = messagesOk_ && msg == WM_RASDIALEVENT;
      onOtherThread_ = onOtherThread_ && std::this_thread::get_id() != caller_;
      events_.emplace_back(state, error);
      if (error != 0 || state == RASCS_Connected) done_ = true;
      cv_.notify_all();
    };
  }
  bool waitDone(std::chrono::milliseconds timeout = 8000ms) {
    std::unique_lock lock(m_);
    // The predicate is checked before sleeping, so an outcome that arrived before the wait is not
    // missed; false means the timeout passed.
    return cv_.wait_for(lock, timeout, [&] { return done_; });
  }
  bool waitCount(std::size_t n, std::chrono::milliseconds timeout = 8000ms) {
    std::unique_lock lock(m_);
    // Catches a dial part-way: waitCount(1) returns once the first state has been reported.
    return cv_.wait_for(lock, timeout, [&] { return events_.size() >= n; });
  }
  std::vector<Event> events() {
    std::lock_guard lock(m_);
    return events_;
  }
  bool messagesOk() {
    std::lock_guard lock(m_);
    return messagesOk_;
  }
  bool onOtherThread() {
    std::lock_guard lock(m_);
    return onOtherThread_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  bool done_ = false;
  bool messagesOk_ = true;
  bool onOtherThread_ = true;
  // Taken when the Recorder is constructed, that is, on the test's own thread.
  std::thread::id caller_ = std::this_thread::get_id();
};

// The events of a dial that passes each state of kRasDialSequence without error.
std::vector<Event> successSequence() {
  std::vector<Event> out;
  for (RASCONNSTATE s : kRasDialSequence) out.emplace_back(s, 0);
  return out;
}

// A process that has ended (a zombie left for a reaper counts as ended).
bool processGone(std::int64_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string all;
  std::getline(stat, all);
  const auto close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() && (all[close + 2] == 'Z' || all[close + 2] == 'X');
}

bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so one that is already true succeeds even with a
  // zero timeout; otherwise it is polled every 10 ms.
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::vector<RASCONNA> connections() {
  std::vector<RASCONNA> out;
  // Leaves room for 100 rows. A nonzero result is recorded as a test failure, and whatever rows
  // were filled are returned anyway.
  DWORD bytes = 100 * RASCONNA::kSize, count = 0;
  EXPECT_EQ(RasEnumConnectionsA(&out, &bytes, &count), 0u);
  return out;
}

struct RunResult {
  int status = -1;
  std::string out;
};

// Runs a program with an argument vector; stdout and stderr together.
RunResult run(const std::vector<std::string>& args) {
  // If the pipe cannot be made, the default result comes back: status -1 and no output.
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child points both stdout and stderr at the pipe's write end and closes the original
    // descriptors, so the parent's read sees end of file once the child's copies are gone.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    // execv takes the path as given, without searching PATH; exit code 127 reports a failed exec.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent's copy of the write end must be closed first, or read would never return 0 and the
  // loop would block forever.
  close(fds[1]);
  RunResult r;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit gives its code, and a signal gives 128 plus the signal number, as shells report
  // it.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // Splits on newlines; a trailing newline adds no empty last line.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    const auto tab = line.find('\t', pos);
    // Empty fields are kept, so "a", two tabs, "b" gives three fields with the middle one empty.
    // When no tab is left, npos minus pos takes the rest of the line.
    out.push_back(line.substr(pos, tab - pos));
    if (tab == std::string::npos) return out;
    pos = tab + 1;
  }
}

class DialTest : public testing::TarrivoTest {
 protected:
  // Every dial in these tests goes through the linesim helper from the build's bin directory, and
  // code page 1252 keeps error texts in English.
  void SetUp() override {
    ::setenv("TARRIVO_LINESIM", (testing::TestEnv::binDir() + "/linesim").c_str(), 1);
    ::setenv("TARRIVO_ACP", "1252", 1);
  }
  void TearDown() override {
    // Nothing a test dialled may outlive it.
    for (const auto& c : connections()) RasHangUpA(c.hrasconn);
  }
  std::string tarrivo() const { return testing::TestEnv::binDir() + "/tarrivo"; }

  // Starts a dial with the Recorder's notifier; the states and the outcome arrive through the
  // notifier, not through the return value.
  HRASCONN dial(const std::string& entry, Recorder& rec) {
    RASDIALPARAMSA params;
    params.szEntryName = entry;
    HRASCONN h = 0;
    EXPECT_EQ(RasDialA("", params, rec.notifier(), &h), 0u);
    EXPECT_NE(h, 0u);
    return h;
  }
};

TEST_F(DialTest, SimulatedLineDialsInOrderCountsTrafficAndHangsUp) {
  // The entry sets the sim line's pace per step in milliseconds, its byte rates per second, the
  // reported speed and both projected addresses.
  env.writeFile("rasphone.pbk",
                "[My ISP]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\nDeviceName=Sim Modem 1\nSimPace=30\n"
                "SimRxRate=20000\nSimTxRate=5000\nSimSpeed=33600\nSimClientIP=10.1.2.3\nSimServerIP=10.1.0.1\n");
  Recorder rec;
  const auto t0 = std::chrono::steady_clock::now();
  const HRASCONN h = dial("My ISP", rec);
  ASSERT_TRUE(rec.waitDone());
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 12 * 30ms);  // one pace per step
  EXPECT_EQ(rec.events(), successSequence());
  EXPECT_TRUE(rec.messagesOk());
  EXPECT_TRUE(rec.onOtherThread());

  const auto conns = connections();
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0].hrasconn, h);
  EXPECT_EQ(conns[0].szEntryName, "My ISP");
  // A sim entry with no DeviceType reports "modem".
  EXPECT_EQ(conns[0].szDeviceType, "modem");
  EXPECT_EQ(conns[0].szDeviceName, "Sim Modem 1");

  RASCONNSTATUSA status;
  ASSERT_EQ(RasGetConnectStatusA(h, &status), 0u);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  EXPECT_EQ(status.dwError, 0u);

  RASPPPIPA ip;
  ASSERT_EQ(RasGetProjectionInfoA(h, RASP_PppIp, &ip), 0u);
  EXPECT_EQ(ip.szIpAddress, "10.1.2.3");
  EXPECT_EQ(ip.szServerIpAddress, "10.1.0.1");
  std::string client, server;
  // With only this one connection up, the projected client address is filled in.
  connection::GetProjectedAddresses(&client, &server);
  EXPECT_EQ(client, "10.1.2.3");

  RAS_STATS a, b;
  ASSERT_EQ(RasGetConnectionStatistics(h, &a), 0u);
  std::this_thread::sleep_for(400ms);
  ASSERT_EQ(RasGetConnectionStatistics(h, &b), 0u);
  EXPECT_EQ(b.dwBps, 33600u);
  // Over the 400 ms sleep, seconds is about 0.4. That means about 8000 bytes received and 2000
  // sent, within 2% of the rate plus 40 bytes, so 440 and 140.
  const double seconds = (b.dwConnectDuration - a.dwConnectDuration) / 1000.0;
  EXPECT_GE(seconds, 0.39);
  EXPECT_NEAR(b.dwBytesRcved - a.dwBytesRcved, 20000 * seconds, 20000 * 0.02 + 40);
  EXPECT_NEAR(b.dwBytesXmited - a.dwBytesXmited, 5000 * seconds, 5000 * 0.02 + 40);
  // The totals start at the moment of connection: after d ms, about 20 × d bytes have arrived.
  EXPECT_NEAR(b.dwBytesRcved, 20000 * b.dwConnectDuration / 1000.0, 40);

  RasConnectionInfo info;
  ASSERT_TRUE(RasGetConnectionInfo(h, &info));
  // The connection is held by a separate helper process, which must still be running while the
  // line is up.
  ASSERT_GT(info.pid, 1);
  EXPECT_FALSE(processGone(info.pid));

  ASSERT_EQ(RasHangUpA(h), 0u);
  EXPECT_TRUE(waitUntil([&] { return processGone(info.pid); }));
  EXPECT_TRUE(connections().empty());
  // Once the helper is gone, the handle no longer resolves.
  EXPECT_EQ(RasGetConnectStatusA(h, &status), RAS_ERROR_INVALID_HANDLE);
  EXPECT_EQ(RasHangUpA(h), 0u);  // already gone: nothing left to do
  // A second program sees no connection either; its status output is the header line only.
  const RunResult other = run({tarrivo(), "ras", "status"});
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.out,
            "name\tstate\tdevice_type\tdevice_name\tclient_ip\tserver_ip\tbytes_received\tbytes_sent\tbps"
            "\tseconds\n");
}

TEST_F(DialTest, BusyLineThenSuccess) {
  env.writeFile("rasphone.pbk", "[Busy]\nDevice=sim\nSimFail=676\nSimPace=20\n");
  Recorder rec;
  dial("Busy", rec);
  ASSERT_TRUE(rec.waitDone());
  // SimFail=676 fails only the first dial. After states 0 to 2 succeed, the error is reported
  // together with the state it interrupted, state 2.
  EXPECT_EQ(rec.events(), (std::vector<Event>{{0, 0}, {1, 0}, {2, 0}, {2, 676}}));
  EXPECT_TRUE(connections().empty());
  std::string text;
  EXPECT_EQ(RasGetErrorStringA(676, &text), 0u);
  EXPECT_EQ(text, "The line is busy.");

  Recorder again;
  // The one-item list is used up, so the next dial of the same entry connects.
  const HRASCONN h = dial("Busy", again);
  ASSERT_TRUE(again.waitDone());
  EXPECT_EQ(again.events(), successSequence());
  EXPECT_EQ(connections().size(), 1u);
  EXPECT_EQ(RasHangUpA(h), 0u);
}

TEST_F(DialTest, FailureListsRunInTurnAndWhereEachCodeShows) {
  // Spaces around list items are accepted, and a 0 item lets that dial succeed. The fifth dial,
  // past the list's end, succeeds too.
  env.writeFile("rasphone.pbk", "[Line]\nDevice=sim\nSimFail=692, 691,0,680\nSimPace=10\n");
  // Each code fails at its own state: 692 while still at state 0, 691 after state 5, 680 after
  // state 2.
  const std::vector<std::vector<Event>> expected = {
      {{0, 0}, {0, 692}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 691}},
      successSequence(),  {{0, 0}, {1, 0}, {2, 0}, {2, 680}},
      successSequence(),
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Recorder rec;
    const HRASCONN h = dial("Line", rec);
    ASSERT_TRUE(rec.waitDone()) << i;
    EXPECT_EQ(rec.events(), expected[i]) << "dial " << i;
    // Failed dials are hung up as well; the result is not checked.
    RasHangUpA(h);
  }
  // A changed list starts counting again.
  env.writeFile("rasphone.pbk", "[Line]\nDevice=sim\nSimFail=679\nSimPace=10\n");
  Recorder rec;
  dial("Line", rec);
  ASSERT_TRUE(rec.waitDone());
  // Only the last event is checked: 679 also ends the dial at state 2.
  EXPECT_EQ(rec.events().back(), (Event{2, 679}));
}

TEST_F(DialTest, SynchronousDialWaitsForTheOutcome) {
  env.writeFile("rasphone.pbk", "[A]\nDevice=sim\nSimPace=5\n[B]\nDevice=sim\nSimPace=5\nSimFail=678\n");
  RASDIALPARAMSA params;
  params.szEntryName = "A";
  HRASCONN h = 0;
  // With no notifier, RasDialA blocks until the dial ends and returns the outcome itself: 0 for A,
  // and for B, whose SimFail is 678, ERROR_NO_ANSWER.
  EXPECT_EQ(RasDialA("", params, nullptr, &h), 0u);
  RASCONNSTATUSA status;
  ASSERT_EQ(RasGetConnectStatusA(h, &status), 0u);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  params.szEntryName = "B";
  HRASCONN g = 0;
  EXPECT_EQ(RasDialA("", params, nullptr, &g), ERROR_NO_ANSWER);
  // The failed dial leaves nothing behind, so only A's connection is listed.
  EXPECT_EQ(connections().size(), 1u);
}

TEST_F(DialTest, OneConnectionPerEntryAndTwoEntriesAtOnce) {
  env.writeFile("rasphone.pbk", "[A]\nDevice=sim\nSimPace=5\n[B]\nDevice=sim\nSimPace=5\n");
  Recorder a, b;
  const HRASCONN ha = dial("A", a);
  ASSERT_TRUE(a.waitDone());
  RASDIALPARAMSA params;
  params.szEntryName = "a";
  HRASCONN again = 0;
  // Entry names match regardless of case, so "a" is A. An entry already connected cannot be
  // dialled again, and the handle stays 0.
  EXPECT_EQ(RasDialA("", params, Recorder().notifier(), &again), ERROR_PORT_NOT_AVAILABLE);
  EXPECT_EQ(again, 0u);
  const HRASCONN hb = dial("B", b);
  ASSERT_TRUE(b.waitDone());
  const auto conns = connections();
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_EQ(conns[0].hrasconn, ha);  // oldest first
  EXPECT_EQ(conns[1].hrasconn, hb);
  // The active connection is the oldest one.
  EXPECT_EQ(connection::GetActiveRasConnection(), ha);
  std::string client = "unchanged";
  // With two connections up, no projected address is written, so the caller's text stays as it
  // was.
  connection::GetProjectedAddresses(&client, nullptr);
  EXPECT_EQ(client, "unchanged");
}

TEST_F(DialTest, DeadHelperLeavesNoGhost) {
  env.writeFile("rasphone.pbk", "[A]\nDevice=sim\nSimPace=5\n");
  Recorder rec;
  const HRASCONN h = dial("A", rec);
  ASSERT_TRUE(rec.waitDone());
  RasConnectionInfo info;
  ASSERT_TRUE(RasGetConnectionInfo(h, &info));
  // SIGKILL gives the helper no chance to clean up. The listing must still drop the connection and
  // its .conn file under the runtime directory.
  ASSERT_EQ(::kill(static_cast<pid_t>(info.pid), SIGKILL), 0);
  ASSERT_TRUE(waitUntil([&] { return processGone(info.pid); }));
  EXPECT_TRUE(connections().empty());
  RASCONNSTATUSA status;
  EXPECT_EQ(RasGetConnectStatusA(h, &status), RAS_ERROR_INVALID_HANDLE);
  EXPECT_FALSE(fileExists(runtimeDir() + "/ras/" + std::to_string(h) + ".conn"));
  // The entry can be dialled again.
  Recorder again;
  dial("A", again);
  ASSERT_TRUE(again.waitDone());
  EXPECT_EQ(again.events().back(), (Event{RASCS_Connected, 0}));
}

TEST_F(DialTest, ProviderDropsTheLine) {
  // SimDropAfter=0.3 makes the sim line end the connection on its own after it connected.
  env.writeFile("rasphone.pbk", "[A]\nDevice=sim\nSimPace=5\nSimDropAfter=0.3\n");
  Recorder rec;
  dial("A", rec);
  ASSERT_TRUE(rec.waitDone());
  EXPECT_EQ(connections().size(), 1u);
  EXPECT_TRUE(waitUntil([] { return connections().empty(); }, 3000ms));
  EXPECT_EQ(rec.events().size(), successSequence().size());  // nothing after Connected
}

TEST_F(DialTest, HangUpWhileDiallingSilencesTheNotifier) {
  // A 200 ms pace leaves time to hang up between the first and second state.
  env.writeFile("rasphone.pbk", "[Slow]\nDevice=sim\nSimPace=200\n");
  Recorder rec;
  const HRASCONN h = dial("Slow", rec);
  ASSERT_TRUE(rec.waitCount(1));
  ASSERT_EQ(RasHangUpA(h), 0u);
  const std::size_t seen = rec.events().size();
  // 300 ms is longer than one pace, so a notifier still running would have added an event by now.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(rec.events().size(), seen);
  // The hang-up reports no error to the notifier either.
  for (const auto& e : rec.events()) EXPECT_EQ(e.second, 0u);
  EXPECT_TRUE(connections().empty());
}

TEST_F(DialTest, HangUpFromAnotherProgramEndsTheDialWithUserDisconnection) {
  env.writeFile("rasphone.pbk", "[Slow]\nDevice=sim\nSimPace=200\n");
  Recorder rec;
  dial("Slow", rec);
  ASSERT_TRUE(rec.waitCount(1));
  // The name is given in lower case; the other program still finds the entry and its dial.
  const RunResult r = run({tarrivo(), "ras", "hangup", "slow"});
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(rec.waitDone());
  // Unlike a hang-up from this process, which silences the notifier, one from another program
  // reaches it as ERROR_USER_DISCONNECTION.
  EXPECT_EQ(rec.events().back().second, ERROR_USER_DISCONNECTION);
  EXPECT_TRUE(connections().empty());
}

TEST_F(DialTest, ConnectionDialledByTheConsoleOutlivesIt) {
  // The console creates the entries, and each --set adds a device setting such as SimPace to the
  // entry.
  RunResult r =
      run({tarrivo(), "ras", "new", "Shared ISP", "--phone", "16300", "--user", "bob", "--password", "pw", "--set",
           "SimPace=20", "--set", "SimRxRate=10000", "--set", "SimTxRate=1000", "--set", "SimSpeed=52000"});
  ASSERT_EQ(r.status, 0) << r.out;
  r = run({tarrivo(), "ras", "new", "Busy", "--set", "SimFail=676", "--set", "SimPace=5"});
  ASSERT_EQ(r.status, 0) << r.out;
  r = run({tarrivo(), "ras", "list"});
  // Standard error comes along: its first line says that NetworkManager
  // (whose profiles would follow) was not reachable here.
  const std::string note = "tarrivo: NetworkManager was not reachable";
  if (r.out.rfind(note, 0) == 0) r.out.erase(0, r.out.find('\n') + 1);
  // The list is a header followed by the names in the order they were created.
  EXPECT_EQ(r.out, "name\nShared ISP\nBusy\n");

  r = run({tarrivo(), "ras", "dial", "Shared ISP"});
  ASSERT_EQ(r.status, 0) << r.out;
  auto out = lines(r.out);
  // The console prints one line per state name of the successful sequence.
  ASSERT_EQ(out.size(), successSequence().size());
  EXPECT_EQ(out.front(), "Opening Port");
  EXPECT_EQ(out.back(), "Connected");

  // The dialler has ended; this process and a third one see the line.
  const auto conns = connections();
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0].szEntryName, "Shared ISP");
  RASCONNSTATUSA status;
  ASSERT_EQ(RasGetConnectStatusA(conns[0].hrasconn, &status), 0u);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  // After more than a second connected, the seconds column reads at least 1, and at 10000 bytes
  // per second at least 10000 bytes have arrived.
  std::this_thread::sleep_for(1100ms);
  r = run({tarrivo(), "ras", "status"});
  ASSERT_EQ(r.status, 0);
  out = lines(r.out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(fields(out[0]).front(), "name") << "one header line";
  out.erase(out.begin());
  const auto f = fields(out[0]);
  // Ten tab-separated columns in the header's order; the device name column is not checked.
  ASSERT_EQ(f.size(), 10u) << out[0];
  EXPECT_EQ(f[0], "Shared ISP");
  EXPECT_EQ(f[1], "Connected");
  EXPECT_EQ(f[2], "modem");
  EXPECT_EQ(f[4], "10.64.0.2");
  EXPECT_EQ(f[5], "10.64.0.1");
  EXPECT_GE(std::stoul(f[6]), 10000u);
  EXPECT_GE(std::stoul(f[7]), 1000u);
  EXPECT_EQ(f[8], "52000");
  EXPECT_GE(std::stoul(f[9]), 1u);

  r = run({tarrivo(), "ras", "dial", "Busy"});
  // A failed dial exits with 1 and prints the error code with its text.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 676: The line is busy."), std::string::npos) << r.out;

  r = run({tarrivo(), "ras", "hangup", "Nobody"});
  EXPECT_EQ(r.status, 3) << "nothing to act on";
  // Without a name, hangup ends the remaining connection and exits with 0.
  r = run({tarrivo(), "ras", "hangup"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(connections().empty());
}

// --- pppd -------------------------------------------------------------------

class PppdTest : public DialTest {
 protected:
  // A fake pppd is placed first on PATH. It records its arguments and pid under TARRIVO_HOME,
  // answers TERM with exit 5, and picks its output and exit code by its second argument, the peer
  // name. The good peer, and any peer not listed, then keeps running the way an established link
  // does. TARRIVO_SYSNET points at the directory that counters() fills.
  void SetUp() override {
    DialTest::SetUp();
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    env.writeFile("fakebin/pppd", R"(#!/bin/sh
echo "$@" > "$TARRIVO_HOME/pppd-args"
echo $$ > "$TARRIVO_HOME/pppd-pid"
trap 'echo "Terminating on signal 15"; echo "Connection terminated."; exit 5' TERM
case "$2" in
  good)
    echo "Using interface ppp7"
    echo "Connect: ppp7 <--> /dev/ttyS0"
    echo "CONNECT 52000"
    echo "CHAP authentication succeeded"
    echo "local  IP address 100.64.1.2"
    echo "remote IP address 100.64.0.1"
    echo "primary   DNS address 100.64.0.53"
    ;;
  badauth)
    echo "Using interface ppp7"
    echo "Connect: ppp7 <--> /dev/ttyS0"
    echo "CHAP authentication failed"
    exit 19 ;;
  busy)
    echo "BUSY"
    echo "Connect script failed"
    exit 8 ;;
  silent)
    exit 16 ;;
  nocarrier)
    echo "Serial connection established."
    echo "NO CARRIER"
    exit 16 ;;
  noright)
    echo "/usr/sbin/pppd: must be root to run pppd, since it is not setuid-root" >&2
    exit 4 ;;
  nodevice)
    echo "Failed to open /dev/ttyS0: Permission denied"
    exit 7 ;;
  unprivileged)
    exit 4 ;;
esac
while :; do sleep 0.05; done
)");
    ::chmod(env.path("fakebin/pppd").c_str(), 0755);
    ::setenv("PATH", (env.path("fakebin") + ":" + oldPath_).c_str(), 1);
    ::setenv("TARRIVO_SYSNET", env.path("sys").c_str(), 1);
    // Each entry names a peer of the fake pppd through Device=pppd:<peer>; only Real sets a
    // DeviceType.
    env.writeFile("rasphone.pbk",
                  "[Real]\nDevice=pppd:good\nDeviceType=PPPoE\n[Auth]\nDevice=pppd:badauth\n"
                  "[Busy]\nDevice=pppd:busy\n[Silent]\nDevice=pppd:silent\n[NoCarrier]\nDevice=pppd:nocarrier\n"
                  "[NoRight]\nDevice=pppd:noright\n[NoDevice]\nDevice=pppd:nodevice\n"
                  "[Unprivileged]\nDevice=pppd:unprivileged\n");
  }
  // The base TearDown hangs up first; then PATH is restored and TARRIVO_SYSNET dropped.
  void TearDown() override {
    DialTest::TearDown();
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("TARRIVO_SYSNET");
  }
  // Writes ppp7's byte counters where TARRIVO_SYSNET now points; the connection statistics are
  // read from these files.
  void counters(int rx, int tx) {
    env.writeFile("sys/ppp7/statistics/rx_bytes", std::to_string(rx) + "\n");
    env.writeFile("sys/ppp7/statistics/tx_bytes", std::to_string(tx) + "\n");
  }
  std::string oldPath_;
};

TEST_F(PppdTest, FollowsPppdToConnectedCountsAndHangsUpBySignal) {
  counters(1000, 200);
  Recorder rec;
  const HRASCONN h = dial("Real", rec);
  ASSERT_TRUE(rec.waitDone());
  // The reported states follow what pppd prints; they are not the sim line's full sequence.
  EXPECT_EQ(rec.events(), (std::vector<Event>{{0, 0},
                                              {1, 0},
                                              {2, 0},
                                              {3, 0},
                                              {4, 0},
                                              {5, 0},
                                              {6, 0},
                                              {10, 0},
                                              {12, 0},
                                              {14, 0},
                                              {18, 0},
                                              {RASCS_Connected, 0}}));
  // The peer from Device=pppd:good is passed as "call good", and nodetach keeps pppd in the
  // foreground under the helper.
  EXPECT_EQ(env.readFile("pppd-args"), "call good nodetach\n");

  RASPPPIPA ip;
  ASSERT_EQ(RasGetProjectionInfoA(h, RASP_PppIp, &ip), 0u);
  // The addresses come from pppd's local and remote IP address lines; the interface name comes
  // from its "Using interface" line.
  EXPECT_EQ(ip.szIpAddress, "100.64.1.2");
  EXPECT_EQ(ip.szServerIpAddress, "100.64.0.1");
  RasConnectionInfo info;
  ASSERT_TRUE(RasGetConnectionInfo(h, &info));
  EXPECT_EQ(info.interfaceName, "ppp7");
  EXPECT_EQ(info.deviceType, "PPPoE");

  RAS_STATS st;
  ASSERT_EQ(RasGetConnectionStatistics(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 1000u);
  EXPECT_EQ(st.dwBytesXmited, 200u);
  // dwBps is the rate from pppd's CONNECT line. The byte counts are read anew on each call, so
  // rewritten counters show at once.
  EXPECT_EQ(st.dwBps, 52000u);
  counters(6000, 900);
  ASSERT_EQ(RasGetConnectionStatistics(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 6000u);
  EXPECT_EQ(st.dwBytesXmited, 900u);

  const std::int64_t pppd = std::stoll(env.readFile("pppd-pid"));
  EXPECT_FALSE(processGone(pppd));
  // Hanging up signals pppd, and both pppd and the helper process must end.
  ASSERT_EQ(RasHangUpA(h), 0u);
  EXPECT_TRUE(waitUntil([&] { return processGone(pppd); }));
  EXPECT_TRUE(waitUntil([&] { return processGone(info.pid); }));
  EXPECT_TRUE(connections().empty());
}

TEST_F(PppdTest, FailuresBecomeRasErrors) {
  // Silent and NoCarrier both exit with 16; only NO CARRIER in the output tells them apart.
  // NoRight and Unprivileged both exit with 4, one with the message and one without.
  const std::pair<const char*, DWORD> cases[] = {
      {"Auth", ERROR_AUTHENTICATION_FAILURE},
      {"Busy", ERROR_LINE_BUSY},
      {"Silent", ERROR_PORT_DISCONNECTED},
      {"NoCarrier", ERROR_NO_CARRIER},
      // The user lacks the right: said as such, not as a dropped port.
      {"NoRight", ERROR_PPPD_NOT_PERMITTED},
      {"NoDevice", ERROR_PPPD_NOT_PERMITTED},
      {"Unprivileged", ERROR_PPPD_NOT_PERMITTED},
  };
  for (const auto& [entry, error] : cases) {
    Recorder rec;
    dial(entry, rec);
    ASSERT_TRUE(rec.waitDone()) << entry;
    EXPECT_EQ(rec.events().back().second, error) << entry;
    EXPECT_TRUE(connections().empty()) << entry;
  }
}

TEST_F(PppdTest, PppdThatCannotBeFoundFailsTheDial) {
  ::setenv("PATH", env.path("empty").c_str(), 1);
  // PATH now holds only an empty directory. A pppd at one of these fixed paths would make the
  // outcome depend on the machine, so the test is skipped there.
  if (fileExists("/usr/sbin/pppd") || fileExists("/sbin/pppd")) GTEST_SKIP() << "a real pppd is installed";
  Recorder rec;
  dial("Real", rec);
  ASSERT_TRUE(rec.waitDone());
  // Any nonzero error will do; no particular code is required.
  EXPECT_NE(rec.events().back().second, 0u);
  EXPECT_TRUE(connections().empty());
}

}  // namespace
}  // namespace tarrivo
