#pragma once
// Notices on the desktop: the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), where one runs. The
// suite's own popup stays the fallback and the choice of users who keep
// only it (the setting OwnPopupOnly).

#include <QString>

class QDBusConnection;

namespace tarrivo::kit {

// Sends `body` under `summary` to the desktop's notification service, as
// the application `appName`. False (and nothing sent) when there is no
// session bus or no service on it. Never blocks on the service's answer.
bool DesktopNotify(const QString& appName, const QString& summary, const QString& body);
// The same over `bus` (a test's private bus).
bool DesktopNotify(QDBusConnection& bus, const QString& appName, const QString& summary, const QString& body);

}  // namespace tarrivo::kit
