/*
 * Reads the fee record files a history query names, prices each usable record, and hands every
 * shown record to a callback as a row of ready cell texts while it adds up the query's totals,
 * per-account sums and analysis arrays. HistoryFiles picks the listed files. RunHistoryQuery first
 * walks the month files before them, unshown, so each billing period's running sums are complete.
 * RecordSelection decides which records are shown, and addShownRecord feeds the totals. After the
 * rows are gathered, SortHistoryRows sets their display order, day flags and running columns. The
 * rest reads period and settlement settings and words the totals line.
 */
#include "core/historyquery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/feefile.h"
#include "core/language.h"
#include "core/phonefee.h"
#include "core/pricewalk.h"
#include "core/pub.h"
#include "core/settings.h"
#include "core/settle.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

namespace fs = std::filesystem;

// Lowers byte by byte; the cast to unsigned char keeps bytes above 0x7F from reaching tolower as
// negative values. File names are matched through it without regard to case, and MonthNodeText
// shows them lowercased.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An address text without a "." is no address (an empty or damaged field).
std::string addressCell(const std::string& text) { return text.find('.') == std::string::npos ? std::string() : text; }

// printf's "%.*Lf" does the rounding and places the decimal point, e.g. fixed(12.5, 2) gives
// "12.50".
std::string fixed(long double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
  return buf;
}

// The text always ends in "[0", so the day flag is the cell's last character and MarkDayChanges
// can overwrite it in place without reparsing the date.
std::string dateCell(TDateTime date, TDateTime first, TDateTime second) {
  // The day-change flag is set once the display order is known.
  return DateToYMDText(date) + " " + TimeToHMSText(first) + " | " + TimeToHMSText(second) + "[0";
}

