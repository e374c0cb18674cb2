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

#include "core/account.h"
#include "core/datetime.h"
#include "core/feefile.h"
#include "core/feerecord.h"
#include "core/netfee.h"
#include "core/tariffsnapshot.h"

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
  std::string defaultAccount;                    // GetDefaultAccount()
  TDateTime today = 0;                           // the day of the day totals
  bool addCarryOver = true;                      // add each account's pastTime / pastFee to the month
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
  int accountIndex = 0;     // slot whose totals it went into
};

struct PriceWalkTotals {
  long double monthFee = 0;  // total fees + the monthly phone quota + carry-over fees
  long double dayFee = 0;
  std::int64_t monthSeconds = 0;  // net charged seconds + carry-over seconds
  std::int64_t daySeconds = 0;
  std::int32_t monthMB = 0;  // (received + sent) / 1000000 per record
  std::int32_t dayMB = 0;
  // Per account slot: today's connections.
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
  std::vector<std::string> accountNames;
  std::string defaultAccount;
  TDateTime today = 0;
  std::shared_ptr<const TTariffSnapshot> snapshot;
  std::map<std::string, TAccountTariff, std::less<>> used;  // every account tariff met, by the records' names
  std::vector<FeeFileMark> marks;                           // one per file
  // The walk's state: running totals of the account table, the totals
  // before the monthly quota and carry-over, the package flag, and the
  // name of the last priced record.
  TAccountList accounts;
  PriceWalkTotals totals;
  bool packageExhausted = false;
  bool anyPriced = false;
  std::string lastName;
};

// Runs the walk. `accounts` is the account table (its running totals are
// zeroed first, then filled); `visit` (optional) sees every record in order.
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
