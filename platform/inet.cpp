// WinInet stand-in over libcurl. Each request owns a curl easy handle inside
// a multi handle of its own, so the thread that reads the request drives the
// transfer: the body is pulled block by block (InternetReadFile) instead of
// being pushed through a callback, and a full buffer pauses the transfer.

#include "platform/inet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/textutil.h"

namespace tarrivo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Each thread keeps the error of its own last call, read back with InternetGetLastError.
thread_local DWORD lastError = INET_ERROR_SUCCESS;

// Records the error as the thread's last error and returns false, so a failure reads as return
// fail(...).
bool fail(DWORD error) {
  lastError = error;
  return false;
}

// More than this much unread body pauses the transfer until it is read.
constexpr std::size_t kMaxBuffered = kMaxBufferedBody;
// How often a wait looks at the cancel flag and the time-outs.
constexpr int kPollMs = 50;
// Passed to CURLOPT_MAXREDIRS; one more redirect ends the transfer with CURLE_TOO_MANY_REDIRECTS,
// reported as ERROR_HTTP_REDIRECT_FAILED.
constexpr long kMaxRedirects = 10;

// curl_global_init runs once per process through call_once; when it fails, every later call sees
// false too.
bool curlReady() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

// True for any byte up to the blank (control characters included) and for DEL; bytes from 0x80 up
// pass.
bool hasControlOrBlank(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

}  // namespace

// --- Handles -----------------------------------------------------------------

struct Settings {
  std::string agent;
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  std::string proxyBypass;
  std::string proxyUser;
  std::string proxyPassword;
  std::string user;
  std::string password;
  DWORD connectTimeout = kDefaultConnectTimeout;
  DWORD sendTimeout = kDefaultSendTimeout;
  DWORD receiveTimeout = kDefaultReceiveTimeout;
  DWORD totalTimeout = 0;  // 0: none
  DWORD minRate = 0;       // bytes per second; 0: none
  // Length of one minimum-rate window in milliseconds.
  DWORD rateWindow = kDefaultRateWindow;
  // Not owned: the flag must outlive each handle that carries it.
  const std::atomic<bool>* cancel = nullptr;
};

// One type serves sessions, connections and requests; kind tells which fields are in use. A child
// copies its parent's settings when it is made, so a later change on the parent does not reach
// children already made.
struct InternetHandle {
  enum class Kind { Session, Connection, Request };
  Kind kind;
  Settings settings;

  // Connection.
  std::string scheme = "http";
  std::string host;
  INTERNET_PORT port = 0;
  DWORD connectFlags = 0;

  // Request.
  std::string url;
  std::string verb = "GET";
  bool http10 = false;
  DWORD flags = 0;
  std::string referrer;
  std::string extraHeaders;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headerList = nullptr;
  std::string postData;
  bool sent = false;
  // Set once curl reports the transfer finished; result then holds curl's code for it.
  bool done = false;
  CURLcode result = CURLE_OK;
  // Set when onBody refused a delivery to pause the transfer; InternetReadFile resumes it.
  bool paused = false;
  std::string body;
  // Bytes of body already handed to the reader; the unread part starts here.
  std::size_t bodyOffset = 0;
  bool headersDone = false;
  bool challengeSeen = false;  // an authentication challenge was answered
  std::string currentHeaders;  // of the response being received
  long currentStatus = 0;
  std::string finalHeaders;  // of the final response
  long status = 0;
  // Time of the latest header or body bytes; the receive time-out runs from it.
  Clock::time_point lastActivity;
  // Total limit and minimum rate: when the request was sent, the bytes that
  // arrived and the time spent waiting for the server in the current window.
  Clock::time_point sentAt;
  std::uint64_t received = 0;
  std::uint64_t windowBytes = 0;
  Clock::duration windowWaited{};

  explicit InternetHandle(Kind k) : kind(k) {}
  // The easy handle leaves the multi handle before either is cleaned up, and the header list is
  // freed last, after the easy handle that points to it.
  ~InternetHandle() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (headerList) curl_slist_free_all(headerList);
  }

  bool cancelled() const { return settings.cancel && settings.cancel->load(); }
};

