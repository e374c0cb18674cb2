#pragma once
// The reply of the upgrade server's version file.

#include <string>

namespace tarrivo::monitor {

// The version line "1.5-New features|more": the number before the first
// "-" and the description after it up to the first "|". An empty number
// counts as 0.00; `valid` is false when the number is not a number.
struct VersionLine {
  bool valid = true;
  double version = 0.0;
  std::string description;
};
VersionLine SplitVersionLine(const std::string& line);

}  // namespace tarrivo::monitor
