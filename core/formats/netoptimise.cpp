/*
 * Turns the ticks of the network and start-up option pages into registry values and boot-file
 * entries, and reads those values back into ticks. The Apply functions route every change through
 * Writer, which notes each failed write in a TSaveStatus and goes on, so one failing key does not
 * stop the others. Connection tuning is derived from the MTU the ticks choose and a speed text,
 * then written under the keys of the given platform level. SaveNetOptions compares against what
 * LoadNetOptions returned and applies only the page whose values changed.
 */
#include "core/formats/netoptimise.h"

#include <cstdlib>

#include "core/accounts/storedpassword.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

namespace settings = core::settings;
using settings::OpenKey;
using settings::Read;
using settings::Write;

// The name-space entries of items 1 and 2 (sub-keys of netnamespace).
constexpr std::string_view kPrintersGuid = "{2227A280-3AEA-1069-A2DE-08002B30309D}";
constexpr std::string_view kTasksGuid = "{D6277990-4C6A-11CF-8D87-00AA0060F5BF}";
// Boot files of the system drive, and the stand-in drive's folder.
constexpr std::string_view kMsdosSys = "msdos.sys";
constexpr std::string_view kBootIni = "boot.ini";
constexpr std::string_view kDriveFolder = "drive_c";
// When set and non-empty, this environment variable replaces the drive folder below the program
// directory as the root for msdos.sys and boot.ini.
constexpr const char* kDriveEnv = "TARRIVO_SYSTEMDRIVE";

constexpr int kGlobalFlagNoOs2 = 0x20100000;
// Levels 1 and 2 select their own key sets in writeTuning, any level of 3 or more uses the
// per-interface keys, and every level other than 1 takes the boot.ini branch of the start-up
// options.
constexpr int kWindows9x = 1;
constexpr int kNT4 = 2;
constexpr int kNT5 = 3;

// Items are numbered from 1 as in the item texts, so item n sits at index n - 1.
bool ticked(const NetTicks& t, int item) { return t[static_cast<std::size_t>(item - 1)]; }
bool ticked(const StartupTicks& t, int item) { return t[static_cast<std::size_t>(item - 1)]; }

// Applies values and notes each write that failed. A key this system does
// not have is left alone (only NetBT, Winlogon and the name-space entries are
// created), so no write is tried there and none is noted.
class Writer {
 public:
  explicit Writer(TSaveStatus& status) : status_(status) {}

  template <typename S, typename V>
  void put(const RegKey& k, const S& s, const V& value, settings::Parts keyParts = {}, bool created = false) {
    // A key asked to be created that still failed to open is noted as kListNotWritten instead of
    // being skipped.
    if (!k.isOpen() && !created) return;
    status_.note(k.isOpen() ? Write(k, s, value) : kListNotWritten, k, *s.key, s.name, keyParts);
  }
  // A value already absent is no failure.
  void remove(const RegKey& k, const settings::Setting& value) {
    if (!k.isOpen()) return;
    const LONG rc = platform::RegDeleteValueA(k.handle(), settings::ValueName(value));
    // Every other code, success included, is passed to note.
    if (rc != platform::ERROR_FILE_NOT_FOUND) status_.note(rc, k, *value.key, value.name);
  }
  void removeKey(const RegKey& parent, const settings::SettingKey& where, std::string_view subKey) {
    // The parent is not checked for being open here; nameSpaceEntry checks it before calling.
    const LONG rc = platform::RegDeleteKeyA(parent.handle(), subKey);
    if (rc != platform::ERROR_FILE_NOT_FOUND) status_.note(rc, parent, where, subKey);
  }
  // A value of a boot file below the stand-in drive.
  void boot(std::string_view file, std::string_view section, std::string_view key, int value) {
    const std::string path = SystemDrivePath(file);
    // The drive root is created first so that a fresh folder can take the boot file; either step
    // failing is noted against the file's path and key.
    const bool written = platform::makeDirectories(SystemDriveRoot()) &&
                         platform::WritePrivateProfileStringA(section, key, std::to_string(value), path);
    if (!written) status_.failed.push_back({path, std::string(key), kListNotWritten});
  }

