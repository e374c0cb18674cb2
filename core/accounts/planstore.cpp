/*
 * Reads and writes one account's plan: the plan key's fields, bound by PlanFields, and four lists
 * below the account's key (sounds, weekdays, further dial users and dial-time windows). Three
 * lists are replaced through one replaceValues call each, while the sounds are written one setting
 * at a time. LoadPlanRecord gathers the fields and every list. SavePlanRecord can first map a
 * phone number to the account in the ISP key, then writes the fields and all four lists whole,
 * noting each list that failed.
 */
#include "core/accounts/planstore.h"

#include "core/accounts/storedpassword.h"
#include "core/settings/listrows.h"
#include "core/settings/weekdays.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/registry.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

namespace s = settings;
namespace snd = settings::sound;

platform::RegValue listValue(std::string name, std::string_view text) {
  return TextRegValue(std::move(name), ListRowData(text));
}

// Leaves the opened key in *out so the caller can read more values from it. If the key cannot be
// opened, the list is empty and *out is not open.
std::vector<platform::RegValue> valuesOf(std::string_view accountKey, const s::SettingKey& key, RegKey* out) {
  *out = s::OpenKey(key, {accountKey});
  return out->isOpen() ? platform::RegListValues(out->handle()) : std::vector<platform::RegValue>{};
}

}  // namespace

// Positions here match those of PlanSoundChoice arrays and TPlanRecord::sounds, so this order
// decides which choice goes to which setting. Only the fifth entry has its page default off.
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

// Each value name is a window's start. The end is read under that same name, so rows keep the
// order in which the values are listed.
std::vector<TimeWindow> ReadTimeWindows(std::string_view accountKey) {
  RegKey key;
  std::vector<TimeWindow> out;
  for (const platform::RegValue& v : valuesOf(accountKey, s::timelimited::key, &key))
    out.push_back({Trim(v.name), Trim(s::Read(key, s::timelimited::window, {v.name}))});
  return out;
}

bool WriteTimeWindows(std::string_view accountKey, const std::vector<TimeWindow>& windows) {
  const RegKey key = s::OpenKey(s::timelimited::key, {accountKey}, true);
  std::vector<platform::RegValue> values;
  values.reserve(windows.size());
  for (const TimeWindow& w : windows)
    values.push_back(listValue(NormalizeNumberText(w.start), NormalizeNumberText(w.end)));
  return key.replaceValues(values) == platform::ERROR_SUCCESS;
}

std::vector<DialUser> ReadDialUsers(std::string_view accountKey) {
  RegKey key;
  std::vector<DialUser> out;
  for (const platform::RegValue& v : valuesOf(accountKey, s::multiuser::key, &key))
    out.push_back({Trim(v.name), DecodeStoredPassword(s::Read(key, s::multiuser::password, {v.name}))});
  return out;
}

bool WriteDialUsers(std::string_view accountKey, const std::vector<DialUser>& users) {
  const RegKey key = s::OpenKey(s::multiuser::key, {accountKey}, true);
  std::vector<platform::RegValue> values;
  for (const DialUser& u : users) {
    const std::string user = Trim(u.user);
    // A blank user is dropped because the user is the value name. The password is encoded before
    // ListRowData sees it.
    if (!user.empty()) values.push_back(listValue(user, EncodeStoredPassword(u.password)));
  }
  return key.replaceValues(values) == platform::ERROR_SUCCESS;
}

// If any day is stored under a spelling other than the first one listed for it, the days just read
// are written straight back under the stored names. The days returned are the ones read, whatever
// that write gives.
std::array<bool, 7> ReadWeekdays(std::string_view accountKey) {
  const RegKey key = s::OpenKey(s::week::key, {accountKey});
  std::array<bool, 7> days{};
  bool otherSpelling = false;
  const auto spellings = WeekdaySpellings();
  for (std::size_t i = 0; i < days.size(); ++i) {
    days[i] = ReadWeekdayAllowed(key, static_cast<int>(i));
    // n starts at 1, so a day's first spelling never triggers the rewrite.
    for (std::size_t n = 1; n < spellings[i].size(); ++n)
      otherSpelling = otherSpelling || s::Has(key, s::week::day, {spellings[i][n]});
  }
  if (otherSpelling) WriteWeekdays(accountKey, days);
  return days;
}

bool WriteWeekdays(std::string_view accountKey, const std::array<bool, 7>& allowed) {
  const RegKey key = s::OpenKey(s::week::key, {accountKey}, true);
  if (!key.isOpen()) return false;
  // Every other value stays; the days are written under their stored names
  // only, in one change.
  const auto spellings = WeekdaySpellings();
  std::vector<platform::RegValue> values;
  // Keeps every value that is not a weekday under any spelling, compared without case, so
  // unrelated values survive the replacement.
  for (platform::RegValue& v : platform::RegListValues(key.handle())) {
    bool day = false;
    for (const auto& names : spellings)
      for (const std::string& n : names) day = day || platform::equalsNoCase(n, v.name);
    if (!day) values.push_back(std::move(v));
  }
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    // Each day is stored as 4 REG_BINARY bytes, all 0xFF when allowed and all 0x00 when not.
    const std::uint8_t fill = allowed[i] ? 0xFF : 0x00;
    values.push_back({StoredWeekdayNames()[i], platform::REG_BINARY, std::vector<std::uint8_t>(4, fill)});
  }
  return key.replaceValues(values) == platform::ERROR_SUCCESS;
}

