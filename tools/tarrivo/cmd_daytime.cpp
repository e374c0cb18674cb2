// tarrivo daytime: one query of a Daytime server, read as the clock strip
// reads it, with the offset of "setting\timer.ini".
#include <QCoreApplication>
#include <QTimer>

#include <iostream>

#include "core/settings/settings.h"
#include "netclient/daytime.h"
#include "platform/log.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

namespace settings = core::settings;

int daytime(const Invocation& inv) {
  int timeoutMs = 0, rc = kExitOk;
  // With no --timeout, the stored DaytimeTimeout seconds are used, at least 1 s, e.g. 5 gives 5000
  // ms; a bad --timeout has already printed its usage error.
  if (!TimeoutMs(inv, settings::ReadValue(settings::console::DaytimeTimeout), &timeoutMs, &rc)) return rc;
  const bool json = inv.has("--json");
  const clock::TimerSettings timer = clock::ReadTimerSettings();
  // With no operand, the clock's own server from the timer settings is asked.
  const QString server = QString::fromStdString(inv.operands.empty() ? timer.url : inv.operands[0]);

  ConsoleApplication console;
  QCoreApplication& app = console.app();
  clock::DaytimeQuery query;
  // A reply that ShownTimeOfReply cannot read prints "unknown" (null in JSON) but still leaves the
  // exit status 0; only the failure and guard handlers set rc.
  QObject::connect(&query, &clock::DaytimeQuery::replied, &app, [&](const QByteArray& reply) {
    const auto shown = clock::ShownTimeOfReply(
        std::string_view(reply.constData(), static_cast<std::size_t>(reply.size())), timer.offsetSeconds());
    const std::string time = shown ? clock::FormatTimeOfDay(*shown).toStdString() : std::string("unknown");
    if (json) {
      JsonWriter j;
      j.beginObject().key("server").string(server.toStdString()).key("time");
      if (shown)
        j.string(time);
      else
        j.null();
      // The raw reply is trimmed of surrounding whitespace, so a trailing line end does not enter
      // the JSON string.
      j.key("offset_seconds").integer(timer.offsetSeconds()).key("reply").string(reply.trimmed().toStdString());
      j.endObject();
      std::cout << j.text();
    } else {
      std::cout << time << "\n";
    }
    // Quitting ends app.exec() below; the lambdas capture locals by reference, which stay alive
    // because exec returns before daytime does.
    app.quit();
  });
  QObject::connect(&query, &clock::DaytimeQuery::failed, &app,
                   [&](clock::DaytimeQuery::Failure, const QString& message) {
                     std::cerr << "tarrivo: " << message.toStdString() << "\n";
                     platform::logInfo("daytime", message.toStdString());
                     // A failure reported by the query itself gives exit status 1.
                     rc = kExitFailed;
                     app.quit();
                   });
  // The query keeps its own time limit; this one also bounds a host lookup
  // that does not come back.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &app, [&] {
    query.abort();
    std::cerr << "tarrivo: no answer from " << server.toStdString() << " within " << timeoutMs << " ms\n";
    platform::logInfo("daytime",
                      "no answer from " + server.toStdString() + " within " + std::to_string(timeoutMs) + " ms");
    rc = kExitFailed;
    app.quit();
  });
  query.start(server, timeoutMs);
  // The guard fires 500 ms after the query's own limit, e.g. 5000 ms then 5500 ms, so the query's
  // own failure normally reports first.
  guard.start(timeoutMs + 500);
  app.exec();
  return rc;
}

// The timeout option reads the stored key DaytimeTimeout; zero or one operand.
const CommandRegistration reg{
    Command{"daytime",
            "[HOST[:PORT]]",
            "the time the clock strip would show (HH:MM:SS, or unknown)",
            "HOST defaults to the clock's server (setting/timer.ini); the clock's offset is added.",
            {JsonOption(), TimeoutOption("DaytimeTimeout")},
            0,
            1,
            daytime}};

}  // namespace
}  // namespace tarrivo::cli
