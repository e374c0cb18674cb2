#include "kit/winmsg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <map>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "platform/dirwatch.h"
#include "platform/localpeer.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/textutil.h"

namespace tarrivo::kit {

namespace {

// One posted message on the wire: magic, message, wParam, lParam, little endian.
constexpr quint32 kFrameMagic = 0x314D5754;  // "TWM1"
constexpr int kFrameSize = 4 + 4 + 8 + 8;
constexpr int kMaxConnectionsPerWindow = 64;
constexpr int kConnectTimeoutMs = 500;
constexpr int kWriteTimeoutMs = 1000;

QByteArray encodeFrame(const WindowMessage& m) {
  QByteArray out(kFrameSize, '\0');
  char* p = out.data();
  qToLittleEndian<quint32>(kFrameMagic, p);
  qToLittleEndian<quint32>(m.msg, p + 4);
  qToLittleEndian<quint64>(m.wParam, p + 8);
  qToLittleEndian<qint64>(m.lParam, p + 16);
  return out;
}

bool decodeFrame(const char* p, WindowMessage* m) {
  if (qFromLittleEndian<quint32>(p) != kFrameMagic) return false;
  m->msg = qFromLittleEndian<quint32>(p + 4);
  m->wParam = qFromLittleEndian<quint64>(p + 8);
  m->lParam = qFromLittleEndian<qint64>(p + 16);
  return true;
}

// A class name as a file-name part: letters and digits kept (lower case),
// everything else "-" + two hex digits, so two names never share a file and
// nothing can leave the runtime directory. Long names are hashed so the
// socket path stays within the system's limit.
std::string encodeClass(const std::string& lowerClass) {
  std::string out;
  for (unsigned char c : lowerClass) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      out += '-';
      out += platform::toHex(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
  }
  if (out.size() > 48) return "h" + platform::hashName(lowerClass);
  return out;
}

QString socketPathFor(const std::string& lowerClass) {
  const std::string dir = platform::runtimeDir();
  if (dir.empty()) return {};
  return QString::fromStdString(dir + "/wnd-" + encodeClass(lowerClass));
}

// The classes whose window socket was looked for and not found, kept until
// the runtime directory reports a new entry (DirectoryWatch): a window publishes
// itself by creating its socket file there, which is reported before the
// call that made it returns. So a monitor asking every second for a window
// that does not exist looks at no file while none is made. Without a watch
// every question looks at the file.
class AbsentWindows {
 public:
  AbsentWindows() { platform::atForkChild(&childFork); }

  // True when `lowerClass` was found absent in `dir` and nothing was made
  // there since. `*seen` is what noteAbsent is given after the look.
  bool knownAbsent(const std::string& dir, const std::string& lowerClass, std::uint64_t* seen) {
    std::lock_guard lock(mutex_);
    *seen = 0;
    if (!sync(dir)) return false;
    *seen = changes_;
    return absent_.count(lowerClass) != 0;
  }
  // `lowerClass` was not in `dir`: kept unless the directory reported
  // anything since knownAbsent (the file may have been made meanwhile).
  void noteAbsent(const std::string& dir, const std::string& lowerClass, std::uint64_t seen) {
    std::lock_guard lock(mutex_);
    if (seen != 0 && sync(dir) && changes_ == seen) absent_.insert(lowerClass);
  }

  static AbsentWindows& instance() {
    static AbsentWindows* windows = new AbsentWindows;  // never destroyed: used until the process ends
    return *windows;
  }

 private:
  // Takes in what the directory reported; false when nothing can be kept.
  bool sync(const std::string& dir) {
    if (dir.empty() || afterFork_) return false;
    if (watch_.takeReports()) forgetAll();
    // Not watched yet, another directory, or the directory went away or
    // moved: watched (again) by its path.
    if (!watch_.watching() || watch_.dir() != dir) {
      forgetAll();
      if (!watch_.watch(dir)) return false;
    }
    return true;
  }
  void forgetAll() {
    absent_.clear();
    ++changes_;
  }
  // A child shares the parent's instance: it keeps nothing of its own.
  static void childFork() {
    AbsentWindows& w = instance();
    new (&w.mutex_) std::mutex;  // another thread of the parent may have held it
    w.afterFork_ = true;
    w.watch_.dropAfterFork();
    w.absent_.clear();
  }

