// The monitor's live state: the figures of the document are those the
// window shows (the same tick composed both), and the local socket answers
// once and again on each change.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <cmath>

#include "core/settings/winreg.h"
#include "core/text/byteunits.h"
#include "core/text/pub.h"
#include "monitor/meter/displaytexts.h"
#include "monitor/status/livestatus.h"
#include "platform/paths.h"
#include "tests/monitor/meter_fixture.h"

namespace tarrivo::monitor {
namespace {

using testing::kAccount;
using testing::MeterTest;

// JSON numbers arrive as doubles; llround maps a value such as 59999.9999 to 60000 before it is
// compared or formatted.
long long integer(const QJsonValue& v) { return static_cast<long long>(std::llround(v.toDouble())); }
std::string text(const QJsonValue& v) { return v.toString().toStdString(); }

class LiveStatusTest : public MeterTest {
 protected:
  // The first tick lets the meter see the new connection; each later tick adds 2000 bytes received
  // and 500 sent, so 30 seconds give the 60000 and 15000 checked below.
  platform::HRASCONN connectWithTraffic(int seconds) {
    const platform::HRASCONN h = ras.addConnection("Sim");
    tick();
    for (int i = 0; i < seconds; ++i) {
      ras.addTraffic(h, 2000, 500);
      tick();
    }
    return h;
  }

