/*
 * Starts Chromium on a private profile with a DevTools pipe and hands back this side of that pipe.
 * StartBrowser runs its checks in a fixed order before anything is spawned: the profile must be a
 * private folder of this user (prepareBrowserProfile), no live browser may hold it, and a program
 * must be found. Only then is a socket pair made, both ends moved above descriptor 4, and the
 * child's end passed in as both descriptor 3 and descriptor 4. On success `detail` is empty; on
 * failure it names the profile or the program.
 */
#include "platform/browser.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/process_internal.h"

namespace tarrivo::platform {

namespace {

// The descriptors the browser reads requests from and writes answers to.
constexpr int kPipeIn = 3;
constexpr int kPipeOut = 4;

// Chromium's lock of a profile: a symbolic link "<host>-<pid>".
bool profileHeldByLiveBrowser(const std::string& profile) {
  // readlink does not end the text with a NUL, so only `n` bytes are taken. A missing link gives n
  // <= 0, which counts as not held.
  char target[PATH_MAX];
  const ssize_t n = ::readlink(joinPath(profile, "SingletonLock").c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  const std::string link(target, static_cast<std::size_t>(n));
  const auto dash = link.rfind('-');
  if (dash == std::string::npos) return false;
  char host[256] = {};
  // The pid only means something on this machine, so a lock made by another host never counts as
  // held.
  if (::gethostname(host, sizeof host - 1) != 0 || link.substr(0, dash) != host) return false;
  const std::string pidText = link.substr(dash + 1);
  // At most 9 digits keeps std::stol in range and the value positive.
  if (pidText.empty() || pidText.size() > 9 || pidText.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const pid_t pid = static_cast<pid_t>(std::stol(pidText));
  // EPERM means the process exists but belongs to someone else, which still counts as held.
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// A descriptor number above the child's pipe numbers, close-on-exec.
int highDescriptor(int fd) {
  // Moving both ends above 4 means that placing the child's end at 3 and 4 cannot land on either
  // end of the pair. On fcntl failure the original is closed anyway and -1 comes back.
  if (fd > kPipeOut) return fd;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kPipeOut + 1);
  ::close(fd);
  return high;
}

}  // namespace

std::string browserProgram() {
  const char* env = std::getenv("TARRIVO_BROWSER");
  return detail::findProgram(env && *env ? env : "chromium");
}

std::string browserProfileDir() {
  const std::string data = userProgramDir();
  return data.empty() ? std::string() : joinPath(data, "chromium");
}

bool prepareBrowserProfile(const std::string& dir) {
  if (dir.empty()) return false;
  const auto slash = dir.rfind('/');
  // A failure here is left for mkdir to report.
  if (slash != std::string::npos && slash > 0) makeDirectories(dir.substr(0, slash));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to someone else's folder fails the S_ISDIR
  // check.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // Group or other permission bits on an existing folder are cleared, not refused.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

std::vector<std::string> browserArguments(const BrowserOptions& options, const std::string& profileDir) {
  std::vector<std::string> args;
  if (options.headless) {
    for (const char* a : {"--headless", "--no-sandbox", "--disable-gpu"}) args.emplace_back(a);
  }
  // The browser contacts nothing by itself; DevTools only over the pipe.
  for (const char* a : {"--disable-quic", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync", "--remote-debugging-pipe"})
    args.emplace_back(a);
  args.push_back("--user-data-dir=" + profileDir);
  // The address follows "--" so that it is never taken for a switch.
  if (!options.url.empty()) {
    args.emplace_back("--");
    args.push_back(options.url);
  }
  return args;
}

BrowserStart StartBrowser(const BrowserOptions& options) {
  BrowserStart result;
  const std::string profile = options.profileDir.empty() ? browserProfileDir() : options.profileDir;
  // Until a program is found, any failure reports the profile folder.
  result.detail = profile;
  if (!prepareBrowserProfile(profile)) {
    logWarning("browser", "profile folder " + profile + " is not a private folder of this user");
    result.failure = BrowserFailure::ProfileNotPrivate;
    return result;
  }
  // A second browser on a held profile would hand its pipe to the first
  // one's window and end at once.
  if (profileHeldByLiveBrowser(profile)) {
    logWarning("browser", "another browser holds the profile " + profile);
    result.failure = BrowserFailure::ProfileInUse;
    return result;
  }
  const std::string program = browserProgram();
  if (program.empty()) {
    logWarning("browser", "no chromium program found");
    result.failure = BrowserFailure::NoProgram;
    // NoProgram carries no detail, since there is no program name to give.
    result.detail.clear();
    return result;
  }
  result.detail = program;
  // One stream socket serves both directions of the pipe.
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    result.failure = BrowserFailure::NotRun;
    return result;
  }
  const int ours = highDescriptor(pair[0]);
  const int theirs = highDescriptor(pair[1]);
  if (ours < 0 || theirs < 0) {
    if (ours >= 0) ::close(ours);
    if (theirs >= 0) ::close(theirs);
    result.failure = BrowserFailure::NotRun;
    return result;
  }
  std::vector<std::string> args = browserArguments(options, profile);
  // The program goes in as argv[0].
  args.insert(args.begin(), program);
  detail::SpawnOptions spawnOptions;
  // One socket serves both ends, mapped to both descriptor numbers the browser expects.
  spawnOptions.passFds = {{theirs, kPipeIn}, {theirs, kPipeOut}};
  // Chromium reports every missing desktop service on stderr.
  spawnOptions.quiet = true;
  const pid_t pid = detail::spawn(program, args, spawnOptions);
  ::close(theirs);
  // A pid of 0 is how spawn reports that nothing was started.
  if (pid == 0) {
    ::close(ours);
    logWarning("browser", "could not start " + program);
    result.failure = BrowserFailure::NotRun;
    return result;
  }
  result.fd = ours;
  result.pid = pid;
  result.detail.clear();
  return result;
}

void CloseBrowserPipe(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace tarrivo::platform
