/*
 * Tests the network and start-up optimisation pages against the test environment's registry and
 * home folder. ComputeConnectionTuning turns an MTU and a line speed into a tuning, and ChosenMTU
 * picks the MTU from the ticked connection kinds. The fixture tests import kSystemKeys, apply or
 * save a set of ticks, then compare a full registry export with the kAllTicked or kNoneTicked9x
 * table and list the files added below the home folder. Later tests read choices back, save only
 * what changed against a loaded baseline, and check that failed writes are named.
 */
#include "core/formats/netoptimise.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "core/accounts/storedpassword.h"
#include "fixtures/testenv.h"
#include "platform/registry.h"
#include "unwritable_store.h"

namespace tarrivo::core {
namespace {

using NetOptimiseTest = tarrivo::testing::TarrivoTest;

// Each row's window is the line speed in bytes a second, rounded down to whole segments of MTU
// minus 40. At 33.6 kbit/s that is 33600 / 8 = 4200 bytes, and 4200 / 536 = 7.8, so the window is
// 7 × 536 = 3752. An MTU of 0 gives no tuning at all. A speed that does not parse gives window 0
// but keeps the other fields, and spaces around the speed are accepted.
TEST(ConnectionTuningTest, WindowIsWholeSegmentsOfASecondAtTheLineSpeed) {
  struct Row {
    int mtu;
    const char* speed;
    std::optional<ConnectionTuning> want;
  };
  // Further rows: 512 kbit/s at MTU 1492 is 64000 / 1452 = 44.07, so 44 × 1452 = 63888. 2000
  // kbit/s at MTU 1500 is 250000 / 1460 = 171.2, so 171 × 1460 = 249660. The fourth field is 128
  // in every row, and the exports show it as DefaultTTL dword:00000080.
  const Row rows[] = {
      {0, "512", std::nullopt},
      {576, "33.6", ConnectionTuning{576, 536, 3752, 128}},     // 7 segments
      {576, "56", ConnectionTuning{576, 536, 6968, 128}},       // 7000 bytes a second: 13 segments
      {576, "14.4", ConnectionTuning{576, 536, 1608, 128}},     // 1800 / 536 = 3.36
      {1492, "512", ConnectionTuning{1492, 1452, 63888, 128}},  // 44 segments
      {1492, "2000", ConnectionTuning{1492, 1452, 249744, 128}},
      {1500, "2000", ConnectionTuning{1500, 1460, 249660, 128}},
      {1500, "384", ConnectionTuning{1500, 1460, 46720, 128}},
      // A second's data exactly fills whole segments: no rounding loss.
      {1500, "11.68", ConnectionTuning{1500, 1460, 1460, 128}},
      {1500, " 768 ", ConnectionTuning{1500, 1460, 94900, 128}},
      // Not a number: no window.
      {1500, "fast", ConnectionTuning{1500, 1460, 0, 128}},
      {1500, "", ConnectionTuning{1500, 1460, 0, 128}},
  };
  // The streamed MTU and speed name the failing row, since the compared optionals alone do not
  // show which input produced them.
  for (const Row& r : rows) EXPECT_EQ(ComputeConnectionTuning(r.mtu, r.speed), r.want) << r.mtu << " " << r.speed;
}

// Each added kind lowers the MTU to its own value: 1500, then 1492, then 576. With nothing ticked
// the result is 0, which ComputeConnectionTuning turns into no tuning.
TEST(ConnectionTuningTest, TheSlowestChosenKindGivesTheMTU) {
  NetTicks t{};
  EXPECT_EQ(ChosenMTU(t), 0);
  t[8] = true;
  EXPECT_EQ(ChosenMTU(t), 1500);
  t[9] = true;
  EXPECT_EQ(ChosenMTU(t), 1492);
  t[10] = true;
  EXPECT_EQ(ChosenMTU(t), 576);
}

// The system keys the page opens (it creates only NetBT and Winlogon).
constexpr const char* kSystemKeys = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RemoteComputer\NameSpace\{2227A280-3AEA-1069-A2DE-08002B30309D}]
@="Printers"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RemoteComputer\NameSpace\{D6277990-4C6A-11CF-8D87-00AA0060F5BF}]
@="计划任务"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Ole]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\Explorer]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Browser\Parameters]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\NetworkProvider]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Providers]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{A1}]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{B2}]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver\parameters]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Dnscache\Parameters]

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\ICSharing\Settings\General]
"InternetMTU"="1400"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer]

[HKEY_CURRENT_USER\Control Panel\Desktop]

[HKEY_USERS\.DEFAULT\Control Panel\Desktop]

)";

