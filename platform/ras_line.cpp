// The line helper: one process per live connection. It holds the
// connection's lock for its whole life, keeps the state file current and
// tells the dialling program each state on its standard output until the
// dial ends. Device "sim" simulates modem and provider; "pppd:<peer>" runs
// and follows pppd.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/filelock.h"
#include "platform/ras_internal.h"
#include "platform/textutil.h"

namespace tarrivo::platform::rasimpl {
namespace {

struct Options {
  std::string stateDir;
  HRASCONN handle = 0;
  std::string phonebook;
  std::string entry;
};

bool parseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--statedir")
      o->stateDir = value;
    else if (key == "--handle")
      o->handle = std::strtoull(value.c_str(), nullptr, 10);
    else if (key == "--phonebook")
      o->phonebook = value;
    else if (key == "--entry")
      o->entry = value;
    else
      return false;
  }
  return !o->stateDir.empty() && o->handle != 0 && !o->phonebook.empty() && !o->entry.empty();
}

// Names the files kept per phone-book entry; entry names compare without case.
std::string entryFileKey(const std::string& phonebook, std::string_view entry) {
  return hashName(phonebook + "\n" + lowered(entry));
}

class Helper {
 public:
  explicit Helper(Options o) : opt_(std::move(o)) {}
  int run();

 private:
  // --- Plumbing.
  void say(const std::string& line);
  void quiet();  // the dial is over: stop talking to the dialler
  bool takeLock();
  void removeFiles();
  // Waits up to `ms` (negative: forever); true when asked to end.
  bool waitForSignal(int ms);
  void report(RASCONNSTATE state);
  // Ends the dial with an error (files are removed first, so the dialler's
  // notifier already finds the connection gone).
  int fail(RASCONNSTATE state, DWORD error);

  // --- Devices.
  int runSim();
  DWORD nextSimFailure();
  int runPppd();
  int endPppd(pid_t pid, RASCONNSTATE state, DWORD error, bool dialling);

  Options opt_;
  PhonebookEntry entry_;
  LineState state_;
  int sigfd_ = -1;
  int lockFd_ = -1;
  int entryLockFd_ = -1;
  bool talking_ = true;
};

