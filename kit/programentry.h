#pragma once
// The start of every program of the suite (each program's app/main.cpp):
// Qt's messages into the suite's log, the application, the program
// directory, one instance per machine (a named mutex) and, for the programs
// that live beside the monitor, the check that the monitor's window exists;
// at the end, what the program does once its windows are gone.
//
//   int main(int argc, char** argv) {
//     tarrivo::kit::ProgramEntry entry(argc, argv, {.applicationTitle = "参数配置", .mutexName = "工具箱"});
//     if (!entry.shouldRun()) return entry.exitCode();
//     TFrmSetting form(entry.arguments());
//     form.show();
//     return entry.exec();
//   }

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "kit/winmsg.h"

class QApplication;

namespace tarrivo::platform {
class NamedMutex;
}

namespace tarrivo::kit {

struct ProgramOptions {
  // The application's name and display name.
  QString applicationTitle{};
  // The named mutex held for the life of the program; empty: no check.
  std::string mutexName{};
  // The program does not run at all when the mutex cannot be had (no
  // private lock folder): a second copy could not be told from the first.
  // Otherwise such a program runs without it (the reason is logged).
  bool mutexRequired = false;
  // A second instance posts `firstInstanceMessage` to the window class
  // `firstInstanceClass` of the first one before it ends (nothing when the
  // class is empty: it just ends, silently).
  std::string firstInstanceClass{};
  UINT firstInstanceMessage = 0;
  // End at once, showing nothing, when the monitor's window does not exist.
  bool needsMonitor = false;
  // False for a program that lives on in the tray with its windows hidden.
  bool quitOnLastWindowClosed = true;
  // Runs after a program that ran has ended: its event loop is over, the
  // windows that main() made are gone and the mutex is released (the
  // monitor's power-off). It reads what it needs itself.
  std::function<void()> afterExit{};
};

// The single-instance check alone: takes the mutex `options` names into
// `held`. A second instance posts the first-instance message first.
enum class InstanceLock {
  Taken,        // this is the first instance (or no mutex was asked for)
  AnotherRuns,  // the mutex is held by a running instance
  Unavailable,  // the mutex cannot be had at all (logged)
};
InstanceLock TakeInstanceMutex(const ProgramOptions& options, std::unique_ptr<platform::NamedMutex>* held);

class ProgramEntry {
 public:
  enum class Outcome {
    Run,              // go on: create the windows and call exec()
    AnotherInstance,  // the mutex was held by a running instance
    NoMonitor,        // the monitor's window is missing
    NoInstanceLock,   // a required mutex cannot be had (said on stderr and in the log)
  };

  // Creates the application unless one exists already, then takes the
  // mutex and checks for the monitor, in that order.
  ProgramEntry(int& argc, char** argv, ProgramOptions options);
  // Releases the mutex, then runs the after-exit step when exec() ran.
  ~ProgramEntry();
  ProgramEntry(const ProgramEntry&) = delete;
  ProgramEntry& operator=(const ProgramEntry&) = delete;

  Outcome outcome() const { return outcome_; }
  bool shouldRun() const { return outcome_ == Outcome::Run; }
  // What main() returns when the program does not run: 0, a silent end.
  int exitCode() const { return 0; }

  // The program directory, absolute, with a trailing "/".
  const QString& ProgramDir() const { return programDir_; }
  // The command-line arguments after the program name.
  QStringList arguments() const;

  // Runs the event loop. A request from the system to end (log-out, service
  // manager, Ctrl+C) closes every shown window in order, as the user's close
  // would, so the windows save what they save on closing; the program then
  // ends unless a window refused to close. A program with an order of its
  // own (the monitor) passes `endRequested`, which is called instead.
  int exec(std::function<void()> endRequested = {});

 private:
  int argc_;                           // the application keeps a reference to it
  std::unique_ptr<QApplication> app_;  // null when one existed before
  std::unique_ptr<platform::NamedMutex> mutex_;
  Outcome outcome_ = Outcome::Run;
  QString programDir_;
  int terminationFd_ = -1;
  std::function<void()> afterExit_;
  bool ran_ = false;
};

// Before the application exists: on a Wayland session that also offers X
// (XWayland), run on X, where windows may be placed at screen positions (the
// mini bar at an edge, notices at a corner) and global hot keys can be
// grabbed. A platform the user chose (QT_QPA_PLATFORM) is kept.
void PreferX11OnWayland();

// Whether the monitor's main window ("TMainform") exists, here or in another
// program.
bool MonitorWindowExists();

}  // namespace tarrivo::kit