 private:
  TSaveStatus& status_;
};

// Ticked: the name-space entry goes; unticked: it comes back with its caption.
void nameSpaceEntry(Writer& w, const RegKey& nameSpace, std::string_view guid, bool remove, std::string_view caption) {
  // Without the name-space key neither removal nor restoration is tried.
  if (!nameSpace.isOpen()) return;
  if (remove) {
    w.removeKey(nameSpace, settings::netnamespace::key, guid);
  } else {
    // The entry key is opened with creation so that unticking restores an entry removed earlier.
    w.put(OpenKey(settings::netnamespaceentry::key, {guid}, true), settings::netnamespaceentry::caption, caption,
          {guid}, true);
  }
}

bool entryAbsent(const RegKey& nameSpace, std::string_view guid) {
  // A missing name-space key also counts as an absent entry, so the item reads as ticked.
  return !nameSpace.isOpen() || !OpenKey(settings::netnamespaceentry::key, {guid}).isOpen();
}

void writeTuning(Writer& w, const ConnectionTuning& t, int platformLevel) {
  // The 9x keys take MTU and MSS as text, while the NT branches write the same numbers as
  // integers.
  const std::string mtu = std::to_string(t.mtu);
  if (platformLevel == kWindows9x) {
    namespace nt = settings::nettrans9x;
    const RegKey trans = OpenKey(nt::key);
    w.put(trans, nt::MaxMTU, mtu);
    w.put(trans, nt::IPMTU, mtu);
    w.put(trans, nt::MaxMSS, std::to_string(t.mss));
    namespace tcp = settings::mstcp9x;
    const RegKey mstcp = OpenKey(tcp::key);
    w.put(mstcp, tcp::DefaultRcvWindow, t.rwin);
    w.put(mstcp, tcp::DefaultTTL, t.ttl);
    w.put(mstcp, tcp::PMTUBlackHoleDetect, 0);
    w.put(mstcp, tcp::PMTUDiscovery, 0);
    namespace par = settings::mstcpparams9x;
    const RegKey params = OpenKey(par::key);
    w.put(params, par::Tcp1323Opts, "3");
    w.put(params, par::SackOpts, "1");
    w.put(params, par::MaxDupAcks, 3);
    return;
  }
  if (platformLevel == kNT4) {
    namespace nt4 = settings::tcpipnt4;
    const RegKey k = OpenKey(nt4::key);
    w.put(k, nt4::MaxMTU, t.mtu);
    w.put(k, nt4::MTU, t.mtu);
    w.put(k, nt4::EnablePMTUDiscovery, 0);
    w.put(k, nt4::EnablePMTUBHDetect, 0);
    w.put(k, nt4::TcpWindowSize, 32767);
    w.put(k, nt4::DefaultTTL, t.ttl);
  } else if (platformLevel >= kNT5) {
    namespace ifc = settings::tcpipinterface;
    // The parent key of all interfaces is opened directly; each sub-key listed gets the same five
    // values, so every interface is tuned alike.
    const RegKey interfaces(settings::HiveHandle(ifc::key.hive), settings::KeyPrefix(ifc::key));
    if (!interfaces.isOpen()) return;
    for (const std::string& name : platform::RegListSubKeys(interfaces.handle())) {
      const RegKey k = OpenKey(ifc::key, {name});
      w.put(k, ifc::MaxMTU, t.mtu, {name});
      w.put(k, ifc::MTU, t.mtu, {name});
      w.put(k, ifc::EnablePMTUDiscovery, 0, {name});
      w.put(k, ifc::EnablePMTUBHDetect, 0, {name});
      w.put(k, ifc::DefaultTTL, t.ttl, {name});
    }
  }
}

