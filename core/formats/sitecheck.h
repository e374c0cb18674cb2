#pragma once
// The reachability check of a bookmark's address: a GET to the address's
// host (port 80 unless the address names one as "host:port"), without
// following redirects; the address counts as valid when the reply is 200 or
// 302. The request goes directly, never through a proxy, so the answer is
// the site's own. Runs in the calling thread; a cancel flag ends the wait soon.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarrivo::core {

struct SiteTarget {
  bool valid = false;  // false: no usable host
  std::string host;
  std::uint16_t port = 80;
  std::string path = "/";  // with the query
};

// "www.x.com/a?b" -> host "www.x.com", port 80, path "/a?b". A protocol in
// front ("http://") is skipped; "host:port" names the port.
SiteTarget ParseSiteAddress(std::string_view address);

enum class SiteState {
  Reachable,      // the server answered (any status)
  InvalidHost,    // no usable host, or the name does not resolve
  ConnectFailed,  // nothing accepts connections there
  Failed,         // the connection broke or timed out
  Error,          // the request could not be made
  Cancelled,
};

struct SiteCheck {
  SiteState state = SiteState::Error;
  int status = 0;  // HTTP status when reachable
  // Completed with 200 or 302.
  bool valid() const { return state == SiteState::Reachable && (status == 200 || status == 302); }
};

// `timeoutMs` bounds the connect and each wait for reply bytes.
SiteCheck CheckSite(const SiteTarget& target, const std::atomic<bool>* cancel, std::uint32_t timeoutMs = 15000);

}  // namespace tarrivo::core