// Right-aligns a number's text (ASCII, no blanks): the same as PadSpaces
// without its code-page conversion, which would dominate a large read.
std::string padNumber(std::string text, std::size_t width) {
  // A text already at or past `width` comes back unchanged and is never cut; e.g. ("42", 6) gives
  // "    42".
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Speeds in this range mark call records, whose bytes cell shows the record's note instead of a
// byte count.
bool isNoteSpeed(std::int32_t speed) { return speed >= kLinePhoneCall && speed <= kLineInternational; }

// Every cell is made once, at read time, so a sort compares these texts. The numeric fields copied
// at the end carry the figures that the running columns and day marks need. The running columns
// stay empty until FillRunningColumns fills them.
HistoryRow makeRow(const TFeeItem& item, std::int64_t onlineSeconds, std::int64_t bytes, FeeStyle style) {
  HistoryRow row;
  auto& c = row.cells;
  c[kColStartTag] = std::to_string(item.phoneMark);
  c[kColStartDate] = dateCell(item.startDate, item.dialTime, item.onlineTime);
  c[kColStopTag] = std::to_string(item.netMark);
  c[kColStopDate] = dateCell(item.endDate, item.hangupTime, item.offlineTime);
  c[kColNDelay] = SecondsToHHMMSS(onlineSeconds);
  c[kColNetFee] = FeeCell(item.netFee, style);
  c[kColPDelay] = SecondsToHHMMSS(item.phoneSeconds);
  c[kColPhoneFee] = FeeCell(item.phoneFee, style);
  c[kColTotalFee] = FeeCell(item.totalFee, style);
  // An empty account name shows as "...", in correction rows as well.
  c[kColConnect] = item.accountName.empty() ? std::string("...") : item.accountName;
  // Fixed widths let the ordinal text comparison in SortHistoryRows order non-negative whole
  // numbers by value, e.g. "    42" before "   123".
  c[kColPMin] = padNumber(std::to_string(item.phoneMinutes), 6);
  c[kColPTimes] = padNumber(std::to_string(item.phoneUnits), 6);
  // Width 20 holds any int64 in decimal, with its sign.
  c[kColBytes] = isNoteSpeed(item.lineSpeed) ? item.note : padNumber(std::to_string(bytes), 20);
  c[kColSpeed] = padNumber(std::to_string(item.lineSpeed), 10);
  c[kColServerIp] = item.serverAddress;
  c[kColLocalIp] = item.localAddress;
  // The average appears only when there is online time, which also keeps the division off zero.
  // For example, 3,000,000 bytes over 600 s give 5000 B/s, then 5.00 after the /1000, so the cell
  // reads "  5.00 KB/s". Otherwise the cell stays empty.
  if (onlineSeconds != 0)
    c[kColAverageByte] =
        padNumber(fixed(static_cast<long double>(bytes) / static_cast<long double>(onlineSeconds) / 1000, 2), 6) +
        " KB/s";
  // The figures are kept beside the texts: running totals and day changes are computed from these,
  // not from the padded cells.
  row.lineSpeed = item.lineSpeed;
  row.phoneMark = item.phoneMark;
  row.netMark = item.netMark;
  row.phoneFee = item.phoneFee;
  row.netFee = item.netFee;
  row.totalFee = item.totalFee;
  row.startDate = item.startDate;
  row.stopDate = item.endDate;
  row.bytes = bytes;
  row.onlineSeconds = onlineSeconds;
  return row;
}

// A record whose times cannot describe a connection (it ends before it
// starts): its dates and who made it, no prices, nothing added up.
HistoryRow makeCorrectionRow(const TFeeRecord& r) {
  HistoryRow row;
  auto& c = row.cells;
  c[kColStartTag] = "0";
  c[kColStartDate] = dateCell(r.startDate, r.dialTime, r.onlineTime);
  c[kColStopTag] = "0";
  c[kColStopDate] = dateCell(r.endDate, r.hangupTime, r.offlineTime);
  c[kColConnect] = r.accountName.empty() ? std::string("...") : r.accountName;
  c[kColServerIp] = r.serverAddress;
  c[kColLocalIp] = r.localAddress;
  row.lineSpeed = r.lineSpeed;
  row.startDate = r.startDate;
  row.stopDate = r.endDate;
  // No fee, byte or time field is set here, so the row keeps whatever HistoryRow is built with and
  // has no delay, fee or traffic cells.
  row.needsCorrection = true;
  return row;
}

// The first position of the largest positive value; -1 when none is positive.
template <typename T, std::size_t N>
int maxPosition(const std::array<T, N>& values, std::size_t first) {
  int best = -1;
  // The strict ">" keeps the first of equal maxima. For example, {0, 3, 5, 5} searched from 1
  // gives 2.
  for (std::size_t i = first; i < N; ++i)
    if (values[i] > 0 && (best < 0 || values[i] > values[static_cast<std::size_t>(best)])) best = static_cast<int>(i);
  return best;
}

// Fee buckets count days (one per feeByDate entry), not records. The day arrays are indexed by day
// of month 1 to 31, so their search starts at 1, while hours and weekdays start at 0.
void finishAnalysis(HistoryTotals& t) {
  for (const auto& [date, fee] : t.feeByDate) ++t.feeBuckets[static_cast<std::size_t>(DailyFeeBucket(fee))];
  t.maxFeeDay = maxPosition(t.dayFee, 1);
  t.maxBytesDay = maxPosition(t.dayBytes, 1);
  t.maxDialsDay = maxPosition(t.dayDials, 1);
  t.maxSecondsDay = maxPosition(t.daySeconds, 1);
  t.maxMinutesHour = maxPosition(t.hourMinutes, 0);
  t.maxFeeWeekday = maxPosition(t.weekdayFee, 0);
}

// The account list's own count is clamped to 0..kMaxAccounts before it is used as a loop bound
// over slot arrays.
int slotCount(const TAccountList& accounts) { return std::clamp<int>(accounts.count, 0, kMaxAccounts); }

}  // namespace

