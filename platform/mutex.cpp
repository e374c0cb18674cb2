// Named mutexes. Windows keeps a named mutex alive while any handle to it is
// open, and CreateMutexA on an existing name returns a handle to it with
// ERROR_ALREADY_EXISTS. The same model here: every handle holds a shared
// open-file-description lock on "<lock dir>/mutex-<name>.lock". A new
// handle first tries an exclusive lock; when that succeeds nobody held the
// name, and the lock is turned into a shared one atomically (OFD locks
// convert in place, unlike flock, so two starting programs cannot both
// believe they came first). OFD locks belong to the open file, so a second
// handle in the same process sees the first one too.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/textutil.h"

namespace tarrivo::platform {
namespace {

bool ofdLock(int fd, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// One file per name: every byte other than a letter, digit, "-" or "." is
// written as "_" and two hex digits, so names that differ only there (two
// Chinese names of the same length, say) never share a lock. An over-long
// name keeps a readable head and a hash of the whole.
std::string lockFileName(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : name) {
    c = asciiLower(c);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += '_';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  if (out.size() > 200) out = out.substr(0, 180) + "-" + hashName(out);
  return "mutex-" + out + ".lock";
}

}  // namespace

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) close(fd_);  // drops the lock
}

std::unique_ptr<NamedMutex> CreateMutexA(std::string_view name) {
  const std::string dir = lockDir();
  if (dir.empty()) return nullptr;  // lockDir said why
  const std::string path = dir + "/" + lockFileName(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    logError("mutex", "cannot open " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<NamedMutex> mutex(new NamedMutex);
  mutex->fd_ = fd;
  if (ofdLock(fd, F_WRLCK, false)) {
    ofdLock(fd, F_RDLCK, true);  // in-place conversion: never blocks, never lets anyone in between
    mutex->alreadyExisted_ = false;
  } else if (errno != EAGAIN && errno != EACCES) {
    logError("mutex", "cannot lock " + path + ": " + std::strerror(errno));
    return nullptr;  // locks unusable on this file system
  } else {
    mutex->alreadyExisted_ = true;
    // Another handle holds it; join it (waits only while a creator is between
    // its exclusive check and its conversion).
    if (!ofdLock(fd, F_RDLCK, true)) {
      logError("mutex", "cannot lock " + path + ": " + std::strerror(errno));
      return nullptr;
    }
  }
  return mutex;
}

}  // namespace tarrivo::platform
