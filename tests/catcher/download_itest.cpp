// The catcher's downloads end to end against a loopback HTTP server: three
// threads claiming rows, pages with and without a length, a slow body, an
// error status and a redirect saved and turned into text; a prompt stop;
// proxy credentials that reach the proxy only; hostile link texts; and
// "tarrivo fetch".

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include "catcher/downplan.h"
#include "fixtures/devtools_fake.h"
#include "fixtures/http_test_proxy.h"
#include "fixtures/http_test_server.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"
#include "netclient/downthread.h"
#include "netclient/pagetext.h"

namespace tarrivo::catcher {
namespace {

namespace fs = std::filesystem;
using tarrivo::testing::FakeDevTools;
using tarrivo::testing::HttpTestProxy;
using tarrivo::testing::HttpTestServer;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::TestEnv;
using tarrivo::testing::waitForEvents;
using Response = HttpTestServer::Response;

// The files of a folder (names -> contents).
std::map<std::string, std::string> filesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  // Only the folder's direct entries are read; a subfolder still gets a key with empty contents,
  // and a missing folder gives an empty map.
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string bytes;
    if (e.is_regular_file()) {
      // A file that cannot be opened is listed with empty contents.
      std::FILE* f = std::fopen(e.path().c_str(), "rb");
      char buf[65536];
      std::size_t n;
      while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      if (f) std::fclose(f);
    }
    files[e.path().filename().string()] = bytes;
  }
  return files;
}

// A row in plan state, ticked unless told otherwise, whose file name comes from MakeFileName on
// the address and whose link text is text.
DownloadRow Row(const std::string& address, const std::string& text = {}, bool ticked = true) {
  return {ticked, QString::fromLatin1(kStatePlan), QString::fromStdString(address),
          QString::fromStdString(MakeFileName(address)), QString::fromStdString(text)};
}

class DownloadTest : public TarrivoTest {
 protected:
  void SetUp() override {
    // Only the proxy a test names may be used.
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(v);
    // The loopback server must be listening before any test routes to it.
    ASSERT_TRUE(server.ok());
    dir = env.path("dl");
  }

  DownloadOptions options() const {
    DownloadOptions o;
    // The save folder is handed over with a trailing slash.
    o.saveDir = QString::fromStdString(dir) + QLatin1Char('/');
    return o;
  }

  // Runs `count` threads over `rows` to their end.
  std::shared_ptr<DownloadRun> runThreads(QList<DownloadRow> rows, const DownloadOptions& o, int count) {
    // All threads share one DownloadRun and claim rows from it; each is given 30 s to end, and a
    // late one is reported while the run is still returned for inspection.
    auto run = std::make_shared<DownloadRun>(std::move(rows), o);
    std::vector<std::unique_ptr<TDownLoadThread>> threads;
    for (int k = 0; k < count; ++k) threads.push_back(std::make_unique<TDownLoadThread>(run));
    for (auto& t : threads) t->start();
    for (auto& t : threads) EXPECT_TRUE(t->wait(QDeadlineTimer(30000)));
    return run;
  }

  HttpTestServer server;
  std::string dir;
};

// A page with a title, a style block, a script, an entity and a line break; kTextA is the text the
// conversion must make of it, with CRLF line ends, the title on its own line and the style and
// script contents gone.
constexpr const char* kPageA =
    "<html><head><title>Alpha</title>\n<style>\nbody { color: red }\n</style></head>\n<body>\n"
    "<h1>Alpha&nbsp;page</h1><p>First<br>second</p>\n\n\n<script>var x = 1;</script>\n"
    "<a href=\"b.htm\">next &gt; page</a>\n</body></html>\n";
constexpr const char* kTextA = "Alpha\r\n\r\nAlpha page\r\nFirst\r\nsecond\r\n\r\nnext ; page\r\n\r\n";