void Helper::say(const std::string& line) {
  if (!talking_) return;
  const std::string data = line + "\n";
  std::string_view rest = data;
  while (!rest.empty()) {
    const ssize_t n = write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The dialler is gone; the connection lives on without it.
      quiet();
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Helper::quiet() {
  talking_ = false;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
}

bool Helper::takeLock() {
  // The lock file appears under its name already locked, so no reader can
  // mistake a starting helper for a dead one.
  std::string tmp = lockFile(opt_.stateDir, opt_.handle) + ".XXXXXX";
  lockFd_ = mkostemp(tmp.data(), O_CLOEXEC);
  if (lockFd_ < 0) return false;
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0 ||
      rename(tmp.c_str(), lockFile(opt_.stateDir, opt_.handle).c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

void Helper::removeFiles() {
  // The entry is free again before anyone can learn that this line ended,
  // so a redial right after an error or a hang-up finds it free.
  if (entryLockFd_ >= 0) {
    close(entryLockFd_);
    entryLockFd_ = -1;
  }
  unlink(stateFile(opt_.stateDir, opt_.handle).c_str());
  unlink(lockFile(opt_.stateDir, opt_.handle).c_str());
}

bool Helper::waitForSignal(int ms) {
  pollfd p{sigfd_, POLLIN, 0};
  const std::int64_t end = bootMs() + (ms < 0 ? 0 : ms);
  for (;;) {
    int timeout = -1;
    if (ms >= 0) {
      const std::int64_t left = end - bootMs();
      if (left <= 0) return false;
      timeout = static_cast<int>(left);
    }
    const int r = poll(&p, 1, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0) {
      signalfd_siginfo info{};
      if (read(sigfd_, &info, sizeof info) > 0) return true;
    }
    if (r == 0) return false;
  }
}

void Helper::report(RASCONNSTATE state) {
  state_.state = state;
  state_.error = 0;
  writeState(opt_.stateDir, state_);
  say("state " + std::to_string(state) + " 0");
}

int Helper::fail(RASCONNSTATE state, DWORD error) {
  removeFiles();
  say("state " + std::to_string(state) + " " + std::to_string(error));
  return 1;
}

// --- Simulated line -------------------------------------------------------

double numberSetting(const PhonebookEntry& e, std::string_view key, double def, double lo, double hi) {
  const std::string text = setting(e, key);
  if (text.empty()) return def;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return def;
  return v;
}

std::string ipSetting(const PhonebookEntry& e, std::string_view key, const char* def) {
  std::string text = setting(e, key);
  in_addr a{};
  if (text.empty() || inet_pton(AF_INET, text.c_str(), &a) != 1) return def;
  return text;
}

// The state at which a failure shows, as a real line would show it.
RASCONNSTATE failureState(DWORD error) {
  switch (error) {
    case ERROR_PORT_OR_DEVICE:
    case ERROR_PORT_NOT_AVAILABLE:
    case ERROR_DEVICE_DOES_NOT_EXIST:
      return RASCS_OpenPort;
    case ERROR_AUTHENTICATION_FAILURE:
    case ERROR_PORT_DISCONNECTED:
    case ERROR_DISCONNECTION:
    case ERROR_REMOTE_DISCONNECTION:
      return RASCS_Authenticate;
    case ERROR_PPP_TIMEOUT:
    case ERROR_CANNOT_PROJECT_CLIENT:
      return RASCS_AuthProject;
    default:
      return RASCS_ConnectDevice;  // busy, no answer, no carrier, no dial tone, ...
  }
}

// SimFail lists the outcome of successive dials ("676,676": two busy
// dials, then success). The count of dials is kept per entry in the
// runtime directory and starts again when the list changes.
DWORD Helper::nextSimFailure() {
  const std::string list = setting(entry_, "SimFail");
  std::vector<DWORD> codes;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(pos, comma - pos);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    char* end = nullptr;
    const unsigned long v = std::strtoul(item.c_str(), &end, 10);
    codes.push_back(!item.empty() && end && *end == '\0' && v < 100000 ? static_cast<DWORD>(v) : 0);
    pos = comma + 1;
  }
  const std::string file = opt_.stateDir + "/sim-" + entryFileKey(opt_.phonebook, entry_.name) + ".dials";
  const int fd = openLocked(file);
  if (fd < 0) return 0;
  std::string text(4096, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::uint64_t count = 0;
  const auto nl = text.find('\n');
  if (nl != std::string::npos && text.substr(0, nl) == list) count = std::strtoull(text.c_str() + nl + 1, nullptr, 10);
  const std::string out = list + "\n" + std::to_string(count + 1) + "\n";
  if (ftruncate(fd, 0) == 0) {
    [[maybe_unused]] auto w = pwrite(fd, out.data(), out.size(), 0);
  }
  close(fd);
  return count < codes.size() ? codes[count] : 0;
}

int Helper::runSim() {
  const int pace = static_cast<int>(numberSetting(entry_, "SimPace", 250, 0, 60000));
  const DWORD failure = nextSimFailure();
  const RASCONNSTATE failAt = failureState(failure);
  for (RASCONNSTATE st : kRasDialSequence) {
    if (st == RASCS_Connected) break;
    report(st);
    if (waitForSignal(pace)) return fail(st, ERROR_USER_DISCONNECTION);
    if (failure != 0 && st == failAt) return fail(st, failure);
  }
  state_.clientIP = ipSetting(entry_, "SimClientIP", "10.64.0.2");
  state_.serverIP = ipSetting(entry_, "SimServerIP", "10.64.0.1");
  state_.bps = static_cast<DWORD>(numberSetting(entry_, "SimSpeed", 57600, 0, 4294967295.0));
  state_.traffic.rxRate = static_cast<std::uint64_t>(numberSetting(entry_, "SimRxRate", 4000, 0, 1e12));
  state_.traffic.txRate = static_cast<std::uint64_t>(numberSetting(entry_, "SimTxRate", 800, 0, 1e12));
  state_.traffic.idleEvery = static_cast<std::uint64_t>(numberSetting(entry_, "SimIdleEvery", 0, 0, 1e9));
  state_.traffic.idleFor = static_cast<std::uint64_t>(numberSetting(entry_, "SimIdleFor", 0, 0, 1e9));
  state_.connectedMs = bootMs();
  report(RASCS_Connected);
  quiet();

  const double dropAfter = numberSetting(entry_, "SimDropAfter", 0, 0, 1e9);
  const int waitMs = dropAfter > 0 ? static_cast<int>(std::min(dropAfter * 1000.0, 2e9)) : -1;
  waitForSignal(waitMs);  // hung up, or the provider drops the line
  removeFiles();
  return 0;
}

// --- pppd -----------------------------------------------------------------

struct PppdFailure {
  const char* text;
  DWORD error;
};

// Output of pppd (and of the chat script it runs) that names why a dial failed.
constexpr PppdFailure kPppdFailures[] = {
    // A missing right first: the fix is the user's group or root's peer
    // file, not the modem.
    {"Permission denied", ERROR_PPPD_NOT_PERMITTED},
    {"must be root", ERROR_PPPD_NOT_PERMITTED},
    {"not setuid-root", ERROR_PPPD_NOT_PERMITTED},
    {"not authorized", ERROR_PPPD_NOT_PERMITTED},
    {"authentication failed", ERROR_AUTHENTICATION_FAILURE},
    {"BUSY", ERROR_LINE_BUSY},
    {"NO CARRIER", ERROR_NO_CARRIER},
    {"NO DIALTONE", ERROR_NO_DIALTONE},
    {"NO DIAL TONE", ERROR_NO_DIALTONE},
    {"NO ANSWER", ERROR_NO_ANSWER},
    {"VOICE", ERROR_VOICE_ANSWER},
    {"timeout sending Config-Requests", ERROR_PPP_TIMEOUT},
    {"Modem hangup", ERROR_PORT_DISCONNECTED},
    {"Failed to open", ERROR_PORT_NOT_AVAILABLE},
    {"Device or resource busy", ERROR_PORT_NOT_AVAILABLE},
    {"Couldn't open", ERROR_PORT_NOT_AVAILABLE},
    {"Can't open", ERROR_PORT_NOT_AVAILABLE},
    {"Connect script failed", ERROR_NO_ANSWER},
};

// pppd's exit status when the output named no reason.
DWORD errorOfExitStatus(int status) {
  switch (status) {
    case 6:  // serial port lock failed
    case 7:  // serial port open failed
      return ERROR_PORT_NOT_AVAILABLE;
    case 8:  // connect script failed
      return ERROR_NO_ANSWER;
    case 10:  // PPP negotiation failed
      return ERROR_PPP_TIMEOUT;
    case 11:  // the peer failed to authenticate itself
    case 19:  // we failed to authenticate ourselves
      return ERROR_AUTHENTICATION_FAILURE;
    case 16:  // modem hangup
      return ERROR_PORT_DISCONNECTED;
    case 4:  // not privileged: not in the dip group, or a peer file not root's
      return ERROR_PPPD_NOT_PERMITTED;
    case 1:
    case 2:
    case 3:  // fatal error, bad options, no PPP in the kernel
      return ERROR_PORT_OR_DEVICE;
    default:
      return ERROR_PORT_DISCONNECTED;
  }
}

std::string wordAfter(const std::string& line, std::string_view marker) {
  const auto at = line.find(marker);
  if (at == std::string::npos) return {};
  std::size_t p = at + marker.size();
  while (p < line.size() && line[p] == ' ') ++p;
  std::size_t e = p;
  while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '\r') ++e;
  return line.substr(p, e - p);
}

bool isInterfaceName(const std::string& s) {
  if (s.size() < 4 || s.size() > 15 || s.compare(0, 3, "ppp") != 0) return false;
  for (std::size_t i = 3; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

bool isIPv4(const std::string& s) {
  in_addr a{};
  return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

pid_t startPppd(const std::string& peer, int* outFd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Found on PATH first (so a test can put its own there), else where
  // Debian installs it.
  std::vector<std::string> candidates = {"pppd", "/usr/sbin/pppd", "/sbin/pppd"};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    if (null >= 0) close(null);
    return -1;
  }
  if (pid == 0) {
    // pppd must not outlive its helper, or the line would stay up unseen.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    if (null >= 0) dup2(null, STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    const char* argv[] = {"pppd", "call", peer.c_str(), "nodetach", nullptr};
    for (const auto& c : candidates) {
      if (c.find('/') == std::string::npos)
        execvp(c.c_str(), const_cast<char* const*>(argv));
      else
        execv(c.c_str(), const_cast<char* const*>(argv));
    }
    _exit(127);
  }
  close(fds[1]);
  if (null >= 0) close(null);
  *outFd = fds[0];
  return pid;
}

int Helper::endPppd(pid_t pid, RASCONNSTATE state, DWORD error, bool dialling) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    // pppd needs a moment to close the link properly; then it is made to go.
    const std::int64_t end = bootMs() + 3000;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (bootMs() >= end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(20000);
    }
  }
  if (dialling) return fail(state, error);
  removeFiles();
  return 0;
}

int Helper::runPppd() {
  const std::string peer = pppdPeer(entry_.device);
  report(RASCS_OpenPort);
  int fd = -1;
  const pid_t pid = startPppd(peer, &fd);
  if (pid < 0) return fail(RASCS_OpenPort, ERROR_PORT_OR_DEVICE);
  report(RASCS_PortOpened);
  report(RASCS_ConnectDevice);

  bool connected = false;
  DWORD seenFailure = 0;
  std::string buffer;
  RASCONNSTATE reached = RASCS_ConnectDevice;
  auto advance = [&](RASCONNSTATE st) {
    if (connected || st <= reached) return;
    reached = st;
    report(st);
  };
  auto handleLine = [&](const std::string& line) {
    if (line.find("Using interface") != std::string::npos) {
      const std::string name = wordAfter(line, "Using interface");
      if (isInterfaceName(name)) state_.interfaceName = name;
    }
    if (line.find("CONNECT") != std::string::npos) {
      const std::string speed = wordAfter(line, "CONNECT");
      const unsigned long v = std::strtoul(speed.c_str(), nullptr, 10);
      if (v > 0 && v < 4294967295UL) state_.bps = static_cast<DWORD>(v);
    }
    if (line.find("Serial connection established") != std::string::npos) advance(RASCS_DeviceConnected);
    if (line.find("Connect:") != std::string::npos && line.find("<-->") != std::string::npos) {
      const std::string name = wordAfter(line, "Connect:");
      if (isInterfaceName(name)) state_.interfaceName = name;
      advance(RASCS_DeviceConnected);
      advance(RASCS_AllDevicesConnected);
      advance(RASCS_Authenticate);
    }
    if (line.find("authentication succeeded") != std::string::npos) {
      advance(RASCS_AuthNotify);
      advance(RASCS_AuthProject);
      advance(RASCS_AuthAck);
      advance(RASCS_Authenticated);
    }
    if (line.find("local  IP address") != std::string::npos || line.find("local IP address") != std::string::npos) {
      const std::string ip = wordAfter(line, "IP address");
      if (isIPv4(ip)) state_.clientIP = ip;
      advance(RASCS_AuthProject);
    }
    if (line.find("remote IP address") != std::string::npos) {
      const std::string ip = wordAfter(line, "IP address");
      if (isIPv4(ip)) state_.serverIP = ip;
      advance(RASCS_AuthProject);
    }
    if (!connected) {
      for (const auto& f : kPppdFailures)
        if (line.find(f.text) != std::string::npos && seenFailure == 0) seenFailure = f.error;
    }
    if (!connected && !state_.clientIP.empty() && !state_.serverIP.empty()) {
      advance(RASCS_Projected);
      connected = true;
      state_.connectedMs = bootMs();
      report(RASCS_Connected);
      quiet();
    } else if (connected) {
      writeState(opt_.stateDir, state_);  // a changed interface or speed
    }
  };

  pollfd p[2] = {{sigfd_, POLLIN, 0}, {fd, POLLIN, 0}};
  bool open = true;
  int status = 0;
  for (;;) {
    const int r = poll(p, open ? 2 : 1, 200);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && (p[0].revents & POLLIN)) {
      signalfd_siginfo info{};
      [[maybe_unused]] auto n = read(sigfd_, &info, sizeof info);
      if (fd >= 0) close(fd);
      return endPppd(pid, reached, ERROR_USER_DISCONNECTION, !connected);
    }
    if (open && r > 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char chunk[4096];
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n > 0) {
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
          handleLine(buffer.substr(0, nl));
          buffer.erase(0, nl + 1);
        }
        if (buffer.size() > 65536) buffer.clear();  // no line is that long
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
      }
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // What pppd wrote just before it ended may still be in the pipe.
      if (open) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        char chunk[4096];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0 && buffer.size() < 65536)
          buffer.append(chunk, static_cast<std::size_t>(n));
      }
      std::size_t nl;
      while ((nl = buffer.find('\n')) != std::string::npos) {
        handleLine(buffer.substr(0, nl));
        buffer.erase(0, nl + 1);
      }
      if (!buffer.empty()) handleLine(buffer);
      if (fd >= 0) close(fd);
      if (connected) {
        removeFiles();
        return 0;
      }
      DWORD error = seenFailure;
      if (error == 0) error = errorOfExitStatus(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
      return fail(reached, error);
    }
  }
  if (fd >= 0) close(fd);
  return endPppd(pid, reached, ERROR_PORT_DISCONNECTED, !connected);
}

