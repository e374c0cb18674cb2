// The Internet functions against a small HTTP server on 127.0.0.1.

#include "platform/inet.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/http_test_server.h"
#include "fixtures/testenv.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using testing::HttpTestServer;

// Every test talks to a fresh local server on loopback. The proxy variables are unset first.
class InetTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    // The system proxy settings must not send loopback requests elsewhere.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      env_.unset(name);
    // An ASSERT in SetUp ends the test before its body runs if the server could not start.
    ASSERT_TRUE(server.ok());
  }

  // Reads the whole body in blocks of `block` bytes.
  static bool readAll(HINTERNET h, std::string* out, DWORD block = 1000) {
    // One buffer of `block` bytes is reused for every read.
    std::string buf(block, '\0');
    for (;;) {
      DWORD got = 0;
      // A failed read returns false; a successful read of zero bytes marks the end of the body.
      if (!InternetReadFile(h, buf.data(), block, &got)) return false;
      if (got == 0) return true;
      out->append(buf.data(), got);
    }
  }

  // A session through this test's server as the proxy, with proxy
  // credentials; null when it could not be made.
  HINTERNET proxySession(std::string_view user, std::string_view password) {
    // The test server's host:port serves as the proxy, with an empty bypass list. Credentials are
    // set on the session, and a session whose options failed is closed rather than leaked.
    HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PROXY, server.hostPort(), "");
    if (session && InternetSetOptionA(session, INTERNET_OPTION_PROXY_USERNAME, user) &&
        InternetSetOptionA(session, INTERNET_OPTION_PROXY_PASSWORD, password))
      return session;
    if (session) InternetCloseHandle(session);
    return nullptr;
  }

  HttpTestServer server;
  tarrivo::testing::ScopedEnv env_;
};

// Closes the handle when the scope ends, including the early return of a failed ASSERT. A null
// handle is skipped, so a failed open can be wrapped too.
struct Closer {
  HINTERNET h;
  ~Closer() {
    if (h) InternetCloseHandle(h);
  }
};

TEST_F(InetTest, OpenUrlReadsTheBodyInBlocksWithAgentAndReload) {
  std::string body;
  // The body is 2500 bytes of the repeating alphabet, so a misplaced block would show as a
  // mismatch.
  for (int i = 0; i < 2500; ++i) body += static_cast<char>('a' + i % 26);
  server.route("/news/news.dat", HttpTestServer::Response::Ok(body).withBlocks(700, 2));
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  ASSERT_NE(session, nullptr);
  Closer cs{session};
  HINTERNET url = InternetOpenUrlA(session, server.url("/news/news.dat"), {}, INTERNET_FLAG_RELOAD);
  ASSERT_NE(url, nullptr) << InternetGetLastError();
  Closer cu{url};
  std::string got;
  // Reads of 333 bytes against deliveries of 700 (2500 = 3 × 700 + 400) make reads span delivery
  // boundaries.
  ASSERT_TRUE(readAll(url, &got, 333));
  EXPECT_EQ(got, body);
  std::uint64_t length = 0;
  ASSERT_TRUE(HttpQueryInfoNumber(url, HTTP_QUERY_CONTENT_LENGTH, &length));
  EXPECT_EQ(length, body.size());

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].header("user-agent"), "ledgora");
  // INTERNET_FLAG_RELOAD is what puts the two no-cache headers on the request.
  EXPECT_EQ(reqs[0].header("pragma"), "no-cache");
  EXPECT_EQ(reqs[0].header("cache-control"), "no-cache");
  EXPECT_EQ(reqs[0].version, "HTTP/1.1");
}

