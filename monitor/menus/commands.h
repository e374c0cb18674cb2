#pragma once
// TMonitorCommands: what the monitor's menus, tray menu, window buttons and
// hot keys do. It connects the items of TMonitorMenus, answers the window
// buttons of TMonitorDisplay and the tray callback, and dispatches the
// WM_COMMAND ids of the tray menu and the WM_HOTKEY ids.

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

#include "core/text/language.h"
#include "kit/winmsg.h"
#include "monitor/menus/commandhost.h"
#include "monitor/menus/monitormenus.h"
#include "monitor/menus/siblings.h"

class QComboBox;
class QMenu;
class QWidget;

namespace tarrivo::monitor {

class TMonitorDisplay;

inline constexpr kit::UINT WM_COMMAND = 0x0111;

class TMonitorCommands : public QObject {
  Q_OBJECT
 public:
  // `window`: the main window (owner of dialogs and menus); `lang`: the
  // loaded language (reloaded by the language menu).
  TMonitorCommands(CommandHost* host, TMonitorMenus* menus, QWidget* window, core::TLanguage* lang,
                   QObject* parent = nullptr);

  // The parts the commands act on (optional: a missing one is skipped).
  void setDisplay(TMonitorDisplay* display);
  void setConnectionBox(QComboBox* cbIsp);
  // The main window's handle: the tray menu's commands come back to it as
  // WM_COMMAND; without one they run at once.
  void setOwnerWindow(const kit::HWND& owner) { owner_ = owner; }

  TSiblingPrograms& programs() { return *programs_; }
  TMonitorMenus& menus() { return *menus_; }

  // --- Dispatch.
  // WM_COMMAND of the tray menu; true when the id is one of its commands.
  bool WMCommand(unsigned id);
  // WM_HOTKEY: hot key 1 to 6 (speed dial, redial, hang-up, configuration
  // program, history browser, mail check).
  void HotKey(int id);
  // A window button was released (0 to 13).
  void ButtonClick(int button);
  // The hint of window button `button`.
  QString ButtonHint(int button) const;
  // The tray callback (lParam of message 1124): right button -> tray menu,
  // left button -> the main window.
  void TrayNotify(kit::LPARAM mouse);

  // --- Menus.
  // Before PopupMenu1 opens: the enabling of Show/Hide, the connection
  // submenu and the captions of SpeedDial1 and ReDial1.
  void PopupMenu1Popup();
  // The default connection: `DefaultDial`, or when it is "-1" the CBIsp item
  // at `DefaultISP`.
  std::string DefaultConnection() const;
  // The last connection: `LastDial`, default the current CBIsp text.
  std::string LastConnection() const;
  // Builds the tray menu and shows it at the cursor (modal).
  void ShowTrayMenu();
  // Opens PopupMenu1 at the window's left and top plus 5.
  void ShowPopupMenu();
  // Loads "setting\<name>.ln" (after writing it as the current language).
  LanguageResult SwitchLanguage(const std::string& name);
  // Lists the languages and loads the current one (start-up).
  LanguageResult LoadStartLanguage(int dispMsgStat, bool chinese);

  // --- Item commands.
  void SpeedDial1Click();
  void ReDial1Click();
  void hangup1Click();
  void Clerkess1Click();
  void tool1Click();
  void CheckNewMail1Click();  // the mail check (sbnmailClick)
  void N9Click();
  void sbnhomeClick();  // popup cleaner
  void sbnphoneClick();
  void sbnSearchClick();
  void EditorClick();
  void AlwaysOnTop1Click();
  void RunTiny1Click();
  void StyleClick(int style);
  // History view `id` (160 to 166): start the browser, then post 1325 +
  // (id - 160) to its window.
  void OpenHistoryView(unsigned id);
  // The silent mail check of the tick (autocheck).
  void CheckMailSilently();

 signals:
  // After a language file was loaded.
  void languageLoaded(const LanguageResult& result);

 private:
  void connectMenus();
  std::string currentConnectionName() const;
  std::vector<std::string> connectionTexts() const;
  LanguageResult applyLanguage(const std::string& name);

  CommandHost* host_;
  CommandHost noHost_;
  TMonitorMenus* menus_;
  QPointer<QWidget> window_;
  core::TLanguage* lang_;
  QPointer<TMonitorDisplay> display_;
  QPointer<QComboBox> cbIsp_;
  TSiblingPrograms* programs_;
  kit::HWND owner_;
  bool chinese_ = true;
  int dispMsgStat_ = 0;
  bool inTrayCallback_ = false;
};

}  // namespace tarrivo::monitor
