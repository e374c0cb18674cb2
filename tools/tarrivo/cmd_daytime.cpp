// tarrivo daytime: one query of a Daytime server, read as the clock strip
// reads it, with the offset of "setting\timer.ini".
#include <QCoreApplication>

#include <iostream>

#include "clock/daytime.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

int daytime(const Args& args) {
  if (args.size() > 1) {
    std::cerr << "usage: tarrivo daytime [HOST[:PORT]]\n";
    return 2;
  }
  const clock::TimerSettings settings = clock::ReadTimerSettings();
  const QString server = QString::fromStdString(args.empty() ? settings.url : args[0]);

  ConsoleApplication console;
  QCoreApplication& app = console.app();
  clock::DaytimeQuery query;
  int rc = 0;
  QObject::connect(&query, &clock::DaytimeQuery::replied, &app, [&](const QByteArray& reply) {
    const auto shown = clock::ShownTimeOfReply(
        std::string_view(reply.constData(), static_cast<std::size_t>(reply.size())), settings.offsetSeconds());
    std::cout << (shown ? clock::FormatTimeOfDay(*shown).toStdString() : std::string("unknown")) << "\n";
    app.quit();
  });
  QObject::connect(&query, &clock::DaytimeQuery::failed, &app,
                   [&](clock::DaytimeQuery::Failure, const QString& message) {
                     std::cerr << "tarrivo: " << message.toStdString() << "\n";
                     rc = 1;
                     app.quit();
                   });
  query.start(server);
  app.exec();
  return rc;
}

const CommandRegistration reg{
    {"daytime", "  daytime [HOST[:PORT]]        time the clock strip would show (HH:MM:SS or unknown)\n", daytime}};

}  // namespace
}  // namespace tarrivo::cli