TEST_F(DownloadTest, ThreeThreadsSaveEveryTickedRowAndTurnPagesIntoText) {
  std::string slow;
  for (int i = 0; i < 30; ++i) slow += "<p>line " + std::to_string(i) + "</p>\n";
  // A 14-byte GIF holding NUL bytes; the explicit length keeps them in the string.
  const std::string gif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
  server.route("/a.html", Response::Ok(kPageA));
  // Served without a Content-Length, so the body ends where the connection closes.
  server.route("/nolength.htm", Response::Ok("<b>no</b> length\n").withoutLength());
  server.route("/slow.html", Response::Ok(slow).withBlocks(64, 15));
  // Redirects to /new.htm; the saved text is still named after the row's address and ends as
  // old.txt.
  server.route("/old.htm", Response::Redirect("/new.htm"));
  server.route("/new.htm", Response::Ok("<i>moved</i> here\n"));
  server.route("/pic.gif", Response::Ok(gif));
  server.route("/news1.html", Response::Ok("first news\n"));
  server.route("/news2.html", Response::Ok("second news\n"));
  server.route("/skip.html", Response::Ok("not ticked\n"));

  // Nine rows: /missing.htm has no route and fails, and /skip.html is the only unticked row.
  QList<DownloadRow> rows = {Row(server.url("/a.html"), "Alpha"),
                             Row(server.url("/nolength.htm")),
                             Row(server.url("/slow.html")),
                             Row(server.url("/missing.htm")),
                             Row(server.url("/old.htm")),
                             Row(server.url("/pic.gif")),
                             Row(server.url("/news1.html"), "News"),
                             Row(server.url("/news2.html"), "News"),
                             Row(server.url("/skip.html"), "", false)};
  const auto run = runThreads(rows, options(), 3);

  auto files = filesIn(dir);
  // The two pages saved as "News" end as News.txt and News1.txt, in the order
  // the threads happened to finish them.
  ASSERT_TRUE(files.count("News.txt") && files.count("News1.txt"));
  EXPECT_EQ((std::set<std::string>{files["News.txt"], files["News1.txt"]}),
            (std::set<std::string>{"first news\r\n", "second news\r\n"}));
  files.erase("News.txt");
  files.erase("News1.txt");
  std::string slowText;
  // Each <p> line converts to a CRLF and then the line with its own CRLF.
  for (int i = 0; i < 30; ++i) slowText += "\r\nline " + std::to_string(i) + "\r\n";
  // Pages with link text are named after it, the others after their address; HTML pages become
  // .txt, while the GIF is saved byte for byte under its own name.
  const std::map<std::string, std::string> golden = {
      {"Alpha.txt", kTextA}, {"nolength.txt", "no length\r\n"}, {"slow.txt", slowText}, {"old.txt", "moved here\r\n"},
      {"pic.gif", gif},
  };
  EXPECT_EQ(files, golden);

  // Eight ticked rows to do, seven saved and one failed, so saved plus failed covers every ticked
  // row.
  EXPECT_EQ(run->toDo(), 8);
  EXPECT_EQ(run->finished(), 7);
  // The missing page failed (and counts as done); the unticked row waits.
  EXPECT_EQ(run->failed(), 1);
  for (int r = 0; r < run->rowCount(); ++r) {
    // Row 3 is /missing.htm and row 8 the unticked /skip.html.
    const char* state = r == 3 ? kStateFailed : r == 8 ? kStatePlan : kStateFinish;
    EXPECT_EQ(run->row(r).state.toStdString(), state) << r;
  }
  EXPECT_EQ(server.count("/skip.html"), 0);
  // Every request was a plain HTTP/1.0 GET under the suite's agent name.
  for (const auto& req : server.requests()) {
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.version, "HTTP/1.0");
    EXPECT_EQ(req.header("user-agent"), kDownloadAgent);
  }
}

TEST_F(DownloadTest, ProgressTextsAndTheOverallPercentage) {
  server.route("/big.bin", Response::Ok(std::string(300 * 1024, 'x')).withBlocks(16 * 1024, 5));
  auto run = std::make_shared<DownloadRun>(QList<DownloadRow>{Row(server.url("/big.bin"))}, options());
  TDownLoadThread t(run);
  QStringList texts;
  QList<int> totals;
  // DirectConnection runs the lambdas in the download thread as it emits, so the lists fill
  // without an event loop here; they are read only after wait() has returned.
  QObject::connect(
      &t, &TDownLoadThread::linkProgress, &t, [&](int, const QString& s) { texts << s; }, Qt::DirectConnection);
  QObject::connect(
      &t, &TDownLoadThread::totalProgress, &t, [&](int p) { totals << p; }, Qt::DirectConnection);
  t.start();
  ASSERT_TRUE(t.wait(QDeadlineTimer(30000)));
  ASSERT_GE(texts.size(), 2);
  // The text is the percentage, two spaces and the size in KB: 300 * 1024 bytes shows as [300 KB].
  EXPECT_EQ(texts.front(), "0 %  [300 KB]");
  EXPECT_EQ(texts.back(), "100 %  [300 KB]");
  // Throttled: far fewer texts than the 300 blocks read.
  EXPECT_LT(texts.size(), 100);
  // With a single row the overall percentage is emitted once, at 100.
  EXPECT_EQ(totals, QList<int>{100});
  // With a size of -1 the bracketed size is left out, leaving "37 % ".
  EXPECT_EQ(LinkProgressText(37, -1), "37 % ");
}

