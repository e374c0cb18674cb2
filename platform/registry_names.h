#pragma once
// Names in the emulated registry (inside the registry only): the fixed case
// folding every process agrees on, and sub-key paths split into their names.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace tarrivo::platform::regimpl {

inline constexpr std::size_t kMaxKeyName = 255;
// Levels below a hive, as Windows allows. Every key row holds its whole path,
// so the limit also bounds what one key costs.
inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::size_t kMaxValueName = 16383;

// Appends the folded form of `s` (the comparison form of a name).
void appendFolded(std::string& out, std::string_view s);
std::string folded(std::string_view s);

// Names end at a NUL as the C strings of the Win32 calls do.
inline std::string_view cName(std::string_view s) {
  const auto z = s.find('\0');
  return z == std::string_view::npos ? s : s.substr(0, z);
}

// A sub-key path split into its names, with the joined spelled and folded
// forms ("a\b\c"). Empty names (leading, trailing, doubled "\") are dropped.
struct KeyPath {
  std::vector<std::string_view> names;
  std::string path;
  std::string lpath;
};

// `parentDepth` is the number of levels of the key the path starts from; the
// whole is refused when it would nest deeper than kMaxKeyDepth.
LONG splitPath(std::string_view subKey, KeyPath* out, std::size_t parentDepth = 0);

// Levels of a key path below its hive ("" is the hive itself).
inline std::size_t keyDepth(std::string_view path) {
  return path.empty() ? 0 : static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) + 1;
}

std::string joinKeyPath(std::string_view a, std::string_view b);

}  // namespace tarrivo::platform::regimpl
