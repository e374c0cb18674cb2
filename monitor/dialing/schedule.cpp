#include "monitor/dialing/schedule.h"

#include "core/account.h"
#include "core/pub.h"
#include "core/settings.h"
#include "core/winreg.h"
#include "platform/registry.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {

std::optional<core::TDateTime> timeField(std::string_view text) {
  // An empty field is no time (the configuration program always writes both).
  if (core::Trim(text).empty()) return std::nullopt;
  const core::TDateTime t = core::TimeFromText(text, -1);
  if (t < 0) return std::nullopt;
  return t;
}

}  // namespace

ScheduleEntry ParseScheduleEntry(std::string_view text) {
  ScheduleEntry e;
  std::string_view fields[3];
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t bar = text.find('|', from);
    if (bar == std::string_view::npos) {
      fields[i] = text.substr(std::min(from, text.size()));
      from = text.size() + 1;
      break;
    }
    fields[i] = text.substr(from, bar - from);
    from = bar + 1;
  }
  e.dialTime = timeField(fields[0]);
  e.hangupTime = timeField(fields[1]);
  e.weekdays = std::string(fields[2]);
  if (from <= text.size()) e.connection = core::Trim(text.substr(from));
  return e;
}

bool InScheduleSecond(core::TDateTime timeOfDay, core::TDateTime now) {
  // Whole milliseconds, so that arithmetic noise cannot move a boundary.
  const long long t = static_cast<long long>(timeOfDay * 86400000.0 + 0.5);
  const long long n = static_cast<long long>(now * 86400000.0 + 0.5);
  const long long secondEnd = (n / 1000 + 1) * 1000;
  return t >= n && t <= secondEnd;
}

std::vector<ScheduleEntry> ReadSchedule(bool* existed) {
  std::vector<ScheduleEntry> entries;
  core::RegKey key = settings::OpenKey(settings::autodial::key);
  if (existed) *existed = key.isOpen();
  if (!key.isOpen()) {
    settings::OpenKey(settings::autodial::key, {}, true);
    return entries;
  }
  for (const platform::RegValue& v : platform::RegListValues(key.handle())) {
    if (v.type != platform::REG_SZ && v.type != platform::REG_EXPAND_SZ) continue;
    entries.push_back(ParseScheduleEntry(settings::Read(key, settings::autodial::entry, {v.name})));
  }
  return entries;
}

}  // namespace tarrivo::monitor
