// Background jobs end with their owner: the stop request reaches them and
// the owner waits for them; one Worker never runs two jobs at once.

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include "kit/worker.h"

namespace tarrivo::kit {
namespace {

// A job that runs until it is asked to stop, then marks that it saw it.
Job untilStopped(std::promise<void>& started, std::atomic<int>& stopped) {
  // started and stopped are captured by reference and must outlive the job; set_value may be
  // called only once per promise, so each promise serves one run.
  return [&started, &stopped](const StopFlag& stop) {
    started.set_value();
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++stopped;
  };
}

TEST(WorkerTest, OwnerGoingStopsTheJobAndWaitsForIt) {
  std::atomic<int> stopped{0};
  std::promise<void> started;
  {
    // Leaving this block destroys the Worker, which must request the stop and wait for the job, so
    // stopped is 1 right after.
    Worker w;
    ASSERT_TRUE(w.start(untilStopped(started, stopped)));
    started.get_future().wait();
    EXPECT_TRUE(w.running());
  }
  EXPECT_EQ(stopped, 1);
}

TEST(WorkerTest, OneJobAtATimeThenTheNext) {
  std::atomic<int> stopped{0};
  std::promise<void> started;
  Worker w;
  ASSERT_TRUE(w.start(untilStopped(started, stopped)));
  started.get_future().wait();
  // A second start while a job runs is refused.
  EXPECT_FALSE(w.start([](const StopFlag&) {}));
  // Stop has to be asked for; join alone would wait forever on this job.
  w.requestStop();
  w.join();
  EXPECT_FALSE(w.running());
  EXPECT_EQ(stopped, 1);

  std::atomic<bool> ran{false};
  ASSERT_TRUE(w.start([&](const StopFlag& stop) { ran = !stop; }));
  w.join();
  EXPECT_TRUE(ran) << "a new job starts with its own stop flag clear";
}

TEST(WorkerTest, GroupStopsAndWaitsForEveryJob) {
  std::atomic<int> stopped{0};
  std::promise<void> a, b;
  {
    WorkerGroup g;
    g.start(untilStopped(a, stopped));
    g.start(untilStopped(b, stopped));
    a.get_future().wait();
    b.get_future().wait();
    // Both jobs have signalled start, so both count as running.
    EXPECT_EQ(g.running(), 2u);
  }
  EXPECT_EQ(stopped, 2);
}

TEST(WorkerTest, GroupCountsOnlyJobsStillRunning) {
  WorkerGroup g;
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  g.start([](const StopFlag&) {});
  g.start([go](const StopFlag&) { go.wait(); });
  // The first job ends at once and the second waits on go; this polls for up to about two seconds
  // for the count to drop to 1.
  for (int i = 0; i < 2000 && g.running() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(g.running(), 1u);
  release.set_value();
  // Releasing go lets the second job end, so after join no job counts.
  g.join();
  EXPECT_EQ(g.running(), 0u);
}

TEST(WorkerTest, CompletionRunsOnTheContextsThreadAfterTheJob) {
  QObject context;
  Worker w;
  std::atomic<bool> jobDone{false};
  QThread* ranOn = nullptr;
  bool sawRunning = true, sawJobDone = false;
  // The completion is run on context's thread after the job; it records the thread, running() and
  // whether the job finished.
  ASSERT_TRUE(w.start([&](const StopFlag&) { jobDone = true; }, &context,
                      [&] {
                        ranOn = QThread::currentThread();
                        sawRunning = w.running();
                        sawJobDone = jobDone;
                      }));
  QElapsedTimer waited;
  waited.start();
  while (!ranOn && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(ranOn, context.thread());
  EXPECT_TRUE(sawJobDone);
  // running() is already false when the completion runs.
  EXPECT_FALSE(sawRunning);
}

TEST(WorkerTest, CompletionOfAGoneContextIsDropped) {
  bool called = false;
  {
    QObject context;
    Worker w;
    ASSERT_TRUE(w.start([](const StopFlag&) {}, &context, [&] { called = true; }));
    w.join();  // posted, not yet run
  }
  // The context is destroyed before events are processed, so the posted completion must not be
  // called.
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST(WorkerTest, TimedJoinWaitsOnlySoLong) {
  std::atomic<int> stopped{0};
  std::promise<void> started;
  Worker w;
  // With no job, a join with zero timeout returns true at once.
  EXPECT_TRUE(w.join(std::chrono::milliseconds(0))) << "nothing started";
  ASSERT_TRUE(w.start(untilStopped(started, stopped)));
  started.get_future().wait();
  // The job runs until stopped, so a 30 ms join gives false and leaves it running.
  EXPECT_FALSE(w.join(std::chrono::milliseconds(30)));
  EXPECT_TRUE(w.running());
  w.requestStop();
  EXPECT_TRUE(w.join(std::chrono::milliseconds(10000)));
  EXPECT_FALSE(w.running());
  EXPECT_EQ(stopped, 1);
}

}  // namespace
}  // namespace tarrivo::kit
