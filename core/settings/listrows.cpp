/*
 * Reads and writes the registry's row lists, whose rows are texts of four "|"-separated columns.
 * splitColumns cuts a row into its columns and joinColumns rebuilds it. Schedule rows become times
 * and weekday texts, and program rows become on/off flags. ReadListRows collects a key's text
 * values, and ListRowData pads a row to its fixed stored size.
 */
#include "core/settings/listrows.h"

#include <algorithm>

#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "core/text/storedtext.h"
#include "platform/codepage.h"
#include "platform/registry.h"

namespace tarrivo::core {

namespace {

constexpr std::string_view kOn = "on";
constexpr std::string_view kOff = "off";

// The four columns of a row text; the last takes the rest, missing ones are
// empty.
std::array<std::string, 4> splitColumns(std::string_view text) {
  std::array<std::string, 4> columns;
  std::size_t from = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Only the first three columns end at a bar and the fourth takes the rest. "a|b|c|d|e" gives
    // "d|e" as its last column, and "a|b" leaves the last two columns empty.
    const std::size_t bar = i + 1 < columns.size() ? text.find('|', from) : std::string_view::npos;
    if (bar == std::string_view::npos) {
      columns[i] = std::string(text.substr(from));
      break;
    }
    columns[i] = std::string(text.substr(from, bar - from));
    from = bar + 1;
  }
  return columns;
}

std::string joinColumns(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  std::string text(a);
  for (std::string_view column : {b, c, d}) {
    text += '|';
    text += column;
  }
  return text;
}

std::optional<TDateTime> timeColumn(std::string_view text) {
  // An empty column is no time (the configuration program always writes both).
  if (Trim(text).empty()) return std::nullopt;
  // Any negative result counts as unreadable, the same as an empty column.
  const TDateTime t = TimeFromText(text, -1);
  if (t < 0) return std::nullopt;
  return t;
}

}  // namespace

std::optional<std::vector<std::string>> ReadListRows(const settings::TextSetting& row) {
  const RegKey k = settings::OpenKey(*row.key);
  if (!k.isOpen()) return std::nullopt;
  std::vector<std::string> rows;
  for (const platform::RegValue& v : platform::RegListValues(k.handle())) {
    // Rows come from the values present, in the order RegListValues gives them, not by looking up
    // "0", "1", ... by name. Values that are not text are skipped.
    if (v.type != platform::REG_SZ && v.type != platform::REG_EXPAND_SZ) continue;
    rows.push_back(settings::Read(k, row, {v.name}));
  }
  return rows;
}

std::string ListRowName(std::size_t index) { return std::to_string(index); }

std::string ListRowData(std::string_view text) {
  // Cut to 255 bytes so that at least one zero byte always follows. A 10-byte text becomes 256
  // bytes of data, and the max keeps resize from ever cutting the text.
  std::string data = platform::truncateToAnsiBytes(text, kListRowBytes - 1);
  data.resize(std::max(kListRowBytes, data.size() + 1), '\0');
  return data;
}

ScheduleRow SplitScheduleRow(std::string_view text) {
  std::array<std::string, 4> c = splitColumns(text);
  return {std::move(c[0]), std::move(c[1]), std::move(c[2]), std::move(c[3])};
}

std::string JoinScheduleRow(const ScheduleRow& row) {
  return joinColumns(NormalizeNumberText(row.dialTime), NormalizeNumberText(row.hangupTime), row.weekdays,
                     row.connection);
}

std::string ScheduleWeekdayText(const ScheduleWeekdayWords& words, const std::array<bool, 7>& days) {
  std::string chosen;
  for (std::size_t i = 1; i <= days.size(); ++i) {
    // i runs from 1 to 7, so day takes 1 to 6 and then 7 % 7 = 0. That gives Monday to Saturday,
    // then Sunday, which the Sunday-first array holds at index 0.
    const std::size_t day = i % days.size();  // Monday first, Sunday last
    if (days[day]) chosen += "[" + words.names[day] + "]";
  }
  return chosen.empty() ? words.none : words.open + chosen + words.close;
}

bool ScheduleWeekdayChosen(std::string_view weekdays, std::string_view dayName) {
  return weekdays.find("[" + std::string(dayName) + "]") != std::string_view::npos;
}

ScheduleEntry ParseScheduleEntry(std::string_view text) {
  const ScheduleRow row = SplitScheduleRow(text);
  ScheduleEntry e;
  e.dialTime = timeColumn(row.dialTime);
  e.hangupTime = timeColumn(row.hangupTime);
  e.weekdays = row.weekdays;
  e.connection = Trim(row.connection);
  return e;
}

ProgramRow SplitProgramRow(std::string_view text) {
  std::array<std::string, 4> c = splitColumns(text);
  ProgramRow row;
  row.program = std::move(c[0]);
  // After trimming, any text other than "on" reads as false, such as "ON" or an empty column.
  row.start = Trim(c[1]) == kOn;
  row.close = Trim(c[2]) == kOn;
  row.connection = std::move(c[3]);
  return row;
}

std::string JoinProgramRow(const ProgramRow& row) {
  return joinColumns(Trim(row.program), row.start ? kOn : kOff, row.close ? kOn : kOff, row.connection);
}

}  // namespace tarrivo::core
