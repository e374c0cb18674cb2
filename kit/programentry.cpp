#include "kit/programentry.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "kit/langtexts.h"
#include "kit/qtlog.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/termsignal.h"

namespace tarrivo::kit {

bool MonitorWindowExists() { return static_cast<bool>(FindWindowA(kClassMainForm)); }

void PreferX11OnWayland() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen != nullptr && chosen[0] != '\0') return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if (wayland == nullptr || wayland[0] == '\0' || x11 == nullptr || x11[0] == '\0') return;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  platform::logInfo("display", "Wayland session: running through XWayland");
}

namespace {

// The running program's file name, for a line on stderr.
std::string executableName() {
  const std::string& path = platform::executablePath();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

InstanceLock TakeInstanceMutex(const ProgramOptions& options, std::unique_ptr<platform::NamedMutex>* held) {
  held->reset();
  if (options.mutexName.empty()) return InstanceLock::Taken;
  auto mutex = platform::CreateMutexA(options.mutexName);
  if (!mutex) {
    if (options.mutexRequired) {
      std::fprintf(stderr, "%s: the single-instance lock cannot be taken; see %s\n", executableName().c_str(),
                   platform::logFilePath().c_str());
      platform::logError("start", "not started: the single-instance lock cannot be taken");
    } else {
      platform::logWarning(
          "start", "the single-instance lock \"" + options.mutexName + "\" cannot be taken; running without it");
    }
    return InstanceLock::Unavailable;
  }
  if (mutex->alreadyExisted()) {
    if (!options.firstInstanceClass.empty())
      PostMessageA(options.firstInstanceClass, options.firstInstanceMessage, 0, 0);
    return InstanceLock::AnotherRuns;
  }
  *held = std::move(mutex);
  return InstanceLock::Taken;
}

ProgramEntry::ProgramEntry(int& argc, char** argv, ProgramOptions options) : argc_(argc) {
  // First, so that what Qt says while the application starts (no display,
  // a missing platform plugin) is in the log too.
  InstallQtMessageLog();
  if (!QCoreApplication::instance()) {
    PreferX11OnWayland();
    app_ = std::make_unique<QApplication>(argc_, argv);
  }
  InstallQtTranslations();

  switch (TakeInstanceMutex(options, &mutex_)) {
    case InstanceLock::Taken:
      break;
    case InstanceLock::AnotherRuns:
      outcome_ = Outcome::AnotherInstance;
      platform::logInfo("start", "ended at once: another instance runs");
      return;
    case InstanceLock::Unavailable:
      if (options.mutexRequired) {
        outcome_ = Outcome::NoInstanceLock;
        return;
      }
      break;
  }
  if (options.needsMonitor && !MonitorWindowExists()) {
    mutex_.reset();
    outcome_ = Outcome::NoMonitor;
    platform::logInfo("start", "ended at once: the monitor's window is missing");
    return;
  }

  if (!options.applicationTitle.isEmpty()) {
    QCoreApplication::setApplicationName(options.applicationTitle);
    QGuiApplication::setApplicationDisplayName(options.applicationTitle);
  }
  QGuiApplication::setQuitOnLastWindowClosed(options.quitOnLastWindowClosed);
  programDir_ = QDir(QString::fromStdString(platform::programDir())).absolutePath();
  if (!programDir_.endsWith(QLatin1Char('/'))) programDir_ += QLatin1Char('/');
  // From here on a request to end waits for the event loop instead of
  // killing the program half-way through its start. (An application made
  // by someone else, a test's, keeps its signals until exec.)
  if (app_) terminationFd_ = platform::TerminationRequestFd();
  afterExit_ = std::move(options.afterExit);
}

ProgramEntry::~ProgramEntry() {
  mutex_.reset();
  if (ran_ && afterExit_) {
    try {
      afterExit_();
    } catch (...) {
      platform::logError("start", "the step after the end failed: " + platform::currentExceptionText());
    }
  }
  app_.reset();
}

QStringList ProgramEntry::arguments() const {
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  return args;
}

int ProgramEntry::exec(std::function<void()> endRequested) {
  ran_ = true;
  QSocketNotifier* notifier = nullptr;
  if (terminationFd_ < 0) terminationFd_ = platform::TerminationRequestFd();
  if (terminationFd_ >= 0) {
    notifier = new QSocketNotifier(terminationFd_, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [endRequested = std::move(endRequested)] {
      if (!platform::TakeTerminationRequest()) return;
      if (endRequested) {
        endRequested();
        return;
      }
      QApplication::closeAllWindows();
      // A window that refused to close (busy) keeps the program; one that
      // lives on hidden in the tray does not.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return;
      QCoreApplication::quit();
    });
  }
  int rc = 0;
  try {
    rc = QApplication::exec();
  } catch (...) {
    // Nothing is left to show it: the program ends as it would have.
    platform::logError("start", "ended by an exception: " + platform::currentExceptionText());
    delete notifier;
    throw;
  }
  delete notifier;
  return rc;
}

}  // namespace tarrivo::kit
