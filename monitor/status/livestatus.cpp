// The monitor's live state over a local socket (see livestatus.h).
#include "monitor/status/livestatus.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cmath>

#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "kit/qtext.h"
#include "monitor/meter/meter.h"
#include "monitor/plan/planguard.h"
#include "platform/localpeer.h"
#include "platform/paths.h"

namespace tarrivo::monitor {

namespace {

// Money with the precision the suite prices to (four decimals).
double money(long double value) { return static_cast<double>(std::nearbyint(value * 10000.0L) / 10000.0L); }

using kit::q;

// Any scope other than connection or day is named "month".
const char* scopeName(int scope) {
  switch (scope) {
    case kScopeConnection:
      return "connection";
    case kScopeDay:
      return "day";
    default:
      return "month";
  }
}

// The longest request line read, in bytes. A client that sends more than this without a newline is
// dropped.
constexpr qint64 kMaxRequest = 64;

// What the window, mini bar and tray show.
QJsonObject textsObject(const DisplayTexts& t) {
  // These are the display texts exactly as the window builds them, so clients show what the screen
  // shows.
  QJsonObject texts;
  texts[QStringLiteral("status_line")] = q(t.StatusLine);
  texts[QStringLiteral("tray_tip")] = q(t.TrayTip);
  texts[QStringLiteral("phone_time")] = q(t.PhoneTimeText);
  texts[QStringLiteral("online_time")] = q(t.NetTimeText);
  texts[QStringLiteral("connection_fee")] = q(t.ConnFeeText);
  texts[QStringLiteral("day_fee")] = q(t.DayFeeText);
  texts[QStringLiteral("month_fee")] = q(t.MonthFeeText);
  texts[QStringLiteral("day_time")] = q(t.DayTimeText);
  texts[QStringLiteral("month_time")] = q(t.MonthTimeText);
  texts[QStringLiteral("connection_traffic")] = q(t.ConnTrafficText);
  texts[QStringLiteral("day_traffic")] = q(t.DayTrafficText);
  texts[QStringLiteral("month_traffic")] = q(t.MonthTrafficText);
  texts[QStringLiteral("down_speed")] = q(t.DownSpeedText);
  texts[QStringLiteral("up_speed")] = q(t.UpSpeedText);
  texts[QStringLiteral("forecast")] = q(t.ForecastText);
  return texts;
}

// The limits of the metered account's plan and what is left of them.
QJsonObject planObject(const MeterCore& m, const PlanRemaining& left) {
  const AccountContext& acct = m.Accounts();
  const core::TUserSetPlan& p = acct.Plan;
  QJsonObject plan;
  // Fee limits are rounded to four decimals. Time limits are set in minutes and sent as whole
  // seconds, so a connection limit of 90 minutes becomes limit_seconds 5400.
  auto limit = [&](const char* name, bool on, long double limitValue, long double remaining, bool isFee) {
    QJsonObject o;
    o[QStringLiteral("on")] = on;
    if (isFee) {
      o[QStringLiteral("limit")] = money(limitValue);
      o[QStringLiteral("left")] = money(remaining);
    } else {
      o[QStringLiteral("limit_seconds")] = static_cast<qint64>(limitValue);
      o[QStringLiteral("left_seconds")] = static_cast<qint64>(remaining);
    }
    plan[QString::fromLatin1(name)] = o;
  };
  limit("connection_fee", p.connFeeLimitOn, p.connFeeLimit, left.connFee, true);
  limit("connection_time", p.connTimeLimitOn, p.connTimeLimit * 60.0L, left.connSeconds, false);
  limit("day_fee", p.dayFeeLimitOn, p.dayFeeLimit, left.dayFee, true);
  limit("day_time", p.dayTimeLimitOn, p.dayTimeLimit * 60.0L, left.daySeconds, false);
  limit("month_fee", p.monthFeeLimitOn, p.monthFeeLimit, left.monthFee, true);
  limit("month_time", p.monthTimeLimitOn, p.monthTimeLimit * 60.0L, left.monthSeconds, false);
  // The package figures come straight from RemainingWith, without rounding.
  QJsonObject package;
  package[QStringLiteral("hours")] = left.packageHours;
  package[QStringLiteral("used_seconds")] = left.packageUsedSeconds;
  package[QStringLiteral("left_seconds")] = left.packageSeconds;
  plan[QStringLiteral("package")] = package;

  return plan;
}

// The month-end forecast of the metered account (null until a totals read made one).
QJsonValue forecastValue(const MeterCore& m) {
  const AccountContext& acct = m.Accounts();
  QJsonValue forecast;  // null until a totals read made one
  // Like ReachedPlanLimits, this falls back to slot 0 when no account is metered.
  const int index = m.MeteredIndex() < 0 ? 0 : m.MeteredIndex();
  if (acct.Forecast) {
    // The last forecast entry of the metered index wins. Without enough history, forecast, low and
    // high are JSON null, while fee_so_far and period_end are still given.
    for (const core::AccountForecast& f : acct.Forecast->accounts) {
      if (f.accountIndex != index) continue;
      QJsonObject o;
      o[QStringLiteral("account")] = q(f.account);
      o[QStringLiteral("enough_history")] = f.enough;
      o[QStringLiteral("fee_so_far")] = money(f.feeSoFar);
      o[QStringLiteral("forecast")] = f.enough ? QJsonValue(money(f.forecast)) : QJsonValue();
      o[QStringLiteral("low")] = f.enough ? QJsonValue(money(f.low)) : QJsonValue();
      o[QStringLiteral("high")] = f.enough ? QJsonValue(money(f.high)) : QJsonValue();
      o[QStringLiteral("period_end")] = q(core::DateToYMDText(f.periodEnd));
      forecast = o;
    }
  }

  return forecast;
}

// The running connection (all 0 while offline).
QJsonObject connectionObject(const MeterCore& m, bool online, long double phone, long double net,
                             long long phoneSeconds, long long netSeconds) {
  const DisplayTexts& t = m.Display().Texts;
  const TrafficCounters& traffic = m.Traffic();
  const AccountContext& acct = m.Accounts();
  QJsonObject connection;
  // While online, the entry this program dialled is named. Otherwise, and when it dialled none,
  // the current connection is named.
  const std::string entry = !m.Dial().OwnEntryName.empty() && online ? m.Dial().OwnEntryName : acct.CurrentConnection;
  connection[QStringLiteral("entry")] = q(entry);
  connection[QStringLiteral("account")] = q(acct.MeteredKey);
  const ConnectionState& c = m.Connection();
  // Offline when no connection is present, online once the net is connected, and connecting in
  // between.
  connection[QStringLiteral("state")] = !c.ConnPresent   ? QStringLiteral("offline")
                                        : c.NetConnected ? QStringLiteral("online")
                                                         : QStringLiteral("connecting");
  connection[QStringLiteral("status_text")] = q(t.StatusText);
  connection[QStringLiteral("local_ip")] = q(t.IpText);
  connection[QStringLiteral("server_ip")] = q(t.ServerIpText);
  connection[QStringLiteral("phone_seconds")] = phoneSeconds;
  connection[QStringLiteral("online_seconds")] = netSeconds;
  // Traffic and speed are forced to 0 offline, so stale counters of the last connection are not
  // reported.
  connection[QStringLiteral("bytes_received")] = online ? traffic.RxConn : 0;
  connection[QStringLiteral("bytes_sent")] = online ? traffic.TxConn : 0;
  connection[QStringLiteral("speed_received")] = online ? traffic.RxSpeed : 0;  // bytes per second
  connection[QStringLiteral("speed_sent")] = online ? traffic.TxSpeed : 0;
  connection[QStringLiteral("phone_fee")] = money(phone);
  connection[QStringLiteral("net_fee")] = money(net);
  connection[QStringLiteral("fee")] = money(phone + net);

  return connection;
}

}  // namespace

QJsonObject LiveStatusOf(const MeterCore& m) {
  // Online means the offline display is not shown, which matches what the window shows.
  const bool online = !m.OfflineShown();
  const DisplayTexts& t = m.Display().Texts;
  const TrafficCounters& traffic = m.Traffic();
  // The tick's own reading of the running connection (0 while offline).
  const long double phone = online ? m.Record().PhoneFee : 0, net = online ? m.Record().NetFee : 0;
  // The seconds are parsed from the on-screen time texts, so the JSON and the display agree to the
  // second.
  const long long phoneSeconds = online ? core::HMSTextToSeconds(t.PhoneTimeText) : 0;
  const long long netSeconds = online ? core::HMSTextToSeconds(t.NetTimeText) : 0;
  // The running connection counts as the record it will be, as on screen.
  const std::int64_t onlineSeconds = online && m.Record().Running ? core::RecordOnlineSeconds(*m.Record().Running) : 0;
  const std::int64_t connectionBytes = online ? static_cast<std::int64_t>(traffic.RxConn) + traffic.TxConn : 0;
  // The day and month totals include the running connection's fees, online seconds and bytes, as
  // the window's totals do.
  const RunningTotals totals = m.TotalsWith(phone + net, onlineSeconds, connectionBytes);
  const PlanRemaining left = m.RemainingWith(phone, net, phoneSeconds);

  auto period = [](long double fee, long long seconds, std::int64_t bytes) {
    QJsonObject o;
    o[QStringLiteral("fee")] = money(fee);
    o[QStringLiteral("seconds")] = seconds;
    o[QStringLiteral("bytes")] = static_cast<qint64>(bytes);
    return o;
  };

  QJsonArray reached;
  // Scopes are listed once each. When a connection's fee limit and time limit are both reached,
  // ReachedPlanLimits gives kScopeConnection twice, but the list shows "connection" only once.
  for (int scope : ReachedPlanLimits(m, phone + net, phoneSeconds / 60)) {
    const QString name = QString::fromLatin1(scopeName(scope));
    if (!reached.contains(name)) reached.append(name);
  }

  QJsonObject doc;
  // Local time with its UTC offset, in ISO form.
  doc[QStringLiteral("time")] =
      QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc()).toString(Qt::ISODate);
  doc[QStringLiteral("connection")] = connectionObject(m, online, phone, net, phoneSeconds, netSeconds);
  doc[QStringLiteral("today")] = period(totals.dayFee, totals.daySeconds, totals.dayBytes);
  doc[QStringLiteral("month")] = period(totals.monthFee, totals.monthSeconds, totals.monthBytes);
  doc[QStringLiteral("plan")] = planObject(m, left);
  doc[QStringLiteral("limits_reached")] = reached;
  doc[QStringLiteral("forecast")] = forecastValue(m);
  doc[QStringLiteral("texts")] = textsObject(t);
  return doc;
}