// Any selection other than the four fixed ones is taken as an account name; RecordSelection trims
// it and compares it with each record's trimmed account.
HistoryFilter FilterOfSelection(std::string_view selection) {
  if (selection == kSelectCurrent || selection == kSelectPeriods) return HistoryFilter::kNone;
  if (selection == kSelectPhone) return HistoryFilter::kPhone;
  if (selection == kSelectNet) return HistoryFilter::kNet;
  return HistoryFilter::kAccount;
}

// Out-of-range columns give an empty key.
std::string_view HistoryColumnKey(int column) {
  return column >= 0 && column < kHistoryColumnCount ? kHistoryColumnKeys[static_cast<std::size_t>(column)]
                                                     : std::string_view();
}

// -1 when no column has the key; the match is exact and case-sensitive.
int HistoryColumnOfKey(std::string_view key) {
  for (int i = 0; i < kHistoryColumnCount; ++i)
    if (kHistoryColumnKeys[static_cast<std::size_t>(i)] == key) return i;
  return -1;
}

// kMils shows three decimals and every other style two, padded to 8 so that fees with equal digit
// counts sort by value; e.g. 3.5 in kCents gives "    3.50".
std::string FeeCell(long double fee, FeeStyle style) {
  return padNumber(fixed(fee, style == FeeStyle::kMils ? 3 : 2), 8);
}

