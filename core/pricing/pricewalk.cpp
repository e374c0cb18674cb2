/*
 * Prices the records of a list of fee files in order, keeping each account's month totals
 * separately for every billing period, and can resume from a checkpoint. PriceRecordFilesFrom
 * zeroes the account table and opens one reader per file. When the checkpoint matches the inputs
 * and the files, it restores the Walk's state and continues after the saved marks. Each record
 * goes through Walk::price to TRecordPricer::Price, which swaps the slot's table totals for those
 * of the record's period, prices, then swaps them back. Afterwards finish loads the totals of the
 * periods holding today. A checkpoint is saved only when the walk neither stopped nor hit a read
 * error, and the monthly quota and carry-over are added only to the returned totals.
 */
#include "core/pricing/pricewalk.h"

#include <cstring>
#include <map>

#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

// Unlike ZeroMonthTotals, also clears the carry-over fee, carry-over seconds and last end time;
// called before every walk, so a fresh walk and a resumed one start from the same table.
void zeroRunningTotals(TAccountList& a) {
  ZeroMonthTotals(a);
  for (TAccountSlot& slot : a.slot) {
    slot.carryFee = 0;
    slot.carrySeconds = 0;
    slot.lastEnd = 0;
  }
}

// The fields of a slot that pricing runs on, from one slot into another.
void copyPeriodTotals(const TAccountSlot& from, TAccountSlot& to) {
  // The same fields ZeroMonthTotals clears; Price and TotalsAt move exactly these between the
  // table and a period's totals, so lastEnd and carry-over are never swapped.
  to.monthPhoneFee = from.monthPhoneFee;
  to.monthNetFee = from.monthNetFee;
  to.monthPhoneMinutes = from.monthPhoneMinutes;
  to.monthNetSeconds = from.monthNetSeconds;
  to.monthOnlineSeconds = from.monthOnlineSeconds;
  to.monthTotalFee = from.monthTotalFee;
  to.monthTraffic = from.monthTraffic;
  to.recordCount = from.recordCount;
  to.packageExhausted = from.packageExhausted;
}

}  // namespace

// Clears every slot of the array, whatever accounts.count says.
void ZeroMonthTotals(TAccountList& accounts) {
  for (TAccountSlot& slot : accounts.slot) {
    slot.monthPhoneFee = 0;
    slot.monthNetFee = 0;
    slot.monthPhoneMinutes = 0;
    slot.monthNetSeconds = 0;
    slot.monthOnlineSeconds = 0;
    slot.monthTotalFee = 0;
    slot.monthTraffic = 0;
    slot.recordCount = 0;
    slot.packageExhausted = false;
  }
}

// Each marker keeps its default unless the current language loads and gives a non-empty text for
// it; the current marker is passed as the lookup's fallback.
HolidayMarkers ReadHolidayMarkers() {
  HolidayMarkers m;
  TLanguage language;
  if (language.LoadCurrent("Chinese(GB-T)")) {
    // An empty marker would remove nothing and leave names IsHoliday cannot read.
    if (std::string t = language.Text("Tips_Message", 58, m.month); !t.empty()) m.month = t;
    if (std::string t = language.Text("Tips_Message", 59, m.day); !t.empty()) m.day = t;
  }
  return m;
}

// The open period's files, the auto-get file first, then this month's.
std::vector<std::string> OpenPeriodFiles(std::string_view recordDir) {
  return {FeeFilePath(recordDir, kAutoGetFile), FeeFilePath(recordDir, kThisMonFile)};
}

// The received count is widened to 64 bits before the sent count is added, so the sum is taken in
// 64 bits.
std::int64_t RecordBytes(const TFeeRecord& r) { return static_cast<std::int64_t>(r.bytesReceived) + r.bytesSent; }

std::int64_t RecordOnlineSeconds(const TFeeRecord& r) {
  // A telephone call is no time on the network.
  if (r.lineSpeed == kLinePhoneCall) return 0;
  // Seconds from the start date plus online time to the end date plus offline time.
  return SecondsBetweenParts(r.startDate, r.onlineTime, r.endDate, r.offlineTime);
}

