/*
 * Parses one line of the upgrade server's version file into the number, the description and the
 * page. Only a page that is a plain http or https address is kept.
 */
#include "monitor/news/versionline.h"

#include <cmath>

#include "core/text/pub.h"

namespace tarrivo::monitor {

namespace {

// Only a web address is opened: no other scheme, no blanks or control
// characters that a desktop opener could take for more than one word.
std::string pageAddress(const std::string& text) {
  const std::string page = core::Trim(text);
  std::string lower;
  for (const char c : page) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const bool web =
      (lower.rfind("http://", 0) == 0 && page.size() > 7) || (lower.rfind("https://", 0) == 0 && page.size() > 8);
  if (!web) return {};
  for (const char c : page)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return {};
  return page;
}

}  // namespace

VersionLine SplitVersionLine(const std::string& line) {
  VersionLine v;
  const auto dash = line.find('-');
  const std::string number = core::Trim(line.substr(0, dash));
  if (dash != std::string::npos) {
    std::string rest = line.substr(dash + 1);
    if (const auto bar = rest.find('|'); bar != std::string::npos) {
      std::string after = rest.substr(bar + 1);
      if (const auto next = after.find('|'); next != std::string::npos) after.resize(next);
      v.page = pageAddress(after);
      rest.resize(bar);
    }
    v.description = rest;
  }
  v.number = number;
  if (number.empty()) {
    v.version = 0.0;
    return v;
  }
  // NaN marks a number that cannot be read. "abc" keeps version 0.0 with valid false, while an
  // empty number stays valid.
  const double n = core::StrToFloatDef(number, std::nan(""));
  if (std::isnan(n)) {
    v.valid = false;
    return v;
  }
  v.version = n;
  return v;
}

}  // namespace tarrivo::monitor