TEST_F(InetTest, BodyWithoutLengthEndsWithTheConnection) {
  // Without a Content-Length, the body runs until the server closes the connection; 5000 bytes
  // arrive in 1200-byte blocks.
  server.route("/plain", HttpTestServer::Response::Ok(std::string(5000, 'z')).withoutLength().withBlocks(1200, 2));
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_DIRECT);
  Closer cs{session};
  HINTERNET url = InternetOpenUrlA(session, server.url("/plain"));
  ASSERT_NE(url, nullptr);
  Closer cu{url};
  std::string value;
  // The missing header is a failure with its own error, not an empty value.
  EXPECT_FALSE(HttpQueryInfoA(url, HTTP_QUERY_CONTENT_LENGTH, &value));
  EXPECT_EQ(InternetGetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
  std::string got;
  ASSERT_TRUE(readAll(url, &got));
  EXPECT_EQ(got, std::string(5000, 'z'));
  // Reading past the end keeps answering "no more bytes".
  char c;
  // n starts at 9 to prove the call writes 0 rather than leaving it as it was.
  DWORD n = 9;
  EXPECT_TRUE(InternetReadFile(url, &c, 1, &n));
  EXPECT_EQ(n, 0u);
}

TEST_F(InetTest, ConnectionRequestSendsHttp10ToTheNamedPort) {
  server.route("/upgrade/pkg_amber.exe", HttpTestServer::Response::Ok("MZ-installer"));
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  // "host:port" names the port when the default port is asked for.
  HINTERNET conn =
      InternetConnectA(session, server.hostPort(), INTERNET_DEFAULT_HTTP_PORT, "", "", INTERNET_SERVICE_HTTP);
  ASSERT_NE(conn, nullptr);
  Closer cc{conn};
  // These timeouts are in milliseconds.
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    EXPECT_TRUE(InternetSetOptionA(conn, option, DWORD{60000}));
  HINTERNET req =
      HttpOpenRequestA(conn, "GET", "/upgrade/pkg_amber.exe?x=1 2", "HTTP/1.0", {}, INTERNET_FLAG_NO_CACHE_WRITE);
  ASSERT_NE(req, nullptr);
  Closer cr{req};
  ASSERT_TRUE(HttpSendRequestA(req));
  std::string status;
  ASSERT_TRUE(HttpQueryInfoA(req, HTTP_QUERY_STATUS_CODE, &status));
  EXPECT_EQ(status, "200");
  std::string got;
  ASSERT_TRUE(readAll(req, &got));
  EXPECT_EQ(got, "MZ-installer");
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].version, "HTTP/1.0");
  EXPECT_EQ(reqs[0].target, "/upgrade/pkg_amber.exe?x=1%202");
  EXPECT_EQ(reqs[0].header("pragma"), "");  // no reload asked
}

// The "/missing" path has no route, so the server answers 404. The open still succeeds, and the
// status is read both as a number and as text.
TEST_F(InetTest, ErrorStatusIsAnAnswerNotAFailure) {
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  HINTERNET url = InternetOpenUrlA(session, server.url("/missing"));
  ASSERT_NE(url, nullptr);
  Closer cu{url};
  std::uint64_t status = 0;
  ASSERT_TRUE(HttpQueryInfoNumber(url, HTTP_QUERY_STATUS_CODE, &status));
  EXPECT_EQ(status, 404u);
  std::string text;
  ASSERT_TRUE(HttpQueryInfoA(url, HTTP_QUERY_STATUS_TEXT, &text));
  EXPECT_EQ(text, "Not Found");
}

TEST_F(InetTest, RedirectsAreFollowedOverHttpOnly) {
  server.route("/cgi-bin/clickcount.cgi", HttpTestServer::Response::Redirect(server.url("/upgrade/pkg_amber.exe")));
  server.route("/upgrade/pkg_amber.exe", HttpTestServer::Response::Ok("payload"));
  server.route("/to-file", HttpTestServer::Response::Redirect("file:///etc/passwd"));
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  // The redirect is followed to the package. The status read afterwards is the final 200, not that
  // of the redirect.
  HINTERNET url = InternetOpenUrlA(session, server.url("/cgi-bin/clickcount.cgi?mark=pkg_amber"));
  ASSERT_NE(url, nullptr);
  Closer cu{url};
  std::string got;
  ASSERT_TRUE(readAll(url, &got));
  EXPECT_EQ(got, "payload");
  std::string status;
  HttpQueryInfoA(url, HTTP_QUERY_STATUS_CODE, &status);
  EXPECT_EQ(status, "200");

  // A redirect to a file address is not followed, and the open fails.
  EXPECT_EQ(InternetOpenUrlA(session, server.url("/to-file")), nullptr);
  EXPECT_EQ(InternetOpenUrlA(session, "file:///etc/passwd"), nullptr);
  // This error comes from the direct file open on the line above.
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
}

