// The page catcher end to end: "tarrivo links" against a fake DevTools
// endpoint, the catcher program's start, and the suite's headless Chromium
// showing two loopback pages that share a link, read by the catcher's window
// and by "tarrivo links" alike.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "catcher/capture.h"
#include "catcher/downplan.h"
#include "fixtures/devtools_fake.h"
#include "fixtures/http_test_server.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "platform/browser.h"
#include "platform/system.h"

namespace tarrivo::catcher {
namespace {

using tarrivo::testing::FakeDevTools;
using tarrivo::testing::HttpTestServer;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::TestEnv;
using tarrivo::testing::waitForEvents;

struct CommandRun {
  int code = -1;
  QStringList lines;
  std::string err;
};

CommandRun runLinks(const QStringList& args) {
  QProcess p;
  p.start(QString::fromStdString(TestEnv::binDir() + "/tarrivo"), QStringList{"links"} + args);
  CommandRun r;
  // The process is waited for with events running, so that a fake
  // endpoint on this thread can answer it.
  if (!waitForEvents([&] { return p.state() == QProcess::NotRunning; }, 30000)) return r;
  r.code = p.exitCode();
  r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  r.err = p.readAllStandardError().toStdString();
  return r;
}

QStringList windowRows(const TfrmDownPlan& form) {
  QStringList rows;
  for (int r = 0; r < form.rowCount(); ++r)
    rows << form.cell(r, TfrmDownPlan::colTitle) + '\t' + form.cell(r, TfrmDownPlan::colText) + '\t' +
                form.cell(r, TfrmDownPlan::colAddress);
  return rows;
}

class LinksCommand : public TarrivoTest {};

TEST_F(LinksCommand, ListsTheRowsOfTheCatcherTabSeparated) {
  FakeDevTools fake;
  fake.addPage({"p1",
                "Front\tpage",
                "http://127.0.0.1/",
                FakeDevTools::completePage("Front\tpage", {{"http://127.0.0.1/a.html", "Line\none"},
                                                           {"mailto:x@example.test", "Mail"},
                                                           {"http://127.0.0.1/b.zip", "Zip"}}),
                {},
                false,
                "page",
                {}});
  fake.addPage(
      {"p2",
       "Second",
       "http://127.0.0.1/2",
       FakeDevTools::completePage("Second", {{"http://127.0.0.1/a.html", "Again"}, {"http://127.0.0.1/c.gif", "Pic"}}),
       {},
       false,
       "page",
       {}});
  const CommandRun r = runLinks({"--port", QString::number(fake.port())});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.lines, QStringList({"title\ttext\taddress", "Front page\tLine one\thttp://127.0.0.1/a.html",
                                  "Front page\tZip\thttp://127.0.0.1/b.zip", "Second\tPic\thttp://127.0.0.1/c.gif"}));

  // The same rows as JSON, with the texts as captured.
  const CommandRun j = runLinks({"--json", "--port", QString::number(fake.port())});
  ASSERT_EQ(j.code, 0) << j.err;
  const QJsonArray rows = QJsonDocument::fromJson(j.lines.join('\n').toUtf8()).array();
  ASSERT_EQ(rows.size(), 3);
  for (int i = 0; i < rows.size(); ++i) {
    const QJsonObject o = rows[i].toObject();
    QStringList cells;
    for (const char* key : {"title", "text", "address"}) {
      QString cell = o[QLatin1String(key)].toString();
      cell.replace('\t', ' ').replace('\n', ' ');
      cells << cell;
    }
    EXPECT_EQ(cells.join('\t'), r.lines[i + 1]);
  }
}

TEST_F(LinksCommand, WithoutPagesOrBrowserItSaysSo) {
  FakeDevTools fake;
  fake.addPage({"l", "Loading", "http://127.0.0.1/l", QJsonObject{{"readyState", "loading"}}, {}, false, "page", {}});
  CommandRun r = runLinks({"--port", QString::number(fake.port())});
  EXPECT_EQ(r.code, 3) << "nothing to act on";
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_NE(r.err.find("no complete page"), std::string::npos) << r.err;

  r = runLinks({});  // no browser of the suite runs in this test's data folder
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("not running"), std::string::npos) << r.err;

  r = runLinks({"--port", "x"});
  EXPECT_EQ(r.code, 2);
}