TEST_F(DownloadTest, ATransferBelowTheMinimumRateOrPastTheTimeLimitFails) {
  struct Case {
    const char* path;
    int blockSize;
    int delayMs;
    std::uint32_t timeLimitMs;
  };
  // One byte every 1.5 s; a steady 10 KB/s past a 1.5 s limit.
  const Case cases[] = {{"/trickle.zip", 1, 1500, 0}, {"/steady.zip", 1000, 100, 1500}};
  core::TLanguage english;
  // Failure texts come from the English catalogue in the source tree, so the reason can be
  // compared as a string.
  ASSERT_TRUE(english.Load(std::string(TARRIVO_SOURCE_DIR) + "/data/setting/English.ln"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // An endless body of blockSize bytes every delayMs, so only the rate check or the time limit
    // can end it.
    server.route(c.path, Response::Ok("").withEndless(c.blockSize, c.delayMs));
    DownloadOptions o = options();
    // At least 100 per 1000 ms window: the trickle case, one byte every 1.5 s, falls below it,
    // while the steady one stays above it and runs into its 1.5 s limit instead.
    o.minRate = 100;
    o.rateWindowMs = 1000;
    o.timeLimitMs = c.timeLimitMs;
    auto run = std::make_shared<DownloadRun>(QList<DownloadRow>{Row(server.url(c.path))}, o);
    TDownLoadThread t(run);
    QString why;
    QObject::connect(
        &t, &TDownLoadThread::rowFailed, &t,
        [&](int, int result, int detail) { why = FailureText(english, result, detail); }, Qt::DirectConnection);
    QElapsedTimer took;
    took.start();
    t.start();
    ASSERT_TRUE(t.wait(QDeadlineTimer(15000)));
    // Both checks end the transfer within 8 s, well short of the 15 s wait.
    EXPECT_LT(took.elapsed(), 8000);
    EXPECT_EQ(run->row(0).state.toStdString(), kStateFailed);
    EXPECT_EQ(why, "timed out or too slow");
  }
  // The catalogue's limits reach a start.
  DownloadOptions stored;
  ReadDownloadLimits(&stored);
  // The stored limits: 21600 s, that is six hours, a minimum rate of 100 and a 60 s window.
  EXPECT_EQ(stored.timeLimitMs, 21600u * 1000u);
  EXPECT_EQ(stored.minRate, 100u);
  EXPECT_EQ(stored.rateWindowMs, 60u * 1000u);
}

TEST_F(DownloadTest, StopDuringASlowBodyIsPromptAndKeepsThePart) {
  // An endless body, so the transfer is still running when Stop is called.
  server.route("/endless.htm", Response::Ok("").withEndless(100, 50));
  auto run = std::make_shared<DownloadRun>(
      QList<DownloadRow>{Row(server.url("/endless.htm")), Row(server.url("/after.htm"))}, options());
  TDownLoadThread t(run);
  t.start();
  QElapsedTimer waited;
  waited.start();
  // Polls every 10 ms, for up to 10 s, until the part file appears, so the transfer is known to
  // have begun.
  while (!fs::exists(dir + "/endless.htm") && waited.elapsed() < 10000)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(dir + "/endless.htm"));
  // A few blocks of 1000 bytes arrive meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  QElapsedTimer stopped;
  stopped.start();
  // Stop must end the thread within a second even though the body never ends.
  t.Stop();
  ASSERT_TRUE(t.wait(QDeadlineTimer(5000)));
  EXPECT_LT(stopped.elapsed(), 1000);
  // The row waits again, the part stays as it came, and no further row was
  // taken after the stop.
  EXPECT_EQ(run->row(0).state.toStdString(), kStatePlan);
  EXPECT_EQ(run->row(1).state.toStdString(), kStatePlan);
  EXPECT_EQ(server.count("/after.htm"), 0);
  EXPECT_GT(fs::file_size(dir + "/endless.htm"), 0u);
  // No text is made from an unfinished part.
  EXPECT_FALSE(fs::exists(dir + "/endless.txt"));
}

