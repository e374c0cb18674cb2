// Accounts: the account table from the phone book, name resolution, and the
// loaders of the plan options and the tariff of one account.

#include "core/accounts/account.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "core/accounts/planstore.h"
#include "core/accounts/tariffrecord.h"
#include "core/settings/listrows.h"
#include "core/settings/settings.h"
#include "core/settings/systemoptions.h"
#include "core/settings/weekdays.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/ras.h"
#include "platform/registry.h"

namespace tarrivo::core {

namespace {

// Each short text that is stored or compared passes through here, so the ANSI byte limits of the
// header hold: 50 bytes for account names, 100 for paths, 20 for passwords.
std::string cut(std::string_view text, std::size_t maxBytes) { return platform::truncateToAnsiBytes(text, maxBytes); }

// Index of the entry equal to `name` (without case, as list look-ups have
// always compared), or -1.
int indexOfNoCase(std::string_view name, const std::vector<std::string>& list) {
  // A linear scan. When a name is listed more than once, the lowest index wins.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (SameTextNoCase(list[i], name)) return static_cast<int>(i);
  return -1;
}

// The name from its first "[" to its end; the whole name when it has none.
std::string_view bracketedPart(std::string_view name) {
  // For example, "alice[5551234]" gives "[5551234]". "plain" has no "[" and comes back whole, so
  // FindAccountIndex then matches any entry that contains "plain" anywhere.
  const std::size_t open = name.find('[');
  return open == std::string_view::npos ? name : name.substr(open);
}

// The phone number of an account name: between the first "[" and the last
// character. Empty when the name has no "[".
std::string phoneOfAccountName(std::string_view name) {
  // For "bob[123]", open is 3 and the size is 8, so the result is substr(4, 3), which is "123".
  // The last character is dropped without checking that it is "]". Names shorter than open + 2,
  // such as "x[", give an empty text.
  const std::size_t open = name.find('[');
  if (open == std::string_view::npos || name.size() < open + 2) return {};
  return std::string(name.substr(open + 1, name.size() - open - 2));
}

// An account's key or sub-key; never the root when the name is empty.
RegKey openAccountKey(std::string_view account, const settings::SettingKey& key) {
  // A blank name yields an unopened key, so no value is read from the parent key in place of an
  // account's own.
  if (Trim(account).empty()) return RegKey();
  return settings::OpenKey(key, {account});
}

// A charging unit kind outside hours/minutes/seconds takes the default.
std::int32_t unitKind(std::int32_t kind) { return (kind >= kUnitHours && kind <= kUnitSeconds) ? kind : kUnitMinutes; }

// The stored texts as their kinds read them (settings::Read of a present key).
long double money(const std::string& text) { return MoneyFromText(text); }
// The text becomes an integer. Text that is not a number gives the setting's no-key value, not 0.
std::int32_t whole(const settings::IntTextSetting& s, const std::string& text) {
  return StrToIntDef(text, settings::NoKeyValue(s));
}
// TextToMinutesUp turns the limit text into minutes, and the result is narrowed to 32 bits.
std::int32_t minutes(const std::string& text) { return static_cast<std::int32_t>(TextToMinutesUp(text)); }
// There are two fallbacks. Unreadable text gives the setting's default text parsed as a time. If
// that is no time either, the result is 00:00.
TDateTime timeOfDay(const settings::TimeTextSetting& s, const std::string& text) {
  return TimeFromText(text, TimeFromText(s.def, 0));
}

// The windows are rebuilt from scratch. At most 21 rows are read, and rows beyond that are dropped
// silently.
void priceWindows(const std::vector<TDiscountRow>& rows, TDiscountWindows& windows) {
  // Without this reset, windows left from a previous load of a different account would survive
  // whenever the new account has fewer rows.
  windows = TDiscountWindows{};
  for (const TDiscountRow& row : rows) {
    if (windows.count >= kMaxDiscountWindows) break;
    const auto i = static_cast<std::size_t>(windows.count);
    windows.start[i] = TimeFromText(row.start, 0);
    windows.end[i] = TimeFromText(row.end, 0);
    // The number is the discount percent as typed on the tariff pages; the
    // fee code wants the percent paid. One that cannot be read is no discount.
    const int discount = StrToIntDef(Trim(row.percent), 0);
    // A typed 30 pays 70. A typed 150 is clamped to 100 and pays 0. A typed -5 is clamped to 0 and
    // pays 100. Text that cannot be read counts as 0 and pays 100.
    windows.payPercent[i] = 100 - std::clamp(discount, 0, 100);
    ++windows.count;
  }
}

// The caller sets fluxTierCount from the row count before this runs. Tier i always takes row i.
void priceFluxTiers(const std::vector<TFluxRow>& rows, TAccountTariff& tariff) {
  for (int i = 0; i < tariff.fluxTierCount && static_cast<std::size_t>(i) < rows.size(); ++i) {
    const TFluxRow& row = rows[static_cast<std::size_t>(i)];
    // A gap row keeps its slot, so later tiers stay aligned with their rows. Its four numbers stay
    // at the zeros left by the tariff reset.
    if (row.gap) continue;
    const auto t = static_cast<std::size_t>(i);
    tariff.fluxTierOn[t] = StrToExtendedDef(row.on, 0);
    tariff.fluxTierFrom[t] = StrToExtendedDef(row.from, 0);
    tariff.fluxTierTo[t] = StrToExtendedDef(row.to, 0);
    tariff.fluxTierPrice[t] = StrToExtendedDef(row.price, 0);
  }
}

// Packages are kept in ascending order of hours (the net fee tries the
// largest first and lets the smallest that still covers the month decide).
void orderPackages(TAccountTariff& t) {
  // Hours, fee and on-switch are swapped together, so each package moves as a whole.
  auto swapIfFewer = [&t](std::size_t hi, std::size_t lo) {
    if (t.packageHours[hi] < t.packageHours[lo]) {
      std::swap(t.packageHours[hi], t.packageHours[lo]);
      std::swap(t.packageFee[hi], t.packageFee[lo]);
      std::swap(t.packageOn[hi], t.packageOn[lo]);
    }
  };
  // Three compare-swaps sort three packages. {100,15,50} becomes {15,100,50}, then {15,50,100},
  // then stays. {50,100,15} is unchanged by the first swap, becomes {50,15,100}, then {15,50,100}.
  // Packages with equal hours keep their stored order.
  swapIfFewer(1, 0);
  swapIfFewer(2, 1);
  swapIfFewer(1, 0);
}

// A program row is kept when its connection is the all-connections marker, or when its phone-book
// entry builds this account's name.
void readPrograms(std::string_view account, TUserSetPlan& plan) {
  plan.programCount = 0;
  // All 51 entries are cleared first. Entries from an earlier account therefore never remain past
  // programCount.
  for (TProgramEntry& p : plan.programs) p = TProgramEntry{};
  const std::optional<std::vector<std::string>> rows = ReadListRows(settings::program::entry);
  // When there is no program list, the account has zero programs.
  if (!rows) return;
  // Each distinct connection is looked up in the phone book once per load, however many rows name
  // it.
  std::map<std::string, std::string> builtNames;  // connection name -> account name
  for (const std::string& text : *rows) {
    // Rows beyond 51 kept programs are ignored.
    if (plan.programCount >= kMaxPrograms) break;
    const ProgramRow row = SplitProgramRow(text);
    const std::string& connection = row.connection;
    bool keep = Trim(connection) == kAllConnections;
    if (!keep) {
      auto it = builtNames.find(connection);
      if (it == builtNames.end()) {
        const TAccountCredentials entry = GetEntryDialParams(connection);
        it = builtNames.emplace(connection, cut(MakeAccountName(entry.userName, entry.phoneNumber), kAccountNameMax))
                 .first;
      }
      // This is an exact, case-sensitive comparison. Both sides are cut to 50 bytes, the resolved
      // account name by ResolveAccountName.
      keep = it->second == account;
    }
    if (!keep) continue;
    TProgramEntry& p = plan.programs[static_cast<std::size_t>(plan.programCount++)];
    p.path = cut(row.program, kProgramPathMax);
    p.start = row.start;
    p.close = row.close;
  }
}

}  // namespace

// The name is not cut here, and callers cut it to 50 bytes. For example, " alice " and "555 0100 "
// give "alice[555 0100]". Both empty give "[]".
std::string MakeAccountName(std::string_view userName, std::string_view phoneNumber) {
  return Trim(userName) + "[" + Trim(phoneNumber) + "]";
}

// The two RAS calls are independent. When one fails, only its part stays empty.
TAccountCredentials GetEntryDialParams(std::string_view entryName) {
  TAccountCredentials out;
  const std::string entry = Trim(entryName);
  platform::RASENTRYA props;
  if (platform::RasGetEntryPropertiesA({}, entry, &props) == platform::RAS_SUCCESS)
    out.phoneNumber = props.szLocalPhoneNumber.substr(0, platform::RAS_MaxPhoneNumber);
  platform::RASDIALPARAMSA params;
  params.szEntryName = entry;
  bool passwordStored = false;
  // The password is copied only when RAS reports that one is stored. Otherwise it stays empty even
  // when the call succeeds.
  if (platform::RasGetEntryDialParamsA({}, &params, &passwordStored) == platform::RAS_SUCCESS) {
    out.userName = params.szUserName.substr(0, platform::UNLEN);
    if (passwordStored) out.password = params.szPassword.substr(0, platform::PWLEN);
  }
  return out;
}

// Works like GetEntryDialParams, but without the password and with a one-entry cache keyed by the
// trimmed name and the phone-book version.
TAccountCredentials GetEntryIdentity(std::string_view entryName) {
  struct Kept {
    std::mutex mutex;
    std::string entry;
    std::uint64_t version = 0;
    bool valid = false;
    TAccountCredentials identity;
  };
  // The cache is a function-level static shared by all threads, and its mutex guards every read
  // and write of it.
  static Kept kept;
  const std::string entry = Trim(entryName);
  // Taken before the entry is read: a change while it is read gives the
  // next call another number.
  const std::uint64_t version = platform::RasEntriesVersion();
  {
    std::lock_guard lock(kept.mutex);
    // A hit needs the same entry and an unchanged phone-book version. A different entry replaces
    // the single cached one on the next store.
    if (kept.valid && kept.version == version && kept.entry == entry) return kept.identity;
  }
  TAccountCredentials out;
  platform::RASENTRYA props;
  if (platform::RasGetEntryPropertiesA({}, entry, &props) == platform::RAS_SUCCESS)
    out.phoneNumber = props.szLocalPhoneNumber.substr(0, platform::RAS_MaxPhoneNumber);
  std::string user;
  if (platform::RasGetEntryUserName({}, entry, &user) == platform::RAS_SUCCESS)
    out.userName = user.substr(0, platform::UNLEN);
  // The RAS reads happen outside the lock. When two threads miss at the same time, both read the
  // phone book and the later store wins.
  std::lock_guard lock(kept.mutex);
  kept.entry = entry;
  kept.version = version;
  kept.valid = true;
  kept.identity = out;
  return out;
}

// The output lists are cleared first, so the -2 return also leaves them empty.
int EnumDialAccounts(TAccountList& accounts, std::vector<std::string>& accountNames,
                     std::vector<std::string>& connectionNames, bool showMessage, bool requireEntries,
                     std::string_view caption, std::string_view message, const TEmptyPhonebookPrompt& prompt) {
  accountNames.clear();
  connectionNames.clear();

  // The table has room for 31 phone-book entries; the rest of its slots are
  // for the PPPoE and LAN accounts appended by the caller.
  constexpr platform::DWORD kEntryRoom = 31;
  std::vector<platform::RASENTRYNAMEA> entries;
  // There is room for 31 entries of the RAS name record size.
  platform::DWORD bytes = kEntryRoom * platform::RASENTRYNAMEA::kSize;
  platform::DWORD count = 0;
  platform::DWORD rc = platform::RasEnumEntriesA({}, &entries, &bytes, &count);
  // The second call uses the byte count the first one left in `bytes`. Its result is then cut back
  // to the first 31 entries.
  if (rc == platform::ERROR_BUFFER_TOO_SMALL) {
    // More entries than room: keep the first ones rather than none.
    entries.clear();
    rc = platform::RasEnumEntriesA({}, &entries, &bytes, &count);
    if (entries.size() > kEntryRoom) entries.resize(kEntryRoom);
  }
  // A failed enumeration is treated like an empty phone book.
  if (rc != platform::RAS_SUCCESS) entries.clear();

  // The wizard starts only when both callbacks are set, showMessage is on and the user answers OK.
  // Either way the table is not touched.
  if (requireEntries && entries.empty()) {
    if (showMessage && prompt.askOkCancel && prompt.askOkCancel(std::string(caption), std::string(message)) &&
        prompt.startNewConnectionWizard)
      prompt.startNewConnectionWizard();
    return -2;
  }

  // Connection i, slot i and accountNames[i] all describe the same phone-book entry.
  for (const platform::RASENTRYNAMEA& e : entries) connectionNames.push_back(e.szEntryName);
  if (entries.empty()) {
    // -1 marks an empty phone book when entries are not required. The return value is still 0.
    accounts.count = -1;
    return 0;
  }

  // Only slots 0 to count-1 are written. The carry totals, traffic, lastEnd and record counts of
  // those slots are not reset here.
  accounts.count = static_cast<std::int32_t>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TAccountCredentials c = GetEntryDialParams(entries[i].szEntryName);
    // The name is cut to 50 bytes, the same cut ResolveAccountName applies, so names compared
    // later line up.
    const std::string name = cut(MakeAccountName(c.userName, c.phoneNumber), kAccountNameMax);
    TAccountSlot& slot = accounts.slot[i];
    slot.accountName = name;
    slot.phoneNumber = cut(c.phoneNumber, kAccountPhoneMax);
    slot.userName = cut(c.userName, kAccountUserMax);
    slot.password = cut(c.password, kAccountPasswordMax);
    slot.monthPhoneFee = 0;
    slot.monthNetFee = 0;
    slot.monthPhoneMinutes = 0;
    slot.monthNetSeconds = 0;
    slot.monthOnlineSeconds = 0;
    slot.monthTotalFee = 0;
    accountNames.push_back(name);
  }
  return 0;
}

