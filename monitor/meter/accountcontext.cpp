/*
 * Holds the account state of the metering core and answers from it. SetListing fills the table and
 * names, Load picks the metered account and its plan, and TakeTotals refreshes the running totals
 * after each read. MeteredIndex ties MeteredKey to a slot of Table, and RemainingWith reads that
 * slot with AccountDay and Plan to work out what is left of each limit. The metered account's slot
 * is meaningful only once SetListing has run and Load has set MeteredKey.
 */
#include "monitor/meter/accountcontext.h"

#include <algorithm>

#include "core/pricing/phonefee.h"

namespace tarrivo::monitor {

AccountContext::AccountContext() : WeekdayNames(core::DefaultWeekdayNames()) {}

// A linear search of AccountNames; only the first equal entry counts, so a duplicate account name
// always resolves to its earliest slot.
int AccountContext::MeteredIndex() const {
  const auto it = std::find(AccountNames.begin(), AccountNames.end(), MeteredKey);
  if (it == AccountNames.end()) return -1;
  return static_cast<int>(it - AccountNames.begin());
}

std::string AccountContext::AccountKeyOf(const std::string& connectionName) const {
  return core::AccountKeyOf(connectionName, EnterNetAccounts, LocalNetAccounts);
}

PlanRemaining AccountContext::RemainingWith(long double phone, long double net, long long phoneSeconds,
                                            long long chargedNetSeconds) const {
  // An unlisted metered account falls back to slot 0 instead of indexing with -1, so the figures
  // come from the first account.
  const int index = MeteredIndex() < 0 ? 0 : MeteredIndex();
  const auto i = static_cast<std::size_t>(index);
  const AccountDayTotals& day = AccountDay[i];
  // Carried seconds count only in whole minutes. For example, 100 phone minutes plus 150 carried
  // seconds gives 102, and the leftover 30 s are dropped.
  const long long monthMinutes =
      static_cast<long long>(Table.slot[i].monthPhoneMinutes) + Table.slot[i].carrySeconds / 60;
  PlanRemaining r;
  r.connFee = Plan.connFeeLimit - phone - net;
  r.connSeconds = Plan.connTimeLimit * 60LL - phoneSeconds;
  r.dayFee = Plan.dayFeeLimit - day.fee - phone - net;
  // Day time is worked in seconds. A 120-minute limit with 3000 s already used today and a 600 s
  // call leaves 7200 - 3000 - 600 = 3600 s.
  r.daySeconds = Plan.dayTimeLimit * 60LL - day.seconds - phoneSeconds;
  r.monthFee = Plan.monthFeeLimit - (Table.slot[i].monthPhoneFee + Table.slot[i].monthNetFee + Table.slot[i].carryFee) -
               phone - net;
  r.monthSeconds = (Plan.monthTimeLimit - monthMinutes) * 60 - phoneSeconds;
  // The largest hours among the three packages that are on. With none on, packageHours stays 0 and
  // packageSeconds comes out as minus the used seconds.
  for (int p = 0; p < 3; ++p)
    if (Tariff.packageOn[static_cast<std::size_t>(p)])
      r.packageHours = std::max<long long>(r.packageHours, Tariff.packageHours[static_cast<std::size_t>(p)]);
  // Used is what the package counts: the network seconds of the account's
  // billing period (with the time before metering) and those the running
  // connection is charged so far; left is the package less that, so the
  // two always add up to the package.
  r.packageUsedSeconds = Table.slot[i].monthNetSeconds + Table.slot[i].carrySeconds + chargedNetSeconds;
  r.packageSeconds = r.packageHours * 3600 - r.packageUsedSeconds;
  return r;
}

int AccountContext::CurrentConnectionIndex() const {
  const auto it = std::find(ConnectionNames.begin(), ConnectionNames.end(), CurrentConnection);
  if (it == ConnectionNames.end()) return -1;
  return static_cast<int>(it - ConnectionNames.begin());
}

void AccountContext::SetListing(core::TAccountList table, std::vector<std::string> accountNames,
                                std::vector<std::string> connectionNames, core::TPseudoAccounts enterNet,
                                core::TPseudoAccounts localNet) {
  // The whole listing is replaced together, so the table slots and both name lists stay in the
  // same order.
  Table = std::move(table);
  AccountNames = std::move(accountNames);
  ConnectionNames = std::move(connectionNames);
  EnterNetAccounts = std::move(enterNet);
  LocalNetAccounts = std::move(localNet);
}

void AccountContext::Load(const std::string& key) {
  // The key is stored before the plan and tariff loads, so MeteredIndex already finds the new
  // account. The tariff is loaded with the current AccountNames.
  MeteredKey = key;
  core::LoadUserSetPlan(key, Plan, WeekdayNames);
  core::LoadAccountTariff(key, Tariff, AccountNames);
}

void AccountContext::LoadSpecialLists(const std::string& monthMarker, const std::string& dayMarker) {
  // Both lists start empty, so they hold only what this load supplies.
  Specials.clear();
  Holidays.clear();
  core::LoadSpecialLists(Holidays, Specials, monthMarker, dayMarker);
}

void AccountContext::TakeTotals(const core::TAccountList& read, const AccountDays& day, const SuiteTotals& suite,
                                std::shared_ptr<const core::ForecastResult> forecast) {
  // Table.count sets how many slots are copied, not read.count. It is clamped to the array size,
  // so a bad count cannot run past the slots.
  const int count = std::clamp(Table.count, 0, core::kMaxAccounts);
  for (int n = 0; n < count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    core::TAccountSlot& to = Table.slot[i];
    const core::TAccountSlot& from = read.slot[i];
    // Only the running totals are copied. Any other fields of the slot keep what SetListing put
    // there.
    to.monthPhoneFee = from.monthPhoneFee;
    to.monthNetFee = from.monthNetFee;
    to.monthPhoneMinutes = from.monthPhoneMinutes;
    to.monthNetSeconds = from.monthNetSeconds;
    to.carryFee = from.carryFee;
    to.carrySeconds = from.carrySeconds;
    to.monthOnlineSeconds = from.monthOnlineSeconds;
    to.monthTotalFee = from.monthTotalFee;
    to.monthTraffic = from.monthTraffic;
    to.lastEnd = from.lastEnd;
    to.recordCount = from.recordCount;
  }
  AccountDay = day;
  Suite = suite;
  Forecast = std::move(forecast);
}

void AccountContext::ListPhoneBookAccounts() {
  // Lists the phone book alone: both flags off and empty markers, so no pseudo-source accounts
  // join the table.
  core::EnumDialAccounts(Table, AccountNames, ConnectionNames, false, false, "", "");
}

}  // namespace tarrivo::monitor
