#pragma once
// The history query: which record files a view of the history reads, which
// of their records it keeps, their prices under the current tariffs, and one
// row of figures per kept record (its cell texts are made from them, see
// core/history/historytable.h). The history browser's reader and the console's
// `history` command run the same query, so both list the same rows with the
// same texts.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/accounts/account.h"
#include "core/pricing/netfee.h"
#include "core/pricing/tariffsnapshot.h"
#include "core/records/feefile.h"
#include "core/records/feerecord.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

class TLanguage;

// The reader's selection texts: a set of the tree, or an account identifier.
inline constexpr std::string_view kSelectCurrent = "Current Records";
inline constexpr std::string_view kSelectPeriods = "Periods Records";
inline constexpr std::string_view kSelectPhone = "Phone Records";
inline constexpr std::string_view kSelectNet = "Dial to Net Records";

enum class HistoryFilter { kNone, kPhone, kNet, kAccount };
HistoryFilter FilterOfSelection(std::string_view selection);

struct HistoryQuery {
  std::string selection{kSelectCurrent};
  // Period mode: every month file and the open period, records of [from, to]
  // (dates; swapped when from is later).
  bool period = false;
  TDateTime from = 0;
  TDateTime to = 0;
  // Single-file mode: only this file of the record directory (its name
  // compares without case; none chosen lists nothing).
  bool singleFile = false;
  std::string monthFile;
};

// The grid's columns, by key, in their default order.
enum HistoryColumn : int {
  kColStartTag,
  kColStartDate,
  kColStopTag,
  kColStopDate,
  kColNDelay,
  kColNetFee,
  kColPDelay,
  kColPhoneFee,
  kColTotalFee,
  kColCountFee,
  kColConnect,
  kColPMin,
  kColPTimes,
  kColBytes,
  kColSpeed,
  kColServerIp,
  kColLocalIp,
  kColTotalByte,
  kColAverageByte,
  kColAddupTime,
  kHistoryColumnCount
};
inline constexpr std::array<std::string_view, kHistoryColumnCount> kHistoryColumnKeys = {
    "start_tag",  "start_date",  "stop_tag",    "stop_date",  "N_Delay",     "curNetfee", "P_Delay",
    "curTarrivo", "curTotalFee", "CurCountFee", "curConnect", "P_min",       "P_times",   "CurNetxMitByte",
    "curspeed",   "serverip",    "localip",     "TotalByte",  "AverageByte", "AddupTime"};
std::string_view HistoryColumnKey(int column);
int HistoryColumnOfKey(std::string_view key);  // -1 when unknown

// Fee cells: 2 decimals (index 0, cents) or 3 (index 1, tenths of a cent).
enum class FeeStyle { kCents = 0, kMils = 1 };
std::string FeeCell(long double fee, FeeStyle style);  // right-aligned to 8

// Texts many listed records share (account names, addresses, pricing
// notes), each kept once; a record holds their indexes. Index 0 is the
// empty text.
class HistoryStrings {
 public:
  HistoryStrings() { clear(); }
  std::uint32_t intern(std::string_view text);
  const std::string& operator[](std::uint32_t i) const { return texts_[i]; }
  std::size_t size() const { return texts_.size(); }
  // The texts from `first` on, as another copy takes them (appendTexts).
  std::vector<std::string> textsFrom(std::size_t first) const;
  void appendTexts(std::vector<std::string>&& texts);
  void clear();

 private:
  // Looked up by a view of the text, without making a string of it.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view t) const { return std::hash<std::string_view>()(t); }
  };
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> index_;
};

