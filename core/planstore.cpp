/*
 * Reads and writes an account's plan lists under its registry key: time windows and further users
 * as one value per entry, weekdays as one boolean per weekday name, and sounds as a switch and a
 * file per event from kPlanSounds. Each reader opens its key without the create flag and yields
 * empty or default results when the key is absent, while each writer opens it with the create
 * flag. The two list writers replace every value in one call. The weekday and sound writers write
 * value by value and report false if the key did not open or any write failed.
 */
#include "core/planstore.h"

#include "core/listrows.h"
#include "core/pub.h"
#include "core/storedpassword.h"
#include "core/winreg.h"
#include "platform/registry.h"

namespace tarrivo::core {

namespace {

namespace s = settings;
namespace snd = settings::sound;

// Builds a text value whose data is the list-row form of `text`; both list writers store entries
// through it, so the readers meet one form.
platform::RegValue listValue(std::string name, std::string_view text) {
  return TextRegValue(std::move(name), ListRowData(text));
}

// Opens the setting key below `accountKey` into `*out` so the caller can read each listed value's
// data through it afterwards; an unopened key yields no values rather than an error.
std::vector<platform::RegValue> valuesOf(std::string_view accountKey, const s::SettingKey& key, RegKey* out) {
  *out = s::OpenKey(key, {accountKey});
  return out->isOpen() ? platform::RegListValues(out->handle()) : std::vector<platform::RegValue>{};
}

}  // namespace

// One entry per sound event; index i of a PlanSoundChoice array always pairs with entry i here.
const std::array<PlanSound, kPlanSoundCount> kPlanSounds = {{
    {&snd::chkon, &snd::on, true, "sound\\wljt.wav"},
    {&snd::chkoff, &snd::off, true, "sound\\wldk.wav"},
    {&snd::chkautohangup, &snd::autohangup, true, "sound\\zdgd.wav"},
    {&snd::chkmail, &snd::newmail, true, "sound\\xyj.wav"},
    {&snd::chkidle, &snd::idlesound, false, "sound\\wlkx.wav"},
    {&snd::chknostream, &snd::nostream, true, "sound\\kdtl.wav"},
    {&snd::chkNowExpire, &snd::nowExpire, true, "sound\\dccs.wav"},
    {&snd::chkDayExpire, &snd::dayExpire, true, "sound\\drcs.wav"},
    {&snd::chkMonExpire, &snd::MonExpire, true, "sound\\dycs.wav"},
}};

std::vector<TimeWindow> ReadTimeWindows(std::string_view accountKey) {
  RegKey key;
  std::vector<TimeWindow> out;
  // Each value's name is the window start, and its data is read back under that name through the
  // window setting; both are trimmed.
  for (const platform::RegValue& v : valuesOf(accountKey, s::timelimited::key, &key))
    out.push_back({Trim(v.name), Trim(s::Read(key, s::timelimited::window, {v.name}))});
  return out;
}

bool WriteTimeWindows(std::string_view accountKey, const std::vector<TimeWindow>& windows) {
  const RegKey key = s::OpenKey(s::timelimited::key, {accountKey}, true);
  std::vector<platform::RegValue> values;
  // Start and end are normalized as number text before storing; unlike WriteDialUsers, no entry is
  // filtered out.
  for (const TimeWindow& w : windows)
    values.push_back(listValue(NormalizeNumberText(w.start), NormalizeNumberText(w.end)));
  // replaceValues swaps the whole set, so windows the caller removed disappear from the key too.
  return key.replaceValues(values) == platform::ERROR_SUCCESS;
}

std::vector<DialUser> ReadDialUsers(std::string_view accountKey) {
  RegKey key;
  std::vector<DialUser> out;
  // The trimmed value name is the user, and the password is decoded from the stored form read
  // under that name.
  for (const platform::RegValue& v : valuesOf(accountKey, s::multiuser::key, &key))
    out.push_back({Trim(v.name), DecodeStoredPassword(s::Read(key, s::multiuser::password, {v.name}))});
  return out;
}

bool WriteDialUsers(std::string_view accountKey, const std::vector<DialUser>& users) {
  const RegKey key = s::OpenKey(s::multiuser::key, {accountKey}, true);
  std::vector<platform::RegValue> values;
  for (const DialUser& u : users) {
    const std::string user = Trim(u.user);
    // Users whose trimmed name is empty are dropped, since the name becomes the value name;
    // passwords are encoded before storing.
    if (!user.empty()) values.push_back(listValue(user, EncodeStoredPassword(u.password)));
  }
  return key.replaceValues(values) == platform::ERROR_SUCCESS;
}

std::array<bool, 7> ReadWeekdays(std::string_view accountKey, const std::vector<std::string>& weekdayNames) {
  const RegKey key = s::OpenKey(s::week::key, {accountKey});
  std::array<bool, 7> days{};
  // A day without a matching name takes the setting's no-key value instead of being read; with
  // five names, days 5 and 6 get that default.
  for (std::size_t i = 0; i < days.size(); ++i)
    days[i] = i < weekdayNames.size() ? s::Read(key, s::week::day, {weekdayNames[i]}) : s::NoKeyValue(s::week::day);
  return days;
}

bool WriteWeekdays(std::string_view accountKey, const std::vector<std::string>& weekdayNames,
                   const std::array<bool, 7>& allowed) {
  const RegKey key = s::OpenKey(s::week::key, {accountKey}, true);
  // A key that failed to open makes the result false even if the writes report success; the writes
  // still run.
  bool ok = key.isOpen();
  // Only as many days are written as there are names; extra entries of `allowed` are ignored.
  for (std::size_t i = 0; i < allowed.size() && i < weekdayNames.size(); ++i)
    ok = s::Write(key, s::week::day, allowed[i], {weekdayNames[i]}) == platform::ERROR_SUCCESS && ok;
  return ok;
}

std::array<PlanSoundChoice, kPlanSoundCount> ReadPlanSounds(std::string_view accountKey) {
  const RegKey key = s::OpenKey(snd::key, {accountKey});
  std::array<PlanSoundChoice, kPlanSoundCount> out;
  for (std::size_t i = 0; i < kPlanSoundCount; ++i) {
    const PlanSound& p = kPlanSounds[i];
    // Has separates an absent value from a stored false or empty one, so only absent values fall
    // back to the table's page defaults.
    out[i].on = s::Has(key, *p.on) ? s::Read(key, *p.on) : p.pageOn;
    out[i].file = s::Has(key, *p.file) ? Trim(s::Read(key, *p.file)) : std::string(p.pageFile);
  }
  return out;
}

bool WritePlanSounds(std::string_view accountKey, const std::array<PlanSoundChoice, kPlanSoundCount>& sounds) {
  const RegKey key = s::OpenKey(snd::key, {accountKey}, true);
  bool ok = key.isOpen();
  for (std::size_t i = 0; i < kPlanSoundCount; ++i) {
    ok = s::Write(key, *kPlanSounds[i].on, sounds[i].on) == platform::ERROR_SUCCESS && ok;
    // The file is trimmed before writing, matching the trim applied on read.
    ok = s::Write(key, *kPlanSounds[i].file, Trim(sounds[i].file)) == platform::ERROR_SUCCESS && ok;
  }
  return ok;
}

}  // namespace tarrivo::core
