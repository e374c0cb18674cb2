// NetworkManager's profiles as entries, against the real daemon: it runs in
// network namespaces of this test's own (tests/fixtures/nm/nm-fixture, a
// private system bus), so the host's networking is never touched. Skips only
// when that cannot be set up (not root, no network namespaces, no daemon).
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTcpSocket>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/accounts/account.h"
#include "core/records/feefile.h"
#include "core/settings/winreg.h"
#include "fixtures/program_process.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "monitor/mainform.h"
#include "monitor/meter/meter.h"
#include "netman/nmbackend.h"
#include "platform/ras.h"

namespace tarrivo::monitor {
namespace {

using namespace platform;
namespace fs = std::filesystem;

std::string sh(const std::string& command, int* rc = nullptr) {
  QProcess p;
  p.start("/bin/sh", {"-c", QString::fromStdString(command)});
  p.waitForFinished(60000);
  if (rc) *rc = p.exitCode();
  return p.readAllStandardOutput().toStdString();
}

// One fixture for the suite: the daemon, the "ISP", the profiles.
struct Fixture {
  std::string prefix, script, skip;
  std::map<std::string, std::string> vars;
  std::string password;

  void up() {
    if (geteuid() != 0) {
      skip = "needs root (network namespaces)";
      return;
    }
    int rc = 0;
    sh("command -v NetworkManager nmcli openvpn dnsmasq >/dev/null", &rc);
    if (rc != 0) {
      skip = "NetworkManager, openvpn or dnsmasq missing (scripts/setup installs them)";
      return;
    }
    script = std::string(TARRIVO_SOURCE_DIR) + "/tests/fixtures/nm/nm-fixture";
    // Unique per run: other test runs share this machine.
    prefix = "tn" + QString::number(QRandomGenerator::global()->bounded(0x100000), 16).toStdString();
    password = "pw-" + QString::number(QRandomGenerator::global()->generate64(), 36).toStdString();
    const std::string out =
        sh("NMFIX_PREFIX=" + prefix + " NMFIX_VPN_PASSWORD=" + password + " bash " + script + " up 2>/dev/null", &rc);
    if (rc != 0) {
      skip = "the NetworkManager fixture could not be set up";
      return;
    }
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
      const auto eq = word.find('=');
      if (eq != std::string::npos) vars[word.substr(0, eq)] = word.substr(eq + 1);
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", vars["DBUS_SYSTEM_BUS_ADDRESS"].c_str(), 1);
    const std::string iface = vars["NMFIX_IFACE"];
    nmcli("connection add type ethernet ifname " + iface +
          " con-name Line autoconnect no ipv4.method manual ipv4.addresses 192.0.2.2/24 ipv4.gateway 192.0.2.1"
          " ipv6.method disabled");
    nmcli("connection add type ethernet ifname " + iface +
          " con-name 'Metered [DHCP]' autoconnect no ipv4.method auto ipv4.dhcp-timeout 9 ipv6.method disabled"
          " connection.metered yes");
    // The password is the agent's to give (password-flags=1): never stored in the profile.
    nmcli(
        "connection add type vpn con-name VPN vpn-type openvpn autoconnect no ipv6.method disabled vpn.data "
        "'remote=192.0.2.1, connection-type=password, username=user, ca=" +
        vars["NMFIX_VPN_CA"] + ", password-flags=1, dev-type=tun'");
    nmcli(
        "connection add type gsm con-name Mobile ifname '*' gsm.apn internet.example gsm.username mob autoconnect no");
    nmcli("connection add type pppoe con-name DSL ifname " + prefix + "ppp pppoe.parent " + iface +
          " pppoe.username dsl pppoe.service ISPsvc autoconnect no ipv6.method disabled");
    // A profile that shares its name with another: both get their UUID's head.
    nmcli("connection add type gsm con-name Twin ifname '*' gsm.apn a.example autoconnect no");
    nmcli("connection add type gsm con-name Twin ifname '*' gsm.apn b.example autoconnect no");
  }
  void down() {
    if (!prefix.empty()) sh("NMFIX_PREFIX=" + prefix + " bash " + script + " down 2>/dev/null");
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  void nmcli(const std::string& args) { sh("nmcli " + args + " >/dev/null 2>&1"); }
  void isp(const std::string& what) { sh("NMFIX_PREFIX=" + prefix + " bash " + script + " " + what + " 2>/dev/null"); }
  // Received and sent bytes of an interface inside the daemon's namespace.
  std::pair<long long, long long> counters(const std::string& iface) {
    std::istringstream in(sh("ip netns exec " + vars["NMFIX_NS"] + " cat /proc/net/dev"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string name;
      f >> name;
      if (name != iface + ":") continue;
      long long v[9] = {};
      for (auto& x : v) f >> x;
      return {v[0], v[8]};
    }
    return {-1, -1};
  }
};

Fixture* gFix = nullptr;

class NetworkManagerTest : public tarrivo::testing::TarrivoTest {
 protected:
  static void SetUpTestSuite() {
    gFix = new Fixture;
    gFix->up();
  }
  static void TearDownTestSuite() {
    gFix->down();
    delete gFix;
    gFix = nullptr;
  }
  void SetUp() override {
    if (!gFix->skip.empty()) GTEST_SKIP() << gFix->skip;
    // The test environment points at no bus; these tests bring their own.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", gFix->vars["DBUS_SYSTEM_BUS_ADDRESS"].c_str(), 1);
    std::string note;
    ASSERT_TRUE(netman::InstallRasProvider(&note)) << note;
    processEnv_ = tarrivo::testing::programEnvironment();
    bin_ = QString::fromStdString(tarrivo::testing::TestEnv::binDir());
  }
  void TearDown() override {
    for (QProcess* p : monitors_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
      delete p;
    }
    if (gFix->skip.empty()) {
      for (const char* name : {"VPN", "Metered (DHCP)", "Line"})
        gFix->nmcli(std::string("connection down '") + name + "'");
    }
  }
  std::string run(const QStringList& args, const QByteArray& input = {}, int* rc = nullptr) {
    return tarrivo::testing::runProgram(bin_ + "/tarrivo", processEnv_, args, input, rc);
  }
  static DWORD dial(const std::string& name, const std::string& password, HRASCONN* h) {
    RASDIALPARAMSA p;
    p.szEntryName = name;
    p.szPassword = password;
    return RasDialA("", p, nullptr, h);
  }
  static std::vector<RASCONNA> connections() {
    std::vector<RASCONNA> c;
    DWORD bytes = 16 * RASCONNA::kSize, count = 0;
    RasEnumConnectionsA(&c, &bytes, &count);
    return c;
  }
  static bool waitFor(const std::function<bool()>& done, int ms) { return tarrivo::testing::waitWithEvents(done, ms); }
  QProcessEnvironment processEnv_;
  QString bin_;
  std::vector<QProcess*> monitors_;
};

TEST_F(NetworkManagerTest, ProfilesAreEntriesWithTheirFieldsAndFailingDialsEndWithTheirCodes) {
  int rc = -1;
  const std::string list = run({"ras", "list"}, {}, &rc);
  ASSERT_EQ(rc, 0);
  // Dial-like and metered profiles; the plain line is not one.
  for (const char* name : {"Metered (DHCP)\n", "VPN\n", "Mobile\n", "DSL\n"})
    EXPECT_NE(list.find(name), std::string::npos) << list;
  EXPECT_EQ(list.find("Line\n"), std::string::npos) << list;
  EXPECT_EQ(list.find("Twin\n"), std::string::npos) << "a shared name is made unique: " << list;
  EXPECT_NE(list.find("Twin ("), std::string::npos) << list;
  // The setting that lists every profile (a metered Wi-Fi nobody marked).
  core::RegKey::root({}, true).setBoolean("NmAllProfiles", true);
  EXPECT_NE(run({"ras", "list"}).find("Line\n"), std::string::npos);
  core::RegKey::root({}, true).setBoolean("NmAllProfiles", false);

  struct Case {
    const char* name;
    const char* phone;
    const char* user;
    const char* type;
  } cases[] = {{"VPN", "192.0.2.1", "user", "vpn"},
               {"Mobile", "internet.example", "mob", "modem"},
               {"DSL", "ISPsvc", "dsl", "PPPoE"},
               {"Metered (DHCP)", "", "", "ethernet"}};
  for (const Case& c : cases) {
    RASENTRYA e;
    ASSERT_EQ(RasGetEntryPropertiesA("", c.name, &e), 0u) << c.name;
    EXPECT_EQ(e.szLocalPhoneNumber, c.phone) << c.name;
    EXPECT_EQ(e.szDeviceType, c.type) << c.name;
    RASDIALPARAMSA p;
    p.szEntryName = c.name;
    bool stored = true;
    ASSERT_EQ(RasGetEntryDialParamsA("", &p, &stored), 0u);
    EXPECT_EQ(p.szUserName, c.user) << c.name;
    EXPECT_FALSE(stored);
  }

  // The monitor's look-up of its entry is kept until a profile changes; an
  // edit arrives with the daemon's signal.
  EXPECT_EQ(core::GetEntryIdentity("Mobile").userName, "mob");
  const std::uint64_t kept = RasEntriesVersion();
  EXPECT_EQ(RasEntriesVersion(), kept);
  for (const char* user : {"mob2", "mob"}) {
    gFix->nmcli(std::string("connection modify Mobile gsm.username ") + user);
    std::string seen;
    for (int i = 0; i < 100 && seen != user; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      seen = core::GetEntryIdentity("Mobile").userName;
    }
    EXPECT_EQ(seen, user);
  }

  HRASCONN h = 0;
  // No modem: refused at once. No PPP in this kernel: the dial fails.
  EXPECT_EQ(dial("Mobile", "", &h), ERROR_DEVICE_DOES_NOT_EXIST);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(dial("DSL", "pw", &h), ERROR_PPP_LCP_TERMINATED);
  if (h) RasHangUpA(h);
}

TEST_F(NetworkManagerTest, VpnDialsAndHangsUpAndFailuresMapToResultCodes) {
  gFix->nmcli("connection up Line");
  HRASCONN h = 0;
  EXPECT_EQ(dial("VPN", "wrong-" + gFix->password, &h), ERROR_AUTHENTICATION_FAILURE);
  if (h) RasHangUpA(h);

  ASSERT_EQ(dial("VPN", gFix->password, &h), 0u);
  ASSERT_NE(h, 0u);
  auto conns = connections();
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0].szEntryName, "VPN");
  RASCONNSTATUSA st;
  ASSERT_EQ(RasGetConnectStatusA(h, &st), 0u);
  EXPECT_EQ(st.rasconnstate, RASCS_Connected);
  RASPPPIPA ip;
  ASSERT_EQ(RasGetProjectionInfoA(h, RASP_PppIp, &ip), 0u);
  EXPECT_EQ(ip.szIpAddress.rfind("198.51.100.", 0), 0u) << ip.szIpAddress;
  // Dialling a connected entry: the line is in use.
  HRASCONN again = 0;
  EXPECT_EQ(dial("VPN", gFix->password, &again), ERROR_PORT_NOT_AVAILABLE);
  EXPECT_EQ(RasHangUpA(h), 0u);
  EXPECT_TRUE(connections().empty());
  EXPECT_EQ(RasGetConnectStatusA(h, &st), RAS_ERROR_INVALID_HANDLE);

