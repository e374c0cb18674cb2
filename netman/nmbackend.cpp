/*
 * Presents NetworkManager's connection profiles and active connections as a RAS phone book and RAS
 * connections. A Worker object on its own Qt thread owns the system-bus connection, mirrors
 * profiles and active connections into records guarded by its mutex `m`, and reacts to the
 * daemon's signals. NmBackend implements RasProvider by reading that cache under the lock or by
 * queuing calls onto the worker thread. A dial queues startDial, which activates the profile and
 * passes the handle back through a promise; state signals then drive the caller's notifier until
 * activated or end reports the outcome. The SecretAgent answers the daemon's password requests
 * from the worker's pending map, on the same connection.
 */
#include "netman/nmbackend.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "netman/nmfacts.h"
#include "platform/iphlp.h"
#include "platform/paths.h"
#include "platform/ras.h"
#include "platform/registry.h"

using NMVariantMapMap = QMap<QString, QVariantMap>;
using NMStringMap = QMap<QString, QString>;

namespace tarrivo::netman {

using namespace platform;

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kIface = kService;
const QString kSettingsPath = kPath + "/Settings";
const QString kSettingsIface = kService + ".Settings";
const QString kConnIface = kService + ".Settings.Connection";
const QString kActiveIface = kService + ".Connection.Active";
const QString kVpnIface = kService + ".VPN.Connection";
const QString kDeviceIface = kService + ".Device";
const QString kStatsIface = kService + ".Device.Statistics";
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAgentPath = kPath + "/SecretAgent";
// Active-connection states as compared with StateChanged and the State property.
constexpr std::uint32_t kActivated = 2, kDeactivated = 4;
constexpr std::uint32_t kRequestNew = 0x2;  // NMSecretAgentGetSecretsFlags: the secret given was wrong
// Timeout in milliseconds of every blocking bus call here.
constexpr int kCallMs = 5000;

// Steady clock, so connect durations do not jump when the wall clock is set.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Values of a property map that QtDBus leaves as D-Bus arguments.
QString text(const QVariant& v) { return v.toString(); }
// QtDBus hands nested values either still marshalled as a QDBusArgument or already converted; both
// forms are accepted here and in the helpers below.
NMStringMap stringMap(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<NMStringMap>(v.value<QDBusArgument>());
  return v.value<NMStringMap>();
}
QList<QDBusObjectPath> paths(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QList<QDBusObjectPath>>(v.value<QDBusArgument>());
  return v.value<QList<QDBusObjectPath>>();
}
QString path(const QVariant& v) { return v.value<QDBusObjectPath>().path(); }
QList<QVariantMap> mapList(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QList<QVariantMap>>(v.value<QDBusArgument>());
  return v.value<QList<QVariantMap>>();
}
std::uint64_t number(const QVariant& v) { return v.toULongLong(); }
// The trailing number of an object path: ".../ActiveConnection/7" gives 7, a non-number gives 0.
std::uint32_t objectNumber(const QString& p) { return p.mid(p.lastIndexOf('/') + 1).toUInt(); }

// Zeroes the characters before clearing, so the buffer no longer holds the password text.
void wipe(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

// The baseline of a connection's counters, shared by the programs of this
// runtime directory: the first that sees the connection up writes it, so
// every program (the monitor, `tarrivo ras status`) counts the same bytes.
// A baseline above the counters is a stale one of an earlier connection.
std::string baselineFile(const QString& activePath, const QString& iface, unsigned ifindex) {
  const std::string dir = runtimeDir();
  // Without a runtime directory the empty name makes sharedBaseline do nothing.
  if (dir.empty()) return {};
  // Example: path ".../ActiveConnection/7", interface "ppp0", index 12 give
  // "netman-7-ppp0-12.base".
  return joinPath(dir, "netman-" + std::to_string(objectNumber(activePath)) + "-" + safeFileName(iface.toStdString()) +
                           "-" + std::to_string(ifindex) + ".base");
}

void sharedBaseline(const std::string& file, std::uint64_t* rx, std::uint64_t* tx) {
  if (file.empty()) return;
  std::uint64_t brx = 0, btx = 0;
  if (std::FILE* f = std::fopen(file.c_str(), "r")) {
    const bool read = std::fscanf(f, "%" SCNu64 " %" SCNu64, &brx, &btx) == 2;
    std::fclose(f);
    // A stored baseline is used only when both numbers were read and neither exceeds the current
    // counters; it then replaces *rx and *tx.
    if (read && brx <= *rx && btx <= *tx) {
      *rx = brx;
      *tx = btx;
      return;
    }
  }
  // Otherwise the current counters become the baseline; writing a per-process temporary file and
  // renaming it over the name means a reader finds the old content or the complete new one.
  const std::string temp = file + ".tmp" + std::to_string(QCoreApplication::applicationPid());
  if (std::FILE* f = std::fopen(temp.c_str(), "w")) {
    std::fprintf(f, "%" PRIu64 " %" PRIu64 "\n", *rx, *tx);
    std::fclose(f);
    std::rename(temp.c_str(), file.c_str());
  }
}

// Reads the "connection" setting and the setting named after its type; the phone number is the
// number or else the APN for gsm and cdma, the service for pppoe, and for vpn the plugin's
// "remote" or else "gateway".
ProfileFacts factsOf(const NMVariantMapMap& s) {
  ProfileFacts f;
  const QVariantMap c = s.value("connection");
  f.uuid = text(c.value("uuid")).toStdString();
  f.id = text(c.value("id")).toStdString();
  f.type = text(c.value("type")).toStdString();
  f.interfaceName = text(c.value("interface-name")).toStdString();
  f.metered = c.value("metered").toInt();
  const QVariantMap t = s.value(QString::fromStdString(f.type));
  if (f.type == "gsm" || f.type == "cdma") {
    const QString numberText = text(t.value("number"));
    f.phoneNumber = (numberText.isEmpty() ? text(t.value("apn")) : numberText).toStdString();
    f.userName = text(t.value("username")).toStdString();
  } else if (f.type == "pppoe") {
    f.phoneNumber = text(t.value("service")).toStdString();
    f.userName = text(t.value("username")).toStdString();
  } else if (f.type == "vpn") {
    const NMStringMap data = stringMap(t.value("data"));
    f.vpnService = text(t.value("service-type")).toStdString();
    QString gateway = data.value("remote", data.value("gateway"));
    f.phoneNumber = gateway.toStdString();
    QString user = text(t.value("user-name"));
    // A user name in the VPN plugin's data wins over the setting's "user-name".
    if (data.contains("username")) user = data.value("username");
    f.userName = user.toStdString();
  }
  return f;
}

struct ProfileRec {
  QString path;
  ProfileFacts facts;
  std::string entryName;  // under the last taken names
  bool entry = false;
};

struct ActiveRec {
  QString path;
  // Always kRasProviderHandleBit with the path's trailing number, as made in track and adopt.
  HRASCONN handle = 0;
  QString profilePath;
  bool vpn = false;
  // The daemon's state; rasState is the last dialling state reported to the notifier.
  std::uint32_t state = 0;
  RASCONNSTATE rasState = RASCS_OpenPort;
  QStringList devices;
  std::uint32_t deviceReason = 0;
  // The dial of this process, until it ends one way or the other.
  RasDialFunc notifier;
  bool ended = false;
  // Counting: the IP interface, where its counters are read, the baseline.
  QString ipInterface;
  QString statsDevice;  // the device whose Statistics are used when the interface is not visible here
  bool local = false;
  // baseRx and baseTx are subtracted from the counters; nmRx and nmTx hold the daemon's Statistics
  // values, updated by onProperties.
  std::uint64_t baseRx = 0, baseTx = 0, nmRx = 0, nmTx = 0;
  DWORD bps = 0;
  std::int64_t connectedMs = 0;
  std::string clientIP, serverIP;
  // Counts the VPN device look-ups in activated, which stops waiting after 25.
  int resolveTries = 0;
  std::string baseline;  // the shared baseline's file
};

class Worker;

// The secret agent: hands the password of this process's own dial to the
// daemon, once; a second request (the password was wrong) gets none.
class SecretAgent : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.SecretAgent")
 public:
  explicit SecretAgent(Worker* w) : worker_(w) {}
 public slots:
  NMVariantMapMap GetSecrets(const NMVariantMapMap& connection, const QDBusObjectPath& connectionPath,
                             const QString& settingName, const QStringList& hints, uint flags,
                             const QDBusMessage& message);
  // The remaining agent methods do nothing; the password lives only in Worker::pending.
  void CancelGetSecrets(const QDBusObjectPath&, const QString&) {}
  void SaveSecrets(const NMVariantMapMap&, const QDBusObjectPath&) {}
  void DeleteSecrets(const NMVariantMapMap&, const QDBusObjectPath&) {}

 private:
  Worker* worker_;
};

class Worker : public QObject {
  Q_OBJECT
 public:
  // The code releases m before every bus call, notifier call and change listener call, since those
  // may take time or call back into the backend.
  std::mutex m;
  // --- Cache (guarded by m).
  bool reachable = false;
  std::string note;
  std::vector<ProfileRec> profiles;
  std::vector<std::string> taken;
  // New with every change of what the entries answer (RasEntriesVersion).
  std::uint64_t entriesVersion = newRasEntriesVersion();
  RegStamp entriesRegistry;  // the registry as entriesVersion last looked
  std::map<QString, ActiveRec> actives;
  // Handles of ended connections: a later hangUp on one reports success, and track and adopt never
  // recreate its record.
  std::set<HRASCONN> ended;
  // Passwords of this process's dials, by profile path (worker thread only).
  std::map<QString, std::string> pending;
  // Told after the daemon reported a change of the connections (guarded by m).
  std::function<void()> changeListener;

