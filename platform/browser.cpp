#include "platform/browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/process_internal.h"

namespace tarrivo::platform {

namespace {

constexpr const char* kPortFile = "DevToolsActivePort";

bool acceptsConnection(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The port the profile's browser wrote, 0 when the file is missing or holds
// no port.
int portOfProfile(const std::string& profile) {
  std::ifstream in(joinPath(profile, kPortFile));
  std::string line;
  if (!in || !std::getline(in, line)) return 0;
  int port = 0;
  for (char c : line) {
    if (c == '\r') break;
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
    if (port > 65535) return 0;
  }
  return port;
}

// Creates the profile folder 0700; false when it exists but is not a
// private folder of this user (someone else could read the session).
bool preparePrivateFolder(const std::string& dir) {
  const auto slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) makeDirectories(dir.substr(0, slash));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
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

int runningBrowserPort() {
  const int port = portOfProfile(browserProfileDir());
  return port > 0 && acceptsConnection(port) ? port : 0;
}

std::vector<std::string> browserArguments(const BrowserOptions& options, const std::string& profileDir) {
  std::vector<std::string> args;
  if (options.headless) {
    for (const char* a : {"--headless", "--no-sandbox", "--disable-gpu"}) args.emplace_back(a);
  }
  // The browser contacts nothing by itself; DevTools listens on loopback only.
  for (const char* a :
       {"--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"})
    args.emplace_back(a);
  args.push_back("--user-data-dir=" + profileDir);
  // Addresses follow "--" so that none is taken for a switch.
  if (!options.urls.empty()) {
    args.emplace_back("--");
    args.insert(args.end(), options.urls.begin(), options.urls.end());
  }
  return args;
}

BrowserInstance EnsureBrowser(const BrowserOptions& options) {
  BrowserInstance result;
  const std::string profile = browserProfileDir();
  if (!preparePrivateFolder(profile)) {
    logWarning("browser", "profile folder " + profile + " is not a private folder of this user");
    return result;
  }
  if (int port = runningBrowserPort()) {
    result.port = port;
    return result;
  }
  const std::string program = browserProgram();
  if (program.empty()) {
    logWarning("browser", "no chromium program found");
    return result;
  }
  // A port file of a browser that is gone would be read as the new one's.
  ::unlink(joinPath(profile, kPortFile).c_str());
  std::vector<std::string> args = browserArguments(options, profile);
  args.insert(args.begin(), program);
  const pid_t pid = detail::spawn(program, args, {});
  if (pid == 0) {
    logWarning("browser", "could not start " + program);
    return result;
  }
  result.pid = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (options.cancel && *options.cancel) return result;
    const int port = portOfProfile(profile);
    if (port > 0 && acceptsConnection(port)) {
      result.port = port;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  logWarning("browser", "chromium did not report its DevTools port in time");
  return result;
}

}  // namespace tarrivo::platform
