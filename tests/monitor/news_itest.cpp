// News, keep-alive and upgrade against a small HTTP server on 127.0.0.1.

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/http_test_server.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "monitor/mainform.h"
#include "monitor/news/download.h"
#include "monitor/news/newsagent.h"
#include "monitor/news/newsstore.h"
#include "monitor/news/upgrade.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/signature.h"
#include "tests/monitor/event_wait.h"

namespace tarrivo::monitor {
namespace {

using tarrivo::testing::HttpTestServer;
using Response = HttpTestServer::Response;

using testing::spinFor;
using testing::spinUntil;

class NewsFetchTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    ASSERT_TRUE(server.ok());
    QObject::connect(&endpoint, &kit::MessageEndpoint::messageReceived, [this](quint32 msg, quint64, qint64) {
      if (msg == WM_NEWSARRIVED) ++arrived;
      if (msg == kit::WM_CLOSE) ++closes;
    });
    hosts.news = hosts.upgrade = hosts.counter = server.hostPort();
    hosts.counterFile = "/count/pkg_amber.txt";
    agent = makeAgent("1.4.0.0");
  }

  std::unique_ptr<TNewsAgent> makeAgent(const char* ownVersion) {
    auto a = std::make_unique<TNewsAgent>(kit::HWND(&endpoint), VersionNumberFromText(ownVersion));
    a->SetHosts(hosts);
    return a;
  }

  bool fetchNews() {
    if (!agent->StartNewsThread()) return false;
    const bool ended = spinUntil([&] { return !agent->NewsThreadRunning(); });
    spinFor(30);  // a posted message arrives
    return ended;
  }

  HttpTestServer server;
  kit::MessageEndpoint endpoint;
  int arrived = 0;
  int closes = 0;
  MakerHosts hosts;
  std::unique_ptr<TNewsAgent> agent;
};

// --- News ---------------------------------------------------------------------

TEST_F(NewsFetchTest, SameItemIsStoredAndShownOnce) {
  server.route("/news/news.dat", Response::Ok("K1-Hello|||x"));
  ASSERT_TRUE(fetchNews());
  EXPECT_EQ(arrived, 1);
  const std::string ini = platform::resolvePath(kNewsIni);
  EXPECT_EQ(platform::GetPrivateProfileStringA("news", "K1", "", ini), "Hello");
  EXPECT_EQ(platform::GetPrivateProfileStringA("common", "Lasted", "", ini), "K1");
  EXPECT_EQ(agent->NewsToShow(), "Hello");

  ASSERT_TRUE(fetchNews());
  EXPECT_EQ(arrived, 1);
  EXPECT_EQ(server.count("/news/news.dat"), 2);
  EXPECT_EQ(NewsHistory().size(), 1u);

  const auto reqs = server.requests();
  EXPECT_EQ(reqs[0].header("user-agent"), "ledgora");
  EXPECT_EQ(reqs[0].header("pragma"), "no-cache");

  // A new item is stored and announced.
  server.route("/news/news.dat", Response::Ok("K2-Second item"));
  ASSERT_TRUE(fetchNews());
  EXPECT_EQ(arrived, 2);
  EXPECT_EQ(agent->NewsToShow(), "Second item");
}

TEST_F(NewsFetchTest, UnreachableEmptyOrErrorAnswersChangeNothing) {
  env.writeFile("tmp/news.ini", "[news]\nK1=Hello\n[common]\nLasted=K1\n");
  const std::string before = env.readFile("tmp/news.ini");
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"unreachable", [&] { hosts.news = "127.0.0.1:" + std::to_string(HttpTestServer::unusedPort()); }},
      {"empty file", [&] { server.route("/news/news.dat", Response::Ok("")); }},
      {"blank file", [&] { server.route("/news/news.dat", Response::Ok("  \r\n")); }},
      {"no dash", [&] { server.route("/news/news.dat", Response::Ok("nothing to split")); }},
      {"error page", [&] { server.route("/news/news.dat", Response::Status(404, "Not Found", "K9-Not found")); }},
  };
  for (const Case& c : cases) {
    hosts.news = server.hostPort();
    c.arrange();
    agent->SetHosts(hosts);
    ASSERT_TRUE(fetchNews()) << c.name;
    EXPECT_EQ(arrived, 0) << c.name;
    EXPECT_EQ(env.readFile("tmp/news.ini"), before) << c.name;
  }
}