TEST_F(InetTest, UnreachableServerFailsAtOnce) {
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  const auto start = std::chrono::steady_clock::now();
  // Nothing listens on the unused port, so the refused connection must fail well within 5 s rather
  // than wait for a timeout.
  EXPECT_EQ(InternetOpenUrlA(session, "http://127.0.0.1:" + std::to_string(HttpTestServer::unusedPort()) + "/x"),
            nullptr);
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(InetTest, ReceiveTimeOutEndsAWaitForAnAnswer) {
  // The server answers after 3000 ms, while every timeout is 100 ms. The open must fail with a
  // timeout long before the answer arrives.
  server.route("/slow", HttpTestServer::Response::Ok("late").withDelay(3000));
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, DWORD{100});
  InternetSetOptionA(session, INTERNET_OPTION_SEND_TIMEOUT, DWORD{100});
  InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, DWORD{100});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InternetOpenUrlA(session, server.url("/slow")), nullptr);
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(InetTest, CancelFlagEndsAnEndlessRead) {
  server.route("/endless", HttpTestServer::Response().withEndless(1000, 5));
  // cancel is declared before the session's Closer, so the session is closed before the flag it
  // points to is destroyed.
  std::atomic<bool> cancel{false};
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  ASSERT_TRUE(InternetSetCancelFlag(session, &cancel));
  HINTERNET url = InternetOpenUrlA(session, server.url("/endless"));
  ASSERT_NE(url, nullptr);
  Closer cu{url};
  // Raises the flag while the read loop below is running.
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  char buf[1000];
  DWORD got = 0;
  std::size_t total = 0;
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  while ((ok = InternetReadFile(url, buf, sizeof buf, &got)) && got > 0) total += got;
  setter.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
  // Some bytes must arrive before the cancel, which shows the flag ended a transfer already under
  // way.
  EXPECT_GT(total, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(InetTest, CancelFlagEndsAWaitForHeaders) {
  server.route("/stall", HttpTestServer::Response::Ok("x").withDelay(3000));
  std::atomic<bool> cancel{false};
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  // Here the cancel comes while the open is still waiting for headers, 3000 ms before the server
  // answers.
  InternetSetCancelFlag(session, &cancel);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InternetOpenUrlA(session, server.url("/stall")), nullptr);
  setter.join();
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(InetTest, LargeBodySurvivesSlowReading) {
  // More than the buffer holds: the transfer pauses and resumes.
  std::string body(1500 * 1000, '\0');
  // Each byte depends on its position, for example 14 at i = 2, so a dropped or repeated block
  // would show as a mismatch.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 1000);
  server.route("/big", HttpTestServer::Response::Ok(body));
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  HINTERNET url = InternetOpenUrlA(session, server.url("/big"));
  ASSERT_NE(url, nullptr);
  Closer cu{url};
  std::string got;
  ASSERT_TRUE(readAll(url, &got, 1000));
  EXPECT_EQ(got.size(), body.size());
  // EXPECT_TRUE on the comparison keeps gtest from printing two 1.5 MB strings on failure.
  EXPECT_TRUE(got == body);
}

// The resident memory of this process, in bytes.
std::int64_t residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

TEST_F(InetTest, AnEndlessBodyReadInSmallBlocksStaysInBoundedMemory) {
  // Reads cut differently from the deliveries: what was handed on must go.
  server.route("/endless", HttpTestServer::Response().withEndless(16384, 0));
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  HINTERNET url = InternetOpenUrlA(session, server.url("/endless"));
  ASSERT_NE(url, nullptr);
  Closer cu{url};
  const std::int64_t before = residentBytes();
  // The target is 200,000,000 bytes, that is 200,000 reads of 1000 bytes.
  constexpr std::uint64_t kRead = 200ull * 1000 * 1000;
  char buf[1000];
  std::uint64_t total = 0;
  DWORD got = 0;
  while (total < kRead && InternetReadFile(url, buf, sizeof buf, &got) && got > 0) total += got;
  // The loop also ends on a failed or empty read, so this checks that the whole amount really
  // arrived.
  ASSERT_GE(total, kRead);
  // Far below the 200 MB read: the buffer holds the unread part only.
  EXPECT_LT(residentBytes() - before, 32ll * 1024 * 1024);
}

TEST_F(InetTest, TotalLimitAndMinimumRateEndATransfer) {
  struct Case {
    const char* name;
    int blockSize;
    int delayMs;
    DWORD totalMs;
    DWORD minRate;
    DWORD windowMs;
  };
  // In "trickle", totalMs is 0 and the transfer is expected to end through the rate rule. In
  // "steady", 1000 bytes every 100 ms is 10,000 bytes per second, far above 100, so only the 1500
  // ms total can end it.
  const Case cases[] = {
      // One byte every 1.5 s: below 100 bytes per second over 1 s.
      {"trickle", 1, 1500, 0, 100, 1000},
      // A steady 10 KB/s keeps the rate, but the whole may take 1.5 s only.
      {"steady", 1000, 100, 1500, 100, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("/") + c.name;
    server.route(path, HttpTestServer::Response().withEndless(c.blockSize, c.delayMs));
    HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
    Closer cs{session};
    ASSERT_TRUE(InternetSetOptionA(session, INTERNET_OPTION_TOTAL_TIMEOUT, c.totalMs));
    ASSERT_TRUE(InternetSetOptionA(session, INTERNET_OPTION_MIN_RATE, c.minRate));
    ASSERT_TRUE(InternetSetOptionA(session, INTERNET_OPTION_RATE_WINDOW, c.windowMs));
    const auto start = std::chrono::steady_clock::now();
    HINTERNET url = InternetOpenUrlA(session, server.url(path));
    ASSERT_NE(url, nullptr);
    Closer cu{url};
    // The buffer is larger than any block, so each read takes whatever has arrived.
    char buf[64 * 1024];
    DWORD got = 0;
    bool ok = true;
    // Bounded, so that a transfer the rules miss fails instead of hanging.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10) &&
           (ok = InternetReadFile(url, buf, sizeof buf, &got)) && got > 0) {
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_TIMEOUT);
    // Both cases must end with a timeout well under the 10 s bound of the loop.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  }
}

TEST_F(InetTest, ProxyWithUserAndPassword) {
  // The test server plays the proxy: it asks for credentials, then answers
  // the absolute address the client names.
  server.fallback([](const HttpTestServer::Request& r) {
    HttpTestServer::Response res;
    if (r.header("proxy-authorization").empty()) {
      res.status = 407;
      res.reason = "Proxy Authentication Required";
      res.headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}};
      return res;
    }
    res.body = "via proxy " + r.target + " " + r.header("proxy-authorization");
    return res;
  });
  HINTERNET session = proxySession("user", "secret");
  ASSERT_NE(session, nullptr);
  Closer cs{session};
  HINTERNET url = InternetOpenUrlA(session, "http://news.invalid/news/news.dat", {}, INTERNET_FLAG_RELOAD);
  ASSERT_NE(url, nullptr) << InternetGetLastError();
  Closer cu{url};
  // The answered challenge is not the response.
  std::uint64_t status = 0;
  // A 200 here shows that the 407 challenge was answered and not handed over as the response.
  ASSERT_TRUE(HttpQueryInfoNumber(url, HTTP_QUERY_STATUS_CODE, &status));
  EXPECT_EQ(status, 200u);
  std::string got;
  ASSERT_TRUE(readAll(url, &got));
  // "user:secret" in base64.
  EXPECT_EQ(got, "via proxy http://news.invalid/news/news.dat Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(InetTest, RefusedProxyCredentialsGiveTheChallengeAsTheResponse) {
  // This proxy refuses every request, whatever credentials it receives.
  server.fallback([](const HttpTestServer::Request&) {
    HttpTestServer::Response res = HttpTestServer::Response::Status(407, "Proxy Authentication Required", "denied");
    res.headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}};
    return res;
  });
  HINTERNET session = proxySession("user", "wrong");
  ASSERT_NE(session, nullptr);
  Closer cs{session};
  HINTERNET url = InternetOpenUrlA(session, "http://news.invalid/x", {}, 0);
  ASSERT_NE(url, nullptr) << InternetGetLastError();
  Closer cu{url};
  std::uint64_t status = 0;
  // Once the credentials are refused, the 407 itself becomes the response instead of an error.
  ASSERT_TRUE(HttpQueryInfoNumber(url, HTTP_QUERY_STATUS_CODE, &status));
  EXPECT_EQ(status, 407u);
  // At least two requests reached the server: the first, and at least one repeat with credentials.
  EXPECT_GE(server.requests().size(), 2u);
}

