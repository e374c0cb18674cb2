#pragma once
// A settlement that another program meets half way: it runs in a thread of
// its own and stands still before one of its steps until the test lets it go
// on, as a settlement stopped (or slowed down by the disk) at that point.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/records/settle.h"

namespace tarrivo::testing {

class PausedSettlement {
 public:
  // Stops before the step for which `stopHere(step name, step number from
  // 1)` is true; `settle` runs the settlement with the hooks it is given.
  PausedSettlement(std::function<bool(std::string_view, int)> stopHere,
                   std::function<void(const core::SettleHooks*)> settle)
      : stopHere_(std::move(stopHere)) {
    hooks_.beforeStep = [this](std::string_view step) {
      std::unique_lock lock(mutex_);
      if (!stopped_ && stopHere_(step, ++steps_)) {
        stopped_ = true;
        step_ = step;
        changed_.notify_all();
        changed_.wait(lock, [this] { return resumed_; });
      }
      return true;
    };
    thread_ = std::thread([this, settle = std::move(settle)] {
      settle(&hooks_);
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  ~PausedSettlement() { finish(); }
  PausedSettlement(const PausedSettlement&) = delete;
  PausedSettlement& operator=(const PausedSettlement&) = delete;

  // True once the settlement stands before its step; false when it ended
  // without reaching it.
  bool waitStopped() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return stopped_ || ended_; });
    return stopped_;
  }
  std::string step() {
    std::lock_guard lock(mutex_);
    return step_;
  }
  // Lets it go on and waits for its end.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      resumed_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::function<bool(std::string_view, int)> stopHere_;
  core::SettleHooks hooks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int steps_ = 0;
  bool stopped_ = false, resumed_ = false, ended_ = false;
  std::string step_;
  std::thread thread_;
};

}  // namespace tarrivo::testing
