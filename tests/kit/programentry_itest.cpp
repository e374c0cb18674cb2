// Programs of the suite starting beside each other: kit_peer starts through
// ProgramEntry as the coming programs do.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/programentry.h"
#include "kit/winmsg.h"
#include "kitpeer.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// Uses the TarrivoTest fixture for these tests.
class ProgramsStarting : public TarrivoTest {};

// Two peers start with the same mutex name. The second reports "another", sends message 1999 to
// the TFrmSetting class that the test registered, and exits with 0. The test process sees the same
// mutex while the first peer runs. Once the first peer has ended, a third start runs normally.
TEST_F(ProgramsStarting, ASecondStartSignalsTheFirstProgramAndEnds) {
  MessageEndpoint window;  // the first program's window, published by the test
  ASSERT_TRUE(window.registerClass("TFrmSetting"));
  std::vector<quint32> got;
  QObject::connect(&window, &MessageEndpoint::messageReceived, &window,
                   [&](quint32 m, quint64, qint64) { got.push_back(m); });
  // The mode, the mutex name, a "0" where the next test passes "1", the window class to signal,
  // and the message number to send.
  const QStringList args{"entry", "工具箱", "0", "TFrmSetting", "1999"};
  {
    Peer first(args);
    ASSERT_EQ(first.waitLine("outcome"), "outcome run");
    Peer second(args);
    EXPECT_EQ(second.waitLine("outcome"), "outcome another");
    EXPECT_TRUE(second.finished(3000));
    EXPECT_EQ(second.exitCode(), 0);
    QElapsedTimer t;
    t.start();
    while (got.empty() && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(got, std::vector<quint32>({1999}));
    // This process sees the same mutex.
    ProgramEntry::Outcome here = ProgramEntry::Outcome::Run;
    {
      int argc = 0;
      // Needs no real command line: argc is 0 and argv is null. Only the mutex name is set.
      ProgramEntry entry(argc, nullptr, {.mutexName = "工具箱"});
      here = entry.outcome();
    }
    EXPECT_EQ(here, ProgramEntry::Outcome::AnotherInstance);
  }
  // The first one ended: the next start runs.
  Peer third(args);
  EXPECT_EQ(third.waitLine("outcome"), "outcome run");
}

// With no peer listening as TMainform, a start with "1" reports "nomonitor" and ends normally.
// With that listener running, the same start runs.
TEST_F(ProgramsStarting, AProgramThatNeedsTheMonitorRunsOnlyBesideIt) {
  {
    Peer alone({"entry", "-", "1"});
    EXPECT_EQ(alone.waitLine("outcome"), "outcome nomonitor");
    EXPECT_TRUE(alone.finished(3000));
    EXPECT_EQ(alone.exitCode(), 0);
  }
  Peer monitor({"listen", "TMainform"});
  ASSERT_EQ(monitor.waitLine("ready"), "ready 1");
  Peer beside({"entry", "-", "1"});
  EXPECT_EQ(beside.waitLine("outcome"), "outcome run");
}

TEST_F(ProgramsStarting, ASystemRequestToEndClosesTheProgramInOrder) {
  Peer program({"entry", "工具箱", "0"});
  ASSERT_EQ(program.waitLine("outcome"), "outcome run");
  // After being asked to end, the peer must exit with code 0. The next start then runs, which
  // shows the mutex was released.
  program.terminate();
  ASSERT_TRUE(program.finished(3000));
  EXPECT_EQ(program.exitCode(), 0) << "a normal end, not a death by signal";
  Peer next({"entry", "工具箱", "0"});
  EXPECT_EQ(next.waitLine("outcome"), "outcome run") << "the mutex went with it";
}

}  // namespace
}  // namespace tarrivo::kit
