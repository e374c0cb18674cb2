/*
 * Runs background jobs on threads of their own, each handed a stop flag. A Worker keeps one job at
 * a time. Its thread shares a fresh State with the Worker, clears running under the mutex and
 * signals ended when the job returns, then posts `done` to the context's event loop. A WorkerGroup
 * keeps one thread and one ended flag per job, with a single stop flag shared by all of its jobs.
 * Both destructors set the stop flag before joining.
 */
#include "kit/worker.h"

#include <QMetaObject>

namespace tarrivo::kit {

Worker::~Worker() {
  requestStop();
  join();
}

bool Worker::start(Job job) { return start(std::move(job), nullptr, {}); }

bool Worker::start(Job job, QObject* context, std::function<void()> done) {
  if (running()) return false;
  // thread_ must not be joinable before it is assigned, or std::thread's move assignment calls
  // std::terminate.
  join();  // the previous job has ended; its thread is collected here
  // The thread holds its own copy of the State pointer, so the State outlives a later start that
  // replaces state_.
  auto state = std::make_shared<State>();
  state_ = state;
  thread_ = std::thread([job = std::move(job), state, context, done = std::move(done)] {
    job(state->stop);
    {
      // Clearing running under the mutex means the timed join cannot miss the notification between
      // checking its predicate and going to sleep.
      std::lock_guard lock(state->mutex);
      state->running = false;
    }
    state->ended.notify_all();
    // The context outlives this thread (see start); once it goes, the
    // posted call goes with it.
    if (done && context) QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
  });
  return true;
}

bool Worker::running() const { return state_ && state_->running; }

void Worker::requestStop() {
  if (state_) state_->stop = true;
}

void Worker::join() {
  if (thread_.joinable()) thread_.join();
}

bool Worker::join(std::chrono::milliseconds timeout) {
  if (state_) {
    std::unique_lock lock(state_->mutex);
    // On timeout this returns false and leaves the thread unjoined.
    if (!state_->ended.wait_for(lock, timeout, [this] { return !state_->running; })) return false;
  }
  join();
  return true;
}

WorkerGroup::~WorkerGroup() {
  requestStop();
  join();
}

void WorkerGroup::start(Job job) {
  // Reaping first keeps finished threads from piling up in jobs_.
  reap();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  Entry e;
  e.ended = ended;
  e.thread = std::thread([job = std::move(job), ended, stop = stop_] {
    job(*stop);
    *ended = true;
  });
  jobs_.push_back(std::move(e));
}

std::size_t WorkerGroup::running() const {
  std::size_t n = 0;
  for (const auto& e : jobs_)
    if (!*e.ended) ++n;
  return n;
}

// Nothing resets this flag, so jobs started after it see stop set from their first check.
void WorkerGroup::requestStop() { *stop_ = true; }

void WorkerGroup::join() {
  for (auto& e : jobs_)
    if (e.thread.joinable()) e.thread.join();
  jobs_.clear();
}

void WorkerGroup::reap() {
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (*it->ended) {
      if (it->thread.joinable()) it->thread.join();
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tarrivo::kit
