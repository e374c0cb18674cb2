/*
 * Parses a bookmark address into host, port and path, then makes one direct GET and reports how it
 * went. CheckSite opens a session, a connection and a request in that order, each held in a
 * Handle, so any early return closes whatever was already opened. The cancel flag and the three
 * timeouts are set on the session before connecting. A failing step is mapped from the last error
 * to a SiteState. Once the request is sent, any reply counts as Reachable and its status code is
 * kept for SiteCheck::valid.
 */
#include "core/formats/sitecheck.h"

#include "core/text/pub.h"
#include "platform/inet.h"

namespace tarrivo::core {

namespace {

constexpr std::string_view kAgent = "ledgora";

// Letters, digits, '-', '.', '_' and every byte from 0x80 up pass, so UTF-8 names are accepted. A
// space or any other character makes the address unusable.
bool hostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Timeouts, broken connections and malformed replies count as Failed. Errors not listed here fall
// to Error.
SiteState stateOf(platform::DWORD error) {
  switch (error) {
    case platform::ERROR_INTERNET_OPERATION_CANCELLED:
      return SiteState::Cancelled;
    case platform::ERROR_INTERNET_NAME_NOT_RESOLVED:
      return SiteState::InvalidHost;
    case platform::ERROR_INTERNET_CANNOT_CONNECT:
      return SiteState::ConnectFailed;
    case platform::ERROR_INTERNET_TIMEOUT:
    case platform::ERROR_INTERNET_CONNECTION_ABORTED:
    case platform::ERROR_INTERNET_CONNECTION_RESET:
    case platform::ERROR_HTTP_INVALID_SERVER_RESPONSE:
      return SiteState::Failed;
    default:
      return SiteState::Error;
  }
}

// Closes a handle on scope exit.
struct Handle {
  platform::HINTERNET h = nullptr;
  ~Handle() {
    if (h != nullptr) platform::InternetCloseHandle(h);
  }
};

}  // namespace

SiteTarget ParseSiteAddress(std::string_view address) {
  SiteTarget t;
  std::string text = Trim(address);
  if (const auto scheme = text.find("://"); scheme != std::string::npos) text.erase(0, scheme + 3);
  const std::size_t end = text.find_first_of("/?#");
  std::string host = text.substr(0, end);
  // A "#" right after the host keeps the default path "/". For "a.b?q=1" the path becomes "/?q=1".
  if (end != std::string::npos && text[end] != '#') {
    t.path = text.substr(end);
    if (t.path.front() == '?') t.path = std::string("/") + t.path;
  }
  if (const auto hash = t.path.find('#'); hash != std::string::npos) t.path.erase(hash);
  // The part up to the last "@" is dropped before the port is looked for, so "u:p@host:8080"
  // leaves "host:8080".
  if (const auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  if (const auto colon = host.find(':'); colon != std::string::npos) {
    const std::string port = host.substr(colon + 1);
    host.erase(colon);
    // An empty port, more than five characters, a non-digit, 0 or a value above 65535 returns with
    // valid still false. Five digits cannot overflow the sum.
    if (port.empty() || port.size() > 5) return t;
    unsigned long n = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') return t;
      n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    if (n == 0 || n > 65535) return t;
    t.port = static_cast<std::uint16_t>(n);
  }
  // 253 characters is the longest name DNS allows.
  if (host.empty() || host.size() > 253) return t;
  for (const char c : host)
    if (!hostCharacter(c)) return t;
  t.host = host;
  t.valid = true;
  return t;
}

SiteCheck CheckSite(const SiteTarget& target, const std::atomic<bool>* cancel, std::uint32_t timeoutMs) {
  SiteCheck result;
  if (!target.valid) {
    result.state = SiteState::InvalidHost;
    return result;
  }
  Handle session{platform::InternetOpenA(kAgent, platform::INTERNET_OPEN_TYPE_DIRECT)};
  // Without a session the state stays at its default, Error.
  if (session.h == nullptr) return result;
  if (cancel != nullptr) platform::InternetSetCancelFlag(session.h, cancel);
  platform::InternetSetOptionA(session.h, platform::INTERNET_OPTION_CONNECT_TIMEOUT, timeoutMs);
  platform::InternetSetOptionA(session.h, platform::INTERNET_OPTION_SEND_TIMEOUT, timeoutMs);
  platform::InternetSetOptionA(session.h, platform::INTERNET_OPTION_RECEIVE_TIMEOUT, timeoutMs);
  Handle connection{
      platform::InternetConnectA(session.h, target.host, target.port, "", "", platform::INTERNET_SERVICE_HTTP)};
  if (connection.h == nullptr) {
    result.state = stateOf(platform::InternetGetLastError());
    return result;
  }
  // A redirect is an answer of its own: 302 counts as valid.
  Handle request{platform::HttpOpenRequestA(connection.h, "GET", target.path, "", "",
                                            platform::INTERNET_FLAG_RELOAD | platform::INTERNET_FLAG_NO_AUTO_REDIRECT)};
  if (request.h == nullptr) {
    result.state = stateOf(platform::InternetGetLastError());
    return result;
  }
  if (!platform::HttpSendRequestA(request.h)) {
    result.state = stateOf(platform::InternetGetLastError());
    return result;
  }
  std::uint64_t status = 0;
  // If the status cannot be read it stays 0, so the site is Reachable but valid() is false.
  platform::HttpQueryInfoNumber(request.h, platform::HTTP_QUERY_STATUS_CODE, &status);
  result.state = SiteState::Reachable;
  result.status = static_cast<int>(status);
  return result;
}

}  // namespace tarrivo::core
