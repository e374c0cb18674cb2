// The tariff record of one account: its reader and its writer, driven by one
// table per key.

#include "core/accounts/tariffrecord.h"

#include <algorithm>

#include "core/text/pub.h"
#include "platform/registry.h"

namespace tarrivo::core {

namespace {

namespace st = settings;
using R = TTariffRecord;
using Fields = std::vector<TRecordField<R>>;

// Table order is write order.
const Fields& phoneFields() {
  namespace ph = st::phone;
  // Each entry pairs a setting of the Phone key with the record member it fills. LoadFields and
  // SaveFields take the table to move every member to and from its setting. The table is built
  // once, on first use, and shared by every load and save.
  static const Fields f = {
      {&ph::Mephone, &R::phoneRate},          {&ph::Mefirstphone, &R::firstPhoneRate},
      {&ph::Mept1, &R::phoneThreshold1},      {&ph::Mept2, &R::phoneThreshold2},
      {&ph::MepRate, &R::phoneDiscount},      {&ph::Meprt0, &R::phoneDiscountStart},
      {&ph::meprt1, &R::phoneDiscountEnd},    {&ph::Counter, &R::phoneUnitCount},
      {&ph::cbphour, &R::phoneUnitKind},      {&ph::CHHoliday, &R::phoneHoliday},
      {&ph::ChkFirstphone, &R::firstPhoneOn}, {&ph::TurnTimesTag, &R::countByCalls},
      {&ph::chkfreephone, &R::freePhone},     {&ph::mePlimited, &R::phoneQuota},
      {&ph::chkPlimited, &R::phoneQuotaOn},
  };
  return f;
}

// The same pairing for the Internet key's values, read and written the same way as the Phone
// table.
const Fields& netFields() {
  namespace net = st::internet;
  static const Fields f = {
      {&net::Menet, &R::netRate},          {&net::Mefirstnet, &R::firstNetRate},
      {&net::Ment, &R::netThreshold},      {&net::Men1, &R::netRate2},
      {&net::MeNRate, &R::netDiscount},    {&net::Menrt0, &R::netDiscountStart},
      {&net::menrt1, &R::netDiscountEnd},  {&net::MeNightYuan, &R::nightFee},
      {&net::Menight0, &R::nightStart},    {&net::menight1, &R::nightEnd},
      {&net::enCounter, &R::netUnitCount}, {&net::cbihour, &R::netUnitKind},
      {&net::chkFirstnet, &R::firstNetOn}, {&net::ChHoliday, &R::netHoliday},
      {&net::chkfreeNet, &R::freeNet},     {&net::chknetover, &R::netOverTimeOn},
      {&net::chknight, &R::nightOn},
  };
  return f;
}

// The Month key's fields are split into a head table and a tail table. This lets the three package
// rows, handled through kPackages, come between them in both load and save order.
const Fields& monthHeadFields() {
  namespace mon = st::month;
  static const Fields f = {
      {&mon::chkmonthLow, &R::minimumOn},     {&mon::meMinuteLow, &R::minimumMinutes},
      {&mon::chkmonth, &R::monthPackageOn},   {&mon::chkPhoneMonth, &R::packageIncludesPhone},
      {&mon::chkbagsover, &R::beyondPackage},
  };
  return f;
}

const Fields& monthTailFields() {
  namespace mon = st::month;
  static const Fields f = {
      {&mon::Month_calc_Sec, &R::countBySeconds},
      {&mon::meBigMonth, &R::cap},
      {&mon::chkbigmonth, &R::capOn},
  };
  return f;
}

// The three settings behind one package row: its fee text, its hours text and its switch.
struct PackageValues {
  const st::MoneyTextSetting* fee;
  const st::IntTextSetting* hours;
  const st::BooleanSetting* on;
};
// Row i of TTariffRecord::packages maps to kPackages[i]. The array length is kMaxPackageRows, so
// at most three package rows are ever read or written.
constexpr PackageValues kPackages[kMaxPackageRows] = {
    {&st::month::meMonth, &st::month::meHour, &st::month::chkMonthPack1},
    {&st::month::meMonth1, &st::month::meHour1, &st::month::chkMonthPack2},
    {&st::month::memonth2, &st::month::meHour2, &st::month::chkMonthPack3},
};

// An account's sub-key; never one below the root when the name is blank.
RegKey openKey(const st::SettingKey& key, std::string_view account, bool create = false) {
  // Trim makes an all-blank name count as blank too. The caller then gets an unopened RegKey
  // instead of the parent key itself.
  if (Trim(account).empty()) return RegKey();
  return st::OpenKey(key, {account}, create);
}

// "a,b,c" split at every comma.
std::vector<std::string> splitCommas(std::string_view text) {
  // Empty text still gives one empty part, and a trailing comma adds an empty last part: "1,2,"
  // gives "1", "2" and "".
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    parts.emplace_back(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) return parts;
    from = comma + 1;
  }
}

// An unopened key (absent key or blank account) gives no windows. Otherwise the rows come in the
// order RegListValues lists the values.
std::vector<TDiscountRow> loadWindows(const st::SettingKey& key, std::string_view account) {
  std::vector<TDiscountRow> rows;
  const RegKey k = openKey(key, account);
  if (!k.isOpen()) return rows;
  for (const platform::RegValue& v : platform::RegListValues(k.handle())) {
    // A value name holds end "|" percent, and its data holds the start. For example, name
    // "08:00|50" with data "07:00" gives start "07:00", end "08:00" and percent "50". A name
    // without "|" is all end, with an empty percent.
    const std::size_t bar = v.name.find('|');
    rows.push_back({k.text(v.name), bar == std::string::npos ? v.name : v.name.substr(0, bar),
                    bar == std::string::npos ? std::string() : v.name.substr(bar + 1)});
  }
  return rows;
}

std::vector<TNamedRow> loadNamedRows(const st::SettingKey& key) {
  std::vector<TNamedRow> rows;
  // The holiday and special-number keys are shared by all accounts, so no account part goes into
  // their path.
  const RegKey k = st::OpenKey(key);
  if (!k.isOpen()) return rows;
  for (const platform::RegValue& v : platform::RegListValues(k.handle())) rows.push_back({v.name, k.text(v.name)});
  return rows;
}

// Whether `k` holds exactly `values` (in any order).
bool holdsExactly(const RegKey& k, std::vector<platform::RegValue> values) {
  // A key that cannot be opened never counts as holding the values, so the caller goes on to
  // write.
  if (!k.isOpen()) return false;
  std::vector<platform::RegValue> held = platform::RegListValues(k.handle());
  // A count mismatch fails at once. Both sides are then sorted by name, so the order in the
  // registry does not matter, and each pair must match in name, type and data bytes.
  if (held.size() != values.size()) return false;
  auto byName = [](const platform::RegValue& a, const platform::RegValue& b) { return a.name < b.name; };
  std::sort(held.begin(), held.end(), byName);
  std::sort(values.begin(), values.end(), byName);
  for (std::size_t i = 0; i < held.size(); ++i)
    if (held[i].name != values[i].name || held[i].type != values[i].type || held[i].data != values[i].data)
      return false;
  return true;
}

// Replaces the values of `k` by `values`; with `unlessHeld` set, not when the
// key holds exactly them already.
void replaceList(const RegKey& k, const st::SettingKey& where, const std::vector<platform::RegValue>& values,
                 TSaveStatus& status, st::Parts keyParts = {}, bool unlessHeld = false) {
  // When the write is not skipped, the result code of replaceValues is noted with the key and its
  // path parts, so a failure can be reported against the right account.
  if (unlessHeld && holdsExactly(k, values)) return;
  status.note(k.replaceValues(values), k, where, {}, keyParts);
}

void saveWindows(const st::SettingKey& key, std::string_view account, const std::vector<TDiscountRow>& rows,
                 TSaveStatus& status, bool unlessHeld) {
  std::vector<platform::RegValue> values;
  values.reserve(rows.size());
  // Each row is the inverse of what loadWindows splits apart. The value name is end "|" percent,
  // and the start becomes the data with an explicit terminating null byte.
  for (const TDiscountRow& r : rows) values.push_back(TextRegValue(r.end + "|" + r.percent, r.start + '\0'));
  replaceList(openKey(key, account, true), key, values, status, {account}, unlessHeld);
}

void saveNamedRows(const st::SettingKey& key, const std::vector<TNamedRow>& rows, TSaveStatus& status,
                   bool unlessHeld) {
  std::vector<platform::RegValue> values;
  values.reserve(rows.size());
  for (const TNamedRow& r : rows) values.push_back(TextRegValue(r.name, r.data + '\0'));
  replaceList(st::OpenKey(key, {}, true), key, values, status, {}, unlessHeld);
}

platform::RegValue booleanValue(std::string_view name, bool on) {
  // A switch is stored as four bytes of binary data: all FF for on, all 00 for off.
  return {std::string(name), platform::REG_BINARY, std::vector<std::uint8_t>(4, on ? 0xff : 0x00)};
}

platform::RegValue dwordValue(std::string_view name, std::uint32_t n) {
  // The number is split into little-endian DWORD bytes: 5 gives 05 00 00 00, and 0x01020304 gives
  // 04 03 02 01.
  return {std::string(name),
          platform::REG_DWORD,
          {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
           static_cast<std::uint8_t>(n >> 24)}};
}

}  // namespace

