/*
 * Runs LAN dial sharing on one hidden widget that owns a listening QTcpServer and an outgoing
 * QTcpSocket, with Start choosing which one is active. A server accepts peers only from local
 * networks, turns each client read into dialRequested or hangUpRequested, and broadcasts
 * name|payload texts through SendToClients, whose queue keeps nested broadcasts in order. A client
 * retries from Tick whenever its socket is unconnected, sends bare words, and maps each server
 * read through clientMessage onto status text and signals. Every status change goes through
 * SetLanStatusText, which emits only on change; Tick remembers the last client count it showed.
 */
#include "monitor/lan/srv2cli.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdlib>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "monitor/lan/lanmessage.h"
#include "platform/codepage.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {

// The UTF-8 text goes out in the ANSI code page, copied by size, with no terminator or length
// added.
QByteArray toWire(const std::string& text) {
  const std::string ansi = platform::utf8ToAnsi(text);
  return QByteArray(ansi.data(), static_cast<qsizetype>(ansi.size()));
}

// The whole read is one message; its bytes are passed by size, not up to a terminating zero.
LanMessage fromWire(const QByteArray& bytes) {
  return SplitLanMessage(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// An IPv4 address written as IPv6 becomes plain IPv4.
QHostAddress plain(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4) : address;
}

}  // namespace

quint16 LanPort() {
  // An unset or empty variable, text that is no number after trimming, or a value outside 1..65535
  // falls back to kLanPort; e.g. " 5000 " gives 5000, "70000" gives 1024.
  if (const char* env = std::getenv("TARRIVO_LAN_PORT"); env && *env) {
    bool ok = false;
    const uint port = QString::fromLatin1(env).trimmed().toUInt(&ok);
    if (ok && port >= 1 && port <= 65535) return static_cast<quint16>(port);
  }
  return kLanPort;
}

bool IsLocalNetworkPeer(const QHostAddress& peer, const QList<QNetworkAddressEntry>& local) {
  const QHostAddress p = plain(peer);
  // A null peer address is refused outright.
  if (p.isNull()) return false;
  if (p.isLoopback()) return true;
  for (const QNetworkAddressEntry& entry : local) {
    const QHostAddress ip = plain(entry.ip());
    const int prefix = entry.prefixLength();
    if (ip.isNull() || prefix <= 0 || ip.protocol() != p.protocol()) continue;
    if (p.isInSubnet(ip, prefix)) return true;
  }
  return false;
}

// Read afresh on each call, so an interface that comes up later counts for the next connection.
QList<QNetworkAddressEntry> LocalNetworkEntries() {
  QList<QNetworkAddressEntry> entries;
  const auto interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& iface : interfaces) {
    const auto flags = iface.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
    entries.append(iface.addressEntries());
  }
  return entries;
}

bool IsLocalNetworkPeer(const QHostAddress& peer) { return IsLocalNetworkPeer(peer, LocalNetworkEntries()); }

// The first IPv4 entry with a positive prefix wins; every failing case returns a default entry,
// whose ip() callers test with isNull().
QNetworkAddressEntry SharedLanEntry(const std::string& name) {
  if (name.empty()) return {};
  const QNetworkInterface iface = QNetworkInterface::interfaceFromName(QString::fromStdString(name));
  if (!iface.isValid() || !(iface.flags() & QNetworkInterface::IsUp)) return {};
  for (const QNetworkAddressEntry& entry : iface.addressEntries())
    if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.prefixLength() > 0) return entry;
  return {};
}

// --- Window --------------------------------------------------------------------

TfrmSrv2cli::TfrmSrv2cli(QWidget* parent) : TfrmSrv2cli(Options{}, parent) {}