  std::mutex mutex_;
  platform::DirectoryWatch watch_{platform::DirectoryWatch::Reports::kNewEntries};
  bool afterFork_ = false;
  std::uint64_t changes_ = 1;  // reports taken in (0: nothing kept)
  std::set<std::string> absent_;
};

bool onGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

// --- Process-wide table of windows and the cache of outgoing connections.
class Bus {
 public:
  static Bus& instance() {
    static Bus bus;
    return bus;
  }

  std::uint64_t add(MessageEndpoint* e) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = ++nextId_;
    endpoints_[id] = e;
    return id;
  }
  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    endpoints_.erase(id);
    for (auto it = classes_.begin(); it != classes_.end();) {
      std::erase(it->second, id);
      it = it->second.empty() ? classes_.erase(it) : std::next(it);
    }
  }
  void setClass(std::uint64_t id, const std::string& oldClass, const std::string& newClass) {
    std::lock_guard lock(mutex_);
    if (!oldClass.empty()) {
      auto it = classes_.find(oldClass);
      if (it != classes_.end()) {
        std::erase(it->second, id);
        if (it->second.empty()) classes_.erase(it);
      }
    }
    if (!newClass.empty()) classes_[newClass].push_back(id);
  }
  // The first window of this process registered under the class, 0 when none.
  std::uint64_t localOfClass(const std::string& lowerClass) {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(lowerClass);
    return (it == classes_.end() || it->second.empty()) ? 0 : it->second.front();
  }
  // Queues the message for a window of this process; false when it is gone.
  bool postLocal(std::uint64_t id, const WindowMessage& m) {
    std::lock_guard lock(mutex_);  // the endpoint cannot die while we queue
    auto it = endpoints_.find(id);
    if (it == endpoints_.end()) return false;
    return QMetaObject::invokeMethod(it->second, "deliverQueued", Qt::QueuedConnection, Q_ARG(quint32, m.msg),
                                     Q_ARG(quint64, m.wParam), Q_ARG(qint64, m.lParam));
  }

  bool postRemote(const std::string& lowerClass, const WindowMessage& m);

 private:
  QLocalSocket* cachedConnection(const QString& path, bool fresh);

  std::mutex mutex_;
  std::uint64_t nextId_ = 0;
  std::map<std::uint64_t, MessageEndpoint*> endpoints_;
  std::map<std::string, std::vector<std::uint64_t>> classes_;
  // GUI thread only: one kept connection per published window, so that the
  // posts of this process reach a window in the order they were made.
  QPointer<QObject> cacheOwner_;
  QHash<QString, QPointer<QLocalSocket>> cache_;
};

QLocalSocket* Bus::cachedConnection(const QString& path, bool fresh) {
  if (!cacheOwner_) {
    cacheOwner_ = new QObject(QCoreApplication::instance());
    cache_.clear();
  }
  QPointer<QLocalSocket>& slot = cache_[path];
  if (slot && (fresh || slot->state() != QLocalSocket::ConnectedState)) {
    slot->abort();
    slot->deleteLater();
    slot = nullptr;
  }
  if (!slot) {
    auto* s = new QLocalSocket(cacheOwner_);
    s->connectToServer(path);
    if (!s->waitForConnected(kConnectTimeoutMs)) {
      s->deleteLater();
      return nullptr;
    }
    QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    slot = s;
  }
  return slot;
}

