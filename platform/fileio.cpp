/*
 * Reads stored files only after checking what they are, and rewrites files so that readers never
 * see a half-written one: the new content goes to a freshly created, locked temporary beside the
 * target, which is then renamed over it. ReplacingFile carries one rewrite in a fixed order:
 * open() first removes temporaries left by killed writers and creates its own, write() appends
 * pieces, and commit() flushes, closes and renames. abandon(), also run by the destructor, deletes
 * a temporary that was never committed. writeFileReplacing, writeSecretFile and writeProgramFile
 * run that order in one call; NewFile covers files that must not exist yet.
 */
#include "platform/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <utility>

#include "platform/filesync.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace tarrivo::platform {

namespace {

// Guards temporaryFileHook, which a test may set from another thread while a rewrite runs.
std::mutex hookMutex;
std::function<void(const std::string&)> temporaryFileHook;

void reportTemporaryFile(const std::string& path) {
  // The hook is copied under the mutex and called after it is released, so a hook that itself
  // calls setTemporaryFileHook does not wait on the mutex it would need.
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(hookMutex);
    hook = temporaryFileHook;
  }
  if (hook) hook(path);
}

// Creates a new file named `target` + "." + six random characters with the
// bits `mode`; never opens a file that is already there (nor a link).
int createTemporary(const std::string& target, unsigned mode, std::string* path) {
  // Sixty-two letters and digits; sizeof also counts the closing NUL, so the last index drawn is
  // sizeof kChars - 2, which is 61.
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  // A name taken by another file (EEXIST) draws six new characters, up to 100 times; any other
  // open error ends at once with -1.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target + ".";
    for (int i = 0; i < 6; ++i) name += kChars[pick(rd)];
    int fd;
    do {
      // O_EXCL makes the creation fail on any existing name, and with O_NOFOLLOW a dangling link
      // under that name is not followed either.
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    // The lock is taken without waiting on a file that nobody else can have opened yet;
    // removeStaleTemporaries only removes files whose lock it can get, so this one is skipped
    // while it is being written.
    if (fd >= 0) {
      // Held while it is written: a cleaner of leftovers leaves it alone.
      while (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
      }
      *path = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool isTemporaryNameOf(std::string_view name, std::string_view base) {
  // A temporary of base "x.cfg" is "x.cfg." plus six characters, so exactly base.size() + 7 long;
  // any other length, prefix or separator is not one of ours.
  if (name.size() != base.size() + 7 || name.substr(0, base.size()) != base || name[base.size()] != '.') return false;
  for (char c : name.substr(base.size() + 1))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Removes the temporary files of killed rewrites of `target`: regular files
// named like ours, older than a moment and locked by nobody.
void removeStaleTemporaries(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  // Folder and file name of the target: "d/x" gives "d" and "x", "/x" gives "/" and "x", a bare
  // "x" gives "." and "x".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = readdir(d)) {
    if (!isTemporaryNameOf(e->d_name, base)) continue;
    const std::string path = dir + "/" + e->d_name;
    // O_NONBLOCK keeps the open from hanging on a FIFO given such a name; with O_NOFOLLOW a link
    // under the name fails to open and is skipped.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Removed only when all hold: a regular file, owned by this effective user, last modified at
    // least kStaleTemporarySeconds ago, and its lock free; a writer still at work holds the lock,
    // so its file stays.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        now - st.st_mtime >= kStaleTemporarySeconds && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The name is looked up again without following links, and removed only when it still names
      // the same inode on the same device, since unlink acts on the name and not on the open
      // descriptor.
      struct stat named {};
      // Still the file looked at (not replaced meanwhile).
      if (::lstat(path.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev) {
        ::unlink(path.c_str());
        logInfo("fileio", "removed " + path + ", left by an interrupted write");
      }
    }
    ::close(fd);
  }
  closedir(d);
}

}  // namespace

// Opens without blocking, checks the open descriptor's type and size, then reads in 64 KiB blocks
// until end of file. out is cleared first and again on each failure, so it holds bytes only on
// kOk.
ReadResult readRegularFile(const std::string& path, std::uint64_t cap, std::string* out) {
  out->clear();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // ENOENT and ENOTDIR (a path component is not a folder) both mean the file is not there; every
  // other open error is kFailed.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return ReadResult::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::kNotRegular;
  }
  // Refused by its reported size before any read: a cap of 1000 and a size of 1001 give kTooLarge.
  if (static_cast<std::uint64_t>(st.st_size) > cap) {
    ::close(fd);
    return ReadResult::kTooLarge;
  }
  out->reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      out->clear();
      return ReadResult::kFailed;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the cap too.
    if (out->size() + static_cast<std::size_t>(n) > cap) {
      ::close(fd);
      out->clear();
      return ReadResult::kTooLarge;
    }
    out->append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadResult::kOk;
}

// kFailed and any value outside the enum fall through to the last text.
std::string readResultText(ReadResult result) {
  switch (result) {
    case ReadResult::kOk:
      return "read";
    case ReadResult::kMissing:
      return "no such file";
    case ReadResult::kNotRegular:
      return "not a regular file";
    case ReadResult::kTooLarge:
      return "larger than such a file can be";
    case ReadResult::kFailed:
      break;
  }
  return "cannot be read";
}

// stat follows links, so a link to a regular file counts as one.
bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::FILE* openRegularFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Regular files ignore O_NONBLOCK; cleared all the same.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // fdopen hands the descriptor to the stream, whose fclose later closes it; when fdopen fails the
  // descriptor is closed here.
  std::FILE* f = fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

// When either path is missing or the file system cannot exchange, the call fails and neither path
// changes.
bool exchangePaths(const std::string& a, const std::string& b) {
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Unlike readRegularFile, no check of the file's kind or size: it takes whatever the opened stream
// gives up to its end.
bool readWholeFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

// A short write leaves the rest for the next round; a result of zero counts as failure, so the
// loop cannot spin without progress.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ReplacingFile::~ReplacingFile() { abandon(); }

// Any earlier rewrite still open through this object is abandoned first, and stale temporaries are
// cleared before the new one is made so they do not pile up beside the target.
bool ReplacingFile::open(const std::string& target, unsigned mode, bool flush) {
  abandon();
  target_ = target;
  flush_ = flush;
  failed_ = false;
  removeStaleTemporaries(target);
  fd_ = createTemporary(target, mode, &temporary_);
  if (fd_ < 0) {
    failed_ = true;
    return false;
  }
  // The hook runs before any write, so a test sees the empty temporary.
  reportTemporaryFile(temporary_);
  // The creation applied the umask, which can only have narrowed the bits. A
  // new file keeps that (the user's umask is respected); a rewrite gets exactly
  // `mode`, the bits the old file had (callers pass them via fileModeOr).
  struct stat old {};
  // With mode 0644 and umask 077 a new target is created 0600 and stays so; when the target
  // already exists, fchmod sets exactly 0644. stat follows links, so an existing link to a file
  // also counts as a rewrite.
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && fchmod(fd_, static_cast<mode_t>(mode)) != 0) failed_ = true;
  return !failed_;
}

bool ReplacingFile::write(std::string_view data) {
  // After a failed piece every later write is refused, and commit() then sees failed_ and leaves
  // the target alone.
  if (fd_ < 0 || failed_) return false;
  if (!writeAll(fd_, data)) failed_ = true;
  return !failed_;
}

// Flushes the data only with flush_ and the global sync switch on, closes the descriptor whatever
// happened before, then renames; a close error also fails the commit. With flush_ the rename goes
// through replaceFile, which also flushes the folder. On any failure the temporary is unlinked;
// fd_ is -1 afterwards either way, so the destructor's abandon() does nothing.
bool ReplacingFile::commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_;
  if (ok && flush_ && fileSyncEnabled()) {
    int rc;
    do {
      rc = fsync(fd_);
    } while (rc != 0 && errno == EINTR);
    ok = rc == 0;
  }
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok) ok = flush_ ? replaceFile(temporary_, target_) : std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temporary_.c_str());
  temporary_.clear();
  failed_ = !ok;
  return ok;
}

