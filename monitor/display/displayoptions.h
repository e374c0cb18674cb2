#pragma once
// The display options of the monitor, kept in the suite's root key and its
// sub-key `Skin`.

#include <string>

#include "core/settings/settings.h"

namespace tarrivo::monitor {

struct DisplayOptions {
  int DispMsgStat = core::settings::NoKeyValue(core::settings::root::DispMsgStat);    // status style 0..8
  int DispSpeedMax = core::settings::NoKeyValue(core::settings::root::DispSpeedMax);  // scale choice 0..5
  // The user's own scale top (KB/s).
  int DispSpeedUserMax = core::settings::NoKeyValue(core::settings::root::DispSpeedUserMax);
  // 0 speeds, 1 IP, 2 IP and speeds (two-line bar).
  int ShowFlux = core::settings::NoKeyValue(core::settings::root::ShowFlux);
  bool DoubleMinibar = core::settings::NoKeyValue(core::settings::root::DoubleMinibar);
  bool AutoSize = core::settings::NoKeyValue(core::settings::root::AutoSize);
  int TrayIcon = core::settings::NoKeyValue(core::settings::skin::TrayIcon);  // 0 "Tranfic Light", 1 "Speed Light"
  std::string UserTrayTheme{core::settings::skin::UserTrayTheme.def};
  std::string Theme_directory = std::string(core::settings::skin::Theme_directory.def) + "\\";  // ends with "\\"
  double SpeedMax = 15;  // the scale top that follows from the above
};

// Reads every option (defaults when absent); `currentSpeedMax` stays the
// scale top when `DispSpeedMax` holds a value outside 0..5.
DisplayOptions ReadDisplayOptions(double currentSpeedMax = 15);

// Writers of the menu items (root key unless stated).
void WriteDispMsgStat(int style);
void WriteShowFlux(int mode);
void WriteAutoSize(bool on);
void WriteDoubleMinibar(bool on);
void WriteTrayIconMode(int mode);  // key Skin, value TrayIcon
// The window position, as REG_DWORD values `xpos` and `ypos`.
void WriteWindowPosition(int x, int y);
// `xpos`, `ypos`, where the mini bar goes.
void ReadMiniBarPosition(int& x, int& y);

}  // namespace tarrivo::monitor
