#pragma once
// The weekly dial schedule as the monitor runs it: the rows of the key
// "AutoDial" under the root (format in core/settings/listrows.h), which the
// configuration program edits.

#include <vector>

#include "core/settings/listrows.h"
#include "core/text/datetime.h"
#include "platform/registry.h"

namespace tarrivo::monitor {

using core::ScheduleEntry;

// Whether `timeOfDay` lies in the second that starts now: not before `now`
// and not after the current whole second plus one second (both times of day).
bool InScheduleSecond(core::TDateTime timeOfDay, core::TDateTime now);

// The stored entries in their order. `existed` (optional) tells whether the
// key was there: a key that has to be created holds no schedule.
std::vector<ScheduleEntry> ReadSchedule(bool* existed = nullptr);

// The schedule as last read, read again only when the store changed since
// (the check runs every second; the schedule changes when a user edits it).
class ScheduleCache {
 public:
  const std::vector<ScheduleEntry>& entries(bool* existed);

 private:
  std::vector<ScheduleEntry> entries_;
  bool existed_ = false;
  bool read_ = false;
  platform::RegStamp stamp_;
};

}  // namespace tarrivo::monitor
