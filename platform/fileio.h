#pragma once
// Whole-file reads and replacing writes shared by the platform sources.
// Internal to platform/: not part of the platform API.

#include <string>
#include <string_view>

namespace tarrivo::platform {

// The file's bytes as they are. False when it cannot be opened.
bool readWholeFile(const std::string& path, std::string* out);

// Writes all of `data` to the descriptor, resuming after interruptions.
bool writeAll(int fd, std::string_view data);

// Writes `data` to a new file beside `target` (permission bits `mode`) and
// renames it over `target`: readers see the old or the new content, never a
// part. With `flush` the data reaches the disk before the rename. False,
// with `target` untouched, on any failure.
bool writeFileReplacing(const std::string& target, std::string_view data, unsigned mode, bool flush);

}  // namespace tarrivo::platform
