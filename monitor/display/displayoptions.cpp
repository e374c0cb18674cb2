/*
 * Loads the monitor's display settings from the root and skin registry keys into one
 * DisplayOptions value, and writes the single settings that the display menus change. Reading
 * creates either key when it is missing, then fills in the derived speed maximum and normalises
 * the theme fields. Each writer stores one value, and the two position functions share the root
 * key's xpos and ypos.
 */
#include "monitor/display/displayoptions.h"

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "monitor/display/speedscale.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

DisplayOptions ReadDisplayOptions(double currentSpeedMax) {
  DisplayOptions o;
  {
    const core::RegKey root = settings::OpenKey(settings::root::key, {}, true);
    o.DispSpeedMax = settings::Read(root, settings::root::DispSpeedMax);
    o.DispMsgStat = settings::Read(root, settings::root::DispMsgStat);
    o.DispSpeedUserMax = settings::Read(root, settings::root::DispSpeedUserMax);
    o.ShowFlux = settings::Read(root, settings::root::ShowFlux);
    o.DoubleMinibar = settings::Read(root, settings::root::DoubleMinibar);
    o.AutoSize = settings::Read(root, settings::root::AutoSize);
  }
  // Derived only after all three root values are read; currentSpeedMax is passed through to
  // SpeedMaxFor.
  o.SpeedMax = SpeedMaxFor(o.DispSpeedMax, o.DispSpeedUserMax, currentSpeedMax);
  {
    const core::RegKey skin = settings::OpenKey(settings::skin::key, {}, true);
    o.TrayIcon = settings::Read(skin, settings::skin::TrayIcon);
    o.UserTrayTheme = settings::Read(skin, settings::skin::UserTrayTheme);
    o.Theme_directory = settings::Read(skin, settings::skin::Theme_directory);
  }
  if (o.UserTrayTheme.empty()) o.UserTrayTheme = settings::skin::UserTrayTheme.def;
  // Ensures exactly one trailing backslash: "themes" becomes "themes\" and an empty directory
  // becomes "\".
  if (o.Theme_directory.empty() || o.Theme_directory.back() != '\\') o.Theme_directory += '\\';
  return o;
}

void WriteDispMsgStat(int style) { settings::WriteValue(settings::root::DispMsgStat, style); }
void WriteShowFlux(int mode) { settings::WriteValue(settings::root::ShowFlux, mode); }
void WriteAutoSize(bool on) { settings::WriteValue(settings::root::AutoSize, on); }
void WriteDoubleMinibar(bool on) { settings::WriteValue(settings::root::DoubleMinibar, on); }
void WriteTrayIconMode(int mode) { settings::WriteValue(settings::skin::TrayIcon, mode); }

void WriteWindowPosition(int x, int y) {
  const core::RegKey root = settings::OpenKey(settings::root::key, {}, true);
  settings::Write(root, settings::root::xpos, x);
  settings::Write(root, settings::root::ypos, y);
}

void ReadMiniBarPosition(int& x, int& y) {
  // With no stored position the mini bar goes to 300 from the left, not to
  // the main window's start-up place.
  constexpr int kMiniBarLeft = 300;
  const core::RegKey root = settings::OpenKey(settings::root::key, {}, true);
  x = settings::Has(root, settings::root::xpos) ? settings::Read(root, settings::root::xpos) : kMiniBarLeft;
  // y has no such fallback and takes whatever Read gives for an absent ypos.
  y = settings::Read(root, settings::root::ypos);
}

}  // namespace tarrivo::monitor
