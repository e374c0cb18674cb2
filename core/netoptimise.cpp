/*
 * Applies and reads back two sets of numbered tick-box tweaks, network and start-up, as system
 * registry values and as INI-style entries in msdos.sys or boot.ini. The Apply functions walk
 * their ticks in item order and write each item's values, mostly deleting or resetting them when
 * the item is unticked. The Load functions read the same values back into ticks, so an item
 * round-trips only where its Load test matches what Apply writes. A platform level from the caller
 * (1 for 9x, 2, 3 or higher) picks which value set is used. Connection tuning is worked out from
 * the ticked MTU item and a speed text, then written by writeTuning.
 */
#include "core/netoptimise.h"

#include <cstdlib>

#include "core/pub.h"
#include "core/storedpassword.h"
#include "core/winreg.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::HKEY_USERS;

// --- The keys and values written (system values, not the suite's own).
constexpr std::string_view kNameSpace =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RemoteComputer\\NameSpace";
constexpr std::string_view kPrintersGuid = "{2227A280-3AEA-1069-A2DE-08002B30309D}";
constexpr std::string_view kTasksGuid = "{D6277990-4C6A-11CF-8D87-00AA0060F5BF}";
constexpr std::string_view kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::string_view kBrowserParameters = "SYSTEM\\CurrentControlSet\\Services\\Browser\\Parameters";
constexpr std::string_view kNetBTParameters = "SYSTEM\\CurrentControlSet\\Services\\NetBT\\Parameters";
constexpr std::string_view kWinlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr std::string_view kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr std::string_view kNetworkProvider = "SYSTEM\\CurrentControlSet\\Control\\NetworkProvider";
constexpr std::string_view kNetTrans = "System\\CurrentControlSet\\Services\\Class\\NetTrans\\0000\\";
constexpr std::string_view kMstcp = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
constexpr std::string_view kMstcpParameters = "System\\CurrentControlSet\\Services\\VXD\\MSTCP\\Parameters";
constexpr std::string_view kTcpipParameters = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\";
constexpr std::string_view kTcpipInterfaces = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
constexpr std::string_view kLanmanParameters = "SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\parameters";
constexpr std::string_view kPrintProviders = "SYSTEM\\CurrentControlSet\\Control\\Print\\Providers";
constexpr std::string_view kIcsGeneral = "System\\CurrentControlSet\\Services\\ICSharing\\Settings\\General";
constexpr std::string_view kDnscacheParameters = "SYSTEM\\CurrentControlSet\\Services\\Dnscache\\Parameters";
constexpr std::string_view kDesktop = "Control Panel\\Desktop";
constexpr std::string_view kDefaultDesktop = ".DEFAULT\\Control Panel\\Desktop";
constexpr std::string_view kPrefetch =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters";
constexpr std::string_view kMemoryManagement =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
constexpr std::string_view kExplorerPolicies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr std::string_view kOle = "SOFTWARE\\Microsoft\\Ole";
// Boot files of the system drive, and the stand-in drive's folder.
constexpr std::string_view kMsdosSys = "msdos.sys";
constexpr std::string_view kBootIni = "boot.ini";
constexpr std::string_view kDriveFolder = "drive_c";
// When this variable is set and non-empty, SystemDriveRoot uses it in place of the program
// directory's drive_c folder.
constexpr const char* kDriveEnv = "TARRIVO_SYSTEMDRIVE";

constexpr int kGlobalFlagNoOs2 = 0x20100000;
// Platform levels: writeTuning treats any level above kNT5 as kNT5. The start-up functions treat
// every level other than kWindows9x as NT, so those levels use boot.ini.
constexpr int kWindows9x = 1;
constexpr int kNT4 = 2;
constexpr int kNT5 = 3;

// Items are numbered from 1, as in the texts, so item must be 1 to the array's size; item 0 would
// index past the end.
bool ticked(const NetTicks& t, int item) { return t[static_cast<std::size_t>(item - 1)]; }
bool ticked(const StartupTicks& t, int item) { return t[static_cast<std::size_t>(item - 1)]; }