// Keeps regular files whose lowercased name ends in ".fic", is longer than that suffix and
// contains "fee". Any directory error ends the walk and returns what was gathered so far. The
// names are sorted ordinally in their own spelling, which for names like the one in
// MonthNodeText's example is month order.
std::vector<std::string> MonthFileNames(std::string_view recordDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(std::string(recordDir)), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    const std::string low = lower(name);
    if (low.size() > 4 && low.ends_with(".fic") && low.find("fee") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The first three characters are dropped whatever they are, and a dash goes in only when more than
// four remain. For example, "fee1.fic" gives "1[fee1.fic]".
std::string MonthNodeText(std::string_view fileName) {
  // "fee200305.fic" -> "2003-05[fee200305.fic]"
  std::string stem(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
  stem = stem.size() > 3 ? stem.substr(3) : std::string();
  if (stem.size() > 4) stem.insert(4, "-");
  return stem + "[" + lower(fileName) + "]";
}

// Returns nullopt when the file cannot be opened or has no readable record with non-negative
// dates.
std::optional<RecordFileSpan> RecordFileDates(std::string_view path) {
  FeeFileReader reader(path);
  if (!reader.isOpen()) return std::nullopt;
  std::optional<RecordFileSpan> span;
  TFeeRecord r;
  bool readable = true;
  while (reader.next(&r, &readable)) {
    if (!readable || r.startDate < 0 || r.endDate < 0) continue;
    // The first usable record seeds the span, so the min and max below need no sentinel values.
    if (!span) span = RecordFileSpan{DateOf(r.startDate), DateOf(r.endDate)};
    span->from = std::min(span->from, DateOf(r.startDate));
    span->to = std::max(span->to, DateOf(r.endDate));
  }
  return span;
}

// A single-file query yields at most that one month file. A period query yields every month file
// followed by the automatic and current files. Any other query yields only the last two, each only
// when it exists.
std::vector<std::string> HistoryFiles(const HistoryQuery& query, std::string_view recordDir) {
  std::vector<std::string> files;
  const std::vector<std::string> months = MonthFileNames(recordDir);
  if (query.singleFile) {
    // Only a name of the record directory: a chosen path never leads outside it.
    std::string wanted = query.monthFile;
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

  // Both bounds are cut to whole days, and a reversed range is swapped, so a range given backwards
  // selects the same records.
  explicit RecordSelection(const HistoryQuery& query)
      : filter(FilterOfSelection(query.selection)),
        wantedAccount(Trim(query.selection)),
        period(query.period),
        from(DateOf(query.from)),
        to(DateOf(query.to)) {
    if (from > to) std::swap(from, to);
  }

  // True when `r` is shown; a record of the network filter keeps only its
  // network charge.
  bool Take(TFeeRecord& r) const {
    // With `from` on day D, records starting on D-1 or later pass, and any record ending after
    // `to` is dropped.
    if (period && (r.startDate < from - 1 || r.endDate > to)) return false;
    switch (filter) {
      case HistoryFilter::kPhone:
        if (r.lineSpeed != kLinePhoneCall) return false;
        break;
      case HistoryFilter::kNet:
        if (r.lineSpeed == kLinePhoneCall) return false;
        // The record is changed in place, and the caller prices it after this call, so a
        // network-filtered record is priced as network-only.
        r.lineSpeed = kLineNetOnly;  // the network charge alone
        break;
      case HistoryFilter::kAccount:
        if (Trim(r.accountName) != wantedAccount) return false;
        break;
      case HistoryFilter::kNone:
        break;
    }
    // Records with a negative date or time are refused even when the filter accepts them.
    return !(r.startDate < 0 || r.dialTime < 0 || r.endDate < 0 || r.hangupTime < 0);
  }
};

// Adds one shown record to the totals, its account and the analysis accumulators.
void addShownRecord(const TFeeRecord& r, const TFeeItem& item, int slot, std::int64_t online, std::int64_t bytes,
                    const HistoryReadOptions& options, HistoryTotals& totals, TAccountList& accounts) {
  // Each shown record adds to three places: the query totals, the slot's HistoryAccountTotals and
  // the caller's TAccountList slot. The pricer's `slot` must index both arrays.
  totals.totalFee += item.totalFee;
  totals.netSeconds += online;

  HistoryAccountTotals& acc = totals.accounts[static_cast<std::size_t>(slot)];
  acc.phoneFee += item.phoneFee;
  acc.phoneMinutes += item.phoneMinutes;
  acc.netFee += item.netFee;
  acc.netSeconds += online;
  acc.bytes += bytes;
  ++acc.count;
  TAccountSlot& account = accounts.slot[static_cast<std::size_t>(slot)];
  account.monthTotalFee += item.totalFee;
  account.monthOnlineSeconds += online;
  ++account.recordCount;
  if (r.startDate == options.today) {
    totals.todayFee += item.totalFee;
    totals.todaySeconds += online;
    acc.todayFee += item.totalFee;
    acc.todaySeconds += online;
    ++acc.todayCount;
  }
  // Keyed by whole day number, so finishAnalysis counts one fee bucket per calendar day.
  totals.feeByDate[static_cast<int>(DateOf(r.startDate))] += item.totalFee;

  // The analysis accumulators.
  int y = 0, m = 0, d = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(r.startDate, &y, &m, &d);
  DecodeTime(r.dialTime, &hour, &minute, &second, &ms);
  if (d >= 1 && d <= 31) {
    totals.dayFee[static_cast<std::size_t>(d)] += item.totalFee;
    ++totals.dayDials[static_cast<std::size_t>(d)];
    totals.daySeconds[static_cast<std::size_t>(d)] += online;
    totals.dayBytes[static_cast<std::size_t>(d)] += bytes;
  }
  if (hour >= 0 && hour < 24)
    totals.hourMinutes[static_cast<std::size_t>(hour)] += options.phoneCharged ? item.phoneMinutes : online / 60;
  // DayOfWeek counts from 1 for Sunday, so weekdayFee[0] holds Sunday.
  if (const int wd = DayOfWeek(r.startDate); wd >= 1)
    totals.weekdayFee[static_cast<std::size_t>(wd - 1)] += item.totalFee;
  totals.phoneUnits += item.phoneUnits;
  totals.totalBytes += bytes;
  ++totals.rows;
}

// The time before metering belongs to the open period, not to a range of dates.
void addCarryOver(const RecordSelection& selection, const HistoryReadOptions& options, const TAccountList& accounts,
                  HistoryTotals& totals) {
  // Walks only slots that both the account list and the name list reach. Only the selected account
  // is taken under an account filter.
  for (int i = 0; i < slotCount(accounts) && i < static_cast<int>(options.accountNames.size()); ++i) {
    const std::string& name = options.accountNames[static_cast<std::size_t>(i)];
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
                              const std::function<void(HistoryRow&&)>& row) {
  HistoryTotals totals;
  // The caller's account sums are cleared first, so afterwards they hold only the records this
  // query shows.
  ZeroMonthTotals(accounts);
  const RecordSelection selection(query);
  const std::shared_ptr<const TTariffSnapshot> snapshot = SnapshotOrLoad(
      options.snapshot, options.accountNames, options.defaultAccount, options.specials, options.holidays);
  TRecordPricer pricer(*snapshot, options.accountNames, options.defaultAccount);
  // The pricer works in a table of its own: `accounts` receives the sums of
  // the shown records.
  TAccountList work;
  // Once the callback answers kSkipAll, no file asks about damage again; `asked` limits asking to
  // once per file.
  bool skipAllDamaged = false;

  // The listed files, with the month files before them walked first: the
  // earlier records of a listed record's billing period may sit in them.
  const std::vector<std::string> listed = HistoryFiles(query, options.recordDir);
  std::vector<std::string> files;
  const std::string firstListed = listed.empty() ? std::string() : listed.front();
  for (const std::string& m : MonthFileNames(options.recordDir)) {
    const std::string path = platform::joinPath(options.recordDir, m);
    // Paths are compared as text, which works because HistoryFiles and this loop both build them
    // with joinPath from the directory's own names.
    if (!listed.empty() && path == firstListed) break;
    files.push_back(path);
  }
  const std::size_t settled = files.size();
  files.insert(files.end(), listed.begin(), listed.end());

  for (std::size_t f = 0; f < files.size(); ++f) {
    // A stop requested during one file also skips the remaining files; `terminated` also
    // suppresses the carry-over below.
    if (totals.terminated) break;
    const std::string& file = files[f];
    const bool shown = f >= settled;
    FeeFileReader reader(file);
    if (!reader.isOpen()) continue;
    bool asked = false;
    TFeeRecord r;
    while (true) {
      // The stop flag is polled before each record, so a stop takes effect within one record.
      if (options.terminate && options.terminate->load(std::memory_order_relaxed)) {
        totals.terminated = true;
        break;
      }
      bool readable = true;
      if (!reader.next(&r, &readable)) break;
      // Handles a record the reader flags as unreadable whose raw fields still decode.
      if (!readable && reader.lastRaw() && DecodeFeeRecordFields(reader.lastRaw(), &r, reader.codePage())) {
        // A whole record with impossible times is no damage: the
        // correction repairs it, so it is listed for that.
        r.serverAddress = addressCell(r.serverAddress);
        r.localAddress = addressCell(r.localAddress);
        if (!selection.Take(r)) continue;
        ++totals.needsCorrection;
        HistoryRow out = makeCorrectionRow(r);
        out.accountIndex = FindAccountIndex(Trim(r.accountName), options.accountNames);
        if (row) row(std::move(out));
        continue;
      }
      if (!readable) {
        // Damaged records in files walked only for running sums are neither counted nor asked
        // about.
        if (!shown) continue;  // it is told about when its own file is listed
        ++totals.unreadable;
        if (skipAllDamaged || asked) continue;
        asked = true;
        // Without a callback, each damaged record is simply skipped. kSkipFile ends this file and
        // lists it as abandoned.
        const DamagedChoice choice = options.onDamaged ? options.onDamaged(file) : DamagedChoice::kSkipRecord;
        if (choice == DamagedChoice::kSkipAll) skipAllDamaged = true;
        if (choice == DamagedChoice::kSkipFile) {
          totals.abandonedFiles.push_back(file);
          break;
        }
        continue;
      }
      // Records with negative dates or times are dropped before pricing, so they add nothing to
      // running sums.
      if (r.startDate < 0 || r.dialTime < 0 || r.endDate < 0 || r.hangupTime < 0) continue;
      r.serverAddress = addressCell(r.serverAddress);
      r.localAddress = addressCell(r.localAddress);
      // Take runs only for shown files, and before ConvertRecord and Price, because it may rewrite
      // lineSpeed.
      const bool take = shown && selection.Take(r);

      TFeeItem item;
      ConvertRecord(r, item);
      // Every record adds to its billing period's running totals, listed or not.
      const int slot = pricer.Price(r, item, work);
      if (!take) continue;
      const std::int64_t online = RecordOnlineSeconds(r);
      const std::int64_t bytes = RecordBytes(r);
      addShownRecord(r, item, slot, online, bytes, options, totals, accounts);

      HistoryRow out = makeRow(item, online, bytes, options.feeStyle);
      out.accountIndex = FindAccountIndex(Trim(item.accountName), options.accountNames);
      if (row) row(std::move(out));
    }
    // A read error in a shown file lists it as abandoned, unless the query was stopped.
    if (reader.readError() && !totals.terminated && shown) totals.abandonedFiles.push_back(file);
  }

  finishAnalysis(totals);
  // Carry-over belongs only to queries of the open period, and is skipped when the read was
  // stopped.
  if (!query.period && !totals.terminated) addCarryOver(selection, options, accounts, totals);
  return totals;
}

// Kilobytes truncated, e.g. 1999 bytes give "         1".
std::string RunningTrafficCell(std::int64_t bytes) { return padNumber(std::to_string(bytes / 1000), 10); }

// `order` must be the display order: each row's cells hold the sums of itself and every row shown
// above it.
void FillRunningColumns(std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order, FeeStyle style) {
  long double fee = 0;
  std::int64_t bytes = 0, seconds = 0;
  for (std::uint32_t i : order) {
    HistoryRow& r = rows[i];
    fee += r.totalFee;
    bytes += r.bytes;
    seconds += r.onlineSeconds;
    r.cells[kColCountFee] = FeeCell(fee, style);
    r.cells[kColTotalByte] = RunningTrafficCell(bytes);
    r.cells[kColAddupTime] = SecondsToHHMMSS(seconds);
  }
}

// The first shown row always gets '1'. Dates are compared as whole days, so two rows on the same
// day at different times get '0'. Empty date cells are left alone.
void MarkDayChanges(std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order) {
  const HistoryRow* previous = nullptr;
  for (std::uint32_t i : order) {
    HistoryRow& r = rows[i];
    const bool newStart = !previous || DateOf(previous->startDate) != DateOf(r.startDate);
    const bool newStop = !previous || DateOf(previous->stopDate) != DateOf(r.stopDate);
    if (!r.cells[kColStartDate].empty()) r.cells[kColStartDate].back() = newStart ? '1' : '0';
    if (!r.cells[kColStopDate].empty()) r.cells[kColStopDate].back() = newStop ? '1' : '0';
    previous = &r;
  }
}

// Reversing after a stable sort puts equal cells in reverse read order when descending. An unknown
// column leaves read order, reversed if asked. Day flags and running columns are rebuilt for each
// new order, so this must run after every reorder.
std::vector<std::uint32_t> SortHistoryRows(std::vector<HistoryRow>& rows, int column, bool descending,
                                           FeeStyle style) {
  std::vector<std::uint32_t> order(rows.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  if (column >= 0 && column < kHistoryColumnCount) {
    const auto c = static_cast<std::size_t>(column);
    // Ordinal comparison of the texts; cells are padded so that numbers of
    // equal width compare as numbers. Equal texts keep the read order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return rows[a].cells[c] < rows[b].cells[c]; });
  }
  if (descending) std::reverse(order.begin(), order.end());
  MarkDayChanges(rows, order);
  FillRunningColumns(rows, order, style);
  return order;
}

// Accounts with no phone settings key are ignored; one open key with chkfreephone unset is enough.
bool AnyPhoneCharged(const std::vector<std::string>& accountNames) {
  for (const std::string& name : accountNames) {
    RegKey key = settings::OpenKey(settings::phone::key, {name});
    if (key.isOpen() && !settings::Read(key, settings::phone::chkfreephone)) return true;
  }
  return false;
}

// The integer mean truncates, e.g. days 20 and 25 give 22; 28 when no account has a key.
int AverageSettlementDay(const std::vector<std::string>& accountNames) {
  int sum = 0, count = 0;
  for (const std::string& name : accountNames) {
    RegKey key = settings::OpenKey(settings::balance::key, {name});
    if (!key.isOpen()) continue;
    sum += settings::Read(key, settings::balance::PhoneBalance);
    ++count;
  }
  return count > 0 ? sum / count : 28;
}

// 20 when the account has no key.
int AccountSettlementDay(std::string_view accountName) {
  RegKey key = settings::OpenKey(settings::balance::key, {accountName});
  return key.isOpen() ? settings::Read(key, settings::balance::PhoneBalance) : 20;
}

// Takes the stored day in the month before today. January steps back to December of the year
// before, and a stored 31 in a 30-day month becomes 30.
TDateTime DefaultPeriodStart(TDateTime today) {
  const int day =
      settings::Read(settings::OpenKey(settings::browsebalance::key), settings::browsebalance::PhoneBalance);
  int y = 0, m = 0, d = 0;
  DecodeDate(today, &y, &m, &d);
  if (--m < 1) {
    m = 12;
    --y;
  }
  return EncodeDate(y, m, ClampDayToMonth(y, m, day));
}

// `today` and phone charging are read once here, so options built before midnight keep the earlier
// day.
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

// Starts from DefaultPeriodStart..today; each stored bound replaces its default only when
// positive, cut to a whole day.
HistoryPeriod StoredHistoryPeriod(TDateTime today) {
  HistoryPeriod p{DefaultPeriodStart(today), today};
  RegKey root = settings::OpenKey(settings::browse::key);
  // A stored date of 0 (1899-12-30) is no choice of a user: the value is absent.
  if (const double from = settings::Read(root, settings::browse::datefrom); from > 0) p.from = DateOf(from);
  if (const double to = settings::Read(root, settings::browse::dateto); to > 0) p.to = DateOf(to);
  return p;
}

// Returns 0 to 9. For example, 1.9996 rounds to 2000 mils and counts from the second bucket;
// 300.00 or more gives 9; NaN or infinity gives 0.
int DailyFeeBucket(long double fee) {
  // The bounds compare the amount as shown, to a tenth of a cent: a day whose
  // records add up to 2.00 with rounding noise below it still counts from 2.
  static constexpr long long kUpperMils[] = {2000, 5000, 7000, 9000, 11000, 15000, 20000, 25000, 30000};
  const long long mils = std::isfinite(fee) ? std::llround(fee * 1000) : 0;
  int b = 0;
  while (b < 9 && mils >= kUpperMils[b]) ++b;
  return b;
}

// Fees are always written with two decimals, whatever the fee style. Keys 58 to 61 have no
// fallback text.
std::string HistoryTotalsText(const HistoryTotals& totals, const TLanguage& language) {
  auto t = [&](int key, std::string_view def = {}) { return language.Text("Tips_History", key, def); };
  const std::string fees = t(152, "(话费+网费):"), yuan = t(153, "元;"), time = t(154, "(网时):");
  auto duration = [&](long long s) { return SecondsToDuration(s, t(155, "小时"), t(156, "分钟"), t(157, "秒")); };
  return t(58) + fees + fixed(totals.totalFee, 2) + yuan + t(59) + time + duration(totals.netSeconds) + ";" + t(60) +
         fees + fixed(totals.todayFee, 2) + yuan + t(61) + time + duration(totals.todaySeconds) + t(158, "。");
}

}  // namespace tarrivo::core