std::string GetDefaultAccount() {
  return settings::Read(settings::OpenKey(settings::root::key), settings::root::DefaultName);
}

namespace {

// An offset is read only while its switch is on, and is 0 otherwise. Text that is not a number
// gives the no-key value of phonestart or netstart.
TStartOffsets startOffsetsOf(const TSystemOptions& o) {
  namespace r = settings::root;
  TStartOffsets out;
  out.phoneOn = o.phoneOffsetOn;
  out.netOn = o.netOffsetOn;
  out.phoneSeconds = o.phoneOffsetOn ? StrToIntDef(o.phoneOffset, settings::NoKeyValue(r::phonestart)) : 0;
  out.netSeconds = o.netOffsetOn ? StrToIntDef(o.netOffset, settings::NoKeyValue(r::netstart)) : 0;
  out.phoneTimeSource = o.phoneTimeSource;
  out.netTimeSource = o.netTimeSource;
  out.phoneUnit = o.phoneOffsetUnit;
  out.netUnit = o.netOffsetUnit;
  return out;
}

}  // namespace

// The system options are loaded again on every call, and nothing is cached.
TStartOffsets ReadStartOffsets() { return startOffsetsOf(LoadSystemOptions()); }

// The first step is an exact match without case. The second step is case-sensitive and matches on
// a substring.
int FindAccountIndex(std::string_view name, const std::vector<std::string>& list) {
  const int exact = indexOfNoCase(name, list);
  if (exact >= 0) return exact;
  const std::string_view part = bracketedPart(name);
  // The part is empty only for an empty name, which matches nothing.
  if (part.empty()) return -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].find(part) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// The steps run in this order: default account, own key, bracketed match in the list, then the ISP