// A window of its own that is never shown, not a child inside its owner.
TfrmSrv2cli::TfrmSrv2cli(const Options& options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Tool), options_(options) {
  setWindowTitle(QString::fromUtf8(lantext::kCaption));
  setAttribute(Qt::WA_DontShowOnScreen);
  hide();

  // Both sockets are children of this widget, so Qt deletes them with it.
  server_ = new QTcpServer(this);
  connect(server_, &QTcpServer::newConnection, this, &TfrmSrv2cli::onNewConnection);
  connect(server_, &QTcpServer::acceptError, this,
          [this](QAbstractSocket::SocketError) { SetLanStatusText(shown(Word::kLanServerError)); });

  client_ = new QTcpSocket(this);
  connect(client_, &QTcpSocket::readyRead, this, &TfrmSrv2cli::onClientData);
  connect(client_, &QTcpSocket::stateChanged, this,
          [this](QAbstractSocket::SocketState state) { onClientStateChanged(static_cast<int>(state)); });
  connect(client_, &QTcpSocket::errorOccurred, this,
          [this](QAbstractSocket::SocketError error) { onClientError(static_cast<int>(error)); });
  connect(client_, &QTcpSocket::disconnected, this, &TfrmSrv2cli::onClientDisconnected);
}

TfrmSrv2cli::~TfrmSrv2cli() {
  // No events into a half-destroyed window.
  client_->disconnect(this);
  client_->abort();
  // Accepted sockets are QPointers: one already deleted reads null and is skipped.
  for (const auto& c : connections_)
    if (c) {
      c->disconnect(this);
      c->abort();
    }
  server_->close();
}

TfrmSrv2cli* TfrmSrv2cli::CreateFromSettings(bool asClient, QWidget* parent, const Options& options) {
  const core::RegKey root = settings::OpenKey(settings::root::key);
  if (settings::Read(root, settings::root::NoSrvCli)) return nullptr;
  const std::string server = settings::Read(root, settings::root::server);
  Options o = options;
  bool share = false;
  // Only a server with LanShare on takes its peer networks and, if none was given, its listen
  // address from the named interface; a listen address passed in options is kept.
  if (!asClient && settings::Read(root, settings::root::LanShare)) {
    const QNetworkAddressEntry lan = SharedLanEntry(settings::Read(root, settings::root::LanShareInterface));
    if (!lan.ip().isNull()) {
      o.peerNetworks = {lan};
      if (o.listenAddress.isNull()) o.listenAddress = lan.ip();
    }
    // With LanShare off this stays false whatever the options hold.
    share = !o.listenAddress.isNull();
  }
  auto* window = new TfrmSrv2cli(o, parent);
  // Start listens whenever listenAddress is set, so an unshared server has to be closed again
  // right after.
  window->Start(asClient, server);
  // Not shared (or the shared interface is gone): no port at all.
  if (!asClient && !share) window->SetServerActive(false);
  return window;
}

void TfrmSrv2cli::Start(bool asClient, const std::string& serverSetting) {
  isClient_ = asClient;
  // No server named: a client that connects nowhere.
  SetClientAddress(core::Trim(serverSetting).empty() ? std::string() : core::NormalizeIPText(serverSetting));
  // The other side is switched off first, so a role change never has both sockets active.
  if (asClient) {
    SetServerActive(false);
    SetClientActive(true);
  } else {
    SetClientActive(false);
    SetServerActive(true);
  }
}

void TfrmSrv2cli::SetClientAddress(const std::string& address) { clientAddress_ = core::Trim(address); }

void TfrmSrv2cli::SetServerActive(bool active) {
  if (active) {
    // Already listening means no rebind; a failed listen, e.g. a port in use, only sets the
    // server-error text and stays closed.
    if (server_->isListening()) return;
    if (options_.listenAddress.isNull()) return;  // nothing shared
    if (!server_->listen(options_.listenAddress, options_.port)) SetLanStatusText(shown(Word::kLanServerError));
    return;
  }
  server_->close();
  // Each client is detached before abort so its disconnected signal cannot reach
  // onServerClientGone and broadcast while this list is being cleared.
  for (const auto& c : connections_)
    if (c) {
      c->disconnect(this);
      c->abort();
      c->deleteLater();
    }
  connections_.clear();
}

void TfrmSrv2cli::SetClientActive(bool active) {
  if (!active) {
    client_->abort();
    return;
  }
  // Only an unconnected socket starts an attempt, so the once-a-second Tick never restarts one
  // under way.
  if (client_->state() != QAbstractSocket::UnconnectedState) return;
  if (clientAddress_.empty()) {
    SetLanStatusText(shown(Word::kLanConnectFailed));
    return;
  }
  ++connectAttempts_;
  client_->connectToHost(QString::fromStdString(clientAddress_), options_.port);
}