// Returns at once after commit() or before open(), since both leave fd_ at -1.
void ReplacingFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  unlink(temporary_.c_str());
  temporary_.clear();
}

// The && chain stops at the first false; the destructor then abandons the temporary, so the target
// is untouched.
bool writeFileReplacing(const std::string& target, std::string_view data, unsigned mode, bool flush) {
  ReplacingFile file;
  return file.open(target, mode, flush) && file.write(data) && file.commit();
}

bool writeSecretFile(const std::string& target, std::string_view data) {
  return writeFileReplacing(target, data, kOwnerOnlyMode, /*flush=*/true);
}

// 07777 keeps the permission bits with the set-user-ID, set-group-ID and sticky bits and drops the
// file type; stat follows links.
unsigned fileModeOr(const std::string& path, unsigned def) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return def;
  return static_cast<unsigned>(st.st_mode & 07777);
}

NewFile::~NewFile() { close(); }

// A file still open through this object is closed first. Exists is told apart from other failures
// by errno, so a caller can try another name.
NewFile::Result NewFile::create(const std::string& path) {
  close();
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? Result::Exists : Result::Failed;
  fd_ = fd;
  return Result::Created;
}

bool NewFile::write(std::string_view data) { return fd_ >= 0 && writeAll(fd_, data); }

// fd_ is reset before the close, so the descriptor is never closed twice, even when close reports
// an error.
bool NewFile::close() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

// A path already gone (ENOENT) counts as success; other unlink errors, such as one for a folder,
// give false.
bool removeFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

void setTemporaryFileHook(std::function<void(const std::string& path)> hook) {
  std::lock_guard<std::mutex> lock(hookMutex);
  temporaryFileHook = std::move(hook);
}

// A null stream or output, or a failing fstat, gives false with out untouched.
bool fileIdentityOf(std::FILE* file, FileIdentity* out) {
  struct stat st {};
  if (!file || !out || fstat(fileno(file), &st) != 0) return false;
  out->device = static_cast<std::uint64_t>(st.st_dev);
  out->inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

// The path is resolved first so the folder, the mode lookup and the temporary all use one path;
// slash > 0 keeps a target directly under the root from making a folder.
bool openProgramFile(ReplacingFile& file, std::string_view path) {
  const std::string target = resolvePath(path);
  const auto slash = target.rfind('/');
  if (slash != std::string::npos && slash > 0) makeDirectories(target.substr(0, slash));
  return file.open(target, fileModeOr(target, 0644), true);
}

bool writeProgramFile(std::string_view path, std::string_view data, std::string_view logTag) {
  ReplacingFile file;
  if (openProgramFile(file, path) && file.write(data) && file.commit()) return true;
  // open() sets the target even when opening fails, so the log names the resolved path.
  logWarning(std::string(logTag), "cannot write " + file.target());
  return false;
}

}  // namespace tarrivo::platform
