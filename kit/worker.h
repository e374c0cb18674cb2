#pragma once
// Background jobs with an owner. A job runs on a thread of its own and is
// handed a stop flag; its owner can ask it to stop and joins it, at the
// latest when the owner goes, so no job outlives what it works for. The
// stop flag is the cancel flag the fetches and record readers take.
//
// Worker holds one job at a time (a second start while one runs is
// refused); WorkerGroup any number, joining those that ended as new ones
// start. Both are used from their owner's thread only. A window's job
// hands its end back to the window's thread with the start that takes a
// context object: the completion runs from that object's event loop, and
// not at all when the object went first.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace tarrivo::kit {

using StopFlag = std::atomic<bool>;
using Job = std::function<void(const StopFlag& stop)>;

class Worker {
 public:
  Worker() = default;
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts `job` unless the previous one still runs (false then).
  bool start(Job job);
  // The same, and once the job has ended `done` runs on `context`'s thread
  // (running() is false by then); dropped when `context` is destroyed first.
  // The worker must be joined before `context` goes (a member of it, or of
  // an object it owns, is).
  bool start(Job job, QObject* context, std::function<void()> done);
  // From start until the job's last statement has run.
  bool running() const;
  // Sets the running job's stop flag.
  void requestStop();
  // Waits for the job to end (returns at once when none was started).
  void join();
  // Waits at most `timeout`; true when the job has ended (it is joined then).
  bool join(std::chrono::milliseconds timeout);

 private:
  struct State {
    StopFlag stop{false};
    std::atomic<bool> running{true};
    std::mutex mutex;  // with ended: the timed join's wait
    std::condition_variable ended;
  };
  std::thread thread_;
  std::shared_ptr<State> state_;
};

class WorkerGroup {
 public:
  WorkerGroup() = default;
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  // Starts `job` beside the others.
  void start(Job job);
  // Jobs not yet ended.
  std::size_t running() const;
  // Sets the stop flag every job of the group shares.
  void requestStop();
  // Waits for every job to end.
  void join();

 private:
  void reap();
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::list<Entry> jobs_;
  std::shared_ptr<StopFlag> stop_ = std::make_shared<StopFlag>(false);
};

}  // namespace tarrivo::kit
