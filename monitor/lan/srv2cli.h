#pragma once
// TfrmSrv2cli: LAN dial sharing. One hidden window ("Server_Client") holds a
// TCP server socket and a TCP client socket on the same port. The monitor of
// the machine that can dial is the server: it listens, obeys the clients'
// "online" (dial) and "offline" (hang-up) words and broadcasts the state of
// its connection ("maxconn", "hangup", "msg", "otheruser", "plan_overtime",
// "onnet", "offnet"). A monitor without dial-up entries and without the
// PPPoE client is a client: it connects to the server address of the
// settings, sends the two words and mirrors the server's state.
//
// Wire format: each message is one text in the ANSI code page sent with one
// write, without terminator or length ("name|payload" from the server, the
// bare words from a client). Reads are not framed: whatever one read brings
// is taken as one message, so two messages that arrive together read as the
// first name with the rest as its payload.
//
// The server takes commands only from peers on the local networks of this
// machine's interfaces (address and netmask) and from loopback; any other
// peer is disconnected as soon as it connects.
//
// Port: 1024. TARRIVO_LAN_PORT (1..65535) replaces it, so that tests and
// machines where 1024 is taken can move the whole LAN group to another port.
//
// Everything runs on the GUI thread: socket events arrive through the Qt
// event loop. What needs the monitor (dial, hang-up, popups, the dial-state
// text, the server's address and online state) goes out as signals.

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <string>
#include <vector>

#include "monitor/lan/lanmessage.h"
#include "monitor/meter/displaywords.h"

class QTcpServer;
class QTcpSocket;

namespace tarrivo::monitor {

inline constexpr quint16 kLanPort = 1024;

// The LAN port: TARRIVO_LAN_PORT when it is a number 1..65535, else 1024.
quint16 LanPort();

// The built-in texts of the LAN window. The payloads of "otheruser" and
// "plan_overtime" go on the wire as they are; what the window shows comes
// from the words of the language (whose Chinese texts these are).
namespace lantext {
inline constexpr const char* kCaption = "Server_Client";
inline constexpr const char* kNoDialDevice = "没有发现任何拨号设备,不能拨号!";
inline constexpr const char* kNotOnline = "现在没有连网!";
inline constexpr const char* kOtherUser = "其他用户正在拨号!";
inline constexpr const char* kPlanOvertimeSent = "本次拨号在设定的时限计划内已被终止！";
inline constexpr const char* kPlanOvertimeShown = "本次拨号不在服务器的限拨时段内,拨号被终止!";
inline constexpr const char* kClientsOnline = "客户机在线数:";
inline constexpr const char* kClientsConnected = "客户机连接数:";
inline constexpr const char* kClientsTotal = "客户机总在线数:";
inline constexpr const char* kServerError = "Havrel客户机/服务器版!";
inline constexpr const char* kConnecting = "正在连接拨号主服务器!";
inline constexpr const char* kConnected = "已经与拨号主服务器建立连接关系!";
inline constexpr const char* kDisconnected = "已经与拨号主服务器脱离了连接关系!";
inline constexpr const char* kConnectFailed = "未能连接到拨号主服务器.";
}  // namespace lantext

// Whether `peer` may command the server: a loopback address, or an address
// inside the network (address and prefix length) of one of `local`. An
// IPv4 address written as IPv6 (::ffff:a.b.c.d) counts as IPv4; entries
// without an address or with a zero prefix never match.
bool IsLocalNetworkPeer(const QHostAddress& peer, const QList<QNetworkAddressEntry>& local);
// The same against the address entries of this machine's interfaces that are up.
bool IsLocalNetworkPeer(const QHostAddress& peer);
QList<QNetworkAddressEntry> LocalNetworkEntries();
// The IPv4 address entry of the interface named `name` while it is up;
// null ip when there is none.
QNetworkAddressEntry SharedLanEntry(const std::string& name);

struct LanOptions {
  quint16 port = LanPort();
  // Where the server listens: null takes the address of the shared LAN's
  // interface (tests give loopback).
  QHostAddress listenAddress;
  // The networks whose peers the server answers (besides loopback); empty:
  // the networks of every interface that is up.
  QList<QNetworkAddressEntry> peerNetworks;
  // The texts shown (status and popups).
  DisplayWords words;
};

class TfrmSrv2cli : public QWidget {
  Q_OBJECT
 public:
  using Options = LanOptions;

  explicit TfrmSrv2cli(QWidget* parent = nullptr);
  explicit TfrmSrv2cli(const Options& options, QWidget* parent = nullptr);
  ~TfrmSrv2cli() override;

