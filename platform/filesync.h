#pragma once
// Durable file replacement for stored data that must survive a crash or a
// power loss in the middle of a rewrite (record files, settlement journal).

#include <string_view>

namespace tarrivo::platform {

// Flushes the file's data to the disk. False when the file cannot be opened
// or the flush fails.
bool syncFile(std::string_view path);
// Flushes a directory entry list, so that a rename or a new file in it is
// durable. Harmless where directories cannot be flushed.
bool syncDirectory(std::string_view dir);
// Atomically puts `from` in the place of `to` (one rename: readers see either
// the old or the new file, never none), then flushes the directory. Both
// must be in the same directory tree of one file system.
bool replaceFile(std::string_view from, std::string_view to);

// Test support: tests that simulate a crashed process (not a power loss) may
// switch the flushes off to stay fast. On by default.
void setFileSyncEnabled(bool enabled);
bool fileSyncEnabled();

}  // namespace tarrivo::platform
