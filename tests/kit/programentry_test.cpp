/*
 * Checks how ProgramEntry decides at start whether a program may run. A named mutex lets only the
 * first instance with that name run; a later one reports AnotherInstance and posts a message to
 * the first one's window. A program that needs the monitor ends with NoMonitor when no window of
 * that class exists, and one that must have its mutex ends with NoInstanceLock when the lock
 * cannot be taken. The fixture builds each entry from a one-entry argv and restores the
 * application name, display name and quit-on-last-window flag after each test, because a running
 * entry changes these process-wide values. The start helper builds and destroys an entry at once,
 * so its outcome is what an instance that ended immediately would see.
 */
#include "kit/programentry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/system.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

class ProgramStart : public TarrivoTest {
 protected:
  // Puts back the two names read when the fixture was built. quitOnLastWindowClosed is always
  // reset to true rather than to a saved value, and the last test turns it off.
  void TearDown() override {
    QCoreApplication::setApplicationName(savedName_);
    QGuiApplication::setApplicationDisplayName(savedDisplay_);
    QGuiApplication::setQuitOnLastWindowClosed(true);
  }
  // Start options as a program passes them; argc and argv as main() gets them.
  ProgramEntry::Outcome start(const ProgramOptions& options) {
    // The entry is destroyed on return, so this helper probes what a fresh instance sees, given
    // whatever the longer-lived entries still hold.
    ProgramEntry entry(argc_, argv_, options);
    return entry.outcome();
  }
  int argc_ = 1;
  // argv_ points into this buffer because main() arguments are writable char*, and a string
  // literal cannot bind to one.
  char name_[8] = "toolbox";
  char* argv_[2] = {name_, nullptr};

 private:
  // Read when the fixture is constructed, before any entry in the test renames the application.
  QString savedName_ = QCoreApplication::applicationName();
  QString savedDisplay_ = QGuiApplication::applicationDisplayName();
};

TEST_F(ProgramStart, TheFirstInstanceHoldsTheMutexUntilItEnds) {
  const ProgramOptions options{.applicationTitle = "参数配置", .mutexName = "工具箱"};
  {
    // first keeps its mutex for the whole block, so the starts below all run while it is held.
    ProgramEntry first(argc_, argv_, options);
    EXPECT_EQ(first.outcome(), ProgramEntry::Outcome::Run);
    EXPECT_TRUE(first.shouldRun());
    EXPECT_EQ(start(options), ProgramEntry::Outcome::AnotherInstance);
    EXPECT_EQ(start(options), ProgramEntry::Outcome::AnotherInstance) << "a second that ended held nothing";
    EXPECT_EQ(start({.mutexName = "LedGora"}), ProgramEntry::Outcome::Run) << "other names are other programs";
  }
  // Once first is destroyed, the same name can be taken again.
  EXPECT_EQ(start(options), ProgramEntry::Outcome::Run);
  // Empty options carry no mutex name.
  EXPECT_EQ(start({}), ProgramEntry::Outcome::Run);
  EXPECT_EQ(start({}), ProgramEntry::Outcome::Run) << "without a mutex any number run";
}

