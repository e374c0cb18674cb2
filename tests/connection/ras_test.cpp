// Dial-up access over the in-process RAS double.
#include "connection/ras.h"

#include <string>
#include <vector>

#include "fixtures/testenv.h"
#include "platform/ras_fake.h"
#include "platform/registry.h"

namespace tarrivo {
namespace {

using namespace platform;
using namespace connection;

// Each test gets its own FakeRas, built anew as a fixture member; its entries, connections,
// scripted dials and injected failures feed the connection functions under test.
class RasAccessTest : public testing::TarrivoTest {
 protected:
  FakeRas ras;
};

// One connection state number with its expected English and Chinese text; an empty string means
// the state has no text in that table.
struct StateCase {
  DWORD state;
  const char* en;
  const char* cn;
};

TEST_F(RasAccessTest, StateTextsInBothLanguages) {
  // Named states map to fixed texts, and 22 and 23 give empty text. Unnamed states such as 24 and
  // 5000 fall back to "Connection state #N" or "连接状态 #N". State 13 has no Chinese wording, so the
  // Chinese table returns the English text.
  const StateCase cases[] = {
      {0, "Opening Port", "正在打开端口"},
      {5, "Starting Authentication", "开始验证授权"},
      {10, "Projection Phase Started", "开始项目"},
      {13, "Reauthentication Started", "Reauthentication Started"},
      {16, "Waiting For Modem Reset", "等待初始化Modem"},
      {21, "Logon Network", "登录网络"},
      {22, "", ""},
      {23, "", ""},
      {24, "Connection state #24", "连接状态 #24"},
      {4096, "Interactive", "交互"},
      {4099, "Password Expired", "请求口令"},
      {5000, "Connection state #5000", "连接状态 #5000"},
      {8192, "Connected", "连接已建立"},
      {8193, "Disconnected", "连接已取消"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RasStateText(c.state), c.en) << c.state;
    EXPECT_EQ(RasStateTextCn(c.state), c.cn) << c.state;
  }
  ::setenv("TARRIVO_ACP", "936", 1);
  // RasStateTextLocal chooses the table by the code page in TARRIVO_ACP: 936 gives the Chinese
  // text, 1252 the English text.
  EXPECT_EQ(RasStateTextLocal(8192), "连接已建立");
  ::setenv("TARRIVO_ACP", "1252", 1);
  EXPECT_EQ(RasStateTextLocal(8192), "Connected");
}

TEST_F(RasAccessTest, EntryWithoutStoredPasswordGivesUserNameAndEmptyPassword) {
  // The entry holds a password, but passwordStored is false, so the returned password must come
  // back empty.
  ras.addEntry({.name = "ISP", .phoneNumber = "16300", .userName = "alice", .password = "pw", .passwordStored = false});
  ras.addEntry({.name = "Other", .phoneNumber = "16900", .userName = "bob", .password = "pw2"});
  // The name is padded with spaces and still finds "ISP", so blanks around it are trimmed before
  // the lookup.
  const EntryDialParams p = GetEntryDialParams("  ISP  ");
  EXPECT_EQ(p.userName, "alice");
  EXPECT_EQ(p.password, "");
  EXPECT_EQ(p.phoneNumber, "16300");
  const EntryDialParams q = GetEntryDialParams("Other");
  EXPECT_EQ(q.password, "pw2");

  // An unknown entry gives empty fields, not an error.
  const EntryDialParams none = GetEntryDialParams("Missing");
  EXPECT_EQ(none.userName, "");
  EXPECT_EQ(none.phoneNumber, "");

  // A failed properties call only loses the number.
  ras.failCall("RasGetEntryPropertiesA", ERROR_CANNOT_LOAD_PHONEBOOK);
  // With the properties call failing, only the phone number is empty; the user name still arrives.
  const EntryDialParams r = GetEntryDialParams("Other");
  EXPECT_EQ(r.phoneNumber, "");
  EXPECT_EQ(r.userName, "bob");
}

TEST_F(RasAccessTest, ActiveConnectionIsTheFirstOrNone) {
  // With no connections, the active handle is 0.
  EXPECT_EQ(GetActiveRasConnection(), 0u);
  const HRASCONN first = ras.addConnection("A");
  const HRASCONN second = ras.addConnection("B");
  EXPECT_EQ(GetActiveRasConnection(), first);
  ras.failCall("RasEnumConnectionsA", ERROR_UNKNOWN);
  EXPECT_EQ(GetActiveRasConnection(), 0u);
  // Passing 0 to failCall clears the injected failure, so enumeration works again.
  ras.failCall("RasEnumConnectionsA", 0);
  ras.dropConnection(first);
  EXPECT_EQ(GetActiveRasConnection(), second);
  // More connections than the 16-record buffer holds: the enumeration fails.
  for (int i = 0; i < 16; ++i) ras.addConnection("X" + std::to_string(i));
  // Two connections were added and one dropped, leaving one; adding 16 more makes 17, one more
  // than the buffer holds.
  EXPECT_EQ(GetActiveRasConnection(), 0u);
}

TEST_F(RasAccessTest, ProjectedAddressesNeedExactlyOneConnection) {
  std::string client = "old-client", server = "old-server";
  // With no connection, both outputs are left as they were, not cleared.
  GetProjectedAddresses(&client, &server);
  EXPECT_EQ(client, "old-client");

  const HRASCONN a = ras.addConnection("A");
  ras.setProjection(a, "10.1.2.3", "10.1.0.1");
  GetProjectedAddresses(&client, &server);
  EXPECT_EQ(client, "10.1.2.3");
  EXPECT_EQ(server, "10.1.0.1");

  const HRASCONN b = ras.addConnection("B");
  ras.setProjection(b, "10.9.9.9", "10.9.0.1");
  client = server = "kept";
  // Two connections are open, so no addresses are reported and both outputs keep "kept".
  GetProjectedAddresses(&client, &server);
  EXPECT_EQ(client, "kept");
  EXPECT_EQ(server, "kept");
  EXPECT_EQ(GetActiveRasConnection(), a);  // while the enumeration of 16 still finds the first

  ras.dropConnection(b);
  // Going back to Authenticate makes the projection incomplete, so the outputs are not touched.
  ras.setState(a, RASCS_Authenticate);  // not projected yet
  GetProjectedAddresses(&client, &server);
  EXPECT_EQ(client, "kept");
}

TEST_F(RasAccessTest, ConnectStateAndItsFailure) {
  const HRASCONN h = ras.addConnection("A", RASCS_Authenticate);
  ras.setDevice(h, "modem", "Standard 56000 bps Modem");
  RasConnectState s = GetRasConnectState(h);
  EXPECT_EQ(s.state, RASCS_Authenticate);
  EXPECT_EQ(s.deviceName, "Standard 56000 bps Modem");
  EXPECT_EQ(s.deviceType, "modem");
  // The connected flag stays true during Authenticate; the Disconnected state below is what turns
  // it false.
  EXPECT_TRUE(s.connected);

  ras.setState(h, RASCS_Disconnected, ERROR_PORT_DISCONNECTED);
  EXPECT_FALSE(GetRasConnectState(h).connected);

  ras.setDevice(h, std::string(40, 't'), std::string(200, 'n'));
  ras.setState(h, RASCS_Connected);
  s = GetRasConnectState(h);
  // The 40-character type and 200-character name are cut to RAS_MaxDeviceType and
  // RAS_MaxDeviceName characters.
  EXPECT_EQ(s.deviceType.size(), RAS_MaxDeviceType);
  EXPECT_EQ(s.deviceName.size(), RAS_MaxDeviceName);

  // A failed status call: state 0, empty texts (and so "connected").
  s = GetRasConnectState(h + 1000);
  EXPECT_EQ(s.state, 0u);
  EXPECT_EQ(s.deviceName, "");
  EXPECT_TRUE(s.connected);
}

TEST_F(RasAccessTest, StatisticsOnNtAndNothingOnWindows98) {
  const HRASCONN h = ras.addConnection("A");
  RAS_STATS st;
  st.dwBps = 52000;
  st.dwConnectDuration = 61000;
  st.dwBytesRcved = 123456;
  st.dwBytesXmited = 7890;
  ras.setStatistics(h, st);

  ::setenv("TARRIVO_WINVER", "5.0.2", 1);
  DWORD duration = 1, rx = 1, tx = 1;
  EXPECT_EQ(GetRasStatistics(h, &duration, &rx, &tx), 52000u);
  EXPECT_EQ(duration, 61000u);
  EXPECT_EQ(rx, 123456u);
  EXPECT_EQ(tx, 7890u);

  ::setenv("TARRIVO_WINVER", "4.10.1", 1);
  duration = rx = tx = 99;
  // On 4.10, every output is zeroed and the return value is 0, whatever values were passed in.
  EXPECT_EQ(GetRasStatistics(h, &duration, &rx, &tx), 0u);
  EXPECT_EQ(duration, 0u);
  EXPECT_EQ(rx, 0u);
  EXPECT_EQ(tx, 0u);

  // On NT a failing call (no such connection) gives zeros too.
  ::setenv("TARRIVO_WINVER", "5.1.2", 1);
  EXPECT_EQ(GetRasStatistics(0, &duration, &rx, &tx), 0u);
  EXPECT_EQ(rx, 0u);
}

TEST_F(RasAccessTest, NewConnectionWizardOrTheNewEntryDialog) {
  int dialogs = 0;
  // A counter replaces the new-entry dialog, so each fallback from StartNewConnectionWizard can be
  // counted.
  setPhonebookEntryDialogs([&](void*, std::string_view) { return ++dialogs, DWORD{0}; }, {});

  StartNewConnectionWizard();  // nothing registered
  EXPECT_EQ(dialogs, 1);

  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\INETWIZ.EXE]\n"
      "@=\"C:\\\\Program Files\\\\Internet Explorer\\\\Connection Wizard\\\\ICWCONN1.EXE\"\n");
  // The App Paths value names ICWCONN1.EXE rather than the wizard, so the dialog is shown again.
  StartNewConnectionWizard();  // registered, but not the wizard
  EXPECT_EQ(dialogs, 2);

