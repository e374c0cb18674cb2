// News, keep-alive and upgrade against a small HTTP server on 127.0.0.1.

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/http_test_server.h"
#include "fixtures/opener_recorder.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "monitor/mainform.h"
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

// A fixture that runs a TNewsAgent against the local HTTP server and counts the messages the agent
// posts to a message endpoint.
class NewsFetchTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    // Proxy variables are removed so every request goes straight to the local test server.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    ASSERT_TRUE(server.ok());
    // Every WM_NEWSARRIVED and WM_CLOSE posted to the endpoint is counted, so the tests can check
    // announcements and that the monitor was never told to close.
    QObject::connect(&endpoint, &kit::MessageEndpoint::messageReceived, [this](quint32 msg, quint64, qint64) {
      if (msg == WM_NEWSARRIVED) ++arrived;
      if (msg == kit::WM_CLOSE) ++closes;
    });
    // News and upgrade both point at the same local server; tests change them and must call
    // SetHosts or build a new agent.
    hosts.news = hosts.upgrade = server.hostPort();
    agent = makeAgent("1.4.0.0");
  }

  // The agent posts to the endpoint and compares against the version number parsed from the given
  // text; it takes the fixture's hosts as they are at that moment.
  std::unique_ptr<TNewsAgent> makeAgent(const char* ownVersion) {
    auto a = std::make_unique<TNewsAgent>(kit::HWND(&endpoint), VersionNumberFromText(ownVersion));
    a->SetHosts(hosts);
    return a;
  }

  // Returns false when a news thread could not start. Otherwise it waits for the thread to end and
  // then spins 30 ms more so the message it posted is delivered before the counts are read.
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
  // From "K1-Hello|||x" the key K1 and the text Hello are stored in the news ini, and K1 becomes
  // the last item.
  server.route("/news/news.dat", Response::Ok("K1-Hello|||x"));
  ASSERT_TRUE(fetchNews());
  EXPECT_EQ(arrived, 1);
  const std::string ini = platform::resolvePath(kNewsIni);
  EXPECT_EQ(platform::GetPrivateProfileStringA("news", "K1", "", ini), "Hello");
  EXPECT_EQ(platform::GetPrivateProfileStringA("common", "Lasted", "", ini), "K1");
  EXPECT_EQ(agent->NewsToShow(), "Hello");

  // Fetching the same item again reaches the server but stores and announces nothing new.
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
  // A preset ini holding K1, read back byte for byte after each case, shows that a failed fetch
  // writes nothing.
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
    // The host is reset before each arrange, because the unreachable case points it at an unused
    // port.
    hosts.news = server.hostPort();
    c.arrange();
    // The agent keeps its own copy of the hosts, so each change has to be pushed in.
    agent->SetHosts(hosts);
    // Every failure still ends the thread normally, with no announcement and an unchanged file.
    ASSERT_TRUE(fetchNews()) << c.name;
    EXPECT_EQ(arrived, 0) << c.name;
    EXPECT_EQ(env.readFile("tmp/news.ini"), before) << c.name;
  }
}

TEST_F(NewsFetchTest, OneNewsFetchAtATime) {
  // The 300 ms delay keeps the first fetch running while a second start is tried and refused.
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
  // A 30000-byte page served after 200 ms keeps the keep-alive fetch busy while a second start is
  // refused.
  server.route("/alive", Response::Ok(std::string(30000, 'p')).withDelay(200));
  // The address with surrounding spaces still reaches /alive, as the request count of 1 shows.
  EXPECT_TRUE(agent->StartKeepAlive("  " + server.hostPort() + "/alive "));
  EXPECT_FALSE(agent->StartKeepAlive(server.hostPort() + "/alive"));
  ASSERT_TRUE(spinUntil([&] { return !agent->KeepAliveRunning(); }));
  EXPECT_EQ(server.count("/alive"), 1);
  EXPECT_EQ(server.requests()[0].header("user-agent"), "ledgora");
  // A site that answers nothing still ends the fetch.
  EXPECT_TRUE(agent->StartKeepAlive("127.0.0.1:" + std::to_string(HttpTestServer::unusedPort())));
  EXPECT_TRUE(spinUntil([&] { return !agent->KeepAliveRunning(); }));
  // Keep-alive fetches never create the news ini.
  EXPECT_FALSE(env.exists("tmp/news.ini"));
}

// --- Version check ------------------------------------------------------------

