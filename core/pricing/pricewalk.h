#pragma once
// The pricing walk over the record files of the open period: every record is
// priced with its account's tariff, in file order, committing the accounts'
// running totals, so that monthly packages, over-time rates and traffic tiers
// follow the order of use. The monitor's totals reader runs it after start
// and after every connection; the console's `price` command prints it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <map>
#include <memory>

#include "core/accounts/account.h"
#include "core/pricing/netfee.h"
#include "core/pricing/tariffsnapshot.h"
#include "core/records/feefile.h"
#include "core/records/feerecord.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

// Month and day markers removed from the holiday names (labels 58 and 59,
// section "Tips_Message" of the current language file; "月" and "日" when the
// file has none).
struct HolidayMarkers {
  std::string month = "月";
  std::string day = "日";
};
HolidayMarkers ReadHolidayMarkers();

// Zeroes the month's totals of every account that pricing the records fills
// (fees, minutes, seconds, traffic, record counts), before a walk adds them up
// anew. The carried-over amounts and the last connection's end stay.
void ZeroMonthTotals(TAccountList& accounts);

// The record files of the open period, in the order they are read:
// <recordDir>\AutoGet.fic, then <recordDir>\ThisMon.fic.
std::vector<std::string> OpenPeriodFiles(std::string_view recordDir);

// One record's traffic (received + sent bytes) and online time (online to
// offline; none for a telephone call), as every total and view counts them.
std::int64_t RecordBytes(const TFeeRecord& record);
std::int64_t RecordOnlineSeconds(const TFeeRecord& record);

// What a pricing of the open period reads: the month files by name (their
// records only carry the running totals of the billing periods they share
// with the open period), then the open period's files. `settled` receives
// the number of month files at the front.
std::vector<std::string> OpenPeriodPricingFiles(std::string_view recordDir, std::size_t* settled);

// The running totals a record is priced with: those of its own account's
// billing period, which begins on the account's settlement day (the period
// of BillingPeriod). A record's price therefore depends only on the earlier
// records of that account and period, never on which view reads it, which
// other accounts share the files, or where a period of dates starts.
// Records of one period are met in the order of use: the files are read
// oldest first (month files by name, then the open period), and each file
// keeps the order in which its records were written.
class TRecordPricer {
 public:
  // The running totals of every account and billing period met so far.
  struct Period {
    TAccountSlot totals;  // the running fields only
  };
  using Periods = std::map<std::pair<int, TDateTime>, Period>;

  TRecordPricer(const TTariffSnapshot& snapshot, const std::vector<std::string>& accountNames,
                std::string_view defaultAccount);

  // Prices `record` into `item` (made by ConvertRecord) with the running
  // totals of its account's billing period, which it then adds to. The slot
  // of `accounts` is used as the work place and left as it was found.
  // Returns the account's slot. Telephone calls are priced alike (they use
  // no running totals).
  int Price(const TFeeRecord& record, TFeeItem& item, TAccountList& accounts);

  // The slot and tariff that records of this (trimmed) name are priced for.
  int SlotOf(std::string_view name);
  const TAccountTariff& TariffOf(std::string_view name);
  // The first day of the billing period of `slot` holding `date`.
  TDateTime PeriodStart(int slot, TDateTime date) const;
  // Puts into each slot of `accounts` the running totals of its billing
  // period holding `date` (zero when none of its records is in it): what a
  // running connection is priced with.
  void TotalsAt(TDateTime date, TAccountList& accounts) const;

  const Periods& periods() const { return periods_; }
  void Restore(Periods periods) { periods_ = std::move(periods); }
  // Every tariff met, by the records' names.
  std::map<std::string, TAccountTariff, std::less<>> Used() const;

 private:
  struct NameSlot {
    const TAccountTariff* tariff = nullptr;
    int index = 0;
  };
  const NameSlot& slotOf(std::string_view name);

  const TTariffSnapshot& snapshot_;
  const std::vector<std::string>& accountNames_;
  const int defaultIndex_;
  Periods periods_;
  std::map<std::string, TAccountTariff, std::less<>> unlisted_;
  std::map<std::string, NameSlot, std::less<>> slots_;
  std::string_view lastKey_;
  const NameSlot* last_ = nullptr;
};

struct PriceWalkInput {
  std::vector<std::string> files;         // read in this order; one that does not open is skipped
  std::vector<std::string> accountNames;  // the account-name list; index i is slot i of the table
  TSpecialList specials;                  // special numbers and holidays, loaded once by the caller
  THolidayList holidays;
  // The tariffs to price with. Null: the walk loads one for itself from the
  // fields here. Given: its holidays and free numbers are used (the two
  // lists above are not), and it should hold the listed accounts' tariffs
  // (a name it lacks is read from the registry once per walk).
  std::shared_ptr<const TTariffSnapshot> snapshot;
  std::string defaultAccount;  // GetDefaultAccount()
  TDateTime today = 0;         // the day of the day totals
  bool addCarryOver = true;    // add each account's pastTime / pastFee to the month
  // The first `settledFiles` files only carry the running totals of their
  // billing periods: priced, not counted in the totals, visited with
  // PricedRecord::settled set.
  std::size_t settledFiles = 0;
  const std::atomic<bool>* terminate = nullptr;  // checked between records
};

