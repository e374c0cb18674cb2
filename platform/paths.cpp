#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/textutil.h"

namespace tarrivo::platform {
namespace {

std::string slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// FNV-1a: a short, stable name for a program directory.
std::string shortHash(std::string_view text) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%012llx", static_cast<unsigned long long>(fnv1a(text) & 0xFFFFFFFFFFFFULL));
  return buf;
}

// The program directory's identity for names derived from it: its device and
// inode, so that every spelling of it ("<dir>/.", a link) gives one name.
std::string directoryIdentity(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return dir;
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// Accepts an existing `dir` only when it is a real directory of this user
// that nobody else can write to: sockets, locks and connection state live
// there. Loosened permissions of our own directory are tightened again.
bool isPrivateDirectory(const std::string& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 0077) != 0 && chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

// Creates `dir` 0700 when missing; then as isPrivateDirectory.
bool privateDirectory(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return isPrivateDirectory(dir);
}

}  // namespace

std::string userHomeDir() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return withoutTrailingSlash(home);
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
    return withoutTrailingSlash(found->pw_dir);
  return {};
}

namespace {

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache. No other user can
// create anything in it, unlike /tmp.
std::string userCacheDir() {
  if (const char* c = std::getenv("XDG_CACHE_HOME"); c && c[0] == '/') return withoutTrailingSlash(c);
  const std::string h = userHomeDir();
  return h.empty() ? std::string() : joinPath(h, ".cache");
}

// Where the runtime directory goes when its usual place is not ours: below
// the user's cache folder. The host is part of the name because a home
// folder may be shared by several machines, whose programs must not meet.
std::string fallbackRuntimeDir(const std::string& home) {
  const std::string cache = userCacheDir();
  if (cache.empty()) return {};
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return joinPath(cache, "tarrivo") + "/run-" + shortHash(std::string(host) + '\n' + directoryIdentity(home));
}

bool makeFallbackRuntimeDir(const std::string& dir) {
  const std::string parent = dir.substr(0, dir.rfind('/'));
  mkdir(parent.substr(0, parent.rfind('/')).c_str(), 0700);  // the cache folder itself, when missing
  return privateDirectory(parent) && privateDirectory(dir);
}

// Each complaint about a runtime directory once per process: the directory
// is looked up for every lock.
void complainOnce(LogLevel level, const std::string& text) {
  static std::mutex mutex;
  static std::set<std::string> said;
  {
    std::lock_guard lock(mutex);
    if (!said.insert(text).second) return;
  }
  logMessage(level, "runtime", text);
}

// A runtime directory whose usual place is taken (by another user, or by a
// link): the fallback, or "" when there is none.
std::string runtimeDirInstead(const std::string& taken, const std::string& fallback) {
  if (!fallback.empty() && makeFallbackRuntimeDir(fallback)) {
    complainOnce(LogLevel::kWarning, taken + " is not a private directory of this user; using " + fallback);
    return fallback;
  }
  complainOnce(LogLevel::kError,
               taken + " is not a private directory of this user and " +
                   (fallback.empty() ? std::string("no home folder is known") : fallback + " cannot be made") +
                   ": locks, window messages and connection state are unavailable");
  return {};
}

// The entry of `dir` whose name equals `name` without regard to ASCII case;
// the first such name in byte order, so that every spelling leads to the
// same entry even where several exist. nullopt when `dir` cannot be listed.
std::optional<std::string> entryNoCase(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string_view candidate(e->d_name);
    if (equalsNoCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  closedir(d);
  return best;
}

// `path` (already with "/" separators) below `base`, each existing component
// spelled as it is on disk. Components from the first missing one on keep
// the spelling given, so new files and folders get that spelling.
std::string resolveNoCase(const std::string& base, std::string path) {
  std::string dir = base;
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) {
      const std::string_view part = std::string_view(path).substr(pos, end - pos);
      const auto found = entryNoCase(dir, part);
      if (found && found->empty()) break;  // nothing below a missing entry exists
      // ASCII folding keeps the length, so the name is replaced in place.
      if (found) path.replace(pos, part.size(), *found);
      dir = joinPath(dir, std::string_view(path).substr(pos, end - pos));
    }
    pos = end + 1;
  }
  return joinPath(base, path);
}

}  // namespace

