#include "platform/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::platform {
namespace {

// Settings of the log (environment only; nothing stored).
constexpr const char* kLogPathVariable = "TARRIVO_LOG";
constexpr const char* kLogLevelVariable = "TARRIVO_LOG_LEVEL";
constexpr const char* kStateHomeVariable = "XDG_STATE_HOME";
constexpr std::string_view kLogFileName = "tarrivo.log";
// A single message longer than this is cut; a runaway text must not push
// everything else out of the bounded file.
constexpr std::size_t kMaxMessageBytes = 4096;

LogLevel threshold() {
  const char* v = std::getenv(kLogLevelVariable);
  if (!v) return LogLevel::kInfo;
  const std::string level = lowered(v);
  if (level == "debug") return LogLevel::kDebug;
  if (level == "warning" || level == "warn") return LogLevel::kWarning;
  if (level == "error") return LogLevel::kError;
  return LogLevel::kInfo;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug:
      return "DEBUG";
    case LogLevel::kInfo:
      return "INFO ";
    case LogLevel::kWarning:
      return "WARN ";
    case LogLevel::kError:
      return "ERROR";
  }
  return "?    ";
}

const std::string& programName() {
  static const std::string name = [] {
    char buf[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string("?");
    const std::string_view path(buf, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  }();
  return name;
}

// Control characters would let a message forge further lines.
void appendOneLine(std::string& out, std::string_view text, std::size_t limit) {
  std::size_t taken = 0;
  for (char c : text) {
    if (taken++ >= limit) {
      out += "...";
      break;
    }
    const auto b = static_cast<unsigned char>(c);
    out += (b < 0x20 || b == 0x7F) ? ' ' : c;
  }
}

std::string timestamp() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
  return buf;
}

int openLog(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Moves a full log aside. Several processes may find it full at once: the
// lock and the inode check let only the first one move it.
int rotateIfFull(const std::string& path, int fd, std::size_t adding) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) + adding <= kLogMaxBytes) return fd;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat now {};
  if (stat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev &&
      static_cast<std::uint64_t>(now.st_size) + adding > kLogMaxBytes)
    std::rename(path.c_str(), (path + ".1").c_str());
  close(fd);  // drops the lock
  return openLog(path);
}

// A folder for the log made on demand: the state folder and its missing
// parents, private as the user's data folders are.
void makeLogFolder(const std::string& file) {
  const std::string folder = file.substr(0, file.rfind('/'));
  for (std::size_t pos = 1; pos <= folder.size(); ++pos)
    if (pos == folder.size() || folder[pos] == '/') mkdir(folder.substr(0, pos).c_str(), 0700);
}

struct LogFile {
  std::string path;         // "" when logging is off
  bool makeFolder = false;  // the default place of an installed copy
};

LogFile chosenLogFile() {
  if (const char* p = std::getenv(kLogPathVariable); p && *p) {
    if (equalsNoCase(p, "off")) return {};
    return {resolvePath(p)};
  }
  LogPlace place;
  place.installed = installedCopy();
  if (place.installed) {
    if (const char* state = std::getenv(kStateHomeVariable)) place.stateHome = state;
    place.home = userHomeDir();
  }
  // An installed copy asks for its program directory only when it has to.
  if (!place.installed || (place.home.empty() && (place.stateHome.empty() || place.stateHome[0] != '/')))
    place.programDir = programDir();
  return {defaultLogFile(place), place.installed && place.programDir.empty()};
}

}  // namespace

std::string defaultLogFile(const LogPlace& place) {
  if (place.installed) {
    if (!place.stateHome.empty() && place.stateHome[0] == '/')
      return joinPath(joinPath(place.stateHome, "tarrivo"), kLogFileName);
    if (!place.home.empty()) return joinPath(joinPath(place.home, ".local/state/tarrivo"), kLogFileName);
  }
  return joinPath(place.programDir, kLogFileName);
}

std::string logFilePath() { return chosenLogFile().path; }

std::string currentExceptionText() {
  try {
    if (const std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
  return "no exception";
}

void logMessage(LogLevel level, std::string_view area, std::string_view text) {
  try {
    if (level < threshold()) return;
    const LogFile file = chosenLogFile();
    const std::string& path = file.path;
    if (path.empty()) return;
    std::string line = timestamp();
    line += ' ';
    line += levelName(level);
    line += ' ';
    line += programName();
    line += '[' + std::to_string(getpid()) + "] ";
    appendOneLine(line, area, 64);
    line += ": ";
    appendOneLine(line, text, kMaxMessageBytes);
    line += '\n';

    // Threads of one process take turns; processes rely on O_APPEND, which
    // keeps each single write of a line whole.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    int fd = openLog(path);
    if (fd < 0 && errno == ENOENT && file.makeFolder) {
      makeLogFolder(path);
      fd = openLog(path);
    }
    if (fd < 0) return;
    fd = rotateIfFull(path, fd, line.size());
    if (fd < 0) return;
    writeAll(fd, line);
    close(fd);
  } catch (...) {
    // Out of memory while logging: the message is lost, the caller goes on.
  }
}

}  // namespace tarrivo::platform