TTariffRecord LoadTariffRecord(std::string_view account) {
  TTariffRecord r;
  // Keys are opened, not created: an absent key is priced with the no-key
  // values, which is what the record then holds.
  LoadFields(openKey(st::phone::key, account), r, phoneFields());
  LoadFields(openKey(st::internet::key, account), r, netFields());
  {
    namespace bal = st::balance;
    const RegKey k = openKey(bal::key, account);
    // The balance key holds three single values, read one by one rather than through a table.
    r.settleDay = st::Read(k, bal::PhoneBalance);
    r.settlePhone = st::Read(k, bal::canphone);
    r.settleIncluded = st::Read(k, bal::chkincld);
  }
  {
    const RegKey k = openKey(st::month::key, account);
    LoadFields(k, r, monthHeadFields());
    // There are always three rows, one per kPackages entry, whether or not the values exist.
    // Absent values take whatever defaults their settings give.
    for (const PackageValues& p : kPackages)
      r.packages.push_back({detail::LoadFieldText(k, *p.fee), detail::LoadFieldText(k, *p.hours), st::Read(k, *p.on)});
    LoadFields(k, r, monthTailFields());
  }
  {
    namespace flux = st::monthflux;
    const RegKey k = openKey(flux::key, account);
    r.fluxOn = st::Read(k, flux::chkFlux);
    r.fluxBaseFee = detail::LoadFieldText(k, flux::meFluxbaseFee);
    r.fluxBaseAmount = detail::LoadFieldText(k, flux::meFluxbaseBytes);
    // The stored tier count is clamped to 0..kMaxFluxRows: a count of 25 reads ten rows, and a
    // negative one reads none. Each row is the meFlux value with its index as the name part.
    const int rows = std::clamp(st::Read(k, flux::overBytes), 0, kMaxFluxRows);
    for (int i = 0; i < rows; ++i) {
      const std::string text = st::Read(k, flux::meFlux, {std::to_string(i)});
      // An empty row is kept as a gap so that later rows keep their index. saveFlux then writes
      // the same count and an empty text back.
      if (text.empty()) {
        r.fluxTiers.emplace_back().gap = true;
        continue;
      }
      const std::vector<std::string> parts = splitCommas(text);
      // Missing parts become empty texts, and parts after the fourth are dropped. For example,
      // "1,0,100" fills on, from and to, and leaves price empty.
      auto part = [&parts](std::size_t n) { return n < parts.size() ? parts[n] : std::string(); };
      r.fluxTiers.push_back({part(0), part(1), part(2), part(3)});
    }
  }
  // The windows are per account. The holiday and special-number lists are read from their shared
  // keys whatever the account is.
  r.netWindows = loadWindows(st::agionet::key, account);
  r.phoneWindows = loadWindows(st::agiophone::key, account);
  r.specialDials = loadNamedRows(st::specdial::key);
  r.holidays = loadNamedRows(st::holiday::key);
  return r;
}

