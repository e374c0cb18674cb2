/*
 * Runs a history query over the fee record files and reports each shown record as figures to a
 * sink. Files come from HistoryFiles; the month files before the first listed one are walked too,
 * only so that every record is priced with its billing period's running totals. RecordSelection
 * decides which records are shown, and addShownRecord sums them into the totals, the caller's
 * account table and the day, hour and weekday accumulators, which finishAnalysis reduces at the
 * end. The cumulative columns and day-change flags depend on display order, so SortHistoryRows
 * fills them after sorting. The remaining functions read settings for settlement days, default
 * periods and the machine's options.
 */
#include "core/history/historyquery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/history/historytable.h"
#include "core/pricing/phonefee.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/settings/settings.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

namespace fs = std::filesystem;

// Converts byte by byte through unsigned char, so bytes above 127 are passed to tolower without
// undefined behaviour.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An address text without a "." is no address (an empty or damaged field).
std::string addressCell(const std::string& text) { return text.find('.') == std::string::npos ? std::string() : text; }

// The 64-byte buffer truncates rather than overflows an unusually long amount.
std::string fixed(long double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
  return buf;
}

// The first position of the largest positive value; -1 when none is positive.
template <typename T, std::size_t N>
int maxPosition(const std::array<T, N>& values, std::size_t first) {
  // Strict comparison keeps the first of equal maxima: {0, 3, 5, 5} from 1 gives 2. `first` lets
  // the day arrays skip their unused index 0.
  int best = -1;
  for (std::size_t i = first; i < N; ++i)
    if (values[i] > 0 && (best < 0 || values[i] > values[static_cast<std::size_t>(best)])) best = static_cast<int>(i);
  return best;
}

// Needs every shown record added first; the day arrays are searched from 1 because day of month
// indexes them directly.
void finishAnalysis(HistoryTotals& t) {
  for (const auto& [date, fee] : t.feeByDate) ++t.feeBuckets[static_cast<std::size_t>(DailyFeeBucket(fee))];
  t.maxFeeDay = maxPosition(t.dayFee, 1);
  t.maxBytesDay = maxPosition(t.dayBytes, 1);
  t.maxDialsDay = maxPosition(t.dayDials, 1);
  t.maxSecondsDay = maxPosition(t.daySeconds, 1);
  t.maxMinutesHour = maxPosition(t.hourMinutes, 0);
  t.maxFeeWeekday = maxPosition(t.weekdayFee, 0);
}

// Keeps loops over slots within the slot array even when the stored count is negative or too
// large.
int slotCount(const TAccountList& accounts) { return std::clamp<int>(accounts.count, 0, kMaxAccounts); }

}  // namespace

// The current and period views keep every record; the phone and network views filter by line type;
// any other selection is taken as an account name.
HistoryFilter FilterOfSelection(std::string_view selection) {
  if (selection == kSelectCurrent || selection == kSelectPeriods) return HistoryFilter::kNone;
  if (selection == kSelectPhone) return HistoryFilter::kPhone;
  if (selection == kSelectNet) return HistoryFilter::kNet;
  return HistoryFilter::kAccount;
}

std::string_view HistoryColumnKey(int column) {
  return column >= 0 && column < kHistoryColumnCount ? kHistoryColumnKeys[static_cast<std::size_t>(column)]
                                                     : std::string_view();
}

int HistoryColumnOfKey(std::string_view key) {
  for (int i = 0; i < kHistoryColumnCount; ++i)
    if (kHistoryColumnKeys[static_cast<std::size_t>(i)] == key) return i;
  return -1;
}