TEST_F(DownloadTest, ProxyCredentialsReachTheProxyOnly) {
  // The proxy is built with the user and password the download must present.
  HttpTestProxy proxy("alice", "s3cret pass");
  ASSERT_TRUE(proxy.ok());
  server.route("/p.html", Response::Ok("<b>via proxy</b>\n"));
  DownloadOptions o = options();
  o.useProxy = true;
  // Surrounding spaces in the proxy address and user are trimmed, as the Basic credentials checked
  // below show; the password keeps its inner space.
  o.proxySite = " 127.0.0.1 ";
  o.proxyPort = QString::number(proxy.port());
  o.proxyUser = " alice ";
  o.proxyKey = "s3cret pass";
  const auto run = runThreads({Row(server.url("/p.html"), "Proxied")}, o, 1);
  EXPECT_EQ(run->finished(), 1);
  EXPECT_EQ(filesIn(dir)["Proxied.txt"], "via proxy\r\n");
  // Exactly one request went through the proxy.
  EXPECT_EQ(proxy.forwarded(), 1);
  // The proxy was asked with the credentials...
  bool sawCredentials = false;
  for (const std::string& head : proxy.heads())
    sawCredentials |=
        head.find("Proxy-Authorization: Basic " + tarrivo::testing::Base64("alice:s3cret pass")) != std::string::npos;
  // On failure the number of request heads and the last one are printed.
  EXPECT_TRUE(sawCredentials) << proxy.heads().size() << (proxy.heads().empty() ? "" : proxy.heads().back());
  // ... and the server never saw any.
  ASSERT_EQ(server.requests().size(), 1u);
  for (const auto& req : server.requests()) {
    for (const auto& [name, value] : req.headers) {
      EXPECT_EQ(name.find("authorization"), std::string::npos) << name;
      EXPECT_EQ(value.find("s3cret"), std::string::npos) << name;
      EXPECT_EQ(value.find(tarrivo::testing::Base64("alice:s3cret pass")), std::string::npos) << name;
    }
  }
}

TEST_F(DownloadTest, HostileLinkTextsStayInsideTheFolder) {
  // Any path is answered with a small page naming it.
  server.fallback([](const HttpTestServer::Request& r) { return Response::Ok("page " + r.path + "\n"); });
  std::string longText;
  // 300 copies of a three-byte UTF-8 character, 900 bytes in all, far beyond a 255-byte file name.
  for (int i = 0; i < 300; ++i) longText += "新";
  // Each text would climb out of the folder, hold separators or control characters, run too long
  // or be blank; row 7's address itself holds encoded dot-dot segments.
  const QList<DownloadRow> rows = {
      Row(server.url("/1.htm"), "../../escape"),
      Row(server.url("/2.htm"), "a/b\\c"),
      Row(server.url("/3.htm"), ".."),
      Row(server.url("/4.htm"), longText),
      Row(server.url("/5.htm"), ""),
      Row(server.url("/6.htm"), "  \t "),
      Row(server.url("/%2e%2e/%2e%2e/7.htm"), "/"),
      Row(server.url("/8.htm"), std::string("x\x01y:z|", 7)),
  };
  DownloadOptions o = options();
  // Pages stay HTML, so every saved file keeps the .htm extension the walk below looks for.
  o.html2Text = false;
  const auto run = runThreads(rows, o, 3);
  EXPECT_EQ(run->finished(), static_cast<int>(rows.size()));
  // Everything landed in the folder, nothing beside or above it.
  std::set<std::string> names;
  // Walks the whole test home, so a file that escaped the folder would be caught too.
  for (const auto& e : fs::recursive_directory_iterator(env.home())) {
    if (e.path().extension() != ".htm") continue;
    EXPECT_EQ(e.path().parent_path().string(), dir) << e.path();
    EXPECT_TRUE(e.is_regular_file()) << e.path();
    EXPECT_LE(e.path().filename().string().size(), 255u) << e.path();
    names.insert(e.path().filename().string());
  }
  // Eight rows give eight distinct names: no file overwrote another.
  EXPECT_EQ(names.size(), rows.size());
  // Separators are removed rather than replaced, so ../../escape becomes ....escape; blank texts
  // and the lone slash fall back to the name taken from the address.
  EXPECT_TRUE(names.count("....escape.htm")) << *names.begin();
  EXPECT_TRUE(names.count("abc.htm"));
  EXPECT_TRUE(names.count("...htm"));
  EXPECT_TRUE(names.count("5.htm"));
  EXPECT_TRUE(names.count("6.htm"));
  EXPECT_TRUE(names.count("xyz.htm"));
  EXPECT_TRUE(names.count("7.htm"));
  EXPECT_FALSE(fs::exists(env.home() + "/escape.htm"));
}

