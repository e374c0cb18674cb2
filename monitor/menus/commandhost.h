#pragma once
// What the monitor's commands (menus, tray menu, window buttons, hot keys)
// ask of the main window. Dialing and hang-up, the upgrade check and the
// news list are other parts of the monitor; the main window forwards them.
// Every operation has a harmless default so that a part not present yet
// leaves the other commands working.

#include <string>

namespace tarrivo::monitor {

class CommandHost {
 public:
  virtual ~CommandHost() = default;

  // --- The main window.
  virtual bool MainWindowVisible() const { return false; }
  virtual void ShowMainWindow() {}
  virtual void HideToTray() {}
  virtual void RequestExit() {}
  virtual void ZTopWindow() {}
  virtual bool ShowPopupMessage(const std::string& text) { return true; }
  // The display style (DispMsgStat) chose another status line.
  virtual void DisplayStyleChanged(int style) {}

  // --- Dialing and hang-up.
  // Selects the connection `name` (the CBIsp item of that text, item 0 when
  // none), runs CBIspChange and dials.
  virtual void DialConnection(const std::string& name) {}
  // The dial button (sbnconnectClick).
  virtual void Dial() {}
  // The hang-up button (sbnhangupClick).
  virtual void HangUp() {}
  virtual void ClearRedialPending() {}
  virtual void ClearRedialCount() {}

  // --- News and upgrade.
  virtual void CheckNewVersion() {}
  virtual void ReadHistoryNews() {}
};

}  // namespace tarrivo::monitor
