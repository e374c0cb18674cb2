/*
 * Saves one HTTP body into a directory under a name that replaces nothing. FreeFileName picks that
 * name by probing the directory. DownloadFile resolves and creates the directory, checks the
 * connection, splits the address into host and object, and then opens a session, a connection and
 * a GET request; one helper closes all three handles on every exit after the session opens. The
 * body is read in blocks into a truncated binary file, with progress reported after each block and
 * the cancel flag checked before each read. Success needs a clean end of stream, a file without
 * write errors, the announced length reached and no cancel.
 */
#include "monitor/news/download.h"

#include <fstream>
#include <vector>

#include "core/pub.h"
#include "monitor/news/fetch.h"
#include "platform/inet.h"
#include "platform/paths.h"

namespace tarrivo::monitor {

namespace {
// Milliseconds, used for each of the connect, send and receive time-outs.
constexpr platform::DWORD kTimeout = 60000;
}

std::string FreeFileName(const std::string& dir, const std::string& fileName) {
  // The name is first made safe for the file system; if nothing is left of it, "" is returned and
  // nothing can be saved.
  const std::string name = platform::safeFileName(fileName);
  if (name.empty()) return {};
  // A directory of the same name also counts as taken, so the file never collides with one.
  if (!platform::fileExists(platform::joinPath(dir, name)) && !platform::directoryExists(platform::joinPath(dir, name)))
    return name;
  const auto dot = name.rfind('.');
  // With no dot, or only a leading dot as in ".config", the whole name is the stem and there is no
  // extension, so ".config" becomes ".config1".
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  // Counts up until a candidate is free: with "a.exe" and "a1.exe" taken, n=1 fails and n=2
  // returns "a2.exe".
  for (int n = 1;; ++n) {
    const std::string candidate = stem + std::to_string(n) + ext;
    const std::string full = platform::joinPath(dir, candidate);
    if (!platform::fileExists(full) && !platform::directoryExists(full)) return candidate;
  }
}

DownloadResult DownloadFile(const std::string& address, const std::string& fileName, const std::string& targetDir,
                            const DownloadOptions& options) {
  using namespace platform;
  DownloadResult result;
  // Every progress report goes through here, so a missing callback is simply skipped.
  const auto report = [&](int percent) {
    if (options.progress) options.progress(percent);
  };

  // 1-2. The directory and a free name.
  const std::string dir = resolvePath(targetDir);
  // Every return before the file is opened leaves result at its defaults: ok false, path empty,
  // status 0.
  if (!makeDirectories(dir)) return result;
  const std::string name = FreeFileName(dir, fileName);
  if (name.empty()) return result;

  // 3. Online at all?
  if (InternetAttemptConnect(0) != INET_ERROR_SUCCESS) return result;
  // A caller-supplied check replaces the system query.
  const bool online = options.connected ? options.connected() : core::IsInternetConnected();
  if (!online) return result;

  // 4. Host and object.
  std::string rest = core::Trim(address);
  // Only these two spellings of the scheme are stripped.
  if (rest.size() >= 7 && (rest.compare(0, 7, "http://") == 0 || rest.compare(0, 7, "HTTP://") == 0)) rest.erase(0, 7);
  const auto slash = rest.find('/');
  const std::string host = rest.substr(0, slash);
  // Without a slash, the whole rest is the host and "/" is requested: "h:8080" gives host "h:8080"
  // and object "/".
  const std::string object = slash == std::string::npos ? "/" : rest.substr(slash);
  if (host.empty()) return result;

  HINTERNET session = InternetOpenA(kInternetAgent, INTERNET_OPEN_TYPE_PRECONFIG);
  if (!session) return result;
  // The cancel flag is tied to the session, so a blocked send or read can end early.
  if (options.cancel) InternetSetCancelFlag(session, options.cancel);
  HINTERNET connection = InternetConnectA(session, host, INTERNET_DEFAULT_HTTP_PORT, "", "", INTERNET_SERVICE_HTTP);
  HINTERNET request = nullptr;
  if (connection) {
    InternetSetOptionA(connection, INTERNET_OPTION_CONNECT_TIMEOUT, kTimeout);
    InternetSetOptionA(connection, INTERNET_OPTION_SEND_TIMEOUT, kTimeout);
    InternetSetOptionA(connection, INTERNET_OPTION_RECEIVE_TIMEOUT, kTimeout);
    request = HttpOpenRequestA(connection, "GET", object, "HTTP/1.0", {}, INTERNET_FLAG_NO_CACHE_WRITE);
  }
  // Closes the request before its connection, and the connection before the session; session is
  // non-null at every call.
  const auto closeAll = [&] {
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
    InternetCloseHandle(session);
  };
  if (!request || !HttpSendRequestA(request)) {
    // A failed send counts as cancelled only when the flag was set.
    result.cancelled = options.cancel && options.cancel->load();
    closeAll();
    return result;
  }
  std::uint64_t status = 0;
  // If the status cannot be read it stays 0 and is rejected below.
  HttpQueryInfoNumber(request, HTTP_QUERY_STATUS_CODE, &status);
  result.status = static_cast<int>(status);
  if (status < 200 || status >= 300) {
    // The server's error page is not the file asked for.
    closeAll();
    return result;
  }

  // 5. The length, the file, the blocks.
  std::uint64_t length = 0;
  // Without a Content-Length header, result.length stays -1, and the completeness check below then
  // always passes.
  if (HttpQueryInfoNumber(request, HTTP_QUERY_CONTENT_LENGTH, &length))
    result.length = static_cast<std::int64_t>(length);
  const std::string path = joinPath(dir, name);
  // The file is opened only after a 2xx status, so a refused download creates no file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    closeAll();
    return result;
  }
  // Set as soon as the file exists, so a failed or cancelled transfer still reports its partial
  // file.
  result.path = path;
  report(0);
  // A blockSize of 0 falls back to 1000 bytes.
  std::vector<char> block(options.blockSize ? options.blockSize : 1000);
  bool readOk = false;
  for (;;) {
    // Checked before each read, so a cancel takes effect after the current block.
    if (options.cancel && options.cancel->load()) {
      result.cancelled = true;
      break;
    }
    DWORD got = 0;
    if (!InternetReadFile(request, block.data(), static_cast<DWORD>(block.size()), &got)) {
      // 7. A read error (or a cancel during the wait) ends the download.
      result.cancelled = InternetGetLastError() == ERROR_INTERNET_OPERATION_CANCELLED;
      break;
    }
    if (got == 0) {
      // A successful read of zero bytes marks the end of the body; only this path sets readOk.
      readOk = true;
      break;
    }
    out.write(block.data(), got);
    // A write failure stops the reading; out.fail() then keeps ok false.
    if (!out) break;
    result.received += got;
    // 6. Progress after every block.
    report(DownloadPercent(result.received, result.length));
  }
  out.close();
  // 100 is reported on every path that opened the file, including failures and cancels.
  report(100);
  closeAll();
  // A body shorter than announced is a broken transfer.
  const bool complete = result.length < 0 || result.received == static_cast<std::uint64_t>(result.length);
  // For example, length 5000 with 4000 bytes received after a clean end gives ok false.
  result.ok = readOk && !out.fail() && complete && !result.cancelled;
  return result;
}

}  // namespace tarrivo::monitor
