/*
 * Checks that ParseSiteAddress splits addresses into host, port and path, and that CheckSite
 * reports a state and an HTTP status for parsed targets served by a local HttpTestServer. The
 * check tests route canned answers and then count the requests the server saw. A helper thread
 * sets the shared atomic flag to show that a check still waiting for a reply stops.
 */
#include "core/formats/sitecheck.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/http_test_server.h"
#include "fixtures/loopback.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using testing::HttpTestServer;
using SiteCheckTest = tarrivo::testing::TarrivoTest;

TEST(SiteAddressTest, HostPortAndPathComeFromTheAddress) {
  struct Row {
    const char* address;
    bool valid;
    const char* host;
    int port;
    const char* path;
  };
  // Valid rows show blanks trimmed, the part after '#' dropped, a scheme and a "user@" prefix
  // removed, port 80 and path "/" when absent, and a bare query becoming "/?q". Invalid rows cover
  // no host, an empty, out-of-range or non-digit port, and a blank or ';' in the host.
  const Row rows[] = {
      {"www.example.com", true, "www.example.com", 80, "/"},
      {" www.example.com/a/b?c=1#top ", true, "www.example.com", 80, "/a/b?c=1"},
      {"http://x.org:8080/p", true, "x.org", 8080, "/p"},
      {"x.org?q", true, "x.org", 80, "/?q"},
      {"user@x.org/", true, "x.org", 80, "/"},
      {"127.0.0.1:81", true, "127.0.0.1", 81, "/"},
      {"", false, "", 80, "/"},
      {"/only/a/path", false, "", 80, "/only/a/path"},
      {"x.org:", false, "", 80, "/"},
      {"x.org:70000", false, "", 80, "/"},
      {"x.org:8o", false, "", 80, "/"},
      {"bad host/", false, "", 80, "/"},
      {"a;rm -rf/", false, "", 80, "/"},
  };
  for (const Row& r : rows) {
    const SiteTarget t = ParseSiteAddress(r.address);
    EXPECT_EQ(t.valid, r.valid) << r.address;
    // Invalid rows are checked only by their flag, so their host, port and path columns are never
    // compared.
    if (!r.valid) continue;
    EXPECT_EQ(t.host, r.host) << r.address;
    EXPECT_EQ(t.port, r.port) << r.address;
    EXPECT_EQ(t.path, r.path) << r.address;
  }
}

// A 302 is reachable and valid, but a 404 is reachable and not valid, so valid() follows the
// status and not just the connection. No listener and a bad host both give status 0.
TEST_F(SiteCheckTest, EachAnswerGivesItsState) {
  HttpTestServer server;
  ASSERT_TRUE(server.ok());
  server.route("/ok", HttpTestServer::Response::Ok("fine"));
  server.route("/moved", HttpTestServer::Response::Status(302, "Found").withHeader("Location", "/ok"));
  server.route("/gone", HttpTestServer::Response::Status(404, "Not Found"));
  struct Row {
    std::string address;
    SiteState state;
    int status;
    bool valid;
  };
  const Row rows[] = {
      {server.hostPort() + "/ok", SiteState::Reachable, 200, true},
      {server.hostPort() + "/moved", SiteState::Reachable, 302, true},
      {server.hostPort() + "/gone", SiteState::Reachable, 404, false},
      {"127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) + "/", SiteState::ConnectFailed, 0, false},
      {"no host/", SiteState::InvalidHost, 0, false},
  };
  const std::atomic<bool> cancel{false};
  for (const Row& r : rows) {
    const SiteCheck c = CheckSite(ParseSiteAddress(r.address), &cancel, 5000);
    EXPECT_EQ(c.state, r.state) << r.address;
    EXPECT_EQ(c.status, r.status) << r.address;
    EXPECT_EQ(c.valid(), r.valid) << r.address;
  }
  // The redirect was not followed.
  std::size_t toOk = 0;
  // Only the "/ok" row itself should reach "/ok"; following the 302 would raise this count to 2.
  for (const auto& req : server.requests()) toOk += req.path == "/ok" ? 1 : 0;
  EXPECT_EQ(toOk, 1u);
}

// The reply is held for 4000 ms and the flag is set after 200 ms, so ending under 3000 ms shows
// the flag is watched during the wait.
TEST_F(SiteCheckTest, CancelEndsAWaitingCheck) {
  HttpTestServer server;
  ASSERT_TRUE(server.ok());
  server.route("/slow", HttpTestServer::Response::Ok("late").withDelay(4000));
  std::atomic<bool> cancel{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const SiteCheck c = CheckSite(ParseSiteAddress(server.hostPort() + "/slow"), &cancel, 10000);
  const auto took = std::chrono::steady_clock::now() - start;
  // Joined before the checks, since destroying a joinable std::thread ends the program.
  stopper.join();
  EXPECT_EQ(c.state, SiteState::Cancelled);
  EXPECT_LT(took, std::chrono::milliseconds(3000));
}

}  // namespace
}  // namespace tarrivo::core