TEST_F(NewsFetchTest, OneNewsFetchAtATime) {
  server.route("/news/news.dat", Response::Ok("K5-Slow").withDelay(300));
  EXPECT_TRUE(agent->StartNewsThread());
  EXPECT_TRUE(agent->NewsThreadRunning());
  EXPECT_FALSE(agent->StartNewsThread());
  ASSERT_TRUE(spinUntil([&] { return !agent->NewsThreadRunning(); }));
  spinFor(30);
  EXPECT_EQ(server.count("/news/news.dat"), 1);
  EXPECT_EQ(arrived, 1);
}

// --- Keep-alive ---------------------------------------------------------------

TEST_F(NewsFetchTest, KeepAliveFetchesTheSiteAndThrowsItAway) {
  server.route("/alive", Response::Ok(std::string(30000, 'p')).withDelay(200));
  EXPECT_TRUE(agent->StartKeepAlive("  " + server.hostPort() + "/alive "));
  EXPECT_FALSE(agent->StartKeepAlive(server.hostPort() + "/alive"));
  ASSERT_TRUE(spinUntil([&] { return !agent->KeepAliveRunning(); }));
  EXPECT_EQ(server.count("/alive"), 1);
  EXPECT_EQ(server.requests()[0].header("user-agent"), "ledgora");
  // A site that answers nothing still ends the fetch.
  EXPECT_TRUE(agent->StartKeepAlive("127.0.0.1:" + std::to_string(HttpTestServer::unusedPort())));
  EXPECT_TRUE(spinUntil([&] { return !agent->KeepAliveRunning(); }));
  EXPECT_FALSE(env.exists("tmp/news.ini"));
}

// --- Version check ------------------------------------------------------------

class UpgradeTest : public NewsFetchTest {
 protected:
  void SetUp() override {
    NewsFetchTest::SetUp();
    keys = platform::GenerateSigningKeyPair();
    env.writeFile("setting/upgrade.pub", keys.publicKeyText);
    installer = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n";
    for (int i = 0; i < 60; ++i) installer += "# padding line of the installer body, " + std::to_string(i) + "\n";
    server.route("/cgi-bin/clickcount.cgi", [this](const HttpTestServer::Request& r) {
      counterQueries.push_back(r.query);
      return Response::Redirect(server.url("/upgrade/pkg_amber.exe"));
    });
    serveInstaller(installer, signatureOf(installer, keys));
  }

  std::string signatureOf(const std::string& bytes, const platform::SigningKeyPair& pair) {
    env.writeFile("signing/pkg.bin", bytes);
    return platform::SignFile(env.path("signing/pkg.bin"), pair.secretKeyText, "timestamp:0 file:pkg_amber.exe");
  }

  void serveInstaller(const std::string& bytes, const std::string& signature) {
    server.route("/upgrade/pkg_amber.exe", Response::Ok(bytes).withBlocks(1000, 2));
    if (signature.empty())
      server.route("/upgrade/pkg_amber.exe.sig", Response::Status(404, "Not Found", "none"));
    else
      server.route("/upgrade/pkg_amber.exe.sig", Response::Ok(signature));
  }

  // Runs the menu command up to the offer (true) or to its end (false).
  bool check(bool expectOffer) {
    finished = false;
    if (!agent->CheckNewVersion()) return false;
    if (agent->UpgradeWindow() != window) {
      window = agent->UpgradeWindow();
      QObject::connect(window, &TfrmUpgrade::checkFinished, window, [this] { finished = true; });
    }
    if (expectOffer) return spinUntil([&] { return window->Waiting() && window->btnCheck->text() == "下一步"; });
    return spinUntil([&] { return finished; });
  }

  QStringList memoLines() const { return window->MemoText().split('\n'); }

  platform::SigningKeyPair keys;
  std::string installer;
  std::vector<std::string> counterQueries;
  QPointer<TfrmUpgrade> window;
  bool finished = false;
};