  // Calls the change listener, outside the lock.
  void tellChanged() {
    // Copied under the lock and called outside it, so the listener may call into the backend,
    // which takes m, without locking it twice.
    std::function<void()> listener;
    {
      std::lock_guard lock(m);
      listener = changeListener;
    }
    if (listener) listener();
  }

  void init() {
    // The agent's slots name the map by its alias; QtDBus finds types by name.
    qRegisterMetaType<NMVariantMapMap>("NMVariantMapMap");
    qDBusRegisterMetaType<NMVariantMapMap>();
    qDBusRegisterMetaType<NMStringMap>();
    qDBusRegisterMetaType<QList<QVariantMap>>();
    // A named private connection; GetSecrets reaches the same connection by that name to send its
    // error reply.
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("tarrivo-netman")));
    if (!bus_->isConnected()) {
      std::lock_guard lock(m);
      note = "NetworkManager was not reachable: no system bus (" + bus_->lastError().message().toStdString() + ")";
      return;
    }
    auto& b = *bus_;
    // Empty service and path take the signal from any object; each handler looks the path up in
    // its own records.
    b.connect(QString(), QString(), kActiveIface, "StateChanged", this, SLOT(onActiveState(uint, uint, QDBusMessage)));
    b.connect(QString(), QString(), kVpnIface, "VpnStateChanged", this, SLOT(onVpnState(uint, uint, QDBusMessage)));
    b.connect(QString(), QString(), kDeviceIface, "StateChanged", this,
              SLOT(onDeviceState(uint, uint, uint, QDBusMessage)));
    b.connect(kService, QString(), kProps, "PropertiesChanged", this,
              SLOT(onProperties(QString, QVariantMap, QStringList, QDBusMessage)));
    b.connect(kService, kSettingsPath, kSettingsIface, "NewConnection", this, SLOT(reloadProfiles()));
    b.connect(kService, kSettingsPath, kSettingsIface, "ConnectionRemoved", this, SLOT(reloadProfiles()));
    b.connect(kService, QString(), kConnIface, "Updated", this, SLOT(reloadProfiles()));
    b.connect("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", this,
              SLOT(onNameOwner(QString, QString, QString)));
    load();
    // A tunnel found up at start may need a moment before its device is
    // known (a retry runs on a timer); a short-lived program asks at once,
    // so the start waits for it here.
    for (int i = 0; i < 25; ++i) {
      std::vector<QString> unresolved;
      {
        std::lock_guard lock(m);
        for (const auto& [p, a] : actives)
          if (!a.ended && a.state == kActivated && a.connectedMs == 0) unresolved.push_back(p);
      }
      if (unresolved.empty()) break;
      QThread::msleep(200);
      for (const QString& p : unresolved) activated(p);
    }
  }

  // Everything anew: profiles and active connections (start, daemon restart).
  void load() {
    const bool up = bus_->interface()->isServiceRegistered(kService);
    {
      std::lock_guard lock(m);
      reachable = up;
      note = up ? std::string() : "NetworkManager was not reachable: it is not running on the system bus";
      // A new version makes callers reload the entry list even when nothing else changed.
      entriesVersion = newRasEntriesVersion();
    }
    if (!up) return;
    reloadProfiles();
    syncActives();
  }

  // --- Calls from the RAS side, run on this thread.
  std::pair<DWORD, HRASCONN> startDial(const QString& profilePath, std::string password, RasDialFunc notifier,
                                       const std::shared_ptr<std::promise<std::pair<DWORD, HRASCONN>>>& done) {
    {
      std::lock_guard lock(m);
      for (const auto& [p, a] : actives)
        if (a.profilePath == profilePath && !a.ended) {
          // Already dialling or connected: the line is in use (the daemon
          // itself would hang up and dial again).
          done->set_value({ERROR_PORT_NOT_AVAILABLE, 0});
          return {};
        }
    }
    ensureAgent();
    // A new dial starts without a refused or handed-over password, so end judges only this dial.
    refused_.erase(profilePath);
    given_.erase(profilePath);
    if (!password.empty()) pending[profilePath] = std::move(password);
    wipe(password);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kIface, "ActivateConnection");
    // The device and specific object arguments are given as "/", no particular one.
    call << QVariant::fromValue(QDBusObjectPath(profilePath)) << QVariant::fromValue(QDBusObjectPath("/"))
         << QVariant::fromValue(QDBusObjectPath("/"));
    // 30 seconds for the activation reply, below the 40 seconds NmBackend::dial waits for `done`.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, 30000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, profilePath, notifier = std::move(notifier), done](QDBusPendingCallWatcher*) mutable {
              watcher->deleteLater();
              QDBusPendingReply<QDBusObjectPath> reply = *watcher;
              if (reply.isError()) {
                dropSecret(profilePath);
                done->set_value({ActivationRefused(reply.error().name().toStdString()), 0});
                return;
              }
              const QString acPath = reply.value().path();
              ActiveRec* a = track(acPath);
              // adopt covers an active connection whose properties could not be read, typically
              // because it already ended.
              if (!a) a = adopt(acPath, profilePath);
              // Fallback handle built the same way as in track and adopt, used when neither gave a
              // record.
              HRASCONN handle = kRasProviderHandleBit | objectNumber(acPath);
              bool endedAlready = false, upAlready = false;
              {
                std::lock_guard lock(m);
                if (a) {
                  a->notifier = notifier;
                  a->profilePath = profilePath;
                  handle = a->handle;
                  endedAlready = a->ended;
                  upAlready = a->state == kActivated && a->connectedMs != 0;
                } else {
                  endedAlready = true;
                }
              }
              // The handle is passed back before the first notification, so dial can return it
              // while OpenPort is reported.
              done->set_value({0, handle});
              notifier(WM_RASDIALEVENT, RASCS_OpenPort, 0);
              if (!a) {
                // Gone before it could be seen: the dial failed at once.
                dropSecret(profilePath);
                notifier(WM_RASDIALEVENT, RASCS_OpenPort, ERROR_UNKNOWN);
              } else if (endedAlready || upAlready) {
                finishDial(acPath);
              }
            });
    return {};
  }

  DWORD hangUp(HRASCONN handle) {
    QString acPath;
    {
      std::lock_guard lock(m);
      for (auto& [p, a] : actives)
        if (a.handle == handle) {
          acPath = p;
          // Cleared for every record with this handle before the bus call, so no notifier runs
          // after hangUp returns.
          a.notifier = nullptr;  // no notification after the hang-up returned
        }
      // A handle that already ended counts as hung up.
      if (acPath.isEmpty()) return ended.count(handle) ? 0 : RAS_ERROR_INVALID_HANDLE;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kIface, "DeactivateConnection");
    call << QVariant::fromValue(QDBusObjectPath(acPath));
    const QDBusMessage reply = bus_->call(call, QDBus::Block, kCallMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
      std::lock_guard lock(m);
      // Ended meanwhile: as good as hung up.
      if (!actives.count(acPath) || actives[acPath].ended) return 0;
      return ERROR_UNKNOWN;
    }
    return 0;
  }

  bool hasSecretFor(const QString& profilePath) const { return pending.count(profilePath) != 0; }
  // Called from GetSecrets on the worker thread. The first request returns the password and marks
  // it handed over; a retry request drops it and marks the profile refused, which end reports as
  // an authentication failure.
  std::optional<std::string> takeSecret(const QString& profilePath, bool retry) {
    auto it = pending.find(profilePath);
    if (it == pending.end()) return std::nullopt;
    if (retry) {  // the password was refused: no second try with the same one
      refused_.insert(profilePath);
      wipe(it->second);
      pending.erase(it);
      return std::nullopt;
    }
    given_.insert(profilePath);
    return it->second;
  }

 public slots:
  // Lists the profiles and reads each one's settings outside the lock, then swaps the new vector
  // in; a failed list keeps the old cache, and a profile whose settings cannot be read is left
  // out.
  void reloadProfiles() {
    QDBusMessage list = QDBusMessage::createMethodCall(kService, kSettingsPath, kSettingsIface, "ListConnections");
    const QDBusMessage reply = bus_->call(list, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    std::vector<ProfileRec> loaded;
    for (const QDBusObjectPath& p : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0))) {
      QDBusMessage get = QDBusMessage::createMethodCall(kService, p.path(), kConnIface, "GetSettings");
      const QDBusMessage s = bus_->call(get, QDBus::Block, kCallMs);
      if (s.type() != QDBusMessage::ReplyMessage || s.arguments().isEmpty()) continue;
      ProfileRec rec;
      rec.path = p.path();
      rec.facts = factsOf(qdbus_cast<NMVariantMapMap>(s.arguments().at(0)));
      loaded.push_back(std::move(rec));
    }
    std::lock_guard lock(m);
    profiles = std::move(loaded);
    nameProfilesLocked();
  }

  void onNameOwner(const QString& name, const QString&, const QString& newOwner) {
    if (name != kService) return;
    // An empty new owner means the daemon left the bus: the cache is emptied and every record
    // ended.
    if (newOwner.isEmpty()) {
      std::vector<QString> gone;
      {
        std::lock_guard lock(m);
        reachable = false;
        note = "NetworkManager was not reachable: it stopped";
        profiles.clear();
        entriesVersion = newRasEntriesVersion();
        for (auto& [p, a] : actives) gone.push_back(p);
      }
      // Reason 0 for each, so a dial still in progress is told it failed.
      for (const auto& p : gone) end(p, 0);
    } else {
      load();
    }
    tellChanged();
  }

  void onActiveState(uint state, uint reason, const QDBusMessage& msg) {
    const QString p = msg.path();
    ActiveRec* a = track(p);
    // A path that cannot be tracked (gone, or already ended) is ignored.
    if (!a) return;
    {
      std::lock_guard lock(m);
      a->state = state;
    }
    if (state == kActivated) activated(p);
    if (state == kDeactivated) end(p, reason);
    tellChanged();
  }

  void onVpnState(uint state, uint reason, const QDBusMessage& msg) {
    const QString p = msg.path();
    RasDialFunc notify;
    RASCONNSTATE ras = DialingStateOfVpn(state);
    {
      std::lock_guard lock(m);
      auto it = actives.find(p);
      if (it == actives.end()) return;
      it->second.vpn = true;
      // Skips OpenPort mappings, repeats of the last state and anything after activation, so each
      // dialling step is reported once and none follows Connected.
      if (ras == RASCS_OpenPort || ras == it->second.rasState || it->second.state == kActivated) return;
      it->second.rasState = ras;
      notify = it->second.notifier;
    }
    if (notify) notify(WM_RASDIALEVENT, ras, 0);
    (void)reason;
  }

  void onDeviceState(uint newState, uint, uint reason, const QDBusMessage& msg) {
    const QString dev = msg.path();
    std::vector<std::pair<RasDialFunc, RASCONNSTATE>> notes;
    {
      std::lock_guard lock(m);
      // For these four device states the reason is kept in lastDeviceReason_, whatever the device,
      // as a fallback for end.
      if (newState == 120 || newState == 110 || newState == 30 || newState == 20) lastDeviceReason_ = reason;
      for (auto& [p, a] : actives) {
        // VPN records are skipped: their steps come from VpnStateChanged.
        if (a.vpn || !a.devices.contains(dev)) continue;
        if (reason != 0) a.deviceReason = reason;
        const RASCONNSTATE ras = DialingStateOfDevice(newState);
        if (a.state == kActivated || ras == RASCS_OpenPort || ras == a.rasState) continue;
        a.rasState = ras;
        if (a.notifier) notes.emplace_back(a.notifier, ras);
      }
    }
    for (auto& [n, s] : notes) n(WM_RASDIALEVENT, s, 0);
  }

  void onProperties(const QString& iface, const QVariantMap& changed, const QStringList&, const QDBusMessage& msg) {
    // A change of the daemon's list of active connections triggers a full sync.
    if (iface == kIface && msg.path() == kPath && changed.contains("ActiveConnections")) {
      syncActives();
      tellChanged();
    } else if (iface == kStatsIface && (changed.contains("RxBytes") || changed.contains("TxBytes"))) {
      std::lock_guard lock(m);
      for (auto& [p, a] : actives) {
        // Only records counted through the daemon have statsDevice set; local ones read the kernel
        // counters instead.
        if (a.statsDevice != msg.path()) continue;
        if (changed.contains("RxBytes")) a.nmRx = number(changed.value("RxBytes"));
        if (changed.contains("TxBytes")) a.nmTx = number(changed.value("TxBytes"));
      }
    }
  }

  void retryResolve(const QString& p) {
    activated(p);
    tellChanged();
  }

 private:
  // Returns an invalid QVariant on error or timeout; the callers' conversions then yield an empty
  // path, 0 or "".
  QVariant get(const QString& objectPath, const QString& iface, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, objectPath, kProps, "Get");
    call << iface << name;
    const QDBusMessage reply = bus_->call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
  }
  QVariantMap getAll(const QString& objectPath, const QString& iface) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, objectPath, kProps, "GetAll");
    call << iface;
    const QDBusMessage reply = bus_->call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qdbus_cast<QVariantMap>(reply.arguments().at(0));
  }

  void ensureAgent() {
    // Registers once per worker; the identifier carries the process id, so each process has its
    // own agent.
    if (agent_) return;
    agent_ = std::make_unique<SecretAgent>(this);
    bus_->registerObject(kAgentPath, agent_.get(), QDBusConnection::ExportAllSlots);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath + "/AgentManager", kService + ".AgentManager", "Register");
    call << QStringLiteral("org.tarrivo.dial.pid%1").arg(QCoreApplication::applicationPid());
    bus_->call(call, QDBus::Block, kCallMs);
  }

  void dropSecret(const QString& profilePath) {
    auto it = pending.find(profilePath);
    if (it == pending.end()) return;
    wipe(it->second);
    pending.erase(it);
  }

  static bool listAllSetting() {
    return core::settings::Read(core::RegKey::root(), core::settings::root::NmAllProfiles);
  }

  // Needs m held. EntryNames receives the entries in profile order and its names are handed back
  // in that same order, so names[i] belongs to the i-th entry.
  void nameProfilesLocked() {
    listAll_ = listAllSetting();
    std::vector<ProfileFacts> entries;
    for (auto& p : profiles) {
      p.entry = IsEntry(p.facts, listAll_);
      if (p.entry) entries.push_back(p.facts);
    }
    const auto names = EntryNames(entries, taken);
    std::size_t i = 0;
    for (auto& p : profiles)
      if (p.entry) p.entryName = names[i++];
    entriesVersion = newRasEntriesVersion();
  }

 public:
  // Before every look-up by name: the phone book's names and the setting
  // may have changed since.
  void setTaken(std::vector<std::string> t) {
    // The setting is read before the lock; when neither the names nor the setting changed,
    // entriesVersion stays as it is.
    const bool all = listAllSetting();
    std::lock_guard lock(m);
    if (t == taken && all == listAll_) return;
    taken = std::move(t);
    nameProfilesLocked();
  }

 private:
  void syncActives() {
    const QList<QDBusObjectPath> now = paths(get(kPath, kIface, "ActiveConnections"));
    QSet<QString> seen;
    for (const auto& p : now) {
      seen.insert(p.path());
      if (ActiveRec* a = track(p.path())) {
        bool up;
        {
          std::lock_guard lock(m);
          // Activated but not yet resolved by activated.
          up = a->state == kActivated && a->connectedMs == 0;
        }
        if (up) activated(p.path());
      }
    }
    std::vector<QString> gone;
    {
      std::lock_guard lock(m);
      for (auto& [p, a] : actives)
        if (!seen.contains(p)) gone.push_back(p);
    }
    // The connection's own StateChanged, with its reason, normally comes
    // first; a moment's grace lets it.
    for (const auto& p : gone)
      QTimer::singleShot(300, this, [this, p] {
        end(p, 0);
        tellChanged();
      });
  }

  // The record of an active connection, created from its properties when new.
  ActiveRec* track(const QString& p) {
    {
      std::lock_guard lock(m);
      auto it = actives.find(p);
      // The pointer stays valid after unlocking because map nodes do not move; only end erases
      // records, and it runs on this same thread.
      if (it != actives.end()) return &it->second;
    }
    const QVariantMap props = getAll(p, kActiveIface);
    if (props.isEmpty()) return nullptr;
    ActiveRec a;
    a.path = p;
    a.handle = kRasProviderHandleBit | objectNumber(p);
    a.profilePath = path(props.value("Connection"));
    a.vpn = props.value("Vpn").toBool();
    a.state = props.value("State").toUInt();
    for (const auto& d : paths(props.value("Devices"))) a.devices << d.path();
    std::lock_guard lock(m);
    // A connection that already ended is not brought back by a late property read.
    if (ended.count(a.handle)) return nullptr;
    auto [it, fresh] = actives.emplace(p, std::move(a));
    return &it->second;
  }

  // A dial whose active connection ended before its properties could be
  // read: kept until its end arrives with the reason.
  ActiveRec* adopt(const QString& p, const QString& profilePath) {
    ActiveRec a;
    a.path = p;
    a.handle = kRasProviderHandleBit | objectNumber(p);
    a.profilePath = profilePath;
    a.state = 1;
    std::lock_guard lock(m);
    for (const auto& prof : profiles)
      if (prof.path == profilePath) a.vpn = prof.facts.type == "vpn";
    if (ended.count(a.handle)) return nullptr;
    auto [it, fresh] = actives.emplace(p, std::move(a));
    return &it->second;
  }

  // The connection is up: its IP interface, counters baseline, addresses and speed.
  void activated(const QString& p) {
    QString ip4;
    bool vpn;
    QStringList devices;
    {
      std::lock_guard lock(m);
      auto it = actives.find(p);
      // Runs once per connection: a set connectedMs marks it done, and an ended record is left
      // alone.
      if (it == actives.end() || it->second.connectedMs != 0 || it->second.ended) return;
      vpn = it->second.vpn;
      devices = it->second.devices;
    }
    ip4 = path(get(p, kActiveIface, "Ip4Config"));
    QString device;
    if (vpn) {
      // The tunnel: the device that carries the VPN's own IP configuration
      // (the active connection's devices are the line underneath).
      if (!ip4.isEmpty() && ip4 != "/")
        for (const auto& d : paths(get(kPath, kIface, "Devices")))
          if (path(get(d.path(), kDeviceIface, "Ip4Config")) == ip4) device = d.path();
      // Not found yet: retried every 200 ms through retryResolve; at the 25th attempt it goes on
      // without a device, with counters 0.
      if (device.isEmpty()) {
        int tries;
        {
          std::lock_guard lock(m);
          tries = ++actives[p].resolveTries;
        }
        if (tries < 25) {
          QTimer::singleShot(200, this, [this, p] { retryResolve(p); });
          return;
        }
      }
    } else if (!devices.isEmpty()) {
      device = devices.first();
    }
    const QString ipIface = device.isEmpty() ? QString() : text(get(device, kDeviceIface, "IpInterface"));
    const unsigned ifindex = device.isEmpty() ? 0 : get(device, kDeviceIface, "Ifindex").toUInt();
    std::uint64_t rx = 0, tx = 0;
    // The kernel's counters where this process sees the interface (the same
    // index in the same namespace), else the daemon's device statistics.
    bool local = !ipIface.isEmpty() && platform::InterfaceIndex(ipIface.toStdString()) == ifindex &&
                 platform::ReadInterfaceBytes(ipIface.toStdString(), &rx, &tx);
    // Not visible here: the daemon's statistics are used instead.
    if (!local && !device.isEmpty()) {
      const std::uint32_t rate = get(device, kStatsIface, "RefreshRateMs").toUInt();
      // A refresh rate of 0 or above 1000 ms is set to 1000 ms before the counters are read.
      if (rate == 0 || rate > 1000) {
        QDBusMessage set = QDBusMessage::createMethodCall(kService, device, kProps, "Set");
        set << kStatsIface << QStringLiteral("RefreshRateMs") << QVariant::fromValue(QDBusVariant(1000u));
        bus_->call(set, QDBus::Block, kCallMs);
      }
      rx = number(get(device, kStatsIface, "RxBytes"));
      tx = number(get(device, kStatsIface, "TxBytes"));
    }
    // Line speed where the device knows one (Ethernet, in Mb/s).
    DWORD bps = 0;
    const QString line = devices.isEmpty() ? device : devices.first();
    if (!line.isEmpty()) {
      // Mb/s times 1,000,000, capped to 32 bits: 1000 gives 1,000,000,000, while 10000 gives
      // 0xFFFFFFFF.
      const QVariant speed = get(line, kDeviceIface + ".Wired", "Speed");
      if (speed.isValid())
        bps = static_cast<DWORD>(std::min<std::uint64_t>(speed.toULongLong() * 1000000ull, 0xFFFFFFFFull));
    }
    std::string client, server;
    if (!ip4.isEmpty() && ip4 != "/") {
      const QList<QVariantMap> addresses = mapList(get(ip4, kService + ".IP4Config", "AddressData"));
      if (!addresses.isEmpty()) client = addresses.first().value("address").toString().toStdString();
      server = text(get(ip4, kService + ".IP4Config", "Gateway")).toStdString();
    }
    const std::string baseline = baselineFile(p, ipIface, ifindex);
    // Kept before sharedBaseline may lower rx and tx to an older shared baseline.
    const std::uint64_t nowRx = rx, nowTx = tx;
    // No shared baseline without an interface name, since the file's name is built from it.
    if (!ipIface.isEmpty()) sharedBaseline(baseline, &rx, &tx);
    RasDialFunc notify;
    {
      std::lock_guard lock(m);
      auto it = actives.find(p);
      // Ended while the properties were being read: nothing is recorded.
      if (it == actives.end() || it->second.ended) return;
      ActiveRec& a = it->second;
      a.baseline = ipIface.isEmpty() ? std::string() : baseline;
      a.ipInterface = ipIface;
      a.statsDevice = local ? QString() : device;
      a.local = local;
      a.baseRx = rx;
      a.baseTx = tx;
      // max keeps a PropertiesChanged value that arrived before this reading.
      a.nmRx = std::max(a.nmRx, nowRx);
      a.nmTx = std::max(a.nmTx, nowTx);
      a.bps = bps;
      a.clientIP = client;
      a.serverIP = server;
      a.connectedMs = nowMs();
      a.rasState = RASCS_Connected;
      // Taken out and cleared: Connected is the last notification a dial gets.
      notify = std::move(a.notifier);
      a.notifier = nullptr;
      // The password is dropped once the connection is up.
      dropSecret(a.profilePath);
    }
    if (notify) notify(WM_RASDIALEVENT, RASCS_Connected, 0);
  }

  // After the dial's handle was given out: report what already happened.
  void finishDial(const QString& p) {
    bool isEnded;
    {
      std::lock_guard lock(m);
      auto it = actives.find(p);
      if (it == actives.end()) return;
      isEnded = it->second.ended;
    }
    if (isEnded) {
      end(p, lastReason_);
    } else {
      activated(p);
    }
  }

  // Marks the record ended, tells only a dial that never reached Connected how it failed, removes
  // the baseline file, remembers the handle in `ended` and erases the record.
  void end(const QString& p, std::uint32_t reason) {
    RasDialFunc notify;
    DWORD error = 0;
    RASCONNSTATE at = RASCS_OpenPort;
    {
      std::lock_guard lock(m);
      auto it = actives.find(p);
      if (it == actives.end()) return;
      ActiveRec& a = it->second;
      a.ended = true;
      lastReason_ = reason;
      if (a.notifier && a.connectedMs == 0) {
        const std::uint32_t dev = a.deviceReason ? a.deviceReason : lastDeviceReason_;
        // The daemon ends a refused password with a generic reason once the
        // agent has no other to offer.
        // A VPN whose server turned the password away ends with no reason
        // (openvpn's AUTH_FAILED) after the agent handed it over, or, when
        // the plugin sees its client exit first, with service-stopped.
        const bool turnedAway = refused_.count(a.profilePath) ||
                                (a.vpn && given_.count(a.profilePath) && (reason == 0 || reason == 1 || reason == 4));
        // Otherwise the failure comes from the connection's reason and the device reason, the
        // record's own or else the last one seen.
        error = turnedAway ? ERROR_AUTHENTICATION_FAILURE : DialFailure(a.vpn, reason, dev);
        notify = std::move(a.notifier);
        at = a.rasState;
      }
      dropSecret(a.profilePath);
      // The baseline file goes with the connection, so a later one cannot take it for its own.
      if (!a.baseline.empty()) std::remove(a.baseline.c_str());
      ended.insert(a.handle);
      actives.erase(it);
    }
    if (notify) notify(WM_RASDIALEVENT, at, error);
  }

  std::unique_ptr<QDBusConnection> bus_;
  std::unique_ptr<SecretAgent> agent_;
  std::uint32_t lastDeviceReason_ = 0;
  std::uint32_t lastReason_ = 0;
  bool listAll_ = false;  // the setting as the names were last made (guarded by m)
  std::set<QString> refused_;
  std::set<QString> given_;  // profiles whose password of this process's dial was handed over  // profiles whose
                             // password of this process's dial was refused
};

