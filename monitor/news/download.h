#pragma once
// DownloadFile: fetches one file over HTTP/1.0 into a directory, block by
// block, with progress and a cancel flag (the upgrade installer).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/transferprogress.h"

namespace tarrivo::monitor {

struct DownloadOptions {
  // Progress in percent after every block, and 100 at the end.
  std::function<void(int percent)> progress;
  // Set from another thread to stop after the current block.
  const std::atomic<bool>* cancel = nullptr;
  // Whether the machine is online (InternetGetConnectedState); the default
  // asks the system.
  std::function<bool()> connected;
  unsigned blockSize = 1000;
};

struct DownloadResult {
  bool ok = false;  // the whole body was saved
  bool cancelled = false;
  std::string path;  // the file written ("" when none was created)
  std::uint64_t received = 0;
  std::int64_t length = -1;  // content length, -1 when the server gave none
  int status = 0;            // HTTP status, 0 without an answer
};

// The name under which `fileName` can be saved in `dir` without replacing a
// file: the name itself, else a number inserted before the extension,
// counting 1, 2, ... ("pkg_amber.exe", "pkg_amber1.exe", ...).
std::string FreeFileName(const std::string& dir, const std::string& fileName);

// Percent shown after `received` bytes (shared with the page catcher).
using core::DownloadPercent;

// Downloads `address` ("http://" optional; host before the first "/", which
// may carry ":port") into `targetDir` (created with its parents) as
// `fileName`, numbered when the name is taken. GET with HTTP/1.0, no cache
// write, time-outs of 60 s. Only a success status (2xx) is saved; a
// cancelled or broken transfer keeps what arrived but is no success.
DownloadResult DownloadFile(const std::string& address, const std::string& fileName, const std::string& targetDir,
                            const DownloadOptions& options = {});

}  // namespace tarrivo::monitor
