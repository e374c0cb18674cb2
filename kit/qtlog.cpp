/*
 * Every Qt message goes into the suite's log, under its category's area and a level mapped from
 * its type, and is then handed on to the handler that was installed before. InstallQtMessageLog
 * installs logQtMessage once and keeps the earlier handler in an atomic that the handler reads on
 * each message.
 */
#include "kit/qtlog.h"

#include <QString>

#include <atomic>
#include <cstring>

#include "platform/log.h"

namespace tarrivo::kit {

namespace {

std::atomic<QtMessageHandler> previousHandler{nullptr};

platform::LogLevel levelOf(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return platform::LogLevel::kDebug;
    case QtInfoMsg:
      return platform::LogLevel::kInfo;
    case QtWarningMsg:
      return platform::LogLevel::kWarning;
    case QtCriticalMsg:
    case QtFatalMsg:
      break;
  }
  return platform::LogLevel::kError;
}

void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const char* category = context.category;
  // A null, empty or "default" category becomes area "qt"; "qt.qpa.xcb", for example, keeps its
  // own name.
  const bool named = category != nullptr && category[0] != '\0' && std::strcmp(category, "default") != 0;
  platform::logMessage(levelOf(type), named ? category : "qt", message.toStdString());
  if (const QtMessageHandler previous = previousHandler.load()) previous(type, context, message);
}

}  // namespace

void InstallQtMessageLog() {
  static std::atomic<bool> installed{false};
  // A second install would get logQtMessage back as the previous handler, and each message would
  // then call itself without end.
  if (installed.exchange(true)) return;
  previousHandler.store(qInstallMessageHandler(logQtMessage));
}

}  // namespace tarrivo::kit
