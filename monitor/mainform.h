#pragma once
// TMainForm: the monitor's main window. It runs the start-up sequence, owns
// the metering core and timer 111, answers the window messages of the other
// programs (1324 show, 1424 settings saved, WM_CLOSE), the exit request with
// its confirmation, and the orderly close.
//
// The painted window and mini bar, the menus, the tray icon and the commands
// of the buttons, menus and hot keys are TMonitorFace's (monitor/monitorface.*);
// the window forwards the display calls of the metering core to it.

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/text/language.h"
#include "kit/winmsg.h"
#include "kit/worker.h"
#include "monitor/meter/meter.h"
#include "monitor/meter/meterhost.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;

namespace tarrivo::monitor {

class TfrmVersion;
class TMonitorFace;
class TDialer;
class TLiveStatusServer;
class TPlanGuard;
class TfrmSrv2cli;
class LanDialLink;
class TNewsAgent;
class TickPace;
class WidgetDialView;

// The values FormCreate reads from the root key (defaults as stored when absent).
struct StartupOptions {
  bool onlineHide = core::settings::NoKeyValue(core::settings::root::OnlineHide);
  int DispMsgStat = core::settings::NoKeyValue(core::settings::root::DispMsgStat);
  bool HotKey = core::settings::NoKeyValue(core::settings::root::HotKey);
  std::array<std::string, 6> hotKeys;
  bool FirstReg = core::settings::NoKeyValue(core::settings::root::FirstReg);
  bool TinyWin = core::settings::NoKeyValue(core::settings::root::TinyWin);
  int xpos = core::settings::NoKeyValue(core::settings::root::xpos);
  int ypos = core::settings::NoKeyValue(core::settings::root::ypos);
  int cbisp = core::settings::NoKeyValue(core::settings::root::cbisp);
  long double version = core::settings::NoKeyValue(core::settings::root::version);
  int language = core::settings::NoKeyValue(core::settings::root::language);
  bool DispWatch = core::settings::NoKeyValue(core::settings::root::DispWatch);
  bool OnTop = core::settings::NoKeyValue(core::settings::root::OnTop);
  bool OnlineSHow = core::settings::NoKeyValue(core::settings::root::OnlineShow);
  bool AutoDial = core::settings::NoKeyValue(core::settings::root::AutoDial);
  bool AutoSaveStatus = core::settings::NoKeyValue(core::settings::root::AutoSaveStatus);
  bool AutoSize = core::settings::NoKeyValue(core::settings::root::AutoSize);
  int ShowFlux = core::settings::NoKeyValue(core::settings::root::ShowFlux);
  bool DoubleMinibar = core::settings::NoKeyValue(core::settings::root::DoubleMinibar);
  std::string defaultname;
};

// The program's own version number from its version text: every "." after
// the first removed ("1.2.3.4" gives 1.234).
double VersionNumberFromText(const std::string& versionText);

class TMainForm : public QWidget, public MeterHost {
  Q_OBJECT
 public:
  // Runs FormCreate. `showSplash` false leaves the splash out (tests).
  explicit TMainForm(bool showSplash = true, QWidget* parent = nullptr);
  ~TMainForm() override;

  MeterCore* meter() const { return meter_; }
  const core::TLanguage& language() const { return lang_; }
  const StartupOptions& options() const { return opts_; }
  kit::MessageEndpoint* endpoint() const { return endpoint_; }
  QTimer* timer111() const { return timer_; }
  // When timer 111 runs (it rests while the monitor idles hidden).
  TickPace* tickPace() const { return pace_; }
  TMonitorFace* face() const { return face_; }
  // The dial and hang-up commands and the plan guard (monitor/dialing,
  // monitor/plan); the dialing and plan hooks below go to them.
  TDialer* dialer() const { return dialer_.get(); }
  TPlanGuard* planGuard() const { return guard_.get(); }
  TfrmSrv2cli* lanWindow() const { return lanWindow_; }
  TNewsAgent* news() const { return news_; }

  // --- Controls and menu items the commands use.
  QComboBox* CBIsp = nullptr;
  QComboBox* cbxDialUserName = nullptr;
  QLineEdit* edtPassword = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* AlwaysOnTop1 = nullptr;
  QAction* RunTiny1 = nullptr;
  QAction* AutoSize1 = nullptr;
  QAction* DoubleMinibar1 = nullptr;
  QAction* ShowFluxinMiniBar1 = nullptr;
  QAction* ShowIPinMiniBar1 = nullptr;
  QAction* ShowIPFlux2 = nullptr;
  QAction* checkDialTime1 = nullptr;
  QAction* exit1 = nullptr;

