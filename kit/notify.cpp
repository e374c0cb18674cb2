/*
 * Sends a Notify call to the freedesktop notification service, after checking that the bus is
 * connected and the service is registered. The form without a bus uses the session bus. The
 * message is sent without waiting for a reply, so true means only that it was queued.
 */
#include "kit/notify.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "platform/log.h"

namespace tarrivo::kit {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kTimeoutMs = 8000;  // the service's display time of a notice
}  // namespace

bool DesktopNotify(const QString& appName, const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  return DesktopNotify(bus, appName, summary, body);
}

bool DesktopNotify(QDBusConnection& bus, const QString& appName, const QString& summary, const QString& body) {
  if (!bus.isConnected() || !bus.interface()) return false;
  // This check waits for the bus daemon's answer; an error reply reads as false.
  if (!bus.interface()->isServiceRegistered(QLatin1String(kService)).value()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                     QLatin1String(kService), QStringLiteral("Notify"));
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  call << appName << 0u << QStringLiteral("tarrivo-tollgauge") << summary << body << QStringList() << QVariantMap()
       << kTimeoutMs;
  if (bus.send(call)) return true;
  platform::logWarning(
      "notify", "the desktop's notification service did not take a notice: " + bus.lastError().message().toStdString());
  return false;
}

}  // namespace tarrivo::kit
