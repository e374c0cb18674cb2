// The live connections as the system backend answers them: what their state
// files say, kept while the state folder reports no change.
//
// The folder is watched (DirectoryWatch, inotify). A helper changes its state file by
// renaming a new one into place, and when it ends its lock file is closed
// (it holds it open for writing) or removed: each of these is reported
// before the call that made it returns, so nothing kept here is older than
// the files. Any report of the folder drops everything kept. The folder
// itself is made once and looked for again only after it went away (or the
// runtime directory changed). Without inotify (no instance left) every
// question reads the files, as before.
#include <pthread.h>

#include <map>
#include <mutex>
#include <optional>

#include "platform/dirwatch.h"
#include "platform/paths.h"
#include "platform/ras_internal.h"

namespace tarrivo::platform::rasimpl {
namespace {

class LiveWatch {
 public:
  LiveWatch() { pthread_atfork(&prepareFork, &parentFork, &childFork); }

  std::mutex mutex;

  // Brings what is kept up to date. False when nothing can be kept (no
  // watch): the caller reads the files of `*dir` itself.
  bool sync(std::string* dir) {
    if (watch_.watching() && keptRuntimeDir() == run_) {
      if (watch_.takeReports()) clear();
      if (watch_.watching()) {
        *dir = watch_.dir();
        return true;
      }
    }
    // First use, another runtime directory, or the folder went away.
    clear();
    run_.clear();
    *dir = stateDir();
    if (dir->empty() || !watch_.watch(*dir)) return false;
    run_ = keptRuntimeDir();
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

  // A child of fork() must not share the parent's report queue: it starts
  // without a watch.
  static void prepareFork();
  static void parentFork();
  static void childFork();

  DirectoryWatch watch_{DirectoryWatch::Reports::kAnyChange};
  std::string run_;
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
  w.watch_.dropAfterFork();
  w.clear();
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
