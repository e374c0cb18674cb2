#pragma once
// Whether a folder changed since it was last asked, from the kernel's
// change reports (inotify): what a caller keeps of the folder's files stays
// valid while the folder reports nothing. A report is queued before the call
// that changed the folder returns.

#include <cstdint>
#include <string>
#include <vector>

namespace tarrivo::platform {

class DirectoryWatch {
 public:
  enum class Reports {
    kNewEntries,  // a file made or moved in
    kAnyChange,   // also files removed, moved out, written, closed after writing, their attributes
  };
  explicit DirectoryWatch(Reports reports);
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Watches `dir` instead of the folder watched before. False when it cannot
  // be watched (no such folder, no instance left); then watching() is false.
  bool watch(const std::string& dir);
  // Only reports about these entries of the folder (and about the folder
  // itself) count; those of other entries are read and dropped. Empty: all.
  void onlyEntries(std::vector<std::string> names) { names_ = std::move(names); }
  // Watches no folder (until the next watch()); reports already queued stay.
  void unwatch() { stop(); }
  // A folder is watched; false after it was removed, moved or unmounted.
  bool watching() const { return wd_ >= 0; }
  const std::string& dir() const { return dir_; }
  // The descriptor to wait on for reports (readable while one is queued);
  // -1 before the first watch() or without inotify. Reading stays
  // takeReports()'s.
  int descriptor() const { return fd_; }
  // Reads every queued report: true when there was any. A report that ends
  // the watch (the folder removed, moved, unmounted) also ends watching().
  bool takeReports();
  // In a child of fork(): the parent's report queue is not the child's. Lets
  // it go without reading it; the child watches again on its own.
  void dropAfterFork();

 private:
  void stop();

  std::uint32_t mask_;
  int fd_ = -1;
  int wd_ = -1;
  bool noInotify_ = false;
  std::string dir_;
  std::vector<std::string> names_;
};

}  // namespace tarrivo::platform