void setDword(const RegKey& k, std::string_view name, int value) { k.setInteger(name, value); }
void deleteValue(const RegKey& k, std::string_view name) {
  // A key that could not be opened is skipped, so deleting from a missing key does nothing.
  if (k.isOpen()) platform::RegDeleteValueA(k.handle(), name);
}

// Ticked: the name-space entry goes; unticked: it comes back with its caption.
void nameSpaceEntry(const RegKey& nameSpace, std::string_view guid, bool remove, std::string_view caption) {
  if (!nameSpace.isOpen()) return;
  if (remove) {
    platform::RegDeleteKeyA(nameSpace.handle(), guid);
  } else {
    // Sets the entry's unnamed (default) value to the caption.
    const RegKey entry(nameSpace.handle(), guid, true);
    entry.setText("", caption);
  }
}

// A parent that did not open counts as absent, so Load reads items 1 and 2 as ticked when the
// NameSpace key is missing.
bool subKeyAbsent(const RegKey& parent, std::string_view sub) {
  return !parent.isOpen() || !RegKey(parent.handle(), sub).isOpen();
}

void writeTuning(const ConnectionTuning& t, int platformLevel) {
  const std::string mtu = std::to_string(t.mtu);
  // 9x keeps MTU and MSS as text values and is the only platform that uses the computed receive
  // window.
  if (platformLevel == kWindows9x) {
    const RegKey trans(HKEY_LOCAL_MACHINE, kNetTrans);
    trans.setText("MaxMTU", mtu);
    trans.setText("IPMTU", mtu);
    trans.setText("MaxMSS", std::to_string(t.mss));
    const RegKey tcp(HKEY_LOCAL_MACHINE, kMstcp);
    setDword(tcp, "DefaultRcvWindow", t.rwin);
    setDword(tcp, "DefaultTTL", t.ttl);
    setDword(tcp, "PMTUBlackHoleDetect", 0);
    setDword(tcp, "PMTUDiscovery", 0);
    const RegKey params(HKEY_LOCAL_MACHINE, kMstcpParameters);
    params.setText("Tcp1323Opts", "3");
    params.setText("SackOpts", "1");
    setDword(params, "MaxDupAcks", 3);
    return;
  }
  auto interfaceValues = [&](const RegKey& k) {
    setDword(k, "MaxMTU", t.mtu);
    setDword(k, "MTU", t.mtu);
    setDword(k, "EnablePMTUDiscovery", 0);
    setDword(k, "EnablePMTUBHDetect", 0);
  };
  // NT4 writes a fixed TcpWindowSize of 32767 rather than t.rwin.
  if (platformLevel == kNT4) {
    const RegKey k(HKEY_LOCAL_MACHINE, kTcpipParameters);
    interfaceValues(k);
    setDword(k, "TcpWindowSize", 32767);
    setDword(k, "DefaultTTL", t.ttl);
  } else if (platformLevel >= kNT5) {
    const RegKey interfaces(HKEY_LOCAL_MACHINE, kTcpipInterfaces);
    if (!interfaces.isOpen()) return;
    for (const std::string& name : platform::RegListSubKeys(interfaces.handle())) {
      const RegKey k(interfaces.handle(), name);
      interfaceValues(k);
      setDword(k, "DefaultTTL", t.ttl);
    }
  }
}

void bootValue(std::string_view file, std::string_view section, std::string_view key, int value) {
  const std::string root = SystemDriveRoot();
  // The folder holding the boot files is made first. If it cannot be made, the value is not
  // written.
  if (!platform::makeDirectories(root)) return;
  platform::WritePrivateProfileStringA(section, key, std::to_string(value), SystemDrivePath(file));
}

int bootInt(std::string_view file, std::string_view section, std::string_view key, int def) {
  // Returns def when the file, section or key is missing.
  return platform::GetPrivateProfileIntA(section, key, def, SystemDrivePath(file));
}

}  // namespace