namespace {

// Whether the ISP row of `phoneNumber` already maps it to `account`.
bool ispRowHolds(const RegKey& isp, std::string_view phoneNumber, std::string_view account) {
  // Has is checked first, so an absent row is never taken as holding the account, even if reading
  // it would yield a default equal to the account name.
  return st::Has(isp, st::isp::account, {phoneNumber}) && st::Read(isp, st::isp::account, {phoneNumber}) == account;
}

// Each of the three balance values is skipped only when it is unchanged from before and already
// present in the key.
void saveBalance(std::string_view account, const TTariffRecord& r, const TSettleDayEdit& dayEdit,
                 const TTariffRecord* before, TSaveStatus& status) {
  namespace bal = st::balance;
  const st::Parts at = {account};
  const RegKey k = openKey(bal::key, account, true);
  auto note = [&](LONG rc, const st::Setting& s) { status.note(rc, k, bal::key, s.name, at); };
  // A value is kept only when a before record exists, the member equals it, and the value is
  // present in the store. Without before, everything is written.
  auto kept = [&](auto member, const st::Setting& s) {
    return before != nullptr && r.*member == before->*member && st::Has(k, s);
  };
  if (!kept(&TTariffRecord::settleDay, bal::PhoneBalance)) {
    // The month count is reset only when restart is set and the new day differs from the stored
    // one. This check comes before the day itself is written, because afterwards the comparison
    // would see the new day.
    if (dayEdit.restart && r.settleDay != st::Read(k, bal::PhoneBalance))
      note(st::Write(k, bal::lastmonth, 0), bal::lastmonth);
    note(st::Write(k, bal::PhoneBalance, r.settleDay), bal::PhoneBalance);
    // The comparison is against dayEdit.loadedDay, not the stored day. Changing the day and
    // changing it back to the shown day therefore leaves phoneDone alone.
    if (r.settleDay != dayEdit.loadedDay) note(st::Write(k, bal::phoneDone, false), bal::phoneDone);
  }
  if (!kept(&TTariffRecord::settlePhone, bal::canphone))
    note(st::Write(k, bal::canphone, r.settlePhone), bal::canphone);
  if (!kept(&TTariffRecord::settleIncluded, bal::chkincld))
    note(st::Write(k, bal::chkincld, r.settleIncluded), bal::chkincld);
}

void savePackages(const RegKey& k, std::string_view account, const TTariffRecord& r, TSaveStatus& status) {
  namespace mon = st::month;
  const st::Parts at = {account};
  // Every package value is deleted first, so any rows beyond those given are left absent.
  // ERROR_FILE_NOT_FOUND (a value that was not there) is not noted. An unopened key notes
  // ERROR_INVALID_HANDLE for each value.
  for (const PackageValues& p : kPackages)
    for (const st::Setting* value : {static_cast<const st::Setting*>(p.fee), static_cast<const st::Setting*>(p.hours),
                                     static_cast<const st::Setting*>(p.on)}) {
      const LONG rc = k.isOpen() ? platform::RegDeleteValueA(k.handle(), value->name) : platform::ERROR_INVALID_HANDLE;
      if (rc != platform::ERROR_FILE_NOT_FOUND) status.note(rc, k, mon::key, value->name, at);
    }
  // Then the given rows, at most kMaxPackageRows, are written in full. Before is not consulted, so
  // package values are rewritten on every save; a record with one package leaves the second and
  // third absent.
  for (std::size_t i = 0; i < r.packages.size() && i < kMaxPackageRows; ++i) {
    const PackageValues& p = kPackages[i];
    const TPackageRow& row = r.packages[i];
    status.note(st::Write(k, *p.fee, row.fee), k, mon::key, p.fee->name, at);
    status.note(st::Write(k, *p.hours, row.hours), k, mon::key, p.hours->name, at);
    status.note(st::Write(k, *p.on, row.on), k, mon::key, p.on->name, at);
  }
}

// The whole MonthFlux key is built as one value list: switch, base fee, base amount, tier count as
// a DWORD, and one text per tier. The replacement therefore also removes rows beyond the new
// count.
void saveFlux(std::string_view account, const TTariffRecord& r, TSaveStatus& status, bool unlessHeld) {
  namespace flux = st::monthflux;
  std::vector<platform::RegValue> values;
  values.push_back(booleanValue(flux::chkFlux.name, r.fluxOn));
  values.push_back(TextRegValue(std::string(flux::meFluxbaseFee.name), r.fluxBaseFee + '\0'));
  values.push_back(TextRegValue(std::string(flux::meFluxbaseBytes.name), r.fluxBaseAmount + '\0'));
  values.push_back(dwordValue(flux::overBytes.name, static_cast<std::uint32_t>(r.fluxTiers.size())));
  for (std::size_t i = 0; i < r.fluxTiers.size(); ++i) {
    const TFluxRow& t = r.fluxTiers[i];
    // A gap is written as empty text, which LoadTariffRecord reads back as a gap. Other rows are
    // joined as on,from,to,price, for example "1,0,100,0.5".
    const std::string text = t.gap ? std::string() : t.on + "," + t.from + "," + t.to + "," + t.price;
    values.push_back(TextRegValue(st::ValueName(flux::meFlux, {std::to_string(i)}), text + '\0'));
  }
  replaceList(openKey(flux::key, account, true), flux::key, values, status, {account}, unlessHeld);
}

// Compares only the MonthFlux members; the record's operator== would compare every other member as
// well.
bool sameFlux(const TTariffRecord& a, const TTariffRecord& b) {
  return a.fluxOn == b.fluxOn && a.fluxBaseFee == b.fluxBaseFee && a.fluxBaseAmount == b.fluxBaseAmount &&
         a.fluxTiers == b.fluxTiers;
}

}  // namespace

