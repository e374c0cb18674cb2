// Names and addresses of this machine, and version texts of program files.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "platform/system.h"
#include "platform/textutil.h"

namespace tarrivo::platform {
namespace {

// The zeroed buffer and the byte held back from gethostname keep the name terminated even when it
// is cut short; failure gives an empty name.
std::string hostName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

// "a.b.c.d" with four numbers of 0..65535; missing parts count 0.
bool parseVersion(std::string_view text, std::string* out) {
  unsigned parts[4] = {0, 0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  while (true) {
    if (count == 4) return false;
    unsigned long v = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<unsigned long>(text[i++] - '0');
      // Six digits or a value above 65535 fail the text; the digit limit also keeps v small.
      if (++digits > 5 || v > 65535) return false;
    }
    // An empty part fails: a leading dot, "1..2", or a trailing dot as in "1.2.".
    if (digits == 0) return false;
    parts[count++] = static_cast<unsigned>(v);
    if (i == text.size()) break;
    if (text[i++] != '.') return false;
  }
  *out = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
  return true;
}

// Only the first line counts, trimmed of blanks, tabs and the carriage return of CRLF files; a
// missing file or a blank line gives false.
bool readVersionFile(const std::string& path, std::string* out) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  const auto first = line.find_first_not_of(" \t\r");
  const auto last = line.find_last_not_of(" \t\r");
  if (first == std::string::npos) return false;
  return parseVersion(std::string_view(line).substr(first, last - first + 1), out);
}

bool isLoopback(const in_addr& addr) { return (ntohl(addr.s_addr) >> 24) == 127; }

std::string dottedIPv4(const in_addr& addr) {
  char buf[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &addr, buf, sizeof buf) ? std::string(buf) : std::string();
}

// The IPv4 address of the first interface that is up and not loopback.
std::string firstInterfaceIPv4() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string text;
  for (ifaddrs* i = list; i && text.empty(); i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    text = dottedIPv4(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
  }
  freeifaddrs(list);
  return text;
}

}  // namespace

std::string GetComputerNameA() {
  std::string name = hostName();
  // Only the part before the first dot is kept, so "box.lan" gives "BOX".
  if (const auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  return uppered(name);
}

std::string GetUserNameA() {
  passwd pw{};
  passwd* result = nullptr;
  std::string buf(16384, '\0');
  // The name comes from the password database for the effective user, else from USER, else the
  // numeric user id as text.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
    return result->pw_name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return std::to_string(geteuid());
}

// Debian and others map the host name to 127.0.1.1 in /etc/hosts, which would
// tell LAN clients nothing: a loopback answer gives way to the address of
// the first interface that is up, as Windows answers with its LAN address.
std::string localHostIPv4() {
  const std::string host = hostName();
  if (host.empty()) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return {};
  std::string first;
  std::string text;
  for (addrinfo* a = list; a && text.empty(); a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    const std::string dotted = dottedIPv4(sin->sin_addr);
    // The first answer is kept as a fallback even when it is loopback; the loop ends at the first
    // answer that is not loopback.
    if (first.empty()) first = dotted;
    if (!isLoopback(sin->sin_addr)) text = dotted;
  }
  freeaddrinfo(list);
  if (!text.empty()) return text;
  const std::string interfaceAddress = firstInterfaceIPv4();
  // When every answer was loopback, an interface address wins; without one, the first answer is
  // returned, loopback or not.
  return interfaceAddress.empty() ? first : interfaceAddress;
}

// This only checks for an interface that is up, not loopback, and has IPv4; no outside host is
// contacted.
bool InternetGetConnectedState() { return !firstInterfaceIPv4().empty(); }

std::string fileVersionText(std::string_view path) {
  const std::string full = resolvePath(path);
  std::string version;
  if (readVersionFile(full + ".version", &version)) return version;
  // For "dir/X.exe" this tries "dir/X.exe.version" first, then "dir/X.version"; the size test
  // keeps a bare ".exe" from becoming an empty name.
  if (full.size() > 4 && equalsNoCase(std::string_view(full).substr(full.size() - 4), ".exe") &&
      readVersionFile(full.substr(0, full.size() - 4) + ".version", &version))
    return version;
  return "0.0.0.0";
}

std::string ownVersionText() {
  const std::string& exe = executablePath();
  // An unknown executable path gives the same default as a missing version file.
  return exe.empty() ? std::string("0.0.0.0") : fileVersionText(exe);
}

}  // namespace tarrivo::platform
