#include "monitor/display/displayoptions.h"

#include "core/winreg.h"
#include "monitor/display/speedscale.h"

namespace tarrivo::monitor {

DisplayOptions ReadDisplayOptions(double currentSpeedMax) {
  DisplayOptions o;
  {
    const core::RegKey root = core::RegKey::root({}, true);
    o.DispSpeedMax = root.integer("DispSpeedMax", 1);
    o.DispMsgStat = root.integer("DispMsgStat", 0);
    o.DispSpeedUserMax = root.integer("DispSpeedUserMax", 6);
    o.ShowFlux = root.integer("ShowFlux", 0);
    o.DoubleMinibar = root.boolean("DoubleMinibar", false);
    o.AutoSize = root.boolean("AutoSize", false);
  }
  o.SpeedMax = SpeedMaxFor(o.DispSpeedMax, o.DispSpeedUserMax, currentSpeedMax);
  {
    const core::RegKey skin = core::RegKey::root("Skin", true);
    o.TrayIcon = skin.integer("TrayIcon", 0);
    o.UserTrayTheme = skin.text("UserTrayTheme", "Default");
    o.Theme_directory = skin.text("Theme_directory", "default");
  }
  if (o.UserTrayTheme.empty()) o.UserTrayTheme = "Default";
  if (o.Theme_directory.empty() || o.Theme_directory.back() != '\\') o.Theme_directory += '\\';
  return o;
}

void WriteDispMsgStat(int style) { core::RegKey::root({}, true).setInteger("DispMsgStat", style); }
void WriteShowFlux(int mode) { core::RegKey::root({}, true).setInteger("ShowFlux", mode); }
void WriteAutoSize(bool on) { core::RegKey::root({}, true).setBoolean("AutoSize", on); }
void WriteDoubleMinibar(bool on) { core::RegKey::root({}, true).setBoolean("DoubleMinibar", on); }
void WriteTrayIconMode(int mode) { core::RegKey::root("Skin", true).setInteger("TrayIcon", mode); }

void WriteWindowPosition(int x, int y) {
  const core::RegKey root = core::RegKey::root({}, true);
  root.setInteger("xpos", x);
  root.setInteger("ypos", y);
}

void ReadMiniBarPosition(int& x, int& y) {
  const core::RegKey root = core::RegKey::root({}, true);
  x = root.integer("xpos", 300);
  y = root.integer("ypos", 0);
}

}  // namespace tarrivo::monitor