bool TfrmSrv2cli::ServerActive() const { return server_->isListening(); }

bool TfrmSrv2cli::ClientActive() const { return client_->state() != QAbstractSocket::UnconnectedState; }

bool TfrmSrv2cli::ClientConnected() const { return client_->state() == QAbstractSocket::ConnectedState; }

void TfrmSrv2cli::SetLanStatusText(const std::string& text) {
  // The server sets its count every second: only a change is news.
  if (text == statusText_) return;
  statusText_ = text;
  // Any new text invalidates Tick's cache, so the next tick writes the client count again even if
  // it is unchanged.
  tickTextShown_ = false;
  emit lanStatusChanged(QString::fromStdString(text));
}

void TfrmSrv2cli::Tick() {
  if (isClient_) {
    if (!ClientActive()) SetClientActive(true);
    return;
  }
  const int count = ConnectionCount();
  // E.g. with 2 clients the first tick shows the online word and 2; later ticks with 2 do nothing
  // until the count or the text changes.
  if (tickTextShown_ && count == tickCount_) return;
  SetLanStatusText(shown(Word::kClientsOnline) + std::to_string(count));
  tickTextShown_ = true;
  tickCount_ = count;
}

// --- Server side ---------------------------------------------------------------

void TfrmSrv2cli::SendToClients(const std::string& name, const std::string& payload) {
  // With nobody to send to the message would only be dropped below.
  if (!sending_ && (!server_->isListening() || connections_.empty())) return;
  // Queued even while a broadcast runs; e.g. ("maxconn", "3") becomes "maxconn|3".
  queue_.push_back(name + "|" + payload);
  if (sending_) return;  // the broadcast running below us sends it too
  sending_ = true;
  // Indexed rather than iterated, since a nested call from a slot run during the writes appends to
  // queue_ and the loop must reach it.
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    // A server that stopped or lost its clients mid-broadcast skips the rest, which is still
    // cleared below.
    if (!server_->isListening() || connections_.empty()) continue;
    const QByteArray bytes = toWire(queue_[i]);
    // A copy, because a slot run during a write could change connections_.
    const auto targets = connections_;
    for (const auto& c : targets)
      if (c && c->state() == QAbstractSocket::ConnectedState) c->write(bytes);
  }
  queue_.clear();
  sending_ = false;
}

void TfrmSrv2cli::onNewConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    const QHostAddress peer = socket->peerAddress();
    // Without configured peer networks the interfaces are read again for each connection; with
    // them, only those networks and loopback pass.
    const bool known =
        options_.peerNetworks.isEmpty() ? IsLocalNetworkPeer(peer) : IsLocalNetworkPeer(peer, options_.peerNetworks);
    if (!known) {
      // Commands come only from this machine's own networks.
      emit peerRefused(plain(peer).toString());
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connections_.emplace_back(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onServerClientData(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onServerClientGone(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
      // A client leaving is a disconnect, not an error.
      if (error != QAbstractSocket::RemoteHostClosedError) SetLanStatusText(shown(Word::kLanServerError));
    });
    // Every client, the new one included, gets the count: a third connection sends "maxconn|3" to
    // all three.
    const int n = ConnectionCount();
    SendToClients("maxconn", std::to_string(n));
    SetLanStatusText(shown(Word::kClientsOnline) + std::to_string(n));
  }
}

void TfrmSrv2cli::onServerClientData(QTcpSocket* socket) {
  // A word is the whole text of a read.
  const std::string text = platform::ansiToUtf8(socket->readAll().toStdString());
  if (text == "online")
    emit dialRequested();
  else if (text == "offline")
    emit hangUpRequested();
}