  // The wizard itself: started as a program (the program directory has a
  // stand-in that leaves a mark), no dialog.
  env.writeFile("INETWIZ", "#!/bin/sh\ntouch \"$TARRIVO_HOME/wizard-ran\"\n");
  ::chmod(env.path("INETWIZ").c_str(), 0755);
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\INETWIZ.EXE]\n"
      "@=\"INETWIZ.EXE\"\n");
  // Now the value names INETWIZ.EXE, so the program is launched; its script creates wizard-ran and
  // the dialog count stays at 2.
  StartNewConnectionWizard();
  EXPECT_EQ(dialogs, 2);
  // The program runs on its own, so the test polls up to 200 times at 10 ms each, about 2 s.
  for (int i = 0; i < 200 && !env.exists("wizard-ran"); ++i) ::usleep(10000);
  EXPECT_TRUE(env.exists("wizard-ran"));
  // Empty dialogs are set again so the counting lambda does not outlive this test.
  setPhonebookEntryDialogs({}, {});
}

TEST_F(RasAccessTest, FakeDialFollowsItsScriptAndHangUpSilencesIt) {
  ras.addEntry({.name = "ISP", .phoneNumber = "1", .userName = "u", .password = "p"});
  // The script plays two states, then fails with ERROR_LINE_BUSY; that code arrives as 676 with
  // the last state.
  ras.scriptDial("ISP", {RASCS_OpenPort, RASCS_ConnectDevice}, ERROR_LINE_BUSY);
  std::vector<std::pair<RASCONNSTATE, DWORD>> seen;
  RASDIALPARAMSA params;
  params.szEntryName = "ISP";
  HRASCONN h = 0;
  auto notifier = [&](unsigned msg, RASCONNSTATE s, DWORD e) {
    EXPECT_EQ(msg, WM_RASDIALEVENT);
    seen.emplace_back(s, e);
  };
  // Dialling with a notifier returns 0 and a handle at once; the notifications wait in a queue
  // until deliverNotifications.
  ASSERT_EQ(RasDialA("", params, notifier, &h), 0u);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(ras.deliverNotifications(), 2u);
  EXPECT_EQ(seen, (std::vector<std::pair<RASCONNSTATE, DWORD>>{{RASCS_OpenPort, 0}, {RASCS_ConnectDevice, 676}}));
  EXPECT_EQ(GetActiveRasConnection(), 0u);  // a failed dial leaves nothing

  // The last script stays: the next dial is busy again; a hang-up while
  // dialling drops what is still queued.
  seen.clear();
  ASSERT_EQ(RasDialA("", params, notifier, &h), 0u);
  // A hang-up before delivery drops the queued notifications of the repeated busy script.
  EXPECT_EQ(RasHangUpA(h), 0u);
  EXPECT_EQ(ras.deliverNotifications(), 0u);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(ras.hungUp(), std::vector<HRASCONN>{h});
  // Both dials are counted, including the one that failed.
  EXPECT_EQ(ras.callCount("RasDialA"), 2);

  ras.failNextDial(ERROR_PORT_NOT_AVAILABLE);
  // failNextDial makes RasDialA itself return the error and set h to 0, but the parameters are
  // still recorded.
  EXPECT_EQ(RasDialA("", params, notifier, &h), ERROR_PORT_NOT_AVAILABLE);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(ras.lastDialParams()->szEntryName, "ISP");
}

