#include "monitor/programentry.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>

#include "core/settings.h"
#include "core/winreg.h"
#include "kit/langtexts.h"
#include "kit/tray.h"
#include "kit/winmsg.h"
#include "monitor/mainform.h"
#include "netman/nmbackend.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/termsignal.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {
std::unique_ptr<platform::NamedMutex>& instanceMutex() {
  static std::unique_ptr<platform::NamedMutex> mutex;
  return mutex;
}
}  // namespace

bool AnotherInstanceRuns() {
  auto mutex = platform::CreateMutexA("LedGora");
  if (!mutex) {
    // Without the lock a second monitor could not be told from the first:
    // two would meter and record the same connection.
    std::fprintf(stderr, "tollgauge: the single-instance lock cannot be taken; see %s\n",
                 platform::logFilePath().c_str());
    platform::logError("monitor", "not started: the single-instance lock cannot be taken");
    return true;
  }
  if (mutex->alreadyExisted()) {
    kit::PostMessageA(kit::kClassMainForm, kit::WM_SHOWMAINWINDOW, 0, 0);
    return true;
  }
  instanceMutex() = std::move(mutex);
  return false;
}

void ReleaseInstanceMutex() { instanceMutex().reset(); }

int RunMonitor() {
  if (AnotherInstanceRuns()) return 0;
  QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
  // The window lives on in the tray when hidden; only the orderly close ends.
  QApplication::setQuitOnLastWindowClosed(false);
  kit::InstallQtTranslations();

  // NetworkManager's profiles are entries beside the phone book.
  netman::InstallRasProvider();
  // Without a notification area a hidden window could not be reached at all.
  const bool onlineHide = settings::ReadValue(settings::root::OnlineHide) && kit::trayAvailable();
  int rc = 0;
  {
    TMainForm form;
    if (!onlineHide) form.ShowMainWindow();
    // A log-out, a service manager or Ctrl+C closes the monitor in order, as
    // its exit command does without the question.
    const int fd = platform::TerminationRequestFd();
    if (fd >= 0) {
      auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &form);
      QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
        if (platform::TakeTerminationRequest()) form.CloseOnSystemRequest();
      });
    }
    rc = QApplication::exec();
  }
  bool exitShutDown = false, offlineShutDown = false;
  {
    const core::RegKey root = settings::OpenKey(settings::root::key, {}, true);
    exitShutDown = settings::Read(root, settings::root::ExitShutDown);
    offlineShutDown = settings::Read(root, settings::root::OfflineShutDown);
  }
  ReleaseInstanceMutex();
  if (exitShutDown || offlineShutDown) platform::ExitWindowsEx(platform::EWX_POWEROFF | platform::EWX_FORCE);
  return rc;
}

}  // namespace tarrivo::monitor
