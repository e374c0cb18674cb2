#pragma once
// Whole-file reads, and the replacing writer that every rewritten file goes
// through: settings files, files holding passwords, record files.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace tarrivo::platform {

// Permission bits of a file that holds passwords: its owner only.
inline constexpr unsigned kOwnerOnlyMode = 0600;

// The file's bytes as they are. False when it cannot be opened.
bool readWholeFile(const std::string& path, std::string* out);

// A stored file read whole, refused unless it is a regular file of at most
// `cap` bytes: a FIFO, a device (/dev/zero) or a folder named like the file
// never blocks the reader or fills its memory.
enum class ReadResult { kOk, kMissing, kNotRegular, kTooLarge, kFailed };
ReadResult readRegularFile(const std::string& path, std::uint64_t cap, std::string* out);
// The reason in words for a log or a message ("not a regular file", ...).
std::string readResultText(ReadResult result);
// Whether `path` is a regular file (after links) that a reader may open
// without blocking; false for a FIFO, a device, a folder, a missing file.
bool isRegularFile(const std::string& path);
// Opens `path` for reading only when it is a regular file (checked on the
// open descriptor, without blocking on a FIFO); null otherwise.
std::FILE* openRegularFile(const std::string& path);

// Exchanges two existing folders (or files) in one step where the file
// system can (renameat2 RENAME_EXCHANGE): no moment is without either. False
// when it cannot, with both left as they were.
bool exchangePaths(const std::string& a, const std::string& b);

// Writes all of `data` to the descriptor, resuming after interruptions.
bool writeAll(int fd, std::string_view data);

// Writes `data` to a new file beside `target` and renames it over `target`:
// readers see the old or the new content, never a part. The new file is
// created exclusively with the permission bits `mode` from the start, so it
// is never readable by more users than the finished file. With `flush` the
// data reaches the disk before the rename and the rename is flushed after
// it. False, with `target` untouched, on any failure.
//
// The temporary file is `target` + "." + six letters or digits, held with a
// lock while it is written. A writer killed half way leaves it behind; the
// next writer of the same target removes such leftovers (nobody holds their
// lock and they are older than kStaleTemporarySeconds).
inline constexpr int kStaleTemporarySeconds = 10;
bool writeFileReplacing(const std::string& target, std::string_view data, unsigned mode, bool flush);

// The same replacing write in pieces, for content made as it is written: the
// new file takes the target's place only at commit(). A piece that failed,
// or a writer dropped before commit(), leaves `target` as it was and the
// temporary file removed.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts the new file beside `target` (`mode` and `flush` as above).
  bool open(const std::string& target, unsigned mode, bool flush);
  // Appends `data`; false once any piece has failed (later ones are dropped).
  bool write(std::string_view data);
  // Puts the new file in the target's place; false, with the target as it
  // was, when it was not opened or any piece failed.
  bool commit();
  const std::string& target() const { return target_; }

 private:
  void abandon();

  int fd_ = -1;
  std::string target_, temporary_;
  bool flush_ = false;
  bool failed_ = false;
};

// A file of the program directory in pieces (`path` as resolvePath takes
// it): its folder made when missing, an existing file's permission bits
// kept (0644 for a new one), flushed; then write and commit as above.
bool openProgramFile(ReplacingFile& file, std::string_view path);

// A file of the program directory (`path` as resolvePath takes it) written
// whole as above, flushed, its folder made when missing; an existing file
// keeps its permission bits, a new one gets 0644. A failure is logged under
// `logTag` with the path.
bool writeProgramFile(std::string_view path, std::string_view data, std::string_view logTag);

// A file that holds passwords: owner-only from its creation on, flushed.
bool writeSecretFile(const std::string& target, std::string_view data);

// The permission bits of an existing `path`, else `def`: a rewrite keeps the
// bits its owner chose.
unsigned fileModeOr(const std::string& path, unsigned def);

// A file made new by exclusive create: it never opens (nor truncates) a
// file or link that is already there, so two writers never share one name.
class NewFile {
 public:
  enum class Result { Created, Exists, Failed };
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates `path` (permission bits 0666 less the umask, as any new file).
  Result create(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // Appends all of `data`; false on a write error (the file stays open).
  bool write(std::string_view data);
  // Closes the file; false when it was not open or closing reported an
  // error (the data may not have been stored).
  bool close();

 private:
  int fd_ = -1;
};

// Deletes a file (not a directory); true when it is gone afterwards.
bool removeFile(const std::string& path);

// Which file an open stream reads: a file replaced by a rename (as every
// rewrite is) is another file even under the same name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool fileIdentityOf(std::FILE* file, FileIdentity* out);

// Test support: `hook` (empty to remove) is called with the path of every
// temporary file right after its creation, before anything is written to it.
void setTemporaryFileHook(std::function<void(const std::string& path)> hook);

}  // namespace tarrivo::platform