// Everything ticked on XP (the log-on password in its stored form replaced).
constexpr const char* kAllTicked = R"REG(REGEDIT4

[HKEY_LOCAL_MACHINE]

[HKEY_LOCAL_MACHINE\SOFTWARE]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RemoteComputer]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RemoteComputer\NameSpace]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\Explorer]
"NoSaveSettings"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Ole]
"EnableRemoteConnect"="N"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon]
"EnableQuickReboot"="1"
"PowerdownAfterShutdown"="1"
"AutoAdminLogon"="1"
"DefaultDomainName"="WORK"
"DefaultUserName"="anna"
"DefaultPassword"="<stored password>"

[HKEY_LOCAL_MACHINE\SYSTEM]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Browser]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Browser\Parameters]
"MaintainServerList"="No"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{A1}]
"MaxMTU"=dword:000005d4
"MTU"=dword:000005d4
"EnablePMTUDiscovery"=dword:00000000
"EnablePMTUBHDetect"=dword:00000000
"DefaultTTL"=dword:00000080

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{B2}]
"MaxMTU"=dword:000005d4
"MTU"=dword:000005d4
"EnablePMTUDiscovery"=dword:00000000
"EnablePMTUBHDetect"=dword:00000000
"DefaultTTL"=dword:00000080

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver\parameters]
"Autodisconnect"=dword:00000005

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Dnscache]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Dnscache\Parameters]
"MaxCacheEntryTtlLimit"=dword:00000001
"NegativeCacheTime"=dword:00000000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\ICSharing]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\ICSharing\Settings]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\ICSharing\Settings\General]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\NetBT]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\NetBT\Parameters]
"WinsDownTimeout"=dword:00000000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager]
"GlobalFlag"=dword:20100000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management]
"ClearPageFileAtShutdown"=dword:00000001

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters]
"EnablePrefetcher"=dword:00000003

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\NetworkProvider]
"RestoreConnection"=dword:00000000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Providers]
"NetPopup"=dword:00000000

[HKEY_CURRENT_USER]

[HKEY_CURRENT_USER\Software]

[HKEY_CURRENT_USER\Software\Microsoft]

[HKEY_CURRENT_USER\Software\Microsoft\Windows]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings]
"MaxConnectionsPerServer"=dword:00000008
"MaxConnectionsPer1_0Server"=dword:00000008

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Policies]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer]
"NoSaveSettings"=dword:00000001

[HKEY_CURRENT_USER\Control Panel]

[HKEY_CURRENT_USER\Control Panel\Desktop]
"HungAppTimeout"="1000"
"AutoEndTasks"="1"

[HKEY_DYN_DATA]

[HKEY_USERS]

[HKEY_USERS\.DEFAULT]

[HKEY_USERS\.DEFAULT\Control Panel]

[HKEY_USERS\.DEFAULT\Control Panel\Desktop]
"HungAppTimeout"="1000"
"AutoEndTasks"="1"

)REG";

// Everything unticked on Windows 9x, the modem kind at 33.6 kbit/s.
constexpr const char* kNoneTicked9x = R"REG(REGEDIT4

[HKEY_LOCAL_MACHINE]

[HKEY_LOCAL_MACHINE\SOFTWARE]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RemoteComputer]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RemoteComputer\NameSpace]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RemoteComputer\NameSpace\{2227A280-3AEA-1069-A2DE-08002B30309D}]
@="Printers"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RemoteComputer\NameSpace\{D6277990-4C6A-11CF-8D87-00AA0060F5BF}]
@="计划任务"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\Explorer]
"NoSaveSettings"=dword:00000000

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Ole]
"EnableRemoteConnect"="Y"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon]
"DefaultUserName"="anna"
"EnableQuickReboot"="0"
"PowerdownAfterShutdown"="0"

[HKEY_LOCAL_MACHINE\SYSTEM]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Browser]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Browser\Parameters]
"MaintainServerList"="Yes"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{A1}]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{B2}]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver\parameters]
"Autodisconnect"=dword:0000000f

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Dnscache]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Dnscache\Parameters]
"MaxCacheEntryTtlLimit"=dword:00015180
"NegativeCacheTime"=dword:0000012c

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\ICSharing]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\ICSharing\Settings]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\ICSharing\Settings\General]
"InternetMTU"="1400"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Class]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Class\NetTrans]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Class\NetTrans\0000]
"MaxMTU"="576"
"IPMTU"="576"
"MaxMSS"="536"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\VxD]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\VxD\MSTCP]
"DefaultRcvWindow"=dword:00000ea8
"DefaultTTL"=dword:00000080
"PMTUBlackHoleDetect"=dword:00000000
"PMTUDiscovery"=dword:00000000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\VxD\MSTCP\Parameters]
"Tcp1323Opts"="3"
"SackOpts"="1"
"MaxDupAcks"=dword:00000003

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\NetBT]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\NetBT\Parameters]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager]
"GlobalFlag"=dword:00000000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management]
"ClearPageFileAtShutdown"=dword:00000000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters]
"EnablePrefetcher"=dword:00000000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\NetworkProvider]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print]

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Providers]
"NetPopup"=dword:00000001

