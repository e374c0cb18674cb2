#pragma once
// Every tariff a pricing run needs, read from the registry once: the account
// tariffs (with their plans, packages, windows and traffic tiers), the
// holidays and free numbers, and the local, domestic and international call
// tariffs with their code lists. A run prices from it without touching the
// store, so within one run every record sees the same tariffs and a settings
// change applies from the next run.
//
// A snapshot is immutable once loaded and shared between threads through a
// shared_ptr. Its tariffs are those the registry held when it was loaded
// (one read transaction); Refresh reuses a snapshot while the store is
// unchanged.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounts/account.h"
#include "core/pricing/netfee.h"
#include "core/pricing/phonefee.h"
#include "platform/registry.h"

namespace tarrivo::core {

struct TTariffSnapshotRequest {
  std::vector<std::string> accountNames;  // the account-name list (resolution of the names below)
  std::string defaultAccount;             // GetDefaultAccount()
  std::vector<std::string> names;         // further names to hold tariffs for (as records spell them)
  TSpecialList specials;                  // loaded by the caller (LoadSpecialLists)
  THolidayList holidays;
  bool operator==(const TTariffSnapshotRequest&) const = default;
};

class TTariffSnapshot {
 public:
  // Reads the tariffs of every account name, of the default account and of
  // `names`, and the call tariffs.
  static std::shared_ptr<const TTariffSnapshot> Load(TTariffSnapshotRequest request);
  // `previous` when the store has not been written since it was loaded and
  // it was loaded for the same request; else a fresh Load.
  static std::shared_ptr<const TTariffSnapshot> Refresh(const std::shared_ptr<const TTariffSnapshot>& previous,
                                                        TTariffSnapshotRequest request);

  // The tariff for an account name as a record holds it (trimmed): what
  // LoadAccountTariff gives for it. Null when the name was not asked for.
  const TAccountTariff* Find(std::string_view name) const;
  const TCallTariffs& calls() const { return calls_; }
  const TSpecialList& specials() const { return request_.specials; }
  const THolidayList& holidays() const { return request_.holidays; }
  const TTariffSnapshotRequest& request() const { return request_; }
  const std::map<std::string, TAccountTariff, std::less<>>& tariffs() const { return tariffs_; }
  // The settlement day (1 to 31) of accountNames[slot], which starts each of
  // its billing periods; the stored default for a slot outside the list.
  int SettlementDay(int slot) const;
  // The store's state it was read at.
  const platform::RegStamp& stamp() const { return stamp_; }

  // Whether this snapshot prices what `before` priced exactly as it did:
  // the same call tariffs, holidays and free numbers, and for each name of
  // `used` (the account tariffs that pricing met) the same tariff here.
  bool PricesLike(const TTariffSnapshot& before, const std::map<std::string, TAccountTariff, std::less<>>& used) const;

 private:
  TTariffSnapshotRequest request_;
  std::map<std::string, TAccountTariff, std::less<>> tariffs_;
  TCallTariffs calls_;
  std::vector<int> settlementDays_;  // by account-list position
  platform::RegStamp stamp_;
};

// `given` when there is one, else the tariffs of these accounts loaded now
// (what a pricing run uses when its caller passed none).
std::shared_ptr<const TTariffSnapshot> SnapshotOrLoad(std::shared_ptr<const TTariffSnapshot> given,
                                                      const std::vector<std::string>& accountNames,
                                                      std::string_view defaultAccount, const TSpecialList& specials,
                                                      const THolidayList& holidays);

}  // namespace tarrivo::core
