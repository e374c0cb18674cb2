#include "kit/programentry.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdlib>

#include "kit/langtexts.h"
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

ProgramEntry::ProgramEntry(int& argc, char** argv, ProgramOptions options) : argc_(argc) {
  if (!QCoreApplication::instance()) {
    PreferX11OnWayland();
    app_ = std::make_unique<QApplication>(argc_, argv);
  }
  InstallQtTranslations();

  if (!options.mutexName.empty()) {
    mutex_ = platform::CreateMutexA(options.mutexName);
    if (mutex_ && mutex_->alreadyExisted()) {
      mutex_.reset();
      outcome_ = Outcome::AnotherInstance;
      if (!options.firstInstanceClass.empty())
        PostMessageA(options.firstInstanceClass, options.firstInstanceMessage, 0, 0);
      return;
    }
  }
  if (options.needsMonitor && !MonitorWindowExists()) {
    mutex_.reset();
    outcome_ = Outcome::NoMonitor;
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
}

ProgramEntry::~ProgramEntry() {
  mutex_.reset();
  app_.reset();
}

QStringList ProgramEntry::arguments() const {
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  return args;
}

int ProgramEntry::exec() {
  QSocketNotifier* notifier = nullptr;
  if (terminationFd_ < 0) terminationFd_ = platform::TerminationRequestFd();
  if (terminationFd_ >= 0) {
    notifier = new QSocketNotifier(terminationFd_, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
      if (!platform::TakeTerminationRequest()) return;
      QApplication::closeAllWindows();
      // A window that refused to close (busy) keeps the program; one that
      // lives on hidden in the tray does not.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return;
      QCoreApplication::quit();
    });
  }
  const int rc = QApplication::exec();
  delete notifier;
  return rc;
}

}  // namespace tarrivo::kit
