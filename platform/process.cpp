// Starting programs, documents and URLs.
//
// Children are started with posix_spawn (an argument vector, never a shell),
// each in a process group of its own so that a terminal's Ctrl-C or the end
// of the starting program does not take them along.
//
// Reaping: every started child gets a small watcher thread that waits for
// its end with waitid(WNOWAIT) and then, under the children lock, forgets
// it and reaps it. No SIGCHLD handler is installed (Qt and other libraries
// keep their own children) and nothing waits for "any child". Because a
// child is reaped only after it has left the table under the lock,
// TerminateProcess can never signal a recycled pid: while the pid is in the
// table it is still ours, alive or a zombie.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/paths.h"
#include "platform/process_internal.h"
#include "platform/system.h"
#include "platform/textutil.h"

extern char** environ;

namespace tarrivo::platform {
namespace {

std::string_view baseName(std::string_view path) {
  const auto sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// `dir/name` with the name matched without case, as Windows finds files.
std::string findInDirNoCase(const std::string& dir, std::string_view name) {
  if (name.empty()) return {};
  std::string exact = joinPath(dir, name);
  if (isExecutableFile(exact)) return exact;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (equalsNoCase(e->d_name, name)) {
      const std::string candidate = joinPath(dir, e->d_name);
      if (isExecutableFile(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  closedir(d);
  return found;
}

// In the directory named by a path (resolved like every stored path).
// A program of the suite: in the program directory, else beside the running
// program (installed programs keep their data in a folder of the user's).
std::string findSuiteProgram(std::string_view name) {
  const std::string home = programDir();
  if (auto p = findInDirNoCase(home, name); !p.empty()) return p;
  return executableDir() == home ? std::string() : findInDirNoCase(executableDir(), name);
}

std::string findPathNoCase(std::string_view path) {
  const std::string full = resolvePath(path);
  const auto slash = full.rfind('/');
  if (slash == std::string::npos) return {};
  return findInDirNoCase(slash == 0 ? "/" : full.substr(0, slash), std::string_view(full).substr(slash + 1));
}

bool isUrl(std::string_view s) {
  for (std::string_view scheme : {"http://", "https://", "ftp://", "mailto:"})
    if (s.size() > scheme.size() && startsWithNoCase(s, scheme)) return true;
  return false;
}

// --- Children table ----------------------------------------------------------

struct Children {
  std::mutex lock;
  std::set<pid_t> running;
};

// Never destroyed: watcher threads may still use it while the process exits.
Children& children() {
  static Children* instance = new Children;
  return *instance;
}

void watchChild(pid_t pid) {
  {
    std::lock_guard guard(children().lock);
    children().running.insert(pid);
  }
  auto reap = [pid] {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard guard(children().lock);
    children().running.erase(pid);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  };
  try {
    std::thread(reap).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child is reaped when it is terminated, or
    // stays a zombie until this program ends.
  }
}

// Opens a URL, document or folder with the desktop's opener.
pid_t openWithDesktop(const std::string& target) {
  const char* cmd = std::getenv("TARRIVO_OPEN_CMD");
  std::vector<std::string> words = splitCommandLine(cmd && *cmd ? cmd : "xdg-open");
  if (words.empty()) return 0;
  const std::string program = detail::findProgram(words[0]);
  if (program.empty()) return 0;
  words.push_back(target);
  return detail::spawn(program, words, {});
}

// Resolves the program at the start of `words`; a Windows path with blanks
// that was not quoted is tried word by word, as CreateProcess does. The
// program's words are replaced by the program itself.
std::string takeProgram(std::vector<std::string>& words) {
  std::string candidate;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) candidate += ' ';
    candidate += words[i];
    std::string program = detail::findProgram(candidate);
    if (!program.empty()) {
      words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i + 1));
      words.insert(words.begin(), candidate);
      return program;
    }
  }
  return {};
}

pid_t startCommandLine(std::string_view commandLine, const std::string& workingDir) {
  std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty()) return 0;
  const std::string program = takeProgram(words);
  if (program.empty()) return 0;
  detail::SpawnOptions options;
  options.workingDir = workingDir;
  return detail::spawn(program, words, options);
}

// A document or URL given to the browser: "IEXPLORE.EXE <url>".
pid_t openInBrowser(const std::vector<std::string>& args) {
  if (args.empty()) return 0;
  if (isUrl(args[0])) return openWithDesktop(args[0]);
  const std::string path = resolvePath(args[0]);
  return fileExists(path) ? openWithDesktop(path) : 0;
}

bool isBrowserWord(std::string_view word) { return equalsNoCase(baseName(word), "iexplore.exe"); }

// Parameters alone: every word follows the argument rules.
std::vector<std::string> splitArguments(std::string_view parameters) {
  std::vector<std::string> words = splitCommandLine("x " + std::string(parameters));
  words.erase(words.begin());
  return words;
}

}  // namespace

// --- detail ----------------------------------------------------------------------