  // The start-up step of the monitor: null when `NoSrvCli` is set (no window,
  // no port); otherwise the window, started with the `server` value as a
  // client (connecting only when a server is named) or as a server. The
  // server listens only while `LanShare` is on, and then only on the IPv4
  // address of the interface `LanShareInterface`, answering only peers of
  // that interface's network: off by default, nobody can dial.
  static TfrmSrv2cli* CreateFromSettings(bool asClient, QWidget* parent = nullptr, const Options& options = {});

  // Gives the client socket the server address (after NormalizeIPText);
  // a client activates its client socket and deactivates the server socket,
  // a server the reverse.
  void Start(bool asClient, const std::string& serverSetting);
  void SetClientAddress(const std::string& address);
  void SetServerActive(bool active);
  void SetClientActive(bool active);

  // --- State.
  bool IsClient() const { return isClient_; }
  bool ServerActive() const;  // listening
  bool ClientActive() const;  // connecting or connected
  bool ClientConnected() const;
  int ConnectionCount() const { return static_cast<int>(connections_.size()); }
  // Client side: the server reported its connection up ("onnet").
  bool ServerOnline() const { return serverOnline_; }
  // The address the server reported with its last "onnet".
  const std::string& ServerAddress() const { return serverAddress_; }
  const std::string& ClientAddress() const { return clientAddress_; }
  // The text at the end of the main window's status line.
  const std::string& LanStatusText() const { return statusText_; }
  // Announced (lanStatusChanged) only when it changed.
  void SetLanStatusText(const std::string& text);
  // The texts of a newly loaded language.
  void SetWords(const DisplayWords& words) {
    options_.words = words;
    tickTextShown_ = false;
  }
  // Messages waiting to go out (empty whenever no broadcast is running).
  std::size_t QueueLength() const { return queue_.size(); }
  quint16 Port() const { return options_.port; }
  // Connection attempts of the client socket so far.
  int ConnectAttempts() const { return connectAttempts_; }

  // --- Server side.
  // Sends name + "|" + payload to every client, in the order they
  // connected; nothing when the server socket is not active or has none.
  void SendToClients(const std::string& name, const std::string& payload);
  // A dial request came while the server is online or dialing.
  void SendOtherUser() { SendToClients("otheruser", lantext::kOtherUser); }
  // A dial refused by the account's dial-time windows.
  void SendPlanOvertime() { SendToClients("plan_overtime", lantext::kPlanOvertimeSent); }

  // --- Client side: the dial and hang-up commands. Sends "online" /
  // "offline" when connected to the server (true); otherwise asks for the
  // popup "没有发现任何拨号设备,不能拨号!" / "现在没有连网!" (false).
  bool RequestDial();
  bool RequestHangUp();

  // --- Once a second (the metering tick): a client whose socket is not
  // active connects again; a server shows the number of its clients.
  void Tick();

 signals:
  // Server: a client sent "online" / "offline": run the dial / hang-up
  // command exactly as its button does.
  void dialRequested();
  void hangUpRequested();
  // Server: a peer outside the local networks was disconnected.
  void peerRefused(const QString& address);
  // Client: the server's dial-state text ("msg").
  void dialStateText(const QString& text);
  // Client: the server's address ("onnet"); the monitor shows its first 50
  // characters and hands it to the LAN-client identity.
  void serverAddressChanged(const QString& address);
  void serverOnlineChanged(bool online);
  // A notice for the message popup.
  void popupRequested(const QString& text);
  void lanStatusChanged(const QString& text);

 private:
  void onNewConnection();
  void onServerClientData(QTcpSocket* socket);
  void onServerClientGone(QTcpSocket* socket);
  void onClientData();
  void onClientStateChanged(int state);
  void onClientError(int error);
  void onClientDisconnected();
  void clientMessage(const LanMessage& message);
  void setServerOnline(bool online);
  bool sendToServer(const char* word);
  const std::string& shown(Word w) const { return options_.words[w]; }

  Options options_;
  bool isClient_ = false;
  QTcpServer* server_ = nullptr;
  QTcpSocket* client_ = nullptr;
  std::vector<QPointer<QTcpSocket>> connections_;  // in connection order
  std::string clientAddress_;
  std::string serverAddress_;
  std::string statusText_;
  // The status text is the one the last Tick set, with `tickCount_`
  // clients (a tick with the same count has nothing to change).
  bool tickTextShown_ = false;
  int tickCount_ = -1;
  bool serverOnline_ = false;
  bool clientWasConnected_ = false;
  int connectAttempts_ = 0;

  // The outgoing queue; `sending_` keeps a broadcast started from inside a
  // broadcast in the same queue.
  std::vector<std::string> queue_;
  bool sending_ = false;
};

}  // namespace tarrivo::monitor
