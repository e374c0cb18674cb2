#pragma once
// The weekly dial schedule: the values of the key "AutoDial" under the root,
// each "dial time|hang-up time|weekdays|connection name" (the connection
// name takes the rest of the text). The configuration program edits them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace tarrivo::monitor {

struct ScheduleEntry {
  std::optional<core::TDateTime> dialTime;    // time of day; none when unreadable
  std::optional<core::TDateTime> hangupTime;  // time of day; none when unreadable
  std::string weekdays;                       // the weekday names it runs on
  std::string connection;                     // trimmed
};

// One stored text; a text with fewer than three "|" has no connection.
ScheduleEntry ParseScheduleEntry(std::string_view text);

// Whether `timeOfDay` lies in the second that starts now: not before `now`
// and not after the current whole second plus one second (both times of day).
bool InScheduleSecond(core::TDateTime timeOfDay, core::TDateTime now);

// The stored entries in their order. `existed` (optional) tells whether the
// key was there: a key that has to be created holds no schedule.
std::vector<ScheduleEntry> ReadSchedule(bool* existed = nullptr);

}  // namespace tarrivo::monitor