[HKEY_CURRENT_USER]

[HKEY_CURRENT_USER\Software]

[HKEY_CURRENT_USER\Software\Microsoft]

[HKEY_CURRENT_USER\Software\Microsoft\Windows]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Policies]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer]
"NoSaveSettings"=dword:00000000

[HKEY_CURRENT_USER\Control Panel]

[HKEY_CURRENT_USER\Control Panel\Desktop]
"AutoEndTasks"="0"

[HKEY_DYN_DATA]

[HKEY_USERS]

[HKEY_USERS\.DEFAULT]

[HKEY_USERS\.DEFAULT\Control Panel]

[HKEY_USERS\.DEFAULT\Control Panel\Desktop]
"AutoEndTasks"="0"

)REG";

// The suite's lock folder (platform::lockDir) is no file of the system's.
std::set<std::string> filesBelow(const std::string& root) {
  std::set<std::string> names;
  // Directories are listed as well as files, with a trailing slash, so a newly created folder such
  // as drive_c/ counts as its own entry.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(e.path(), root).string();
    // rfind with position 0 matches only at the start, so this is a prefix test that skips the
    // lock folder and every path inside it.
    if (name.rfind(".locks", 0) == 0) continue;
    names.insert(name + (e.is_directory() ? "/" : ""));
  }
  return names;
}

// What appeared below `root` since `before` was listed.
std::set<std::string> addedBelow(const std::string& root, const std::set<std::string>& before) {
  const std::set<std::string> after = filesBelow(root);
  std::set<std::string> added;
  // set_difference needs both ranges sorted, which std::set provides. Only new names come out, so
  // a file that was removed, or rewritten in place, is not reported.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
  return added;
}

std::string exportAll() {
  std::string text, error;
  // EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's ASSERT macros cannot appear in a
  // function that returns a value. On failure the caller still gets whatever text holds.
  EXPECT_TRUE(platform::RegExportText("", &text, &error)) << error;
  return text;
}

// Everything ticked on XP with ADSL at 512 kbit/s, then everything unticked:
// the export holds exactly the values of the two tables, the boot file
// appears under the stand-in drive and nothing else is created.
TEST_F(NetOptimiseTest, ApplyingEveryChoiceWritesTheTablesValuesAndNothingElse) {
  env.importRegistry(kSystemKeys);
  // The listing is taken after the import, so only files created by the apply calls count as
  // added.
  const std::set<std::string> before = filesBelow(env.home());
  NetTicks net{};
  net.fill(true);
  // With only index 9 left among the connection kinds, ChosenMTU gives 1492. Both interfaces {A1}
  // and {B2} get it as MTU and MaxMTU dword:000005d4, with a tuning from the 512 speed.
  net[8] = net[10] = false;  // ADSL only
  StartupTicks startup{};
  startup.fill(true);
  // The spaces around domain and user are trimmed on writing, so the table holds "WORK" and
  // "anna".
  const AutoLogon logon{true, " WORK ", " anna ", "s3cret"};
  // Platform level 3 selects the XP column: boot.ini rather than msdos.sys, and values under
  // Tcpip\Parameters\Interfaces rather than under Class\NetTrans and VxD\MSTCP.
  ApplyStartupOptimisation(startup, 3);
  // This returns true while a connection kind is ticked. The test with no kind ticked expects
  // false.
  EXPECT_TRUE(ApplyNetOptimisation(net, logon, "512", 3));
  EXPECT_EQ(addedBelow(env.home(), before), (std::set<std::string>{"drive_c/", "drive_c/boot.ini"}));
  // With every start-up item ticked the boot file gets timeout=5. Unticking start-up index 5 in a
  // later test gives timeout=30.
  EXPECT_EQ(env.readFile("drive_c/boot.ini"), "[boot loader]\ntimeout=5\n");
  // The password is written in its encoded form, so the test encodes it the same way and looks for
  // it. ASSERT stops the test if it is absent, because replace at npos would throw out_of_range.
  // The match is then swapped for the "<stored password>" text that kAllTicked holds.
  const std::string password = EncodeStoredPassword("s3cret");
  std::string text = exportAll();
  const std::size_t at = text.find(password);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, password.size(), "<stored password>");
  EXPECT_EQ(text, kAllTicked);
  // On failure the whole export is printed so it can be laid beside the table.
  if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s", text.c_str());

  // Read back: every item with a load rule is ticked again; the connection
  // kinds never are, nor the boot items of the other platform.
  AutoLogon back;
  // Net items 3, 6, 9 to 11 and 14 read back unticked here. So the connection kind ticked at index
  // 9 (item 10) is not restored by loading.
  const NetTicks loaded = LoadNetOptimisation(&back);
  for (int item = 1; item <= kNetItemCount; ++item) {
    const bool want = item != 3 && item != 6 && (item < 9 || item > 11) && item != 14;
    EXPECT_EQ(loaded[static_cast<std::size_t>(item - 1)], want) << "net item " << item;
  }
  // The log-on loads enabled, with the names trimmed as written, but the password comes back empty
  // rather than decoded.
  EXPECT_TRUE(back.enabled);
  EXPECT_EQ(back.domain, "WORK");
  EXPECT_EQ(back.user, "anna");
  EXPECT_EQ(back.password, "");
  // On level 3, start-up items 5, 8 and 9 read back unticked, the same items everyLoadableItem
  // leaves out for a platform other than 1.
  const StartupTicks started = LoadStartupOptimisation(3);
  for (int item = 1; item <= kStartupItemCount; ++item)
    EXPECT_EQ(started[static_cast<std::size_t>(item - 1)], item != 5 && item != 8 && item != 9)
        << "startup item " << item;
}

