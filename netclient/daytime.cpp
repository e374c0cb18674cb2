/*
 * This file reads the clock's settings, turns a Daytime reply into seconds since midnight and
 * formats that value. It also splits "host[:port]" texts and runs one non-blocking TCP query per
 * DaytimeQuery. start() builds a socket and a single-shot timer. Every outcome ends in
 * finishWithReply or finishWithFailure, and both call cleanUp() before they emit. A null socket_
 * therefore marks a finished query, and later signals are ignored.
 */
#include "netclient/daytime.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "platform/clock.h"
#include "platform/ini.h"

namespace tarrivo::clock {

long long TimerSettings::offsetSeconds() const {
  // The machine's offset is read on each call, so it follows daylight-saving changes.
  if (machineOffset) return platform::LocalUtcOffsetSeconds();
  // The widening comes before the product, so a large timezone or timesecond cannot overflow int.
  // The defaults give 12 × 3600 = 43200.
  return static_cast<long long>(timezone) * timesecond;
}

TimerSettings ReadTimerSettings() {
  TimerSettings s;
  const platform::IniFile ini{kTimerIni};
  s.timezone = ini.readInt(kTimerSection, kKeyTimezone, kDefaultTimezone);
  s.timesecond = ini.readInt(kTimerSection, kKeyTimesecond, kDefaultTimesecond);
  // The machine's offset is used only when neither key is present; one key alone keeps the file's
  // values.
  s.machineOffset = !ini.value(kTimerSection, kKeyTimezone) && !ini.value(kTimerSection, kKeyTimesecond);
  std::string url = ini.read(kTimerSection, kKeyUrl, kDefaultServer);
  // An empty url keeps the default server.
  if (!url.empty()) s.url = std::move(url);
  return s;
}

namespace {

int digit(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

// "HH:MM:SS" at the start of `t` as seconds since midnight.
std::optional<int> timeAt(std::string_view t) {
  // Colons must sit at positions 2 and 5, with digit pairs at 0, 3 and 6. For example, "03:15:00"
  // gives 3·3600 + 15·60 + 0 = 11700.
  if (t.size() < 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = digit(t[static_cast<std::size_t>(i) * 3]);
    const int lo = digit(t[static_cast<std::size_t>(i) * 3 + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[i] = hi * 10 + lo;
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return std::nullopt;
  return v[0] * 3600 + v[1] * 60 + v[2];
}

}  // namespace

std::optional<int> ParseDaytimeReply(std::string_view reply) {
  // The fixed slot at index 11 covers the ctime layout. For "60000 23-05-20 03:15:00" that slot
  // holds "-20 03:1", which fails, and the scan then finds the time at index 15.
  if (reply.size() < 19) return std::nullopt;
  if (auto t = timeAt(reply.substr(11, 8))) return t;
  // Elsewhere only a time standing on its own counts, not the tail of a
  // longer run of digits.
  for (std::size_t i = 0; i + 8 <= reply.size(); ++i) {
    // A digit right before or after rejects a position. In "112:30:45", index 1 would read
    // "12:30:45", but it is skipped.
    if (i > 0 && digit(reply[i - 1]) >= 0) continue;
    if (i + 8 < reply.size() && digit(reply[i + 8]) >= 0) continue;
    if (auto t = timeAt(reply.substr(i, 8))) return t;
  }
  return std::nullopt;
}

std::optional<int> ShownTimeOfReply(std::string_view reply, long long offsetSeconds) {
  const auto t = ParseDaytimeReply(reply);
  if (!t) return std::nullopt;
  // Reducing the offset first keeps the sum within two days. A negative result is lifted below.
  // For example, 01:00 (3600) with an offset of −7200 gives −3600, which becomes 82800 (23:00).
  long long s = (*t + offsetSeconds % kSecondsPerDay) % kSecondsPerDay;
  if (s < 0) s += kSecondsPerDay;
  return static_cast<int>(s);
}

QString FormatTimeOfDay(int seconds) {
  // This also wraps negative or over-long values into 0..86399.
  seconds = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool SplitHostPort(const QString& text, QString* host, quint16* port) {
  const QString t = text.trimmed();
  QString h = t;
  QString p;
  // The bracket form takes the host between the brackets and an optional ":port" after them.
  // Exactly one colon means "host:port". More colons without brackets mean a bare v6 address: the
  // whole text is the host, on port 13.
  if (t.startsWith(QLatin1Char('['))) {
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    h = t.mid(1, close - 1);
    const QString rest = t.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(QLatin1Char(':'))) return false;
      p = rest.mid(1);
    }
  } else if (t.count(QLatin1Char(':')) == 1) {
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    h = t.left(colon);
    p = t.mid(colon + 1);
  }
  if (h.isEmpty()) return false;
  quint16 number = kDaytimePort;
  // "host:" with nothing after the colon is rejected rather than given port 13.
  if (!t.startsWith(QLatin1Char('[')) && t.count(QLatin1Char(':')) == 1 && p.isEmpty()) return false;
  if (!p.isEmpty()) {
    bool ok = false;
    const uint n = p.toUInt(&ok);
    // Non-digits, 0 and anything above 65535 fail. "host:37" gives port 37.
    if (!ok || n == 0 || n > 65535) return false;
    number = static_cast<quint16>(n);
  }
  *host = h;
  *port = number;
  return true;
}

DaytimeQuery::DaytimeQuery(QObject* parent) : QObject(parent) {}

DaytimeQuery::~DaytimeQuery() { cleanUp(); }

void DaytimeQuery::start(const QString& hostPort, int timeoutMs) {
  // A running query ends here without any signal. server_ keeps the trimmed text for messages.
  abort();
  server_ = hostPort.trimmed();
  QString host;
  quint16 port = kDaytimePort;
  buffer_.clear();
  socket_ = new QTcpSocket(this);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  if (!SplitHostPort(hostPort, &host, &port)) {
    // Reported from the event loop, as every other outcome is.
    QTimer::singleShot(0, socket_, [this] {
      finishWithFailure(Failure::InvalidHost, QStringLiteral("invalid time server \"%1\"").arg(server_));
    });
    return;
  }
  connect(socket_, &QTcpSocket::readyRead, this, [this] {
    // At most the room left under kMaxReply is read. A full buffer ends the query without waiting
    // for the server to close.
    buffer_ += socket_->read(kMaxReply - buffer_.size());
    if (buffer_.size() >= kMaxReply) finishWithReply();
  });
  // A Daytime server sends its line and closes, so a close is the normal end.
  connect(socket_, &QTcpSocket::disconnected, this, [this] { finishWithReply(); });
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // Errors after the query has ended are ignored. An error where the server closed the
    // connection counts as a normal reply.
    if (!socket_) return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
      finishWithReply();
    } else if (error == QAbstractSocket::HostNotFoundError) {
      finishWithFailure(Failure::InvalidHost, QStringLiteral("time server \"%1\" not found").arg(server_));
    } else {
      finishWithFailure(Failure::ConnectionFailed,
                        QStringLiteral("connection to %1 failed: %2").arg(server_, socket_->errorString()));
    }
  });
  connect(timer_, &QTimer::timeout, this, [this] {
    // At the time-out, any text already received is taken as the reply.
    if (!buffer_.isEmpty()) {
      finishWithReply();
      return;
    }
    finishWithFailure(Failure::ConnectionFailed,
                      QStringLiteral("no answer from %1 within %2 ms").arg(server_).arg(timer_->interval()));
  });
  timer_->start(timeoutMs);
  socket_->connectToHost(host, port);
}

void DaytimeQuery::abort() { cleanUp(); }

void DaytimeQuery::cleanUp() {
  if (socket_) {
    // The socket is disconnected before abort(), so abort's own signals cannot reach the finish
    // paths again. deleteLater is used because this may run inside one of the socket's signals.
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
  }
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
}

void DaytimeQuery::finishWithReply() {
  if (!socket_) return;
  // This picks up bytes still buffered in the socket, within the cap.
  if (buffer_.size() < kMaxReply) buffer_ += socket_->read(kMaxReply - buffer_.size());
  const QByteArray reply = buffer_;
  // The reply is copied before cleanUp(), and the signal goes out afterwards. isRunning() is then
  // false in the slot, and the slot may start another query.
  cleanUp();
  emit replied(reply);
}

void DaytimeQuery::finishWithFailure(Failure failure, const QString& message) {
  // Together with the same check in finishWithReply, this ends each query with at most one signal.
  if (!socket_) return;
  cleanUp();
  emit failed(failure, message);
}

}  // namespace tarrivo::clock
