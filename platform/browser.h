#pragma once
// The suite's own Chromium, whose page tabs the page catcher reads over the
// DevTools protocol. It runs with a private profile (mode 0700) below the
// user's data folder and listens for DevTools on 127.0.0.1 only, on a port
// the browser picks and writes into the profile's "DevToolsActivePort".

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tarrivo::platform {

struct BrowserOptions {
  // No window (tests and the console); also runs without the sandbox, which
  // needs privileges a test machine's user may lack.
  bool headless = false;
  // Addresses to open in the first tabs.
  std::vector<std::string> urls;
  // How long to wait for the browser to say its port.
  int timeoutMs = 20000;
  // When set and it turns true, the wait for the port ends (port 0; the
  // started browser keeps running).
  const std::atomic<bool>* cancel = nullptr;
};

struct BrowserInstance {
  int port = 0;          // DevTools port on 127.0.0.1; 0: none
  std::int64_t pid = 0;  // the process when this call started it, else 0
};

// The program: TARRIVO_BROWSER when set, else "chromium" from PATH; "" when
// there is none.
std::string browserProgram();
// <userProgramDir()>/chromium: $XDG_DATA_HOME/tarrivo/chromium, else
// ~/.local/share/tarrivo/chromium; "" when no home folder is known.
std::string browserProfileDir();
// The DevTools port of the browser running on the profile, 0 when none
// answers there.
int runningBrowserPort();
// The running browser of the profile, else a new one started with
// `options`; port 0 when none could be had (no program, a profile folder
// that is not this user's private folder, no port in time). The log says
// why.
BrowserInstance EnsureBrowser(const BrowserOptions& options = {});
// The command line the browser is started with (without the program).
std::vector<std::string> browserArguments(const BrowserOptions& options, const std::string& profileDir);

}  // namespace tarrivo::platform
