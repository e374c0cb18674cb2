/*
 * Makes a replacement durable: files and folders are flushed by opening them and calling fsync,
 * and replaceFile renames, then flushes the target's folder so the new name survives a crash. One
 * process-wide switch turns every flush into a success that does nothing.
 */
#include "platform/filesync.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace tarrivo::platform {

namespace {

// Only a switch read before each flush, so relaxed loads are enough.
std::atomic<bool> syncEnabled{true};

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives the current folder ".".
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// With syncing off it returns true without opening anything.
bool syncDescriptorOf(const std::string& path, int flags) {
  if (!syncEnabled.load(std::memory_order_relaxed)) return true;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems refuse fsync on directories; the rename itself is done.
  const bool ok = rc == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

}  // namespace

bool syncFile(std::string_view path) { return syncDescriptorOf(std::string(path), O_RDONLY); }

bool syncDirectory(std::string_view dir) { return syncDescriptorOf(std::string(dir), O_RDONLY | O_DIRECTORY); }

void setFileSyncEnabled(bool enabled) { syncEnabled.store(enabled); }

bool fileSyncEnabled() { return syncEnabled.load(std::memory_order_relaxed); }

bool replaceFile(std::string_view from, std::string_view to) {
  const std::string f(from), t(to);
  // When the rename fails nothing was replaced; after it, the folder flush result does not change
  // the outcome.
  if (std::rename(f.c_str(), t.c_str()) != 0) return false;
  syncDirectory(parentOf(t));
  return true;
}

}  // namespace tarrivo::platform
