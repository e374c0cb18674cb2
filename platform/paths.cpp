#include "platform/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>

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

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache. No other user can
// create anything in it, unlike /tmp.
std::string userCacheDir() {
  if (const char* c = std::getenv("XDG_CACHE_HOME"); c && c[0] == '/') return withoutTrailingSlash(c);
  const char* home = std::getenv("HOME");
  std::string h = home && home[0] == '/' ? std::string(home) : std::string();
  if (h.empty()) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
      h = found->pw_dir;
  }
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
  return joinPath(cache, "tarrivo") + "/run-" + shortHash(std::string(host) + '\n' + home);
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

// The executable's directory never changes while the process runs.
const std::string& executableDir() {
  static const std::string dir = [] {
    std::string buf(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string(".");
    buf.resize(static_cast<std::size_t>(n));
    const auto slash = buf.rfind('/');
    if (slash == std::string::npos) return std::string(".");
    return slash == 0 ? std::string("/") : buf.substr(0, slash);
  }();
  return dir;
}

std::string programDir() {
  if (const char* home = std::getenv("TARRIVO_HOME"); home && *home) return withoutTrailingSlash(slashes(home));
  return executableDir();
}

std::string resolvePath(std::string_view path) {
  std::string p = slashes(path);
  if (!p.empty() && p[0] == '/') return p;
  while (p.size() >= 2 && p[0] == '.' && p[1] == '/') p.erase(0, 2);
  if (p.empty() || p == ".") return programDir();
  return resolveNoCase(programDir(), std::move(p));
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
  const std::string hash = shortHash(home);
  const std::string fallback = fallbackRuntimeDir(home);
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

// Asked for by every lock, window lookup and connection state read (several
// times a second in the monitor): the answer is kept while what it was
// found from is the same and the directory is still a private one of this
// user, which nobody else can take from us. Anything else looks again.
std::string runtimeDir() {
  const std::string home = programDir();
  std::string key = home;
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    key += '\n';
    key += value ? value : "\x01";
  }
  static std::mutex mutex;
  static std::string keptKey, keptDir;
  {
    std::lock_guard lock(mutex);
    if (!keptDir.empty() && keptKey == key && isPrivateDirectory(keptDir)) return keptDir;
  }
  const std::string dir = findRuntimeDir(home);
  std::lock_guard lock(mutex);
  keptKey = key;
  keptDir = dir;
  return dir;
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

}  // namespace tarrivo::platform