// value for the phone number.
std::string ResolveAccountName(std::string_view name, const std::vector<std::string>* accountNames) {
  std::string resolved = name.empty() ? GetDefaultAccount() : std::string(name);
  // A blank name never counts as having a key.
  const bool ownKey = !Trim(resolved).empty() && settings::OpenKey(settings::account::key, {resolved}).isOpen();
  if (!ownKey) {
    bool found = false;
    // A name that is listed as it stands, but has no key, skips the list step and goes straight to
    // the ISP look-up.
    if (accountNames && indexOfNoCase(resolved, *accountNames) < 0) {
      // Not listed as it is: the entry with the same "[phone]" part.
      const int i = FindAccountIndex(resolved, *accountNames);
      if (i >= 0) {
        resolved = (*accountNames)[static_cast<std::size_t>(i)];
        found = true;
      }
    }
    if (!found) {
      const std::string phone = phoneOfAccountName(resolved);
      if (!phone.empty()) {
        const RegKey isp = settings::OpenKey(settings::isp::key, {}, true);
        const std::string byPhone = settings::Read(isp, settings::isp::account, {phone});
        // An empty ISP value leaves the name unchanged.
        if (!byPhone.empty()) resolved = byPhone;
      }
    }
  }
  return cut(resolved, kAccountNameMax);
}

