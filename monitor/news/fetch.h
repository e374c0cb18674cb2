#pragma once
// Reading short texts from the maker's servers, and where those servers are.
//
// The hosts are settings (values of the suite's root key, each "host" or
// "host:port"; see docs/lan-news.md):
//   NewsServer     news file "/news/news.dat"
//   UpgradeServer  version file "/upgrade/ver_amber.txt" and its signature
//                  "/upgrade/ver_amber.txt.sig"
// Each host is empty by default: that feature is off, nothing is fetched.

#include <atomic>
#include <cstddef>
#include <string>

namespace tarrivo::monitor {

inline constexpr const char* kInternetAgent = "ledgora";
inline constexpr const char* kNewsPath = "/news/news.dat";
inline constexpr const char* kVersionPath = "/upgrade/ver_amber.txt";
// The version file's signature lies beside it on the upgrade server.
inline constexpr const char* kSignatureSuffix = ".sig";
// The public key the version file's signature must verify against.
inline constexpr const char* kUpgradeKeyFile = "setting\\upgrade.pub";

struct MakerHosts {
  std::string news;     // empty: no news
  std::string upgrade;  // empty: no upgrade check
};

// The hosts from the settings (empty when not set).
MakerHosts ReadMakerHosts();

std::string NewsAddress(const MakerHosts& hosts);
std::string VersionAddress(const MakerHosts& hosts);
// The version file's signature.
std::string VersionSignatureAddress(const MakerHosts& hosts);

// The trimmed text of the body at `url` (read in blocks of 10000 bytes; the
// bytes are UTF-8 when valid, else the ANSI code page). Any failure (no
// session, no answer, an HTTP error status) gives "". At most `maxBytes`
// are kept: the texts are a line each, and a server must not fill memory.
std::string FetchText(const std::string& url, const std::atomic<bool>* cancel = nullptr,
                      std::size_t maxBytes = 1 << 20);
// The text FetchText makes of a body.
std::string TextOfBody(const std::string& body);
// The raw body; false on any failure or when it is longer than `maxBytes`.
bool FetchBytes(const std::string& url, std::string* body, std::size_t maxBytes,
                const std::atomic<bool>* cancel = nullptr);
// Reads the page at `url` in full and throws it away (keep-alive); true when
// it was read to its end (at most `maxBytes` are read).
bool FetchAndDiscard(const std::string& url, const std::atomic<bool>* cancel = nullptr,
                     std::size_t maxBytes = 16u << 20);

}  // namespace tarrivo::monitor
