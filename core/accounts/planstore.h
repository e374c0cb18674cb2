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

#include "core/settings/recordcodec.h"
#include "core/settings/settings.h"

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
// weekday names of core/settings/weekdays.h; true allows dialing on that day.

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

// --- The whole plan of an account as the plan pages edit it: the values of
// its `plan` key (numbers kept as the texts typed) and the lists above.
struct TPlanRecord {
  bool mayDial = false;  // chkUnDial
  bool autoGetPassword = false;
  bool connFeeLimitOn = false, connTimeLimitOn = false;
  bool dayFeeLimitOn = false, dayTimeLimitOn = false;
  bool monthFeeLimitOn = false, monthTimeLimitOn = false;
  bool warn = false, hangupAtLimit = false, delayedHangup = false, save = false;
  bool idleHangupOn = false, keepAliveOn = false, redialOn = false, mentionOn = false;
  bool timeLimitedPlanOn = false;
  std::string connFeeLimit, connTimeLimit, dayFeeLimit, dayTimeLimit, monthFeeLimit, monthTimeLimit;
  std::string idleTime, idleSpeed, keepAliveIdleTime, siteOnLine, redialCount, redialPause, mentionInterval;
  std::array<PlanSoundChoice, kPlanSoundCount> sounds;
  std::array<bool, 7> weekdays{};
  std::vector<DialUser> dialUsers;
  std::vector<TimeWindow> timeWindows;
  bool operator==(const TPlanRecord&) const = default;
};

// The values of the `plan` key, each bound to its member, in write order.
const std::vector<TRecordField<TPlanRecord>>& PlanFields();

// An absent key gives its values' no-key values.
TPlanRecord LoadPlanRecord(std::string_view accountKey);
// With a phone number, also the ISP row that maps the number to the account.
// With `before` (what the pages held after loading), only the values of the
// plan key that differ from it and those the store does not hold yet are
// written; the lists are written whole.
TSaveStatus SavePlanRecord(std::string_view accountKey, std::string_view phoneNumber, const TPlanRecord& plan,
                           const TPlanRecord* before = nullptr);

}  // namespace tarrivo::core
