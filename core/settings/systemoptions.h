#pragma once
// The suite-wide options of the configuration program's system pages, kept
// in the suite's root key: the monitor's display, start-up switches, hot
// keys, start-time corrections, the default connection, record options and
// the LAN options. The management password and the language choice have
// codecs of their own (core/settings/mgmtpassword.h, core/text/language.h).

#include <array>
#include <optional>
#include <string>

#include "core/settings/recordcodec.h"

namespace tarrivo::core {

// The start-up switches, in the order the page shows them.
inline constexpr std::array<const settings::BooleanSetting*, 11> kStartupFlags = {
    &settings::root::OnlineHide,     &settings::root::DispWatch,       &settings::root::OnlineShow,
    &settings::root::OnNetHide,      &settings::root::AutoDial,        &settings::root::PrgExit,
    &settings::root::ExitShutDown,   &settings::root::OfflineShutDown, &settings::root::OfflineExit,
    &settings::root::AutoSaveStatus, &settings::root::NoRunDial,
};

struct TSystemOptions {
  // An empty optional is left as stored when saved (loads always fill it).
  std::optional<int> displayStyle;  // DispMsgStat
  int lineSpeedScale = 0;           // DispSpeedMax
  int userMaxSpeed = 0;             // DispSpeedUserMax
  int messageSeconds = 0;           // MsgDisplayTime
  std::optional<std::string> saveDir;
  std::array<bool, kStartupFlags.size()> startupFlags{};
  bool hotKeysOn = false;
  std::array<std::string, 6> hotKeys;  // "modifier+key", as core/settings/hotkeytext.h composes them
  bool phoneTimeSource = false, netTimeSource = false;
  bool phoneOffsetOn = false;
  std::string phoneOffset;  // seconds, as typed
  int phoneOffsetUnit = 0;
  bool netOffsetOn = false;
  std::string netOffset;
  int netOffsetUnit = 0;
  int defaultIndex = 0;           // DefaultISP
  std::string defaultConnection;  // DefaultDial
  std::string defaultAccount;     // DefaultName
  bool readModemLogs = false;     // LOGdeleted
  int tempRecordSeconds = 0;      // TempRecTime
  int selectedAccount = 0;        // cbisp
  std::optional<std::string> server;
  bool noServerClient = false;
  bool lanShare = false;
  std::string lanShareInterface;
  bool operator==(const TSystemOptions&) const = default;
};

TSystemOptions LoadSystemOptions();
// Also marks the first run done and the language choice as made. With
// `loaded` (what was read from the store), a value that does not differ from
// it is written only when the store does not hold it.
TSaveStatus SaveSystemOptions(const TSystemOptions& options, const TSystemOptions* loaded = nullptr);

// Where a window was left: its left and top values.
struct TWindowPositionValues {
  const settings::IntegerSetting* x;
  const settings::IntegerSetting* y;
};
inline constexpr TWindowPositionValues kToolboxPosition{&settings::root::tools_xpos, &settings::root::tools_ypos};
TSaveStatus SaveWindowPosition(const TWindowPositionValues& where, int x, int y);

// The stored save folder ("savedir"), the program directory when none, a
// blank one or a Windows drive path ("c:\download\") is stored.
std::string ReportSaveDir();

}  // namespace tarrivo::core