// Every field starts from its default. The name is resolved without a list, so no bracketed
// matching is done.
void LoadUserSetPlan(std::string_view name, TUserSetPlan& plan, const std::vector<std::string>& weekdayNames) {
  plan = TUserSetPlan{};
  plan.accountName = ResolveAccountName(name, nullptr);
  const std::string& account = plan.accountName;

  // The options are read once here and reused for the start offsets below.
  const TSystemOptions options = LoadSystemOptions();
  plan.readModemLogs = options.readModemLogs;
  plan.saveDir = cut(ReportSaveDir(), kSaveDirMax);
  plan.messageDisplayTime = options.messageSeconds;
  plan.tempRecordInterval = options.tempRecordSeconds;

  {
    // Today's value under the stored name or any language's, the running
    // language's names last.
    const RegKey week = openAccountKey(account, settings::week::key);
    // DayOfWeek counts Sunday as 1, so subtracting 1 gives an index from 0 to 6 into the
    // Sunday-first names.
    const int today = DayOfWeek(Today()) - 1;  // 0 = Sunday
    std::vector<std::string> names;
    if (today >= 0 && today < 7) names = WeekdaySpellings()[static_cast<std::size_t>(today)];
    if (weekdayNames.size() >= 7) names.push_back(WeekdayEntry(weekdayNames));
    // When today has no stored value under any spelling, the setting's no-key value decides.
    plan.mayDialToday = settings::NoKeyValue(settings::week::day);
    // The first spelling stored under the Week key decides, so the running language's name counts
    // only when no other spelling is stored.
    for (const std::string& n : names)
      if (settings::Has(week, settings::week::day, {n})) {
        plan.mayDialToday = settings::Read(week, settings::week::day, {n});
        break;
      }
  }

  {
    namespace p = settings::plan;
    const TPlanRecord r = LoadPlanRecord(account);
    plan.siteOnLine = cut(r.siteOnLine, kSiteOnLineMax);
    plan.mayDial = r.mayDial;
    plan.timeLimitedPlanOn = r.timeLimitedPlanOn;
    plan.redialOn = r.redialOn;
    // Text that is not a number falls back to each setting's no-key value.
    plan.redialCount = whole(p::meRedial, r.redialCount);
    plan.redialPause = whole(p::meReSec, r.redialPause);
    plan.idleHangupOn = r.idleHangupOn;
    plan.idleTime = whole(p::meIdlesse, r.idleTime);
    plan.idleSpeed = whole(p::meIdleSpeed, r.idleSpeed);
    plan.keepAliveIdleTime = whole(p::meReConnect, r.keepAliveIdleTime);
    plan.keepAliveOn = r.keepAliveOn;
    plan.connFeeLimitOn = r.connFeeLimitOn;
    plan.connFeeLimit = money(r.connFeeLimit);
    plan.connTimeLimitOn = r.connTimeLimitOn;
    plan.connTimeLimit = minutes(r.connTimeLimit);
    plan.dayFeeLimitOn = r.dayFeeLimitOn;
    plan.dayFeeLimit = money(r.dayFeeLimit);
    plan.dayTimeLimitOn = r.dayTimeLimitOn;
    plan.dayTimeLimit = minutes(r.dayTimeLimit);
    plan.monthFeeLimitOn = r.monthFeeLimitOn;
    plan.monthFeeLimit = money(r.monthFeeLimit);
    plan.monthTimeLimitOn = r.monthTimeLimitOn;
    plan.monthTimeLimit = minutes(r.monthTimeLimit);
    plan.warn = r.warn;
    plan.delayedHangup = r.delayedHangup;
    plan.hangupAtLimit = r.hangupAtLimit;
    plan.save = r.save;
    plan.autoGetPassword = r.autoGetPassword;
    plan.mentionOn = r.mentionOn;
    plan.mentionInterval = whole(p::meMention, r.mentionInterval);
    // Not on the plan pages: read on its own.
    plan.downloadOn = settings::Read(openAccountKey(account, p::key), p::chkDownload);
  }

  {
    // The mail settings live under one shared key, not under the account, so every account loads
    // the same values.
    const RegKey m = settings::OpenKey(settings::mailcheck::key);
    plan.mailAutoCheck = settings::Read(m, settings::mailcheck::autocheck);
    plan.deleteRubbishMail = settings::Read(m, settings::mailcheck::DeleteRubbish);
    plan.getMailAddress = settings::Read(m, settings::mailcheck::GetMailAddress);
    plan.checkDeliver = settings::Read(m, settings::mailcheck::checkDeliver);
    plan.checkNoMessage = settings::Read(m, settings::mailcheck::checkNoMsg);
    plan.checkSummary = settings::Read(m, settings::mailcheck::CheckSummary);
    plan.mailCheckInterval = settings::Read(m, settings::mailcheck::checkTime);
    // The mail settings page stores the surplus-mail switch and count as
    // ClearMoreRub / ClearMoreRubNum; older stores used CleanMoreRub(Num).
    namespace mail = settings::mailcheck;
    // The Clear names win whenever they exist, and the Clean names are read only when they are
    // absent.
    const auto& rubSwitch = settings::Has(m, mail::ClearMoreRub) ? mail::ClearMoreRub : mail::CleanMoreRub;
    const auto& rubCount = settings::Has(m, mail::ClearMoreRubNum) ? mail::ClearMoreRubNum : mail::CleanMoreRubNum;
    plan.cleanSurplusMailOn = settings::Read(m, rubSwitch);
    plan.surplusMailCount = settings::Read(m, rubCount);
    plan.mailProgram = settings::Read(m, settings::mailcheck::MailProg);
  }

  const TStartOffsets offsets = startOffsetsOf(options);
  plan.phoneOffsetOn = offsets.phoneOn;
  plan.netOffsetOn = offsets.netOn;
  plan.phoneStartOffset = offsets.phoneSeconds;
  plan.netStartOffset = offsets.netSeconds;
  plan.phoneTimeSource = offsets.phoneTimeSource;
  plan.netTimeSource = offsets.netTimeSource;
  plan.phoneOffsetUnit = offsets.phoneUnit;
  plan.netOffsetUnit = offsets.netUnit;

  // The programs are read last and compared against the already resolved, cut account name.
  readPrograms(account, plan);
}

