// The live connections as the system backend answers them: what their state
// files say, kept while the state folder reports no change.
//
// The folder is watched with inotify. A helper changes its state file by
// renaming a new one into place, and when it ends its lock file is closed
// (it holds it open for writing) or removed: each of these is reported
// before the call that made it returns, so nothing kept here is older than
// the files. Any report of the folder drops everything kept. The folder
// itself is made once and looked for again only after it went away (or the
// runtime directory changed). Without inotify (no instance left) every
// question reads the files, as before.
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#include "platform/paths.h"
#include "platform/ras_internal.h"

namespace tarrivo::platform::rasimpl {
namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class LiveWatch {
 public:
  LiveWatch() { pthread_atfork(&prepareFork, &parentFork, &childFork); }

  std::mutex mutex;

  // Brings what is kept up to date. False when nothing can be kept (no
  // watch): the caller reads the files of `*dir` itself.
  bool sync(std::string* dir) {
    if (fd_ >= 0 && wd_ >= 0 && keptRuntimeDir() == run_) {
      drain();
      if (wd_ >= 0) {
        *dir = dir_;
        return true;
      }
    }
    // First use, another runtime directory, or the folder went away.
    forget();
    *dir = stateDir();
    if (dir->empty()) return false;
    if (fd_ < 0 && !noInotify_) {
      fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      noInotify_ = fd_ < 0;
    }
    if (fd_ < 0) return false;
    wd_ = inotify_add_watch(fd_, dir->c_str(), kWatchMask);
    if (wd_ < 0) return false;
    run_ = keptRuntimeDir();
    dir_ = *dir;
    return true;
  }

  std::vector<HRASCONN> handles(const std::string& dir) {
    if (!listed_) {
      handles_ = listHandles(dir);
      listed_ = true;
    }
    return handles_;
  }

  bool state(const std::string& dir, HRASCONN handle, LineState* out) {
    auto it = states_.find(handle);
    if (it == states_.end()) {
      LineState s;
      std::optional<LineState> read;
      if (readLiveState(dir, handle, &s)) read = std::move(s);
      it = states_.emplace(handle, std::move(read)).first;
    }
    if (!it->second) return false;
    *out = *it->second;
    return true;
  }

 private:
  void clear() {
    listed_ = false;
    handles_.clear();
    states_.clear();
  }

  void forget() {
    clear();
    if (fd_ >= 0 && wd_ >= 0) inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    dir_.clear();
    run_.clear();
  }

  // Reads every report queued; any report drops what is kept, the end of
  // the watch (folder removed or moved, queue overflowed) the watch itself.
  void drain() {
    alignas(inotify_event) char buf[4096];
    bool changed = false, lost = false;
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      changed = true;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if ((e->mask & IN_Q_OVERFLOW) ||
            (e->wd == wd_ && (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))))
          lost = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    if (changed) clear();
    if (lost) forget();
  }

  // A child of fork() must not share the parent's report queue: it starts
  // without a watch.
  static void prepareFork();
  static void parentFork();
  static void childFork();

  int fd_ = -1;
  int wd_ = -1;
  bool noInotify_ = false;
  std::string run_, dir_;
  bool listed_ = false;
  std::vector<HRASCONN> handles_;
  std::map<HRASCONN, std::optional<LineState>> states_;
};

LiveWatch& liveWatch() {
  static LiveWatch* w = new LiveWatch;  // never destroyed: dial threads may outlive main()
  return *w;
}

void LiveWatch::prepareFork() { liveWatch().mutex.lock(); }
void LiveWatch::parentFork() { liveWatch().mutex.unlock(); }
void LiveWatch::childFork() {
  LiveWatch& w = liveWatch();
  if (w.fd_ >= 0) close(w.fd_);
  w.fd_ = w.wd_ = -1;
  w.clear();
  w.dir_.clear();
  w.run_.clear();
  w.mutex.unlock();
}

}  // namespace

std::vector<LineState> liveConnections() {
  LiveWatch& w = liveWatch();
  std::lock_guard lock(w.mutex);
  std::string dir;
  const bool kept = w.sync(&dir);
  std::vector<LineState> out;
  for (HRASCONN h : kept ? w.handles(dir) : listHandles(dir)) {
    LineState s;
    if (kept ? w.state(dir, h, &s) : readLiveState(dir, h, &s)) out.push_back(std::move(s));
  }
  return out;
}

bool liveState(HRASCONN handle, LineState* state) {
  LiveWatch& w = liveWatch();
  std::lock_guard lock(w.mutex);
  std::string dir;
  if (!w.sync(&dir)) return readLiveState(dir, handle, state);
  return w.state(dir, handle, state);
}

}  // namespace tarrivo::platform::rasimpl