TEST_F(RasAccessTest, FakeDialWithoutScriptConnects) {
  ras.addEntry({.name = "ISP"});
  // With auto-delivery, the whole default sequence reaches the notifier inside RasDialA.
  ras.setAutoDeliver(true);
  std::vector<RASCONNSTATE> states;
  RASDIALPARAMSA params;
  // The lower-case "isp" still finds "ISP", so entry names are matched without regard to case.
  params.szEntryName = "isp";
  HRASCONN h = 0;
  ASSERT_EQ(RasDialA(
                "", params, [&](unsigned, RASCONNSTATE s, DWORD) { states.push_back(s); }, &h),
            0u);
  EXPECT_EQ(states, std::vector<RASCONNSTATE>(std::begin(kRasDialSequence), std::end(kRasDialSequence)));
  EXPECT_EQ(GetActiveRasConnection(), h);
  ras.addTraffic(h, 0xFFFFFFF0u, 10, 1000);
  // The received counter is 32 bits: 0xFFFFFFF0 + 0x20 = 0x100000010, which wraps to 0x10. The two
  // spans of 1000 ms each give 2000.
  ras.addTraffic(h, 0x20, 10, 1000);  // 32-bit wrap
  RAS_STATS st;
  ASSERT_EQ(RasGetConnectionStatistics(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 0x10u);
  EXPECT_EQ(st.dwConnectDuration, 2000u);
  // Synchronous dial (no notifier) waits for the end.
  ras.scriptDial("ISP", {RASCS_OpenPort}, ERROR_NO_DIALTONE);
  // Without a notifier, the call runs the script to its end and returns the script's error
  // directly.
  EXPECT_EQ(RasDialA("", params, nullptr, &h), ERROR_NO_DIALTONE);
}

}  // namespace
}  // namespace tarrivo
