#pragma once
// The column file setting\TabRec.ini: section "Tag", one key per column key
// holding that column's position (0 to 19).

#include <array>
#include <string_view>

#include "core/history/historyquery.h"

namespace tarrivo::history {

inline constexpr std::string_view kTabRecFile = "setting\\TabRec.ini";
inline constexpr std::string_view kTabRecSection = "Tag";

// Position of each column, indexed by column (core::HistoryColumn).
using ColumnPositions = std::array<int, core::kHistoryColumnCount>;

ColumnPositions DefaultColumnPositions();
// A missing key takes its default position. Positions that do not place
// every column once (a hand-edited or damaged file) give the defaults, so a
// column never goes missing or lands on another's place.
ColumnPositions ReadColumnPositions();
// Writes all twenty keys.
bool WriteColumnPositions(const ColumnPositions& positions);

}  // namespace tarrivo::history