// Settled month files come first and the open period's files after them; *settled gets the count
// of settled files, the boundary below which records are priced but not counted.
std::vector<std::string> OpenPeriodPricingFiles(std::string_view recordDir, std::size_t* settled) {
  std::vector<std::string> files;
  for (const std::string& name : MonthFileNames(recordDir)) files.push_back(platform::joinPath(recordDir, name));
  if (settled) *settled = files.size();
  for (std::string& f : OpenPeriodFiles(recordDir)) files.push_back(std::move(f));
  return files;
}

// The default account's index is looked up once and may be negative; slotOf handles that.
TRecordPricer::TRecordPricer(const TTariffSnapshot& snapshot, const std::vector<std::string>& accountNames,
                             std::string_view defaultAccount)
    : snapshot_(snapshot), accountNames_(accountNames), defaultIndex_(FindAccountIndex(defaultAccount, accountNames)) {}

// A repeat of the previous name returns the one-entry cache; otherwise, on a name's first sight,
// its tariff and slot index are fixed for the pricer's lifetime.
const TRecordPricer::NameSlot& TRecordPricer::slotOf(std::string_view name) {
  if (last_ && lastKey_ == name) return *last_;
  auto it = slots_.find(name);
  if (it == slots_.end()) {
    NameSlot slot;
    slot.tariff = snapshot_.Find(name);
    if (!slot.tariff) {
      // Not in the snapshot (a dialed number, an account no longer
      // listed): read once for this pricer.
      auto [t, fresh] = unlisted_.try_emplace(std::string(name));
      if (fresh) LoadAccountTariff(name, t->second, accountNames_);
      slot.tariff = &t->second;
    }
    // Fallback order: the name's own index, then the default account's, then slot 0. For example,
    // an unlisted name with an unlisted default gives -1 twice and ends at 0; an index at or above
    // kMaxAccounts also becomes 0.
    int index = FindAccountIndex(name, accountNames_);
    if (index < 0) index = defaultIndex_;
    if (index < 0 || index >= kMaxAccounts) index = 0;
    slot.index = index;
    it = slots_.emplace(std::string(name), slot).first;
  }
  lastKey_ = it->first;
  last_ = &it->second;
  return it->second;
}

int TRecordPricer::SlotOf(std::string_view name) { return slotOf(name).index; }
const TAccountTariff& TRecordPricer::TariffOf(std::string_view name) { return *slotOf(name).tariff; }

// The day of the first date of the billing period holding date, by the slot's settlement day; with
// the slot it keys the per-period totals.
TDateTime TRecordPricer::PeriodStart(int slot, TDateTime date) const {
  TDateTime first = 0, last = 0;
  BillingPeriod(DateOf(date), snapshot_.SettlementDay(slot), &first, &last);
  return first;
}

// The table slot is saved into outside, replaced by the period's totals, priced and advanced by
// fee, online seconds and count, stored back into the period and then restored, so Price leaves
// the table's month fields as it found them.
int TRecordPricer::Price(const TFeeRecord& record, TFeeItem& item, TAccountList& accounts) {
  const NameSlot& slot = slotOf(platform::stripSpace(record.accountName));
  const int index = slot.index;
  TAccountSlot& work = accounts.slot[static_cast<std::size_t>(index)];
  TAccountSlot outside;
  copyPeriodTotals(work, outside);
  // The first record of a slot and period start adds a new Period here.
  Period& period = periods_[{index, PeriodStart(index, record.startDate)}];
  copyPeriodTotals(period.totals, work);
  // The package flag passed is the period's own, so exhausting a package in one period does not
  // carry into the next.
  PriceRecord(record, index, item, /*restore=*/false, *slot.tariff, snapshot_.specials(), snapshot_.holidays(),
              work.packageExhausted, accounts, &snapshot_.calls());
  work.monthTotalFee += item.totalFee;
  work.monthOnlineSeconds += RecordOnlineSeconds(record);
  ++work.recordCount;
  copyPeriodTotals(work, period.totals);
  copyPeriodTotals(outside, work);
  return index;
}