TLiveStatusServer::TLiveStatusServer(MeterCore* meter, QObject* parent) : QObject(parent), meter_(meter) {
  const QString path = QString::fromStdString(platform::liveStatusSocketPath());
  // When there is no socket path, no server is made, isListening answers false and publish is
  // never connected.
  if (path.isEmpty()) return;
  server_ = new QLocalServer(this);
  // Only the current user may connect to the socket.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // One monitor runs per program directory: a socket left there is a dead one's.
  QLocalServer::removeServer(path);
  // When listen fails, the server is dropped before textsChanged is connected, so nothing is
  // published.
  if (!server_->listen(path)) {
    delete server_;
    server_ = nullptr;
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, &TLiveStatusServer::accept);
  // Each change of the display texts triggers a publish to the watchers.
  connect(meter_, &MeterCore::textsChanged, this, &TLiveStatusServer::publish);
}

TLiveStatusServer::~TLiveStatusServer() {
  if (server_) server_->close();
}

bool TLiveStatusServer::isListening() const { return server_ && server_->isListening(); }

void TLiveStatusServer::accept() {
  // Every pending connection is taken in one call. A peer of another user is aborted before any of
  // its data is read.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!platform::localPeerIsSameUser(static_cast<std::intptr_t>(socket->socketDescriptor()))) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    // A client that asks nothing is let go.
    QTimer::singleShot(5000, socket, [socket] {
      if (socket->property("answered").toBool()) return;
      socket->abort();
      socket->deleteLater();
    });
  }
}

