// LAN dial sharing over sockets on 127.0.0.1: one server window, client
// windows, and raw sockets where the bytes on the wire matter.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings/winreg.h"
#include "fixtures/testenv.h"
#include "monitor/lan/srv2cli.h"
#include "platform/codepage.h"
#include "tests/monitor/event_wait.h"

namespace tarrivo::monitor {
namespace {

namespace t = lantext;

using testing::spinFor;
using testing::spinUntil;

// Listening on port 0 makes the system pick an unused loopback port; the probe is closed before
// returning, so the window or fake server of the test can bind that port itself.
quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// Everything a window told the monitor.
struct Recorder {
  // Each lanStatusChanged text in order of arrival; tests clear it before a tick to see only that
  // tick's sequence.
  std::vector<std::string> statuses;
  std::vector<std::string> popups;
  std::vector<std::string> dialStates;
  std::vector<std::string> addresses;
  // Counts dialRequested emissions; on a server these come from client words such as "online".
  int dials = 0;
  int hangUps = 0;

  // makeClient calls this before Start, so texts emitted during the first connect attempt are
  // recorded too.
  void attach(TfrmSrv2cli* w) {
    QObject::connect(w, &TfrmSrv2cli::lanStatusChanged,
                     [this](const QString& s) { statuses.push_back(s.toStdString()); });
    QObject::connect(w, &TfrmSrv2cli::popupRequested, [this](const QString& s) { popups.push_back(s.toStdString()); });
    QObject::connect(w, &TfrmSrv2cli::dialStateText,
                     [this](const QString& s) { dialStates.push_back(s.toStdString()); });
    QObject::connect(w, &TfrmSrv2cli::serverAddressChanged,
                     [this](const QString& s) { addresses.push_back(s.toStdString()); });
    QObject::connect(w, &TfrmSrv2cli::dialRequested, [this] { ++dials; });
    QObject::connect(w, &TfrmSrv2cli::hangUpRequested, [this] { ++hangUps; });
  }
};

class LanTest : public tarrivo::testing::TarrivoTest {
 protected:
  // Each test gets its own free port, shared through options by every server, client and fake peer
  // the test creates.
  void SetUp() override {
    // Chinese texts on the wire, as on the machines this protocol serves.
    setenv("TARRIVO_ACP", "936", 1);
    port = freePort();
    options.port = port;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
  }

  // Undoes the code page set in SetUp so later tests see the default.
  void TearDown() override { unsetenv("TARRIVO_ACP"); }

  std::unique_ptr<TfrmSrv2cli> makeServer() {
    auto w = std::make_unique<TfrmSrv2cli>(options);
    // false starts the window as the listening server side.
    w->Start(false, "127.0.0.1");
    return w;
  }
  std::unique_ptr<TfrmSrv2cli> makeClient(Recorder* rec = nullptr) {
    auto w = std::make_unique<TfrmSrv2cli>(options);
    if (rec) rec->attach(w.get());
    // The zero-padded dotted form is accepted; the next test expects ClientAddress to report it as
    // 127.0.0.1.
    w->Start(true, "127.000.000.001");
    return w;
  }