NMVariantMapMap SecretAgent::GetSecrets(const NMVariantMapMap& connection, const QDBusObjectPath& connectionPath,
                                        const QString& settingName, const QStringList&, uint flags,
                                        const QDBusMessage& message) {
  const QString type = connection.value("connection").value("type").toString();
  const auto secret = worker_->takeSecret(connectionPath.path(), (flags & kRequestNew) != 0);
  if (!secret || settingName != type) {
    message.setDelayedReply(true);
    QDBusConnection(QStringLiteral("tarrivo-netman"))
        .send(message.createErrorReply(QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.NoSecrets"),
                                       QStringLiteral("no password for this connection")));
    return {};
  }
  NMVariantMapMap out;
  const QString password = QString::fromStdString(*secret);
  // A VPN password goes into the setting's "secrets" string map; other types carry "password" in
  // the setting itself.
  if (type == "vpn") {
    NMStringMap secrets;
    secrets.insert("password", password);
    out[settingName].insert("secrets", QVariant::fromValue(secrets));
  } else {
    out[settingName].insert("password", password);
  }
  return out;
}

class NmBackend final : public RasProvider {
 public:
  // The worker moves to its thread before the thread starts; init runs there and run blocks until
  // it finishes, so the constructor returns with the cache loaded or the note set.
  NmBackend() {
    thread_.setObjectName("tarrivo-netman");
    worker_.moveToThread(&thread_);
    thread_.start();
    run([this] { worker_.init(); });
  }