// The default comes back when the file, section or key is missing; each caller passes the value
// that reads as unticked.
int bootInt(std::string_view file, std::string_view section, std::string_view key, int def) {
  return platform::GetPrivateProfileIntA(section, key, def, SystemDrivePath(file));
}

}  // namespace

// The "-" entries hold positions 3 and 6 as separators, so item n's text stays at index n - 1 and
// matches ticked().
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

// When several are ticked the smallest MTU wins: item 11 over 10 over 9. None ticked gives 0,
// which ComputeConnectionTuning rejects, so no tuning is written.
int ChosenMTU(const NetTicks& ticks) {
  if (ticked(ticks, 11)) return 576;
  if (ticked(ticks, 10)) return 1492;
  if (ticked(ticks, 9)) return 1500;
  return 0;
}

std::optional<ConnectionTuning> ComputeConnectionTuning(int mtu, std::string_view speedKbit) {
  // The MTU must exceed the 40 bytes taken off for the MSS, or the MSS would be zero or negative.
  if (mtu <= 40) return std::nullopt;
  // The speed in bit/s, from the decimal text, exactly: "33.6" is 33600.
  long long bits = 0;
  long long scale = 1000;
  bool point = false;
  bool digits = false;
  const std::string text = Trim(speedKbit);
  for (const char c : text) {
    // Digits after the point count only to three places, so "1.2345" gives 1234 bit/s; a second
    // point or any other character sets the speed to 0.
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        bits = bits * 10 + (c - '0') * 1000LL;
      } else if (scale > 1) {
        scale /= 10;
        bits += (c - '0') * scale;
      }
      // The loop stops once above 10^12 bit/s, leaving the rest of the text unread and keeping
      // bits far from overflow.
      if (bits > 1'000'000'000'000LL) break;
    } else {
      bits = 0;
      break;
    }
  }
  if (!digits) bits = 0;
  ConnectionTuning t;
  t.mtu = mtu;
  t.mss = mtu - 40;
  // Worked example: mtu 1500 with "33.6" gives mss 1460, bits 33600 and segments 33600 / 11680 =
  // 2, so rwin is 2920. The window stays a whole number of segments, capped at the largest
  // multiple of mss that fits in an int.
  const long long segments = bits / (8LL * t.mss);
  t.rwin = static_cast<int>(std::min<long long>(segments * t.mss, 0x7fffffffLL / t.mss * t.mss));
  return t;
}

