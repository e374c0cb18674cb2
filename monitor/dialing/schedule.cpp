#include "monitor/dialing/schedule.h"

#include <optional>
#include <string>

#include "core/settings/listrows.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"

namespace tarrivo::monitor {

bool InScheduleSecond(core::TDateTime timeOfDay, core::TDateTime now) {
  // Whole milliseconds, so that arithmetic noise cannot move a boundary.
  const long long t = static_cast<long long>(timeOfDay * 86400000.0 + 0.5);
  const long long n = static_cast<long long>(now * 86400000.0 + 0.5);
  const long long secondEnd = (n / 1000 + 1) * 1000;
  return t >= n && t <= secondEnd;
}

std::vector<ScheduleEntry> ReadSchedule(bool* existed) {
  std::vector<ScheduleEntry> entries;
  const std::optional<std::vector<std::string>> rows = core::ReadListRows(core::settings::autodial::entry);
  if (existed) *existed = rows.has_value();
  if (!rows) {
    core::settings::OpenKey(core::settings::autodial::key, {}, true);
    return entries;
  }
  for (const std::string& text : *rows) entries.push_back(core::ParseScheduleEntry(text));
  return entries;
}

const std::vector<ScheduleEntry>& ScheduleCache::entries(bool* existed) {
  const platform::RegStamp now = platform::RegChangeStamp();
  // A store that could not be opened gives a stamp that proves nothing.
  if (!read_ || now.generation == 0 || !(now == stamp_)) {
    entries_ = ReadSchedule(&existed_);
    // After the read, which creates a missing key.
    stamp_ = platform::RegChangeStamp();
    read_ = true;
  }
  if (existed) *existed = existed_;
  return entries_;
}

}  // namespace tarrivo::monitor
