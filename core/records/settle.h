#pragma once
// Monthly settlement: on the settlement day the records of the open period up
// to the cut date move from Fee\AutoGet.fic and Fee\ThisMon.fic into the
// month file Fee\fee<YYYY><MM>.fic of the previous month.
//
// A settlement rewrites two files per record file (the month file grows, the
// record file shrinks), which no single rename can do. So each record file is
// settled as a small transaction: the new contents are written beside the
// files and flushed, a journal naming them is written, then both are renamed
// into place and the journal is removed. RecoverSettlement, run before every
// settlement, completes a settlement whose journal exists and throws away the
// leftovers of one that was cut short before it; either way no record is lost
// or counted twice. The settled flags are written only after the files, so a
// settlement cut short is simply run again at the next start (moving records
// is idempotent: what was moved is no longer in the open period).
//
// Two locks keep programs apart: the settlement lock (one settlement, or
// recovery, at a time; a program that finds it taken leaves the files alone)
// and the record files' lock (RecordFilesLock), held from reading a record
// file to renaming its replacement, which every writer of the record files
// waits for.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"
#include "core/text/datetime.h"
#include "platform/system.h"

namespace tarrivo::core {

// Files of a settlement in progress, in the record directory.
inline constexpr std::string_view kSettleMonthScratchFile = "~month.~dm";
inline constexpr std::string_view kSettleJournalFile = "~settle.~jn";

// Test support: called before every step of a settlement with the step's
// name; returning false stops the settlement right there, as a crash would
// (nothing is cleaned up).
struct SettleHooks {
  std::function<bool(std::string_view step)> beforeStep;
};

enum class SettleResult {
  kNotDue,       // settled already, or automatic settlement off
  kSettled,      // the period was settled (possibly with nothing to move)
  kDeclined,     // telephone calls: the user declined; the period counts as settled
  kFailed,       // a file could not be written; nothing changed for that file, retried next time
  kBusy,         // another program is settling right now (or the settlement lock cannot be had)
  kInterrupted,  // stopped by a test hook
};

struct SettleOutcome {
  SettleResult result = SettleResult::kNotDue;
  int moved = 0;          // records written to the month file
  std::string monthFile;  // its name, when settling
  TDateTime cutDate = 0;  // records started on or before it were settled
};

// Settlement values of an account (key <account>\balance).
struct BalanceSettings {
  int day = settings::NoKeyValue(settings::balance::PhoneBalance);  // 0 counts as 1
  bool automatic = settings::NoKeyValue(settings::balance::canphone);
  bool includesPhone = settings::NoKeyValue(settings::balance::chkincld);
  bool done = settings::NoKeyValue(settings::balance::phoneDone);
  double lastBalance = settings::NoKeyValue(settings::balance::lastBalance);
};
BalanceSettings ReadBalanceSettings(std::string_view accountName);

// Telephone-call settlement values (key local).
struct LocalSettleSettings {
  int day = settings::NoKeyValue(settings::local::Day);  // 0 counts as 1
  bool automatic = settings::NoKeyValue(settings::local::canDay);
  bool done = settings::NoKeyValue(settings::local::Done);
  double lastBalance = settings::NoKeyValue(settings::local::lastBalance);
};
LocalSettleSettings ReadLocalSettleSettings();

// The settlement day `day` (0 counts as 1) in the given month, limited to the
// month's length.
TDateTime SettlementDateIn(int year, int month, int day);

// First and last day of the billing period holding `today` for a settlement
// day (0 counts as 1; clamped to each month's length). The period begins on
// the settlement day and ends the day before the next one.
void BillingPeriod(TDateTime today, int settlementDay, TDateTime* first, TDateTime* last);

// Completes or rolls back a settlement that was cut short in `recordDir`,
// under the settlement lock. True when nothing was pending or it was
// resolved; false when another program is settling right now (its scratch
// files are its own and are left alone) or a decided settlement could not be
// finished yet (its journal stays for the next attempt).
bool RecoverSettlement(std::string_view recordDir);

// The settlement lock, for other programs that rewrite record files: while
// one holds it no settlement runs. Not waited for: `busy` when another
// program holds it, or when it cannot be had at all.
class SettlementLock {
 public:
  SettlementLock();
  ~SettlementLock();
  SettlementLock(const SettlementLock&) = delete;
  SettlementLock& operator=(const SettlementLock&) = delete;
  bool busy() const;

 private:
  std::unique_ptr<platform::NamedMutex> mutex_;
};
// RecoverSettlement for a holder of the settlement lock (false when `lock`
// is busy).
bool RecoverSettlementHeld(const SettlementLock& lock, std::string_view recordDir);

// Settles the records of accountNames[accountIndex] (an index outside the
// list means 0). With `force` (the configuration program's manual
// settlement) the period is settled now, up to today.
SettleOutcome SettleAccount(std::string_view recordDir, const std::vector<std::string>& accountNames, int accountIndex,
                            bool force, const SettleHooks* hooks = nullptr);

// Settles the telephone calls (and the telephone parts of connections).
// `confirm` asks the user (OK = true); an empty one counts as OK.
SettleOutcome SettlePhoneCalls(std::string_view recordDir, bool force, const std::function<bool()>& confirm,
                               const SettleHooks* hooks = nullptr);

// The account's carry-over: pastTime (H:M:S, a text that does not read counts
// 0) and pastFee (2-decimal amount, "0.00" when absent, 0 when it does not
// convert).
void ReadCarryOver(std::string_view accountName, long long* seconds, long double* amount);

}  // namespace tarrivo::core
