// tarrivo status: the running monitor's live state (its connection, times,
// bytes, fees, totals, plan and forecast), asked over the monitor's local
// socket: plain, JSON, one line for panels, or on each change.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <iostream>

#include "core/text/byteunits.h"
#include "core/text/pub.h"
#include "platform/paths.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

// The default --oneline line. Each {path} is looked up in the monitor's JSON document by
// formatLine and valueAt.
constexpr const char* kDefaultFormat =
    "{connection.state} {texts.online_time} {texts.connection_fee} "
    "day {texts.day_fee} month {texts.month_fee}";

// The value at a dotted path of the document ("today.fee"), as text.
QString valueAt(const QJsonObject& doc, const QString& path) {
  // The walk starts at the whole document. Each dot-separated part indexes an array when it is a
  // number, or else names a key of an object. A missing key or a non-numeric index gives an
  // undefined value, and that prints as empty text. For example, "limits_reached.0" is the first
  // limit reached.
  QJsonValue v = doc;
  for (const QString& part : path.split(QLatin1Char('.'))) {
    if (v.isArray()) {
      bool ok = false;
      const int i = part.toInt(&ok);
      v = ok ? v.toArray().at(i) : QJsonValue();
    } else {
      v = v.toObject().value(part);
    }
  }
  if (v.isString()) return v.toString();
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.isDouble()) {
    const double d = v.toDouble();
    // Whole numbers print without decimals, e.g. 3600.0 gives "3600"; others get two decimals,
    // e.g. 1.5 gives "1.50". The 1e15 bound keeps the cast to qint64 in range and exact.
    if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'f', 2);
  }
  // An array prints as its items joined by commas, each item as its variant text.
  if (v.isArray()) {
    QStringList items;
    for (const QJsonValue& item : v.toArray()) items << item.toVariant().toString();
    return items.join(QLatin1Char(','));
  }
  // Null, undefined and object values all give empty text.
  return QString();
}

// `format` with each {path} replaced by its value; "{{" and "}}" are braces.
QString formatLine(const QJsonObject& doc, const QString& format) {
  QString out;
  for (int i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    // A doubled brace ("{{" or "}}") emits one brace and skips the second. A single "}" outside a
    // placeholder is copied as it stands.
    if (c == QLatin1Char('{') && i + 1 < format.size() && format[i + 1] == QLatin1Char('{')) {
      out += c;
      ++i;
    } else if (c == QLatin1Char('}') && i + 1 < format.size() && format[i + 1] == QLatin1Char('}')) {
      out += c;
      ++i;
    } else if (c == QLatin1Char('{')) {
      // A "{" with no closing "}" copies the rest of the format verbatim. The text between the
      // braces is used untrimmed as the path.
      const int end = format.indexOf(QLatin1Char('}'), i);
      if (end < 0) {
        out += format.mid(i);
        break;
      }
      out += valueAt(doc, format.mid(i + 1, end - i - 1));
      i = end;
    } else {
      out += c;
    }
  }
  return out;
}

// Fractions of a second are cut off by the cast to long long.
std::string hms(const QJsonValue& seconds) { return core::SecondsToHHMMSS(static_cast<long long>(seconds.toDouble())); }
// A negative count prints as "-" followed by the time of its magnitude, so -90 formats 90 seconds
// with a leading minus.
std::string signedHms(const QJsonValue& seconds) {
  const auto s = static_cast<long long>(seconds.toDouble());
  return (s < 0 ? "-" : "") + core::SecondsToHHMMSS(s < 0 ? -s : s);
}
// A null fee shows as "-"; any other value shows with two decimals.
std::string amount(const QJsonValue& v) {
  return v.isNull() ? std::string("-") : QString::number(v.toDouble(), 'f', 2).toStdString();
}

