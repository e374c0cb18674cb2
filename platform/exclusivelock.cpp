#include "platform/exclusivelock.h"

#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/filelock.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::platform {

namespace {

// flock belongs to the open file, not to a thread, so the process keeps one
// descriptor per lock file and decides among its own threads here.
struct Holder {
  std::thread::id owner;
  int depth = 0;  // holds by the owner; the descriptor is open while > 0
  int fd = -1;
};

struct Holders {
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::string, Holder> byPath;
};

Holders& holders() {
  static Holders h;
  return h;
}

}  // namespace

ExclusiveLock::ExclusiveLock(std::string_view key) {
  const std::string dir = lockDir();
  if (dir.empty()) return;
  path_ = dir + "/lock-" + hashName(key) + ".lock";
  const std::thread::id me = std::this_thread::get_id();
  Holders& h = holders();
  std::unique_lock lock(h.mutex);
  for (;;) {
    Holder& holder = h.byPath[path_];
    if (holder.depth == 0) break;
    if (holder.owner == me) {
      ++holder.depth;
      held_ = true;
      return;
    }
    h.released.wait(lock);
  }
  // Claimed within the process; now wait for the other programs.
  Holder& holder = h.byPath[path_];  // std::map keeps its elements in place
  holder.owner = me;
  holder.depth = 1;
  lock.unlock();
  const int fd = openLocked(path_);
  lock.lock();
  if (fd < 0) {
    h.byPath.erase(path_);
    h.released.notify_all();
    return;
  }
  holder.fd = fd;
  held_ = true;
}

ExclusiveLock::~ExclusiveLock() {
  if (!held_) return;
  Holders& h = holders();
  std::lock_guard lock(h.mutex);
  const auto it = h.byPath.find(path_);
  if (it == h.byPath.end() || --it->second.depth > 0) return;
  close(it->second.fd);  // drops the flock
  h.byPath.erase(it);
  h.released.notify_all();
}

}  // namespace tarrivo::platform