namespace {

// --- Errors --------------------------------------------------------------------

DWORD errorOf(CURLcode code) {
  // curl codes without an entry of their own are reported as ERROR_INTERNET_CONNECTION_ABORTED.
  switch (code) {
    case CURLE_OK:
      return INET_ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_WEIRD_SERVER_REPLY:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return ERROR_INTERNET_CONNECTION_RESET;
    default:
      return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

// --- Proxy ---------------------------------------------------------------------

// The proxy for `scheme` from a WinInet proxy text: "host:port" for every
// scheme, or a list "http=host:port https=host:port" (blanks or ";").
std::string proxyFor(const std::string& proxyText, const std::string& scheme) {
  std::string result;
  std::string any;
  std::size_t i = 0;
  while (i < proxyText.size()) {
    while (i < proxyText.size() && (proxyText[i] == ' ' || proxyText[i] == ';')) ++i;
    std::size_t j = i;
    while (j < proxyText.size() && proxyText[j] != ' ' && proxyText[j] != ';') ++j;
    const std::string item = proxyText.substr(i, j - i);
    i = j;
    if (item.empty()) continue;
    const auto eq = item.find('=');
    // An item with "://" before its first "=" is a plain proxy address, so an "=" later in it does
    // not make it a scheme entry.
    if (eq == std::string::npos || item.find("://") < eq) {
      if (any.empty()) any = item;
    } else if (equalsNoCase(item.substr(0, eq), scheme) && result.empty()) {
      result = item.substr(eq + 1);
    }
  }
  if (result.empty()) result = any;
  // A proxy without scheme is an HTTP proxy.
  if (!result.empty() && result.find("://") == std::string::npos) result = "http://" + result;
  return result;
}

// WinInet bypass list (";" or blank separated, "*.domain", "<local>") as
// curl's no-proxy list.
std::string noProxyList(const std::string& bypass) {
  std::string list;
  std::size_t i = 0;
  while (i < bypass.size()) {
    while (i < bypass.size() && (bypass[i] == ' ' || bypass[i] == ';' || bypass[i] == ',')) ++i;
    std::size_t j = i;
    while (j < bypass.size() && bypass[j] != ' ' && bypass[j] != ';' && bypass[j] != ',') ++j;
    std::string item = bypass.substr(i, j - i);
    i = j;
    if (item.empty()) continue;
    if (equalsNoCase(item, "<local>"))
      item = "localhost,127.0.0.1,::1";
    else if (item.rfind("*.", 0) == 0)
      item = item.substr(1);
    if (!list.empty()) list += ',';
    list += item;
  }
  return list;
}

// --- Transfer callbacks -------------------------------------------------------

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  // curl calls this once per header line, status line included, for every response: interim,
  // redirect or challenge. Lines gather in currentHeaders until the blank line that ends the
  // block; only a block judged final is copied to finalHeaders, and only a final one past the
  // challenge rule sets headersDone.
  auto* h = static_cast<InternetHandle*>(user);
  const size_t n = size * count;
  const std::string_view line(data, n);
  h->lastActivity = Clock::now();
  // A status line starts a new block, dropping the lines of any earlier response not taken as
  // final.
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
    h->currentHeaders.assign(line);
    h->currentStatus = 0;
    const auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      // The status is the digits after the first space: "HTTP/1.1 404 Not Found" gives 404; no
      // digits there give 0.
      long code = 0;
      std::size_t k = sp + 1;
      while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) code = code * 10 + (line[k++] - '0');
      h->currentStatus = code;
    }
    return n;
  }
  const bool blank = line == "\r\n" || line == "\n";
  if (!blank) {
    h->currentHeaders.append(line);
    return n;
  }
  h->currentHeaders.append(line);
  const long st = h->currentStatus;
  // 100 Continue and other 1xx blocks are followed by the real response.
  if (st >= 100 && st < 200) return n;  // an interim response
  const bool redirect = st == 301 || st == 302 || st == 303 || st == 307 || st == 308;
  // "\nlocation:" matches only at the start of a header line, since the status line before it ends
  // in a newline. A redirect without a location, or any redirect with
  // INTERNET_FLAG_NO_AUTO_REDIRECT, is taken as the final response.
  if (redirect && !(h->flags & INTERNET_FLAG_NO_AUTO_REDIRECT)) {
    // Followed when it names a location; the final response comes later.
    if (lowered(h->currentHeaders).find("\nlocation:") != std::string::npos) return n;
  }
  h->finalHeaders = h->currentHeaders;
  h->status = st;
  // A challenge the transfer answers with the credentials it holds (proxy
  // or server) is followed by the answered request; it is the response only
  // when nothing comes after it.
  const bool answered = (st == 407 && !h->settings.proxyUser.empty()) || (st == 401 && !h->settings.user.empty());
  // The first answered challenge is held back: its headers stay in finalHeaders and status in case
  // nothing follows, which sendAndWaitHeaders then treats as the response. A second challenge is
  // final at once.
  if (answered && !h->challengeSeen) {
    h->challengeSeen = true;
    return n;
  }
  h->headersDone = true;
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* h = static_cast<InternetHandle*>(user);
  const size_t n = size * count;
  // At kMaxBuffered unread bytes or more the transfer pauses; curl delivers the same data again
  // once resumed, so nothing is lost.
  if (h->body.size() - h->bodyOffset >= kMaxBuffered) {
    h->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // What the reader has taken goes before more comes: the buffer holds the
  // unread part only, however the reads and the deliveries are cut.
  if (h->bodyOffset > 0) {
    h->body.erase(0, h->bodyOffset);
    h->bodyOffset = 0;
  }
  h->body.append(data, n);
  h->received += n;
  h->windowBytes += n;
  // Body bytes also end the wait for headers in sendAndWaitHeaders.
  h->headersDone = true;
  h->lastActivity = Clock::now();
  return n;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which errorOf turns into
// ERROR_INTERNET_OPERATION_CANCELLED.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* h = static_cast<InternetHandle*>(user);
  return h->cancelled() ? 1 : 0;
}

