#pragma once
// TMonitorFace: the painted window, the menus, the commands and the tray icon
// of the monitor, put together for the main window TMainForm. The main window
// creates it while it builds itself and forwards to it:
//   - the display calls of the metering core (repaints, painter's online
//     flag, mini bar, tray icon and its mode),
//   - the tray callback, WM_COMMAND of the tray menu and the hot keys,
//   - the start-up steps that load the language, the skin and add the tray.
// The commands come back to the main window through CommandHost.

#include <QObject>

#include <memory>
#include <string>

#include "kit/winmsg.h"
#include "monitor/menus/commandhost.h"
#include "monitor/menus/monitormenus.h"
#include "monitor/meter/displaywords.h"

class QLabel;

namespace tarrivo::core {
class TLanguage;
}

namespace tarrivo::monitor {

class TMainForm;
class TMonitorDisplay;
class TMonitorCommands;
class TMonitorTray;

class TMonitorFace : public QObject, public CommandHost {
  Q_OBJECT
 public:
  // Builds the display over `form`, places its connection controls, builds
  // PopupMenu1 and points the form's menu item fields at its items.
  TMonitorFace(TMainForm* form, core::TLanguage* lang, QLabel* hint);
  ~TMonitorFace() override;

  TMonitorDisplay* display() const { return display_; }
  TMonitorMenus* menus() const { return menus_; }
  TMonitorCommands* commands() const { return commands_; }
  TMonitorTray* tray() const { return tray_.get(); }
  const std::string& title() const { return title_; }

  // --- Start-up steps.
  // Step 11: the language list and the current language file; the weekday
  // names go to the metering core.
  LanguageResult LoadLanguage(int dispMsgStat, bool chinese);
  // Step 32: the display options, the scale (also the core's), the skin and
  // the icon theme; `dispWatch` collapses the window at its first paint.
  void LoadSkin(bool dispWatch);
  // Step 34: the tray icon (tip label 3 + "9.00") and the browser's toolbar
  // button. False when the icon could not be added.
  bool AddTray(const std::string& executablePath);
  void RemoveTray();

  // --- What the metering core asks of the display.
  void FillState();
  void RepaintNumber();
  void RepaintSpeed();
  void RePaintMiniStatus();
  void SetPainterOnline(bool online);
  void SwitchToMiniBar();
  bool MiniBarShown() const;
  int TrayIconMode() const;
  int TrafficLightImage(int upLevel, int downLevel) const;
  void ModifyTray(const std::string& tip, bool useImage, int imageIndex);
  // Everything anew (texts changed, totals read).
  void Refresh();

  // --- Window messages: the tray callback and WM_COMMAND of the tray menu.
  // True when the message was one of these.
  bool WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam);

  // --- CommandHost.
  bool MainWindowVisible() const override;
  void ShowMainWindow() override;
  void HideToTray() override;
  void RequestExit() override;
  void ZTopWindow() override;
  bool ShowPopupMessage(const std::string& text) override;
  void DisplayStyleChanged(int style) override;
  void DialConnection(const std::string& name) override;
  void Dial() override;
  void HangUp() override;
  void ClearRedialPending() override;
  void ClearRedialCount() override;
  void CheckNewVersion() override { emit checkNewVersionRequested(); }
  void ReadHistoryNews() override { emit newsListRequested(); }

 signals:
  // The news list and the upgrade check were asked for (menu, tray menu).
  void checkNewVersionRequested();
  void newsListRequested();

 private:
  void languageLoaded(const LanguageResult& r);

  TMainForm* form_;
  core::TLanguage* lang_;
  TMonitorDisplay* display_ = nullptr;
  TMonitorMenus* menus_ = nullptr;
  TMonitorCommands* commands_ = nullptr;
  std::unique_ptr<TMonitorTray> tray_;
  std::string title_;
  std::shared_ptr<const DisplayWords> words_;
  std::string versionText_;
  bool skinLoaded_ = false;
};

}  // namespace tarrivo::monitor