  quint16 port = 0;
  TfrmSrv2cli::Options options;
};

TEST_F(LanTest, NoSrvCliOpensNoPort) {
  // TARRIVO_LAN_PORT overrides both LanPort() and the default Options port.
  setenv("TARRIVO_LAN_PORT", std::to_string(port).c_str(), 1);
  EXPECT_EQ(LanPort(), port);
  EXPECT_EQ(TfrmSrv2cli::Options{}.port, port);
  // With NoSrvCli set, CreateFromSettings returns no window at all, and the probe below finds
  // nothing listening on the port.
  core::RegKey::root({}, true).setBoolean("NoSrvCli", true);

  std::unique_ptr<TfrmSrv2cli> none(TfrmSrv2cli::CreateFromSettings(false, nullptr, options));
  EXPECT_EQ(none, nullptr);
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(probe.waitForConnected(1000));
  EXPECT_EQ(probe.error(), QAbstractSocket::ConnectionRefusedError);

  // The window without LAN sharing: still no port.
  core::RegKey::root({}, true).setBoolean("NoSrvCli", false);
  // NoSrvCli cleared but LanShare not yet set: a window exists, yet ServerActive stays false.
  std::unique_ptr<TfrmSrv2cli> unshared(TfrmSrv2cli::CreateFromSettings(false, nullptr, options));
  ASSERT_NE(unshared, nullptr);
  EXPECT_FALSE(unshared->ServerActive());
  unshared.reset();
  // Sharing on: the same start-up listens.
  core::RegKey::root({}, true).setBoolean("LanShare", true);
  std::unique_ptr<TfrmSrv2cli> server(TfrmSrv2cli::CreateFromSettings(false, nullptr, options));
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(server->ServerActive());
  EXPECT_FALSE(server->ClientActive());
  EXPECT_EQ(server->ClientAddress(), "");  // no server named by default
  QTcpSocket probe2;
  probe2.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_TRUE(spinUntil([&] { return probe2.state() == QAbstractSocket::ConnectedState; }));
  unsetenv("TARRIVO_LAN_PORT");
  // Once the variable is gone LanPort falls back to kLanPort.
  EXPECT_EQ(LanPort(), kLanPort);
}

TEST_F(LanTest, ClientWithoutServerShowsFailureAndRetriesEachTick) {
  Recorder rec;
  auto client = makeClient(&rec);
  EXPECT_TRUE(client->IsClient());
  EXPECT_FALSE(client->ServerActive());
  EXPECT_EQ(client->ClientAddress(), "127.0.0.1");
  // The constructor already made one attempt; each Tick below adds exactly one more while
  // unconnected.
  EXPECT_EQ(client->ConnectAttempts(), 1);
  ASSERT_TRUE(spinUntil([&] { return client->LanStatusText() == t::kConnectFailed; }));
  for (int tick = 0; tick < 3; ++tick) {
    rec.statuses.clear();
    client->Tick();
    EXPECT_EQ(client->ConnectAttempts(), tick + 2);
    ASSERT_TRUE(spinUntil([&] { return client->LanStatusText() == t::kConnectFailed; }));
    ASSERT_GE(rec.statuses.size(), 2u);
    // Each failed attempt announces kConnecting first and kConnectFailed last.
    EXPECT_EQ(rec.statuses.front(), t::kConnecting);
    EXPECT_EQ(rec.statuses.back(), t::kConnectFailed);
  }
  // Dial and hang-up are refused locally with their popups.
  EXPECT_FALSE(client->RequestDial());
  // With no server connection both requests return false at once and each raises its own popup: no
  // dial device for the dial, not online for the hang-up.
  EXPECT_FALSE(client->RequestHangUp());
  ASSERT_EQ(rec.popups.size(), 2u);
  EXPECT_EQ(rec.popups[0], t::kNoDialDevice);
  EXPECT_EQ(rec.popups[1], t::kNotOnline);

  // Once a server is there the next tick connects.
  auto server = makeServer();
  // The first tick after the server exists connects; the client's status then shows the server's
  // total client count, here 1.
  client->Tick();
  ASSERT_TRUE(spinUntil([&] { return client->ClientConnected() && server->ConnectionCount() == 1; }));
  EXPECT_TRUE(spinUntil([&] { return client->LanStatusText() == std::string(t::kClientsTotal) + "1"; }));
  // A tick while connected does not start another attempt.
  const int attempts = client->ConnectAttempts();
  // While connected, Tick makes no new attempt, so the counter stays put.
  client->Tick();
  EXPECT_EQ(client->ConnectAttempts(), attempts);
}

TEST_F(LanTest, DialRequestWhileOnlineReachesEveryClientAsOtherUser) {
  auto server = makeServer();
  Recorder serverRec, rec1, rec2;
  serverRec.attach(server.get());
  // The monitor's dial command, already online: refuse and tell the clients.
  QObject::connect(server.get(), &TfrmSrv2cli::dialRequested, server.get(), [&] { server->SendOtherUser(); });
  auto c1 = makeClient(&rec1);
  ASSERT_TRUE(spinUntil([&] { return server->ConnectionCount() == 1 && c1->ClientConnected(); }));
  auto c2 = makeClient(&rec2);
  // Both clients must see the count 2 before dialing, so the broadcast below reaches each of them.
  ASSERT_TRUE(spinUntil([&] {
    return server->ConnectionCount() == 2 && c1->LanStatusText() == std::string(t::kClientsTotal) + "2" &&
           c2->LanStatusText() == std::string(t::kClientsTotal) + "2";
  }));
  EXPECT_EQ(server->LanStatusText(), std::string(t::kClientsOnline) + "2");

  EXPECT_TRUE(c1->RequestDial());
  ASSERT_TRUE(spinUntil([&] { return rec1.popups.size() == 1 && rec2.popups.size() == 1; }));
  // One request from c1 gives one dialRequested on the server, yet both clients get the otheruser
  // popup and status.
  EXPECT_EQ(serverRec.dials, 1);
  EXPECT_EQ(rec1.popups[0], t::kOtherUser);
  EXPECT_EQ(rec2.popups[0], t::kOtherUser);
  EXPECT_EQ(c1->LanStatusText(), t::kOtherUser);
  EXPECT_EQ(c2->LanStatusText(), t::kOtherUser);
  // After the refusal neither client is dropped: both stay connected and the server still counts
  // 2.
  spinFor(50);
  EXPECT_EQ(server->ConnectionCount(), 2);
  EXPECT_TRUE(c1->ClientConnected());
  EXPECT_TRUE(c2->ClientConnected());

  // "offline" runs the hang-up command; any other word nothing.
  EXPECT_TRUE(c2->RequestHangUp());
  ASSERT_TRUE(spinUntil([&] { return serverRec.hangUps == 1; }));
  EXPECT_EQ(serverRec.dials, 1);

  // The server's tick shows its clients.
  server->Tick();
  // A server tick restates the online count, unchanged at 2.
  EXPECT_EQ(server->LanStatusText(), std::string(t::kClientsOnline) + "2");
}

TEST_F(LanTest, OnnetEachSecondTurnsALateClientOnline) {
  auto server = makeServer();
  Recorder rec1, rec2;
  auto c1 = makeClient(&rec1);
  ASSERT_TRUE(spinUntil([&] { return c1->LanStatusText() == std::string(t::kClientsTotal) + "1"; }));

  // What the metering tick sends while the server's line is up.
  auto tickUp = [&] {
    server->Tick();
    // The server sends onnet with its address on every tick while its line is up, so clients need
    // no separate catch-up message.
    server->SendToClients("onnet", "10.0.0.7");
  };
  tickUp();
  ASSERT_TRUE(spinUntil([&] { return c1->ServerOnline(); }));
  EXPECT_EQ(c1->ServerAddress(), "10.0.0.7");

  // A client that connects later is online after the next tick.
  auto c2 = makeClient(&rec2);
  ASSERT_TRUE(spinUntil([&] { return c2->LanStatusText() == std::string(t::kClientsTotal) + "2"; }));
  // c2 joined after the first onnet, so it is not online until the next tick's broadcast.
  EXPECT_FALSE(c2->ServerOnline());
  tickUp();
  ASSERT_TRUE(spinUntil([&] { return c2->ServerOnline(); }, 1000));
  // c2 received exactly one address, the one from that second tick.
  EXPECT_EQ(rec2.addresses, std::vector<std::string>{"10.0.0.7"});

  // Dial progress and the end of the connection.
  server->SendToClients("msg", "正在拨号...");
  // msg payloads come out as dialStateText on every client.
  ASSERT_TRUE(spinUntil([&] { return !rec1.dialStates.empty() && !rec2.dialStates.empty(); }));
  EXPECT_EQ(rec2.dialStates.back(), "正在拨号...");
  server->SendToClients("offnet", "");
  ASSERT_TRUE(spinUntil([&] { return !c1->ServerOnline() && !c2->ServerOnline(); }));

  // The client does not show the sent text: it turns kPlanOvertimeSent into kPlanOvertimeShown,
  // both as popup and as status.
  server->SendToClients("plan_overtime", t::kPlanOvertimeSent);
  ASSERT_TRUE(spinUntil([&] { return !rec1.popups.empty(); }));
  EXPECT_EQ(rec1.popups.back(), t::kPlanOvertimeShown);
  EXPECT_EQ(c1->LanStatusText(), t::kPlanOvertimeShown);
}

TEST_F(LanTest, ServerWithoutClientsSendsNothing) {
  auto server = makeServer();
  server->SendToClients("onnet", "10.0.0.7");
  server->SendToClients("offnet", "");
  // With no connected clients nothing is queued, so a later client receives no stale onnet or
  // offnet.
  EXPECT_EQ(server->QueueLength(), 0u);
  // A client arriving afterwards gets only its own "maxconn".
  QTcpSocket raw;
  raw.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(spinUntil([&] { return raw.bytesAvailable() > 0; }));
  spinFor(100);
  // A new connection is greeted with maxconn and the client count, here 1, and nothing else.
  EXPECT_EQ(raw.readAll(), QByteArray("maxconn|1"));

  // A client window drops what it broadcasts.
  auto client = makeClient();
  client->SendToClients("onnet", "1.2.3.4");
  // Broadcasting is a server action; on a client window it queues nothing.
  EXPECT_EQ(client->QueueLength(), 0u);
}

TEST_F(LanTest, TextsTravelInTheAnsiCodePage) {
  setenv("TARRIVO_ACP", "936", 1);
  auto server = makeServer();
  QTcpSocket raw;
  raw.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(spinUntil([&] { return raw.bytesAvailable() > 0; }));
  // Discards the maxconn greeting so the next read holds only the otheruser message.
  raw.readAll();
  server->SendOtherUser();
  ASSERT_TRUE(spinUntil([&] { return raw.bytesAvailable() > 0; }));
  spinFor(50);
  const std::string expected = "otheruser|" + platform::utf8ToAnsi(t::kOtherUser, 936);
  const QByteArray got = raw.readAll();
  EXPECT_EQ(std::string(got.constData(), static_cast<std::size_t>(got.size())), expected);
  EXPECT_EQ(expected.find("\xe5\x85\xb6"), std::string::npos);  // GBK bytes, not UTF-8
  EXPECT_EQ(expected.size(), std::string("otheruser|").size() + 8 * 2 + 1);

  // A client window decodes the same bytes.
  QTcpServer fake;
  // A second port for a fake server that writes raw bytes, so the client's decoding can be tested
  // apart from the real server; options.port must change before makeClient.
  const quint16 fakePort = freePort();
  ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, fakePort));
  options.port = fakePort;
  Recorder rec;
  auto client = makeClient(&rec);
  ASSERT_TRUE(spinUntil([&] { return fake.hasPendingConnections(); }));
  QTcpSocket* peer = fake.nextPendingConnection();
  // The payload is sent in code page 936 and arrives at the Recorder as the same UTF-8 text.
  peer->write(QByteArray::fromStdString("msg|" + platform::utf8ToAnsi("正在验证用户名和密码", 936)));
  ASSERT_TRUE(spinUntil([&] { return !rec.dialStates.empty(); }));
  EXPECT_EQ(rec.dialStates[0], "正在验证用户名和密码");
}

