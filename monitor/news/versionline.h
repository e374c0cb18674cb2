#pragma once
// The reply of the upgrade server's version file.

#include <string>

namespace tarrivo::monitor {

// The version line "1.5-New features|https://host/page|...": the number
// before the first "-" and the description after it up to the first "|".
// An empty number counts as 0.00; `valid` is false when the number is not a
// number. What follows the first "|" up to the next one is the page of the
// new version when it is an http or https address (else there is none).
struct VersionLine {
  bool valid = true;
  double version = 0.0;
  std::string number;  // the number as written (trimmed)
  std::string description;
  std::string page;  // "" when the line names none
};
VersionLine SplitVersionLine(const std::string& line);

}  // namespace tarrivo::monitor
