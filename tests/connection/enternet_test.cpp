// EnterNet (outside PPPoE client) discovery and the LAN-client identity.
#include "connection/enternet.h"

#include <string>

#include "connection/localnet.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace tarrivo {
namespace {

using namespace connection;

class EnterNetTest : public testing::TarrivoTest {
 protected:
  // EnterNet installed in <home>/EnterNet with the adapter registered.
  void install(const std::string& profiles) {
    const std::string dir = env.path("EnterNet");
    // The registered path has surrounding spaces and ends in "/app". The next test expects
    // installDir to be dir plus "/", so both the spaces and the "app" part are dropped.
    env.importRegistry(
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\EnterNet.exe]\n"
        "\"path\"=\" " +
        dir +
        "/app \"\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0000]\n"
        "\"ComponentId\"=\"ms_ndiswan\"\n\"NetCfgInstanceId\"=\"{WRONG}\"\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001]\n"
        "\"ComponentId\"=\"ntspppoe\"\n\"NetCfgInstanceId\"=\"{1234-ADAPTER}\"\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0002]\n"
        "\"ComponentId\"=\"ntspppoe\"\n\"NetCfgInstanceId\"=\"{LATER}\"\n");
    env.writeFile("EnterNet/bin/ntsp3oe2.inf",
                  "[Version]\r\nSignature=\"$Windows NT$\"\r\nClassGUID={4D36E972-E325-11CE-BFC1-08002BE10318}\r\n");
    env.writeFile("EnterNet/app/EnterNet.ini", profiles);
  }
};

TEST_F(EnterNetTest, NotInstalledMeansNoEntries) {
  // A profile file in the program directory's own "app" folder is not EnterNet's.
  env.writeFile("app/EnterNet.ini", "[00]\nSession=Stray\nUserName=x\n");
  TEnterNet net;
  EXPECT_FALSE(net.installed());
  EXPECT_EQ(net.installDir, "");
  EXPECT_EQ(net.adapterInstanceId, "");
  EXPECT_TRUE(net.connectionNames.empty());
  // The pointer form leaves its argument unchanged when no profile is found.
  std::string result = "as before";
  net.GetConnectedProfile(&result);
  EXPECT_EQ(result, "as before");
  EXPECT_EQ(net.GetAdapterIP(), "");
}

TEST_F(EnterNetTest, InstallDirectoryIsTheRegisteredPathWithoutApp) {
  install("");
  TEnterNet net;
  EXPECT_EQ(net.installDir, env.path("EnterNet") + "/");
  EXPECT_TRUE(net.installed());
  // Entry 0000 is skipped as not ntspppoe. Entry 0002 is also ntspppoe, but the first match is
  // kept.
  EXPECT_EQ(net.adapterInstanceId, "{1234-ADAPTER}");  // the first ntspppoe adapter
  EXPECT_EQ(net.programPath(), env.path("EnterNet/app/EnterNet.exe"));
}

TEST_F(EnterNetTest, ProfilesInSectionOrderSkippingThoseWithoutSession) {
  // The file order is 05 then 00, but the result is ordered by section number. Sections [03] (no
  // Session), [100] and [AB] are dropped.
  install(
      "[05]\nSession=Second\nUserName=bob\nConnectionStatus=1\n"
      "[00]\nSession=First\nUserName=alice\n"
      "[03]\nUserName=nobody\n"
      "[100]\nSession=Out of range\n"
      "[AB]\nSession=Not a number\n");
  TEnterNet net;
  EXPECT_EQ(net.connectionNames, (std::vector<std::string>{"First[@EnterNet]", "Second[@EnterNet]"}));
  EXPECT_EQ(net.accountNames, (std::vector<std::string>{"alice[@EnterNet]", "bob[@EnterNet]"}));
  EXPECT_EQ(net.profileSections, (std::vector<std::string>{"00", "05"}));
  // ConnectionStatus=1 and a missing status both count as not connected; only 0 counts as
  // connected, as the next test shows.
  EXPECT_EQ(net.GetConnectedProfile(), "");
}