TEST_F(UpgradeTest, NewerVersionIsOfferedAndTheWaitCanExpire) {
  server.route("/upgrade/ver_amber.txt", Response::Ok("1.5-New features|more"));
  ASSERT_TRUE(check(true));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("软件升级"));
  EXPECT_EQ(memoLines(), QStringList({QStringLiteral("正在检测升级情况……"), QStringLiteral("New features")}));
  EXPECT_TRUE(window->btnCheck->isEnabled());
  EXPECT_TRUE(agent->UpgradeCheckRunning());
  EXPECT_FALSE(agent->CheckNewVersion());  // one check at a time

  window->WaitExpired();
  ASSERT_TRUE(spinUntil([&] { return finished; }));
  EXPECT_FALSE(agent->UpgradeCheckRunning());
  EXPECT_EQ(server.count("/cgi-bin/clickcount.cgi"), 0);
  // Pressing it late only shows the download page.
  window->btnCheckClick();
  EXPECT_TRUE(window->OnUpgradePage());
  spinFor(100);
  EXPECT_EQ(server.count("/cgi-bin/clickcount.cgi"), 0);
  EXPECT_FALSE(window->btnInstall->isEnabled());
}

TEST_F(UpgradeTest, VersionsNotAboveOursAreUpToDate) {
  struct Case {
    const char* own;
    std::function<void()> arrange;
    const char* lastLine;
  } cases[] = {
      {"1.4.0.0", [&] { server.route("/upgrade/ver_amber.txt", Response::Ok("1.4-Same|")); },
       "你现在使用的这个版本是最新版，无须升级！"},
      {"2.1.0.5", [&] { server.route("/upgrade/ver_amber.txt", Response::Ok("2.105-Same as 2.1.0.5")); },
       "你现在使用的这个版本是最新版，无须升级！"},
      {"2.1.0.5", [&] { server.route("/upgrade/ver_amber.txt", Response::Ok("2.1-Older")); },
       "你现在使用的这个版本是最新版，无须升级！"},
      {"1.4.0.0", [&] { server.route("/upgrade/ver_amber.txt", Response::Ok("")); },
       "你现在使用的这个版本是最新版，无须升级！"},
      {"1.4.0.0", [&] { hosts.upgrade = "127.0.0.1:" + std::to_string(HttpTestServer::unusedPort()); },
       "你现在使用的这个版本是最新版，无须升级！"},
      {"1.4.0.0", [&] { server.route("/upgrade/ver_amber.txt", Response::Ok("v2-Not a number")); },
       "出现意外情况，升级被中止！"},
  };
  for (const Case& c : cases) {
    hosts.upgrade = server.hostPort();
    c.arrange();
    agent = makeAgent(c.own);
    ASSERT_TRUE(check(false)) << c.own;
    const QStringList lines = memoLines();
    ASSERT_EQ(lines.size(), 2) << window->MemoText().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("正在检测升级情况……"));
    EXPECT_EQ(lines[1].toStdString(), c.lastLine) << c.own;
    EXPECT_EQ(window->btnCheck->text(), QStringLiteral("关闭"));
    EXPECT_TRUE(window->btnCheck->isEnabled());
  }
  // 2.1.0.5 against 2.11 is an upgrade.
  hosts.upgrade = server.hostPort();
  server.route("/upgrade/ver_amber.txt", Response::Ok("2.11-Newer"));
  agent = makeAgent("2.1.0.5");
  ASSERT_TRUE(check(true));
  EXPECT_EQ(memoLines().last(), QStringLiteral("Newer"));
  window->WaitExpired();
  ASSERT_TRUE(spinUntil([&] { return finished; }));
}