// tarrivo fetch with two threads and --text over three addresses, one of them unrouted.
TEST_F(DownloadTest, FetchCommandDownloadsWithAProgressLinePerFile) {
  server.route("/a.html", Response::Ok(kPageA));
  server.route("/b.zip", Response::Ok("zipped"));
  QProcess p;
  p.start(QString::fromStdString(TestEnv::binDir() + "/tarrivo"),
          {"fetch", "--threads", "2", "--dir", QString::fromStdString(dir), "--text",
           QString::fromStdString(server.url("/a.html")), QString::fromStdString(server.url("/b.zip")),
           QString::fromStdString(server.url("/gone.htm"))});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 1);  // one address failed
  QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // A header line plus one line per saved file; the failed address gets no line on standard
  // output.
  ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.takeFirst(), "progress\taddress\tfile") << "one header line";
  for (const QString& line : lines) EXPECT_TRUE(line.startsWith("100 %")) << line.toStdString();
  // Each line holds progress, address and file separated by tabs; with --text a.html is saved as
  // a.txt.
  EXPECT_TRUE(lines.join('\n').contains(QString::fromStdString(server.url("/a.html") + "\t" + dir + "/a.txt")));
  const std::string err = p.readAllStandardError().toStdString();
  // The failed address says why (the server's status).
  const auto failure = err.find(server.url("/gone.htm") + ": ");
  ASSERT_NE(failure, std::string::npos) << err;
  EXPECT_NE(err.find("404", failure), std::string::npos) << err;
  const auto files = filesIn(dir);
  EXPECT_EQ(files.at("a.txt"), kTextA);
  EXPECT_EQ(files.at("b.zip"), "zipped");
  // Only the two saved files exist; the failed address leaves nothing behind.
  EXPECT_EQ(files.size(), 2u);

  // The same rows as JSON: one object per address, in order.
  const std::string dir2 = dir + "/again";
  QProcess j;
  j.start(QString::fromStdString(TestEnv::binDir() + "/tarrivo"),
          {"fetch", "--json", "--threads", "1", "--dir", QString::fromStdString(dir2),
           QString::fromStdString(server.url("/b.zip")), QString::fromStdString(server.url("/gone.htm"))});
  ASSERT_TRUE(j.waitForFinished(30000));
  EXPECT_EQ(j.exitCode(), 1);
  // With --json the output is one array with one object per address in the order given; a failed
  // address has saved false and a null file.
  const QJsonArray rows = QJsonDocument::fromJson(j.readAllStandardOutput()).array();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toObject()["address"].toString().toStdString(), server.url("/b.zip"));
  EXPECT_TRUE(rows[0].toObject()["saved"].toBool());
  EXPECT_EQ(rows[0].toObject()["file"].toString().toStdString(), dir2 + "/b.zip");
  EXPECT_FALSE(rows[1].toObject()["saved"].toBool());
  EXPECT_TRUE(rows[1].toObject()["file"].isNull());

  QProcess usage;
  // A single address x with four threads.
  usage.start(QString::fromStdString(TestEnv::binDir() + "/tarrivo"), {"fetch", "--threads", "4", "x"});
  ASSERT_TRUE(usage.waitForFinished(10000));
  // Exit code 2 sets this run apart from the 1 of a failed download.
  EXPECT_EQ(usage.exitCode(), 2);
}

// --- The window -----------------------------------------------------------------

class DownPlanDownloadTest : public DownloadTest {
 protected:
  // Program data is copied in and the browser path points at nothing; captures run against the
  // fake's pipe handed to the form's browser.
  void SetUp() override {
    DownloadTest::SetUp();
    env.copyProgramData();
    setenv("TARRIVO_BROWSER", "/nonexistent/chromium", 1);
    server.route("/a.html", Response::Ok("<b>A</b>\n"));
    server.route("/b.zip", Response::Ok("zip bytes"));
    server.route("/slow.html", Response::Ok(std::string(6000, 'x')).withBlocks(500, 100));
    server.route("/c.html", Response::Ok("<i>C</i>\n"));
  }
  void TearDown() override { unsetenv("TARRIVO_BROWSER"); }

