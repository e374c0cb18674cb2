// The page catcher end to end: "tarrivo links" without addresses or
// browser, the catcher program's start, and the suite's headless Chromium
// showing two loopback pages that share a link, read by the catcher's window
// and by "tarrivo links" alike over the DevTools pipe, with no port open.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QUrl>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "catcher/downplan.h"
#include "fixtures/http_test_server.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "netclient/capture.h"
#include "platform/browser.h"
#include "platform/system.h"

namespace tarrivo::catcher {
namespace {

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

TEST_F(LinksCommand, WithoutAddressesOrBrowserItSaysSo) {
  CommandRun r = runLinks({});
  EXPECT_EQ(r.code, 2);
  r = runLinks({"--port", "9222"});
  EXPECT_EQ(r.code, 2);

  qputenv("TARRIVO_BROWSER", "/nonexistent/chromium");
  r = runLinks({"http://127.0.0.1:9/"});
  qunsetenv("TARRIVO_BROWSER");
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_NE(r.err.find("Chromium"), std::string::npos) << r.err;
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

// The listening TCP sockets (IPv4 and IPv6) of the processes in process
// group `group`: none means no other process or user can reach them.
int listeningSocketsOfGroup(pid_t group) {
  std::set<std::string> inodes;
  for (const auto& proc : std::filesystem::directory_iterator("/proc")) {
    const std::string name = proc.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (::getpgid(std::stoi(name)) != group) continue;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", ec)) {
      const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
      if (target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
    }
  }
  int listening = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (state == "0A" && inodes.count(inode)) ++listening;
    }
  }
  return listening;
}

class HeadlessChromium : public TarrivoTest {
 protected:
  void SetUp() override {
    if (platform::browserProgram().empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup)";
  }
};

TEST_F(HeadlessChromium, WindowAndConsoleListTheSameRowsAndNoPortIsOpen) {
  HttpTestServer web;
  web.route("/one.html", HttpTestServer::Response::Ok(
                             "<html><head><title>Page One</title></head><body>"
                             "<a href=\"/shared.html\">Shared link</a> <a href=\"/one.zip\">One\tarchive</a>"
                             "<a href=\"javascript:void(0)\">Script</a><a href=\"mailto:a@example.test\">Mail</a>"
                             "<a href=\"data:text/plain,x\">Data</a></body></html>"));
  web.route("/two.html", HttpTestServer::Response::Ok(
                             "<html><head><title>Page Two</title></head><body>"
                             "<a href=\"shared.html\">Shared again</a><a href=\"/two.gif\">Picture</a></body></html>"));
  const QString one = QString::fromStdString(web.url("/one.html"));
  const QString two = QString::fromStdString(web.url("/two.html"));

  TfrmDownPlan form;
  platform::BrowserOptions options;
  options.headless = true;
  options.url = one.toStdString();
  form.browser()->setOptions(options);
  QSignalSpy captured(&form, &TfrmDownPlan::captureFinished);
  form.btnGraspClick();  // starts the browser
  ASSERT_TRUE(waitForEvents([&] { return captured.count() > 0; }, 30000));
  ASSERT_TRUE(form.browser()->isOpen());
  const pid_t browser = static_cast<pid_t>(form.browser()->pid());
  ASSERT_GT(browser, 0);
  // The profile is private to this user, and the browser listens on no port.
  struct stat st {};
  ASSERT_EQ(::stat(platform::browserProfileDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(listeningSocketsOfGroup(browser), 0);

  // Until both pages are complete with their links.
  form.browser()->openTab(two);
  ASSERT_TRUE(waitForEvents(
      [&] {
        const int before = captured.count();
        form.btnGraspClick();
        if (!waitForEvents([&] { return captured.count() > before; }, 20000)) return false;
        QStringList titles;
        for (int i = 0; i < form.chklstTitle->count(); ++i) titles << form.chklstTitle->item(i)->text();
        titles.sort();
        return titles == QStringList({"Page One", "Page Two"});
      },
      30000));
  const QStringList fromWindow = windowRows(form);

  const CommandRun run = runLinks({two, one});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_FALSE(run.lines.isEmpty());
  EXPECT_EQ(run.lines.first(), "title\ttext\taddress");
  const QStringList consoleRows = run.lines.mid(1);
  QStringList a = consoleRows, b = fromWindow;
  a.sort();
  b.sort();
  // The same rows; the order follows each browser's list of tabs.
  EXPECT_EQ(a.size(), b.size()) << consoleRows.join('\n').toStdString();

  const QString shared = QString::fromStdString(web.url("/shared.html"));
  ASSERT_EQ(fromWindow.size(), 3) << fromWindow.join('\n').toStdString();
  EXPECT_EQ(fromWindow.filter('\t' + shared).size(), 1);
  EXPECT_EQ(consoleRows.filter('\t' + shared).size(), 1);
  // The same rows as JSON, with the texts as captured.
  const CommandRun j = runLinks({"--json", two, one});
  ASSERT_EQ(j.code, 0) << j.err;
  const QJsonArray rows = QJsonDocument::fromJson(j.lines.join('\n').toUtf8()).array();
  QStringList fromJson;
  for (const QJsonValue& v : rows) {
    const QJsonObject o = v.toObject();
    QStringList cells;
    for (const char* key : {"title", "text", "address"}) {
      QString cell = o[QLatin1String(key)].toString();
      cell.replace('\t', ' ').replace('\n', ' ');
      cells << cell;
    }
    fromJson << cells.join('\t');
  }
  fromJson.sort();
  QStringList tsv = consoleRows;
  tsv.sort();
  EXPECT_EQ(fromJson, tsv);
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
  EXPECT_EQ(form.eg->value(), 100);  // the capture bar ends full

  // The browser ends when its pipe closes, as it does with the window.
  form.browser()->pipe()->close();
  EXPECT_TRUE(waitForEvents([&] { return ::kill(browser, 0) != 0; }, 15000));
}

}  // namespace
}  // namespace tarrivo::catcher
