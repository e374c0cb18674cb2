/*
 * Watches one folder at a time with inotify and reports whether anything relevant changed since
 * the last look. One non-blocking descriptor is opened by the first watch and reused for later
 * folders. If that open fails, noInotify_ keeps every later watch from trying again. takeReports
 * drains the queue and ends the watch on its own when the folder is removed, moved away or
 * unmounted.
 */
#include "platform/dirwatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace tarrivo::platform {

namespace {

// IN_ONLYDIR makes inotify_add_watch fail when the path is not a folder.
constexpr std::uint32_t kSelfReports = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

DirectoryWatch::DirectoryWatch(Reports reports)
    : mask_(reports == Reports::kNewEntries ? (IN_CREATE | IN_MOVED_TO | kSelfReports)
                                            : (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                               IN_MODIFY | IN_ATTRIB | kSelfReports)) {}

DirectoryWatch::~DirectoryWatch() {
  if (fd_ >= 0) close(fd_);
}

bool DirectoryWatch::watch(const std::string& dir) {
  // The previous watch is removed first, so a failed watch leaves none at all.
  stop();
  if (dir.empty() || noInotify_) return false;
  if (fd_ < 0) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    noInotify_ = fd_ < 0;
    if (fd_ < 0) return false;
  }
  wd_ = inotify_add_watch(fd_, dir.c_str(), mask_);
  if (wd_ < 0) return false;
  dir_ = dir;
  return true;
}

void DirectoryWatch::stop() {
  if (fd_ >= 0 && wd_ >= 0) inotify_rm_watch(fd_, wd_);
  wd_ = -1;
  dir_.clear();
}

bool DirectoryWatch::takeReports() {
  if (fd_ < 0) return false;
  alignas(inotify_event) char buf[4096];
  bool any = false, ended = false;
  for (;;) {
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Each record is a header plus `len` bytes of name. The loop stops when fewer bytes than a
    // header remain.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      // IN_IGNORED arrives once the kernel has dropped the watch.
      if (wd_ >= 0 && e->wd == wd_ && (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)))
        ended = true;
      // Reports of a folder watched before (the end of its watch) are old
      // news; a lost queue counts. A report without a name is about the
      // folder itself.
      const std::string_view name = e->len ? std::string_view(e->name) : std::string_view();
      const bool ours = (e->mask & IN_Q_OVERFLOW) || (wd_ >= 0 && e->wd == wd_);
      if (ours && (names_.empty() || name.empty() || std::find(names_.begin(), names_.end(), name) != names_.end()))
        any = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  // Stopping comes only after the whole queue is read, so reports already queued are still
  // counted.
  if (ended) stop();
  return any;
}

// The watch is not removed first; closing the descriptor drops it. noInotify_ stays as it is, so
// the next watch opens a new descriptor.
void DirectoryWatch::dropAfterFork() {
  if (fd_ >= 0) close(fd_);
  fd_ = wd_ = -1;
  dir_.clear();
}

}  // namespace tarrivo::platform