// Resolution uses the account list, so an account without a key can borrow a listed account's
// settings through the matching "[phone]" part.
void LoadAccountTariff(std::string_view name, TAccountTariff& tariff, const std::vector<std::string>& accountNames) {
  tariff = TAccountTariff{};
  tariff.accountName = ResolveAccountName(name, &accountNames);
  const TTariffRecord r = LoadTariffRecord(tariff.accountName);

  {
    namespace ph = settings::phone;
    tariff.firstPeriodRate = money(r.firstPhoneRate);
    tariff.phoneRate = money(r.phoneRate);
    // A stored discount of 30 gives a pay percent of 70.
    tariff.phonePayPercent = 100 - whole(ph::MepRate, r.phoneDiscount);
    tariff.phoneDiscountStart = timeOfDay(ph::Meprt0, r.phoneDiscountStart);
    tariff.phoneDiscountEnd = timeOfDay(ph::meprt1, r.phoneDiscountEnd);
    tariff.phoneUnitCount = whole(ph::Counter, r.phoneUnitCount);
    tariff.phoneUnitKind = unitKind(r.phoneUnitKind);
    // The threshold is stored in hours and kept in minutes, so 15 becomes 900. That matches the
    // default of 900.
    tariff.phoneThreshold1 = whole(ph::Mept1, r.phoneThreshold1) * 60;
    tariff.phoneThreshold2 = whole(ph::Mept2, r.phoneThreshold2) * 60;
    tariff.firstPeriodOn = r.firstPhoneOn;
    tariff.phoneHoliday = r.phoneHoliday;
    tariff.countByCalls = r.countByCalls;
    tariff.freePhone = r.freePhone;
    tariff.phoneQuotaOn = r.phoneQuotaOn;
    tariff.phoneQuota = money(r.phoneQuota);
  }

  {
    namespace net = settings::internet;
    tariff.netRate = money(r.netRate);
    tariff.netFirstPeriodRate = money(r.firstNetRate);
    tariff.netRate2 = money(r.netRate2);
    tariff.netPayPercent = 100 - whole(net::MeNRate, r.netDiscount);
    tariff.netDiscountStart = timeOfDay(net::Menrt0, r.netDiscountStart);
    tariff.netDiscountEnd = timeOfDay(net::menrt1, r.netDiscountEnd);
    tariff.nightStart = timeOfDay(net::Menight0, r.nightStart);
    tariff.nightEnd = timeOfDay(net::menight1, r.nightEnd);
    tariff.netUnitCount = whole(net::enCounter, r.netUnitCount);
    tariff.netUnitKind = unitKind(r.netUnitKind);
    // A stored 60 hours gives 3600 minutes.
    tariff.netThreshold = whole(net::Ment, r.netThreshold) * 60;
    tariff.netHoliday = r.netHoliday;
    tariff.netOverTimeOn = r.netOverTimeOn;
    tariff.netFirstPeriodOn = r.firstNetOn;
    tariff.freeNet = r.freeNet;
    tariff.nightOn = r.nightOn;
    tariff.nightFee = money(r.nightFee);
  }

  {
    namespace mon = settings::month;
    tariff.minimumOn = r.minimumOn;
    tariff.monthPackageOn = r.monthPackageOn;
    tariff.packageIncludesPhone = r.packageIncludesPhone;
    tariff.capOn = r.capOn;
    tariff.countBySeconds = r.countBySeconds;
    tariff.minimumMinutes = whole(mon::meMinuteLow, r.minimumMinutes);
    const settings::IntTextSetting* hours[3] = {&mon::meHour, &mon::meHour1, &mon::meHour2};
    // Packages missing from the record keep their default fee and hours, with the switch off.
    for (std::size_t i = 0; i < 3 && i < r.packages.size(); ++i) {
      tariff.packageOn[i] = r.packages[i].on;
      tariff.packageFee[i] = money(r.packages[i].fee);
      tariff.packageHours[i] = whole(*hours[i], r.packages[i].hours);
    }
    // The packages are sorted only after all three are read, so the on-switches stay paired with
    // their packages.
    orderPackages(tariff);
  }

  {
    namespace flux = settings::monthflux;
    tariff.fluxOn = r.fluxOn;
    // The base fee is the one amount read without normalising the text.
    tariff.fluxBaseFee = StrToExtendedDef(r.fluxBaseFee, settings::NoKeyValue(flux::meFluxbaseFee));
    tariff.fluxBaseAmount = whole(flux::meFluxbaseBytes, r.fluxBaseAmount);
    // The tier count comes from the number of rows, gap rows included.
    tariff.fluxTierCount = static_cast<std::int32_t>(r.fluxTiers.size());
    priceFluxTiers(r.fluxTiers, tariff);
  }

  priceWindows(r.netWindows, tariff.netWindows);
  priceWindows(r.phoneWindows, tariff.phoneWindows);
}