// Everything unticked on Windows 9x with the modem at 33.6 kbit/s: the
// unticked values, the 9x tuning and msdos.sys, and log-on values removed.
TEST_F(NetOptimiseTest, UntickingEveryChoiceOnWindows9xWritesTheOtherColumn) {
  env.importRegistry(kSystemKeys);
  // This second import gives Winlogon log-on values for the apply to remove, and opens the
  // NetTrans\0000 and VxD\MSTCP\Parameters keys that the 9x column writes into. These keys are
  // spelled System here yet appear under SYSTEM in the export, so key names match regardless of
  // case.
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon]
"AutoAdminLogon"="1"
"DefaultPassword"="hex:8c"
"DefaultUserName"="anna"

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Class\NetTrans\0000]

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\VxD\MSTCP\Parameters]

)");
  const std::set<std::string> before = filesBelow(env.home());
  NetTicks net{};
  // Index 10 alone gives MTU 576. So the 9x table holds MaxMTU and IPMTU "576", MaxMSS "536", and
  // DefaultRcvWindow 0xea8 = 3752, the window of the 33.6 row.
  net[10] = true;  // the modem kind only
  // At level 1 with nothing ticked, the apply writes msdos.sys instead of boot.ini and sets
  // AutoEndTasks to "0" in both Desktop keys, with no HungAppTimeout.
  ApplyStartupOptimisation(StartupTicks{}, 1);
  // The log-on is disabled, so AutoAdminLogon and DefaultPassword disappear from Winlogon, while
  // DefaultUserName "anna" is left in place.
  EXPECT_TRUE(ApplyNetOptimisation(net, AutoLogon{false, "WORK", "anna", ""}, "33.6", 1));
  EXPECT_EQ(addedBelow(env.home(), before), (std::set<std::string>{"drive_c/", "drive_c/msdos.sys"}));
  EXPECT_EQ(env.readFile("drive_c/msdos.sys"), "[Options]\nBootWarn=0\nAutoScan=2\nBootMenu=1\n");
  const std::string text = exportAll();
  EXPECT_EQ(text, kNoneTicked9x);
  if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s", text.c_str());
}

TEST_F(NetOptimiseTest, WithoutAConnectionKindNoTuningIsWritten) {
  env.importRegistry(kSystemKeys);
  // With no connection kind the apply reports false, and neither interface key receives any value
  // containing MTU.
  EXPECT_FALSE(ApplyNetOptimisation(NetTicks{}, AutoLogon{}, "512", 3));
  std::string text, error;
  ASSERT_TRUE(platform::RegExportText(
      "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces", &text, &error));
  EXPECT_EQ(text.find("MTU"), std::string::npos);
  // No log-on change without both names.
  ASSERT_TRUE(
      platform::RegExportText("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", &text, &error));
  // The short HKLM form is accepted as an export path, and with no names given AutoAdminLogon is
  // never written.
  EXPECT_EQ(text.find("AutoAdminLogon"), std::string::npos);
}