// The executable never changes while the process runs.
const std::string& executablePath() {
  static const std::string path = [] {
    std::string buf(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    buf.resize(static_cast<std::size_t>(n));
    return buf;
  }();
  return path;
}

const std::string& executableDir() {
  static const std::string dir = [] {
    const std::string& exe = executablePath();
    const auto slash = exe.rfind('/');
    if (slash == std::string::npos) return std::string(".");
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
  }();
  return dir;
}

namespace {

// How the running programs are laid out: beside their data (a build folder,
// an unpacked copy), or installed with the data per user.
struct InstallLayout {
  bool perUser = false;
  std::string shipped;  // the shipped data; "" when there is none
};

// The first line of a small file, without surrounding blanks.
bool readFirstLine(const std::string& path, std::string* line) {
  std::string text;
  if (!readWholeFile(path, &text)) return false;
  *line = std::string(stripSpace(std::string_view(text).substr(0, text.find_first_of("\r\n"))));
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

InstallLayout findInstallLayout() {
  InstallLayout layout;
  const std::string& programs = executableDir();
  std::string named;
  if (readFirstLine(joinPath(programs, kInstallNote), &named)) {
    layout.perUser = true;
  } else if (access(programs.c_str(), W_OK) != 0) {
    layout.perUser = true;
    named = "../../share/tarrivo";
  }
  if (!named.empty()) {
    const std::string path = named[0] == '/' ? named : joinPath(programs, named);
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) && isDirectory(real)) layout.shipped = real;
  }
  return layout;
}

// Decided once: the programs' folder does not move while they run.
const InstallLayout& installLayout() {
  static const InstallLayout layout = findInstallLayout();
  return layout;
}

// Creates `dir` and its missing parents 0700, as the user's data folders
// are made; an existing `dir` of this user is made private again: it holds
// the registry store and the records.
bool makeUserProgramDir(const std::string& dir) {
  for (std::size_t pos = 1; pos < dir.size(); ++pos) {
    if (dir[pos] == '/') mkdir(dir.substr(0, pos).c_str(), 0700);
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid == geteuid() && (st.st_mode & 0077) != 0) chmod(dir.c_str(), 0700);
  return true;
}

// A new file `target` with `data`, unless one appeared meanwhile (another
// program filling the folder at the same moment): the file is written
// unnamed and linked in, and a link never replaces what stands there.
bool createMissingFile(const std::string& target, const std::string& data, mode_t mode) {
  const std::string folder = target.substr(0, target.rfind('/'));
  int fd = open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
  std::string temporary;
  if (fd < 0) {
    // A file system without unnamed files: a name of this call's own.
    static std::atomic<unsigned> serial{0};
    temporary = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
  }
  bool ok = writeAll(fd, data);
  if (ok) {
    const int linked = temporary.empty() ? linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), AT_FDCWD,
                                                  target.c_str(), AT_SYMLINK_FOLLOW)
                                         : link(temporary.c_str(), target.c_str());
    ok = linked == 0 || errno == EEXIST;
  }
  close(fd);
  if (!temporary.empty()) unlink(temporary.c_str());
  return ok;
}

bool copyMissing(const std::string& from, const std::string& to, int depth) {
  DIR* d = opendir(from.c_str());
  if (!d) return false;
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  bool ok = true;
  for (const std::string& name : names) {
    const std::string source = joinPath(from, name);
    const std::string target = resolveNoCase(to, name);
    struct stat st {};
    if (stat(source.c_str(), &st) != 0) {
      ok = false;
      continue;
    }
    struct stat there {};
    const bool exists = lstat(target.c_str(), &there) == 0;
    if (S_ISDIR(st.st_mode)) {
      if (depth >= 16) continue;  // deeper than any shipped folder: a loop of links
      if (!exists && mkdir(target.c_str(), (st.st_mode & 0777) | 0700) != 0 && errno != EEXIST) {
        ok = false;
        continue;
      }
      if (isDirectory(target))
        ok = copyMissing(source, target, depth + 1) && ok;
      else
        ok = false;
    } else if (S_ISREG(st.st_mode) && !exists) {
      std::string data;
      ok = readWholeFile(source, &data) && createMissingFile(target, data, (st.st_mode & 0777) | 0600) && ok;
    }
  }
  return ok;
}

// Once per process and folder: the folder made private and filled. Other
// threads wait until it is done; the log written meanwhile (by this thread,
// which asks for the program directory again) finds the folder taken.
void prepareUserProgramDir(const std::string& dir, const std::string& shipped) {
  static std::recursive_mutex mutex;
  static std::set<std::string> prepared;
  std::lock_guard lock(mutex);
  if (!prepared.insert(dir).second) return;
  if (!makeUserProgramDir(dir)) {
    logMessage(LogLevel::kError, "paths", "cannot make the program directory " + dir);
    return;
  }
  if (!shipped.empty() && !fillFromShippedData(dir, shipped))
    logMessage(LogLevel::kWarning, "paths", "not every shipped file of " + shipped + " could be copied into " + dir);
}

}  // namespace

