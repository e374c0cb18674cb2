#include "core/settings/autostart.h"

#include <cstdio>
#include <cstdlib>

#include "core/settings/winreg.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::core {

namespace {

// The quoting of the Exec key: the path in double quotes, with the
// characters that are special inside them escaped, and "%" doubled because
// field codes start with it.
std::string quotedExec(const std::string& path) {
  std::string out = "\"";
  for (const char c : path) {
    if (c == '\\')
      out += "\\\\\\\\";  // escaped for the quoting, then for the string
    else if (c == '"' || c == '`' || c == '$')
      out += std::string("\\\\") + c;
    else if (c == '%')
      out += "%%";
    else
      out += c;
  }
  return out + "\"";
}

// A string value of a desktop entry: backslash and the control characters
// escaped as the format asks.
std::string entryString(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string MonitorProgramPath() {
  // Installed, the monitor is not in the program directory but beside us.
  const std::string found = platform::programPathFor("tollgauge.exe");
  return found.empty() ? platform::joinPath(platform::programDir(), "tollgauge") : found;
}

bool StartWithSystemRegistered() {
  // What starts the monitor at log-in is the desktop's entry, not the Run
  // value kept beside it.
  const std::string entry = AutostartEntryPath();
  return !entry.empty() && platform::fileExists(entry);
}

std::string AutostartEntryPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir;
  if (config != nullptr && config[0] == '/') {
    dir = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    dir = std::string(home) + "/.config";
  }
  return dir + "/autostart/" + std::string(kAutostartEntry);
}

std::string AutostartEntryText(const std::string& monitorPath) {
  // Names and icon as the monitor's menu entry has them, so the desktop's
  // list of programs started at log-in shows it the same way.
  std::string text =
      "[Desktop Entry]\nType=Application\nName=Tarrivo Meter\nName[zh_CN]=计时计费管理\n"
      "Comment=Meter Internet connections from the start of the session\n"
      "Comment[zh_CN]=登录后即开始计时计费\nIcon=tarrivo-tollgauge\nExec=";
  text += quotedExec(monitorPath);
  // Once the suite is removed the entry starts nothing (and shows no error).
  text += "\nTryExec=" + entryString(monitorPath);
  text += "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

bool SetStartWithSystem(bool on, const std::string& monitorPath) {
  bool ok = true;
  const RegKey run = settings::OpenKey(settings::run::key, {}, on);
  if (on) {
    ok = run.isOpen() && settings::Write(run, settings::run::Tarrivo, monitorPath) == platform::ERROR_SUCCESS;
  } else if (run.isOpen()) {
    const LONG r = platform::RegDeleteValueA(run.handle(), settings::ValueName(settings::run::Tarrivo));
    ok = r == platform::ERROR_SUCCESS || r == platform::ERROR_FILE_NOT_FOUND;
  }
  const std::string entry = AutostartEntryPath();
  if (entry.empty()) return false;
  if (on) {
    platform::makeDirectories(entry.substr(0, entry.rfind('/')));
    if (!platform::writeFileReplacing(entry, AutostartEntryText(monitorPath), platform::fileModeOr(entry, 0644),
                                      true)) {
      platform::logWarning("autostart", "cannot write " + entry);
      ok = false;
    }
  } else if (platform::fileExists(entry) && std::remove(entry.c_str()) != 0) {
    platform::logWarning("autostart", "cannot remove " + entry);
    ok = false;
  }
  return ok;
}

}  // namespace tarrivo::core