  bool reachable(std::string* note) override {
    std::lock_guard lock(worker_.m);
    if (note) *note = worker_.note;
    return worker_.reachable;
  }
  void setTakenNames(std::vector<std::string> taken) override { worker_.setTaken(std::move(taken)); }
  // Profiles come and go, are updated or renamed with the daemon's signals;
  // which of them are entries follows a setting, so a write to the registry
  // also gives a new number.
  std::uint64_t entriesVersion() override {
    const RegStamp registry = RegChangeStamp();
    std::lock_guard lock(worker_.m);
    // Any registry change gives a new number, since the setting that decides which profiles are
    // entries lives there.
    if (!(registry == worker_.entriesRegistry)) {
      worker_.entriesRegistry = registry;
      worker_.entriesVersion = newRasEntriesVersion();
    }
    return worker_.entriesVersion;
  }
  bool setChangeListener(std::function<void()> listener) override {
    std::lock_guard lock(worker_.m);
    worker_.changeListener = std::move(listener);
    return true;
  }

  DWORD enumEntries(std::string_view, std::vector<RASENTRYNAMEA>* entries) override {
    std::lock_guard lock(worker_.m);
    // An unreachable daemon gives an empty list and success.
    if (!worker_.reachable) return 0;
    for (const auto& p : worker_.profiles)
      if (p.entry) {
        RASENTRYNAMEA e;
        e.szEntryName = p.entryName;
        entries->push_back(std::move(e));
      }
    return 0;
  }
  DWORD getEntryProperties(std::string_view, std::string_view name, RASENTRYA* entry) override {
    std::lock_guard lock(worker_.m);
    const ProfileRec* p = find(name);
    if (!p) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    *entry = RASENTRYA{};
    entry->szLocalPhoneNumber = p->facts.phoneNumber;
    entry->szDeviceType = DeviceType(p->facts.type);
    entry->szDeviceName = deviceName(*p);
    entry->device = "networkmanager:" + p->facts.uuid;
    entry->deviceSettings = {{"Uuid", p->facts.uuid}, {"Type", p->facts.type}};
    return 0;
  }
  DWORD setEntryProperties(std::string_view, std::string_view, const RASENTRYA&) override {
    return RAS_ERROR_NOT_SUPPORTED;
  }
  DWORD getEntryDialParams(std::string_view, RASDIALPARAMSA* params, bool* stored) override {
    std::lock_guard lock(worker_.m);
    const ProfileRec* p = find(params->szEntryName);
    if (!p) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    params->szUserName = p->facts.userName;
    // A password is never handed out, and stored is always false.
    params->szPassword.clear();
    params->szDomain.clear();
    *stored = false;
    return 0;
  }
  DWORD setEntryDialParams(std::string_view, const RASDIALPARAMSA&, bool) override { return RAS_ERROR_NOT_SUPPORTED; }
  DWORD deleteEntry(std::string_view, std::string_view) override { return RAS_ERROR_NOT_SUPPORTED; }

