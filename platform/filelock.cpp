/*
 * Opens a lock file and holds an exclusive flock on it for the caller.
 */
#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace tarrivo::platform {

// flock waits until other holders let go; a wait interrupted by a signal is resumed.
int openLocked(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0)
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  return fd;
}

}  // namespace tarrivo::platform