  // The page's four links, and `extra` ones after them.
  void capture(TfrmDownPlan& form, const QList<QPair<QString, QString>>& extra = {}) {
    const auto link = [&](const char* path) { return QString::fromStdString(server.url(path)); };
    FakeDevTools::Page page{
        "p1",
        "Page",
        link("/"),
        FakeDevTools::completePage("Page", QList<QPair<QString, QString>>{{link("/a.html"), "Alpha"},
                                                                          {link("/b.zip"), ""},
                                                                          {link("/slow.html"), "Slow"},
                                                                          {link("/c.html"), "Gamma"}} +
                                               extra),
        {},
        false,
        "page"};
    fake_->addPage(page);
    QSignalSpy done(&form, &TfrmDownPlan::captureFinished);
    // The form's browser gets a pipe on the fake's browser end before the capture starts.
    form.browser()->attach(new DevToolsPipe(fake_->takeBrowserFd()));
    form.CaptureLinks();
    ASSERT_TRUE(waitForEvents([&] { return done.count() > 0; }));
    ASSERT_EQ(form.rowCount(), 4 + extra.size());
    // The save folder is typed in without a trailing slash; starting adds one.
    form.cbxSaveDir->setEditText(QString::fromStdString(dir));
  }

  // Held by pointer so a test can start each pass with a new fake.
  std::unique_ptr<FakeDevTools> fake_ = std::make_unique<FakeDevTools>();
};

TEST_F(DownPlanDownloadTest, ButtonsComeBackOnlyAfterTheLastThread) {
  TfrmDownPlan form;
  capture(form);
  for (int r = 0; r < 4; ++r) form.setRowChecked(r, true);
  QSignalSpy finished(&form, &TfrmDownPlan::downloadsFinished);
  form.btnStartClick();
  EXPECT_TRUE(form.downloading());
  EXPECT_FALSE(form.btnStart->isEnabled());
  EXPECT_FALSE(form.btnGrasp->isEnabled());
  EXPECT_FALSE(form.btnOptions->isEnabled());
  // Starting adds the trailing slash to the folder shown.
  EXPECT_EQ(form.cbxSaveDir->currentText().toStdString(), dir + "/");
  // The list is read-only meanwhile.
  EXPECT_FALSE(form.lvDownPlan->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
  // Closing is refused while the threads run.
  QCloseEvent close;
  QCoreApplication::sendEvent(&form, &close);
  EXPECT_FALSE(close.isAccepted());
  // Two threads end early (nothing left to claim); the slow row keeps the third.
  ASSERT_TRUE(waitForEvents([&] { return form.rowState(0) == "finish" && form.rowState(3) == "finish"; }, 20000));
  EXPECT_FALSE(form.btnStart->isEnabled());
  ASSERT_TRUE(waitForEvents([&] { return finished.count() > 0; }, 20000));
  EXPECT_FALSE(form.downloading());
  EXPECT_TRUE(form.btnStart->isEnabled());
  EXPECT_TRUE(form.btnGrasp->isEnabled());
  EXPECT_TRUE(form.btnOptions->isEnabled());
  EXPECT_TRUE(form.lvDownPlan->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(form.rowState(r), "finish") << r;
    // Each row's progress cell ends at 100 %.
    EXPECT_TRUE(form.cell(r, TfrmDownPlan::colProgress).startsWith("100 % ")) << r;
  }
  EXPECT_EQ(form.eg2->value(), 100);
  const auto files = filesIn(dir);
  // b.zip had no link text, so it is named after its address and kept as it came; the HTML pages
  // become text named after their link texts.
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"Alpha.txt", "A\r\n"},
                                                       {"b.zip", "zip bytes"},
                                                       {"Slow.txt", std::string(6000, 'x') + "\r\n"},
                                                       {"Gamma.txt", "C\r\n"}}));
}