// One listed record as numbers: every cell of its row is formatted from
// these when it is shown (HistoryCellText), and sorting compares them.
struct HistoryFigures {
  long double phoneFee = 0;
  long double netFee = 0;
  long double totalFee = 0;
  std::int64_t bytes = 0;          // received + sent
  std::int64_t onlineSeconds = 0;  // online to offline
  // The dates as shown (year * 10000 + month * 100 + day) and as whole days.
  std::int32_t startYmd = 0, stopYmd = 0;
  std::int32_t startDay = 0, stopDay = 0;
  // Times of the day as shown, in seconds.
  std::int32_t dialTime = 0, onlineTime = 0, hangupTime = 0, offlineTime = 0;
  std::int32_t phoneSeconds = 0;  // billed
  std::int32_t phoneMinutes = 0;
  std::int32_t phoneUnits = 0;
  std::int32_t lineSpeed = 0;  // the priced record's line-speed field
  std::int32_t phoneMark = 0;
  std::int32_t netMark = 0;
  int accountIndex = -1;  // position in the account list; -1 when not listed
  // HistoryStrings indexes.
  std::uint32_t account = 0, serverIp = 0, localIp = 0, note = 0;
  // The record ends before it starts (or lasts longer than any connection):
  // it is listed with its dates and account but without prices, and left
  // out of every total, until the correction repairs it.
  bool needsCorrection = false;
};

// One grid row with every cell as text, by column (not by display
// position), for a caller that takes whole rows; formatted from its figures.
struct HistoryRow : HistoryFigures {
  std::array<std::string, kHistoryColumnCount> cells;
};

// Accumulators of one read, used by the summary line, the analysis page and
// the report.
struct HistoryAccountTotals {
  long double phoneFee = 0;
  std::int64_t phoneMinutes = 0;
  long double netFee = 0;
  std::int64_t netSeconds = 0;
  long double extraFee = 0;       // the time supplement (pastFee)
  std::int64_t extraSeconds = 0;  // (pastTime)
  std::int64_t bytes = 0;         // received + sent, for the speed comparison
  std::int32_t count = 0;
  long double todayFee = 0;
  std::int64_t todaySeconds = 0;
  std::int32_t todayCount = 0;
};

struct HistoryTotals {
  long double totalFee = 0;
  std::int64_t netSeconds = 0;
  long double todayFee = 0;
  std::int64_t todaySeconds = 0;
  std::array<HistoryAccountTotals, kMaxAccounts> accounts{};
  // Index 1..31: day of the month of the start date.
  std::array<long double, 32> dayFee{};
  std::array<std::int32_t, 32> dayDials{};
  std::array<std::int64_t, 32> daySeconds{};
  std::array<std::int64_t, 32> dayBytes{};
  std::array<std::int64_t, 24> hourMinutes{};  // by the hour of the dial time
  std::array<long double, 7> weekdayFee{};     // Sunday first
  std::int64_t phoneUnits = 0;
  std::int64_t totalBytes = 0;
  std::map<int, long double> feeByDate;  // calendar day (whole TDateTime) -> total fee
  // Distinct dates by their total fee: [0, 2), [2, 5), [5, 7), [7, 9),
  // [9, 11), [11, 15), [15, 20), [20, 25), [25, 30), [30, ...) yuan.
  std::array<std::int32_t, 10> feeBuckets{};
  // Positions of the maxima (day 1..31, hour 0..23, weekday 0..6 from
  // Sunday); ties keep the earlier position, a maximum of 0 has none (-1).
  int maxFeeDay = -1;
  int maxBytesDay = -1;
  int maxDialsDay = -1;
  int maxSecondsDay = -1;
  int maxMinutesHour = -1;
  int maxFeeWeekday = -1;
  std::uint64_t rows = 0;
  std::uint64_t unreadable = 0;             // damaged records met (listed or not)
  std::uint64_t needsCorrection = 0;        // rows listed for the correction (not priced)
  std::vector<std::string> abandonedFiles;  // files whose rest was skipped
  bool terminated = false;
};

// What to do with a damaged record: asked once per file.
enum class DamagedChoice {
  kSkipRecord,  // skip it and every further damaged record of this file
  kSkipFile,    // skip the rest of this file
  kSkipAll,     // skip every damaged record of this read without asking again
};

struct HistoryReadOptions {
  std::string recordDir;                  // the Fee directory
  std::vector<std::string> accountNames;  // the account list
  std::string defaultAccount;             // GetDefaultAccount()
  TSpecialList specials;
  THolidayList holidays;
  TDateTime today = 0;
  FeeStyle feeStyle = FeeStyle::kCents;
  bool phoneCharged = true;  // hour minutes from phone minutes (else online seconds / 60)
  const std::atomic<bool>* terminate = nullptr;
  // The tariffs to price with; none given: the query loads them once.
  std::shared_ptr<const TTariffSnapshot> snapshot;
  // Asked at the first damaged record of a file; none given: skip records.
  std::function<DamagedChoice(const std::string& file)> onDamaged;
};