// The "-" entries are separators at items 3 and 6, and Apply and Load never read those two
// positions.
const std::array<const char*, kNetItemCount> kNetItemTexts = {
    "1.加快网上邻居（局域网）浏览速度",
    "2.提高IE的下载速度",
    "-",
    "4.取消主控浏览器资格",
    "5.加快笔记本电脑启动时的联网登录速度（该选项不适用于台式机）",
    "-",
    "7.禁用OS/2子系统以获取最佳性能",
    "8.开机登录后与网上邻居建立虚拟连接以提高启动速度",
    "9.优化Cable MODEM/DSL上网速度",
    "10.优化ADSL(PPPOE方式)上网速度",
    "11.优化普通MODEM拨号上网速度",
    "12.断开闲置的局域网连接",
    "13.关闭对局域网用户的打印通告以避免网络带宽的浪费",
    "14.优化共享连接(ICS)与宽带速度[仅适用于win98]",
    "15.优化系统对DNS查询的响应时间",
};

const std::array<const char*, kStartupItemCount> kStartupItemTexts = {
    "1. 优化关闭已无响应程序的等候时间",
    "2. 自动中止已无响应的程序",
    "3. 按下Shift + Ctrl + Alt + Delete快速重启WindowsNT/2000",
    "4. 控制WindowsXP预读服务以优化性能",
    "5. 取消Windows 95/98/Me安全模式警告并跳过启动菜单",
    "6. 优化Windows NT/2000/XP的启动菜单停留时间",
    "7. 禁止Windows在开机时恢复上次关机时的桌面状态",
    "8. 禁止Windows95/98/Me开机时自动运行磁盘检查程序(ScanDisk)",
    "9. 禁止Windows95/98/Me开机显示启动菜单",
    "10. 当Windows NT/2000/Xp关机时自动清空临时交换文件以优化性能",
    "11. 当WindowsNT/2000/Xp关机时自动关闭电脑电源",
    "12. 禁止开机时自动启动MODEM连接网络",
};

// Item 11 wins over 10, and 10 over 9. With none of them ticked, 0 comes back, which makes
// ComputeConnectionTuning return nothing.
int ChosenMTU(const NetTicks& ticks) {
  if (ticked(ticks, 11)) return 576;
  if (ticked(ticks, 10)) return 1492;
  if (ticked(ticks, 9)) return 1500;
  return 0;
}

std::optional<ConnectionTuning> ComputeConnectionTuning(int mtu, std::string_view speedKbit) {
  // An MTU of 40 or less would leave no room for a segment (mss = mtu - 40), so no tuning is
  // given.
  if (mtu <= 40) return std::nullopt;
  // The speed in bit/s, from the decimal text, exactly: "33.6" is 33600.
  long long bits = 0;
  long long scale = 1000;
  bool point = false;
  bool digits = false;
  const std::string text = Trim(speedKbit);
  // Whole digits count thousands. Fraction digits fill hundreds, tens and units, so any fourth
  // fraction digit is dropped. For "33.6", the 33 gives 33000 and the 6 adds 600, making 33600.
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        bits = bits * 10 + (c - '0') * 1000;
      } else if (scale > 1) {
        scale /= 10;
        bits += (c - '0') * scale;
      }
      // Accumulation stops past 10^12 bit/s, which keeps the sum far from overflowing.
      if (bits > 1'000'000'000'000LL) break;
    } else {
      // Any other character, such as a sign, an inner space or a second point, makes the speed 0.
      bits = 0;
      break;
    }
  }
  if (!digits) bits = 0;
  ConnectionTuning t;
  t.mtu = mtu;
  t.mss = mtu - 40;
  // The window is the whole number of segments the link carries in one second of bytes. With mtu
  // 1500 (mss 1460) and "512": 512000 / 11680 = 43 segments, so rwin = 43 * 1460 = 62780. The
  // result is capped at the largest multiple of mss that fits an int.
  const long long segments = bits / (8LL * t.mss);
  t.rwin = static_cast<int>(std::min<long long>(segments * t.mss, 0x7fffffffLL / t.mss * t.mss));
  return t;
}

