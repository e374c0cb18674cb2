#pragma once
// The two row lists under the suite's root that the configuration program
// writes and the monitor acts on: the weekly dialing schedule (key
// "AutoDial") and the programs run with a connection (key "Program"). Each
// row is one text value, named "0", "1", ... in list order, whose data is four
// columns separated by "|" (the last column takes the rest of the text),
// written followed by zero bytes up to 256 bytes.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

inline constexpr std::string_view kScheduleKey = settings::autodial::key.path;
inline constexpr std::string_view kProgramKey = settings::program::key.path;
// Bytes of the stored data of a row: its text, then zero bytes.
inline constexpr std::size_t kListRowBytes = 256;

// The row texts of the key of `row` (its values are the rows), text values
// only, in their stored order; nothing when the key does not exist (it is not
// created).
std::optional<std::vector<std::string>> ReadListRows(const settings::TextSetting& row);
// The value name of the row at `index`.
std::string ListRowName(std::size_t index);
// The stored data of a row text: the text (cut to 255 bytes in the ANSI code
// page) followed by zero bytes up to 256 bytes.
std::string ListRowData(std::string_view text);

// --- Dialing schedule ------------------------------------------------------

// One schedule row as its four columns.
struct ScheduleRow {
  std::string dialTime;    // "HH:MM"
  std::string hangupTime;  // "HH:MM"
  std::string weekdays;    // ScheduleWeekdayText
  std::string connection;  // connection name

  bool operator==(const ScheduleRow&) const = default;
};

ScheduleRow SplitScheduleRow(std::string_view text);
// The row text. The times pass through NormalizeNumberText, as time masks
// leave blanks where nothing was typed.
std::string JoinScheduleRow(const ScheduleRow& row);

// The words of the weekday column, from the language texts: an opening and
// a closing text around the chosen days, the text for no day at all, and the
// day names (Sunday first).
struct ScheduleWeekdayWords {
  std::string open;
  std::string close;
  std::string none;
  std::array<std::string, 7> names;
};
// `open`, then "[" + name + "]" for each chosen day from Monday to Sunday,
// then `close`; `none` when no day is chosen. `days` is Sunday first.
std::string ScheduleWeekdayText(const ScheduleWeekdayWords& words, const std::array<bool, 7>& days);
// Whether the weekday column chooses the day named `dayName` ("[" + name + "]").
bool ScheduleWeekdayChosen(std::string_view weekdays, std::string_view dayName);

// A schedule row as the monitor acts on it.
struct ScheduleEntry {
  std::optional<TDateTime> dialTime;    // time of day; none when unreadable
  std::optional<TDateTime> hangupTime;  // time of day; none when unreadable
  std::string weekdays;                 // the weekday names it runs on
  std::string connection;               // trimmed
};
// A row text; one with fewer than three "|" has no connection.
ScheduleEntry ParseScheduleEntry(std::string_view text);

// --- Programs run with a connection ----------------------------------------

// The connection name of a program row that runs with every connection.
inline constexpr std::string_view kAllConnections = "所有连接";

struct ProgramRow {
  std::string program;     // path or web address
  bool start = false;      // started when the connection comes up ("on")
  bool close = false;      // ended when the connection ends ("on")
  std::string connection;  // connection name, or kAllConnections

  bool operator==(const ProgramRow&) const = default;
};

ProgramRow SplitProgramRow(std::string_view text);
// The row text; the program is written trimmed.
std::string JoinProgramRow(const ProgramRow& row);

}  // namespace tarrivo::core
