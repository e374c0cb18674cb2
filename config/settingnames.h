#pragma once
// The root values the system options pages read and write, with the defaults
// the pages show when a value is absent. One table, so every load and save
// names a value the same way.

#include <array>
#include <string_view>

namespace tarrivo::config {

struct BoolSetting {
  std::string_view name;
  std::string_view control;  // the check box that edits it
  bool def;
};

// The check boxes of the start-up page, in the order they are shown.
inline constexpr std::array<BoolSetting, 11> kStartupFlags = {{
    {"OnlineHide", "chkHide", false},
    {"DispWatch", "chkrunwatch", false},
    {"OnlineShow", "chkOnlineShow", true},
    {"OnNetHide", "chknetHide", false},
    {"AutoDial", "ChkAutoDial", false},
    {"PrgExit", "chkExit", true},
    {"ExitShutDown", "chkExitShutDown", false},
    {"OfflineShutDown", "chkOfflineShutDown", false},
    {"OfflineExit", "chkOfflineExit", false},
    {"AutoSaveStatus", "chkAutoSaveStatus", true},
    {"NoRunDial", "chknorunDial", false},
}};

// Values the plan and modem-log loaders also read take the loaders' defaults
// (core/account.cpp, core/modemlog.cpp), so that a first close without edits
// writes what bills are computed with today.
namespace value {
inline constexpr std::string_view DispMsgStat = "DispMsgStat";
inline constexpr int DispMsgStatDefault = 1;
inline constexpr std::string_view DispSpeedMax = "DispSpeedMax";
inline constexpr int DispSpeedMaxDefault = 1;
inline constexpr std::string_view DispSpeedUserMax = "DispSpeedUserMax";
inline constexpr int DispSpeedUserMaxDefault = 6;
inline constexpr std::string_view MsgDisplayTime = "MsgDisplayTime";
inline constexpr int MsgDisplayTimeDefault = 5;
inline constexpr std::string_view savedir = "savedir";
inline constexpr std::string_view language = "language";
inline constexpr std::string_view FirstReg = "FirstReg";
inline constexpr std::string_view HotKey = "HotKey";
inline constexpr std::string_view cbxPhoneFlag = "cbxPhoneFlag";
inline constexpr bool cbxPhoneFlagDefault = false;
inline constexpr std::string_view cbxNetFlag = "cbxNetFlag";
inline constexpr bool cbxNetFlagDefault = true;
inline constexpr std::string_view chkPhoneStart = "chkPhoneStart";
inline constexpr std::string_view PhoneStart = "PhoneStart";
inline constexpr std::string_view cbxPstart = "cbxPstart";
inline constexpr int StartShiftUnitDefault = 1;
inline constexpr std::string_view chkNetStart = "chkNetStart";
inline constexpr std::string_view NetStart = "NetStart";
inline constexpr std::string_view cbxNstart = "cbxNstart";
inline constexpr std::string_view StartShiftDefault = "000";
inline constexpr std::string_view DefaultISP = "DefaultISP";
inline constexpr std::string_view DefaultDial = "DefaultDial";
inline constexpr std::string_view DefaultName = "DefaultName";
inline constexpr std::string_view LOGdeleted = "LOGdeleted";
inline constexpr bool LOGdeletedDefault = false;
inline constexpr std::string_view TempRecTime = "TempRecTime";
inline constexpr int TempRecTimeDefault = 90;
inline constexpr int TempRecTimeNotANumber = 30;
inline constexpr std::string_view cbisp = "cbisp";
inline constexpr std::string_view server = "server";
inline constexpr std::string_view serverDefault = "192.168.000.001";
inline constexpr std::string_view NoSrvCli = "NoSrvCli";
inline constexpr std::string_view tools_xpos = "tools_xpos";
inline constexpr std::string_view tools_ypos = "tools_ypos";
}  // namespace value

}  // namespace tarrivo::config
