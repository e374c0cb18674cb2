// The tariffs of a pricing run, read once.

#include "core/pricing/tariffsnapshot.h"

#include <utility>

#include "core/records/settle.h"

namespace tarrivo::core {

// The snapshot is filled through the non-const pointer before it is handed out as const; `r`
// refers to the request already moved into the snapshot, so the loaders read the same lists that
// Refresh and PricesLike later compare.
std::shared_ptr<const TTariffSnapshot> TTariffSnapshot::Load(TTariffSnapshotRequest request) {
  auto s = std::make_shared<TTariffSnapshot>();
  s->request_ = std::move(request);
  const TTariffSnapshotRequest& r = s->request_;
  // One consistent picture: a change written meanwhile is either wholly in
  // the snapshot or wholly in the next one.
  platform::RegReadTransaction transaction;
  s->stamp_ = platform::RegChangeStamp();
  // try_emplace loads each name at most once, so a default account or further name that is also in
  // the account list is read a single time.
  auto add = [&](const std::string& name) {
    auto [it, fresh] = s->tariffs_.try_emplace(name);
    if (fresh) LoadAccountTariff(name, it->second, r.accountNames);
  };
  for (const std::string& name : r.accountNames) add(name);
  add(r.defaultAccount);
  for (const std::string& name : r.names) add(name);
  s->calls_ = LoadCallTariffs();
  // settlementDays_ follows accountNames position by position, which is what SettlementDay indexes
  // by slot.
  for (const std::string& name : r.accountNames) s->settlementDays_.push_back(ReadBalanceSettings(name).day);
  // The loaders may have created keys that were missing (as the per-record
  // reading does); the stamp is the store's state after them.
  s->stamp_ = platform::RegChangeStamp();
  return s;
}

std::shared_ptr<const TTariffSnapshot> TTariffSnapshot::Refresh(const std::shared_ptr<const TTariffSnapshot>& previous,
                                                                TTariffSnapshotRequest request) {
  // A reuse needs both the same request (the defaulted == compares every list) and an unchanged
  // store stamp; either difference gives a full Load.
  if (previous && previous->request_ == request && previous->stamp_ == platform::RegChangeStamp()) return previous;
  return Load(std::move(request));
}

const TAccountTariff* TTariffSnapshot::Find(std::string_view name) const {
  const auto it = tariffs_.find(name);
  return it == tariffs_.end() ? nullptr : &it->second;
}

int TTariffSnapshot::SettlementDay(int slot) const {
  if (slot >= 0 && slot < static_cast<int>(settlementDays_.size()))
    return settlementDays_[static_cast<std::size_t>(slot)];
  // A slot outside the list falls back to the stored balance default, and a stored value of 0 or
  // below is raised to day 1.
  const int day = settings::NoKeyValue(settings::balance::PhoneBalance);
  return day < 1 ? 1 : day;
}

bool TTariffSnapshot::PricesLike(const TTariffSnapshot& before,
                                 const std::map<std::string, TAccountTariff, std::less<>>& used) const {
  if (!(calls_ == before.calls_ && request_.specials == before.request_.specials &&
        request_.holidays == before.request_.holidays && settlementDays_ == before.settlementDays_))
    return false;
  // Only the names in `used` are compared, and a name this snapshot was not asked for counts as a
  // difference, so the snapshot must be requested with those names.
  for (const auto& [name, tariff] : used) {
    const TAccountTariff* mine = Find(name);
    if (!mine || !(*mine == tariff)) return false;
  }
  return true;
}

std::shared_ptr<const TTariffSnapshot> SnapshotOrLoad(std::shared_ptr<const TTariffSnapshot> given,
                                                      const std::vector<std::string>& accountNames,
                                                      std::string_view defaultAccount, const TSpecialList& specials,
                                                      const THolidayList& holidays) {
  // A given snapshot is returned as it is; the lists passed here are then not used.
  if (given) return given;
  TTariffSnapshotRequest request;
  request.accountNames = accountNames;
  request.defaultAccount = std::string(defaultAccount);
  request.specials = specials;
  request.holidays = holidays;
  return TTariffSnapshot::Load(std::move(request));
}

}  // namespace tarrivo::core