TEST_F(EnterNetTest, TheLastConnectedProfileWinsAndTheFileIsReadAfresh) {
  install(
      "[00]\nSession=First\nUserName=a\nConnectionStatus=0\n[05]\nSession=Second\nUserName=b\nConnectionStatus=0\n");
  TEnterNet net;
  // Both sections have status 0, and the later section, 05, is the one returned.
  EXPECT_EQ(net.GetConnectedProfile(), "Second");
  // The file is rewritten after the object was built, and the result follows the new file, so it
  // is read on each call.
  env.writeFile("EnterNet/app/EnterNet.ini",
                "[00]\nSession=First\nUserName=a\nConnectionStatus=0\n[05]\nSession=Second\nUserName=b\n");
  std::string result = "stale";
  net.GetConnectedProfile(&result);
  EXPECT_EQ(result, "First");
}

TEST_F(EnterNetTest, AdapterAddressIsTheFirstOfItsList) {
  install("[00]\nSession=S\nUserName=u\n");
  TEnterNet net;
  EXPECT_EQ(net.GetAdapterIP(), "");  // no TCP/IP key yet
  platform::HKEY key = nullptr;
  ASSERT_EQ(
      platform::RegCreateKeyExA(platform::HKEY_LOCAL_MACHINE,
                                "SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters\\Interfaces\\{1234-ADAPTER}", &key),
      platform::ERROR_SUCCESS);
  // Each address ends with its own NUL and the literal adds a final one. sizeof multi is 9 + 9 + 1
  // = 19, which forms the double-NUL ending of REG_MULTI_SZ data.
  const char multi[] =
      "61.2.3.4\0"
      "10.0.0.1\0";
  ASSERT_EQ(platform::RegSetValueExA(key, "IPAddress", 7 /* REG_MULTI_SZ */, multi, sizeof multi), 0);
  platform::RegCloseKey(key);
  // The same object now finds the address, so the key is read on each call. The key name is built
  // from the adapter id found under ControlSet002.
  EXPECT_EQ(net.GetAdapterIP(), "61.2.3.4");
}

TEST_F(EnterNetTest, MissingInfFileLeavesNoAdapter) {
  install("");
  ::unlink(env.path("EnterNet/bin/ntsp3oe2.inf").c_str());
  TEnterNet net;
  // installed() follows the registered path alone. Without the .inf file, only the adapter lookup
  // comes up empty.
  EXPECT_TRUE(net.installed());
  EXPECT_EQ(net.adapterInstanceId, "");
}

TEST(LocalNetTest, ConnectionNameIsUserAtComputer) {
  testing::TestEnv env;
  // The fake clock is fixed at 10:00:02.
  platform::FakeClock clock(core::EncodeDateTime(2004, 3, 1, 10, 0, 2));
  platform::setClock(&clock);
  TLocalNet local;
  const std::string user = TLocalNet::GetUserName();
  const std::string computer = TLocalNet::GetComputerName();
  // Both names are kept to at most 20 characters.
  EXPECT_LE(user.size(), 20u);
  EXPECT_LE(computer.size(), 20u);
  EXPECT_EQ(local.accountNames, std::vector<std::string>{user});
  EXPECT_EQ(local.connectionNames, std::vector<std::string>{user + "[@" + computer + "]"});
  // 10 * 3600 - 2 = 35998 seconds, two seconds before the fake clock's time of 36002.
  EXPECT_EQ(core::TimeOfDaySeconds(local.startTime), 10 * 3600 - 2);
  EXPECT_EQ(TLocalNet::GetLocalIP(), core::GetLocalIPText());
  // Restores the clock so that later tests do not run on the fake one.
  platform::setClock(nullptr);
}

}  // namespace
}  // namespace tarrivo