bool Bus::postRemote(const std::string& lowerClass, const WindowMessage& m) {
  const QString path = socketPathFor(lowerClass);
  if (path.isEmpty()) return false;
  const QByteArray frame = encodeFrame(m);
  auto writeAll = [&](QLocalSocket* s) {
    if (s->write(frame) != frame.size()) return false;
    s->flush();
    while (s->bytesToWrite() > 0)
      if (!s->waitForBytesWritten(kWriteTimeoutMs)) return false;
    return s->state() == QLocalSocket::ConnectedState;
  };
  if (onGuiThread()) {
    // A kept connection may have lost its window since the last post; one
    // fresh attempt tells a dead window from a restarted one.
    for (int attempt = 0; attempt < 2; ++attempt) {
      QLocalSocket* s = cachedConnection(path, attempt > 0);
      if (!s) return false;
      if (writeAll(s)) return true;
    }
    return false;
  }
  QLocalSocket s;
  s.connectToServer(path);
  if (!s.waitForConnected(kConnectTimeoutMs)) return false;
  const bool ok = writeAll(&s);
  s.disconnectFromServer();
  return ok;
}

// --- The published side of one endpoint.
class MessageEndpoint::Listener : public QObject {
 public:
  Listener(MessageEndpoint* owner, std::unique_ptr<platform::NamedMutex> ownership)
      : QObject(owner), owner_(owner), ownership_(std::move(ownership)) {}
  // The server closes (removing its socket file) before the class lock is
  // released: afterwards the name may already belong to another program.
  ~Listener() override {
    delete server_;
    server_ = nullptr;
  }

  bool listen(const QString& path, QString* error) {
    // We hold the class's lock, so a socket file left there belongs to a
    // program that ended without cleaning up.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
      *error = server_->errorString();
      return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &Listener::accept);
    return true;
  }

 private:
  void accept() {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      if (connections_ >= kMaxConnectionsPerWindow ||
          !platform::localPeerIsSameUser(static_cast<std::intptr_t>(s->socketDescriptor()))) {
        s->abort();
        s->deleteLater();
        continue;
      }
      ++connections_;
      connect(s, &QLocalSocket::readyRead, this, [this, s] { read(s); });
      connect(s, &QLocalSocket::disconnected, this, [this, s] {
        --connections_;
        s->deleteLater();
      });
    }
  }

  void read(QLocalSocket* s) {
    while (s->bytesAvailable() >= kFrameSize) {
      char buf[kFrameSize];
      if (s->read(buf, kFrameSize) != kFrameSize) break;
      WindowMessage m;
      if (!decodeFrame(buf, &m)) {  // not one of ours: drop the peer
        s->abort();
        return;
      }
      // Queued, so a receiver that closes its window never pulls the
      // listener out from under this loop.
      QMetaObject::invokeMethod(owner_, "deliverQueued", Qt::QueuedConnection, Q_ARG(quint32, m.msg),
                                Q_ARG(quint64, m.wParam), Q_ARG(qint64, m.lParam));
    }
  }

  MessageEndpoint* owner_;
  std::unique_ptr<platform::NamedMutex> ownership_;
  QLocalServer* server_ = nullptr;
  int connections_ = 0;
};

// --- MessageEndpoint.
MessageEndpoint::MessageEndpoint(QObject* parent) : QObject(parent), id_(Bus::instance().add(this)) {}

MessageEndpoint::~MessageEndpoint() {
  Bus::instance().remove(id_);
  delete listener_;
  listener_ = nullptr;
}

bool MessageEndpoint::registerClass(const QString& className) {
  unregisterClass();
  const std::string lower = normalizeClassName(className.toStdString());
  if (lower.empty()) return false;
  className_ = className;
  Bus::instance().setClass(id_, {}, lower);

  // Only one program may publish a class; the lock is released by the
  // system when that program ends, so it can never be left behind.
  auto ownership = platform::CreateMutexA("wndclass." + encodeClass(lower));
  if (!ownership) {
    platform::logWarning("messages", "window \"" + lower + "\" cannot be reached by the other programs: no lock");
    return false;
  }
  if (ownership->alreadyExisted()) return false;
  const QString path = socketPathFor(lower);
  if (path.isEmpty()) {
    platform::logWarning("messages",
                         "window \"" + lower + "\" cannot be reached by the other programs: no runtime directory");
    return false;
  }
  auto* l = new Listener(this, std::move(ownership));
  if (QString error; !l->listen(path, &error)) {
    platform::logWarning("messages",
                         "window \"" + lower + "\" cannot be reached by the other programs: " + error.toStdString());
    delete l;
    return false;
  }
  listener_ = l;
  return true;
}