void TfrmSrv2cli::onServerClientGone(QTcpSocket* socket) {
  // A socket not in the list is ignored, so each departure is announced once.
  auto it = std::find_if(connections_.begin(), connections_.end(),
                         [socket](const QPointer<QTcpSocket>& c) { return c == socket; });
  if (it == connections_.end()) return;
  connections_.erase(it);
  socket->disconnect(this);
  socket->deleteLater();
  // The count without the client that left.
  const int n = ConnectionCount();
  // The remaining clients get the new count, then a bare "hangup|"; the status here uses the
  // connected-count word, not the online one.
  SendToClients("maxconn", std::to_string(n));
  SetLanStatusText(shown(Word::kClientsConnected) + std::to_string(n));
  SendToClients("hangup", "");
}

// --- Client side ---------------------------------------------------------------

bool TfrmSrv2cli::sendToServer(const char* word) {
  // A socket still connecting or closed sends nothing and returns false, so the caller shows its
  // popup.
  if (!ClientConnected()) return false;
  client_->write(toWire(word));
  return true;
}

bool TfrmSrv2cli::RequestDial() {
  if (sendToServer("online")) return true;
  emit popupRequested(QString::fromStdString(shown(Word::kLanNoDialDevice)));
  return false;
}

bool TfrmSrv2cli::RequestHangUp() {
  if (sendToServer("offline")) return true;
  emit popupRequested(QString::fromStdString(shown(Word::kLanNotOnline)));
  return false;
}

void TfrmSrv2cli::onClientStateChanged(int state) {
  // Losing the link sets no text here; onClientDisconnected reports it.
  switch (static_cast<QAbstractSocket::SocketState>(state)) {
    case QAbstractSocket::ConnectingState:
      SetLanStatusText(shown(Word::kLanConnecting));
      break;
    case QAbstractSocket::ConnectedState:
      // Records that a link was made, which decides what onClientError and onClientDisconnected
      // do.
      clientWasConnected_ = true;
      SetLanStatusText(shown(Word::kLanConnected));
      break;
    default:
      break;
  }
}

void TfrmSrv2cli::onClientError(int error) {
  // The server closing the link is reported by onClientDisconnected, not as a failure.
  if (static_cast<QAbstractSocket::SocketError>(error) == QAbstractSocket::RemoteHostClosedError) return;
  SetLanStatusText(shown(Word::kLanConnectFailed));
  // Closed, so that the next tick tries again.
  if (!clientWasConnected_ && client_->state() != QAbstractSocket::UnconnectedState) client_->abort();
}

void TfrmSrv2cli::onClientDisconnected() {
  // Only a link that had reached the connected state is reported; the flag is cleared for the next
  // attempt.
  if (!clientWasConnected_) return;
  clientWasConnected_ = false;
  SetLanStatusText(shown(Word::kLanDisconnected));
  // Without the server nothing tells its state: the shared line counts as down.
  setServerOnline(false);
}

void TfrmSrv2cli::onClientData() { clientMessage(fromWire(client_->readAll())); }

void TfrmSrv2cli::clientMessage(const LanMessage& message) {
  const std::string& name = message.name;
  const std::string& payload = message.payload;
  if (name == "msg") {
    emit dialStateText(QString::fromStdString(payload));
  } else if (name == "plan_overtime") {
    SetLanStatusText(shown(Word::kLanPlanOvertime));
    emit popupRequested(QString::fromStdString(shown(Word::kLanPlanOvertime)));
  } else if (name == "otheruser") {
    SetLanStatusText(shown(Word::kLanOtherUser));
    emit popupRequested(QString::fromStdString(shown(Word::kLanOtherUser)));
  } else if (name == "maxconn") {
    SetLanStatusText(shown(Word::kClientsTotal) + payload);
  } else if (name == "onnet") {
    // Stored before the signal, so a slot reading ServerAddress() already sees the new value.
    serverAddress_ = payload;
    emit serverAddressChanged(QString::fromStdString(payload));
    setServerOnline(true);
  } else if (name == "offnet") {
    setServerOnline(false);
  }
  // Anything else ("hangup" included) has no action.
}

void TfrmSrv2cli::setServerOnline(bool online) {
  // Emits only on a real change, so repeated "onnet" messages or disconnects signal once.
  if (serverOnline_ == online) return;
  serverOnline_ = online;
  emit serverOnlineChanged(online);
}

}  // namespace tarrivo::monitor