// --- Driving a transfer ------------------------------------------------------

bool setupRequest(InternetHandle* h) {
  // The easy and multi handles stay in the request and are freed by its destructor, also when
  // setup fails half way.
  h->easy = curl_easy_init();
  h->multi = curl_multi_init();
  if (!h->easy || !h->multi) return fail(ERROR_INTERNET_CONNECTION_ABORTED);
  CURL* e = h->easy;
  const Settings& s = h->settings;
  curl_easy_setopt(e, CURLOPT_URL, h->url.c_str());
  // No signals from curl, since requests run on threads of their own.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Only HTTP and HTTPS, for redirect targets as well.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  const bool follow = !(h->flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout));
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, h->http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  if (!s.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, s.agent.c_str());
  if (!h->referrer.empty()) curl_easy_setopt(e, CURLOPT_REFERER, h->referrer.c_str());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, h);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, h);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, h);
  // The proxy's answer to a tunnel request does not reach onHeader, where it would pass for the
  // server's response.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  // Proxy.
  if (s.accessType == INTERNET_OPEN_TYPE_DIRECT) {
    // An empty proxy string keeps curl from using any proxy, including one from the environment;
    // with INTERNET_OPEN_TYPE_PRECONFIG no proxy option is set and curl keeps its own default.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  } else if (s.accessType == INTERNET_OPEN_TYPE_PROXY) {
    const std::string scheme = startsWithNoCase(h->url, "https://") ? "https" : "http";
    const std::string proxy = proxyFor(s.proxy, scheme);
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    const std::string noProxy = noProxyList(s.proxyBypass);
    if (!noProxy.empty()) curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
  }
  if (!s.proxyUser.empty()) {
    curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, s.proxyUser.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, s.proxyPassword.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
  }
  if (!s.user.empty()) {
    curl_easy_setopt(e, CURLOPT_USERNAME, s.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, s.password.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }

  // Headers: caches on the way give a fresh copy for a reload.
  if (h->flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE)) {
    h->headerList = curl_slist_append(h->headerList, "Pragma: no-cache");
    h->headerList = curl_slist_append(h->headerList, "Cache-Control: no-cache");
  }
  // Extra header lines are split at newlines and trimmed; a line without a colon is dropped.
  std::size_t i = 0;
  const std::string& extra = h->extraHeaders;
  while (i < extra.size()) {
    std::size_t j = extra.find('\n', i);
    if (j == std::string::npos) j = extra.size();
    const std::string line(stripSpace(std::string_view(extra).substr(i, j - i)));
    if (!line.empty() && line.find(':') != std::string::npos)
      h->headerList = curl_slist_append(h->headerList, line.c_str());
    i = j + 1;
  }
  if (h->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, h->headerList);

  if (equalsNoCase(h->verb, "HEAD")) {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (equalsNoCase(h->verb, "POST")) {
    // The size is set before the copy, so curl copies exactly postData.size() bytes even when the
    // body holds zero bytes, and postData may change afterwards.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(h->postData.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, h->postData.c_str());
  }
  // Nothing is sent yet: the transfer starts when pump first calls curl_multi_perform.
  if (curl_multi_add_handle(h->multi, e) != CURLM_OK) return fail(ERROR_INTERNET_CONNECTION_ABORTED);
  return true;
}