int Helper::run() {
  // The helper answers to SIGTERM/SIGINT through a signal descriptor, and
  // the dialler's terminal going away must not end the connection.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  sigfd_ = signalfd(-1, &set, SFD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  if (sigfd_ < 0) {
    say("fail " + std::to_string(ERROR_UNKNOWN));
    return 1;
  }
  if (!takeLock()) {
    say("fail " + std::to_string(ERROR_PORT_NOT_AVAILABLE));
    return 1;
  }
  auto entry = loadEntry(opt_.phonebook, opt_.entry);
  if (!entry) {
    removeFiles();
    say("fail " + std::to_string(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    return 1;
  }
  entry_ = std::move(*entry);
  // One line per entry at a time, as one modem per entry.
  const std::string entryLock = opt_.stateDir + "/entry-" + entryFileKey(opt_.phonebook, entry_.name) + ".lock";
  entryLockFd_ = open(entryLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (entryLockFd_ < 0 || flock(entryLockFd_, LOCK_EX | LOCK_NB) != 0) {
    removeFiles();
    say("fail " + std::to_string(ERROR_PORT_NOT_AVAILABLE));
    return 1;
  }

  state_.handle = opt_.handle;
  state_.pid = getpid();
  state_.entry = entry_.name;
  state_.phonebook = opt_.phonebook;
  state_.device = entry_.device;
  state_.deviceType = entry_.deviceType;
  state_.deviceName = entry_.deviceName;
  state_.startedMs = bootMs();
  state_.state = RASCS_OpenPort;
  if (!writeState(opt_.stateDir, state_)) {
    removeFiles();
    say("fail " + std::to_string(ERROR_UNKNOWN));
    return 1;
  }
  say("ready");
  return entry_.device == "sim" ? runSim() : runPppd();
}

}  // namespace

int runLineHelper(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "linesim: the line helper of the dial-up stand-in; it is started by the programs\n"
                 "usage: linesim --statedir DIR --handle N --phonebook FILE --entry NAME\n");
    return 2;
  }
  return Helper(std::move(o)).run();
}

}  // namespace tarrivo::platform::rasimpl