void printPlain(const QJsonObject& doc) {
  const QJsonObject c = doc.value(QStringLiteral("connection")).toObject();
  auto s = [](const QJsonObject& o, const char* key) {
    return o.value(QString::fromLatin1(key)).toString().toStdString();
  };
  auto n = [](const QJsonObject& o, const char* key) {
    return static_cast<long long>(o.value(QString::fromLatin1(key)).toDouble());
  };
  // An empty entry is shown as "-". The account line below appears only when the account is not
  // empty.
  std::cout << "connection:  " << (s(c, "entry").empty() ? "-" : s(c, "entry")) << " (" << s(c, "state") << ")\n";
  if (!s(c, "account").empty()) std::cout << "account:     " << s(c, "account") << "\n";
  std::cout << "phone time:  " << hms(c.value(QStringLiteral("phone_seconds"))) << "\n"
            << "online time: " << hms(c.value(QStringLiteral("online_seconds"))) << "\n"
            << "received:    " << n(c, "bytes_received") << " bytes (" << n(c, "speed_received") << " bytes/s)\n"
            << "sent:        " << n(c, "bytes_sent") << " bytes (" << n(c, "speed_sent") << " bytes/s)\n"
            << "fee:         " << amount(c.value(QStringLiteral("fee"))) << " (phone "
            << amount(c.value(QStringLiteral("phone_fee"))) << ", net " << amount(c.value(QStringLiteral("net_fee")))
            << ")\n";
  for (const char* period : {"today", "month"}) {
    const QJsonObject p = doc.value(QString::fromLatin1(period)).toObject();
    // The label is padded to 13 columns to line up with "connection:  ". For example, "today:" is
    // 6 characters, so 13 - 5 - 1 = 7 spaces are added.
    std::cout << (std::string(period) + ":").append(13 - std::string(period).size() - 1, ' ')
              << amount(p.value(QStringLiteral("fee"))) << ", " << hms(p.value(QStringLiteral("seconds"))) << ", "
              << core::MegabytesText(static_cast<std::int64_t>(p.value(QStringLiteral("bytes")).toDouble())) << "\n";
  }
  const QJsonObject plan = doc.value(QStringLiteral("plan")).toObject();
  // Only limits marked "on" are printed. A limit with a "left" amount shows money. Otherwise its
  // "left_seconds" shows as a time, which may be negative and then carries a minus sign.
  for (const char* key : {"connection_fee", "connection_time", "day_fee", "day_time", "month_fee", "month_time"}) {
    const QJsonObject l = plan.value(QString::fromLatin1(key)).toObject();
    if (!l.value(QStringLiteral("on")).toBool()) continue;
    std::cout << "left of " << key << ": "
              << (l.contains(QStringLiteral("left")) ? amount(l.value(QStringLiteral("left")))
                                                     : signedHms(l.value(QStringLiteral("left_seconds"))))
              << "\n";
  }
  const QJsonArray reached = doc.value(QStringLiteral("limits_reached")).toArray();
  if (!reached.isEmpty())
    std::cout << "limits reached: " << valueAt(doc, QStringLiteral("limits_reached")).toStdString() << "\n";
  const QJsonObject f = doc.value(QStringLiteral("forecast")).toObject();
  // An absent or empty forecast prints nothing. Without enough history, only the fee so far is
  // shown.
  if (!f.isEmpty() && !f.value(QStringLiteral("enough_history")).toBool())
    std::cout << "forecast:    not enough history (fee so far " << amount(f.value(QStringLiteral("fee_so_far")))
              << ")\n";
  else if (!f.isEmpty())
    std::cout << "forecast:    " << amount(f.value(QStringLiteral("forecast"))) << " (low "
              << amount(f.value(QStringLiteral("low"))) << ", high " << amount(f.value(QStringLiteral("high")))
              << ") by " << s(f, "period_end") << "\n";
}

