/*
 * Starts the suite's other programs or reaches them when they are already running, found by window
 * class. A running program is sent a message or closed, and otherwise its executable is launched.
 * The history browser and the toolbox go through startGuarded, which asks for the management
 * password with the replaceable passwordCheck callback and refuses a second request while that
 * check is running. PostWhenPresent and a 100 ms timer hold messages for windows that do not exist
 * yet, and retry each tick until the window appears or the ticks run out. Missing desktop programs
 * are logged and reported through `notice` with notInstalledText.
 */
#include "monitor/menus/siblings.h"

#include <QTimer>
#include <QWidget>

#include "core/settings/maker.h"
#include "core/settings/mgmtpassword.h"
#include "monitor/menus/dialogs.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::monitor {

namespace {

// PostWhenPresent divides its timeout by this interval, so 15000 ms gives 150 ticks.
constexpr int kPendingIntervalMs = 100;

bool windowExists(const char* className) { return static_cast<bool>(kit::FindWindowA(className)); }

}  // namespace

TSiblingPrograms::TSiblingPrograms(QWidget* owner) : QObject(owner), owner_(owner) {
  // owner_ is a QPointer, so it reads as null once the owner is destroyed.
  passwordCheck = [this] { return CheckManagementPassword(owner_); };
  pendingTimer_ = new QTimer(this);
  pendingTimer_->setInterval(kPendingIntervalMs);
  connect(pendingTimer_, &QTimer::timeout, this, [this] {
    // Each tick, a waiting class whose window is found gets its message and is dropped, and
    // otherwise it loses one tick and is dropped at zero. erase returns the next iterator, which
    // keeps the loop valid.
    for (auto it = pending_.begin(); it != pending_.end();) {
      const kit::HWND w = kit::FindWindowA(it->first);
      if (w) {
        kit::PostMessageA(w, it->second.msg, 0, 0);
        it = pending_.erase(it);
      } else if (--it->second.ticksLeft <= 0) {
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
    if (pending_.empty()) pendingTimer_->stop();
  });
}

bool TSiblingPrograms::startGuarded(const char* windowClass, const std::string& commandLine) {
  // A request that arrives while the password check is running is refused.
  if (judgeOpen_) return false;
  const std::string password = core::ReadManagementPassword();
  // A running program is only brought messages, never asked for again.
  if (windowExists(windowClass)) return true;
  if (!password.empty()) {
    judgeOpen_ = true;
    // If no passwordCheck is set, it counts as a failed check.
    const bool ok = passwordCheck ? passwordCheck() : false;
    judgeOpen_ = false;
    if (!ok) return false;
  }
  // The window collapses to the mini bar only after the check has passed.
  if (collapseToMiniBar) collapseToMiniBar();
  return platform::WinExec(commandLine, platform::SW_SHOW);
}

bool TSiblingPrograms::StartHistoryBrowser() { return startGuarded(kClassHistory, "browser.exe"); }

bool TSiblingPrograms::StartToolbox(const std::string& connection) {
  // Quoted, so that a connection name with blanks arrives as one argument.
  const bool ok = startGuarded(kClassToolbox, "toolbox.exe a " + platform::quoteCommandArgument(connection));
  // The popup cleaner is told even when the toolbox was already running, since startGuarded
  // answers true in that case too.
  if (ok) kit::PostMessageA(kClassPopupCleaner, kit::WM_POPVANE_NOTIFY, 0, 0);
  return ok;
}

bool TSiblingPrograms::StartCatcher() {
  if (windowExists(kClassCatcher)) return true;
  return platform::WinExec("sitehaul.exe", platform::SW_SHOW);
}

bool TSiblingPrograms::ToggleClock() {
  if (const kit::HWND w = kit::FindWindowA(kClassClock)) {
    kit::PostMessageA(w, kit::WM_CLOSECLOCK, 0, 0);
    // The answer tells whether the clock is now running. The launch result is not checked.
    return false;
  }
  platform::WinExec("clockmend.exe -ledgora", platform::SW_SHOW);
  return true;
}

void TSiblingPrograms::TogglePopupCleaner() {
  if (const kit::HWND w = kit::FindWindowA(kClassPopupCleaner)) {
    kit::PostMessageA(w, kit::WM_CLOSE, 0, 0);
    return;
  }
  platform::WinExec("popvane.exe", platform::SW_HIDE);
}

void TSiblingPrograms::CheckMail(bool silent) {
  if (const kit::HWND w = kit::FindWindowA(kClassMailChecker)) {
    kit::PostMessageA(w, kit::WM_MAIL_CHECKNOW, 0, 0);
    return;
  }
  // The suite's checker is used only when it is found in the program directory.
  if (!platform::programPathFor("mailvane.exe").empty()) {
    platform::WinExec("mailvane.exe -a", silent ? platform::SW_HIDE : platform::SW_SHOW);
    return;
  }
  // Checking in the background needs the suite's own checker; asked for,
  // the desktop's mail program does the job.
  if (silent) return;
  if (!platform::WinExec("xdg-email", platform::SW_SHOW)) missing("xdg-email");
}

bool TSiblingPrograms::StartEditor() {
  if (!platform::programPathFor("editvane.exe").empty()) return platform::WinExec("editvane.exe", platform::SW_HIDE);
  const std::string notes = platform::resolvePath("tmp\\notes.txt");
  // The notes file is created empty, with mode 0600, so that the desktop opener has a file to
  // show.
  if (!platform::fileExists(notes)) {
    platform::makeDirectories(notes.substr(0, notes.rfind('/')));
    platform::writeFileReplacing(notes, "", 0600, false);
  }
  if (platform::ShellExecuteA("open", notes, "", "", platform::SW_SHOWNORMAL)) return true;
  missing("xdg-open");
  return false;
}

void TSiblingPrograms::missing(const std::string& program) {
  platform::logWarning("monitor", program + " is not installed; the command does nothing");
  std::string text = notInstalledText;
  // Only the first "%1" is replaced, so "%1 is not installed." with "xdg-open" gives "xdg-open is
  // not installed.".
  if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, program);
  if (notice) notice(text);
}

bool TSiblingPrograms::StartPhoneDialer() {
  const std::string windir = platform::windowsDir();
  const std::string inWindows = platform::joinPath(windir, "Dialer.exe");
  // The comma operator discards the launch result, so the answer is true whenever the file exists.
  if (platform::fileExists(inWindows)) return platform::WinExec(inWindows, platform::SW_SHOW), true;
  // The drive of the Windows directory ("C:"), none on a POSIX path.
  std::string drive;
  // For "C:\Windows" the drive is "C:", giving "C:/Program Files/Windows NT/Dialer.exe". A POSIX
  // directory gives a path that starts with "/Program Files".
  if (windir.size() >= 2 && windir[1] == ':') drive = windir.substr(0, 2);
  const std::string programFiles = drive + "/Program Files/Windows NT/Dialer.exe";
  if (platform::fileExists(programFiles)) return platform::WinExec(programFiles, platform::SW_SHOW), true;
  return false;
}

void TSiblingPrograms::Help() {
  // The guide every program's help opens; the notice goes the monitor's way.
  if (const std::string absent = core::OpenUserGuide(); !absent.empty()) missing(absent);
}

void TSiblingPrograms::HomePage() {
  const std::string page = core::MakerHomePage();
  if (!page.empty()) platform::ShellExecuteA("open", page, "", "", platform::SW_SHOWNORMAL);
}

void TSiblingPrograms::MailToAuthor() {
  const std::string mail = core::MakerMail();
  if (!mail.empty()) platform::ShellExecuteA("open", mail, "", "", platform::SW_SHOWNORMAL);
}

void TSiblingPrograms::PostWhenPresent(const std::string& className, kit::UINT msg, int timeoutMs) {
  if (const kit::HWND w = kit::FindWindowA(className)) {
    // Any waiting entry for this class is dropped so that the timer cannot post the message a
    // second time.
    pending_.erase(className);
    kit::PostMessageA(w, msg, 0, 0);
    return;
  }
  // The tick count is at least 1: a timeout of 50 ms gives 50 / 100 = 0, which is raised to 1. The
  // timer is started only when idle, so a new request does not delay the next tick.
  pending_[className] = Pending{msg, std::max(1, timeoutMs / kPendingIntervalMs)};
  if (!pendingTimer_->isActive()) pendingTimer_->start();
}

}  // namespace tarrivo::monitor