// The client takes each read as one message: the name up to the first bar, and everything after
// it, following messages included, as the payload.
TEST_F(LanTest, ReadsAreNotFramed) {
  QTcpServer fake;
  ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, port));
  Recorder rec;
  auto client = makeClient(&rec);
  ASSERT_TRUE(spinUntil([&] { return fake.hasPendingConnections(); }));
  QTcpSocket* peer = fake.nextPendingConnection();
  ASSERT_TRUE(spinUntil([&] { return client->ClientConnected(); }));

  struct Case {
    const char* bytes;
    std::string status;  // expected status afterwards ("" = unchanged)
    bool online;
  } cases[] = {
      // Two messages in one read: the first name, the rest as payload.
      {"maxconn|3hangup|", std::string(t::kClientsTotal) + "3hangup|", false},
      {"hangup|", std::string(t::kClientsTotal) + "3hangup|", false},
      {"onnet|192.168.0.1offnet|", std::string(t::kClientsTotal) + "3hangup|", true},
      {"offnet|", std::string(t::kClientsTotal) + "3hangup|", false},
      {"offnet|onnet|1.1.1.1", std::string(t::kClientsTotal) + "3hangup|", false},
      {"bogus|whatever", std::string(t::kClientsTotal) + "3hangup|", false},
      {"maxconn", t::kClientsTotal, false},
  };
  for (const Case& c : cases) {
    const std::size_t before = rec.statuses.size();
    peer->write(c.bytes);
    peer->flush();
    // The 80 ms pause lets each write be read before the next one is sent.
    spinFor(80);
    EXPECT_EQ(client->LanStatusText(), c.status) << c.bytes;
    EXPECT_EQ(client->ServerOnline(), c.online) << c.bytes;
    (void)before;
  }
  // Only the single onnet case reported an address, trailing text included.
  EXPECT_EQ(rec.addresses, std::vector<std::string>{"192.168.0.1offnet|"});

  // Losing the server ends the shared connection on the client.
  peer->write("onnet|10.1.1.1");
  ASSERT_TRUE(spinUntil([&] { return client->ServerOnline(); }));
  // Aborting the peer socket makes the client show kDisconnected and drop its online state.
  peer->abort();
  ASSERT_TRUE(spinUntil([&] { return client->LanStatusText() == t::kDisconnected; }));
  EXPECT_FALSE(client->ServerOnline());
}