void MessageEndpoint::unregisterClass() {
  if (className_.isEmpty()) return;
  Bus::instance().setClass(id_, normalizeClassName(className_.toStdString()), {});
  delete listener_;  // closes the server (and removes its socket file) before the lock goes
  listener_ = nullptr;
  className_.clear();
}

bool MessageEndpoint::isPublished() const { return listener_ != nullptr; }

void MessageEndpoint::deliver(const WindowMessage& m) { emit messageReceived(m.msg, m.wParam, m.lParam); }

void MessageEndpoint::deliverQueued(quint32 msg, quint64 wParam, qint64 lParam) {
  deliver(WindowMessage{msg, wParam, lParam});
}

// --- HWND and the calls.
HWND::HWND(const MessageEndpoint* endpoint) {
  if (!endpoint) return;
  endpointId_ = endpoint->id();
  className_ = normalizeClassName(endpoint->className().toStdString());
}

HWND HWND::ofClass(std::string_view className) {
  HWND h;
  h.className_ = normalizeClassName(className);
  return h;
}

std::string normalizeClassName(std::string_view className) { return platform::lowered(className); }

QString windowSocketPath(std::string_view className) { return socketPathFor(normalizeClassName(className)); }

HWND FindWindowA(std::string_view className, std::string_view /*windowName*/) {
  const std::string lower = normalizeClassName(className);
  if (lower.empty()) return {};
  Bus& bus = Bus::instance();
  if (const std::uint64_t id = bus.localOfClass(lower)) {
    HWND h = HWND::ofClass(lower);
    h.endpointId_ = id;  // stays in-process
    return h;
  }
  // A published window of another program answers a connect at once; a
  // socket file left by a program that ended refuses it. Without the file
  // there is nothing to ask (the monitor looks for a window every second).
  AbsentWindows& absent = AbsentWindows::instance();
  std::uint64_t seen = 0;
  if (absent.knownAbsent(platform::keptRuntimeDir(), lower, &seen)) return {};
  const std::string dir = platform::runtimeDir();
  if (dir.empty()) return {};
  const QString path = QString::fromStdString(dir + "/wnd-" + encodeClass(lower));
  if (!QFileInfo::exists(path)) {
    absent.noteAbsent(dir, lower, seen);
    return {};
  }
  QLocalSocket probe;
  probe.connectToServer(path);
  if (!probe.waitForConnected(kConnectTimeoutMs)) return {};
  probe.disconnectFromServer();
  return HWND::ofClass(lower);
}

bool PostMessageA(const HWND& window, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WindowMessage m{msg, wParam, lParam};
  Bus& bus = Bus::instance();
  if (window.endpointId() != 0) return bus.postLocal(window.endpointId(), m);
  if (window.className().empty()) return false;
  if (const std::uint64_t id = bus.localOfClass(window.className())) return bus.postLocal(id, m);
  return bus.postRemote(window.className(), m);
}

bool PostMessageA(std::string_view className, UINT msg, WPARAM wParam, LPARAM lParam) {
  const std::string lower = normalizeClassName(className);
  if (lower.empty()) return false;
  if (const std::uint64_t id = Bus::instance().localOfClass(lower))
    return Bus::instance().postLocal(id, WindowMessage{msg, wParam, lParam});
  return Bus::instance().postRemote(lower, WindowMessage{msg, wParam, lParam});
}

}  // namespace tarrivo::kit
