#pragma once
// The account context of the monitor: the connections and their accounts,
// the account being metered with its plan and tariff, the calendars its
// fees are priced with, and the totals the last read found. The metering
// core keeps it; the start-up, the dial command and the totals reader
// change it through the operations below.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/history/forecast.h"
#include "core/pricing/netfee.h"

namespace tarrivo::monitor {

// Totals of every account together, filled by the totals reader.
struct SuiteTotals {
  long double monthFee = 0;
  long double dayFee = 0;
  std::int64_t monthSeconds = 0;
  std::int64_t daySeconds = 0;
  std::int64_t monthBytes = 0;
  std::int64_t dayBytes = 0;
};

// Day totals of one account (the account table keeps the month ones).
struct AccountDayTotals {
  std::int64_t seconds = 0;
  long double fee = 0;
  std::int32_t connections = 0;
};

using AccountDays = std::array<AccountDayTotals, core::kMaxAccounts>;

// What is left of the metered account's plan (negative: passed), with the
// running connection's fees and phone seconds.
struct PlanRemaining {
  long double connFee = 0, dayFee = 0, monthFee = 0;
  long long connSeconds = 0, daySeconds = 0, monthSeconds = 0;
  long long packageHours = 0;        // the largest package switched on
  long long packageUsedSeconds = 0;  // what the package counts so far
  long long packageSeconds = 0;      // left of it (the package less the used)
  bool operator==(const PlanRemaining&) const = default;
};

class AccountContext {
 public:
  AccountContext();

  std::vector<std::string> ConnectionNames;  // the items of CBIsp
  std::vector<std::string> AccountNames;     // their accounts, in the same order
  core::TAccountList Table;
  AccountDays AccountDay{};
  core::TPseudoAccounts EnterNetAccounts, LocalNetAccounts;
  std::string CurrentConnection;  // the text of CBIsp
  std::string MeteredKey;         // the account being metered
  core::TUserSetPlan Plan;
  core::TAccountTariff Tariff;
  core::TSpecialList Specials;
  core::THolidayList Holidays;
  std::vector<std::string> WeekdayNames;
  SuiteTotals Suite;
  std::shared_ptr<const core::ForecastResult> Forecast;  // from the last totals read

  // Index of the metered account in the account list (-1 when not listed).
  int MeteredIndex() const;
  // The account key (user[phone]) of a connection name.
  std::string AccountKeyOf(const std::string& connectionName) const;
  // What is left of the metered account's plan with a running connection's
  // fees and phone seconds, and the net seconds it is charged so far.
  PlanRemaining RemainingWith(long double phone, long double net, long long phoneSeconds,
                              long long chargedNetSeconds) const;
  // The slot of the connection box's connection in the account table (-1
  // when it is not listed).
  int CurrentConnectionIndex() const;

  // The text of the connection box (the connection the next dial uses).
  void SelectConnection(const std::string& name) { CurrentConnection = name; }
  // The account table and the names of the connections and their accounts,
  // as the start-up lists them.
  void SetListing(core::TAccountList table, std::vector<std::string> accountNames,
                  std::vector<std::string> connectionNames, core::TPseudoAccounts enterNet,
                  core::TPseudoAccounts localNet);
  void SetWeekdayNames(std::vector<std::string> names) { WeekdayNames = std::move(names); }
  // Makes `key` the account being metered and loads its plan and tariff.
  void Load(const std::string& key);
  // Reloads the special numbers and holidays (the two markers name the
  // month and the weekday sections of their files).
  void LoadSpecialLists(const std::string& monthMarker, const std::string& dayMarker);
  // Start-up: no totals until the first totals read.
  void ClearSuiteTotals() { Suite = {}; }
  // A totals read's figures: the running totals of each listed account
  // (read from a copy of the table), the day totals, the suite's and the
  // forecast.
  void TakeTotals(const core::TAccountList& read, const AccountDays& day, const SuiteTotals& suite,
                  std::shared_ptr<const core::ForecastResult> forecast);
  // The account table and names from the default phone book alone (no
  // pseudo sources); tests and the tick benchmark start from it.
  void ListPhoneBookAccounts();
  // Test seam, setup only: the connection names, and one account's slot and
  // day totals, for tests that start from given names or totals.
  void SetConnectionNamesForTest(std::vector<std::string> names) { ConnectionNames = std::move(names); }
  core::TAccountSlot& SlotForTest(int account) { return Table.slot[static_cast<std::size_t>(account)]; }
  AccountDayTotals& DayForTest(int account) { return AccountDay[static_cast<std::size_t>(account)]; }
};

}  // namespace tarrivo::monitor