TEST_F(LanTest, ServerCountsClientsThatLeave) {
  auto server = makeServer();
  Recorder serverRec, rec1;
  serverRec.attach(server.get());
  auto c1 = makeClient(&rec1);
  ASSERT_TRUE(spinUntil([&] { return c1->LanStatusText() == std::string(t::kClientsTotal) + "1"; }));
  QTcpSocket raw;
  raw.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(spinUntil([&] { return server->ConnectionCount() == 2; }));
  raw.write("online");  // a word from a plain socket still counts
  // "online" from any connection raises dialRequested on the server.
  ASSERT_TRUE(spinUntil([&] { return serverRec.dials == 1; }));
  // An unknown word neither dials nor hangs up.
  raw.write("reboot");
  spinFor(50);
  EXPECT_EQ(serverRec.dials, 1);
  EXPECT_EQ(serverRec.hangUps, 0);
  raw.disconnectFromHost();
  ASSERT_TRUE(spinUntil([&] { return server->ConnectionCount() == 1; }));
  // After a departure the server's status switches to kClientsConnected with the new count.
  EXPECT_EQ(server->LanStatusText(), std::string(t::kClientsConnected) + "1");
  // The remaining client hears the new count (and the "hangup" after it,
  // in the same read or its own).
  ASSERT_TRUE(spinUntil([&] {
    return c1->LanStatusText().rfind(std::string(t::kClientsTotal) + "1", 0) == 0 && rec1.statuses.size() >= 3;
  }));
}