bool ApplyNetOptimisation(const NetTicks& ticks, const AutoLogon& logon, std::string_view speedKbit, int platformLevel,
                          TSaveStatus* status) {
  // Without a caller's status the failures are collected and then dropped.
  TSaveStatus unused;
  Writer w(status != nullptr ? *status : unused);
  // Items 1, 2, 4, 5.
  {
    const RegKey nameSpace = OpenKey(settings::netnamespace::key);
    // Item 1 removes the printers entry and item 2 the tasks entry; unticking restores each with
    // its caption.
    nameSpaceEntry(w, nameSpace, kPrintersGuid, ticked(ticks, 1), "Printers");
    nameSpaceEntry(w, nameSpace, kTasksGuid, ticked(ticks, 2), "计划任务");
    namespace is = settings::inetsettings;
    const RegKey inet = OpenKey(is::key);
    if (ticked(ticks, 2)) {
      w.put(inet, is::MaxConnectionsPerServer, 8);
      w.put(inet, is::MaxConnectionsPer10Server, 8);
    } else {
      w.remove(inet, is::MaxConnectionsPerServer);
      w.remove(inet, is::MaxConnectionsPer10Server);
    }
    // Item 4 writes on both states, so unticking sets "Yes" instead of removing the value.
    w.put(OpenKey(settings::browserparams::key), settings::browserparams::MaintainServerList,
          ticked(ticks, 4) ? "No" : "Yes");
    // The NetBT key is opened with creation so that item 5 can write its value even where the key
    // is absent.
    const RegKey netbt = OpenKey(settings::netbtparams::key, {}, true);
    if (ticked(ticks, 5))
      w.put(netbt, settings::netbtparams::WinsDownTimeout, 0, {}, true);
    else
      w.remove(netbt, settings::netbtparams::WinsDownTimeout);
  }
  // Automatic log-on.
  const std::string domain = Trim(logon.domain);
  const std::string user = Trim(logon.user);
  // Without both a domain and a user name after trimming, the log-on values are left as they are,
  // whether enabled or not.
  if (!domain.empty() && !user.empty()) {
    namespace wl = settings::winlogon;
    const RegKey winlogon = OpenKey(wl::key, {}, true);
    if (logon.enabled) {
      w.put(winlogon, wl::AutoAdminLogon, "1", {}, true);
      w.put(winlogon, wl::DefaultDomainName, domain, {}, true);
      w.put(winlogon, wl::DefaultUserName, user, {}, true);
      // Kept in the suite's stored-password form, never as clear text.
      if (logon.passwordGiven) w.put(winlogon, wl::DefaultPassword, EncodeStoredPassword(logon.password), {}, true);
    } else {
      // Disabling removes the switch and the password but keeps the domain and user name for the
      // next load.
      w.remove(winlogon, wl::AutoAdminLogon);
      w.remove(winlogon, wl::DefaultPassword);
    }
  }
  // Items 7, 8.
  w.put(OpenKey(settings::sessionmanager::key), settings::sessionmanager::GlobalFlag,
        ticked(ticks, 7) ? kGlobalFlagNoOs2 : 0);
  {
    const RegKey provider = OpenKey(settings::networkprovider::key);
    if (ticked(ticks, 8))
      w.put(provider, settings::networkprovider::RestoreConnection, 0);
    else
      w.remove(provider, settings::networkprovider::RestoreConnection);
  }
  // Connection tuning.
  const std::optional<ConnectionTuning> tuning = ComputeConnectionTuning(ChosenMTU(ticks), speedKbit);
  // Items 9 to 11 only choose the MTU; tuning values are written only when one of them is ticked.
  if (tuning) writeTuning(w, *tuning, platformLevel);
  // Items 12-15.
  w.put(OpenKey(settings::lanmanparams::key), settings::lanmanparams::Autodisconnect, ticked(ticks, 12) ? 5 : 15);
  w.put(OpenKey(settings::printproviders::key), settings::printproviders::NetPopup, ticked(ticks, 13) ? 0 : 1);
  // Unticking item 14 writes nothing, so a removed InternetMTU is not put back.
  if (ticked(ticks, 14)) w.remove(OpenKey(settings::icsgeneral::key), settings::icsgeneral::InternetMTU);
  {
    namespace dns = settings::dnscacheparams;
    const RegKey k = OpenKey(dns::key);
    // Item 15 writes both DNS values in either state; LoadNetOptimisation reads back only the
    // first.
    w.put(k, dns::MaxCacheEntryTtlLimit, ticked(ticks, 15) ? 1 : 86400);
    w.put(k, dns::NegativeCacheTime, ticked(ticks, 15) ? 0 : 300);
  }
  // True means tuning values were attempted, not that all were written; failures are in `status`.
  return tuning.has_value();
}