TEST_F(UpgradeTest, VerifiedInstallerDownloadsAndStarts) {
  server.route("/upgrade/ver_amber.txt", Response::Ok("1.5-New features|more"));
  env.writeFile("upgrade/pkg_amber.exe", "stale installer of an older check");
  std::vector<int> progress;
  ASSERT_TRUE(check(true));
  QObject::connect(window->ProgressBar1, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
  QString started;
  QObject::connect(window, &TfrmUpgrade::installerStarted, [&](const QString& p) { started = p; });
  window->btnCheckClick();
  EXPECT_TRUE(window->UserConfirmed());
  EXPECT_TRUE(window->OnUpgradePage());
  ASSERT_TRUE(spinUntil([&] { return finished; }));

  // Through the counter, with its query keys.
  ASSERT_EQ(counterQueries.size(), 1u);
  EXPECT_EQ(counterQueries[0], "url=http%3A%2F%2F127.0.0.1%3A" + std::to_string(server.port()) +
                                   "%2Fupgrade%2Fpkg_amber.exe&file=%2Fcount%2Fpkg_amber.txt&mark=pkg_amber");
  for (const auto& r : server.requests())
    if (r.path == "/upgrade/pkg_amber.exe") {
      EXPECT_EQ(r.version, "HTTP/1.0");
    }
  EXPECT_EQ(window->InstallerPath(), env.path("upgrade/pkg_amber.exe"));
  EXPECT_EQ(env.readFile("upgrade/pkg_amber.exe"), installer);
  EXPECT_TRUE(env.exists("upgrade/pkg_amber.exe.sig"));
  EXPECT_FALSE(env.exists("upgrade/pkg_amber1.exe"));
  EXPECT_TRUE(window->btnInstall->isEnabled());
  EXPECT_EQ(window->ProgressBar1->value(), 100);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GT(progress.size(), 2u);  // it moved through the blocks

  window->btnInstallClick();
  EXPECT_EQ(started.toStdString(), env.path("upgrade/pkg_amber.exe"));
  ASSERT_TRUE(spinUntil([&] { return env.exists("upgrade/started.txt"); }));
  ASSERT_TRUE(spinUntil([&] { return closes == 1; }));
  EXPECT_FALSE(window->isVisible());
}

TEST_F(UpgradeTest, InstallerWithBadOrMissingSignatureCannotStart) {
  server.route("/upgrade/ver_amber.txt", Response::Ok("1.5-New features"));
  const platform::SigningKeyPair stranger = platform::GenerateSigningKeyPair();
  struct Case {
    const char* name;
    std::string signature;
  } cases[] = {
      {"signed by another key", signatureOf(installer, stranger)},
      {"signature of other bytes", signatureOf(installer + "# changed\n", keys)},
      {"no signature", ""},
      {"garbage", "untrusted comment: x\nAAAA\ntrusted comment: y\nBBBB\n"},
  };
  for (const Case& c : cases) {
    serveInstaller(installer, c.signature);
    ASSERT_TRUE(check(true)) << c.name;
    window->btnCheckClick();
    ASSERT_TRUE(spinUntil([&] { return finished; })) << c.name;
    EXPECT_EQ(env.readFile("upgrade/pkg_amber.exe"), installer) << c.name;
    EXPECT_FALSE(window->btnInstall->isEnabled()) << c.name;
    EXPECT_TRUE(window->InstallerPath().empty()) << c.name;
    EXPECT_EQ(window->lblExplain->text().toStdString(), window->texts().badSignature) << c.name;
    EXPECT_EQ(memoLines().last(), QStringLiteral("出现意外情况，升级被中止！")) << c.name;
    window->btnInstallClick();
    spinFor(200);
    EXPECT_FALSE(env.exists("upgrade/started.txt")) << c.name;
    EXPECT_EQ(closes, 0) << c.name;
  }
}

TEST_F(UpgradeTest, InstallerChangedAfterTheDownloadIsRefusedAtStart) {
  server.route("/upgrade/ver_amber.txt", Response::Ok("1.5-New features"));
  ASSERT_TRUE(check(true));
  window->btnCheckClick();
  ASSERT_TRUE(spinUntil([&] { return finished; }));
  ASSERT_TRUE(window->btnInstall->isEnabled());
  env.writeFile("upgrade/pkg_amber.exe", installer + "touch \"$(dirname \"$0\")/evil.txt\"\n");
  window->btnInstallClick();
  spinFor(200);
  EXPECT_FALSE(window->btnInstall->isEnabled());
  EXPECT_FALSE(env.exists("upgrade/started.txt"));
  EXPECT_FALSE(env.exists("upgrade/evil.txt"));
  EXPECT_EQ(closes, 0);
}

TEST_F(UpgradeTest, CancelledDownloadLeavesInstallDisabled) {
  server.route("/upgrade/ver_amber.txt", Response::Ok("1.5-New features"));
  server.route("/upgrade/pkg_amber.exe", Response().withEndless(1000, 5));
  ASSERT_TRUE(check(true));
  window->btnCheckClick();
  ASSERT_TRUE(spinUntil([&] { return window->ProgressBar1->value() > 0; }));
  window->btnCancelClick();
  EXPECT_TRUE(window->CancelRequested());
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(spinUntil([&] { return finished; }));
  EXPECT_FALSE(window->btnInstall->isEnabled());
  EXPECT_TRUE(window->InstallerPath().empty());
  EXPECT_FALSE(agent->UpgradeCheckRunning());
  // A new check reuses the window from the start.
  server.route("/upgrade/ver_amber.txt", Response::Ok("1.3-Old"));
  ASSERT_TRUE(check(false));
  EXPECT_EQ(agent->UpgradeWindow(), window);
  EXPECT_FALSE(window->OnUpgradePage());
  EXPECT_EQ(window->ProgressBar1->value(), 0);
}

// --- DownloadFile ---------------------------------------------------------------

class DownloadTest : public NewsFetchTest {
 protected:
  DownloadResult download(const std::string& path, std::vector<int>* progress,
                          const std::atomic<bool>* cancel = nullptr, bool online = true) {
    DownloadOptions options;
    options.progress = [progress](int p) { progress->push_back(p); };
    options.cancel = cancel;
    options.connected = [online] { return online; };
    return DownloadFile(server.hostPort() + path, "pkg_amber.exe", "upgrade", options);
  }
};

TEST_F(DownloadTest, WithContentLength) {
  std::string body(25000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  server.route("/upgrade/pkg_amber.exe", Response::Ok(body).withBlocks(1000, 1));
  env.writeFile("upgrade/pkg_amber.exe", "older");
  std::vector<int> progress;
  const DownloadResult r = download("/upgrade/pkg_amber.exe", &progress);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.length, 25000);
  EXPECT_EQ(r.received, 25000u);
  EXPECT_EQ(r.path, env.path("upgrade/pkg_amber1.exe"));  // the name was taken
  EXPECT_EQ(env.readFile("upgrade/pkg_amber1.exe"), body);
  EXPECT_EQ(env.readFile("upgrade/pkg_amber.exe"), "older");
  // One value per 1000-byte block (each = received / length), then 100.
  ASSERT_EQ(progress.size(), 1u + 25u + 1u);
  EXPECT_EQ(progress.front(), 0);
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(progress[static_cast<std::size_t>(i)], i * 4) << i;
  EXPECT_EQ(progress.back(), 100);
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].version, "HTTP/1.0");
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].header("user-agent"), "ledgora");
}

