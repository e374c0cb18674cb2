#pragma once
// WinInet stand-in over libcurl: HTTP requests and downloads with the calls
// the programs name (InternetOpenA, InternetOpenUrlA, InternetConnectA,
// HttpOpenRequestA, HttpSendRequestA, HttpQueryInfoA, InternetReadFile,
// InternetSetOptionA, InternetCloseHandle, InternetAttemptConnect).
//
// Handles are opaque pointers; each one is closed with InternetCloseHandle
// (closing a session or connection handle leaves the handles made from it
// usable: they keep their own copy of the settings). A request runs in the
// thread that reads it: InternetOpenUrlA / HttpSendRequestA return once the
// response headers of the final response arrived (redirects are followed,
// over http and https only), InternetReadFile hands out the body block by
// block, waiting (as a synchronous WinInet read does) until the block is
// full or the body has ended. A handle belongs to one
// thread at a time.
//
// Settings:
// - agent name: the User-Agent of every request of the session;
// - access type: PRECONFIG uses the system's proxy settings (the http_proxy,
//   https_proxy and no_proxy environment variables), DIRECT no proxy, PROXY
//   the proxy named in InternetOpenA ("host:port", "http://host:port" or the
//   WinInet list form "http=host:port https=host:port") with the bypass
//   list; the proxy user and password come from InternetSetOptionA;
// - INTERNET_FLAG_RELOAD / INTERNET_FLAG_PRAGMA_NOCACHE: there is no local
//   cache, so the flags ask caches on the way (proxies) for a fresh copy with
//   "Pragma: no-cache" and "Cache-Control: no-cache"; NO_CACHE_WRITE needs
//   nothing;
// - version "HTTP/1.0" in HttpOpenRequestA sends an HTTP/1.0 request;
// - time-outs in milliseconds: connect (establishing the connection), send
//   (the whole request, headers included, until the response headers
//   begin) and receive (the longest wait for the next bytes of the response);
// - beyond WinInet, a total time limit of a request (from its send to the
//   end of its body) and a minimum rate: a request whose server sends fewer
//   than the minimum bytes per second, averaged over the rate window, fails
//   with ERROR_INTERNET_TIMEOUT (the window counts only time spent waiting
//   for the server, not time the reader spends elsewhere); 0 turns each off;
// - a cancel flag (InternetSetCancelFlag): a wait in HttpSendRequestA,
//   InternetOpenUrlA or InternetReadFile ends with
//   ERROR_INTERNET_OPERATION_CANCELLED soon after the flag is set.
//
// An HTTP error status (404, 500) is no failure of the calls, as with
// WinInet: the body is the server's page; callers ask HTTP_QUERY_STATUS_CODE.
// Failures set the calling thread's last error (InternetGetLastError).
// Passwords never appear in any text this unit produces.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarrivo::platform {

using DWORD = std::uint32_t;
using INTERNET_PORT = std::uint16_t;

struct InternetHandle;
using HINTERNET = InternetHandle*;

// Access types (InternetOpenA).
inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

// Request flags.
inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;
inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
inline constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100u;
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000u;
// On a connection (InternetConnectA): https instead of http.
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000u;

// Services and ports (InternetConnectA).
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;
inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;  // the default port
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// Options (InternetSetOptionA).
inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
inline constexpr DWORD INTERNET_OPTION_USERNAME = 28;
inline constexpr DWORD INTERNET_OPTION_PASSWORD = 29;
inline constexpr DWORD INTERNET_OPTION_PROXY_USERNAME = 43;
inline constexpr DWORD INTERNET_OPTION_PROXY_PASSWORD = 44;
// This stand-in's own (milliseconds; bytes per second): see above.
inline constexpr DWORD INTERNET_OPTION_TOTAL_TIMEOUT = 0x10001;
inline constexpr DWORD INTERNET_OPTION_MIN_RATE = 0x10002;
inline constexpr DWORD INTERNET_OPTION_RATE_WINDOW = 0x10003;