// Every slot gets the totals of its period holding date, or those of a default slot when no record
// fell in that period.
void TRecordPricer::TotalsAt(TDateTime date, TAccountList& accounts) const {
  for (int i = 0; i < kMaxAccounts; ++i) {
    TAccountSlot& slot = accounts.slot[static_cast<std::size_t>(i)];
    const auto it = periods_.find({i, PeriodStart(i, date)});
    copyPeriodTotals(it == periods_.end() ? TAccountSlot{} : it->second.totals, slot);
  }
}

// Each name this pricer has met, with the tariff it priced by; saved in the checkpoint for
// PricesLike to compare.
std::map<std::string, TAccountTariff, std::less<>> TRecordPricer::Used() const {
  std::map<std::string, TAccountTariff, std::less<>> used;
  for (const auto& [name, slot] : slots_) used.emplace(name, *slot.tariff);
  return used;
}

namespace {

// The state a checkpoint saves and restores: the pricer's periods, the walk totals, the last
// priced name and the tariffs used.
class Walk {
 public:
  Walk(const PriceWalkInput& input, const TTariffSnapshot& snapshot, TAccountList& accounts)
      : input_(input), accounts_(accounts), pricer_(snapshot, input.accountNames, input.defaultAccount) {}

  // Continues from the checkpoint's state.
  void resumeFrom(const PriceWalkCheckpoint& from) {
    pricer_.Restore(from.periods);
    // Only lastEnd is taken from the saved table; month totals come back through the restored
    // periods when finish runs.
    for (std::size_t i = 0; i < accounts_.slot.size(); ++i) accounts_.slot[i].lastEnd = from.accounts.slot[i].lastEnd;
    totals_ = from.totals;
    totals_.resumed = true;
    anyPriced_ = from.anyPriced;
    lastName_ = from.lastName;
    used_ = from.used;
  }

  // Prices one record into `p` and, unless it is from a settled file, the totals.
  void price(PricedRecord& p, bool readable, bool counted) {
    // counted is false for records of settled files.
    if (counted) ++totals_.records;
    p.item = TFeeItem{};
    if (!readable) {
      // Shown as the error record; damaged bytes carry no charge.
      if (counted) ++totals_.unreadable;
      p.item.phoneSeconds = -1;
      ConvertRecord(p.record, p.item);
      return;
    }
    const TFeeRecord& r = p.record;
    ConvertRecord(r, p.item);
    // A negative date or time leaves the record converted for display but unpriced and not counted
    // as priced.
    if (r.startDate < 0 || r.dialTime < 0 || r.endDate < 0 || r.hangupTime < 0) {
      p.skipped = true;
      return;
    }
    const std::string_view key = platform::stripSpace(r.accountName);
    // Tariffs carry no dated changes: the one loaded stays in force
    // whatever the record's end date.
    const int index = pricer_.Price(r, p.item, accounts_);
    p.accountIndex = index;
    // Settled records still build their periods' totals in the pricer but add nothing to the walk
    // totals, the last name or lastEnd.
    if (!counted) return;
    ++totals_.priced;
    anyPriced_ = true;
    if (lastName_ != key) lastName_.assign(key);

    const auto i = static_cast<std::size_t>(index);
    accounts_.slot[i].lastEnd = r.endDate + r.hangupTime;
    const std::int64_t bytes = RecordBytes(r);
    const std::int64_t online = RecordOnlineSeconds(r);
    totals_.monthFee += p.item.totalFee;
    totals_.monthBytes += bytes;
    totals_.monthSeconds += online;
    // Day totals take only records whose start date is today.
    if (r.startDate == input_.today) {
      totals_.dayFee += p.item.totalFee;
      totals_.dayBytes += bytes;
      totals_.daySeconds += online;
      totals_.accountDaySeconds[i] += online;
      totals_.accountDayFee[i] += p.item.totalFee;
      ++totals_.accountDayCount[i];
    }
  }

  PriceWalkTotals& totals() { return totals_; }

  // The tariff of the last priced record's name (which bills the monthly
  // phone quota), or null.
  const TAccountTariff* lastTariff() {
    // Null until a counted record is priced, so no quota is added for a walk that priced none.
    if (!anyPriced_) return nullptr;
    return &pricer_.TariffOf(lastName_);
  }