// Runs the transfer until `ready` holds, the transfer ends, a time-out or a
// cancel. `deadline` returns the time after which waiting fails.
// False (ERROR_INTERNET_TIMEOUT) when the request has run past its total
// limit or its server stayed below the minimum rate over a whole window;
// `waited` is the time just spent waiting for the server.
bool withinLimits(InternetHandle* h, Clock::time_point now, Clock::duration waited) {
  const Settings& s = h->settings;
  if (s.totalTimeout > 0 && now - h->sentAt >= std::chrono::milliseconds(s.totalTimeout))
    return fail(ERROR_INTERNET_TIMEOUT);
  // A zero rate or window turns the rate check off. With minRate 1000 and rateWindow 5000, a
  // window closed after 5.02 s of waiting with 4000 bytes fails, since 4000 < 1000 × 5.02 = 5020;
  // with 6000 bytes the counts restart for the next window.
  if (s.minRate == 0 || s.rateWindow == 0) return true;
  h->windowWaited += waited;
  const auto window = std::chrono::milliseconds(s.rateWindow);
  if (h->windowWaited < window) return true;
  const auto seconds = std::chrono::duration<double>(h->windowWaited).count();
  if (static_cast<double>(h->windowBytes) < static_cast<double>(s.minRate) * seconds)
    return fail(ERROR_INTERNET_TIMEOUT);
  h->windowBytes = 0;
  h->windowWaited = {};
  return true;
}

template <class Ready, class Deadline>
bool pump(InternetHandle* h, Ready ready, Deadline deadline) {
  // Alternates curl_multi_perform with curl_multi_poll of at most kPollMs, so the cancel flag and
  // the limits are looked at at least that often. ready is checked before and after each step, so
  // data already buffered returns at once.
  auto last = Clock::now();
  for (;;) {
    if (ready()) return true;
    if (h->done) return false;
    if (h->cancelled()) return fail(ERROR_INTERNET_OPERATION_CANCELLED);
    const auto before = Clock::now();
    // The time since the previous step counts as time spent waiting for the server.
    if (!withinLimits(h, before, before - last)) return false;
    last = before;
    int running = 0;
    // A multi handle failure ends the transfer with CURLE_FAILED_INIT, reported as
    // ERROR_INTERNET_CONNECTION_ABORTED.
    if (curl_multi_perform(h->multi, &running) != CURLM_OK) {
      h->done = true;
      h->result = CURLE_FAILED_INIT;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(h->multi, &left)) {
      if (msg->msg == CURLMSG_DONE) {
        h->done = true;
        h->result = msg->data.result;
      }
    }
    if (ready()) return true;
    // After the end the loop goes round once more, where ready decides between true and false.
    if (h->done) continue;
    const auto now = Clock::now();
    // The caller's deadline, capped by the total limit when one is set.
    auto limit = deadline();
    if (h->settings.totalTimeout > 0)
      limit = std::min(limit, h->sentAt + std::chrono::milliseconds(h->settings.totalTimeout));
    if (now >= limit) return fail(ERROR_INTERNET_TIMEOUT);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(limit - now).count();
    curl_multi_poll(h->multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, kPollMs)), nullptr);
  }
}