std::string programDir() {
  if (const char* home = std::getenv("TARRIVO_HOME"); home && *home) return withoutTrailingSlash(slashes(home));
  const InstallLayout& layout = installLayout();
  if (!layout.perUser) return executableDir();
  std::string dir = userProgramDir();
  if (dir.empty()) return executableDir();  // no home folder: nowhere else to go
  prepareUserProgramDir(dir, layout.shipped);
  return dir;
}

std::string userProgramDir() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
    return joinPath(withoutTrailingSlash(data), "tarrivo");
  const std::string home = userHomeDir();
  return home.empty() ? std::string() : joinPath(home, ".local/share/tarrivo");
}

std::string shippedDataDir() { return installLayout().shipped; }

bool installedCopy() { return installLayout().perUser; }

bool fillFromShippedData(const std::string& dir, const std::string& shipped) { return copyMissing(shipped, dir, 0); }

std::string resolvePath(std::string_view path) {
  std::string p = slashes(path);
  if (!p.empty() && p[0] == '/') return p;
  while (p.size() >= 2 && p[0] == '.' && p[1] == '/') p.erase(0, 2);
  if (p.empty() || p == ".") return programDir();
  return resolveNoCase(programDir(), std::move(p));
}

std::string resolveIn(std::string_view dir, std::string_view relative) {
  std::string p = slashes(relative);
  while (!p.empty() && p[0] == '/') p.erase(0, 1);
  return resolveNoCase(slashes(dir), std::move(p));
}

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string d = slashes(dir);
  std::string n = slashes(name);
  if (d.empty()) return n;
  if (n.empty()) return d;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  std::size_t start = 0;
  while (start < n.size() && n[start] == '/') ++start;
  n.erase(0, start);
  if (d == "/") return "/" + n;
  return d + "/" + n;
}

std::string registryPath() {
  if (const char* reg = std::getenv("TARRIVO_REGISTRY"); reg && *reg) return slashes(reg);
  return joinPath(programDir(), "registry.db");
}

namespace {

std::string findRuntimeDir(const std::string& home) {
  const std::string hash = shortHash(directoryIdentity(home));
  std::string fallback = fallbackRuntimeDir(home);
  // Once the fallback was needed it stays in use, so a program started after
  // the usual place was freed still meets those started before.
  if (!fallback.empty() && isPrivateDirectory(fallback)) return fallback;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && xdg[0] == '/') {
    struct stat st {};
    if (stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && access(xdg, W_OK | X_OK) == 0) {
      const std::string dir = joinPath(xdg, "tarrivo-" + hash);
      return privateDirectory(dir) ? dir : runtimeDirInstead(dir, fallback);
    }
  }
  // Another user can make this name first.
  const std::string dir = "/tmp/tarrivo-" + std::to_string(geteuid()) + "-" + hash;
  return privateDirectory(dir) ? dir : runtimeDirInstead(dir, fallback);
}

}  // namespace

namespace {

// What the runtime directory is found from: the program directory and the
// variables that place it.
std::string runtimeDirKey(const std::string& home) {
  std::string key = home;
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    key += '\n';
    key += value ? value : "\x01";
  }
  return key;
}

std::mutex gRuntimeMutex;
std::string gKeptRuntimeKey, gKeptRuntimeDir;

}  // namespace

// Asked for by every lock, window lookup and connection state read (several
// times a second in the monitor): the answer is kept while what it was
// found from is the same and the directory is still a private one of this
// user, which nobody else can take from us. Anything else looks again.
std::string runtimeDir() {
  const std::string home = programDir();
  const std::string key = runtimeDirKey(home);
  {
    std::lock_guard lock(gRuntimeMutex);
    if (!gKeptRuntimeDir.empty() && gKeptRuntimeKey == key && isPrivateDirectory(gKeptRuntimeDir))
      return gKeptRuntimeDir;
  }
  std::string dir = findRuntimeDir(home);
  std::lock_guard lock(gRuntimeMutex);
  gKeptRuntimeKey = key;
  gKeptRuntimeDir = dir;
  return dir;
}