std::string MonthNodeText(std::string_view fileName) {
  // "fee200305.fic" -> "2003-05[fee200305.fic]"
  std::string stem(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
  // A name of three characters or fewer once the extension is dropped gives an empty stem, leaving
  // only the bracketed name.
  stem = stem.size() > 3 ? stem.substr(3) : std::string();
  // Stems of four characters or fewer get no dash.
  if (stem.size() > 4) stem.insert(4, "-");
  return stem + "[" + lower(fileName) + "]";
}

// Gives the earliest start date and latest end date over the readable records with non-negative
// dates; nullopt when the file won't open or no record qualifies.
std::optional<RecordFileSpan> RecordFileDates(std::string_view path) {
  FeeFileReader reader(path);
  if (!reader.isOpen()) return std::nullopt;
  std::optional<RecordFileSpan> span;
  TFeeRecord r;
  bool readable = true;
  while (reader.next(&r, &readable)) {
    if (!readable || r.startDate < 0 || r.endDate < 0) continue;
    // The first qualifying record seeds both ends.
    if (!span) span = RecordFileSpan{DateOf(r.startDate), DateOf(r.endDate)};
    span->from = std::min(span->from, DateOf(r.startDate));
    span->to = std::max(span->to, DateOf(r.endDate));
  }
  return span;
}

std::vector<std::string> HistoryFiles(const HistoryQuery& query, std::string_view recordDir) {
  std::vector<std::string> files;
  const std::vector<std::string> months = MonthFileNames(recordDir);
  if (query.singleFile) {
    // Only a name of the record directory: a chosen path never leads outside it.
    std::string wanted = query.monthFile;
    // Any directory part is stripped before matching; a name that ends in a separator becomes
    // empty and yields no file.
    if (const std::size_t sep = wanted.find_last_of("/\\"); sep != std::string::npos) wanted.erase(0, sep + 1);
    if (wanted.empty()) return files;
    for (const std::string& m : months)
      if (lower(m) == lower(wanted)) return {platform::joinPath(recordDir, m)};
    return files;
  }
  if (query.period) {
    // Month files are named by the month they were settled in, so records of
    // a period may sit in any of them: every one is read and filtered by date.
    for (const std::string& m : months) files.push_back(platform::joinPath(recordDir, m));
  }
  // These two files are appended after any month files, and only when they exist, for period and
  // non-period queries alike.
  for (std::string_view name : {kAutoGetFile, kThisMonFile}) {
    const std::string path = FeeFilePath(recordDir, name);
    if (platform::fileExists(path)) files.push_back(path);
  }
  return files;
}

namespace {

// Which records of the files a query shows.
struct RecordSelection {
  HistoryFilter filter;
  std::string wantedAccount;
  bool period;
  TDateTime from, to;

  explicit RecordSelection(const HistoryQuery& query)
      : filter(FilterOfSelection(query.selection)),
        wantedAccount(Trim(query.selection)),
        period(query.period),
        from(DateOf(query.from)),
        to(DateOf(query.to)) {
    // A reversed range is swapped, so from and to may be given either way round.
    if (from > to) std::swap(from, to);
  }

  // True when `r` is shown; a record of the network filter keeps only its
  // network charge.
  bool Take(TFeeRecord& r) const {
    // Records starting as early as the day before `from` still pass; records ending after `to` are
    // dropped.
    if (period && (r.startDate < from - 1 || r.endDate > to)) return false;
    switch (filter) {
      case HistoryFilter::kPhone:
        if (r.lineSpeed != kLinePhoneCall) return false;
        break;
      case HistoryFilter::kNet:
        if (r.lineSpeed == kLinePhoneCall) return false;
        // Take changes the record itself, so the caller prices the network-only line type from
        // here on.
        r.lineSpeed = kLineNetOnly;  // the network charge alone
        break;
      case HistoryFilter::kAccount:
        if (Trim(r.accountName) != wantedAccount) return false;
        break;
      case HistoryFilter::kNone:
        break;
    }
    // The negative-time check comes after the filter, so a network record that fails it has
    // already been rewritten.
    return !(r.startDate < 0 || r.dialTime < 0 || r.endDate < 0 || r.hangupTime < 0);
  }
};

// Adds one shown record to the totals, its account and the analysis accumulators.
void addShownRecord(const TFeeRecord& r, const TFeeItem& item, int slot, std::int64_t online, std::int64_t bytes,
                    const HistoryReadOptions& options, HistoryTotals& totals, TAccountList& accounts) {
  totals.totalFee += item.totalFee;
  totals.netSeconds += online;

  HistoryAccountTotals& acc = totals.accounts[static_cast<std::size_t>(slot)];
  acc.phoneFee += item.phoneFee;
  acc.phoneMinutes += item.phoneMinutes;
  acc.netFee += item.netFee;
  acc.netSeconds += online;
  acc.bytes += bytes;
  ++acc.count;
  // The caller's table gets the sums of the shown records only; the pricer's running totals live
  // in its own table.
  TAccountSlot& account = accounts.slot[static_cast<std::size_t>(slot)];
  account.monthTotalFee += item.totalFee;
  account.monthOnlineSeconds += online;
  ++account.recordCount;
  // Only records whose start date equals `today` exactly count as today's.
  if (r.startDate == options.today) {
    totals.todayFee += item.totalFee;
    totals.todaySeconds += online;
    acc.todayFee += item.totalFee;
    acc.todaySeconds += online;
    ++acc.todayCount;
  }
  // Keyed by whole date; finishAnalysis turns each date's sum into a fee bucket.
  totals.feeByDate[static_cast<int>(DateOf(r.startDate))] += item.totalFee;

  // The analysis accumulators.
  int y = 0, m = 0, d = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(r.startDate, &y, &m, &d);
  DecodeTime(r.dialTime, &hour, &minute, &second, &ms);
  // Day of month indexes the arrays directly, so index 0 stays empty.
  if (d >= 1 && d <= 31) {
    totals.dayFee[static_cast<std::size_t>(d)] += item.totalFee;
    ++totals.dayDials[static_cast<std::size_t>(d)];
    totals.daySeconds[static_cast<std::size_t>(d)] += online;
    totals.dayBytes[static_cast<std::size_t>(d)] += bytes;
  }
  if (hour >= 0 && hour < 24)
    totals.hourMinutes[static_cast<std::size_t>(hour)] += options.phoneCharged ? item.phoneMinutes : online / 60;
  // Weekday values from 1 map to indexes from 0; a value below 1 adds nothing.
  if (const int wd = DayOfWeek(r.startDate); wd >= 1)
    totals.weekdayFee[static_cast<std::size_t>(wd - 1)] += item.totalFee;
  totals.phoneUnits += item.phoneUnits;
  totals.totalBytes += bytes;
  ++totals.rows;
}

// The time before metering belongs to the open period, not to a range of dates.
void addCarryOver(const RecordSelection& selection, const HistoryReadOptions& options, const TAccountList& accounts,
                  HistoryTotals& totals) {
  // Bounded by both the slot count and the name list, whichever is shorter.
  for (int i = 0; i < slotCount(accounts) && i < static_cast<int>(options.accountNames.size()); ++i) {
    const std::string& name = options.accountNames[static_cast<std::size_t>(i)];
    // Only the account filter skips accounts here; the phone and network views still add every
    // carry-over.
    if (selection.filter == HistoryFilter::kAccount && Trim(name) != selection.wantedAccount) continue;
    long long seconds = 0;
    long double amount = 0;
    ReadCarryOver(name, &seconds, &amount);
    HistoryAccountTotals& acc = totals.accounts[static_cast<std::size_t>(i)];
    acc.extraSeconds += seconds;
    acc.extraFee += amount;
    totals.netSeconds += seconds;
    totals.totalFee += amount;
  }
}

}  // namespace

HistoryTotals RunHistoryQuery(const HistoryQuery& query, const HistoryReadOptions& options, TAccountList& accounts,
                              const HistoryFiguresSink& row) {
  HistoryTotals totals;
  // The month totals are zeroed first, so `accounts` ends with this query's sums alone.
  ZeroMonthTotals(accounts);
  const RecordSelection selection(query);
  const std::shared_ptr<const TTariffSnapshot> snapshot = SnapshotOrLoad(
      options.snapshot, options.accountNames, options.defaultAccount, options.specials, options.holidays);
  TRecordPricer pricer(*snapshot, options.accountNames, options.defaultAccount);
  // The pricer works in a table of its own: `accounts` receives the sums of
  // the shown records.
  TAccountList work;
  // `skipAllDamaged` lasts over all files; `asked` below is per file, so each file prompts at most
  // once.
  bool skipAllDamaged = false;
  HistoryStrings texts;

  // The listed files, with the month files before them walked first: the
  // earlier records of a listed record's billing period may sit in them.
  const std::vector<std::string> listed = HistoryFiles(query, options.recordDir);
  std::vector<std::string> files;
  // Nothing listed: nothing to price, so nothing to walk either.
  const std::string firstListed = listed.empty() ? std::string() : listed.front();
  // Month files before the first listed path are walk-only. A period query lists the first month
  // file itself, so nothing is added; a non-period query lists no month file, so every month file
  // is walked first.
  for (const std::string& m : listed.empty() ? std::vector<std::string>() : MonthFileNames(options.recordDir)) {
    const std::string path = platform::joinPath(options.recordDir, m);
    if (path == firstListed) break;
    files.push_back(path);
  }
  // Files at this index and after are the shown ones.
  const std::size_t settled = files.size();
  files.insert(files.end(), listed.begin(), listed.end());

  for (std::size_t f = 0; f < files.size(); ++f) {
    if (totals.terminated) break;
    const std::string& file = files[f];
    const bool shown = f >= settled;
    FeeFileReader reader(file);
    if (!reader.isOpen()) continue;
    bool asked = false;
    TFeeRecord r;
    while (true) {
      // Checked before each record, so a stop request ends the query within one record.
      if (options.terminate && options.terminate->load(std::memory_order_relaxed)) {
        totals.terminated = true;
        break;
      }
      bool readable = true;
      if (!reader.next(&r, &readable)) break;
      // A damaged record whose raw bytes still decode is listed as needing correction; it is
      // neither priced nor added to any total.
      if (!readable && reader.lastRaw() && DecodeFeeRecordFields(reader.lastRaw(), &r, reader.codePage())) {
        // A whole record with impossible times is no damage: the
        // correction repairs it, so it is listed for that.
        r.serverAddress = addressCell(r.serverAddress);
        r.localAddress = addressCell(r.localAddress);
        if (!selection.Take(r)) continue;
        ++totals.needsCorrection;
        HistoryFigures out = FiguresOfCorrection(r, texts);
        out.accountIndex = FindAccountIndex(Trim(r.accountName), options.accountNames);
        if (row) row(std::move(out), texts);
        continue;
      }
      if (!readable) {
        if (!shown) continue;  // it is told about when its own file is listed
        ++totals.unreadable;
        // After the first prompt, further damaged records of the file are only counted. With no
        // callback, each damaged record is skipped.
        if (skipAllDamaged || asked) continue;
        asked = true;
        const DamagedChoice choice = options.onDamaged ? options.onDamaged(file) : DamagedChoice::kSkipRecord;
        if (choice == DamagedChoice::kSkipAll) skipAllDamaged = true;
        // Abandoning a file ends its reading at once; records read before stay in the totals.
        if (choice == DamagedChoice::kSkipFile) {
          totals.abandonedFiles.push_back(file);
          break;
        }
        continue;
      }
      // Records with a negative date or time are dropped before pricing, so they add nothing to
      // the running totals.
      if (r.startDate < 0 || r.dialTime < 0 || r.endDate < 0 || r.hangupTime < 0) continue;
      r.serverAddress = addressCell(r.serverAddress);
      r.localAddress = addressCell(r.localAddress);
      // Evaluated before pricing, so the network filter's rewrite affects the price; walk-only
      // records are never passed to Take.
      const bool take = shown && selection.Take(r);

      TFeeItem item;
      ConvertRecord(r, item);
      // Every record adds to its billing period's running totals, listed or not.
      const int slot = pricer.Price(r, item, work);
      // Returns the slot of the record's account, which addShownRecord uses to index both tables.
      if (!take) continue;
      const std::int64_t online = RecordOnlineSeconds(r);
      const std::int64_t bytes = RecordBytes(r);
      addShownRecord(r, item, slot, online, bytes, options, totals, accounts);

      HistoryFigures out = FiguresOfItem(item, online, bytes, texts);
      out.accountIndex = FindAccountIndex(Trim(item.accountName), options.accountNames);
      if (row) row(std::move(out), texts);
    }
    // A read error on a shown file lists it as abandoned, unless the query was stopped.
    if (reader.readError() && !totals.terminated && shown) totals.abandonedFiles.push_back(file);
  }

  finishAnalysis(totals);
  // Carry-over is added after finishAnalysis, so it enters the totals but not the day, hour or
  // weekday analysis; period queries leave it out.
  if (!query.period && !totals.terminated) addCarryOver(selection, options, accounts, totals);
  return totals;
}

HistoryTotals RunHistoryQuery(const HistoryQuery& query, const HistoryReadOptions& options, TAccountList& accounts,
                              const std::function<void(HistoryRow&&)>& row) {
  // The running columns stay empty and the day flags "0" until the display
  // order is known.
  const HistoryRunning none;
  // Every cell except the three cumulative columns is built now, with empty running values.
  return RunHistoryQuery(query, options, accounts, [&](HistoryFigures&& f, const HistoryStrings& texts) {
    HistoryRow r;
    static_cast<HistoryFigures&>(r) = f;
    for (int c = 0; c < kHistoryColumnCount; ++c)
      if (c != kColCountFee && c != kColTotalByte && c != kColAddupTime)
        AppendHistoryCell(r.cells[static_cast<std::size_t>(c)], f, texts, c, options.feeStyle, none);
    if (row) row(std::move(r));
  });
}

// An upper bound from file sizes: each file gives its size divided by the record size, a partial
// trailing record is not counted, and files whose size can't be read add nothing.
std::size_t HistoryRecordsAtMost(const HistoryQuery& query, std::string_view recordDir) {
  std::size_t records = 0;
  std::error_code ec;
  for (const std::string& f : HistoryFiles(query, recordDir)) {
    const auto size = fs::file_size(fs::path(f), ec);
    if (!ec) records += static_cast<std::size_t>(size / kFeeRecordSize);
  }
  return records;
}

// Running sums accumulate in display order: fees 1.00 then 2.50 give cumulative cells 1.00 and
// 3.50. Every index in `order` must be a valid row.
void FillRunningColumns(std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order, FeeStyle style) {
  const HistoryStrings none;
  HistoryRunning run;
  for (std::uint32_t i : order) {
    HistoryRow& r = rows[i];
    run.fee += r.totalFee;
    run.bytes += r.bytes;
    run.seconds += r.onlineSeconds;
    for (int c : {kColCountFee, kColTotalByte, kColAddupTime}) {
      std::string& cell = r.cells[static_cast<std::size_t>(c)];
      cell.clear();
      AppendHistoryCell(cell, r, none, c, style, run);
    }
  }
}

void MarkDayChanges(std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order) {
  const HistoryRow* previous = nullptr;
  for (std::uint32_t i : order) {
    HistoryRow& r = rows[i];
    const bool newStart = !previous || previous->startDay != r.startDay;
    const bool newStop = !previous || previous->stopDay != r.stopDay;
    // The date cells' last character is the day-change flag: '1' for the first row and whenever
    // the day differs from the row shown above.
    if (!r.cells[kColStartDate].empty()) r.cells[kColStartDate].back() = newStart ? '1' : '0';
    if (!r.cells[kColStopDate].empty()) r.cells[kColStopDate].back() = newStop ? '1' : '0';
    previous = &r;
  }
}

std::vector<std::uint32_t> SortHistoryRows(std::vector<HistoryRow>& rows, int column, bool descending, FeeStyle style) {
  HistorySortInput in;
  in.rows = rows.size();
  in.figures = [&](std::size_t i) -> const HistoryFigures& { return rows[i]; };
  // Sorting may use any cell text, so the cells must be filled before sorting.
  in.text = [&](std::size_t i, int c) -> std::string_view { return rows[i].cells[static_cast<std::size_t>(c)]; };
  // The running columns as they show now: each row's own cells.
  in.running = [&](std::size_t i) {
    HistoryRunning run;
    const auto& c = rows[i].cells;
    run.fee = StrToExtendedDef(Trim(c[kColCountFee]), 0);
    // The byte cell is read as a count of thousands, hence the factor.
    run.bytes = static_cast<std::int64_t>(StrToExtendedDef(Trim(c[kColTotalByte]), 0)) * 1000;
    run.seconds = HMSTextToSeconds(c[kColAddupTime]);
    return run;
  };
  std::vector<std::uint32_t> order = HistorySortOrder(in, column, descending, style);
  // Flags and running columns are rebuilt in the new order after sorting.
  MarkDayChanges(rows, order);
  FillRunningColumns(rows, order, style);
  return order;
}

bool AnyPhoneCharged(const std::vector<std::string>& accountNames) {
  for (const std::string& name : accountNames) {
    RegKey key = settings::OpenKey(settings::phone::key, {name});
    // Accounts without a phone key don't count; one charged account is enough.
    if (key.isOpen() && !settings::Read(key, settings::phone::chkfreephone)) return true;
  }
  return false;
}

int AverageSettlementDay(const std::vector<std::string>& accountNames) {
  int sum = 0, count = 0;
  for (const std::string& name : accountNames) {
    RegKey key = settings::OpenKey(settings::balance::key, {name});
    if (!key.isOpen()) continue;
    sum += settings::Read(key, settings::balance::PhoneBalance);
    ++count;
  }
  // Integer mean over accounts with a balance key, so 20 and 25 give 22; 28 when none has one.
  return count > 0 ? sum / count : 28;
}

int AccountSettlementDay(std::string_view accountName) {
  RegKey key = settings::OpenKey(settings::balance::key, {accountName});
  // 20 when the account has no balance key.
  return key.isOpen() ? settings::Read(key, settings::balance::PhoneBalance) : 20;
}

TDateTime DefaultPeriodStart(TDateTime today) {
  const int day =
      settings::Read(settings::OpenKey(settings::browsebalance::key), settings::browsebalance::PhoneBalance);
  int y = 0, m = 0, d = 0;
  DecodeDate(today, &y, &m, &d);
  // January wraps to December of the year before.
  if (--m < 1) {
    m = 12;
    --y;
  }
  // The stored day is clamped into that month's length.
  return EncodeDate(y, m, ClampDayToMonth(y, m, day));
}

HistoryReadOptions MachineHistoryOptions(std::vector<std::string> accountNames) {
  HistoryReadOptions options;
  options.recordDir = FeeDirectory();
  options.accountNames = std::move(accountNames);
  options.defaultAccount = GetDefaultAccount();
  const HolidayMarkers markers = ReadHolidayMarkers();
  LoadSpecialLists(options.holidays, options.specials, markers.month, markers.day);
  options.today = Today();
  options.phoneCharged = AnyPhoneCharged(options.accountNames);
  return options;
}

HistoryPeriod StoredHistoryPeriod(TDateTime today) {
  HistoryPeriod p{DefaultPeriodStart(today), today};
  RegKey root = settings::OpenKey(settings::browse::key);
  // A stored date of 0 (1899-12-30) is no choice of a user: the value is absent.
  if (const double from = settings::Read(root, settings::browse::datefrom); from > 0) p.from = DateOf(from);
  if (const double to = settings::Read(root, settings::browse::dateto); to > 0) p.to = DateOf(to);
  return p;
}

int DailyFeeBucket(long double fee) {
  // The bounds compare the amount as shown, to a tenth of a cent: a day whose
  // records add up to 2.00 with rounding noise below it still counts from 2.
  static constexpr long long kUpperMils[] = {2000, 5000, 7000, 9000, 11000, 15000, 20000, 25000, 30000};
  // Non-finite amounts fall into the lowest bucket; 1.9996 rounds to 2000 mils and counts as
  // bucket 1.
  const long long mils = std::isfinite(fee) ? std::llround(fee * 1000) : 0;
  int b = 0;
  while (b < 9 && mils >= kUpperMils[b]) ++b;
  return b;
}

std::string HistoryTotalsText(const HistoryTotals& totals, const TLanguage& language) {
  // Keys with a default text fall back to it; keys 58 to 61 have none.
  auto t = [&](int key, std::string_view def = {}) { return language.Text("Tips_History", key, def); };
  const std::string fees = t(152, "(话费+网费):"), yuan = t(153, "元;"), time = t(154, "(网时):");
  auto duration = [&](long long s) { return SecondsToDuration(s, t(155, "小时"), t(156, "分钟"), t(157, "秒")); };
  return t(58) + fees + fixed(totals.totalFee, 2) + yuan + t(59) + time + duration(totals.netSeconds) + ";" + t(60) +
         fees + fixed(totals.todayFee, 2) + yuan + t(61) + time + duration(totals.todaySeconds) + t(158, "。");
}

}  // namespace tarrivo::core
