// The system options: one table for the values that are one member each.

#include "core/settings/systemoptions.h"

#include "core/settings/hotkeytext.h"
#include "core/text/pub.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

namespace r = settings::root;
using O = TSystemOptions;
using Fields = std::vector<TRecordField<O>>;

// Each pair ties a root-key setting to the member it fills. LoadSystemOptions passes this same
// table to LoadFields and SaveSystemOptions passes it to SaveFields, so an entry added here is
// both read and written. The static is built on the first call only.
const Fields& offsetFields() {
  static const Fields f = {
      {&r::cbxPhoneFlag, &O::phoneTimeSource},
      {&r::cbxNetFlag, &O::netTimeSource},
      {&r::chkPhoneStart, &O::phoneOffsetOn},
      {&r::phonestart, &O::phoneOffset},
      {&r::cbxPstart, &O::phoneOffsetUnit},
      {&r::chkNetStart, &O::netOffsetOn},
      {&r::netstart, &O::netOffset},
      {&r::cbxNstart, &O::netOffsetUnit},
      {&r::DefaultISP, &O::defaultIndex},
      {&r::DefaultDial, &O::defaultConnection},
      {&r::DefaultName, &O::defaultAccount},
      {&r::LOGdeleted, &O::readModemLogs},
      {&r::TempRecTime, &O::tempRecordSeconds},
      {&r::cbisp, &O::selectedAccount},
  };
  return f;
}

// The LAN values. Both load and save handle them after `server`, which is read and written on its
// own between this table and offsetFields.
const Fields& lanFields() {
  static const Fields f = {
      {&r::NoSrvCli, &O::noServerClient},
      {&r::LanShare, &O::lanShare},
      {&r::LanShareInterface, &O::lanShareInterface},
  };
  return f;
}

}  // namespace

// Opens the root key without creating it. The members are read in the same order SaveSystemOptions
// writes them.
TSystemOptions LoadSystemOptions() {
  TSystemOptions o;
  const RegKey root = settings::OpenKey(r::key);
  o.displayStyle = settings::Read(root, r::DispMsgStat);
  o.lineSpeedScale = settings::Read(root, r::DispSpeedMax);
  o.userMaxSpeed = settings::Read(root, r::DispSpeedUserMax);
  o.messageSeconds = settings::Read(root, r::MsgDisplayTime);
  o.saveDir = settings::Read(root, r::savedir);
  // startupFlags[i] belongs to kStartupFlags[i]. The array's size is taken from
  // kStartupFlags.size(), so both have the same length.
  for (std::size_t i = 0; i < kStartupFlags.size(); ++i) o.startupFlags[i] = settings::Read(root, *kStartupFlags[i]);
  o.hotKeysOn = settings::Read(root, r::HotKey);
  // hotKeys[i] is filled from the setting kHotKeyValues[i].
  for (std::size_t i = 0; i < kHotKeyValues.size(); ++i) o.hotKeys[i] = settings::Read(root, *kHotKeyValues[i]);
  LoadFields(root, o, offsetFields());
  o.server = settings::Read(root, r::server);
  LoadFields(root, o, lanFields());
  return o;
}