std::string keptRuntimeDir() {
  {
    const std::string key = runtimeDirKey(programDir());
    std::lock_guard lock(gRuntimeMutex);
    if (!gKeptRuntimeDir.empty() && gKeptRuntimeKey == key) return gKeptRuntimeDir;
  }
  return runtimeDir();
}

namespace {

std::string findLockDir(const std::string& home) {
  // The programs create the program directory as they need it; the lock
  // folder is the first thing they need there.
  makeDirectories(home);
  std::string inHome = joinPath(home, ".locks");
  if (privateDirectory(inHome)) return inHome;
  struct stat st {};
  if (lstat(inHome.c_str(), &st) == 0) {
    // Something else stands there (another user's folder, a link, a file):
    // never fall back then, or programs would stop meeting.
    complainOnce(LogLevel::kError, inHome + " is not a private directory of this user: locks are unavailable");
    return {};
  }
  // A program directory that cannot be written: a place named by its
  // identity alone.
  std::string tmp = "/tmp/tarrivo-" + std::to_string(geteuid()) + "-locks-" + directoryIdentity(home);
  if (privateDirectory(tmp)) return tmp;
  complainOnce(LogLevel::kError,
               "neither " + inHome + " nor " + tmp + " is a private directory of this user: locks are unavailable");
  return {};
}

}  // namespace

// Asked for by every lock: kept while the program directory is the same and
// the folder is still a private one of this user.
std::string lockDir() {
  const std::string home = programDir();
  static std::mutex mutex;
  static std::string keptHome, keptDir;
  {
    std::lock_guard lock(mutex);
    if (!keptDir.empty() && keptHome == home && isPrivateDirectory(keptDir)) return keptDir;
  }
  std::string dir = findLockDir(home);
  std::lock_guard lock(mutex);
  keptHome = home;
  keptDir = dir;
  return dir;
}

std::string canonicalPath(std::string_view path) {
  std::string p = slashes(path);
  if (p.empty()) p = ".";
  if (p[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) p = joinPath(cwd, p);
  }
  // The longest head that exists, through realpath; the tail as written.
  std::string head = p, tail;
  for (;;) {
    char real[PATH_MAX];
    if (realpath(head.c_str(), real)) {
      head = real;
      break;
    }
    const auto slash = head.find_last_of('/');
    if (slash == std::string::npos || head == "/") break;
    std::string part = head.substr(slash + 1);
    if (!tail.empty()) (part += '/') += tail;
    tail = std::move(part);
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= tail.size() && !tail.empty()) {
    const auto next = tail.find('/', at);
    const std::string part = tail.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (next == std::string::npos) break;
    at = next + 1;
  }
  std::string out = withoutTrailingSlash(head);
  for (const std::string& part : parts) out = joinPath(out, part);
  return out;
}

std::string windowsDir() {
  if (const char* win = std::getenv("TARRIVO_WINDIR"); win && *win) return withoutTrailingSlash(slashes(win));
  return joinPath(programDir(), "windows");
}

std::string safeFileName(std::string_view name) {
  // Only the last part of a path counts, with either separator.
  const auto sep = name.find_last_of("/\\");
  if (sep != std::string_view::npos) name.remove_prefix(sep + 1);
  std::string out;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) continue;  // NUL and control characters
    // Characters Windows refuses in names; a name may travel back to a peer
    // or a Windows share, and ':' would read as a drive or stream there.
    if (c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*') {
      out += '_';
      continue;
    }
    out += c;
  }
  // Surrounding blanks and trailing dots carry no meaning in a file name.
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  std::size_t start = 0;
  while (start < out.size() && out[start] == ' ') ++start;
  out.erase(0, start);
  // NAME_MAX, without cutting a character in half.
  if (out.size() > 255) {
    std::size_t cut = 255;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  }
  return out;
}

bool fileExists(std::string_view path) {
  struct stat st {};
  return stat(resolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(std::string_view path) {
  struct stat st {};
  return stat(resolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirectories(std::string_view path) {
  const std::string full = resolvePath(path);
  std::string partial;
  std::size_t pos = 0;
  while (pos <= full.size()) {
    const std::size_t next = full.find('/', pos);
    const std::size_t end = next == std::string::npos ? full.size() : next;
    partial = full.substr(0, end);
    if (!partial.empty()) mkdir(partial.c_str(), 0755);  // existing levels fail harmlessly
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return directoryExists(full);
}

std::string liveStatusSocketPath() {
  const std::string dir = runtimeDir();
  return dir.empty() ? std::string() : dir + "/live-status";
}

}  // namespace tarrivo::platform
