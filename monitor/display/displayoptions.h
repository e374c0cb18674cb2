#pragma once
// The display options of the monitor, kept in the suite's root key and its
// sub-key `Skin`.

#include <string>

namespace tarrivo::monitor {

struct DisplayOptions {
  int DispMsgStat = 0;         // status style 0..8
  int DispSpeedMax = 1;        // scale choice 0..5
  int DispSpeedUserMax = 6;    // the user's own scale top (KB/s)
  int ShowFlux = 0;            // 0 speeds, 1 IP, 2 IP and speeds (two-line bar)
  bool DoubleMinibar = false;
  bool AutoSize = false;
  int TrayIcon = 0;            // 0 "Tranfic Light", 1 "Speed Light"
  std::string UserTrayTheme = "Default";
  std::string Theme_directory = "default\\";  // always ends with a backslash
  double SpeedMax = 15;        // the scale top that follows from the above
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
// `xpos`, `ypos` with the defaults of the mini bar (300, 0).
void ReadMiniBarPosition(int& x, int& y);

}  // namespace tarrivo::monitor