// Query levels (HttpQueryInfoA).
inline constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD HTTP_QUERY_LOCATION = 33;

// Errors (InternetGetLastError).
inline constexpr DWORD INET_ERROR_SUCCESS = 0;
inline constexpr DWORD INET_ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD INET_ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;

// Default time-outs (milliseconds) of a new session.
inline constexpr DWORD kDefaultConnectTimeout = 60000;
inline constexpr DWORD kDefaultSendTimeout = 60000;
inline constexpr DWORD kDefaultReceiveTimeout = 60000;
// A new session has no total limit and no minimum rate; the rate window is
// 30 s until set.
inline constexpr DWORD kDefaultRateWindow = 30000;
// The most body bytes a request holds that its reader has not taken.
inline constexpr std::size_t kMaxBufferedBody = std::size_t{256} * 1024;

// A session. Null when the HTTP library cannot be started or the access
// type is unknown. A PROXY session without a proxy name is refused.
HINTERNET InternetOpenA(std::string_view agent, DWORD accessType, std::string_view proxy = {},
                        std::string_view proxyBypass = {}, DWORD flags = 0);

// Opens an http:// or https:// address and waits for the response headers.
// `headers` are extra request header lines ("Name: value", CRLF separated).
HINTERNET InternetOpenUrlA(HINTERNET session, std::string_view url, std::string_view headers = {}, DWORD flags = 0);

// A connection to `server` (a host name or address; "host:port" names the
// port when `port` is the default). `user`/`password` answer a server's
// authentication request (never sent to another host after a redirect).
// Nothing goes over the network until a request is sent.
HINTERNET InternetConnectA(HINTERNET session, std::string_view server, INTERNET_PORT port, std::string_view user,
                           std::string_view password, DWORD service, DWORD flags = 0);

// A request on a connection: `object` is the path with its query ("/a/b?x=1";
// a missing leading "/" is added), `version` "HTTP/1.0" or "HTTP/1.1" (empty
// for 1.1). Only GET and HEAD (and POST with HttpSendRequestA's data) exist.
HINTERNET HttpOpenRequestA(HINTERNET connection, std::string_view verb, std::string_view object,
                           std::string_view version, std::string_view referrer = {}, DWORD flags = 0);

// Sends the request and waits for the response headers.
bool HttpSendRequestA(HINTERNET request, std::string_view headers = {}, std::string_view optional = {});

// A response header of a sent request as text (the status code as decimal
// text; RAW_HEADERS_CRLF the whole header block). False with
// ERROR_HTTP_HEADER_NOT_FOUND when the response has no such header.
bool HttpQueryInfoA(HINTERNET request, DWORD infoLevel, std::string* value);
// The numeric form (HTTP_QUERY_FLAG_NUMBER): false when absent or not a number.
bool HttpQueryInfoNumber(HINTERNET request, DWORD infoLevel, std::uint64_t* value);

// Copies `toRead` bytes of the body (fewer only at its end). True with
// *read = 0 at the end of the body; false on a broken connection, a
// time-out or a cancel.
bool InternetReadFile(HINTERNET file, void* buffer, DWORD toRead, DWORD* read);

// Time-outs (milliseconds) and user names and passwords of a session,
// connection or request; handles made later from it inherit them.
bool InternetSetOptionA(HINTERNET handle, DWORD option, DWORD value);
bool InternetSetOptionA(HINTERNET handle, DWORD option, std::string_view value);

// A flag that, once true, makes the waits of this handle (and of the
// handles made later from it) give up. The flag must outlive the handle.
bool InternetSetCancelFlag(HINTERNET handle, const std::atomic<bool>* flag);

bool InternetCloseHandle(HINTERNET handle);

// Dial-on-demand was a Windows concern; here the network is always attempted.
DWORD InternetAttemptConnect(DWORD reserved);

// The last error of this thread's Internet calls.
DWORD InternetGetLastError();

}  // namespace tarrivo::platform