// The options of a read on this machine for the given account list: the
// record directory, the default account, the special numbers and holidays,
// today and whether any account pays for the telephone line.
HistoryReadOptions MachineHistoryOptions(std::vector<std::string> accountNames);

// The period pickers at start: the stored dates, else from the settlement
// day of the previous month to today.
struct HistoryPeriod {
  TDateTime from = 0;
  TDateTime to = 0;
};
HistoryPeriod StoredHistoryPeriod(TDateTime today);

// The record files a query reads, in order; files that do not exist are
// left out.
std::vector<std::string> HistoryFiles(const HistoryQuery& query, std::string_view recordDir);
// "2003-05[fee200305.fic]" for "fee200305.fic".
std::string MonthNodeText(std::string_view fileName);
// The dates a record file's records span: the earliest start date and the
// latest stop date of its readable records; nothing for a file without any.
// A month file is named by its billing month, so its dates may lie in the
// month after its name.
struct RecordFileSpan {
  TDateTime from = 0;
  TDateTime to = 0;
};
std::optional<RecordFileSpan> RecordFileDates(std::string_view path);

// Runs the query: every kept record becomes a row handed to `row` in read
// order. Each record is priced as every other view prices it: with the
// running totals of its account's billing period (TRecordPricer), so the
// month files before the listed ones are walked too, without listing.
// `accounts` holds the shown records' sums afterwards. The running columns
// are left empty: they follow the display order (FillRunningColumns).
HistoryTotals RunHistoryQuery(const HistoryQuery& query, const HistoryReadOptions& options, TAccountList& accounts,
                              const std::function<void(HistoryRow&&)>& row);
// The same with each row as numbers: `row` receives its figures and the
// texts they index (which only grow during the read).
using HistoryFiguresSink = std::function<void(HistoryFigures&&, const HistoryStrings&)>;
HistoryTotals RunHistoryQuery(const HistoryQuery& query, const HistoryReadOptions& options, TAccountList& accounts,
                              const HistoryFiguresSink& row);
// How many records the files a query lists hold at most (to reserve rows).
std::size_t HistoryRecordsAtMost(const HistoryQuery& query, std::string_view recordDir);

// The display order of `rows` sorted by one column (its numbers; texts in
// ordinal order), reversed when descending; then the day-change flags of the
// date cells and the running columns are set for that order.
std::vector<std::uint32_t> SortHistoryRows(std::vector<HistoryRow>& rows, int column, bool descending,
                                           FeeStyle style = FeeStyle::kCents);
// Sets the "[1"/"[0" flags of the date cells for rows shown in `order`.
void MarkDayChanges(std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order);
// Sets the running fee, running traffic and running online time of rows
// shown in `order`: each the sum of the rows shown above it and itself.
void FillRunningColumns(std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order, FeeStyle style);
// The running traffic cell: kilobytes (1000 bytes) of a byte count.
std::string RunningTrafficCell(std::int64_t bytes);

// Phone charged: some account whose Phone key exists is not free of charge.
bool AnyPhoneCharged(const std::vector<std::string>& accountNames);
// Settlement day: the average over accounts whose balance key exists
// (integer division; 28 when none has one), or one account's own (20 when it
// has none).
int AverageSettlementDay(const std::vector<std::string>& accountNames);
int AccountSettlementDay(std::string_view accountName);
// The default period: from the settlement day of the previous month to today.
TDateTime DefaultPeriodStart(TDateTime today);

// The bucket (0 to 9) of a day's total fee: [0, 2), [2, 5), ... [30, ...).
int DailyFeeBucket(long double fee);

// The totals text of the status bar and the summary line.
std::string HistoryTotalsText(const HistoryTotals& totals, const TLanguage& language);

}  // namespace tarrivo::core
