#include "monitor/menus/siblings.h"

#include <QTimer>
#include <QWidget>

#include "core/mgmtpassword.h"
#include "monitor/menus/dialogs.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::monitor {

namespace {

constexpr int kPendingIntervalMs = 100;

bool windowExists(const char* className) { return static_cast<bool>(kit::FindWindowA(className)); }

}  // namespace

TSiblingPrograms::TSiblingPrograms(QWidget* owner) : QObject(owner), owner_(owner) {
  passwordCheck = [this] { return CheckManagementPassword(owner_); };
  pendingTimer_ = new QTimer(this);
  pendingTimer_->setInterval(kPendingIntervalMs);
  connect(pendingTimer_, &QTimer::timeout, this, [this] {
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
  if (judgeOpen_) return false;
  const std::string password = core::ReadManagementPassword();
  // A running program is only brought messages, never asked for again.
  if (windowExists(windowClass)) return true;
  if (!password.empty()) {
    judgeOpen_ = true;
    const bool ok = passwordCheck ? passwordCheck() : false;
    judgeOpen_ = false;
    if (!ok) return false;
  }
  if (collapseToMiniBar) collapseToMiniBar();
  return platform::WinExec(commandLine, platform::SW_SHOW);
}

bool TSiblingPrograms::StartHistoryBrowser() { return startGuarded(kClassHistory, "browser.exe"); }

bool TSiblingPrograms::StartToolbox(const std::string& connection) {
  // Quoted, so that a connection name with blanks arrives as one argument.
  const bool ok = startGuarded(kClassToolbox, "toolbox.exe a " + platform::quoteCommandArgument(connection));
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
  platform::WinExec("mailvane.exe -a", silent ? platform::SW_HIDE : platform::SW_SHOW);
}

bool TSiblingPrograms::StartEditor() { return platform::WinExec("editvane.exe", platform::SW_HIDE); }

bool TSiblingPrograms::StartPhoneDialer() {
  const std::string windir = platform::windowsDir();
  const std::string inWindows = platform::joinPath(windir, "Dialer.exe");
  if (platform::fileExists(inWindows)) return platform::WinExec(inWindows, platform::SW_SHOW), true;
  // The drive of the Windows directory ("C:"), none on a POSIX path.
  std::string drive;
  if (windir.size() >= 2 && windir[1] == ':') drive = windir.substr(0, 2);
  const std::string programFiles = drive + "/Program Files/Windows NT/Dialer.exe";
  if (platform::fileExists(programFiles)) return platform::WinExec(programFiles, platform::SW_SHOW), true;
  return false;
}

void TSiblingPrograms::Help() {
  const std::string dir = platform::programDir();
  const std::string chm = platform::joinPath(dir, "ledgora.chm");
  if (platform::fileExists(chm)) {
    platform::ShellExecuteA("open", chm, "", dir, platform::SW_SHOWNORMAL);
    return;
  }
  platform::ShellExecuteA("open", kMakerHelpPage, "", dir, platform::SW_SHOWNORMAL);
}

void TSiblingPrograms::HomePage() { platform::ShellExecuteA("open", kMakerHomePage, "", "", platform::SW_SHOWNORMAL); }

void TSiblingPrograms::MailToAuthor() { platform::ShellExecuteA("open", kMakerMail, "", "", platform::SW_SHOWNORMAL); }

void TSiblingPrograms::PostWhenPresent(const std::string& className, kit::UINT msg, int timeoutMs) {
  if (const kit::HWND w = kit::FindWindowA(className)) {
    pending_.erase(className);
    kit::PostMessageA(w, msg, 0, 0);
    return;
  }
  pending_[className] = Pending{msg, std::max(1, timeoutMs / kPendingIntervalMs)};
  if (!pendingTimer_->isActive()) pendingTimer_->start();
}

}  // namespace tarrivo::monitor
