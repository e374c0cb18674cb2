#pragma once
// The suite's own Chromium, whose page tabs the page catcher reads over the
// DevTools protocol. It runs with a private profile (mode 0700) below the
// user's data folder and talks DevTools over a pipe to the process that
// started it (--remote-debugging-pipe: requests on its descriptor 3,
// answers on 4, each message ended by a NUL byte). No port is opened, so no
// other process, and no other local user, can drive it; it ends when its
// starter closes the pipe.

#include <cstdint>
#include <string>
#include <vector>

namespace tarrivo::platform {

struct BrowserOptions {
  // No window (tests and the console); also runs without the sandbox, which
  // needs privileges a test machine's user may lack.
  bool headless = false;
  // The profile folder; empty: browserProfileDir().
  std::string profileDir;
  // The address the first tab opens (further tabs come over the pipe).
  std::string url;
};

// Why a browser could not be started.
enum class BrowserFailure {
  None,
  NoProgram,          // no chromium program
  ProfileNotPrivate,  // the profile folder is not a private folder of this user
  ProfileInUse,       // a running browser holds the profile
  NotRun,             // the program could not be run
};

struct BrowserStart {
  int fd = -1;           // this side of the DevTools pipe (a stream socket); -1 on failure
  std::int64_t pid = 0;  // the browser process
  BrowserFailure failure = BrowserFailure::None;
  std::string detail;  // the profile folder or program of the failure
};

// The program: TARRIVO_BROWSER when set, else "chromium" from PATH; "" when
// there is none.
std::string browserProgram();
// <userProgramDir()>/chromium: $XDG_DATA_HOME/tarrivo/chromium, else
// ~/.local/share/tarrivo/chromium; "" when no home folder is known.
std::string browserProfileDir();
// Creates `dir` 0700 (and its parents); false when it exists but is not a
// private folder of this user (someone else could read the session).
bool prepareBrowserProfile(const std::string& dir);
// Starts the browser with its DevTools pipe. The caller owns `fd`; closing
// it ends the browser.
BrowserStart StartBrowser(const BrowserOptions& options = {});
// The command line the browser is started with (without the program).
std::vector<std::string> browserArguments(const BrowserOptions& options, const std::string& profileDir);

// Closes this side of a DevTools pipe that no one took over (the browser
// then ends).
void CloseBrowserPipe(int fd);

}  // namespace tarrivo::platform
