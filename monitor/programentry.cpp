#include "monitor/programentry.h"

#include <memory>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "kit/tray.h"
#include "kit/winmsg.h"
#include "monitor/mainform.h"
#include "netman/nmbackend.h"
#include "platform/system.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {
std::unique_ptr<platform::NamedMutex>& instanceMutex() {
  static std::unique_ptr<platform::NamedMutex> mutex;
  return mutex;
}
}  // namespace

kit::ProgramOptions MonitorProgramOptions() {
  kit::ProgramOptions options;
  options.applicationTitle = QString::fromUtf8(kApplicationTitle);
  options.mutexName = "LedGora";
  // Without the lock a second monitor could not be told from the first: two
  // would meter and record the same connection.
  options.mutexRequired = true;
  options.firstInstanceClass = kit::kClassMainForm;
  options.firstInstanceMessage = kit::WM_SHOWMAINWINDOW;
  // The window lives on in the tray when hidden; only the orderly close ends.
  options.quitOnLastWindowClosed = false;
  options.afterExit = PowerOffIfAsked;
  return options;
}

bool AnotherInstanceRuns() {
  std::unique_ptr<platform::NamedMutex> mutex;
  if (kit::TakeInstanceMutex(MonitorProgramOptions(), &mutex) != kit::InstanceLock::Taken) return true;
  instanceMutex() = std::move(mutex);
  return false;
}

void ReleaseInstanceMutex() { instanceMutex().reset(); }

int RunMonitor(kit::ProgramEntry& entry) {
  // NetworkManager's profiles are entries beside the phone book.
  netman::InstallRasProvider();
  // Without a notification area a hidden window could not be reached at all.
  const bool onlineHide = settings::ReadValue(settings::root::OnlineHide) && kit::trayAvailable();
  TMainForm form;
  if (!onlineHide) form.ShowMainWindow();
  // A log-out, a service manager or Ctrl+C closes the monitor in order, as
  // its exit command does without the question.
  return entry.exec([&form] { form.CloseOnSystemRequest(); });
}

void PowerOffIfAsked() {
  bool exitShutDown = false, offlineShutDown = false;
  {
    const core::RegKey root = settings::OpenKey(settings::root::key, {}, true);
    exitShutDown = settings::Read(root, settings::root::ExitShutDown);
    offlineShutDown = settings::Read(root, settings::root::OfflineShutDown);
  }
  if (exitShutDown || offlineShutDown) platform::ExitWindowsEx(platform::EWX_POWEROFF | platform::EWX_FORCE);
}

}  // namespace tarrivo::monitor