  DWORD dial(std::string_view, const RASDIALPARAMSA& params, RasDialFunc notifier, HRASCONN* handle) override {
    QString profilePath;
    {
      std::lock_guard lock(worker_.m);
      if (!worker_.reachable) return ERROR_DEVICE_DOES_NOT_EXIST;
      const ProfileRec* p = find(params.szEntryName);
      if (!p) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
      profilePath = p->path;
    }
    auto done = std::make_shared<std::promise<std::pair<DWORD, HRASCONN>>>();
    auto result = done->get_future();
    std::string password = params.szPassword;
    QMetaObject::invokeMethod(
        &worker_,
        [this, profilePath, password = std::move(password), notifier = std::move(notifier), done]() mutable {
          worker_.startDial(profilePath, std::move(password), std::move(notifier), done);
        },
        Qt::QueuedConnection);
    // No answer within 40 seconds gives ERROR_UNKNOWN; `done` is shared, so a late set_value still
    // finds a live promise.
    if (result.wait_for(std::chrono::seconds(40)) != std::future_status::ready) return ERROR_UNKNOWN;
    const auto [rc, h] = result.get();
    *handle = h;
    return rc;
  }

  DWORD hangUp(HRASCONN handle) override {
    DWORD rc = 0;
    run([&] { rc = worker_.hangUp(handle); });
    if (rc != 0) return rc;
    // As with the phone book's lines: gone from every list once this returns.
    for (int i = 0; i < 200; ++i) {
      {
        // Up to 200 × 50 ms, 10 seconds, for the record to leave the list; 0 is returned either
        // way.
        std::lock_guard lock(worker_.m);
        if (!activeOf(handle)) return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  DWORD enumConnections(std::vector<RASCONNA>* connections) override {
    std::lock_guard lock(worker_.m);
    std::vector<const ActiveRec*> list;
    for (const auto& [p, a] : worker_.actives)
      if (!a.ended && profileOf(a)) list.push_back(&a);
    // Sorted by handle for a stable order; the map is keyed by path text, where ".../10" sorts
    // before ".../9".
    std::sort(list.begin(), list.end(), [](auto* x, auto* y) { return x->handle < y->handle; });
    for (const ActiveRec* a : list) {
      const ProfileRec* p = profileOf(*a);
      RASCONNA c;
      c.hrasconn = a->handle;
      c.szEntryName = p->entryName;
      c.szDeviceType = DeviceType(p->facts.type);
      c.szDeviceName = deviceName(*p, a);
      connections->push_back(std::move(c));
    }
    return 0;
  }
  DWORD getConnectStatus(HRASCONN handle, RASCONNSTATUSA* status) override {
    std::lock_guard lock(worker_.m);
    const ActiveRec* a = activeOf(handle);
    const ProfileRec* p = a ? profileOf(*a) : nullptr;
    if (!p) return RAS_ERROR_INVALID_HANDLE;
    status->rasconnstate = a->connectedMs ? RASCS_Connected : a->rasState;
    status->dwError = 0;
    status->szDeviceType = DeviceType(p->facts.type);
    status->szDeviceName = deviceName(*p, a);
    return 0;
  }
  DWORD getProjectionInfo(HRASCONN handle, RASPPPIPA* info) override {
    std::lock_guard lock(worker_.m);
    const ActiveRec* a = activeOf(handle);
    if (!a) return RAS_ERROR_INVALID_HANDLE;
    if (!a->connectedMs || a->clientIP.empty()) return ERROR_PROJECTION_NOT_COMPLETE;
    info->szIpAddress = a->clientIP;
    info->szServerIpAddress = a->serverIP;
    return 0;
  }
  DWORD getConnectionStatistics(HRASCONN handle, RAS_STATS* stats) override {
    ActiveRec copy;
    {
      std::lock_guard lock(worker_.m);
      const ActiveRec* a = activeOf(handle);
      if (!a) return RAS_ERROR_INVALID_HANDLE;
      copy.local = a->local;
      copy.ipInterface = a->ipInterface;
      copy.baseRx = a->baseRx;
      copy.baseTx = a->baseTx;
      copy.nmRx = a->nmRx;
      copy.nmTx = a->nmTx;
      copy.bps = a->bps;
      copy.connectedMs = a->connectedMs;
    }
    *stats = RAS_STATS{};
    // Not yet connected: all counts stay zero.
    if (!copy.connectedMs) return 0;
    std::uint64_t rx = copy.nmRx, tx = copy.nmTx;
    // Local interfaces read the kernel's counters now; others use the last daemon values.
    if (copy.local) platform::ReadInterfaceBytes(copy.ipInterface.toStdString(), &rx, &tx);
    // 32-bit counters that wrap, as the Windows ones.
    stats->dwBytesRcved = static_cast<DWORD>(rx >= copy.baseRx ? rx - copy.baseRx : 0);
    stats->dwBytesXmited = static_cast<DWORD>(tx >= copy.baseTx ? tx - copy.baseTx : 0);
    stats->dwBps = copy.bps;
    stats->dwConnectDuration = static_cast<DWORD>(nowMs() - copy.connectedMs);
    return 0;
  }
  bool hasConnectionStatistics() override { return true; }
  bool getConnectionInfo(HRASCONN handle, RasConnectionInfo* info) override {
    RASCONNSTATUSA status;
    if (getConnectStatus(handle, &status) != 0) return false;
    RAS_STATS stats;
    // Status and statistics each took the lock separately; the record is looked up again and may
    // be gone, giving false.
    getConnectionStatistics(handle, &stats);
    std::lock_guard lock(worker_.m);
    const ActiveRec* a = activeOf(handle);
    const ProfileRec* p = a ? profileOf(*a) : nullptr;
    if (!p) return false;
    info->handle = handle;
    info->entryName = p->entryName;
    info->device = "networkmanager:" + p->facts.uuid;
    info->deviceType = status.szDeviceType;
    info->deviceName = status.szDeviceName;
    info->state = status.rasconnstate;
    info->error = 0;
    info->clientIP = a->clientIP;
    info->serverIP = a->serverIP;
    info->interfaceName = a->ipInterface.toStdString();
    info->pid = 0;
    info->connectedSeconds = a->connectedMs ? (nowMs() - a->connectedMs) / 1000.0 : 0;
    info->stats = stats;
    return true;
  }

 private:
  template <class F>
  void run(F f) {
    // Blocks the caller until f has run on the worker thread; a call from that thread itself would
    // deadlock.
    QMetaObject::invokeMethod(&worker_, f, Qt::BlockingQueuedConnection);
  }
  // Callers hold worker_.m.
  const ProfileRec* find(std::string_view name) const {
    // First entry whose name equals `name` in ASCII, ignoring case.
    for (const auto& p : worker_.profiles)
      if (p.entry && p.entryName.size() == name.size() &&
          std::equal(name.begin(), name.end(), p.entryName.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }))
        return &p;
    return nullptr;
  }
  const ProfileRec* profileOf(const ActiveRec& a) const {
    for (const auto& p : worker_.profiles)
      if (p.entry && p.path == a.profilePath) return &p;
    return nullptr;
  }
  const ActiveRec* activeOf(HRASCONN handle) const {
    for (const auto& [path, a] : worker_.actives)
      if (a.handle == handle && !a.ended) return &a;
    return nullptr;
  }
  static std::string deviceName(const ProfileRec& p, const ActiveRec* a = nullptr) {
    // The IP interface once known, else the last dotted part of the VPN service ("a.b.c" gives
    // "c"), else the profile's interface name.
    if (a && !a->ipInterface.isEmpty()) return a->ipInterface.toStdString();
    if (!p.facts.vpnService.empty()) {
      const auto dot = p.facts.vpnService.rfind('.');
      return dot == std::string::npos ? p.facts.vpnService : p.facts.vpnService.substr(dot + 1);
    }
    return p.facts.interfaceName;
  }

  QThread thread_;
  Worker worker_;
};

}  // namespace

bool InstallRasProvider(std::string* note) {
  static std::once_flag once;
  static NmBackend* backend = nullptr;
  // Created on the first call and never deleted; later calls only ask whether the daemon is
  // reachable.
  std::call_once(once, [] {
    // Lives as long as the process: its thread serves every later call.
    backend = new NmBackend;
    setRasProvider(backend);
  });
  return backend->reachable(note);
}

}  // namespace tarrivo::netman

#include "nmbackend.moc"