// The name is built from the identity, so no password is read. It is not cut to 50 bytes.
std::string AccountKeyOf(std::string_view connectionName, const TPseudoAccounts& enterNet,
                         const TPseudoAccounts& localNet) {
  const TAccountCredentials c = GetAccountIdentity(connectionName, enterNet, localNet);
  return MakeAccountName(c.userName, c.phoneNumber);
}

namespace {

// The credentials of a connection; `withPassword` false leaves the password
// empty and reads none.
TAccountCredentials credentialsOf(std::string_view connectionName, const TPseudoAccounts& enterNet,
                                  const TPseudoAccounts& localNet, bool withPassword) {
  // The first branch is a name containing "[@EnterNet]", which goes to the PPPoE list. Otherwise a
  // LAN-list match is tried, and then the phone book.
  TAccountCredentials out;
  // Pseudo-accounts never expose a real password, only this placeholder or nothing.
  const std::string hidden = withPassword ? std::string(kHiddenPassword) : std::string();
  if (connectionName.find(kEnterNetSuffix) == std::string_view::npos) {
    if (localNet.present) {
      const int i = indexOfNoCase(connectionName, localNet.connectionNames);
      // The check guards against the two parallel lists having different lengths.
      if (i >= 0 && static_cast<std::size_t>(i) < localNet.accountNames.size()) {
        out.userName = localNet.accountNames[static_cast<std::size_t>(i)];
        out.password = hidden;
        return out;
      }
    }
    // With a password, the uncached phone-book read is used. Without one, the cached identity is
    // used.
    return withPassword ? GetEntryDialParams(connectionName) : GetEntryIdentity(connectionName);
  }
  // When the PPPoE client is absent, the user name, password and phone number are all empty.
  if (!enterNet.present) return out;
  const int i = indexOfNoCase(connectionName, enterNet.connectionNames);
  if (i < 0 || static_cast<std::size_t>(i) >= enterNet.accountNames.size()) return out;
  std::string user = enterNet.accountNames[static_cast<std::size_t>(i)];
  // Every occurrence of the suffix is removed, so "joe[@EnterNet]" becomes "joe". With the phone
  // "@EnterNet", MakeAccountName rebuilds "joe[@EnterNet]".
  for (std::size_t at; (at = user.find(kEnterNetSuffix)) != std::string::npos;) user.erase(at, kEnterNetSuffix.size());
  out.userName = std::move(user);
  out.phoneNumber = std::string(kEnterNetPhone);
  out.password = hidden;
  return out;
}

}  // namespace

// This path returns the real password for phone-book entries and the placeholder for
// pseudo-accounts.
TAccountCredentials GetAccountCredentials(std::string_view connectionName, const TPseudoAccounts& enterNet,
                                          const TPseudoAccounts& localNet) {
  return credentialsOf(connectionName, enterNet, localNet, true);
}

// This path leaves the password empty and never asks RAS for it.
TAccountCredentials GetAccountIdentity(std::string_view connectionName, const TPseudoAccounts& enterNet,
                                       const TPseudoAccounts& localNet) {
  return credentialsOf(connectionName, enterNet, localNet, false);
}

}  // namespace tarrivo::core