// The announcement of a new version: signed by the maker's key, or ignored;
// at most its page is opened, through the desktop. Nothing is downloaded
// and nothing is run.
class UpgradeTest : public NewsFetchTest {
 protected:
  // Each test gets a fresh key pair, with its public half placed where the agent looks for the
  // shipped key.
  void SetUp() override {
    NewsFetchTest::SetUp();
    keys = platform::GenerateSigningKeyPair();
    env.writeFile("setting/upgrade.pub", keys.publicKeyText);
  }

  std::string signatureOf(const std::string& bytes, const platform::SigningKeyPair& pair) {
    env.writeFile("signing/ver.txt", bytes);
    // The trusted comment names ver_amber.txt, the file the signature is served beside.
    return platform::SignFile(env.path("signing/ver.txt"), pair.secretKeyText, "timestamp:0 file:ver_amber.txt");
  }

  // Serves `line` as the version file with `signature` beside it (none: 404).
  void announce(const std::string& line, const std::string& signature) {
    server.route("/upgrade/ver_amber.txt", Response::Ok(line));
    if (signature.empty())
      server.route("/upgrade/ver_amber.txt.sig", Response::Status(404, "Not Found", "none"));
    else
      server.route("/upgrade/ver_amber.txt.sig", Response::Ok(signature));
  }
  void announceSigned(const std::string& line) { announce(line, signatureOf(line, keys)); }

  // Runs the menu command to its end.
  bool check() {
    // Returns false when the check cannot start. The checkFinished signal is connected only when
    // the agent hands out a different window, so a reused window is connected once.
    finished = false;
    if (!agent->CheckNewVersion()) return false;
    if (agent->UpgradeWindow() != window) {
      window = agent->UpgradeWindow();
      QObject::connect(window, &TfrmUpgrade::checkFinished, window, [this] { finished = true; });
    }
    return spinUntil([&] { return finished; });
  }

  QStringList memoLines() const { return window->MemoText().split('\n'); }
  std::string openerLog() const { return opener.log(); }
  // Nothing but the version file and its signature was asked for, and
  // nothing was saved in the program directory's download folder.
  void expectNothingDownloaded(const std::string& name) const {
    // Only the version file and its signature may have been requested.
    for (const auto& r : server.requests())
      EXPECT_TRUE(r.path == "/upgrade/ver_amber.txt" || r.path == "/upgrade/ver_amber.txt.sig") << name << r.path;
    EXPECT_FALSE(env.exists("upgrade")) << name;
  }

  // Records every address handed to the desktop's opener, so the tests can see whether a page was
  // opened.
  tarrivo::testing::OpenerRecorder opener{env};  // the desktop's opener
  platform::SigningKeyPair keys;
  QPointer<TfrmUpgrade> window;
  bool finished = false;
};

TEST_F(UpgradeTest, SignedNewerVersionIsAnnouncedWithItsPage) {
  // The version comes before the dash, the text before the first bar, and the page is the second
  // field.
  announceSigned("1.5-New features|https://up.test.lan/tarrivo/1.5.html|more");
  ASSERT_TRUE(check());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("软件升级"));
  EXPECT_EQ(memoLines(), QStringList({QStringLiteral("正在检测升级情况……"), QStringLiteral("New features")}));
  EXPECT_EQ(window->btnCheck->text(), QStringLiteral("下一步"));
  EXPECT_TRUE(window->btnCheck->isEnabled());
  EXPECT_FALSE(agent->UpgradeCheckRunning());

  // "下一步" shows the announcement: the version, the package manager, the page.
  window->btnCheckClick();
  EXPECT_TRUE(window->OnUpgradePage());
  EXPECT_EQ(window->lblExplain->text(), QStringLiteral("新版本 1.5 已经发布。请使用系统的软件包管理器安装。"));
  EXPECT_EQ(window->lblPage->text(), QStringLiteral("https://up.test.lan/tarrivo/1.5.html"));
  EXPECT_FALSE(window->btnOpenPage->isHidden());
  EXPECT_EQ(window->btnOpenPage->text(), QStringLiteral("打开网页"));
  // A 100 ms wait shows that the page is not opened without a click.
  spinFor(100);
  EXPECT_EQ(openerLog(), "");  // only on the user's click

  window->btnOpenPageClick();
  ASSERT_TRUE(spinUntil([&] { return !openerLog().empty(); }));
  EXPECT_EQ(openerLog(), "https://up.test.lan/tarrivo/1.5.html\n");
  expectNothingDownloaded("signed");
  EXPECT_EQ(closes, 0);  // the monitor goes on
  EXPECT_EQ(server.requests()[0].header("user-agent"), "ledgora");

  // Cancel hides the window.
  window->btnCancelClick();
  EXPECT_FALSE(window->isVisible());
}

