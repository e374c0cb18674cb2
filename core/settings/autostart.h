#pragma once
// Start with the system: a text value under HKEY_LOCAL_MACHINE's Run key that
// holds the path of the monitor. The monitor writes it on its first run; the
// configuration program writes or deletes it with its check box, together
// with the desktop's autostart entry, which is what starts the monitor on a
// Linux desktop.

#include <string>
#include <string_view>

#include "core/settings/settings.h"

namespace tarrivo::core {

// Below HKEY_LOCAL_MACHINE; declared with the other settings.
inline constexpr std::string_view kRunKey = settings::run::key.path;
inline constexpr std::string_view kRunValue = settings::run::Tarrivo.name;
// The desktop entry's file name in the autostart folder.
inline constexpr std::string_view kAutostartEntry = "tollgauge.desktop";

// The monitor's path: in the program directory, else beside the running
// program (installed programs keep no data beside them).
std::string MonitorProgramPath();
// Whether the desktop's autostart entry exists.
bool StartWithSystemRegistered();
// On: writes the Run value (`monitorPath`) and the autostart entry whose
// Exec is that path. Off: deletes both. False when a part failed (logged).
bool SetStartWithSystem(bool on, const std::string& monitorPath);
// "$XDG_CONFIG_HOME/autostart/tollgauge.desktop" ($HOME/.config without it);
// "" when neither is set.
std::string AutostartEntryPath();
// The entry's text: a desktop application entry starting `monitorPath`,
// with TryExec so that it does nothing once that program is gone.
std::string AutostartEntryText(const std::string& monitorPath);

}  // namespace tarrivo::core
