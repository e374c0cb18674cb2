/*
 * Stores the grid's column order in the column ini file as one integer position per column, and
 * falls back to the identity order whenever the stored positions do not place each column exactly
 * once.
 */
#include "history/tabrec.h"

#include <string>

#include "platform/ini.h"
#include "platform/paths.h"

namespace tarrivo::history {

ColumnPositions DefaultColumnPositions() {
  ColumnPositions p{};
  for (int c = 0; c < core::kHistoryColumnCount; ++c) p[static_cast<std::size_t>(c)] = c;
  return p;
}

ColumnPositions ReadColumnPositions() {
  const platform::IniFile ini(platform::resolvePath(kTabRecFile));
  ColumnPositions p = DefaultColumnPositions();
  // This marks the positions already claimed. A second column claiming the same position, such as
  // two keys that both hold 3, replaces the whole stored order with the defaults.
  std::array<bool, core::kHistoryColumnCount> taken{};
  for (int c = 0; c < core::kHistoryColumnCount; ++c) {
    // A missing key reads as c. That value can still clash with another column's stored position,
    // which also leads to the defaults.
    const int pos = ini.readInt(kTabRecSection, core::HistoryColumnKey(c), c);
    if (pos < 0 || pos >= core::kHistoryColumnCount || taken[static_cast<std::size_t>(pos)])
      return DefaultColumnPositions();
    taken[static_cast<std::size_t>(pos)] = true;
    p[static_cast<std::size_t>(c)] = pos;
  }
  return p;
}

bool WriteColumnPositions(const ColumnPositions& positions) {
  const std::string path = platform::resolvePath(kTabRecFile);
  // Creates the folder part of the resolved path, the text before its last '/', so the ini file
  // has a place to be saved.
  platform::makeDirectories(path.substr(0, path.rfind('/')));
  platform::IniFile ini(path);
  for (int c = 0; c < core::kHistoryColumnCount; ++c)
    ini.write(kTabRecSection, core::HistoryColumnKey(c), std::to_string(positions[static_cast<std::size_t>(c)]));
  return ini.save();
}

}  // namespace tarrivo::history