TEST_F(InetTest, ProxyListFormAndBypass) {
  server.route("/direct", HttpTestServer::Response::Ok("direct"));
  // Loopback bypasses a proxy that does not exist.
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PROXY,
                                    "http=127.0.0.1:" + std::to_string(HttpTestServer::unusedPort()), "<local>");
  ASSERT_NE(session, nullptr);
  Closer cs{session};
  HINTERNET url = InternetOpenUrlA(session, server.url("/direct"));
  ASSERT_NE(url, nullptr) << InternetGetLastError();
  Closer cu{url};
  std::string got;
  ASSERT_TRUE(readAll(url, &got));
  EXPECT_EQ(got, "direct");
}

// Each call reports success as true. The expected error is read from InternetGetLastError right
// after it.
struct BadCallCase {
  const char* name;
  std::function<bool()> call;
  DWORD error;
};

TEST_F(InetTest, BadCallsFailWithTheirErrors) {
  HINTERNET session = InternetOpenA("ledgora", INTERNET_OPEN_TYPE_PRECONFIG);
  Closer cs{session};
  char buf[4];
  DWORD n = 0;
  // Example cases: "h:99999" has a port above 65535; "a/b" and "u@h" hold a path and a user where
  // only a host may stand; an empty proxy name with the proxy type is a bad parameter.
  const BadCallCase cases[] = {
      {"read from a session", [&] { return InternetReadFile(session, buf, 4, &n); },
       ERROR_INTERNET_INCORRECT_HANDLE_TYPE},
      {"null handle", [&] { return InternetReadFile(nullptr, buf, 4, &n); }, INET_ERROR_INVALID_HANDLE},
      {"ftp address", [&] { return InternetOpenUrlA(session, "ftp://127.0.0.1/x") != nullptr; },
       ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"no scheme", [&] { return InternetOpenUrlA(session, "127.0.0.1/x") != nullptr; }, ERROR_INTERNET_INVALID_URL},
      {"blank in address", [&] { return InternetOpenUrlA(session, "http://127.0.0.1/a b") != nullptr; },
       ERROR_INTERNET_INVALID_URL},
      {"host with path", [&] { return InternetConnectA(session, "a/b", 0, "", "", INTERNET_SERVICE_HTTP) != nullptr; },
       ERROR_INTERNET_INVALID_URL},
      {"host with user", [&] { return InternetConnectA(session, "u@h", 0, "", "", INTERNET_SERVICE_HTTP) != nullptr; },
       ERROR_INTERNET_INVALID_URL},
      {"bad port", [&] { return InternetConnectA(session, "h:99999", 0, "", "", INTERNET_SERVICE_HTTP) != nullptr; },
       ERROR_INTERNET_INVALID_URL},
      {"proxy without name", [&] { return InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "") != nullptr; },
       INET_ERROR_INVALID_PARAMETER},
      {"unknown option", [&] { return InternetSetOptionA(session, 9999, DWORD{1}); }, ERROR_INTERNET_INVALID_OPTION},
  };
  for (const auto& c : cases) {
    // The error is read before the next case runs, since each call replaces the last error.
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(InternetGetLastError(), c.error) << c.name;
  }
  // InternetAttemptConnect(0) is expected to report success.
  EXPECT_EQ(InternetAttemptConnect(0), INET_ERROR_SUCCESS);
}

}  // namespace
}  // namespace tarrivo::platform