// A peer is allowed when it is loopback or lies inside the prefix of any local entry; IPv4-mapped
// IPv6 peers are matched against the IPv4 entries.
TEST(LanPeerFilter, OnlyLoopbackAndTheLocalNetworksMayCommand) {
  auto entry = [](const char* ip, int prefix) {
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(QString::fromLatin1(ip)));
    e.setPrefixLength(prefix);
    return e;
  };
  const QList<QNetworkAddressEntry> local = {
      entry("192.168.1.10", 24), entry("10.0.0.5", 8),    entry("2001:db8::1", 64),
      entry("fe80::1", 64),      entry("172.16.4.4", 32),
  };
  QNetworkAddressEntry noPrefix;
  noPrefix.setIp(QHostAddress("203.0.113.9"));
  const QList<QNetworkAddressEntry> withZero = {noPrefix, entry("0.0.0.0", 0)};

  struct Case {
    const char* peer;
    bool allowed;
  } cases[] = {
      {"192.168.1.77", true},
      {"192.168.1.255", true},
      {"192.168.2.1", false},
      {"10.200.3.4", true},
      {"11.0.0.1", false},
      {"127.0.0.1", true},
      {"127.8.9.10", true},
      {"::1", true},
      {"::ffff:192.168.1.5", true},
      {"::ffff:8.8.8.8", false},
      {"8.8.8.8", false},
      {"2001:db8::99", true},
      {"2001:db9::1", false},
      {"fe80::abcd", true},
      {"172.16.4.4", true},
      {"172.16.4.5", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLocalNetworkPeer(QHostAddress(QString::fromLatin1(c.peer)), local), c.allowed) << c.peer;
    // Entries without a network never let anyone in but loopback.
    const bool loop = QHostAddress(QString::fromLatin1(c.peer)).isLoopback();
    EXPECT_EQ(IsLocalNetworkPeer(QHostAddress(QString::fromLatin1(c.peer)), withZero), loop) << c.peer;
  }
  // This machine: loopback always, a public documentation address never.
  EXPECT_TRUE(IsLocalNetworkPeer(QHostAddress::LocalHost));
  EXPECT_FALSE(IsLocalNetworkPeer(QHostAddress("198.51.100.200")));
}

}  // namespace
}  // namespace tarrivo::monitor