// A request is sent once; a second call fails with INET_ERROR_INVALID_PARAMETER. True once a final
// header block has arrived, with the body left for InternetReadFile.
bool sendAndWaitHeaders(InternetHandle* h) {
  if (h->sent) return fail(INET_ERROR_INVALID_PARAMETER);
  if (!curlReady()) return fail(ERROR_INTERNET_CONNECTION_ABORTED);
  if (!setupRequest(h)) return false;
  h->sent = true;
  const auto started = Clock::now();
  h->lastActivity = started;
  h->sentAt = started;
  const Settings& s = h->settings;
  // Until the first response bytes: connecting, sending, then the wait for
  // the answer; afterwards the receive time-out runs from the last bytes.
  const auto firstLimit =
      started + std::chrono::milliseconds(static_cast<long long>(s.connectTimeout) + s.sendTimeout + s.receiveTimeout);
  const bool ok = pump(
      h, [h] { return h->headersDone; },
      [&] {
        const auto fromLast = h->lastActivity + std::chrono::milliseconds(s.receiveTimeout);
        // Until the first bytes arrive lastActivity still equals started, so the deadline is
        // firstLimit: with 10000, 20000 and 30000 ms that is 60 s after sending. Afterwards it is
        // 30 s after the latest bytes.
        return h->lastActivity == started ? firstLimit : fromLast;
      });
  if (!ok && h->done && h->result == CURLE_OK && h->challengeSeen && h->status != 0) {
    // The challenge stayed the last response (credentials refused).
    h->headersDone = true;
  }
  // With ok false but headersDone set by the case above, the response is the held-back challenge.
  if (ok || h->headersDone) {
    lastError = INET_ERROR_SUCCESS;
    return true;
  }
  // A transfer that ended without error but before any final header block is an invalid server
  // response.
  if (h->done && !h->headersDone)
    return fail(h->result == CURLE_OK ? ERROR_HTTP_INVALID_SERVER_RESPONSE : errorOf(h->result));
  return false;  // time-out or cancel, error already set
}