  // The ISP's DHCP server is silent: no answer.
  gFix->nmcli("connection down Line");
  gFix->isp("dhcp off");
  EXPECT_EQ(dial("Metered (DHCP)", "", &h), ERROR_NO_ANSWER);
  if (h) RasHangUpA(h);
  gFix->isp("dhcp on");

  // The cable pulled while connected: the connection ends.
  ASSERT_EQ(dial("Metered (DHCP)", "", &h), 0u);
  ASSERT_EQ(connections().size(), 1u);
  gFix->isp("link off");
  EXPECT_TRUE(waitFor([] { return connections().empty(); }, 20000));
  gFix->isp("link on");
}

// The heart: the monitor meters the VPN, the bytes of its record are the
// tunnel's, and a connection made and ended with nmcli is metered too.
TEST_F(NetworkManagerTest, MonitorMetersTheVpnAndAnOutsideConnection) {
  {
    core::RegKey root = core::RegKey::root({}, true);
    root.setBoolean("PrgExit", false);
    root.setBoolean("FirstReg", false);
    // The entry's account has a tariff like any other: 3.00 an hour.
    core::RegKey net = core::RegKey::root("user[192.0.2.1]\\Internet", true);
    net.setText("Menet", "3.00");
    net.setText("enCounter", "60");
  }
  gFix->nmcli("connection up Line");
  {
    RASDIALPARAMSA saved;
    saved.szEntryName = "VPN";
    saved.szUserName = "user";
    saved.szPassword = gFix->password;
    ASSERT_EQ(RasSetEntryDialParamsA("", saved, false), 0u);
    std::vector<RASENTRYNAMEA> entries;
    DWORD bytes = 64 * RASENTRYNAMEA::kSize, count = 0;
    ASSERT_EQ(RasEnumEntriesA("", &entries, &bytes, &count), 0u);
    int index = 0;
    while (index < static_cast<int>(entries.size()) && entries[static_cast<std::size_t>(index)].szEntryName != "VPN")
      ++index;
    core::RegKey::root({}, true).setInteger("cbisp", index);
    // The dial commands below come over the LAN dial server, which listens
    // only while the line is shared.
    core::RegKey::root({}, true).setBoolean("LanShare", true);
  }
  auto* monitor = new QProcess;
  monitors_.push_back(monitor);
  monitor->setProcessEnvironment(processEnv_);
  monitor->setProcessChannelMode(QProcess::ForwardedChannels);
  monitor->start(bin_ + "/tollgauge", {});
  ASSERT_TRUE(waitFor([] { return static_cast<bool>(kit::FindWindowA(kit::kClassMainForm)); }, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  int rc = -1;
  // The monitor dials its selected entry with the password saved with the
  // suite; its dial command comes as a LAN client's request on loopback.
  auto lanCommand = [&](const char* word) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, processEnv_.value("TARRIVO_LAN_PORT").toUShort());
    ASSERT_TRUE(socket.waitForConnected(5000));
    waitFor([] { return false; }, 300);
    socket.write(word);
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    waitFor([] { return false; }, 300);
    socket.disconnectFromHost();
  };
  lanCommand("online");
  ASSERT_TRUE(waitFor(
      [] {
        for (const auto& c : connections()) {
          RASCONNSTATUSA st;
          if (c.szEntryName == "VPN" && RasGetConnectStatusA(c.hrasconn, &st) == 0 &&
              st.rasconnstate == RASCS_Connected)
            return true;
        }
        return false;
      },
      30000))
      << "the monitor did not dial the VPN";
  const std::string procs = sh("cat /proc/[0-9]*/cmdline 2>/dev/null | tr '\\0' ' '");
  EXPECT_EQ(procs.find(gFix->password), std::string::npos) << "the password is in a command line";

  const std::string fetch =
      "ip netns exec " + gFix->vars["NMFIX_NS"] + " curl -fsS -o /dev/null " + gFix->vars["NMFIX_VPN_URL"];
  ASSERT_EQ(std::system(fetch.c_str()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // two ticks after the transfer
  const auto [tunRx, tunTx] = gFix->counters("tun0");
  ASSERT_GE(tunRx, 5000000);
  // Another program counts from the same baseline: the console's status.
  {
    const std::string statusText = run({"ras", "status"});
    std::istringstream status(statusText);
    std::string field;
    std::getline(status, field);  // the header line
    for (int i = 0; i < 6; ++i) std::getline(status, field, '\t');
    long long received = -1;
    status >> received;
    EXPECT_NEAR(received, tunRx, 1500) << statusText
                                       << sh("head " + processEnv_.value("XDG_RUNTIME_DIR").toStdString() +
                                             "/*/netman-*.base " + processEnv_.value("XDG_RUNTIME_DIR").toStdString() +
                                             "/netman-*.base 2>&1");
  }
  lanCommand("offline");

  const std::string thisMon = env.path("Fee/ThisMon.fic");
  ASSERT_TRUE(waitFor([&] { return core::FeeRecordCount(thisMon) >= 1; }, 15000)) << "no record written";
  auto recs = core::ReadFeeFile(thisMon);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].record.accountName, "user[192.0.2.1]");
  // The tunnel's kernel counters, within one packet.
  EXPECT_NEAR(recs[0].record.bytesReceived, tunRx, 1500);
  EXPECT_NEAR(recs[0].record.bytesSent, tunTx, 1500);
  const std::string priced = run({"price", "--totals", QString::fromStdString(thisMon)}, {}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(priced.find("user[192.0.2.1]"), std::string::npos) << priced;
  // Priced with the entry's tariff: not free.
  EXPECT_NE(priced.find("\ntotal\t"), std::string::npos) << priced;
  EXPECT_EQ(priced.find("\ntotal\t0.0000"), std::string::npos) << priced;

  // Made and ended outside the suite.
  gFix->nmcli("connection up 'Metered [DHCP]'");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  gFix->nmcli("connection down 'Metered [DHCP]'");
  ASSERT_TRUE(waitFor([&] { return core::FeeRecordCount(thisMon) >= 2; }, 15000))
      << "no record of the nmcli connection";
  recs = core::ReadFeeFile(thisMon);
  EXPECT_EQ(recs.back().record.accountName, "[]");

  // The password is in no file the suite wrote.
  const std::string found = sh("grep -rl -- '" + gFix->password + "' '" + env.path("") + "' '" +
                               std::string(std::getenv("XDG_RUNTIME_DIR")) + "' 2>/dev/null");
  EXPECT_EQ(found, "");

  ASSERT_TRUE(kit::PostMessageA(kit::kClassMainForm, kit::WM_CLOSE, 0, 0));
  EXPECT_TRUE(tarrivo::testing::processEnded(monitor, 20000));
}

// Look at it: the monitor's window metering the VPN entry, in Chinese and
// in English (<build>/renders/monitor/nm_vpn_*.png).
TEST_F(NetworkManagerTest, RendersOfTheMonitorMeteringTheVpn) {
  env.copyProgramData();
  {
    core::RegKey root = core::RegKey::root({}, true);
    root.setBoolean("PrgExit", false);
    root.setBoolean("FirstReg", false);
    // The mini bar of a connection in two lines: times, traffic and speed.
    root.setBoolean("DoubleMinibar", true);
  }
  gFix->nmcli("connection up Line");
  HRASCONN h = 0;
  ASSERT_EQ(dial("VPN", gFix->password, &h), 0u);
  const std::string fetch =
      "ip netns exec " + gFix->vars["NMFIX_NS"] + " curl -fsS -o /dev/null " + gFix->vars["NMFIX_VPN_URL"];
  const QString dir = QStringLiteral(TARRIVO_TEST_BUILD_DIR) + QStringLiteral("/renders/monitor");
  QDir().mkpath(dir);
  struct Language {
    const char* file;
    const char* name;
  } languages[] = {{"Chinese", "chinese"}, {"English", "english"}};
  for (const Language& l : languages) {
    // The chosen language file decides every text.
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + l.file + "\n");
    {
      TMainForm form(false);
      form.ShowMainWindow();
      form.meter()->Tick();
      ASSERT_EQ(std::system(fetch.c_str()), 0);
      for (int i = 0; i < 3; ++i) {
        waitFor([] { return false; }, 1000);
        form.meter()->Tick();
      }
      EXPECT_TRUE(form.meter()->Connection().NetConnected) << l.name;
      QCoreApplication::processEvents();
      const QImage img = form.grab().toImage();
      EXPECT_TRUE(img.save(dir + QStringLiteral("/nm_vpn_") + QLatin1String(l.name) + QStringLiteral(".png")));
      waitFor([&] { return !form.meter()->RecordThreadsActive(); }, 5000);
    }
  }
  EXPECT_EQ(RasHangUpA(h), 0u);
}

}  // namespace
}  // namespace tarrivo::monitor

namespace tarrivo::monitor {
namespace {

// Without the daemon (here: no system bus) the phone book lists as before,
// and the console says once why the profiles are missing.
TEST(NetworkManagerAbsentTest, ListSaysOnceThatItWasNotReachable) {
  tarrivo::testing::TestEnv env;
  QProcessEnvironment pe = tarrivo::testing::programEnvironment();
  pe.insert("DBUS_SYSTEM_BUS_ADDRESS", QString::fromStdString("unix:path=" + env.path("no-bus")));
  QProcess p;
  p.setProcessEnvironment(pe);
  p.start(QString::fromStdString(tarrivo::testing::TestEnv::binDir() + "/tarrivo"), {"ras", "list"});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
  const std::string err = p.readAllStandardError().toStdString();
  const auto first = err.find("NetworkManager was not reachable");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("NetworkManager was not reachable", first + 1), std::string::npos) << err;
}

}  // namespace
}  // namespace tarrivo::monitor