// Opens the root key and creates it if missing. Each write's return code goes into `status`
// through `note`. Example: loaded->lineSpeedScale and o.lineSpeedScale are both 100 and the store
// holds DispSpeedMax, so that value is skipped. If the store lacks DispSpeedMax, it is written
// anyway.
TSaveStatus SaveSystemOptions(const TSystemOptions& o, const TSystemOptions* loaded) {
  TSaveStatus status;
  const RegKey root = settings::OpenKey(r::key, {}, true);
  // Records one write's return code with the key and value name, so the caller sees every failed
  // value in the returned status.
  auto note = [&](LONG rc, const settings::Setting& s) { status.note(rc, root, r::key, s.name); };
  // Whether a member is to be written: always without `loaded`.
  auto changed = [&](auto O::*member, const settings::Setting& s) {
    // There are three reasons to write: no loaded copy to compare against, a value that differs
    // from it, or a value absent from the store.
    return loaded == nullptr || o.*member != loaded->*member || !settings::Has(root, s);
  };
  // The same rule as `changed`, applied to one element of an array member. Callers pass o's own
  // array as `was` when `loaded` is null; that array is never compared because the null test comes
  // first.
  auto changedAt = [&](const auto& now, const auto& was, std::size_t i, const settings::Setting& s) {
    return loaded == nullptr || now[i] != was[i] || !settings::Has(root, s);
  };
  // An empty optional is not written, so the stored value stays as it is.
  if (o.displayStyle && changed(&O::displayStyle, r::DispMsgStat))
    note(settings::Write(root, r::DispMsgStat, *o.displayStyle), r::DispMsgStat);
  if (changed(&O::lineSpeedScale, r::DispSpeedMax))
    note(settings::Write(root, r::DispSpeedMax, o.lineSpeedScale), r::DispSpeedMax);
  if (changed(&O::userMaxSpeed, r::DispSpeedUserMax))
    note(settings::Write(root, r::DispSpeedUserMax, o.userMaxSpeed), r::DispSpeedUserMax);
  if (changed(&O::messageSeconds, r::MsgDisplayTime))
    note(settings::Write(root, r::MsgDisplayTime, o.messageSeconds), r::MsgDisplayTime);
  if (o.saveDir && changed(&O::saveDir, r::savedir)) note(settings::Write(root, r::savedir, *o.saveDir), r::savedir);
  // Written on every save, unconditionally, with the language setting's no-key value.
  note(settings::Write(root, r::language, settings::NoKeyValue(r::language)), r::language);
  for (std::size_t i = 0; i < kStartupFlags.size(); ++i)
    if (changedAt(o.startupFlags, loaded ? loaded->startupFlags : o.startupFlags, i, *kStartupFlags[i]))
      note(settings::Write(root, *kStartupFlags[i], o.startupFlags[i]), *kStartupFlags[i]);
  // FirstReg is set to false on every save, with no comparison.
  note(settings::Write(root, r::FirstReg, false), r::FirstReg);
  if (changed(&O::hotKeysOn, r::HotKey)) note(settings::Write(root, r::HotKey, o.hotKeysOn), r::HotKey);
  for (std::size_t i = 0; i < kHotKeyValues.size(); ++i)
    if (changedAt(o.hotKeys, loaded ? loaded->hotKeys : o.hotKeys, i, *kHotKeyValues[i]))
      note(settings::Write(root, *kHotKeyValues[i], o.hotKeys[i]), *kHotKeyValues[i]);
  // `loaded` goes along with the table, together with the status and key name for its notes.
  SaveFields(root, o, offsetFields(), status, r::key, {}, loaded);
  if (o.server && changed(&O::server, r::server)) note(settings::Write(root, r::server, *o.server), r::server);
  SaveFields(root, o, lanFields(), status, r::key, {}, loaded);
  return status;
}

// Both values are written through the key opened, and created if missing, from x's setting. Each
// write result is noted separately.
TSaveStatus SaveWindowPosition(const TWindowPositionValues& where, int x, int y) {
  TSaveStatus status;
  const RegKey key = settings::OpenKey(*where.x->key, {}, true);
  status.note(settings::Write(key, *where.x, x), key, *where.x->key, where.x->name);
  status.note(settings::Write(key, *where.y, y), key, *where.y->key, where.y->name);
  return status;
}

namespace {

// "c:\download\", "D:": a folder of the system the settings came from; here it
// would become a folder named "c:" below the program directory.
bool windowsDrivePath(std::string_view dir) {
  // Example: "c:\download\" is true, because index 1 is ':', 'c' is a letter and index 2 is '\'.
  // "D:" is true because its size is 2. "c:abc" and "/home/x" are false.
  return dir.size() >= 2 && dir[1] == ':' && ((dir[0] >= 'a' && dir[0] <= 'z') || (dir[0] >= 'A' && dir[0] <= 'Z')) &&
         (dir.size() == 2 || dir[2] == '\\' || dir[2] == '/');
}

}  // namespace

std::string ReportSaveDir() {
  const std::string dir =
      Trim(settings::ReadOr(settings::OpenKey(settings::root::key), settings::root::savedir, platform::programDir()));
  // The stored value is trimmed first, so a value of only spaces counts as blank and falls back to
  // the program directory, as does a drive path.
  return dir.empty() || windowsDrivePath(dir) ? platform::programDir() : dir;
}

}  // namespace tarrivo::core