  // --- State kept by the start-up.
  std::string AppPath;    // program directory with trailing separator
  double OwnVersion = 0;  // from the version text of the program
  bool Win95OrNT4 = false;
  bool FirstRun = false;
  bool AutostartRegistered = false;            // the autostart entry exists (configuration menu)
  std::array<std::uint16_t, 7> HotKeyAtoms{};  // index 1..6
  std::array<bool, 7> HotKeyRegistered{};
  std::vector<int> SplashProgress;  // the values the splash went through

  // --- Operations.
  void ShowMainWindow() override;
  void HideToTray() override;
  void ZTopWindow();
  void RequestExit();
  bool JudgeExit();
  void CloseSiblingWindows() override;
  bool ShowPopupMessage(const std::string& text) override;
  void CBIspChange();
  // Dial the selected connection.
  void sbnconnectClick() override;
  // Hang up the present connection (RAS listed, own dial, or the PPPoE client).
  void sbnhangupClick() override;
  // The selected connection name (item data of CBIsp).
  std::string SelectedConnection() const;
  // Whether the window may close now; false refuses (history writer busy).
  bool FormClose();
  // Closes without the exit question (a termination request of the system);
  // tried again every second while the window refuses to close.
  void CloseOnSystemRequest();
  bool isClosed() const { return closed_; }

  // The texts of a newly loaded language: hints of the connection controls
  // and the LAN window's notices.
  void ApplyWords(const DisplayWords& words);

  // Window messages (from the bus, the tray and hot keys).
  void WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam);

  // --- MeterHost.
  bool MainWindowVisible() const override { return isVisible(); }
  void CloseMainWindow() override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void TickPopupLife(int messageDisplaySeconds) override;
  void TickHintLife() override;
  void AppendDialLog(const std::string& text) override;
  void ModifyTray(const std::string& tip, bool useImage, int imageIndex) override;
  void Play(int event) override;
  bool WindowExists(const std::string& className) const override;
  void PostToWindow(const std::string& className, unsigned message) override;
  void RepaintNumber() override;
  void RepaintSpeed() override;
  void RePaintMiniStatus() override;
  void SetPainterOnline(bool online) override;
  void SwitchToMiniBar() override;
  bool MiniBarShown() const override;
  int TrayIconMode() const override;
  int TrafficLightImage(int upLevel, int downLevel) const override;
  void CheckMailSilently() override;
  bool LanWindowExists() const override;
  bool IsLanServer() const override;
  bool LanServerOnline() const override;
  void LanHousekeeping() override;
  void LanSend(const std::string& command, const std::string& text) override;
  bool NewsThreadRunning() const override;
  void StartNewsThread() override;
  bool CheckTimeLimitedPlan(const std::string& accountKey, double timeOfDay) override;
  void TickPlanChecks() override;
  void TickPlanLimits() override;
  void ScheduleCheck(bool connectionPresent, double now) override;
  void RedialStep() override;
  void ConnectionOver() override;

 signals:
  // A global hot key (1..6) was pressed; the menu commands answer it.
  void hotKeyPressed(int id);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate(bool showSplash);
  // The step groups of the start-up, in their order.
  void startWindowAndSplash(bool showSplash);
  void startState();
  void startRunningConnection();
  void startAccountsAndTotals();
  void startShowing();
  void progress(int value);
  void readStartupValues();
  void registerHotKeys();
  void unregisterHotKeys();
  void createDirectories();
  void createLanWindow();
  void enumerateAccounts();
  void buildWindow();
  void refreshTexts();
  void onMessage(quint32 msg, quint64 wParam, qint64 lParam);
  // Whether the tick has nothing to do each second: no connection, nothing
  // pending, nothing of the monitor shown, no LAN peer.
  bool MayRest() const;

  core::TLanguage lang_;
  StartupOptions opts_;
  MeterCore* meter_ = nullptr;
  kit::MessageEndpoint* endpoint_ = nullptr;
  QTimer* timer_ = nullptr;
  TickPace* pace_ = nullptr;
  TfrmVersion* splash_ = nullptr;
  TMonitorFace* face_ = nullptr;
  WidgetDialView* dialView_ = nullptr;
  std::unique_ptr<TDialer> dialer_;
  std::unique_ptr<TPlanGuard> guard_;
  TLiveStatusServer* liveStatus_ = nullptr;  // child
  kit::Worker keepAlive_;                    // the plan's keep-alive fetch
  TfrmSrv2cli* lanWindow_ = nullptr;         // null with NoSrvCli
  std::unique_ptr<LanDialLink> lanLink_;
  TNewsAgent* news_ = nullptr;
  bool closeAllowed_ = false;
  bool closed_ = false;
  bool trayAdded_ = false;
  bool inPopup_ = false;
  int popupTicks_ = 0;
  int hintTicks_ = -1;

  QLabel* lblDialLog_ = nullptr;
  QLabel* hint_ = nullptr;
};

}  // namespace tarrivo::monitor