TSaveStatus SaveTariffRecord(std::string_view account, std::string_view phoneNumber, const TTariffRecord& r,
                             const TSettleDayEdit& dayEdit, const TTariffRecord* before) {
  TSaveStatus status;
  const st::Parts at = {account};
  // The ISP list maps phone numbers to accounts; an account without a number
  // (a LAN client's) has no row there, not the key's default value.
  if (!Trim(phoneNumber).empty()) {
    const RegKey isp = st::OpenKey(st::isp::key, {}, true);
    // Without before, the row is always written. With before, it is written only when the stored
    // row does not already map this number to the account.
    if (before == nullptr || !ispRowHolds(isp, phoneNumber, account))
      status.note(st::Write(isp, st::isp::account, account, {phoneNumber}), isp, st::isp::key,
                  st::ValueName(st::isp::account, {phoneNumber}));
  }
  // The balance comes first, then the field tables, then the lists. Each step notes its failures
  // into the one status that is returned, and a failure does not stop later steps.
  saveBalance(account, r, dayEdit, before, status);
  SaveFields(openKey(st::phone::key, account, true), r, phoneFields(), status, st::phone::key, at, before);
  SaveFields(openKey(st::internet::key, account, true), r, netFields(), status, st::internet::key, at, before);
  {
    namespace mon = st::month;
    const RegKey k = openKey(mon::key, account, true);
    // Head, packages and tail share one Month key opened with create, written in the same order
    // they are loaded.
    SaveFields(k, r, monthHeadFields(), status, mon::key, at, before);
    savePackages(k, account, r, status);
    SaveFields(k, r, monthTailFields(), status, mon::key, at, before);
  }
  // A list is written whole, unless it is as it was loaded and the store
  // holds exactly it.
  auto kept = [&](auto member) { return before != nullptr && r.*member == before->*member; };
  // The flux list may be skipped only when its members are unchanged from before. Even then,
  // replaceList still writes if the stored key differs from the built list.
  saveFlux(account, r, status, before != nullptr && sameFlux(r, *before));
  // Unlike saveBalance's check, kept here ignores the store. replaceList checks the store itself
  // through holdsExactly.
  saveWindows(st::agiophone::key, account, r.phoneWindows, status, kept(&TTariffRecord::phoneWindows));
  saveWindows(st::agionet::key, account, r.netWindows, status, kept(&TTariffRecord::netWindows));
  saveNamedRows(st::holiday::key, r.holidays, status, kept(&TTariffRecord::holidays));
  saveNamedRows(st::specdial::key, r.specialDials, status, kept(&TTariffRecord::specialDials));
  return status;
}

}  // namespace tarrivo::core