TEST_F(DownPlanDownloadTest, OnlyTheLastRowTickedWithOneThreadAndNoText) {
  TfrmDownPlan form;
  capture(form);
  // Only row 3, /c.html, is ticked, with one thread and no conversion to text.
  form.setRowChecked(3, true);
  form.rbtnthread1->setChecked(true);
  form.chkHtml2Text->setChecked(false);
  form.chkUseInnerText->setChecked(false);
  QSignalSpy finished(&form, &TfrmDownPlan::downloadsFinished);
  form.btnStartClick();
  ASSERT_TRUE(waitForEvents([&] { return finished.count() > 0; }, 20000));
  EXPECT_EQ(form.eg2->value(), 100);
  EXPECT_EQ(form.rowState(3), "finish");
  EXPECT_EQ(form.rowState(0), "plan");
  // Saved raw under the name taken from its address.
  EXPECT_EQ(filesIn(dir), (std::map<std::string, std::string>{{"c.html", "<i>C</i>\n"}}));
  EXPECT_EQ(server.count("/a.html"), 0);

  // Nothing ticked and waiting: a start does nothing.
  form.btnStartClick();
  // Row 3 is finished and the others are unticked, so nothing starts and Start stays enabled.
  EXPECT_FALSE(form.downloading());
  EXPECT_TRUE(form.btnStart->isEnabled());
}

TEST_F(DownPlanDownloadTest, StopLeavesTheSlowRowWaiting) {
  TfrmDownPlan form;
  capture(form);
  // Only the slow row is ticked.
  form.setRowChecked(2, true);
  QSignalSpy finished(&form, &TfrmDownPlan::downloadsFinished);
  form.btnStartClick();
  ASSERT_TRUE(waitForEvents([&] { return form.rowState(2) == "working"; }, 10000));
  QElapsedTimer t;
  t.start();
  form.btnStopClick();
  ASSERT_TRUE(waitForEvents([&] { return finished.count() > 0; }, 5000));
  EXPECT_LT(t.elapsed(), 1000);
  // Stopped mid-transfer, the row goes back to plan and Start comes back within a second.
  EXPECT_EQ(form.rowState(2), "plan");
  EXPECT_TRUE(form.btnStart->isEnabled());
}

TEST_F(DownPlanDownloadTest, FailedRowsSayWhyAndCountAsDoneInTheWindowsLanguage) {
  struct Case {
    const char* language;
    const char* failed;  // the state word
    const char* done;
    const char* why;
  };
  // Each language gives its own state words and its own reason text for a 404.
  const Case cases[] = {{"English", "failed", "done", "the server answered 404"},
                        {"Chinese", "失败", "完成", "服务器回答 404"}};
  server.route("/tool.zip", Response::Ok("tool bytes"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The language file is written before the form is built.
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + c.language + "\n");
    // Each pass starts with an empty folder and a fresh fake.
    fs::remove_all(dir);
    fake_ = std::make_unique<FakeDevTools>();
    TfrmDownPlan form;
    // Rows 4 and 5: an unrouted /gone.zip and /tool.zip, whose link text already ends in .zip.
    capture(form, {{QString::fromStdString(server.url("/gone.zip")), "Gone"},
                   {QString::fromStdString(server.url("/tool.zip")), "tool.zip"}});
    form.setRowChecked(4, true);
    form.setRowChecked(5, true);
    QSignalSpy finished(&form, &TfrmDownPlan::downloadsFinished);
    form.btnStartClick();
    ASSERT_TRUE(waitForEvents([&] { return finished.count() > 0; }, 20000));
    // rowState stays the internal word in every language; only the cells show the translation.
    EXPECT_EQ(form.rowState(4), "failed");
    EXPECT_EQ(form.cell(4, TfrmDownPlan::colState), QString::fromUtf8(c.failed));
    EXPECT_EQ(form.cell(4, TfrmDownPlan::colProgress), QString::fromUtf8(c.why));
    EXPECT_EQ(form.cell(5, TfrmDownPlan::colState), QString::fromUtf8(c.done));
    // Both rows are done: the overall bar is full.
    EXPECT_EQ(form.eg2->value(), 100);
    // A name that already ends in its extension keeps one.
    EXPECT_EQ(filesIn(dir), (std::map<std::string, std::string>{{"tool.zip", "tool bytes"}}));

    // A new start tries the failed row again.
    form.btnStartClick();
    EXPECT_TRUE(form.downloading());
    ASSERT_TRUE(waitForEvents([&] { return finished.count() > 1; }, 20000));
    // The server lives across passes, so the count grows by two per pass: 2 after English and 4
    // after Chinese, &c - cases being the pass's index.
    EXPECT_EQ(server.count("/gone.zip"), 2 * (&c - cases + 1));
  }
}

}  // namespace
}  // namespace tarrivo::catcher