// Every item that a stored value reads back as ticked on `platformLevel`,
// with the log-on as it loads (no password).
TNetOptions everyLoadableItem(int platformLevel, bool on) {
  TNetOptions o;
  // Uses the same load rules as the read-back above, leaving items 3, 6, 9 to 11 and 14 unset, so
  // a saved and reloaded set can compare equal.
  for (int item = 1; item <= kNetItemCount; ++item)
    o.net[static_cast<std::size_t>(item - 1)] = on && item != 3 && item != 6 && (item < 9 || item > 11) && item != 14;
  const bool win9x = platformLevel == 1;
  for (int item = 1; item <= kStartupItemCount; ++item) {
    // Level 1 drops start-up item 6, and every other level drops items 5, 8 and 9. With on set to
    // false every tick is cleared regardless.
    const bool otherPlatform = win9x ? item == 6 : item == 5 || item == 8 || item == 9;
    o.startup[static_cast<std::size_t>(item - 1)] = on && !otherPlatform;
  }
  // The password is empty because loading does not return it. The names have no spaces because
  // they load back trimmed.
  o.logon = {true, "WORK", "anna", "", true};
  return o;
}

TEST_F(NetOptimiseTest, OptionsSavedLoadBackTheSame) {
  const struct {
    const char* what;
    int platformLevel;
    TNetOptions options;
  } cases[] = {
      {"everything on XP", 3, everyLoadableItem(3, true)},
      {"everything on Windows 9x", 1, everyLoadableItem(1, true)},
  };
  for (const auto& c : cases) {
    // kSystemKeys is imported again before each case, so the 9x case does not start from keys left
    // only by the XP case.
    env.importRegistry(kSystemKeys);
    const TSaveStatus status = SaveNetOptions(c.options, c.platformLevel);
    // describe() is streamed so that a failed save shows which values could not be written.
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.describe();
    // The round trip must hold for every field, log-on included, at the level the options were
    // saved with.
    EXPECT_EQ(LoadNetOptions(c.platformLevel), c.options) << c.what;
  }
}

TEST_F(NetOptimiseTest, OptionsAgainstWhatWasLoadedApplyOnlyTheChangedPart) {
  env.importRegistry(kSystemKeys);
  // The baseline is what loading returns after a full save, not the options that were passed in.
  ASSERT_TRUE(SaveNetOptions(everyLoadableItem(3, true), 3).ok());
  const TNetOptions loaded = LoadNetOptions(3);
  // boot.ini is removed, then the unchanged options are saved against the baseline. It must not
  // come back, which shows unchanged items are not rewritten.
  std::filesystem::remove(env.path("drive_c/boot.ini"));
  ASSERT_TRUE(SaveNetOptions(loaded, 3, &loaded).ok());
  EXPECT_FALSE(env.exists("drive_c/boot.ini"));
  TNetOptions edited = loaded;
  // Index 5 is start-up item 6. Changing it alone makes the save rewrite boot.ini, now with
  // timeout=30 instead of 5.
  edited.startup[5] = false;  // the boot menu's long wait
  ASSERT_TRUE(SaveNetOptions(edited, 3, &loaded).ok());
  EXPECT_EQ(env.readFile("drive_c/boot.ini"), "[boot loader]\ntimeout=30\n");
  // Loading after this partial save returns the edited set, so the changed part was stored in
  // full.
  EXPECT_EQ(LoadNetOptions(3), edited);
}

TEST_F(NetOptimiseTest, EveryOptionThatCouldNotBeWrittenIsNamed) {
  // A plain file takes the name drive_c, so the boot file cannot be created beneath it.
  env.writeFile("drive_c", "a file where the stand-in drive goes");
  TSaveStatus status;
  {
    // The store is unwritable only within this block. describe() is read after the guard has gone
    // out of scope.
    tarrivo::testing::UnwritableStore broken(env.home());
    status = SaveNetOptions(everyLoadableItem(3, true), 3);
  }
  const std::string what = status.describe();
  // Each failed registry write must be named by its last key and value name, and the boot file's
  // by file and entry. Every part in this list has to appear in the description.
  for (const char* part : {"NetBT\\Parameters\\WinsDownTimeout", "Winlogon\\AutoAdminLogon",
                           "Winlogon\\DefaultUserName", "Winlogon\\DefaultPassword", "boot.ini\\timeout"})
    EXPECT_NE(what.find(part), std::string::npos) << part << " in\n" << what;
}

}  // namespace
}  // namespace tarrivo::core
