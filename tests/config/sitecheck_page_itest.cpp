// The bookmark page's site check against a loopback HTTP server: each
// answer gives its mark and its hint while the window keeps handling
// events, and a cancel ends the check at once.
#include <QTimer>
#include <QTreeWidget>

#include "config/helpers/favpages.h"
#include "core/formats/bookmarkfile.h"
#include "fixtures/http_test_server.h"
#include "fixtures/loopback.h"
#include "fixtures/qt_wait.h"
#include "frmsetting_fixture.h"

namespace tarrivo::config {
namespace {

using testing::HttpTestServer;
using SiteCheckPageTest = FrmSettingTest;

std::string record(std::string_view address, std::string_view title) {
  return core::EncodeBookmarks({{"http://", std::string(address), "k", std::string(title)}});
}

TEST_F(SiteCheckPageTest, EachAnswerIsMarkedWhileTheWindowKeepsAnswering) {
  HttpTestServer server;
  ASSERT_TRUE(server.ok());
  // The 400 ms delay keeps a reply pending long enough for the 10 ms timer to tick during the
  // check.
  server.route("/ok", HttpTestServer::Response::Ok("fine").withDelay(400));
  server.route("/moved", HttpTestServer::Response::Status(302, "Found").withHeader("Location", "/ok"));
  server.route("/gone", HttpTestServer::Response::Status(404, "Not Found"));
  // Nothing listens on this port, so the fourth site's connection fails.
  const std::string closed = "127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  env.writeFile("URL/hisurl.his", record(server.hostPort() + "/ok", "A") + record(server.hostPort() + "/moved", "B") +
                                      record(server.hostPort() + "/gone", "C") + record(closed + "/", "D"));
  TFrmSetting& f = open();
  TFavouritesPage* page = f.favouritesPage();
  click("VelquorButton2");
  QStringList hints;
  // Connected before the check starts, so no hint is missed.
  QObject::connect(page, &TFavouritesPage::checkHint, [&](const QString& h) { hints << h; });
  // Timer events arrive while a reply is still awaited.
  int ticksWhileChecking = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ticksWhileChecking += page->checking() ? 1 : 0; });
  timer.start(10);
  click("btnCheckIEsite");
  EXPECT_TRUE(page->checking());
  EXPECT_FALSE(child<QPushButton>("btnCheckIEsite")->isEnabled());
  // Runs the event loop until the check reports that it has ended.
  ASSERT_TRUE(testing::waitForEvents([&] { return !page->checking(); }));
  EXPECT_GT(ticksWhileChecking, 0) << "events kept flowing during the check";
  QStringList marks;
  for (int i = 0; i < page->list()->topLevelItemCount(); ++i)
    marks << page->list()->topLevelItem(i)->text(TFavouritesPage::kCheckColumn);
  EXPECT_EQ(marks, (QStringList{"OK", "OK", "??", "??"}));
  const QString host = "127.0.0.1";
  // The first three hints share one text, since a server answered each of them. Only the refused
  // connection gets the other text.
  EXPECT_EQ(hints, (QStringList{QStringLiteral("网站有效:") + host, QStringLiteral("网站有效:") + host,
                                QStringLiteral("网站有效:") + host, QStringLiteral("网址不存在:") + host}));
  EXPECT_TRUE(child<QPushButton>("btnCheckIEsite")->isEnabled());
}

TEST_F(SiteCheckPageTest, CancelStopsTheCheckAtOnce) {
  HttpTestServer server;
  ASSERT_TRUE(server.ok());
  // The 3 second delay keeps the first site pending when the stop is clicked.
  server.route("/slow", HttpTestServer::Response::Ok("late").withDelay(3000));
  server.route("/ok", HttpTestServer::Response::Ok("fine"));
  env.writeFile("URL/hisurl.his", record(server.hostPort() + "/slow", "A") + record(server.hostPort() + "/ok", "B"));
  TFrmSetting& f = open();
  TFavouritesPage* page = f.favouritesPage();
  click("VelquorButton2");
  click("btnCheckIEsite");
  pump(100);
  ASSERT_TRUE(page->checking());
  click("btnStopCheck");
  // Stopping ends the check synchronously and enables the check button again in the same call.
  EXPECT_FALSE(page->checking());
  EXPECT_TRUE(child<QPushButton>("btnCheckIEsite")->isEnabled());
  // The extra 300 ms show that no late reply marks a row after the stop.
  pump(300);
  for (int i = 0; i < page->list()->topLevelItemCount(); ++i)
    EXPECT_EQ(page->list()->topLevelItem(i)->text(TFavouritesPage::kCheckColumn), "-") << i;
  // A new check runs to its end.
  server.route("/slow", HttpTestServer::Response::Ok("now"));
  click("btnCheckIEsite");
  ASSERT_TRUE(testing::waitForEvents([&] { return !page->checking(); }));
  EXPECT_EQ(page->list()->topLevelItem(0)->text(TFavouritesPage::kCheckColumn), "OK");
  EXPECT_EQ(page->list()->topLevelItem(1)->text(TFavouritesPage::kCheckColumn), "OK");
}

}  // namespace
}  // namespace tarrivo::config