// Returns true only when tuning was written, which needs one of items 9 to 11 and an MTU above 40.
// A speed of 0 still gives tuning, with rwin 0.
bool ApplyNetOptimisation(const NetTicks& ticks, const AutoLogon& logon, std::string_view speedKbit,
                          int platformLevel) {
  // Items 1, 2, 4, 5.
  {
    const RegKey nameSpace(HKEY_LOCAL_MACHINE, kNameSpace);
    nameSpaceEntry(nameSpace, kPrintersGuid, ticked(ticks, 1), "Printers");
    // Item 2 both removes the Tasks name-space entry and raises the per-server connection counts.
    nameSpaceEntry(nameSpace, kTasksGuid, ticked(ticks, 2), "计划任务");
    const RegKey inet(HKEY_CURRENT_USER, kInternetSettings);
    if (ticked(ticks, 2)) {
      setDword(inet, "MaxConnectionsPerServer", 8);
      setDword(inet, "MaxConnectionsPer1_0Server", 8);
    } else {
      deleteValue(inet, "MaxConnectionsPerServer");
      deleteValue(inet, "MaxConnectionsPer1_0Server");
    }
    RegKey(HKEY_LOCAL_MACHINE, kBrowserParameters).setText("MaintainServerList", ticked(ticks, 4) ? "No" : "Yes");
    const RegKey netbt(HKEY_LOCAL_MACHINE, kNetBTParameters, true);
    if (ticked(ticks, 5))
      setDword(netbt, "WinsDownTimeout", 0);
    else
      deleteValue(netbt, "WinsDownTimeout");
  }
  // Automatic log-on.
  const std::string domain = Trim(logon.domain);
  const std::string user = Trim(logon.user);
  // The Winlogon values are touched only when both domain and user are non-empty after trimming;
  // otherwise log-on settings stay as they are.
  if (!domain.empty() && !user.empty()) {
    const RegKey winlogon(HKEY_LOCAL_MACHINE, kWinlogon, true);
    if (logon.enabled) {
      winlogon.setText("AutoAdminLogon", "1");
      winlogon.setText("DefaultDomainName", domain);
      winlogon.setText("DefaultUserName", user);
      // Kept in the suite's stored-password form, never as clear text.
      if (logon.passwordGiven) winlogon.setText("DefaultPassword", EncodeStoredPassword(logon.password));
    } else {
      // Turning log-on off keeps the stored domain and user names.
      deleteValue(winlogon, "AutoAdminLogon");
      deleteValue(winlogon, "DefaultPassword");
    }
  }
  // Items 7, 8.
  setDword(RegKey(HKEY_LOCAL_MACHINE, kSessionManager), "GlobalFlag", ticked(ticks, 7) ? kGlobalFlagNoOs2 : 0);
  {
    const RegKey provider(HKEY_LOCAL_MACHINE, kNetworkProvider);
    if (ticked(ticks, 8))
      setDword(provider, "RestoreConnection", 0);
    else
      deleteValue(provider, "RestoreConnection");
  }
  // Connection tuning.
  const std::optional<ConnectionTuning> tuning = ComputeConnectionTuning(ChosenMTU(ticks), speedKbit);
  if (tuning) writeTuning(*tuning, platformLevel);
  // Items 12-15.
  setDword(RegKey(HKEY_LOCAL_MACHINE, kLanmanParameters), "Autodisconnect", ticked(ticks, 12) ? 5 : 15);
  setDword(RegKey(HKEY_LOCAL_MACHINE, kPrintProviders), "NetPopup", ticked(ticks, 13) ? 0 : 1);
  // Unticked does nothing here, so Load never reads item 14 back.
  if (ticked(ticks, 14)) deleteValue(RegKey(HKEY_LOCAL_MACHINE, kIcsGeneral), "InternetMTU");
  {
    const RegKey dns(HKEY_LOCAL_MACHINE, kDnscacheParameters);
    // Load treats only MaxCacheEntryTtlLimit == 1 as ticked.
    setDword(dns, "MaxCacheEntryTtlLimit", ticked(ticks, 15) ? 1 : 86400);
    setDword(dns, "NegativeCacheTime", ticked(ticks, 15) ? 0 : 300);
  }
  return tuning.has_value();
}