// One record as the walk met it.
struct PricedRecord {
  std::size_t file = 0;     // index into PriceWalkInput::files
  std::uint64_t index = 0;  // record number in that file, from 0
  TFeeRecord record;        // as stored (a default record when unreadable)
  TFeeItem item;            // the priced item (the error record's item when unreadable)
  bool readable = true;     // false: damaged bytes, shown as the error record, not priced
  bool skipped = false;     // a negative date or time: counts in no total
  bool settled = false;     // from one of the settled files: priced, counted in no total
  int accountIndex = 0;     // slot whose totals it went into
};

struct PriceWalkTotals {
  long double monthFee = 0;  // total fees + the monthly phone quota + carry-over fees
  long double dayFee = 0;
  std::int64_t monthSeconds = 0;  // online seconds + carry-over seconds
  std::int64_t daySeconds = 0;    // online seconds
  std::int64_t monthBytes = 0;    // received + sent
  std::int64_t dayBytes = 0;
  // Per account slot: today's connections (online seconds).
  std::array<std::int64_t, kMaxAccounts> accountDaySeconds{};
  std::array<long double, kMaxAccounts> accountDayFee{};
  std::array<std::int32_t, kMaxAccounts> accountDayCount{};
  long double monthlyQuota = 0;  // the fixed monthly phone amount added to monthFee
  std::uint64_t records = 0;     // records met
  std::uint64_t priced = 0;      // records priced and counted
  std::uint64_t unreadable = 0;
  std::vector<std::string> failedFiles;  // files whose reading ended on an I/O error
  bool terminated = false;
  bool resumed = false;  // continued from a checkpoint (PriceRecordFilesFrom)
};

// Where one record file stood when a walk ended.
struct FeeFileMark {
  bool present = false;  // it could be opened
  platform::FileIdentity identity;
  std::uint64_t records = 0;  // whole records
  FeeRecordBytes last{};      // the bytes of its last whole record
};

// A walk's state at the end of its files, so that a later walk over the
// same files prices only the records appended since. It holds while the
// inputs are the same, the tariffs price alike, every file but the last is
// as it was and the last one only grew (same file, its last record still
// the same bytes). A settlement, a rewrite, an import into an earlier file,
// a tariff change or a new day make it void; the walk then starts afresh.
struct PriceWalkCheckpoint {
  std::vector<std::string> files;
  std::size_t settledFiles = 0;
  std::vector<std::string> accountNames;
  std::string defaultAccount;
  TDateTime today = 0;
  std::shared_ptr<const TTariffSnapshot> snapshot;
  std::map<std::string, TAccountTariff, std::less<>> used;  // every account tariff met, by the records' names
  std::vector<FeeFileMark> marks;                           // one per file
  // The walk's state: the running totals of every billing period, the
  // table's last connection ends, the totals before the monthly quota and
  // carry-over, and the name of the last priced record.
  TRecordPricer::Periods periods;
  TAccountList accounts;
  PriceWalkTotals totals;
  bool anyPriced = false;
  std::string lastName;
};

// Runs the walk. `accounts` is the account table (its running totals are
// zeroed first, then hold those of each account's billing period holding
// input.today); `visit` (optional) sees every record in order.
PriceWalkTotals PriceRecordFiles(const PriceWalkInput& input, TAccountList& accounts,
                                 const std::function<void(const PricedRecord&)>& visit = {});

// The same walk continued from `from` (null: from the start) when it still
// holds, pricing and visiting only the records after it; otherwise the
// whole walk. The totals and the table are those of the whole walk either
// way. `next` (optional) receives the checkpoint at the files' ends (left
// empty, `next->files` empty, when the walk ended early or on an I/O error).
// Pass input.snapshot built with `from->used`'s names among its names
// (TTariffSnapshot::Refresh keeps it cheap) so that tariffs can be compared.
PriceWalkTotals PriceRecordFilesFrom(const PriceWalkInput& input, TAccountList& accounts,
                                     const PriceWalkCheckpoint* from, PriceWalkCheckpoint* next,
                                     const std::function<void(const PricedRecord&)>& visit = {});

// The names whose tariffs a checkpoint's walk met (for the snapshot request).
std::vector<std::string> CheckpointNames(const PriceWalkCheckpoint& checkpoint);

}  // namespace tarrivo::core
