#pragma once
// A flag that threads take in one indivisible step: take() waits until the
// flag is clear and sets it, so only one holder works at a time.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tarrivo::monitor {

class BusyFlag {
 public:
  // Waits until the flag is clear, then sets it.
  void take() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !set_; });
    set_ = true;
  }
  // Sets the flag when it is clear; false when it was set.
  bool tryTake() {
    std::lock_guard lock(mutex_);
    if (set_) return false;
    set_ = true;
    return true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      set_ = false;
    }
    cv_.notify_all();
  }
  bool isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// Holds a BusyFlag for a scope.
class BusyHold {
 public:
  explicit BusyHold(BusyFlag& flag) : flag_(flag) { flag_.take(); }
  ~BusyHold() { flag_.release(); }
  BusyHold(const BusyHold&) = delete;
  BusyHold& operator=(const BusyHold&) = delete;

 private:
  BusyFlag& flag_;
};

}  // namespace tarrivo::monitor