void ApplyStartupOptimisation(const StartupTicks& ticks, int platformLevel, TSaveStatus* status) {
  TSaveStatus unused;
  Writer w(status != nullptr ? *status : unused);
  // Items 5, 8 and 9 go to msdos.sys only at level 1; item 6 goes to boot.ini at every other
  // level.
  const bool win9x = platformLevel == kWindows9x;
  {
    namespace ud = settings::userdesktop;
    namespace dd = settings::defaultdesktop;
    const RegKey user = OpenKey(ud::key);
    // The hung-application values go to both the current user's desktop key and the default
    // desktop key; only the user's is read back.
    const RegKey every = OpenKey(dd::key);
    if (ticked(ticks, 1)) {
      w.put(user, ud::HungAppTimeout, "1000");
      w.put(every, dd::HungAppTimeout, "1000");
    } else {
      w.remove(user, ud::HungAppTimeout);
      w.remove(every, dd::HungAppTimeout);
    }
    w.put(user, ud::AutoEndTasks, ticked(ticks, 2) ? "1" : "0");
    w.put(every, dd::AutoEndTasks, ticked(ticks, 2) ? "1" : "0");
  }
  namespace wl = settings::winlogon;
  const RegKey winlogon = OpenKey(wl::key);
  w.put(winlogon, wl::EnableQuickReboot, ticked(ticks, 3) ? "1" : "0");
  w.put(OpenKey(settings::prefetch::key), settings::prefetch::EnablePrefetcher, ticked(ticks, 4) ? 3 : 0);
  if (win9x)
    w.boot(kMsdosSys, "Options", "BootWarn", ticked(ticks, 5) ? 1 : 0);
  else
    w.boot(kBootIni, "boot loader", "timeout", ticked(ticks, 6) ? 5 : 30);
  // Item 7 writes the same value under both the user and the machine policies.
  w.put(OpenKey(settings::userpolicies::key), settings::userpolicies::NoSaveSettings, ticked(ticks, 7) ? 1 : 0);
  w.put(OpenKey(settings::machinepolicies::key), settings::machinepolicies::NoSaveSettings, ticked(ticks, 7) ? 1 : 0);
  if (win9x) {
    w.boot(kMsdosSys, "Options", "AutoScan", ticked(ticks, 8) ? 0 : 2);
    w.boot(kMsdosSys, "Options", "BootMenu", ticked(ticks, 9) ? 0 : 1);
  }
  w.put(OpenKey(settings::memorymanagement::key), settings::memorymanagement::ClearPageFileAtShutdown,
        ticked(ticks, 10) ? 1 : 0);
  w.put(winlogon, wl::PowerdownAfterShutdown, ticked(ticks, 11) ? "1" : "0");
  w.put(OpenKey(settings::ole::key), settings::ole::EnableRemoteConnect, ticked(ticks, 12) ? "N" : "Y");
}

NetTicks LoadNetOptimisation(AutoLogon* logon) {
  // Items 3, 6, 9, 10, 11 and 14 are not read here and stay false, and the speed text is not
  // loaded at all.
  NetTicks t{};
  auto set = [&t](int item, bool on) { t[static_cast<std::size_t>(item - 1)] = on; };
  const RegKey nameSpace = OpenKey(settings::netnamespace::key);
  set(1, entryAbsent(nameSpace, kPrintersGuid));
  set(2, entryAbsent(nameSpace, kTasksGuid));
  const RegKey inet = OpenKey(settings::inetsettings::key);
  // When the internet settings key opens, item 2 follows MaxConnectionsPerServer and overrides the
  // answer taken from the name-space entry.
  if (inet.isOpen()) set(2, Read(inet, settings::inetsettings::MaxConnectionsPerServer) != 0);
  set(4, platform::uppered(Read(OpenKey(settings::browserparams::key), settings::browserparams::MaintainServerList)) ==
             "NO");
  set(5, Read(OpenKey(settings::netbtparams::key), settings::netbtparams::WinsDownTimeout) == 0);
  set(7, Read(OpenKey(settings::sessionmanager::key), settings::sessionmanager::GlobalFlag) == kGlobalFlagNoOs2);
  set(8, Read(OpenKey(settings::networkprovider::key), settings::networkprovider::RestoreConnection) == 0);
  set(12, Read(OpenKey(settings::lanmanparams::key), settings::lanmanparams::Autodisconnect) < 15);
  set(13, Read(OpenKey(settings::printproviders::key), settings::printproviders::NetPopup) == 0);
  set(15, Read(OpenKey(settings::dnscacheparams::key), settings::dnscacheparams::MaxCacheEntryTtlLimit) == 1);
  // The password is never read back; it is cleared, so the page shows none.
  if (logon) {
    namespace wl = settings::winlogon;
    const RegKey winlogon = OpenKey(wl::key);
    logon->enabled = Read(winlogon, wl::AutoAdminLogon) == "1";
    logon->domain = Read(winlogon, wl::DefaultDomainName);
    logon->user = Read(winlogon, wl::DefaultUserName);
    logon->password.clear();
  }
  return t;
}

