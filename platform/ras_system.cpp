// The process-based dial-up backend: the phone book file, one line helper
// process per connection, state files in the runtime directory.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/ras_internal.h"
#include "platform/system.h"
#include "platform/textutil.h"

namespace tarrivo::platform {
namespace {

using namespace rasimpl;

bool isExecutable(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The line helper: TARRIVO_LINESIM, else in the program directory, else
// beside the running program.
std::string findLineHelper() {
  if (const char* p = std::getenv("TARRIVO_LINESIM"); p && *p) return isExecutable(p) ? std::string(p) : std::string();
  for (const std::string& dir : {programDir(), executableDir()}) {
    std::string path = joinPath(dir, "linesim");
    if (isExecutable(path)) return path;
  }
  return {};
}

// Reads one line with a deadline; false on end of file or time-out.
bool readLine(int fd, std::string* buffer, std::string* line, int timeoutMs) {
  const std::int64_t end = bootMs() + timeoutMs;
  for (;;) {
    const auto nl = buffer->find('\n');
    if (nl != std::string::npos) {
      *line = buffer->substr(0, nl);
      buffer->erase(0, nl + 1);
      return true;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const std::int64_t left = end - bootMs();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char chunk[512];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer->append(chunk, static_cast<std::size_t>(n));
    if (buffer->size() > 65536) return false;  // not a helper talking
  }
}

// One dial in progress in this process.
struct DialContext {
  HRASCONN handle = 0;
  RasDialFunc notifier;
  std::recursive_mutex mutex;  // held while the notifier runs
  bool cancelled = false;
};

class SystemRas final : public RasBackend {
 public:
  DWORD enumEntries(std::string_view phonebook, std::vector<RASENTRYNAMEA>* entries) override {
    const std::string path = phonebookPath(phonebook);
    if (!phonebook.empty() && !fileExists(path)) return ERROR_CANNOT_OPEN_PHONEBOOK;
    for (const auto& e : loadEntries(path)) {
      RASENTRYNAMEA n;
      n.szEntryName = e.name;
      entries->push_back(std::move(n));
    }
    return 0;
  }

  DWORD getEntryProperties(std::string_view phonebook, std::string_view name, RASENTRYA* out) override {
    const auto e = loadEntry(phonebookPath(phonebook), stripBlanks(name));
    if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    out->szLocalPhoneNumber = e->phoneNumber;
    out->szAreaCode = e->areaCode;
    out->dwCountryCode = e->countryCode;
    out->szDeviceType = e->deviceType;
    out->szDeviceName = e->deviceName;
    out->device = e->device;
    out->deviceSettings = e->settings;
    return 0;
  }

  DWORD setEntryProperties(std::string_view phonebook, std::string_view name, const RASENTRYA& entry) override {
    return writeEntry(phonebookPath(phonebook), name, entry);
  }

  DWORD getEntryDialParams(std::string_view phonebook, RASDIALPARAMSA* params, bool* stored) override {
    const std::string path = phonebookPath(phonebook);
    const auto e = loadEntry(path, stripBlanks(params->szEntryName));
    if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    params->szUserName = e->userName;
    params->szPhoneNumber.clear();
    params->szCallbackNumber.clear();
    params->szDomain.clear();
    const auto password = loadPassword(path, e->name);
    params->szPassword = password.value_or(std::string());
    *stored = password.has_value();
    return 0;
  }

  DWORD getEntryUserName(std::string_view phonebook, std::string_view name, std::string* userName) override {
    const auto e = loadEntry(phonebookPath(phonebook), stripBlanks(name));
    if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    *userName = e->userName;
    return 0;
  }

  std::uint64_t entriesVersion() override { return phonebookVersion(); }

  DWORD setEntryDialParams(std::string_view phonebook, const RASDIALPARAMSA& params, bool removePassword) override {
    const std::string path = phonebookPath(phonebook);
    const auto e = loadEntry(path, stripBlanks(params.szEntryName));
    if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    if (const DWORD rc = writeUserName(path, e->name, params.szUserName); rc != 0) return rc;
    const bool ok =
        storePassword(path, e->name, removePassword ? std::nullopt : std::optional<std::string>(params.szPassword));
    return ok ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
  }

  DWORD deleteEntry(std::string_view phonebook, std::string_view name) override {
    return removeEntry(phonebookPath(phonebook), name);
  }

  DWORD dial(std::string_view phonebook, const RASDIALPARAMSA& params, RasDialFunc notifier,
             HRASCONN* handle) override {
    const std::string path = phonebookPath(phonebook);
    const auto entry = loadEntry(path, stripBlanks(params.szEntryName));
    if (!entry) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    const std::string helper = findLineHelper();
    if (helper.empty()) return ERROR_DEVICE_DOES_NOT_EXIST;
    const std::string dir = stateDir();
    if (dir.empty()) return ERROR_UNKNOWN;
    const HRASCONN h = allocateHandle(dir);
    if (h == 0) return ERROR_UNKNOWN;

    // The line takes its settings from the phone book; credentials are not
    // handed on (pppd keeps its own), so nothing secret is in the arguments.
    const std::vector<std::string> args = {helper,        "--statedir", dir,       "--handle", std::to_string(h),
                                           "--phonebook", path,         "--entry", entry->name};
    int fd = -1;
    if (!spawnDetached(args, &fd)) return ERROR_UNKNOWN;

    std::string buffer, line;
    if (!readLine(fd, &buffer, &line, 10000)) {
      close(fd);
      return ERROR_DEVICE_DOES_NOT_EXIST;  // the helper could not start
    }
    if (line.rfind("fail ", 0) == 0) {
      close(fd);
      const DWORD code = static_cast<DWORD>(std::strtoul(line.c_str() + 5, nullptr, 10));
      return code ? code : ERROR_UNKNOWN;
    }
    if (line != "ready") {
      close(fd);
      return ERROR_UNKNOWN;
    }
    auto ctx = std::make_shared<DialContext>();
    ctx->handle = h;
    ctx->notifier = std::move(notifier);
    {
      std::lock_guard lock(mutex_);
      known_.insert(h);
      dials_[h] = ctx;
    }
    std::thread([this, ctx, fd, buffer]() mutable { follow(ctx, fd, std::move(buffer)); }).detach();
    *handle = h;
    return 0;
  }

  DWORD hangUp(HRASCONN h) override {
    std::shared_ptr<DialContext> ctx;
    {
      std::lock_guard lock(mutex_);
      if (auto it = dials_.find(h); it != dials_.end()) ctx = it->second;
    }
    if (ctx) {
      // Waits for a notifier call in progress on another thread; from the
      // notifier itself the lock is already ours.
      std::lock_guard lock(ctx->mutex);
      ctx->cancelled = true;
    }
    const std::string dir = stateDir();
    // Held across the wait: the helper's lock is released only when the
    // helper has ended, even after it removed its files.
    const int lockFd = open(lockFile(dir, h).c_str(), O_RDONLY | O_CLOEXEC);
    LineState s;
    if (lockFd < 0 || !readLiveState(dir, h, &s)) {
      if (lockFd >= 0) close(lockFd);
      return isKnown(h) ? 0 : RAS_ERROR_INVALID_HANDLE;
    }
    remember(h);
    if (s.pid > 1) kill(static_cast<pid_t>(s.pid), SIGTERM);
    // The helper needs a moment to close the line (pppd up to a few seconds).
    if (!waitUntilFree(lockFd, 5000)) {
      if (s.pid > 1) kill(static_cast<pid_t>(s.pid), SIGKILL);
      waitUntilFree(lockFd, 1000);
    }
    close(lockFd);
    LineState ignored;
    readLiveState(dir, h, &ignored);  // clears the files of a killed helper
    return 0;
  }

  DWORD enumConnections(std::vector<RASCONNA>* out) override {
    for (const LineState& s : liveConnections()) {
      remember(s.handle);
      RASCONNA c;
      c.hrasconn = s.handle;
      c.szEntryName = s.entry;
      c.szDeviceType = s.deviceType;
      c.szDeviceName = s.deviceName;
      out->push_back(std::move(c));
    }
    return 0;
  }

  DWORD getConnectStatus(HRASCONN h, RASCONNSTATUSA* status) override {
    LineState s;
    if (!liveState(h, &s)) return RAS_ERROR_INVALID_HANDLE;
    status->rasconnstate = s.state;
    status->dwError = s.error;
    status->szDeviceType = s.deviceType;
    status->szDeviceName = s.deviceName;
    return 0;
  }

  DWORD getProjectionInfo(HRASCONN h, RASPPPIPA* info) override {
    LineState s;
    if (!liveState(h, &s)) return RAS_ERROR_INVALID_HANDLE;
    if (s.state != RASCS_Connected || s.clientIP.empty()) return ERROR_PROJECTION_NOT_COMPLETE;
    info->dwError = 0;
    info->szIpAddress = s.clientIP;
    info->szServerIpAddress = s.serverIP;
    return 0;
  }

  DWORD getConnectionStatistics(HRASCONN h, RAS_STATS* stats) override {
    LineState s;
    if (!liveState(h, &s)) return RAS_ERROR_INVALID_HANDLE;
    *stats = statisticsOf(s);
    return 0;
  }

  bool hasConnectionStatistics() override {
    OSVERSIONINFOA v;
    return GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 5;
  }

  bool getConnectionInfo(HRASCONN h, RasConnectionInfo* info) override {
    LineState s;
    if (!liveState(h, &s)) return false;
    info->handle = h;
    info->entryName = s.entry;
    info->device = s.device;
    info->deviceType = s.deviceType;
    info->deviceName = s.deviceName;
    info->state = s.state;
    info->error = s.error;
    info->clientIP = s.clientIP;
    info->serverIP = s.serverIP;
    info->interfaceName = s.interfaceName;
    info->pid = s.pid;
    info->stats = statisticsOf(s);
    info->connectedSeconds = s.connectedMs > 0 ? static_cast<double>(bootMs() - s.connectedMs) / 1000.0 : 0.0;
    return true;
  }

 private:
  void remember(HRASCONN h) {
    std::lock_guard lock(mutex_);
    known_.insert(h);
  }
  bool isKnown(HRASCONN h) {
    std::lock_guard lock(mutex_);
    return known_.count(h) != 0;
  }

  static bool waitUntilFree(int lockFd, int timeoutMs) {
    const std::int64_t end = bootMs() + timeoutMs;
    for (;;) {
      if (flock(lockFd, LOCK_SH | LOCK_NB) == 0) {
        flock(lockFd, LOCK_UN);
        return true;
      }
      if (bootMs() >= end) return false;
      usleep(5000);
    }
  }

  // Starts the helper in a session of its own, as a grandchild so that it
  // is nobody's child here (a connection outlives its dialler, and nothing
  // is left to reap). *fd receives the read end of the helper's output.
  static bool spawnDetached(const std::vector<std::string>& args, int* fd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed in a threaded program.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
      close(fds[0]);
      close(fds[1]);
      close(null);
      return false;
    }
    if (child == 0) {
      setsid();
      const pid_t grandchild = fork();
      if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
      dup2(null, STDIN_FILENO);
      dup2(fds[1], STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      syscall(SYS_close_range, 3U, ~0U, 0U);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigaction(SIGPIPE, &dfl, nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    close(null);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    *fd = fds[0];
    return true;
  }

  // Runs on a thread of its own: turns the helper's "state" lines into
  // notifier calls until the dial ends.
  void follow(const std::shared_ptr<DialContext>& ctx, int fd, std::string buffer) {
    RASCONNSTATE last = RASCS_OpenPort;
    bool finished = false;
    std::string line;
    while (!finished && readLine(fd, &buffer, &line, -1)) {
      if (line.rfind("state ", 0) != 0) continue;
      char* end = nullptr;
      const auto state = static_cast<RASCONNSTATE>(std::strtoul(line.c_str() + 6, &end, 10));
      const auto error = static_cast<DWORD>(std::strtoul(end, nullptr, 10));
      last = state;
      finished = error != 0 || state == RASCS_Connected;
      deliver(*ctx, state, error);
    }
    close(fd);
    if (!finished) deliver(*ctx, last, ERROR_PORT_DISCONNECTED);  // the helper died mid-dial
    std::lock_guard lock(mutex_);
    dials_.erase(ctx->handle);
  }

  static void deliver(DialContext& ctx, RASCONNSTATE state, DWORD error) {
    std::lock_guard lock(ctx.mutex);
    if (ctx.cancelled || !ctx.notifier) return;
    try {
      ctx.notifier(WM_RASDIALEVENT, state, error);
    } catch (...) {
      // A notifier that throws must not take the process down.
      logError("ras", "dial notification failed: " + currentExceptionText());
    }
  }

  std::mutex mutex_;
  std::set<HRASCONN> known_;
  std::map<HRASCONN, std::shared_ptr<DialContext>> dials_;
};

}  // namespace

RasBackend& systemRasBackend() {
  static SystemRas* backend = new SystemRas;  // never destroyed: dial threads may outlive main()
  return *backend;
}

}  // namespace tarrivo::platform