TEST_F(ProgramStart, ASecondInstanceSignalsTheFirstsWindow) {
  MessageEndpoint firstWindow;
  // The class is registered in mixed case while the options name it in upper case, so the second
  // instance's lookup must ignore case.
  ASSERT_TRUE(firstWindow.registerClass("TMainform"));
  std::vector<quint32> got;
  // Only the message id is recorded; the other two values are ignored.
  QObject::connect(&firstWindow, &MessageEndpoint::messageReceived, &firstWindow,
                   [&](quint32 m, quint64, qint64) { got.push_back(m); });
  // firstInstanceClass and firstInstanceMessage tell a later instance which window to post to and
  // which message id to send.
  const ProgramOptions options{
      .mutexName = "LedGora", .firstInstanceClass = "TMAINFORM", .firstInstanceMessage = WM_SHOWMAINWINDOW};
  ProgramEntry first(argc_, argv_, options);
  ASSERT_TRUE(first.shouldRun());
  EXPECT_TRUE(got.empty()) << "the first instance posts nothing";
  EXPECT_EQ(start(options), ProgramEntry::Outcome::AnotherInstance);
  // The posted message arrives only through the event loop, so events are processed in 10 ms
  // slices for at most 2000 ms until it comes.
  QElapsedTimer t;
  t.start();
  while (got.empty() && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Exactly one message with the configured id is expected, so a repeated post would also fail
  // this comparison.
  EXPECT_EQ(got, std::vector<quint32>({WM_SHOWMAINWINDOW}));
}

TEST_F(ProgramStart, AProgramThatNeedsTheMonitorEndsWithoutItsWindow) {
  const ProgramOptions options{.applicationTitle = "Havrel-Sitehaul", .mutexName = "sitehaul", .needsMonitor = true};
  EXPECT_FALSE(MonitorWindowExists());
  // NoMonitor is decided before the application is named, as the next check shows.
  EXPECT_EQ(start(options), ProgramEntry::Outcome::NoMonitor);
  EXPECT_NE(QCoreApplication::applicationName(), QString("Havrel-Sitehaul")) << "nothing was set up";
  // Had the failed start kept its mutex, this plain start would report AnotherInstance instead.
  EXPECT_EQ(start({.mutexName = "sitehaul"}), ProgramEntry::Outcome::Run) << "and the mutex was let go";

  MessageEndpoint monitor;
  ASSERT_TRUE(monitor.registerClass("tmainform"));  // class names compare without case
  EXPECT_TRUE(MonitorWindowExists());
  EXPECT_EQ(start(options), ProgramEntry::Outcome::Run);
  // The check fails again once the class is gone, so it is made at each start and not remembered.
  monitor.unregisterClass();
  EXPECT_EQ(start(options), ProgramEntry::Outcome::NoMonitor);
}

TEST_F(ProgramStart, AProgramThatMustHaveItsMutexDoesNotRunWithoutIt) {
  env.blockRuntimeDirectory();
  // After blockRuntimeDirectory the lock cannot be obtained. Only a program with mutexRequired
  // ends for that reason.
  EXPECT_EQ(start({.mutexName = "LedGora", .mutexRequired = true}), ProgramEntry::Outcome::NoInstanceLock);
  EXPECT_EQ(start({.mutexName = "工具箱"}), ProgramEntry::Outcome::Run) << "the others run without it";
  // Only the phrase single-instance lock is searched for in the log text.
  EXPECT_NE(env.readFile("tarrivo.log").find("single-instance lock"), std::string::npos);
}

TEST_F(ProgramStart, TheAfterExitStepRunsOnceTheProgramEndedWithItsMutexFree) {
  int runs = 0;
  bool mutexFree = false;
  // The step counts its runs and then tries to create the same mutex; alreadyExisted being false
  // means the program had already released it.
  const ProgramOptions options{.mutexName = "LedGora", .afterExit = [&] {
                                 ++runs;
                                 const auto again = platform::CreateMutexA("LedGora");
                                 mutexFree = again && !again->alreadyExisted();
                               }};
  {
    ProgramEntry entry(argc_, argv_, options);
    ASSERT_TRUE(entry.shouldRun());
    EXPECT_EQ(start(options), ProgramEntry::Outcome::AnotherInstance);
    EXPECT_EQ(runs, 0) << "a second instance that ended at once ran nothing";
    // Queued with zero delay, so the quit is delivered inside the loop that exec starts, and exec
    // returns 0.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    EXPECT_EQ(entry.exec(), 0);
    EXPECT_EQ(runs, 0) << "not before the program's windows are gone";
  }
  // Destroying the entry after exec has run is what runs the step, and it runs exactly once.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(mutexFree);
  { ProgramEntry notRun(argc_, argv_, options); }
  EXPECT_EQ(runs, 1) << "a program whose event loop never ran has no end to follow";
}

TEST_F(ProgramStart, TheRunningProgramKnowsItsDirectoryTitleAndArguments) {
  // quitOnLastWindowClosed set to false here is passed through to QGuiApplication, as checked
  // below.
  ProgramEntry entry(argc_, argv_, {.applicationTitle = "Internet Timer", .quitOnLastWindowClosed = false});
  ASSERT_TRUE(entry.shouldRun());
  // ProgramDir is the absolute path of the environment's home with one trailing slash added.
  EXPECT_EQ(entry.ProgramDir(), QDir(QString::fromStdString(env.home())).absolutePath() + "/");
  EXPECT_EQ(QCoreApplication::applicationName(), QString("Internet Timer"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString("Internet Timer"));
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
  // arguments() leaves out the program name, so the expected list is Qt's argument list without
  // its first entry.
  QStringList expected = QCoreApplication::arguments();
  expected.removeFirst();
  EXPECT_EQ(entry.arguments(), expected);
  // Before exec has run, exitCode is 0.
  EXPECT_EQ(entry.exitCode(), 0);
}

}  // namespace
}  // namespace tarrivo::kit