std::array<PlanSoundChoice, kPlanSoundCount> ReadPlanSounds(std::string_view accountKey) {
  const RegKey key = s::OpenKey(snd::key, {accountKey});
  std::array<PlanSoundChoice, kPlanSoundCount> out;
  for (std::size_t i = 0; i < kPlanSoundCount; ++i) {
    const PlanSound& p = kPlanSounds[i];
    // The catalogue's defaults, as the monitor reads them.
    out[i].on = s::Read(key, *p.on);
    out[i].file = Trim(s::Read(key, *p.file));
  }
  return out;
}

bool WritePlanSounds(std::string_view accountKey, const std::array<PlanSoundChoice, kPlanSoundCount>& sounds) {
  const RegKey key = s::OpenKey(snd::key, {accountKey}, true);
  bool ok = key.isOpen();
  for (std::size_t i = 0; i < kPlanSoundCount; ++i) {
    // Each write happens before the && and is therefore always attempted. The && keeps any earlier
    // failure, including a key that did not open.
    ok = s::Write(key, *kPlanSounds[i].on, sounds[i].on) == platform::ERROR_SUCCESS && ok;
    ok = s::Write(key, *kPlanSounds[i].file, Trim(sounds[i].file)) == platform::ERROR_SUCCESS && ok;
  }
  return ok;
}

// This order is the order in which SaveFields writes the fields, and both load and save use this
// table.
const std::vector<TRecordField<TPlanRecord>>& PlanFields() {
  namespace p = s::plan;
  using P = TPlanRecord;
  static const std::vector<TRecordField<P>> f = {
      {&p::chkUnDial, &P::mayDial},
      {&p::chkAutoGetPassword, &P::autoGetPassword},
      {&p::chkNowFee, &P::connFeeLimitOn},
      {&p::chkNowtime, &P::connTimeLimitOn},
      {&p::chkdayFee, &P::dayFeeLimitOn},
      {&p::chkDaytime, &P::dayTimeLimitOn},
      {&p::chkMonthFee, &P::monthFeeLimitOn},
      {&p::chkmonthtime, &P::monthTimeLimitOn},
      {&p::chkwarning, &P::warn},
      {&p::chkHangup, &P::hangupAtLimit},
      {&p::chkDelayHangup, &P::delayedHangup},
      {&p::chksave, &P::save},
      {&p::chkIdlesse, &P::idleHangupOn},
      {&p::chkReConnect, &P::keepAliveOn},
      {&p::chkredial, &P::redialOn},
      {&p::chkMention, &P::mentionOn},
      {&p::chkTimeLimitedPlan, &P::timeLimitedPlanOn},
      {&p::edNowfee, &P::connFeeLimit},
      {&p::edNowtime, &P::connTimeLimit},
      {&p::edtodayfee, &P::dayFeeLimit},
      {&p::edtodaytime, &P::dayTimeLimit},
      {&p::edmonthfee, &P::monthFeeLimit},
      {&p::edmonthtime, &P::monthTimeLimit},
      {&p::meIdlesse, &P::idleTime},
      {&p::meIdleSpeed, &P::idleSpeed},
      {&p::meReConnect, &P::keepAliveIdleTime},
      {&p::SiteOnLine, &P::siteOnLine},
      {&p::meRedial, &P::redialCount},
      {&p::meReSec, &P::redialPause},
      {&p::meMention, &P::mentionInterval},
  };
  return f;
}

TPlanRecord LoadPlanRecord(std::string_view accountKey) {
  TPlanRecord r;
  // A blank name has no key of its own, never the root's sub-key.
  LoadFields(Trim(accountKey).empty() ? RegKey() : s::OpenKey(s::plan::key, {accountKey}), r, PlanFields());
  r.sounds = ReadPlanSounds(accountKey);
  r.weekdays = ReadWeekdays(accountKey);
  r.dialUsers = ReadDialUsers(accountKey);
  r.timeWindows = ReadTimeWindows(accountKey);
  return r;
}

TSaveStatus SavePlanRecord(std::string_view accountKey, std::string_view phoneNumber, const TPlanRecord& r,
                           const TPlanRecord* before) {
  TSaveStatus status;
  const s::Parts at = {accountKey};
  // The number-to-account row is written only for a non-blank number. Without before it is always
  // written; with before it is written only when the number is not already mapped exactly to this
  // account.
  if (!Trim(phoneNumber).empty()) {
    const RegKey isp = s::OpenKey(s::isp::key, {}, true);
    const bool held =
        s::Has(isp, s::isp::account, {phoneNumber}) && s::Read(isp, s::isp::account, {phoneNumber}) == accountKey;
    if (before == nullptr || !held)
      status.note(s::Write(isp, s::isp::account, accountKey, {phoneNumber}), isp, s::isp::key,
                  s::ValueName(s::isp::account, {phoneNumber}));
  }
  // A blank account key gives a key that is not open, so SaveFields never writes into the plan
  // root.
  const RegKey key = Trim(accountKey).empty() ? RegKey() : s::OpenKey(s::plan::key, at, true);
  SaveFields(key, r, PlanFields(), status, s::plan::key, at, before);
  // Records a list that failed under its key and the account's parts; a written list adds nothing.
  auto list = [&](bool written, const s::SettingKey& where) {
    if (!written) status.note(kListNotWritten, RegKey(), where, {}, at);
  };
  // The lists are written whole (their stored spelling may differ from what
  // was loaded).
  list(WritePlanSounds(accountKey, r.sounds), s::sound::key);
  list(WriteWeekdays(accountKey, r.weekdays), s::week::key);
  list(WriteDialUsers(accountKey, r.dialUsers), s::multiuser::key);
  list(WriteTimeWindows(accountKey, r.timeWindows), s::timelimited::key);
  return status;
}

}  // namespace tarrivo::core