void ApplyStartupOptimisation(const StartupTicks& ticks, int platformLevel) {
  const bool win9x = platformLevel == kWindows9x;
  const RegKey desktop(HKEY_CURRENT_USER, kDesktop);
  const RegKey defaultDesktop(HKEY_USERS, kDefaultDesktop);
  // Both the current user's desktop and the default profile's desktop are written, but Load reads
  // only the current user's.
  for (const RegKey* k : {&desktop, &defaultDesktop}) {
    if (ticked(ticks, 1))
      k->setText("HungAppTimeout", "1000");
    else
      deleteValue(*k, "HungAppTimeout");
    k->setText("AutoEndTasks", ticked(ticks, 2) ? "1" : "0");
  }
  const RegKey winlogon(HKEY_LOCAL_MACHINE, kWinlogon);
  winlogon.setText("EnableQuickReboot", ticked(ticks, 3) ? "1" : "0");
  setDword(RegKey(HKEY_LOCAL_MACHINE, kPrefetch), "EnablePrefetcher", ticked(ticks, 4) ? 3 : 0);
  // On 9x, item 5 goes to msdos.sys BootWarn. On any other level, item 6 sets the boot.ini timeout
  // to 5 or 30 seconds.
  if (win9x)
    bootValue(kMsdosSys, "Options", "BootWarn", ticked(ticks, 5) ? 1 : 0);
  else
    bootValue(kBootIni, "boot loader", "timeout", ticked(ticks, 6) ? 5 : 30);
  setDword(RegKey(HKEY_CURRENT_USER, kExplorerPolicies), "NoSaveSettings", ticked(ticks, 7) ? 1 : 0);
  // Item 7 is written for both the user and the machine. Load lets the machine value override when
  // that key opens.
  setDword(RegKey(HKEY_LOCAL_MACHINE, kExplorerPolicies), "NoSaveSettings", ticked(ticks, 7) ? 1 : 0);
  // Items 8 and 9 exist only on 9x; ticked writes 0 and unticked restores 2 and 1.
  if (win9x) {
    bootValue(kMsdosSys, "Options", "AutoScan", ticked(ticks, 8) ? 0 : 2);
    bootValue(kMsdosSys, "Options", "BootMenu", ticked(ticks, 9) ? 0 : 1);
  }
  setDword(RegKey(HKEY_LOCAL_MACHINE, kMemoryManagement), "ClearPageFileAtShutdown", ticked(ticks, 10) ? 1 : 0);
  winlogon.setText("PowerdownAfterShutdown", ticked(ticks, 11) ? "1" : "0");
  RegKey(HKEY_LOCAL_MACHINE, kOle).setText("EnableRemoteConnect", ticked(ticks, 12) ? "N" : "Y");
}

