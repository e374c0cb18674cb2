#pragma once
// The lists of an account's plan that the configuration program writes and
// the monitor reads: the dial-time windows (TimeLimited), the further users
// of the phone-book entry (MultiUser), the allowed weekdays (Week) and the
// sounds (Sound), each below the account's key.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings.h"

namespace tarrivo::core {

// --- Dial-time windows: value name the start "HH:MM", data the end.

struct TimeWindow {
  std::string start;
  std::string end;
  bool operator==(const TimeWindow&) const = default;
};
// In stored order; empty when the key does not exist.
std::vector<TimeWindow> ReadTimeWindows(std::string_view accountKey);
// Replaces the whole list in one change; an empty list leaves an empty key.
bool WriteTimeWindows(std::string_view accountKey, const std::vector<TimeWindow>& windows);

// --- Further users: value name the user, data the stored password.

struct DialUser {
  std::string user;
  std::string password;  // in clear (never shown or logged)
  bool operator==(const DialUser&) const = default;
};
std::vector<DialUser> ReadDialUsers(std::string_view accountKey);
// Passwords are written in the "hex:" form.
bool WriteDialUsers(std::string_view accountKey, const std::vector<DialUser>& users);

// --- Weekdays: one boolean per day (Sunday first), named by the stored
// weekday names of core/weekdays.h; true allows dialing on that day.

// Values under another language's names are read, and converted to the
// stored names.
std::array<bool, 7> ReadWeekdays(std::string_view accountKey);
// Writes the stored names; values under other spellings go.
bool WriteWeekdays(std::string_view accountKey, const std::array<bool, 7>& allowed);

// --- Sounds: a switch and a file per event, in the order of the sound page
// (connection up, down, automatic hang-up, new mail, line idle, stream
// stopped, connection, day and month limit).

inline constexpr std::size_t kPlanSoundCount = 9;
struct PlanSound {
  const settings::BooleanSetting* on;
  const settings::TextSetting* file;
  // The catalogue's defaults of `on` and `file` (what an account that stores
  // none plays); kept here for the shipped files' check.
  bool pageOn;
  std::string_view pageFile;  // below the program directory
};
extern const std::array<PlanSound, kPlanSoundCount> kPlanSounds;

struct PlanSoundChoice {
  bool on = false;
  std::string file;
  bool operator==(const PlanSoundChoice&) const = default;
};
// The stored choices; a value that is not stored shows the page's default.
std::array<PlanSoundChoice, kPlanSoundCount> ReadPlanSounds(std::string_view accountKey);
// Writes every switch and (trimmed) file.
bool WritePlanSounds(std::string_view accountKey, const std::array<PlanSoundChoice, kPlanSoundCount>& sounds);

}  // namespace tarrivo::core