// The announcement in both languages, rendered into <build>/renders/monitor.
TEST_F(UpgradeTest, AnnouncementInBothLanguages) {
  // The key file is written again after copying the program data, so the test's key is the one in
  // place.
  env.copyProgramData();
  env.writeFile("setting/upgrade.pub", keys.publicKeyText);
  const QString dir = QStringLiteral(TARRIVO_TEST_BUILD_DIR) + QStringLiteral("/renders/monitor");
  QDir().mkpath(dir);
  struct Case {
    const char* language;
    const char* explanation;
    const char* button;
  } cases[] = {
      {"Chinese", "新版本 1.5 已经发布。请使用系统的软件包管理器安装。", "打开网页"},
      {"English", "Version 1.5 is out. Install it with your system's package manager.", "Open the page"},
  };
  announceSigned("1.5-Faster pricing, a new chart|https://up.test.lan/tarrivo/1.5.html");
  for (const Case& c : cases) {
    // The language file is written before a new agent is built for each language.
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + c.language + "\n");
    agent = makeAgent("1.4.0.0");
    ASSERT_TRUE(check()) << c.language;
    // Each language's offer and announcement pages are saved as images into the renders folder.
    EXPECT_TRUE(window->grab().toImage().save(dir + QStringLiteral("/upgrade_offer_") + c.language + ".png"));
    window->btnCheckClick();
    ASSERT_TRUE(window->OnUpgradePage());
    EXPECT_EQ(window->lblExplain->text().toStdString(), c.explanation);
    EXPECT_EQ(window->btnOpenPage->text().toStdString(), c.button);
    EXPECT_TRUE(window->grab().toImage().save(dir + QStringLiteral("/upgrade_announcement_") + c.language + ".png"));
  }
}

TEST_F(UpgradeTest, SignedAnnouncementWithoutAPageOffersNoneToOpen) {
  // The field after the text is "more", not a page, so no open button is shown and a click on it
  // opens nothing.
  announceSigned("2.0-Rewritten|more");
  ASSERT_TRUE(check());
  window->btnCheckClick();
  EXPECT_TRUE(window->OnUpgradePage());
  EXPECT_EQ(window->lblExplain->text(), QStringLiteral("新版本 2.0 已经发布。请使用系统的软件包管理器安装。"));
  EXPECT_TRUE(window->btnOpenPage->isHidden());
  window->btnOpenPageClick();
  spinFor(100);
  EXPECT_EQ(openerLog(), "");
  expectNothingDownloaded("no page");
}

TEST_F(UpgradeTest, UnsignedOrBadlySignedAnnouncementIsIgnored) {
  const std::string line = "1.5-New features|https://evil.test.lan/";
  const platform::SigningKeyPair stranger = platform::GenerateSigningKeyPair();
  struct Case {
    const char* name;
    std::string signature;
  } cases[] = {
      {"no signature", ""},
      {"signed by another key", signatureOf(line, stranger)},
      {"signature of another line", signatureOf("1.5-Other features|https://up.test.lan/", keys)},
      {"garbage", "untrusted comment: x\nAAAA\ntrusted comment: y\nBBBB\n"},
  };
  for (const Case& c : cases) {
    // Each bad signature ends with the bad-signature line, a close button and no offer.
    announce(line, c.signature);
    ASSERT_TRUE(check()) << c.name;
    EXPECT_EQ(memoLines(),
              QStringList({QStringLiteral("正在检测升级情况……"), QString::fromStdString(window->texts().badSignature)}))
        << c.name;
    EXPECT_EQ(window->btnCheck->text(), QStringLiteral("关闭")) << c.name;
    EXPECT_FALSE(window->Offered()) << c.name;
    window->btnOpenPageClick();
    // With no offer, the check button closes the window.
    window->btnCheckClick();  // closes
    EXPECT_FALSE(window->isVisible()) << c.name;
    EXPECT_FALSE(window->OnUpgradePage()) << c.name;
    spinFor(50);
    EXPECT_EQ(openerLog(), "") << c.name;
    expectNothingDownloaded(c.name);
  }
  // Without the shipped key nothing verifies.
  std::filesystem::remove(env.path("setting/upgrade.pub"));
  announceSigned(line);
  ASSERT_TRUE(check());
  EXPECT_FALSE(window->Offered());
  EXPECT_EQ(memoLines().last().toStdString(), window->texts().badSignature);
}