void TLiveStatusServer::readRequest(QLocalSocket* socket) {
  // Each socket is answered once, and later input is read and discarded.
  if (socket->property("answered").toBool()) {
    socket->readAll();
    return;
  }
  if (!socket->canReadLine()) {
    // Without a full line, the code waits for more input, unless more than kMaxRequest bytes are
    // already buffered.
    if (socket->bytesAvailable() > kMaxRequest) socket->abort();
    return;
  }
  const QByteArray request = socket->readLine(kMaxRequest).trimmed();
  // The socket is marked before the answer so that the timeout and later reads leave it alone.
  socket->setProperty("answered", true);
  QJsonObject doc = LiveStatusOf(*meter_);
  const QByteArray line = QJsonDocument(doc).toJson(QJsonDocument::Compact) + '\n';
  socket->write(line);
  // "watch" keeps the socket open and stores the document without its time as the baseline for
  // publish. Any other request gets one answer and is disconnected, and the disconnect deletes the
  // socket.
  if (request == "watch") {
    doc.remove(QStringLiteral("time"));
    watchers_.append({socket, QJsonDocument(doc).toJson(QJsonDocument::Compact)});
    return;
  }
  socket->disconnectFromServer();
}

void TLiveStatusServer::publish() {
  // Watchers whose socket was deleted or is no longer connected are dropped first. When none are
  // left, no document is built.
  watchers_.removeIf(
      [](const Watcher& w) { return w.socket.isNull() || w.socket->state() != QLocalSocket::ConnectedState; });
  if (watchers_.isEmpty()) return;
  QJsonObject doc = LiveStatusOf(*meter_);
  const QByteArray line = QJsonDocument(doc).toJson(QJsonDocument::Compact) + '\n';
  // The time field is left out of the comparison, so a tick that changes only the time sends
  // nothing. Each watcher gets a line only when the content differs from the last one it was sent.
  doc.remove(QStringLiteral("time"));
  const QByteArray compare = QJsonDocument(doc).toJson(QJsonDocument::Compact);
  for (Watcher& w : watchers_) {
    if (w.last == compare) continue;
    w.last = compare;
    w.socket->write(line);
  }
}

}  // namespace tarrivo::monitor