namespace detail {

std::string findProgram(std::string_view word) {
  std::string w(word);
  while (!w.empty() && (w.back() == ' ' || w.back() == '\t')) w.pop_back();
  if (w.empty()) return {};
  for (char& c : w)
    if (c == '\\') c = '/';
  const bool hasDir = w.find('/') != std::string::npos;
  if (endsWithNoCase(w, ".exe")) {
    const std::string stem = w.substr(0, w.size() - 4);
    if (hasDir) {
      // A path to the program as stored (e.g. "app\EnterNet.exe"), then the
      // same name in the program directory.
      if (auto p = findPathNoCase(stem); !p.empty()) return p;
      if (auto p = findPathNoCase(w); !p.empty()) return p;
    }
    return findSuiteProgram(baseName(stem));
  }
  if (hasDir) return findPathNoCase(w);
  if (auto p = findSuiteProgram(w); !p.empty()) return p;
  const char* pathEnv = std::getenv("PATH");
  std::string_view dirs = pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = joinPath(dir, w);
      if (isExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args, const SpawnOptions& options) {
  if (!options.workingDir.empty() && !directoryExists(options.workingDir)) return 0;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);

  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!std::getenv("TARRIVO_DEBUG_CHILDREN")) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (options.quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (!options.workingDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, resolvePath(options.workingDir).c_str());
  // dup2 gives the child's copy no close-on-exec flag.
  for (const auto& [ours, theirs] : options.passFds) posix_spawn_file_actions_adddup2(&actions, ours, theirs);

  // Own process group; no signal mask or ignored signals inherited from us.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) {
    bool replaced = false;
    for (const auto& extra : options.extraEnv) {
      const auto eq = extra.find('=');
      if (std::strncmp(*e, extra.c_str(), eq + 1) == 0) replaced = true;
    }
    if (!replaced) envp.push_back(*e);
  }
  for (const auto& extra : options.extraEnv) envp.push_back(const_cast<char*>(extra.c_str()));
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return 0;
  if (options.watch) watchChild(pid);
  return pid;
}

}  // namespace detail

// --- Public stand-ins ------------------------------------------------------------

std::string quoteCommandArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\r\n\"") == std::string_view::npos) return std::string(argument);
  std::string out = "\"";
  std::size_t slashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes count only before a quote: doubled there, plus one for the quote.
    out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, '\\');  // before the closing quote
  return out + "\"";
}

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
  // Windows rules: blanks separate words, double quotes group (and are
  // removed); from the second word on, 2n backslashes before a quote give n
  // backslashes and 2n+1 give n and a literal quote, and "" inside quotes is
  // a literal quote. The program word takes backslashes literally, so
  // "C:\dir\prog.exe" stays intact.
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (true) {
    while (i < n &&
           (commandLine[i] == ' ' || commandLine[i] == '\t' || commandLine[i] == '\r' || commandLine[i] == '\n'))
      ++i;
    if (i >= n) break;
    const bool programWord = words.empty();
    std::string word;
    bool quoted = false;
    while (i < n) {
      const char c = commandLine[i];
      if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) break;
      if (c == '\\' && !programWord) {
        std::size_t slashes = 0;
        while (i < n && commandLine[i] == '\\') ++slashes, ++i;
        if (i < n && commandLine[i] == '"') {
          word.append(slashes / 2, '\\');
          if (slashes % 2) {
            word += '"';
            ++i;
          }
        } else {
          word.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && !programWord && i + 1 < n && commandLine[i + 1] == '"') {
          word += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      word += c;
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string programPathFor(std::string_view word) {
  std::string w(word);
  while (!w.empty() && (w.back() == ' ' || w.back() == '\t')) w.pop_back();
  if (!endsWithNoCase(w, ".exe")) return {};
  return detail::findProgram(w);
}

bool WinExec(std::string_view commandLine, int show) {
  std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty()) return false;
  if (isUrl(words[0])) return openWithDesktop(words[0]) != 0;
  // The browser, its path perhaps unquoted with blanks.
  std::string candidate;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) candidate += ' ';
    candidate += words[i];
    if (isBrowserWord(candidate))
      return openInBrowser({words.begin() + static_cast<std::ptrdiff_t>(i + 1), words.end()}) != 0;
  }
  return startCommandLine(commandLine, {}) != 0;
}

bool ShellExecuteA(std::string_view operation, std::string_view file, std::string_view parameters,
                   std::string_view directory, int show) {
  if (!operation.empty() && !equalsNoCase(operation, "open") && !equalsNoCase(operation, "explore")) return false;
  std::string f(file);
  while (!f.empty() && f.back() == ' ') f.pop_back();
  while (!f.empty() && f.front() == ' ') f.erase(0, 1);
  if (f.empty()) return false;
  if (isUrl(f)) return openWithDesktop(f) != 0;
  std::vector<std::string> params = splitArguments(parameters);
  if (isBrowserWord(f)) return openInBrowser(params) != 0;

  const std::string workingDir = directory.empty() ? std::string() : resolvePath(directory);
  if (std::string program = detail::findProgram(f); !program.empty()) {
    params.insert(params.begin(), f);
    detail::SpawnOptions options;
    options.workingDir = workingDir;
    return detail::spawn(program, params, options) != 0;
  }
  // A document or folder: opened with the program the desktop associates.
  std::string path = f;
  for (char& c : path)
    if (c == '\\') c = '/';
  path = (!workingDir.empty() && path[0] != '/') ? joinPath(workingDir, path) : resolvePath(path);
  if (!fileExists(path) && !directoryExists(path)) return false;
  return openWithDesktop(path) != 0;
}

bool CreateProcessA(std::string_view commandLine, PROCESS_INFORMATION* info) {
  return CreateProcessA(commandLine, {}, info);
}

bool CreateProcessA(std::string_view commandLine, std::string_view currentDirectory, PROCESS_INFORMATION* info) {
  const pid_t pid = startCommandLine(commandLine, std::string(currentDirectory));
  if (info) info->pid = pid;
  return pid != 0;
}

bool TerminateProcess(const PROCESS_INFORMATION& info, unsigned exitCode) {
  // The exit code cannot be imposed on a POSIX process; the program ends at
  // once, with everything it started in its group.
  if (info.pid <= 0) return false;
  const pid_t pid = static_cast<pid_t>(info.pid);
  std::lock_guard guard(children().lock);
  if (!children().running.count(pid)) return false;  // not ours, or already ended
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  return true;
}

void atForkChild(void (*handler)()) { pthread_atfork(nullptr, nullptr, handler); }

}  // namespace tarrivo::platform
