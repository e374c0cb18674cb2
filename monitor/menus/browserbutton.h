#pragma once
// The web browser's toolbar button that starts the monitor: the icon file
// beside the program and the values of the browser's extension key.

#include <QIcon>

#include <string>

#include "core/settings/settings.h"

namespace tarrivo::monitor {

inline constexpr const char* kBrowserButtonKey = core::settings::browserbutton::key.path.data();
inline constexpr const char* kBrowserButtonClsid = "{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}";
inline constexpr const char* kBrowserButtonExtension = "{57E91B47-F1EA-11D1-B792-444553540000}";

// Writes "<executable name without .exe>.ico" from `icon` into the program
// directory when it is missing, then creates the extension key and writes
// its text values (ButtonText, Default Visible, Exec, HotIcon, Icon,
// MenuText, MenuStatusBar, script, CLSID, ClsidExtension). Returns the path
// of the icon file.
std::string RegisterBrowserButton(const std::string& executablePath, const std::string& title, const std::string& hint,
                                  const QIcon& icon);

}  // namespace tarrivo::monitor