int runStatus(const Invocation& inv) {
  const bool json = inv.has("--json"), oneline = inv.has("--oneline"), watch = inv.has("--watch");
  const bool alert = inv.has("--alert");
  if (json && oneline) return UsageError(inv, "give one of --json and --oneline");
  double interval = 1;
  if (watch && !inv.values("--watch").empty()) {
    bool ok = false;
    interval = QString::fromStdString(inv.value("--watch")).toDouble(&ok);
    // The check !(interval >= 0) also rejects NaN. Intervals run from 0 up to one day.
    if (!ok || !(interval >= 0) || interval > 86400) return UsageError(inv, "--watch takes a number of seconds");
  }
  // --alert judges a single answer, so it cannot go with --watch.
  if (watch && alert) return UsageError(inv, "--alert asks once; it does not go with --watch");
  const QString format = QString::fromStdString(inv.value("--oneline", kDefaultFormat));

  const std::string path = platform::liveStatusSocketPath();
  ConsoleApplication console;
  QCoreApplication& app = console.app();
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  // If the path is empty or nothing connects within 2 s, the command exits with 3.
  if (path.empty() || !socket.waitForConnected(2000)) {
    std::cerr << "tarrivo: no monitor is running\n";
    return kExitNothing;
  }
  // The monitor is asked with one text line. It answers with one JSON object per line: once, or on
  // each change while watching.
  socket.write(watch ? "watch\n" : "once\n");
  socket.flush();

  // This state is shared by the handlers below. any records that a document arrived, pending holds
  // the newest watched document, sincePrint measures the time since the last print, and later
  // prints pending once the interval has passed.
  int rc = kExitOk;
  bool any = false;
  QJsonObject pending;
  QElapsedTimer sincePrint;
  QTimer later;
  later.setSingleShot(true);
  // With --alert (never together with --watch), the plain report is skipped. Only the limit line
  // below is printed.
  auto print = [&](const QJsonObject& doc) {
    if (json)
      std::cout << QJsonDocument(doc).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    else if (oneline)
      std::cout << formatLine(doc, format).toStdString() << std::endl;
    else if (!alert || watch)
      printPlain(doc);
    if (watch && !json && !oneline) std::cout << std::endl;
    sincePrint.restart();
  };
  // Documents that arrive during a wait only replace pending. One print of the newest then follows
  // when the timer fires.
  QObject::connect(&later, &QTimer::timeout, &app, [&] { print(pending); });
  QObject::connect(&socket, &QLocalSocket::readyRead, &app, [&] {
    while (socket.canReadLine()) {
      const QJsonDocument parsed = QJsonDocument::fromJson(socket.readLine());
      if (!parsed.isObject()) continue;
      const QJsonObject doc = parsed.object();
      // In once mode the first JSON object is the answer. It is printed and checked for reached
      // limits, which set exit code 1, and then the loop ends.
      if (!watch) {
        any = true;
        print(doc);
        const QJsonArray reached = doc.value(QStringLiteral("limits_reached")).toArray();
        if (alert && !reached.isEmpty()) {
          if (!json && !oneline)
            std::cout << "plan limit reached: " << valueAt(doc, QStringLiteral("limits_reached")).toStdString()
                      << std::endl;
          rc = kExitFailed;
        }
        app.quit();
        return;
      }
      any = true;
      pending = doc;
      // The wait is the interval minus the time since the last print. Before the first print the
      // elapsed time counts as 2^30 ms, so the first document prints at once. For example, with an
      // interval of 1 s and the last print 300 ms ago, the wait is 700 ms.
      const qint64 wait =
          static_cast<qint64>(interval * 1000) - (sincePrint.isValid() ? sincePrint.elapsed() : 1 << 30);
      if (wait <= 0) {
        // The timer is stopped so the pending document is not printed a second time.
        later.stop();
        print(doc);
      } else if (!later.isActive()) {
        later.start(static_cast<int>(wait));
      }
    }
  });
  QObject::connect(&socket, &QLocalSocket::disconnected, &app, [&] { app.quit(); });
  QTimer guard;  // an answer is due at once
  guard.setSingleShot(true);
  // The guard ends the loop only if nothing has arrived within 5 s. Once a watched document has
  // come, the loop runs until the monitor disconnects.
  QObject::connect(&guard, &QTimer::timeout, &app, [&] {
    if (!any) app.quit();
  });
  guard.start(5000);
  app.exec();
  if (!any) {
    std::cerr << "tarrivo: the monitor did not answer\n";
    return kExitFailed;
  }
  // A watch ends only when the monitor disconnects, so it exits with 3.
  if (watch) {
    std::cerr << "tarrivo: the monitor has ended\n";
    return kExitNothing;
  }
  return rc;
}

// Takes no operands.
const CommandRegistration reg{
    Command{"status",
            "",
            "the running monitor's live state: the connection's entry and state, phone and online time, bytes and "
            "speed, the connection's fee, today's and the month's fee, time and traffic, what is left of the plan, "
            "and the forecast",
            "Exit status 3 when no monitor runs. The --oneline format takes {PATH} for any value of the JSON document "
            "(e.g. {connection.fee}, {today.fee}, {texts.month_fee}); the default is \"" +
                std::string(kDefaultFormat) + "\".",
            {JsonOption(),
             {"--oneline", "FORMAT", "one short line for panels (waybar, polybar, i3blocks)", true},
             {"--watch", "SECONDS", "print again on each change, at most once every SECONDS (default 1)", true},
             {"--alert", "", "exit 1 when a plan limit of the current account is reached (for cron and scripts)"}},
            0,
            0,
            runStatus}};

}  // namespace
}  // namespace tarrivo::cli