StartupTicks LoadStartupOptimisation(int platformLevel) {
  StartupTicks t{};
  auto set = [&t](int item, bool on) { t[static_cast<std::size_t>(item - 1)] = on; };
  // A boot-file item reads as unticked on the platform it does not apply to, matching which file
  // the Apply side writes.
  const bool win9x = platformLevel == kWindows9x;
  const RegKey desktop = OpenKey(settings::userdesktop::key);
  set(1, Read(desktop, settings::userdesktop::HungAppTimeout) == "1000");
  set(2, Read(desktop, settings::userdesktop::AutoEndTasks) == "1");
  const RegKey winlogon = OpenKey(settings::winlogon::key);
  set(3, Read(winlogon, settings::winlogon::EnableQuickReboot) == "1");
  set(4, Read(OpenKey(settings::prefetch::key), settings::prefetch::EnablePrefetcher) == 3);
  set(5, win9x && bootInt(kMsdosSys, "Options", "BootWarn", 0) == 1);
  set(6, !win9x && bootInt(kBootIni, "boot loader", "timeout", 30) == 5);
  set(7, Read(OpenKey(settings::userpolicies::key), settings::userpolicies::NoSaveSettings) == 1);
  const RegKey machinePolicies = OpenKey(settings::machinepolicies::key);
  // When the machine policies key opens, its value overrides the user policy read just before.
  if (machinePolicies.isOpen()) set(7, Read(machinePolicies, settings::machinepolicies::NoSaveSettings) == 1);
  set(8, win9x && bootInt(kMsdosSys, "Options", "AutoScan", 2) == 0);
  set(9, win9x && bootInt(kMsdosSys, "Options", "BootMenu", 1) == 0);
  set(10, Read(OpenKey(settings::memorymanagement::key), settings::memorymanagement::ClearPageFileAtShutdown) == 1);
  set(11, Read(winlogon, settings::winlogon::PowerdownAfterShutdown) == "1");
  set(12, Read(OpenKey(settings::ole::key), settings::ole::EnableRemoteConnect) == "N");
  return t;
}

// The same test as ApplyNetOptimisation's result, made without writing anything.
bool TunesConnection(const TNetOptions& options) {
  return ComputeConnectionTuning(ChosenMTU(options.net), options.speedKbit).has_value();
}

TNetOptions LoadNetOptions(int platformLevel) {
  TNetOptions o;
  // Reading the net ticks also fills o.logon; speedKbit keeps its default.
  o.net = LoadNetOptimisation(&o.logon);
  o.startup = LoadStartupOptimisation(platformLevel);
  return o;
}

TSaveStatus SaveNetOptions(const TNetOptions& options, int platformLevel, const TNetOptions* loaded) {
  TSaveStatus status;
  // With no loaded state both pages are applied; otherwise each only when it differs, and one
  // status gathers the failures of both.
  if (loaded == nullptr || options.startup != loaded->startup)
    ApplyStartupOptimisation(options.startup, platformLevel, &status);
  // A change to the log-on or the speed alone also rewrites every net value, not just the changed
  // one.
  const bool netSame = loaded != nullptr && options.net == loaded->net && options.logon == loaded->logon &&
                       options.speedKbit == loaded->speedKbit;
  if (!netSame) ApplyNetOptimisation(options.net, options.logon, options.speedKbit, platformLevel, &status);
  return status;
}

std::string SystemDriveRoot() {
  const char* env = std::getenv(kDriveEnv);
  // An empty variable counts as unset.
  if (env != nullptr && *env != '\0') return env;
  return platform::joinPath(platform::programDir(), kDriveFolder);
}

std::string SystemDrivePath(std::string_view fileName) { return platform::joinPath(SystemDriveRoot(), fileName); }

}  // namespace tarrivo::core
