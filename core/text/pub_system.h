#pragma once
// OS and file helpers (pub_system.cpp). None keeps state; none reports an
// error.

#include <string>
#include <string_view>

namespace tarrivo::core {

// Platform text: "win3x", "win9x", "winnt" or "win2k".
void GetOSVersion(int* major, int* minor, std::string* platform);
// 3 for NT with major version above 4, else the platform id (0, 1, 2).
int GetPlatformLevel();
std::string GetWindowsDir();
bool DirectoryExists(std::string_view path);
// Moves every file matching `mask` ("*.fic", "ModemLog_*.txt"; "*" and "?",
// letters without case, "*.*" every name) from `sourceDir` to `targetDir`
// (either separator, trailing one allowed, relative to the program
// directory), keeping names; false when nothing matched. A file that cannot
// move stays where it is, and an existing target is never overwritten.
bool MoveMatchingFiles(std::string_view sourceDir, std::string_view targetDir, std::string_view mask);
std::string GetFileVersionText(std::string_view path);
bool IsInternetConnected();
std::string GetLocalIPText();

}  // namespace tarrivo::core
