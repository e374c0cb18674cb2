#pragma once
// The clock's settings ("setting\timer.ini"), the reading of a Daytime reply
// (RFC 867) and the query itself over Qt Network. The query never blocks:
// it reports its end by signal, on the thread that started it.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QTcpSocket;
class QTimer;

namespace tarrivo::clock {

// --- Stored values of the clock, all in "setting\timer.ini", section "timer".
inline constexpr std::string_view kTimerIni = "setting\\timer.ini";
inline constexpr std::string_view kTimerSection = "timer";
inline constexpr std::string_view kKeyTimezone = "timezone";      // offset units to add
inline constexpr std::string_view kKeyTimesecond = "timesecond";  // seconds per unit
inline constexpr std::string_view kKeyUrl = "url";                // time server, "host[:port]"
// A file that gives neither the timezone nor the timesecond means this
// machine's own offset from UTC (the servers answer in UTC); each value
// given keeps its meaning, the other taking these defaults.
inline constexpr int kDefaultTimezone = 12;
inline constexpr int kDefaultTimesecond = 3600;
// time-a-g.nist.gov, a public Daytime server reachable by numeric address.
inline constexpr std::string_view kDefaultServer = "129.6.15.28";
inline constexpr quint16 kDaytimePort = 13;
inline constexpr int kQueryTimeoutMs = 3000;

inline constexpr int kSecondsPerDay = 24 * 60 * 60;

struct TimerSettings {
  int timezone = kDefaultTimezone;
  int timesecond = kDefaultTimesecond;
  std::string url{kDefaultServer};
  // Neither timezone nor timesecond was given: the machine's own offset.
  bool machineOffset = true;
  // timezone x timesecond, taken without overflow; the machine's offset
  // from UTC at this moment when the file gives neither.
  long long offsetSeconds() const;
};

// Reads "setting\timer.ini" (the file is only read); missing or unreadable
// values take their defaults, an empty url the default server.
TimerSettings ReadTimerSettings();

// The time of day a reply holds, in seconds since midnight: the 8 characters
// from position 12 (the ctime layout "Tue May 20 03:15:00 2003"), else the
// first "HH:MM:SS" in the reply (the layout "JJJJJ YY-MM-DD HH:MM:SS ..." of
// the usual public servers). A reply shorter than 19 characters holds none.
std::optional<int> ParseDaytimeReply(std::string_view reply);

// The time the clock shows for a reply: its time of day plus the offset,
// taken modulo one day so that any offset gives a valid time.
std::optional<int> ShownTimeOfReply(std::string_view reply, long long offsetSeconds);

// Seconds since midnight as "HH:MM:SS".
QString FormatTimeOfDay(int seconds);

// "host", "host:port", "[v6 address]:port" or a bare v6 address. False when
// the host is empty or the port is no number in 1..65535.
bool SplitHostPort(const QString& text, QString* host, quint16* port);

// One Daytime query at a time: connect, read until the server closes, give
// up after the time-out. Results arrive by signal; abort() ends a running
// query without a signal.
class DaytimeQuery : public QObject {
  Q_OBJECT
 public:
  enum class Failure { InvalidHost, ConnectionFailed };

  explicit DaytimeQuery(QObject* parent = nullptr);
  ~DaytimeQuery() override;

  // Starts a query of `hostPort` (port 13 unless given). A running query is
  // aborted first.
  void start(const QString& hostPort, int timeoutMs = kQueryTimeoutMs);
  void abort();
  bool isRunning() const { return socket_ != nullptr; }

  // A reply is held to this many bytes (a Daytime reply is one line).
  static constexpr qsizetype kMaxReply = 4096;

 signals:
  // The server's text, once it closed the connection (or the time-out came
  // after some text had arrived).
  void replied(const QByteArray& reply);
  void failed(tarrivo::clock::DaytimeQuery::Failure failure, const QString& message);

 private:
  void finishWithReply();
  void finishWithFailure(Failure failure, const QString& message);
  void cleanUp();

  QTcpSocket* socket_ = nullptr;
  QTimer* timer_ = nullptr;
  QByteArray buffer_;
  QString server_;
};

}  // namespace tarrivo::clock