// A null handle and a handle of the wrong kind fail with distinct errors.
InternetHandle* asKind(HINTERNET handle, InternetHandle::Kind kind) {
  if (!handle) {
    fail(INET_ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (handle->kind != kind) {
    fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return handle;
}

// The value of header `name` in a header block, "" and false when absent.
bool headerValue(const std::string& block, std::string_view name, std::string* value) {
  // The first matching line wins, its name compared without case and its value trimmed:
  // "Content-Length: 42" gives "42".
  std::size_t i = block.find('\n');  // skip the status line
  while (i != std::string::npos && i < block.size()) {
    const std::size_t start = i + 1;
    std::size_t end = block.find('\n', start);
    if (end == std::string::npos) end = block.size();
    std::string_view line(block.data() + start, end - start);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && equalsNoCase(stripSpace(line.substr(0, colon)), name)) {
      *value = stripSpace(line.substr(colon + 1));
      return true;
    }
    i = end;
  }
  return false;
}

// Percent-encodes blanks and control characters of a request path.
std::string encodeObject(std::string_view object) {
  // A path without a leading slash gets one, and "a b" becomes "/a%20b": byte 0x20 is written as
  // its two hex digits. Bytes above DEL are kept as they are.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  if (object.empty() || object.front() != '/') out += '/';
  for (unsigned char c : object) {
    if (c <= ' ' || c == 0x7f) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// --- Calls ---------------------------------------------------------------------

HINTERNET InternetOpenA(std::string_view agent, DWORD accessType, std::string_view proxy, std::string_view proxyBypass,
                        DWORD) {
  // Only the three known access types are taken, and a named-proxy session needs a proxy text.
  if (!curlReady()) {
    fail(ERROR_INTERNET_CONNECTION_ABORTED);
    return nullptr;
  }
  if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
      accessType != INTERNET_OPEN_TYPE_PROXY) {
    fail(INET_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (accessType == INTERNET_OPEN_TYPE_PROXY && stripSpace(proxy).empty()) {
    fail(INET_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Freed by InternetCloseHandle.
  auto* h = new InternetHandle(InternetHandle::Kind::Session);
  h->settings.agent = std::string(agent);
  h->settings.accessType = accessType;
  h->settings.proxy = stripSpace(proxy);
  h->settings.proxyBypass = stripSpace(proxyBypass);
  lastError = INET_ERROR_SUCCESS;
  return h;
}

// Opens the URL at once: the request is sent and its headers awaited before the handle is
// returned.
HINTERNET InternetOpenUrlA(HINTERNET session, std::string_view url, std::string_view headers, DWORD flags) {
  InternetHandle* s = asKind(session, InternetHandle::Kind::Session);
  if (!s) return nullptr;
  const std::string u(stripSpace(url));
  // Text without "://" is an invalid URL; any other scheme is an unrecognised one.
  if (!startsWithNoCase(u, "http://") && !startsWithNoCase(u, "https://")) {
    fail(u.find("://") == std::string::npos ? ERROR_INTERNET_INVALID_URL : ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  if (hasControlOrBlank(u)) {
    fail(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto* h = new InternetHandle(InternetHandle::Kind::Request);
  h->settings = s->settings;
  h->url = u;
  h->flags = flags;
  h->extraHeaders = std::string(headers);
  if (!sendAndWaitHeaders(h)) {
    // The error is saved before the half-made request is deleted and set again after, so the
    // caller reads it even if cleanup changes it.
    const DWORD err = lastError;
    delete h;
    lastError = err;
    return nullptr;
  }
  return h;
}

HINTERNET InternetConnectA(HINTERNET session, std::string_view server, INTERNET_PORT port, std::string_view user,
                           std::string_view password, DWORD service, DWORD flags) {
  // Only checks and stores the server; nothing is contacted until a request on this handle is
  // sent.
  InternetHandle* s = asKind(session, InternetHandle::Kind::Session);
  if (!s) return nullptr;
  if (service != INTERNET_SERVICE_HTTP) {
    fail(INET_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string host(stripSpace(server));
  // "host:port" ("[v6]:port") names the port unless the caller gave a port
  // of its own.
  const bool defaultPort =
      port == INTERNET_INVALID_PORT_NUMBER || port == INTERNET_DEFAULT_HTTP_PORT || port == INTERNET_DEFAULT_HTTPS_PORT;
  std::string portText;
  bool hasPort = false;
  // "[::1]:8443" gives host "::1" and port text "8443"; text after "]" that does not start with
  // ":" is refused.
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string::npos) {
      fail(ERROR_INTERNET_INVALID_URL);
      return nullptr;
    }
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') {
        fail(ERROR_INTERNET_INVALID_URL);
        return nullptr;
      }
      portText = host.substr(close + 2);
      hasPort = true;
    }
    host = host.substr(1, close - 1);
  } else if (const auto colon = host.find(':');
             colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
    // Exactly one colon splits "host:8080"; a bare IPv6 address has more and stays whole.
    portText = host.substr(colon + 1);
    hasPort = true;
    host.resize(colon);
  }
  if (hasPort) {
    // At most five digits, so stol cannot overflow; 0 and anything above 65535 are refused.
    const bool digits = !portText.empty() && portText.size() <= 5 &&
                        std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); });
    const long p = digits ? std::stol(portText) : 0;
    if (p <= 0 || p > 65535) {
      fail(ERROR_INTERNET_INVALID_URL);
      return nullptr;
    }
    // The port from the text replaces only an invalid or default port: "host:8080" with port 443
    // gives 8080, with port 9000 it stays 9000.
    if (defaultPort) port = static_cast<INTERNET_PORT>(p);
  }
  // Characters that would change how the built URL is read are refused in the host.
  if (host.empty() || hasControlOrBlank(host) || host.find_first_of("/@?#[]\\") != std::string::npos) {
    fail(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto* h = new InternetHandle(InternetHandle::Kind::Connection);
  h->settings = s->settings;
  h->host = host;
  h->connectFlags = flags;
  // INTERNET_FLAG_SECURE picks https and, when no port was given, the HTTPS default port.
  h->scheme = (flags & INTERNET_FLAG_SECURE) ? "https" : "http";
  h->port = port == INTERNET_INVALID_PORT_NUMBER
                ? (h->scheme == "https" ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT)
                : port;
  // Credentials given here replace those of the session for this connection only.
  if (!user.empty()) {
    h->settings.user = std::string(user);
    h->settings.password = std::string(password);
  }
  lastError = INET_ERROR_SUCCESS;
  return h;
}

HINTERNET HttpOpenRequestA(HINTERNET connection, std::string_view verb, std::string_view object,
                           std::string_view version, std::string_view referrer, DWORD flags) {
  InternetHandle* c = asKind(connection, InternetHandle::Kind::Connection);
  if (!c) return nullptr;
  std::string v(stripSpace(verb));
  if (v.empty()) v = "GET";
  // Only GET, HEAD and POST are driven; an empty verb means GET.
  if (!equalsNoCase(v, "GET") && !equalsNoCase(v, "HEAD") && !equalsNoCase(v, "POST")) {
    fail(INET_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string ver(stripSpace(version));
  if (!ver.empty() && !equalsNoCase(ver, "HTTP/1.0") && !equalsNoCase(ver, "HTTP/1.1")) {
    fail(INET_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* h = new InternetHandle(InternetHandle::Kind::Request);
  h->settings = c->settings;
  h->verb = v;
  h->http10 = equalsNoCase(ver, "HTTP/1.0");
  h->flags = flags;
  h->referrer = std::string(referrer);
  // A colon in the host means an IPv6 address, which goes in brackets in the URL.
  const bool ipv6 = c->host.find(':') != std::string::npos;
  const bool standardPort = (c->scheme == "http" && c->port == INTERNET_DEFAULT_HTTP_PORT) ||
                            (c->scheme == "https" && c->port == INTERNET_DEFAULT_HTTPS_PORT);
  h->url = c->scheme + "://" + (ipv6 ? "[" + c->host + "]" : c->host) +
           (standardPort ? std::string() : ":" + std::to_string(c->port)) + encodeObject(object);
  lastError = INET_ERROR_SUCCESS;
  return h;
}

bool HttpSendRequestA(HINTERNET request, std::string_view headers, std::string_view optional) {
  InternetHandle* h = asKind(request, InternetHandle::Kind::Request);
  if (!h) return false;
  // Headers given at send time follow those given at open, with a line break between.
  if (!headers.empty()) {
    if (!h->extraHeaders.empty()) h->extraHeaders += "\r\n";
    h->extraHeaders += std::string(headers);
  }
  // Sent as the body only for POST; other verbs ignore it.
  h->postData = std::string(optional);
  return sendAndWaitHeaders(h);
}

bool HttpQueryInfoA(HINTERNET request, DWORD infoLevel, std::string* value) {
  InternetHandle* h = asKind(request, InternetHandle::Kind::Request);
  if (!h || !value) return h ? fail(INET_ERROR_INVALID_PARAMETER) : false;
  // Answers only once the final headers are in.
  if (!h->headersDone) return fail(ERROR_HTTP_HEADER_NOT_FOUND);
  switch (infoLevel) {
    case HTTP_QUERY_STATUS_CODE:
      *value = std::to_string(h->status);
      return true;
    case HTTP_QUERY_STATUS_TEXT: {
      // The text after the second blank of the status line: "HTTP/1.1 404 Not Found" gives "Not
      // Found", and a status line without a reason gives "".
      const std::string first = h->finalHeaders.substr(0, h->finalHeaders.find('\n'));
      const auto sp1 = first.find(' ');
      const auto sp2 = sp1 == std::string::npos ? std::string::npos : first.find(' ', sp1 + 1);
      *value = sp2 == std::string::npos ? std::string() : std::string(stripSpace(first.substr(sp2 + 1)));
      return true;
    }
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      *value = h->finalHeaders;
      return true;
    case HTTP_QUERY_CONTENT_LENGTH:
      if (headerValue(h->finalHeaders, "Content-Length", value)) return true;
      return fail(ERROR_HTTP_HEADER_NOT_FOUND);
    case HTTP_QUERY_CONTENT_TYPE:
      if (headerValue(h->finalHeaders, "Content-Type", value)) return true;
      return fail(ERROR_HTTP_HEADER_NOT_FOUND);
    case HTTP_QUERY_LOCATION:
      if (headerValue(h->finalHeaders, "Location", value)) return true;
      return fail(ERROR_HTTP_HEADER_NOT_FOUND);
    default:
      return fail(ERROR_INTERNET_INVALID_OPTION);
  }
}

bool HttpQueryInfoNumber(HINTERNET request, DWORD infoLevel, std::uint64_t* value) {
  std::string text;
  if (!value || !HttpQueryInfoA(request, infoLevel, &text)) return false;
  // At most 19 digits, so stoull cannot overflow a 64-bit value.
  if (text.empty() || text.size() > 19 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return fail(ERROR_HTTP_HEADER_NOT_FOUND);
  *value = std::stoull(text);
  return true;
}

bool InternetReadFile(HINTERNET file, void* buffer, DWORD toRead, DWORD* read) {
  // read is zeroed first, so a caller sees 0 bytes on every failure.
  if (read) *read = 0;
  InternetHandle* h = asKind(file, InternetHandle::Kind::Request);
  if (!h) return false;
  if (!read || (!buffer && toRead > 0)) return fail(INET_ERROR_INVALID_PARAMETER);
  if (!h->sent) return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  if (toRead == 0) return true;
  const auto available = [h] { return h->body.size() - h->bodyOffset; };
  // As a synchronous read: wait until the block is full or the body ends.
  const std::size_t want = std::min<std::size_t>(toRead, kMaxBuffered);
  // want is capped at kMaxBuffered because the transfer pauses at that much unread data; a larger
  // block could never fill, and the read would wait until the end or a time-out.
  if (available() < want) {
    // A paused transfer is resumed before waiting, else no more bytes could arrive.
    if (h->paused) {
      h->paused = false;
      curl_easy_pause(h->easy, CURLPAUSE_CONT);
    }
    const auto waitStart = Clock::now();
    // The wait times out receiveTimeout after the later of this call's start and the latest bytes.
    const bool full = pump(
        h, [&] { return available() >= want; },
        [&] { return std::max(waitStart, h->lastActivity) + std::chrono::milliseconds(h->settings.receiveTimeout); });
    // A short wait with some data returns what there is; with none, a finished transfer gives its
    // error or, when it ended cleanly, the end of the body as true with zero bytes read.
    if (!full && available() == 0) {
      if (!h->done) return false;  // time-out or cancel
      if (h->result != CURLE_OK) return fail(errorOf(h->result));
      lastError = INET_ERROR_SUCCESS;
      return true;  // the end of the body
    }
  }
  const std::size_t n = std::min<std::size_t>(toRead, available());
  std::memcpy(buffer, h->body.data() + h->bodyOffset, n);
  h->bodyOffset += n;
  // Once everything is read the buffer is emptied and the offset restarts at zero.
  if (h->bodyOffset == h->body.size()) {
    h->body.clear();
    h->bodyOffset = 0;
  }
  // The transfer resumes only when less than half of kMaxBuffered is unread, so it does not stop
  // and start for each small read.
  if (h->paused && available() < kMaxBuffered / 2) {
    h->paused = false;
    curl_easy_pause(h->easy, CURLPAUSE_CONT);
  }
  *read = static_cast<DWORD>(n);
  lastError = INET_ERROR_SUCCESS;
  return true;
}

// The time limits are read by each wait as it runs, so they may change on a sent request; the
// connect time-out is taken only when the request is set up.
bool InternetSetOptionA(HINTERNET handle, DWORD option, DWORD value) {
  if (!handle) return fail(INET_ERROR_INVALID_HANDLE);
  Settings& s = handle->settings;
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      s.connectTimeout = value;
      return true;
    case INTERNET_OPTION_SEND_TIMEOUT:
      s.sendTimeout = value;
      return true;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      s.receiveTimeout = value;
      return true;
    case INTERNET_OPTION_TOTAL_TIMEOUT:
      s.totalTimeout = value;
      return true;
    case INTERNET_OPTION_MIN_RATE:
      s.minRate = value;
      return true;
    case INTERNET_OPTION_RATE_WINDOW:
      s.rateWindow = value;
      return true;
    default:
      return fail(ERROR_INTERNET_INVALID_OPTION);
  }
}

bool InternetSetOptionA(HINTERNET handle, DWORD option, std::string_view value) {
  if (!handle) return fail(INET_ERROR_INVALID_HANDLE);
  // Credentials are handed to curl when the request is set up, so they cannot change on a request
  // already sent.
  if (handle->kind == InternetHandle::Kind::Request && handle->sent) return fail(ERROR_INTERNET_INVALID_OPTION);
  Settings& s = handle->settings;
  switch (option) {
    case INTERNET_OPTION_USERNAME:
      s.user = std::string(value);
      return true;
    case INTERNET_OPTION_PASSWORD:
      s.password = std::string(value);
      return true;
    case INTERNET_OPTION_PROXY_USERNAME:
      s.proxyUser = std::string(value);
      return true;
    case INTERNET_OPTION_PROXY_PASSWORD:
      s.proxyPassword = std::string(value);
      return true;
    default:
      return fail(ERROR_INTERNET_INVALID_OPTION);
  }
}

// A null flag removes it. Handles made later from this one copy it; those made earlier do not see
// the change.
bool InternetSetCancelFlag(HINTERNET handle, const std::atomic<bool>* flag) {
  if (!handle) return fail(INET_ERROR_INVALID_HANDLE);
  handle->settings.cancel = flag;
  return true;
}

// Deleting a request also frees its curl handles; children hold copies of their settings, so
// closing a parent leaves them usable.
bool InternetCloseHandle(HINTERNET handle) {
  if (!handle) return fail(INET_ERROR_INVALID_HANDLE);
  delete handle;
  return true;
}

// Always reports success without any check.
DWORD InternetAttemptConnect(DWORD) { return INET_ERROR_SUCCESS; }

// The error of this thread's last call.
DWORD InternetGetLastError() { return lastError; }

}  // namespace tarrivo::platform