  // The table's running totals: those of the billing periods holding today.
  void finish() { pricer_.TotalsAt(input_.today, accounts_); }

  // Tariffs used earlier stay in the checkpoint, overwritten by this walk's for the same name;
  // resumed is cleared so only a later resume sets it.
  void saveTo(PriceWalkCheckpoint& next) {
    next.periods = pricer_.periods();
    next.accounts = accounts_;
    next.totals = totals_;
    next.totals.resumed = false;
    next.anyPriced = anyPriced_;
    next.lastName = lastName_;
    next.used = used_;
    for (auto& [name, tariff] : pricer_.Used()) next.used.insert_or_assign(name, std::move(tariff));
  }

 private:
  const PriceWalkInput& input_;
  TAccountList& accounts_;
  TRecordPricer pricer_;
  PriceWalkTotals totals_;
  bool anyPriced_ = false;
  std::string lastName_;
  std::map<std::string, TAccountTariff, std::less<>> used_;
};

using Readers = std::vector<std::unique_ptr<FeeFileReader>>;

// Missing files still get a reader, one that is not open, so reader positions match file
// positions.
Readers openFiles(const std::vector<std::string>& files) {
  Readers readers;
  for (const std::string& f : files) readers.push_back(std::make_unique<FeeFileReader>(f));
  return readers;
}

// Whether the files are as the checkpoint left them, the last one perhaps
// grown; positions each reader after the checkpoint's records.
bool filesStillHold(const PriceWalkCheckpoint& from, Readers& readers) {
  // For each saved file the identity must match and the saved last record must read back byte for
  // byte; an earlier file must have no record past it. For example, with 5 saved records the
  // reader seeks to 4 and compares; the last file is then left before record 5.
  const std::size_t n = readers.size();
  for (std::size_t f = 0; f < n; ++f) {
    FeeFileReader& reader = *readers[f];
    const FeeFileMark& mark = from.marks[f];
    const bool lastFile = f + 1 == n;
    if (!mark.present) {
      // A file that was missing may have been created since only when it
      // is the last one (its records all come after the checkpoint).
      if (reader.isOpen() && !lastFile) return false;
      continue;
    }
    platform::FileIdentity id;
    if (!reader.isOpen() || !reader.identity(&id) || !(id == mark.identity)) return false;
    if (mark.records > 0) {
      if (!reader.seekRecord(mark.records - 1)) return false;
      const std::uint8_t* raw = reader.nextRaw();
      if (!raw || std::memcmp(raw, mark.last.data(), kFeeRecordSize) != 0) return false;
    }
    if (!lastFile && reader.nextRaw() != nullptr) return false;  // an earlier file grew
    // Earlier files are set back to their end after the growth check read; an empty last file
    // starts at 0.
    if (!lastFile || mark.records == 0) reader.seekRecord(mark.records);
  }
  return true;
}

// Resuming needs the same files, settled count, names, default account and day, one mark per file
// and a saved snapshot; a different snapshot must price every used name alike.
bool sameInputs(const PriceWalkInput& input, const PriceWalkCheckpoint& from, const TTariffSnapshot& snapshot) {
  if (from.files != input.files || from.settledFiles != input.settledFiles || from.marks.size() != input.files.size() ||
      from.accountNames != input.accountNames || from.defaultAccount != input.defaultAccount ||
      from.today != input.today || !from.snapshot)
    return false;
  return &snapshot == from.snapshot.get() || snapshot.PricesLike(*from.snapshot, from.used);
}

}  // namespace

std::vector<std::string> CheckpointNames(const PriceWalkCheckpoint& checkpoint) {
  std::vector<std::string> names;
  names.reserve(checkpoint.used.size());
  for (const auto& entry : checkpoint.used) names.push_back(entry.first);
  return names;
}