  // Local socket data arrives only through the Qt event loop, so this pumps events in 20 ms slices
  // for up to 5 seconds and then returns the predicate's final value.
  template <class Pred>
  bool waitFor(Pred pred) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
  }
};

TEST_F(LiveStatusTest, FiguresAreThoseTheWindowShows) {
  const platform::HRASCONN h = connectWithTraffic(30);
  // The document is built after the same ticks that composed the window texts, so each figure is
  // formatted with the window's own helper and compared string for string.
  const QJsonObject doc = LiveStatusOf(*meter);
  const DisplayTexts& t = meter->Display().Texts;
  const QJsonObject c = doc["connection"].toObject();
  EXPECT_EQ(text(c["state"]), "online");
  EXPECT_EQ(text(c["entry"]), "Sim");
  EXPECT_EQ(text(c["account"]), kAccount);
  EXPECT_EQ(core::SecondsToHHMMSS(integer(c["phone_seconds"])), t.PhoneTimeText);
  EXPECT_EQ(core::SecondsToHHMMSS(integer(c["online_seconds"])), t.NetTimeText);
  EXPECT_EQ(integer(c["bytes_received"]), 60000);
  EXPECT_EQ(integer(c["bytes_sent"]), 15000);
  // The receive speed equals the 2000 bytes added in each one-second tick.
  EXPECT_EQ(integer(c["speed_received"]), 2000);
  EXPECT_EQ(MoneyText(c["fee"].toDouble()), t.ConnFeeText);
  EXPECT_EQ(MoneyText(c["phone_fee"].toDouble()), t.CallFeeText);
  EXPECT_EQ(MoneyText(c["net_fee"].toDouble()), t.NetFeeText);
  const QJsonObject today = doc["today"].toObject(), month = doc["month"].toObject();
  EXPECT_EQ(FloatToStrFixed(today["fee"].toDouble(), 4, 2), t.DayFeeText);
  EXPECT_EQ(MoneyText(month["fee"].toDouble()), t.MonthFeeText);
  EXPECT_EQ(core::SecondsToHHMMSS(integer(today["seconds"])), t.DayTimeText);
  EXPECT_EQ(core::SecondsToHHMMSS(integer(month["seconds"])), t.MonthTimeText);
  EXPECT_EQ(core::MegabytesText(integer(month["bytes"])), t.MonthTrafficText);
  EXPECT_EQ(core::MegabytesText(integer(today["bytes"])), t.DayTrafficText);
  const QJsonObject plan = doc["plan"].toObject();
  // A limit that is off shows nothing on screen; its figure is still there.
  const auto shown = [&](const char* limit, const std::string& text) {
    return plan[QLatin1String(limit)].toObject()["on"].toBool() ? text : std::string();
  };
  EXPECT_EQ(shown("connection_time", SignedHMS(integer(plan["connection_time"].toObject()["left_seconds"]))),
            t.NowTimeLeftText);
  EXPECT_EQ(shown("day_time", SignedHMS(integer(plan["day_time"].toObject()["left_seconds"]))), t.DayTimeLeftText);
  EXPECT_EQ(shown("month_fee", MoneyText(plan["month_fee"].toObject()["left"].toDouble())), t.MonthFeeLeftText);
  const QJsonObject package = plan["package"].toObject();
  // Used and left package seconds must add up to the package hours, so a left value that goes
  // negative still balances.
  EXPECT_EQ(integer(package["used_seconds"]) + integer(package["left_seconds"]), integer(package["hours"]) * 3600);
  const QJsonObject texts = doc["texts"].toObject();
  EXPECT_EQ(text(texts["status_line"]), t.StatusLine);
  EXPECT_EQ(text(texts["connection_fee"]), t.ConnFeeText);
  // No plan limit is switched on for the account here, so nothing is reached.
  EXPECT_TRUE(doc["limits_reached"].toArray().isEmpty());
  EXPECT_FALSE(text(doc["time"]).empty());

  // Offline: nothing of the ended connection, the totals stay.
  ras.dropConnection(h);
  // Two ticks after the drop give the meter time to register the hang-up before the offline
  // document is read.
  tick(2);
  const QJsonObject offline = LiveStatusOf(*meter);
  EXPECT_EQ(text(offline["connection"].toObject()["state"]), "offline");
  EXPECT_EQ(integer(offline["connection"].toObject()["bytes_received"]), 0);
  EXPECT_EQ(MoneyText(offline["month"].toObject()["fee"].toDouble()), meter->Display().Texts.MonthFeeText);
}

TEST_F(LiveStatusTest, LimitsReachedAreThoseThePlanChecksFind) {
  // Writes a connection-time limit into the account's plan; the trace below shows it not reached
  // after the first 31 ticks but reached after 31 more.
  core::RegKey plan = core::RegKey::root(std::string(kAccount) + "\\plan", true);
  plan.setBoolean("chkNowtime", true);
  plan.setText("edNowtime", "00:01");
  // Reloads the account so the plan values just written are read.
  meter->LoadAccount(kAccount);
  connectWithTraffic(30);
  EXPECT_TRUE(LiveStatusOf(*meter)["limits_reached"].toArray().isEmpty());
  tick(31);
  const QJsonArray reached = LiveStatusOf(*meter)["limits_reached"].toArray();
  ASSERT_EQ(reached.size(), 1);
  EXPECT_EQ(reached[0].toString(), "connection");
}

TEST_F(LiveStatusTest, SocketAnswersOnceAndOnEachChange) {
  TLiveStatusServer server(meter.get());
  ASSERT_TRUE(server.isListening());
  const QString path = QString::fromStdString(platform::liveStatusSocketPath());

  QLocalSocket once;
  once.connectToServer(path);
  ASSERT_TRUE(once.waitForConnected(2000));
  // A "once" request gets one JSON line, after which the server closes the connection, as the
  // state check below confirms.
  once.write("once\n");
  ASSERT_TRUE(waitFor([&] { return once.canReadLine(); }));
  const QJsonObject doc = QJsonDocument::fromJson(once.readLine()).object();
  EXPECT_EQ(text(doc["connection"].toObject()["state"]), "offline");
  EXPECT_TRUE(waitFor([&] { return once.state() == QLocalSocket::UnconnectedState; })) << "one answer, then closed";

  // The socket is opened only after two ticks so that the first document it receives already
  // carries the composed offline figures.
  tick(2);  // the first ticks compose the offline figures
  QLocalSocket watch;
  watch.connectToServer(path);
  ASSERT_TRUE(watch.waitForConnected(2000));
  watch.write("watch\n");
  ASSERT_TRUE(waitFor([&] { return watch.canReadLine(); }));
  // A watcher first gets the current document at once; reading it here means any later line must
  // come from a change.
  watch.readLine();
  // An unchanged tick sends nothing; a connection does.
  tick();
  QCoreApplication::processEvents();
  EXPECT_FALSE(watch.canReadLine());
  const platform::HRASCONN h = ras.addConnection("Sim");
  ras.addTraffic(h, 1000, 100);
  // A new connection with traffic changes the document, so this tick must push a line whose state
  // is online.
  tick();
  ASSERT_TRUE(waitFor([&] { return watch.canReadLine(); }));
  const QJsonObject changed = QJsonDocument::fromJson(watch.readLine()).object();
  EXPECT_EQ(text(changed["connection"].toObject()["state"]), "online");
}

}  // namespace
}  // namespace tarrivo::monitor
