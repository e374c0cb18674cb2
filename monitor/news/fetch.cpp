/*
 * Turns the maker's news and upgrade hosts from the settings into addresses and reads HTTP bodies
 * from them. readUrl is the single reader: it opens a URL with a forced reload, accepts only a 2xx
 * status, and streams 10000-byte blocks into a sink that can stop it. FetchBytes collects the
 * blocks under a size cap, FetchText decodes and trims the collected body through TextOfBody, and
 * FetchAndDiscard only counts bytes. A cancel flag passed down is attached to the session.
 */
#include "monitor/news/fetch.h"

#include <functional>
#include <vector>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/inet.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {

// Size of the read buffer and of each InternetReadFile request.
constexpr platform::DWORD kBlock = 10000;

std::string hostValue(const core::RegKey& root, const settings::TextSetting& host) {
  std::string v = core::Trim(settings::Read(root, host));
  // "http://host/" typed by hand still names the host.
  if (v.size() > 7 && (v.compare(0, 7, "http://") == 0 || v.compare(0, 7, "HTTP://") == 0)) v.erase(0, 7);
  while (!v.empty() && v.back() == '/') v.pop_back();
  return v;
}

// Opens `url` and hands every block of the body to `sink` (false stops).
// True when the server answered with success and the body was read to its end.
bool readUrl(const std::string& url, const std::atomic<bool>* cancel,
             const std::function<bool(const char*, std::size_t)>& sink) {
  using namespace platform;
  if (url.empty()) return false;
  HINTERNET session = InternetOpenA(kInternetAgent, INTERNET_OPEN_TYPE_PRECONFIG);
  if (!session) return false;
  if (cancel) InternetSetCancelFlag(session, cancel);
  bool ok = false;
  // INTERNET_FLAG_RELOAD asks the server again instead of using a cached copy.
  if (HINTERNET file = InternetOpenUrlA(session, url, {}, INTERNET_FLAG_RELOAD)) {
    std::uint64_t status = 0;
    // An error page is no text of ours.
    if (HttpQueryInfoNumber(file, HTTP_QUERY_STATUS_CODE, &status) && status >= 200 && status < 300) {
      std::vector<char> buffer(kBlock);
      for (;;) {
        DWORD got = 0;
        // A read error, or a sink returning false, leaves ok false.
        if (!InternetReadFile(file, buffer.data(), kBlock, &got)) break;
        if (got == 0) {
          ok = true;
          break;
        }
        if (!sink(buffer.data(), got)) break;
      }
    }
    InternetCloseHandle(file);
  }
  InternetCloseHandle(session);
  return ok;
}

}  // namespace

MakerHosts ReadMakerHosts() {
  const core::RegKey root = settings::OpenKey(settings::root::key);
  MakerHosts h;
  h.news = hostValue(root, settings::root::NewsServer);
  h.upgrade = hostValue(root, settings::root::UpgradeServer);
  return h;
}

// No host: no address, and nothing is fetched.
std::string NewsAddress(const MakerHosts& hosts) {
  return hosts.news.empty() ? "" : "http://" + hosts.news + kNewsPath;
}
std::string VersionAddress(const MakerHosts& hosts) {
  return hosts.upgrade.empty() ? "" : "http://" + hosts.upgrade + kVersionPath;
}
std::string VersionSignatureAddress(const MakerHosts& hosts) {
  // Appends ".sig" to the full version address on the same host.
  return hosts.upgrade.empty() ? "" : VersionAddress(hosts) + kSignatureSuffix;
}

bool FetchBytes(const std::string& url, std::string* body, std::size_t maxBytes, const std::atomic<bool>* cancel) {
  // Cleared first, so a failure never leaves data from an earlier call.
  body->clear();
  bool tooLong = false;
  const bool ok = readUrl(url, cancel, [&](const char* data, std::size_t n) {
    // A block that would cross maxBytes is refused whole: with maxBytes 15000, the second
    // 10000-byte block (total 20000) stops the read.
    if (body->size() + n > maxBytes) {
      tooLong = true;
      return false;
    }
    body->append(data, n);
    return true;
  });
  // A partial or oversized body is never handed back.
  if (!ok || tooLong) body->clear();
  return ok && !tooLong;
}

std::string TextOfBody(const std::string& body) { return core::Trim(platform::textFromFile(body)); }

std::string FetchText(const std::string& url, const std::atomic<bool>* cancel, std::size_t maxBytes) {
  std::string body;
  if (!FetchBytes(url, &body, maxBytes, cancel)) return {};
  return TextOfBody(body);
}

bool FetchAndDiscard(const std::string& url, const std::atomic<bool>* cancel, std::size_t maxBytes) {
  std::size_t total = 0;
  return readUrl(url, cancel, [&](const char*, std::size_t n) {
    total += n;
    // Returning false stops readUrl, so a page longer than maxBytes reads as a failure.
    return total <= maxBytes;
  });
}

}  // namespace tarrivo::monitor