PriceWalkTotals PriceRecordFilesFrom(const PriceWalkInput& input, TAccountList& accounts,
                                     const PriceWalkCheckpoint* from, PriceWalkCheckpoint* next,
                                     const std::function<void(const PricedRecord&)>& visit) {
  const std::shared_ptr<const TTariffSnapshot> snapshot =
      SnapshotOrLoad(input.snapshot, input.accountNames, input.defaultAccount, input.specials, input.holidays);

  zeroRunningTotals(accounts);
  Walk walk(input, *snapshot, accounts);
  Readers readers = openFiles(input.files);
  if (from && sameInputs(input, *from, *snapshot)) {
    if (filesStillHold(*from, readers))
      walk.resumeFrom(*from);
    else
      readers = openFiles(input.files);
  }

  PriceWalkTotals& totals = walk.totals();
  std::vector<FeeFileMark> marks(input.files.size());
  // On resume the saved marks are the base, so a file still missing keeps its saved mark.
  if (from && totals.resumed) marks = from->marks;
  // Without a visitor nobody sees the addresses.
  const bool wantItems = static_cast<bool>(visit);
  PricedRecord p;
  // Stops between files too, once the termination flag was seen.
  for (std::size_t f = 0; f < input.files.size() && !totals.terminated; ++f) {
    FeeFileReader& reader = *readers[f];
    if (!reader.isOpen()) continue;
    FeeFileMark& mark = marks[f];
    mark.present = true;
    reader.identity(&mark.identity);
    p.file = f;
    while (true) {
      if (input.terminate && input.terminate->load(std::memory_order_relaxed)) {
        totals.terminated = true;
        break;
      }
      const std::uint8_t* raw = reader.nextRaw();
      if (!raw) break;
      const bool readable = reader.decode(raw, &p.record, /*addresses=*/wantItems);
      // The record's position in its file, counted from 0.
      p.index = reader.count() - 1;
      p.readable = readable;
      p.skipped = false;
      p.settled = f < input.settledFiles;
      p.accountIndex = 0;
      walk.price(p, readable, !p.settled);
      if (visit) visit(p);
    }
    mark.records = reader.count();
    // The last record's bytes, taken once the file is read to its end.
    if (const std::uint8_t* last = reader.lastRaw()) std::memcpy(mark.last.data(), last, kFeeRecordSize);
    if (reader.readError()) totals.failedFiles.push_back(input.files[f]);
  }

  walk.finish();
  if (next) {
    *next = PriceWalkCheckpoint{};
    if (!totals.terminated && totals.failedFiles.empty()) {
      next->files = input.files;
      next->accountNames = input.accountNames;
      next->defaultAccount = input.defaultAccount;
      next->today = input.today;
      next->snapshot = snapshot;
      next->settledFiles = input.settledFiles;
      next->marks = std::move(marks);
      walk.saveTo(*next);
    }
  }

  // A copy, so the quota and carry-over below reach only the returned totals, not the checkpoint
  // saved above.
  PriceWalkTotals result = totals;
  // The fixed monthly telephone amount is billed as a whole, not per record.
  if (const TAccountTariff* tariff = walk.lastTariff(); tariff && tariff->phoneQuotaOn) {
    result.monthlyQuota = tariff->phoneQuota;
    result.monthFee += tariff->phoneQuota;
  }

  if (input.addCarryOver) {
    // The account count is held within 0 to kMaxAccounts before indexing slots.
    const int count = accounts.count < 0 ? 0 : (accounts.count > kMaxAccounts ? kMaxAccounts : accounts.count);
    for (int i = 0; i < count; ++i) {
      long long seconds = 0;
      long double amount = 0;
      ReadCarryOver(accounts.slot[i].accountName, &seconds, &amount);
      accounts.slot[i].carrySeconds = seconds;
      accounts.slot[i].carryFee = amount;
      result.monthSeconds += seconds;
      result.monthFee += amount;
    }
  }
  return result;
}

PriceWalkTotals PriceRecordFiles(const PriceWalkInput& input, TAccountList& accounts,
                                 const std::function<void(const PricedRecord&)>& visit) {
  // A full walk with no checkpoint to resume from or save.
  return PriceRecordFilesFrom(input, accounts, nullptr, nullptr, visit);
}

}  // namespace tarrivo::core
