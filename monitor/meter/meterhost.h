#pragma once
// What the metering core asks of the window that owns it and of the parts of
// the monitor around it (display, dialing, plan limits, LAN sharing, news).
// TMainForm implements it; every operation has a harmless default so that
// tests and the parts not yet present leave the metering itself intact.

#include <string>

namespace tarrivo::monitor {

class MeterHost {
 public:
  virtual ~MeterHost() = default;

  // --- Window (start-up and lifecycle).
  // The message popup; false when a popup is being shown already.
  virtual bool ShowPopupMessage(const std::string& text) { return true; }
  virtual void ShowMainWindow() {}
  virtual void HideToTray() {}
  // Collapses the shown window to the mini bar (connection start).
  virtual void SwitchToMiniBar() {}
  virtual bool MiniBarShown() const { return false; }
  virtual bool MainWindowVisible() const { return false; }
  // Closes the main window, which ends the program (power-off after a
  // connection end).
  virtual void CloseMainWindow() {}
  virtual void CloseSiblingWindows() {}
  // A Yes/No question owned by the main window; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) { return false; }
  // Popup message window and mini bar hint lifetimes, once per tick.
  virtual void TickPopupLife(int messageDisplaySeconds) {}
  virtual void TickHintLife() {}
  // A line of the dial log of the main window.
  virtual void AppendDialLog(const std::string& text) {}

  // --- Display (painting and tray).
  virtual void RepaintNumber() {}
  virtual void RepaintSpeed() {}
  virtual void RePaintMiniStatus() {}
  virtual void SetPainterOnline(bool online) {}
  // Tray icon image (index into the tray images) and tip.
  virtual void ModifyTray(const std::string& tip, bool useImage, int imageIndex) {}
  // 0 "Tranfic Light", 1 "Speed Light".
  virtual int TrayIconMode() const { return 0; }
  // Image index of the traffic-light image for (upload level, download level).
  virtual int TrafficLightImage(int upLevel, int downLevel) const { return 16 + upLevel * 6 + downLevel; }

  // --- Plan limits, warnings and sounds.
  virtual void Play(int event) {}
  // False when the account's time-limited plan forbids this time of day.
  virtual bool CheckTimeLimitedPlan(const std::string& accountKey, double timeOfDay) { return true; }
  // Forbidden-dial check, keep-alive and idle warning / hang-up (tick step 47).
  virtual void TickPlanChecks() {}
  // The six plan-limit checks, when an IP address is known (tick step 50).
  virtual void TickPlanLimits() {}

  // --- Dialing and hang-up.
  virtual void sbnconnectClick() {}
  virtual void sbnhangupClick() {}
  // The weekly dial schedule, every tick.
  virtual void ScheduleCheck(bool connectionPresent, double now) {}
  // One redial step while offline and a redial is pending.
  virtual void RedialStep() {}

  // --- Mail.
  virtual void CheckMailSilently() {}

  // --- LAN sharing.
  virtual bool LanWindowExists() const { return false; }
  virtual bool IsLanServer() const { return false; }
  virtual bool LanServerOnline() const { return false; }
  virtual void LanHousekeeping() {}
  virtual void LanSend(const std::string& command, const std::string& text) {}

  // --- News.
  virtual bool NewsThreadRunning() const { return false; }
  virtual void StartNewsThread() {}

  // --- Outside windows.
  virtual bool WindowExists(const std::string& className) const { return false; }
  virtual void PostToWindow(const std::string& className, unsigned message) {}

  // A connection ended and its state was reset (parts that keep state per
  // connection reset theirs here).
  virtual void ConnectionOver() {}
};

}  // namespace tarrivo::monitor