TEST_F(UpgradeTest, VersionsNotAboveOursAreUpToDate) {
  struct Case {
    const char* own;
    std::function<void()> arrange;
    const char* lastLine;
  } cases[] = {
      {"1.4.0.0", [&] { announceSigned("1.4-Same|"); }, "你现在使用的这个版本是最新版，无须升级！"},
      {"2.1.0.5", [&] { announceSigned("2.105-Same as 2.1.0.5"); }, "你现在使用的这个版本是最新版，无须升级！"},
      {"2.1.0.5", [&] { announce("2.1-Older|https://up.test.lan/", ""); }, "你现在使用的这个版本是最新版，无须升级！"},
      {"1.4.0.0", [&] { announce("", ""); }, "你现在使用的这个版本是最新版，无须升级！"},
      {"1.4.0.0", [&] { hosts.upgrade = "127.0.0.1:" + std::to_string(HttpTestServer::unusedPort()); },
       "你现在使用的这个版本是最新版，无须升级！"},
      {"1.4.0.0", [&] { announceSigned("v2-Not a number"); }, "出现意外情况，升级被中止！"},
  };
  // Each case points the host back at the server before arranging, since one case points it at an
  // unused port.
  for (const Case& c : cases) {
    hosts.upgrade = server.hostPort();
    // Not newer, an empty file and an unreachable host all report up to date. A version that is
    // not a number aborts the check. Either way the window offers nothing and ends with a close
    // button.
    c.arrange();
    agent = makeAgent(c.own);
    ASSERT_TRUE(check()) << c.own;
    const QStringList lines = memoLines();
    ASSERT_EQ(lines.size(), 2) << window->MemoText().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("正在检测升级情况……"));
    EXPECT_EQ(lines[1].toStdString(), c.lastLine) << c.own;
    EXPECT_EQ(window->btnCheck->text(), QStringLiteral("关闭"));
    EXPECT_TRUE(window->btnCheck->isEnabled());
    EXPECT_FALSE(window->Offered());
  }
  EXPECT_EQ(openerLog(), "");
  // Nothing newer: the signature is not even asked for.
  EXPECT_EQ(server.count("/upgrade/ver_amber.txt.sig"), 0);
  // 2.1.0.5 against 2.11 is an upgrade.
  hosts.upgrade = server.hostPort();
  announceSigned("2.11-Newer");
  agent = makeAgent("2.1.0.5");
  ASSERT_TRUE(check());
  EXPECT_EQ(memoLines().last(), QStringLiteral("Newer"));
  EXPECT_TRUE(window->Offered());
}

TEST_F(UpgradeTest, OneCheckAtATimeAndNoneWithoutAHost) {
  // The 300 ms delay keeps the first check running while a second one is refused.
  server.route("/upgrade/ver_amber.txt", Response::Ok("1.3-Old").withDelay(300));
  EXPECT_TRUE(agent->CheckNewVersion());
  const QPointer<TfrmUpgrade> first = agent->UpgradeWindow();
  EXPECT_TRUE(agent->UpgradeCheckRunning());
  EXPECT_FALSE(agent->CheckNewVersion());
  ASSERT_TRUE(spinUntil([&] { return !agent->UpgradeCheckRunning(); }));
  EXPECT_EQ(server.count("/upgrade/ver_amber.txt"), 1);
  // A new check reuses the window from the start.
  announceSigned("1.5-New features");
  ASSERT_TRUE(check());
  EXPECT_EQ(window, first);
  window->btnCheckClick();
  ASSERT_TRUE(window->OnUpgradePage());
  // An older announcement afterwards brings the window back off the upgrade page with nothing
  // offered.
  server.route("/upgrade/ver_amber.txt", Response::Ok("1.3-Old"));
  ASSERT_TRUE(check());
  EXPECT_FALSE(window->OnUpgradePage());
  EXPECT_FALSE(window->Offered());
  // No upgrade host: no check, no window, no request.
  const int before = server.count("/upgrade/ver_amber.txt");
  // Without an upgrade host the check does not start, no window is made and no request is sent.
  hosts.upgrade.clear();
  agent = makeAgent("1.4.0.0");
  EXPECT_FALSE(agent->CheckNewVersion());
  EXPECT_EQ(agent->UpgradeWindow(), nullptr);
  spinFor(50);
  EXPECT_EQ(server.count("/upgrade/ver_amber.txt"), before);
}

}  // namespace
}  // namespace tarrivo::monitor
