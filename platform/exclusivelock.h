#pragma once
// Exclusive locks shared by every program of one program directory, for
// spans in which a program changes files that other programs change too
// (appending to a record file, replacing it). A lock is named by a key; its
// lock file lives in the lock directory (platform::lockDir) and is held with flock, so the
// system lets go of it when a program dies.
//
// As a Windows mutex, a lock belongs to the thread that took it: that thread
// may take it again (a settlement appending through the common writer, a
// writer called by a caller that already holds the lock). Other threads of
// the process and other programs wait until the last hold is released.

#include <string>
#include <string_view>

namespace tarrivo::platform {

class ExclusiveLock {
 public:
  // Waits until no other thread or program holds the key, then holds it.
  explicit ExclusiveLock(std::string_view key);
  // Released by the thread that took it.
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

  // False when the lock could not be taken at all (no runtime directory, no
  // lock file): the caller must not go on as if it held it.
  bool held() const { return held_; }

 private:
  std::string path_;  // the lock file
  bool held_ = false;
};

}  // namespace tarrivo::platform
