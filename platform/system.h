#pragma once
// Named mutexes, OS version, processes, power-off and machine names.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::platform {

// --- Named mutex (CreateMutexA semantics over locks in the lock directory, platform::lockDir).
class NamedMutex {
 public:
  ~NamedMutex();  // releases the lock
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  // True when another process (or handle) already held the name when this
  // one was created (ERROR_ALREADY_EXISTS).
  bool alreadyExisted() const { return alreadyExisted_; }

 private:
  friend std::unique_ptr<NamedMutex> CreateMutexA(std::string_view name);
  NamedMutex() = default;
  int fd_ = -1;
  bool alreadyExisted_ = false;
};
// Null when no lock can be had (no private lock directory, or locks do
// not work there; the log says why). A caller must then refuse what the
// mutex guards: null never means "nobody else holds it".
std::unique_ptr<NamedMutex> CreateMutexA(std::string_view name);

// --- OS version (GetVersionExA). Answers NT 5.1 unless TARRIVO_WINVER
// ("major.minor.platform", e.g. "4.10.1" for Windows 98) says otherwise.
inline constexpr std::uint32_t VER_PLATFORM_WIN32s = 0;
inline constexpr std::uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOA {
  std::uint32_t dwMajorVersion = 0;
  std::uint32_t dwMinorVersion = 0;
  std::uint32_t dwBuildNumber = 0;
  std::uint32_t dwPlatformId = 0;
};
bool GetVersionExA(OSVERSIONINFOA* info);

// --- Processes. Never through a shell: a command line is split into an
// argument vector (double quotes group words). "X.exe" (any case, with or
// without directory) runs the program X of the program directory (else the
// one beside the running program, where installed programs are); a URL, or
// "IEXPLORE.EXE" followed by a URL, opens with TARRIVO_OPEN_CMD (default
// "xdg-open"). A program that does not exist fails silently (false / 0):
// nothing is started. Other words name a path to an executable file
// (relative to the program directory) or a program of the program directory
// or of PATH. An unquoted path with blanks is tried word by word, as Windows
// does. Children run in a process group of their own with stdin and stdout
// on /dev/null (TARRIVO_DEBUG_CHILDREN keeps stdout), and are reaped in the
// background: no zombies, and TerminateProcess never hits a recycled pid.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
// True when the program was started (WinExec's "> 31").
bool WinExec(std::string_view commandLine, int show = SW_SHOWNORMAL);
// Opens a document, URL or program. `parameters` is split like a command line.
// `operation` "", "open" or "explore"; a document or folder opens with
// TARRIVO_OPEN_CMD; `directory` is the program's working directory and the
// folder a relative document is found in.
bool ShellExecuteA(std::string_view operation, std::string_view file, std::string_view parameters,
                   std::string_view directory, int show = SW_SHOWNORMAL);
struct PROCESS_INFORMATION {
  std::int64_t pid = 0;  // 0 when nothing was started
};
bool CreateProcessA(std::string_view commandLine, PROCESS_INFORMATION* info);
// With a working directory (empty: inherited); false when it does not exist.
bool CreateProcessA(std::string_view commandLine, std::string_view currentDirectory, PROCESS_INFORMATION* info);
// Kills a process started by CreateProcessA (and its process group) while it
// runs; false when it has ended or was not started by this program. The exit
// code cannot be imposed on a POSIX process and is ignored.
bool TerminateProcess(const PROCESS_INFORMATION& info, unsigned exitCode);
// Splits a command line into words (double quotes group, are removed;
// backslash-quote rules of Windows from the second word on).
std::vector<std::string> splitCommandLine(std::string_view commandLine);
// One argument (not the program word) written so that splitCommandLine gives
// it back whole: quoted when it is empty or holds blanks or quotes, with the
// backslashes before a quote doubled.
std::string quoteCommandArgument(std::string_view argument);
// Maps "X.exe" to the program of the program directory (else the one beside
// the running program), or "" when the word is not such a program.
std::string programPathFor(std::string_view word);
// Runs `handler` in the child of every later fork() of this process, before
// fork returns there: the child has only the forking thread, so state
// another thread held (a lock, a report queue) is made anew there.
void atForkChild(void (*handler)());

// --- Power-off (ExitWindowsEx). Runs TARRIVO_POWEROFF_CMD (default
// "systemctl poweroff") as an argument vector; flags are passed as the
// environment variable TARRIVO_EXIT_FLAGS to the command. Tests always set
// a harmless recorder. Without TARRIVO_POWEROFF_CMD, EWX_REBOOT runs
// "systemctl reboot". True when the command ran and exited with 0.
inline constexpr unsigned EWX_LOGOFF = 0;
inline constexpr unsigned EWX_SHUTDOWN = 1;
inline constexpr unsigned EWX_REBOOT = 2;
inline constexpr unsigned EWX_FORCE = 4;
inline constexpr unsigned EWX_POWEROFF = 8;
bool ExitWindowsEx(unsigned flags);

// --- Names and addresses.
std::string GetComputerNameA();  // host name, upper-cased as Windows shows it
std::string GetUserNameA();      // login name of the process owner
// First IPv4 address of the local host name as dotted text, "" on failure.
// A loopback answer (127.0.1.1 from /etc/hosts) gives way to the address of
// the first interface that is up.
std::string localHostIPv4();
// True when an interface other than loopback is up with an IPv4 address
// (InternetGetConnectedState).
bool InternetGetConnectedState();

// Version text "a.b.c.d" of a file: the build writes "<program>.version"
// beside each program ("<path>.version", else for "X.exe" "X.version");
// "0.0.0.0" when there is none or it is not 1-4 numbers of 0..65535
// separated by "." (missing parts count 0).
std::string fileVersionText(std::string_view path);
// The version text of the running program: the version file beside its
// executable (the programs' folder, which is not the program directory when
// TARRIVO_HOME is set or the suite is installed). Every program's caption,
// status line and upgrade check take their version from here.
std::string ownVersionText();

}  // namespace tarrivo::platform
