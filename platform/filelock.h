#pragma once
// Whole-file locks that serialise a read-modify-write among the programs of
// one program directory. Internal to platform/: not part of the platform API.

#include <string>

namespace tarrivo::platform {

// Opens `path` (created with mode 0600 when missing) and takes an exclusive
// flock on it, waiting for any holder. The caller closes the descriptor to
// let go. -1 when the file cannot be opened.
int openLocked(const std::string& path);

}  // namespace tarrivo::platform
