#pragma once
// Starting the other programs of the suite and the outside programs of the
// same family from the monitor. Every program comes from the program
// directory (WinExec); a program that is missing simply does not start.
// Programs that are already running are reached by their window class.

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <string>

#include "core/settings/maker.h"
#include "kit/winmsg.h"

class QTimer;
class QWidget;

namespace tarrivo::monitor {

// Window classes and messages of the programs the monitor starts.
inline constexpr const char* kClassHistory = "TfrmDetail";
inline constexpr const char* kClassToolbox = "Tfrmsetting";
inline constexpr const char* kClassCatcher = "TFrmDownPlan";
inline constexpr const char* kClassClock = "TfrmWorldTimer";
inline constexpr const char* kClassPopupCleaner = "TfrmPopvanes";
inline constexpr const char* kClassMailChecker = "TfrmCheckMail";

class TSiblingPrograms : public QObject {
  Q_OBJECT
 public:
  explicit TSiblingPrograms(QWidget* owner);

  // The management password check (default: CheckManagementPassword with
  // the main window as owner). Called only when a password is stored.
  std::function<bool()> passwordCheck;
  // Collapses the full window to the mini bar (when it is shown).
  std::function<void()> collapseToMiniBar;
  // Shows a notice (a missing program); the text is already in the language.
  std::function<void(const std::string&)> notice;
  // The texts of those notices: "%1" is the program.
  std::string notInstalledText = "%1 is not installed.";

  // History browser: unless the password dialog is open; unless its window
  // exists: the password check, the mini bar, "browser.exe". True when the
  // browser runs or was started.
  bool StartHistoryBrowser();
  // Configuration program: the same with "toolbox.exe a " + `connection`;
  // afterwards the popup cleaner is told (1524).
  bool StartToolbox(const std::string& connection);
  // Web page catcher: "sitehaul.exe" unless its window exists.
  bool StartCatcher();
  // Clock corrector: closes a running clock (1725) and answers false, or
  // starts "clockmend.exe -ledgora" and answers true (the check mark of N9).
  bool ToggleClock();
  // Popup cleaner: closes a running one, or starts "popvane.exe" hidden.
  void TogglePopupCleaner();
  // Mail check: a running mail checker is told (1625), else "mailvane.exe -a"
  // starts (hidden when `silent`); without it the desktop's mail program
  // (xdg-email) opens, unless `silent`.
  void CheckMail(bool silent = false);
  // Editor: "editvane.exe", hidden; without it the desktop's text editor
  // opens the notes file "tmp/notes.txt" (xdg-open).
  bool StartEditor();
  // Windows phone dialer: "Dialer.exe" of the Windows directory, else
  // "\Program Files\Windows NT\Dialer.exe" on its drive. False when neither
  // exists (the caller shows label 51).
  bool StartPhoneDialer();
  // Help: the user guide of the current language (core::OpenUserGuide).
  void Help();
  // The maker's home page and mail (settings; nothing when not set).
  void HomePage();
  void MailToAuthor();

  // Posts `msg` to the window of `className` now, or, when it does not
  // exist yet (the program was just started), as soon as it appears within
  // `timeoutMs`. A later request for the same class replaces a waiting one.
  void PostWhenPresent(const std::string& className, kit::UINT msg, int timeoutMs = 15000);
  bool passwordDialogOpen() const { return judgeOpen_; }

 private:
  void missing(const std::string& program);
  // The common path of the history browser and the configuration program.
  bool startGuarded(const char* windowClass, const std::string& commandLine);

  QPointer<QWidget> owner_;
  bool judgeOpen_ = false;
  struct Pending {
    kit::UINT msg = 0;
    int ticksLeft = 0;
  };
  std::map<std::string, Pending> pending_;
  QTimer* pendingTimer_ = nullptr;
};

}  // namespace tarrivo::monitor