// Items 9, 10, 11 and 14 are never read back and always load unticked. A null logon skips the
// log-on fields.
NetTicks LoadNetOptimisation(AutoLogon* logon) {
  NetTicks t{};
  auto set = [&t](int item, bool on) { t[static_cast<std::size_t>(item - 1)] = on; };
  const RegKey nameSpace(HKEY_LOCAL_MACHINE, kNameSpace);
  set(1, subKeyAbsent(nameSpace, kPrintersGuid));
  set(2, subKeyAbsent(nameSpace, kTasksGuid));
  const RegKey inet(HKEY_CURRENT_USER, kInternetSettings);
  // When the Internet Settings key opens, its connection count overrides the Tasks test for item
  // 2.
  if (inet.isOpen()) set(2, inet.integer("MaxConnectionsPerServer", 0) != 0);
  set(4, platform::uppered(RegKey(HKEY_LOCAL_MACHINE, kBrowserParameters).text("MaintainServerList", "YES")) == "NO");
  set(5, RegKey(HKEY_LOCAL_MACHINE, kNetBTParameters).integer("WinsDownTimeout", 1) == 0);
  set(7, RegKey(HKEY_LOCAL_MACHINE, kSessionManager).integer("GlobalFlag", 0) == kGlobalFlagNoOs2);
  set(8, RegKey(HKEY_LOCAL_MACHINE, kNetworkProvider).integer("RestoreConnection", 1) == 0);
  set(12, RegKey(HKEY_LOCAL_MACHINE, kLanmanParameters).integer("Autodisconnect", 15) < 15);
  set(13, RegKey(HKEY_LOCAL_MACHINE, kPrintProviders).integer("NetPopup", 1) == 0);
  set(15, RegKey(HKEY_LOCAL_MACHINE, kDnscacheParameters).integer("MaxCacheEntryTtlLimit", 555) == 1);
  if (logon) {
    const RegKey winlogon(HKEY_LOCAL_MACHINE, kWinlogon);
    logon->enabled = winlogon.text("AutoAdminLogon", "0") == "1";
    logon->domain = winlogon.text("DefaultDomainName");
    logon->user = winlogon.text("DefaultUserName");
    // The password is never read back: the field is cleared, and passwordGiven is left as it was.
    logon->password.clear();
  }
  return t;
}

// Items 5, 8 and 9 can read as ticked only on 9x, and item 6 only on other levels, matching what
// Apply writes.
StartupTicks LoadStartupOptimisation(int platformLevel) {
  StartupTicks t{};
  auto set = [&t](int item, bool on) { t[static_cast<std::size_t>(item - 1)] = on; };
  const bool win9x = platformLevel == kWindows9x;
  const RegKey desktop(HKEY_CURRENT_USER, kDesktop);
  set(1, desktop.text("HungAppTimeout", "0") == "1000");
  set(2, desktop.text("AutoEndTasks", "0") == "1");
  const RegKey winlogon(HKEY_LOCAL_MACHINE, kWinlogon);
  set(3, winlogon.text("EnableQuickReboot", "0") == "1");
  set(4, RegKey(HKEY_LOCAL_MACHINE, kPrefetch).integer("EnablePrefetcher", 0) == 3);
  set(5, win9x && bootInt(kMsdosSys, "Options", "BootWarn", 0) == 1);
  set(6, !win9x && bootInt(kBootIni, "boot loader", "timeout", 30) == 5);
  set(7, RegKey(HKEY_CURRENT_USER, kExplorerPolicies).integer("NoSaveSettings", 0) == 1);
  const RegKey machinePolicies(HKEY_LOCAL_MACHINE, kExplorerPolicies);
  if (machinePolicies.isOpen()) set(7, machinePolicies.integer("NoSaveSettings", 0) == 1);
  set(8, win9x && bootInt(kMsdosSys, "Options", "AutoScan", 2) == 0);
  set(9, win9x && bootInt(kMsdosSys, "Options", "BootMenu", 1) == 0);
  set(10, RegKey(HKEY_LOCAL_MACHINE, kMemoryManagement).integer("ClearPageFileAtShutdown", 0) == 1);
  set(11, winlogon.text("PowerdownAfterShutdown", "0") == "1");
  set(12, RegKey(HKEY_LOCAL_MACHINE, kOle).text("EnableRemoteConnect", "Y") == "N");
  return t;
}

std::string SystemDriveRoot() {
  const char* env = std::getenv(kDriveEnv);
  // A non-empty environment value is used as the root exactly as given.
  if (env != nullptr && *env != '\0') return env;
  return platform::joinPath(platform::programDir(), kDriveFolder);
}

std::string SystemDrivePath(std::string_view fileName) { return platform::joinPath(SystemDriveRoot(), fileName); }

}  // namespace tarrivo::core
