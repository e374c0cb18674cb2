#include "monitor/news/versionline.h"

#include <cmath>

#include "core/pub.h"

namespace tarrivo::monitor {

VersionLine SplitVersionLine(const std::string& line) {
  VersionLine v;
  const auto dash = line.find('-');
  const std::string number = core::Trim(line.substr(0, dash));
  if (dash != std::string::npos) {
    std::string rest = line.substr(dash + 1);
    if (const auto bar = rest.find('|'); bar != std::string::npos) rest.resize(bar);
    v.description = rest;
  }
  if (number.empty()) {
    v.version = 0.0;
    return v;
  }
  const double n = core::StrToFloatDef(number, std::nan(""));
  if (std::isnan(n)) {
    v.valid = false;
    return v;
  }
  v.version = n;
  return v;
}

}  // namespace tarrivo::monitor