TEST_F(LinksCommand, TheCatcherProgramNeedsTheMonitor) {
  QProcess p;
  p.start(QString::fromStdString(TestEnv::binDir() + "/sitehaul"));
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);

  kit::MessageEndpoint monitor;
  ASSERT_TRUE(monitor.registerClass(QString::fromLatin1(kit::kClassMainForm)));
  QProcess running;
  running.start(QString::fromStdString(TestEnv::binDir() + "/sitehaul"));
  ASSERT_TRUE(running.waitForStarted(5000));
  EXPECT_TRUE(waitForEvents([] { return static_cast<bool>(kit::FindWindowA(kit::kClassDownPlan)); }));
  running.terminate();
  EXPECT_TRUE(waitForEvents([&] { return running.state() == QProcess::NotRunning; }));
}

// --- The suite's Chromium, headless.

class HeadlessChromium : public TarrivoTest {
 protected:
  void SetUp() override {
    if (platform::browserProgram().empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup)";
  }
  void TearDown() override {
    if (browser_.pid) platform::TerminateProcess(platform::PROCESS_INFORMATION{browser_.pid}, 0);
  }
  // Opens a further tab (PUT /json/new) and waits for the answer.
  bool openTab(const std::string& url) {
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest req(
        QUrl(QStringLiteral("http://127.0.0.1:%1/json/new?%2").arg(browser_.port).arg(QString::fromStdString(url))));
    QNetworkReply* reply = nam.sendCustomRequest(req, "PUT");
    const bool done = waitForEvents([&] { return reply->isFinished(); });
    const bool ok = done && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
  }
  platform::BrowserInstance browser_;
};

TEST_F(HeadlessChromium, WindowAndConsoleListTheSameRows) {
  HttpTestServer web;
  web.route("/one.html", HttpTestServer::Response::Ok(
                             "<html><head><title>Page One</title></head><body>"
                             "<a href=\"/shared.html\">Shared link</a> <a href=\"/one.zip\">One\tarchive</a>"
                             "<a href=\"javascript:void(0)\">Script</a><a href=\"mailto:a@example.test\">Mail</a>"
                             "<a href=\"data:text/plain,x\">Data</a></body></html>"));
  web.route("/two.html", HttpTestServer::Response::Ok(
                             "<html><head><title>Page Two</title></head><body>"
                             "<a href=\"shared.html\">Shared again</a><a href=\"/two.gif\">Picture</a></body></html>"));
  platform::BrowserOptions options;
  options.headless = true;
  options.urls = {web.url("/one.html")};
  browser_ = platform::EnsureBrowser(options);
  ASSERT_GT(browser_.port, 0);
  ASSERT_GT(browser_.pid, 0);
  EXPECT_EQ(platform::runningBrowserPort(), browser_.port);
  // The profile is private to this user.
  struct stat st {};
  ASSERT_EQ(::stat(platform::browserProfileDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(openTab(web.url("/two.html")));

  // Until both pages are complete with their links.
  LinkCapture probe;
  ASSERT_TRUE(waitForEvents(
      [&] {
        QSignalSpy done(&probe, &LinkCapture::finished);
        probe.start(static_cast<quint16>(browser_.port));
        // A new tab is complete as an empty page before its address loads.
        if (!waitForEvents([&] { return done.count() > 0; })) return false;
        QStringList titles = probe.result().titles();
        titles.sort();
        return titles == QStringList({"Page One", "Page Two"});
      },
      20000));

  TfrmDownPlan form;
  QSignalSpy captured(&form, &TfrmDownPlan::captureFinished);
  form.btnGraspClick();  // finds the running browser of the profile
  ASSERT_TRUE(waitForEvents([&] { return captured.count() > 0; }, 20000));
  const QStringList fromWindow = windowRows(form);

  const CommandRun console = runLinks({});
  ASSERT_EQ(console.code, 0) << console.err;
  EXPECT_EQ(console.lines, fromWindow);

  const QString shared = QString::fromStdString(web.url("/shared.html"));
  ASSERT_EQ(fromWindow.size(), 3) << fromWindow.join('\n').toStdString();
  EXPECT_EQ(fromWindow.filter('\t' + shared).size(), 1);
  // The shared address carries the title of the page read first.
  const QString firstTitle = form.cell(0, TfrmDownPlan::colTitle);
  for (int r = 0; r < form.rowCount(); ++r)
    if (form.cell(r, TfrmDownPlan::colAddress) == shared) {
      EXPECT_EQ(form.cell(r, TfrmDownPlan::colTitle), firstTitle);
    }
  QStringList texts;
  for (int r = 0; r < form.rowCount(); ++r) texts << form.cell(r, TfrmDownPlan::colText);
  EXPECT_TRUE(texts.contains("One archive"));
  EXPECT_FALSE(texts.contains("Script"));
  EXPECT_FALSE(texts.contains("Mail"));
  EXPECT_FALSE(texts.contains("Data"));
  EXPECT_EQ(form.chklstTitle->count(), 2);
}

}  // namespace
}  // namespace tarrivo::catcher