TEST_F(DownloadTest, WithoutContentLength) {
  const std::string body(250000, 'q');
  server.route("/dl", Response::Ok(body).withoutLength().withBlocks(4000, 0));
  std::vector<int> progress;
  const DownloadResult r = download("/dl", &progress);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.length, -1);
  EXPECT_EQ(env.readFile("upgrade/pkg_amber.exe"), body);
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.back(), 100);
  // Each value follows the received bytes: below 100, and the one after the
  // last block is that of 250000 bytes.
  for (std::size_t i = 0; i + 1 < progress.size(); ++i) EXPECT_LT(progress[i], 100);
  EXPECT_EQ(progress[progress.size() - 2], DownloadPercent(250000, -1));
  EXPECT_EQ(progress[progress.size() - 2], 25);
}

TEST_F(DownloadTest, FailuresSaveNothingOfTheErrorPage) {
  std::vector<int> progress;
  DownloadResult r = download("/missing.exe", &progress);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 404);
  EXPECT_FALSE(env.exists("upgrade/pkg_amber.exe"));
  // Offline: no request at all.
  server.route("/x", Response::Ok("x"));
  r = download("/x", &progress, nullptr, false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(server.count("/x"), 0);
  // A body shorter than announced is broken.
  server.fallback([](const HttpTestServer::Request&) {
    return Response::Ok("short").withHeader("Content-Length", "100000").withoutLength();
  });
  r = download("/short", &progress);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.cancelled);
}

TEST_F(DownloadTest, CancelStopsAfterTheCurrentBlock) {
  server.route("/endless", Response().withEndless(1000, 2));
  std::atomic<bool> cancel{false};
  std::vector<int> progress;
  DownloadOptions options;
  int blocks = 0;
  options.progress = [&](int p) {
    progress.push_back(p);
    if (++blocks == 6) cancel = true;
  };
  options.cancel = &cancel;
  options.connected = [] { return true; };
  const DownloadResult r = DownloadFile(server.hostPort() + "/endless", "pkg_amber.exe", "upgrade", options);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.received, 5000u);
  EXPECT_EQ(env.readFile("upgrade/pkg_amber.exe").size(), 5000u);
  EXPECT_EQ(progress.back(), 100);
}

}  // namespace
}  // namespace tarrivo::monitor
