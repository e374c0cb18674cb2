#include "monitor/meter/accountcontext.h"

#include <algorithm>

#include "core/phonefee.h"

namespace tarrivo::monitor {

AccountContext::AccountContext() : WeekdayNames(core::DefaultWeekdayNames()) {}

int AccountContext::MeteredIndex() const {
  const auto it = std::find(AccountNames.begin(), AccountNames.end(), MeteredKey);
  if (it == AccountNames.end()) return -1;
  return static_cast<int>(it - AccountNames.begin());
}

std::string AccountContext::AccountKeyOf(const std::string& connectionName) const {
  return core::AccountKeyOf(connectionName, EnterNetAccounts, LocalNetAccounts);
}

int AccountContext::CurrentConnectionIndex() const {
  const auto it = std::find(ConnectionNames.begin(), ConnectionNames.end(), CurrentConnection);
  if (it == ConnectionNames.end()) return -1;
  return static_cast<int>(it - ConnectionNames.begin());
}

void AccountContext::SetListing(core::TAccountList table, std::vector<std::string> accountNames,
                                std::vector<std::string> connectionNames, core::TPseudoAccounts enterNet,
                                core::TPseudoAccounts localNet) {
  Table = std::move(table);
  AccountNames = std::move(accountNames);
  ConnectionNames = std::move(connectionNames);
  EnterNetAccounts = std::move(enterNet);
  LocalNetAccounts = std::move(localNet);
}

void AccountContext::Load(const std::string& key) {
  MeteredKey = key;
  core::LoadUserSetPlan(key, Plan, WeekdayNames);
  core::LoadAccountTariff(key, Tariff, AccountNames);
}

void AccountContext::LoadSpecialLists(const std::string& monthMarker, const std::string& dayMarker) {
  Specials.clear();
  Holidays.clear();
  core::LoadSpecialLists(Holidays, Specials, monthMarker, dayMarker);
}

void AccountContext::TakeTotals(const core::TAccountList& read, const AccountDays& day, const SuiteTotals& suite,
                                std::shared_ptr<const core::ForecastResult> forecast) {
  const int count = std::clamp(Table.count, 0, core::kMaxAccounts);
  for (int n = 0; n < count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    core::TAccountSlot& to = Table.slot[i];
    const core::TAccountSlot& from = read.slot[i];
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
  core::EnumDialAccounts(Table, AccountNames, ConnectionNames, false, false, "", "");
}

}  // namespace tarrivo::monitor
