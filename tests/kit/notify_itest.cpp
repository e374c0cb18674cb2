/*
 * Integration test of DesktopNotify over a D-Bus session bus. It starts its own dbus-daemon and
 * skips when no address comes back. It first calls with no notification service on the bus and
 * expects false. Then it exports NotificationService under the freedesktop notification name on a
 * second connection, and checks that the app name, summary and a multi-line, mixed-script body
 * arrive unchanged.
 */
#include "kit/notify.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace tarrivo::kit {
namespace {

// A notification service of our own: records what it is told.
class NotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  // One received call: the app name, summary and body. The other Notify arguments are not kept.
  struct Notice {
    QString app, summary, body;
  };
  std::vector<Notice> notices;

 public slots:
  // The slot's arguments follow the freedesktop Notify method: app name, replaced id, icon,
  // summary, body, actions, hints and timeout. The returned id is the notice count, so ids start
  // at 1.
  uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    notices.push_back({appName, summary, body});
    return static_cast<uint>(notices.size());
  }
};

// A session bus of the test's own (dbus-daemon), so the desktop's is never touched.
class PrivateBus {
 public:
  // --print-address=1 makes the daemon write its bus address to standard output. The constructor
  // waits up to five seconds for that line. If the daemon does not start, the address stays empty,
  // which the test reads as "not installed".
  PrivateBus() {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000)) return;
    QElapsedTimer t;
    t.start();
    while (!daemon_.canReadLine() && t.elapsed() < 5000) daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  // The daemon is killed so it never outlives the test.
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(3000);
  }
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

TEST(DesktopNotices, GoToTheNotificationServiceWhereOneRuns) {
  PrivateBus bus;
  if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup)";
  // Two named connections make the caller and the service separate peers on the bus, as they would
  // be in separate programs.
  QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("notice-client"));
  QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("notice-service"));
  ASSERT_TRUE(client.isConnected());
  ASSERT_TRUE(server.isConnected());

  // No service yet: nothing is sent, the caller keeps its own popup.
  EXPECT_FALSE(DesktopNotify(client, QStringLiteral("Tarrivo"), QStringLiteral("Meter"), QStringLiteral("none")));

  NotificationService service;
  ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                    QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
  const QString body = QStringLiteral("本月限额已到！\nThe month's limit is reached.");
  EXPECT_TRUE(DesktopNotify(client, QStringLiteral("Tarrivo"), QStringLiteral("Meter"), body));
  QElapsedTimer t;
  t.start();
  while (service.notices.empty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(service.notices.size(), 1u);
  EXPECT_EQ(service.notices[0].app, QStringLiteral("Tarrivo"));
  EXPECT_EQ(service.notices[0].summary, QStringLiteral("Meter"));
  EXPECT_EQ(service.notices[0].body, body);

  // Both named connections are dropped so the names are free for the next run in this process.
  QDBusConnection::disconnectFromBus(QStringLiteral("notice-client"));
  QDBusConnection::disconnectFromBus(QStringLiteral("notice-service"));
}

}  // namespace
}  // namespace tarrivo::kit

#include "notify_itest.moc"
