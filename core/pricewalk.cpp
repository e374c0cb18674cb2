/*
 * Prices the records of the open period's fee files in file order, feeding each through
 * PriceRecord against one account table so that packages, over-time rates and traffic tiers see
 * usage in sequence. PriceRecordFilesFrom loads or reuses a tariff snapshot and zeroes the table's
 * running totals. When a checkpoint matches the inputs and the files still hold its records, it
 * restores the walk's state and positions the readers past those records. Walk caches each record
 * name's tariff and slot, accumulates month and day totals and saves its state as the next
 * checkpoint. The last priced name's monthly phone quota and optional carry-over are added
 * afterwards, outside the checkpoint.
 */
#include "core/pricewalk.h"

#include <cstring>
#include <map>

#include "core/feefile.h"
#include "core/language.h"
#include "core/pub.h"
#include "core/settle.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

// Clears everything a walk accumulates: the month totals plus each slot's carry-over and last end,
// which ZeroMonthTotals alone keeps.
void zeroRunningTotals(TAccountList& a) {
  ZeroMonthTotals(a);
  for (TAccountSlot& slot : a.slot) {
    slot.carryFee = 0;
    slot.carrySeconds = 0;
    slot.lastEnd = 0;
  }
}

std::int32_t megabytes(const TFeeRecord& r) {
  // The byte counts are summed in 64 bits before dividing; the division truncates, so 1,999,999
  // bytes count as 1 MB.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(r.bytesReceived) + r.bytesSent) / 1000000);
}

}  // namespace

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
  }
}

HolidayMarkers ReadHolidayMarkers() {
  HolidayMarkers m;
  TLanguage language;
  // The defaults in HolidayMarkers are replaced only when LoadCurrent succeeds.
  if (language.LoadCurrent("Chinese(GB-T)")) {
    // An empty marker would remove nothing and leave names IsHoliday cannot read.
    if (std::string t = language.Text("Tips_Message", 58, m.month); !t.empty()) m.month = t;
    if (std::string t = language.Text("Tips_Message", 59, m.day); !t.empty()) m.day = t;
  }
  return m;
}

std::vector<std::string> OpenPeriodFiles(std::string_view recordDir) {
  // The walk reads the files in this order, and a checkpoint lets only the last of them grow
  // between walks.
  return {FeeFilePath(recordDir, kAutoGetFile), FeeFilePath(recordDir, kThisMonFile)};
}

namespace {

// The running totals a walk fills, copied from one table into another.
void copyRunningTotals(const TAccountList& from, TAccountList& to) {
  // Copies the month totals, last end and record count only; carry-over fields stay as
  // zeroRunningTotals left them.
  for (std::size_t i = 0; i < to.slot.size(); ++i) {
    const TAccountSlot& f = from.slot[i];
    TAccountSlot& t = to.slot[i];
    t.monthPhoneFee = f.monthPhoneFee;
    t.monthNetFee = f.monthNetFee;
    t.monthPhoneMinutes = f.monthPhoneMinutes;
    t.monthNetSeconds = f.monthNetSeconds;
    t.monthOnlineSeconds = f.monthOnlineSeconds;
    t.monthTotalFee = f.monthTotalFee;
    t.monthTraffic = f.monthTraffic;
    t.lastEnd = f.lastEnd;
    t.recordCount = f.recordCount;
  }
}

using TariffMap = std::map<std::string, TAccountTariff, std::less<>>;

// What the walk knows of one account name as records spell it (trimmed):
// its tariff and its slot, resolved once per distinct name.
struct NameSlot {
  // Points into the snapshot or into the walk's unlisted map; std::map nodes do not move on
  // insertion, so the pointer stays valid for the walk.
  const TAccountTariff* tariff = nullptr;
  // Already clamped to 0..kMaxAccounts-1 by slotOf.
  int index = 0;
};

class Walk {
 public:
  // Resolved once; names missing from the account list fall back to this slot.
  Walk(const PriceWalkInput& input, const TTariffSnapshot& snapshot, TAccountList& accounts)
      : input_(input),
        snapshot_(snapshot),
        accounts_(accounts),
        defaultIndex_(FindAccountIndex(input.defaultAccount, input.accountNames)) {}

  // Continues from the checkpoint's state.
  void resumeFrom(const PriceWalkCheckpoint& from) {
    // Running totals come from the checkpoint's table, while the table's other fields stay as the
    // caller passed them.
    copyRunningTotals(from.accounts, accounts_);
    totals_ = from.totals;
    // saveTo clears this flag again, so a stored checkpoint never carries it.
    totals_.resumed = true;
    packageExhausted_ = from.packageExhausted;
    anyPriced_ = from.anyPriced;
    lastName_ = from.lastName;
    // Keeps the tariffs met before the checkpoint, so the next checkpoint still lists names that
    // no later record repeats.
    used_ = from.used;
  }

  const NameSlot& slotOf(std::string_view name) {
    // Fast path for runs of one name; lastKey_ views the map's own key, and slots_ never erases
    // during a walk.
    if (last_ && lastKey_ == name) return *last_;
    auto it = slots_.find(name);
    if (it == slots_.end()) {
      NameSlot slot;
      slot.tariff = snapshot_.Find(name);
      if (!slot.tariff) {
        // Not in the snapshot (a dialed number, an account no longer
        // listed): read once for this walk.
        auto [t, fresh] = unlisted_.try_emplace(std::string(name));
        // try_emplace inserts an empty tariff first, and `fresh` makes the registry read happen
        // only once per unlisted name.
        if (fresh) LoadAccountTariff(name, t->second, input_.accountNames);
        slot.tariff = &t->second;
      }
      int index = FindAccountIndex(name, input_.accountNames);
      // Unknown names go to the default account's slot; if that is missing or out of range too,
      // slot 0 takes the record.
      if (index < 0) index = defaultIndex_;
      if (index < 0 || index >= kMaxAccounts) index = 0;
      slot.index = index;
      it = slots_.emplace(std::string(name), slot).first;
    }
    lastKey_ = it->first;
    last_ = &it->second;
    return it->second;
  }

  // Prices one record into `p` and the totals.
  void price(PricedRecord& p, bool readable, bool wantItem) {
    // Every record met counts here, including unreadable and skipped ones; `priced` counts only
    // those that reach PriceRecord.
    ++totals_.records;
    if (!readable) {
      // Shown as the error record; damaged bytes carry no charge.
      ++totals_.unreadable;
      // An item with phoneSeconds -1 makes ConvertRecord substitute its error record, and the item
      // stays unpriced.
      p.item = TFeeItem{};
      p.item.phoneSeconds = -1;
      ConvertRecord(p.record, p.item);
      return;
    }
    const TFeeRecord& r = p.record;
    // A negative date or time leaves the record converted but unpriced and out of every total.
    if (r.startDate < 0 || r.dialTime < 0 || r.endDate < 0 || r.hangupTime < 0) {
      p.skipped = true;
      p.item = TFeeItem{};
      ConvertRecord(r, p.item);
      return;
    }
    // The trimmed name is the cache key, so names differing only by surrounding spaces share a
    // tariff and slot.
    const std::string_view key = platform::stripSpace(r.accountName);
    // Tariffs carry no dated changes: the one loaded stays in force
    // whatever the record's end date.
    const NameSlot& slot = slotOf(key);
    const int index = slot.index;
    p.accountIndex = index;
    // Without a visitor the item is not reset or converted; PriceRecord still resets and fills the
    // fee fields the totals read.
    if (wantItem) {
      p.item = TFeeItem{};
      ConvertRecord(r, p.item);
    }
    // packageExhausted_ is passed by reference and shared by all accounts, so one record's package
    // state carries into the next record's pricing.
    PriceRecord(r, index, p.item, /*restore=*/false, *slot.tariff, snapshot_.specials(), snapshot_.holidays(),
                packageExhausted_, accounts_, &snapshot_.calls());
    ++totals_.priced;
    anyPriced_ = true;
    // Assigns only on a change, sparing a copy for each record of the same name.
    if (lastName_ != key) lastName_.assign(key);

    const auto i = static_cast<std::size_t>(index);
    // Each later record of this slot overwrites the end, as date plus hang-up time.
    accounts_.slot[i].lastEnd = r.endDate + r.hangupTime;
    accounts_.slot[i].monthTotalFee += p.item.totalFee;
    accounts_.slot[i].monthOnlineSeconds += p.item.netSeconds;
    ++accounts_.slot[i].recordCount;

    const std::int32_t mb = megabytes(r);
    totals_.monthFee += p.item.totalFee;
    totals_.monthMB += mb;
    totals_.monthSeconds += p.item.netSeconds;
    // Day totals take only records that started on `today`; a connection begun yesterday counts in
    // the month only.
    if (r.startDate == input_.today) {
      totals_.dayFee += p.item.totalFee;
      totals_.dayMB += mb;
      totals_.daySeconds += p.item.netSeconds;
      totals_.accountDaySeconds[i] += p.item.netSeconds;
      totals_.accountDayFee[i] += p.item.totalFee;
      ++totals_.accountDayCount[i];
    }
  }

  PriceWalkTotals& totals() { return totals_; }

  // The tariff of the last priced record's name (which bills the monthly
  // phone quota), or null.
  const TAccountTariff* lastTariff() {
    // Before any record is priced there is no name to look up; otherwise slotOf returns the cached
    // entry.
    if (!anyPriced_) return nullptr;
    return slotOf(lastName_).tariff;
  }

  void saveTo(PriceWalkCheckpoint& next) {
    next.accounts = accounts_;
    next.totals = totals_;
    // saveTo runs before the caller adds the monthly quota and carry-over, so the checkpoint's
    // totals exclude both.
    next.totals.resumed = false;
    next.packageExhausted = packageExhausted_;
    next.anyPriced = anyPriced_;
    next.lastName = lastName_;
    next.used = used_;
    // Records every tariff this walk resolved, overwriting older copies, so the checkpoint holds
    // the tariffs just priced with.
    for (const auto& [name, slot] : slots_) next.used.insert_or_assign(name, *slot.tariff);
  }

 private:
  const PriceWalkInput& input_;
  const TTariffSnapshot& snapshot_;
  TAccountList& accounts_;
  const int defaultIndex_;
  PriceWalkTotals totals_;
  bool packageExhausted_ = false;  // one flag for the whole walk
  bool anyPriced_ = false;
  std::string lastName_;
  TariffMap used_;
  // Owns the tariffs of names the snapshot lacks, so NameSlot pointers into it stay valid.
  TariffMap unlisted_;
  std::map<std::string, NameSlot, std::less<>> slots_;
  // A view of a key in slots_, not an owning string.
  std::string_view lastKey_;
  const NameSlot* last_ = nullptr;
};

using Readers = std::vector<std::unique_ptr<FeeFileReader>>;

Readers openFiles(const std::vector<std::string>& files) {
  Readers readers;
  // A reader is made for every file, even one that fails to open, so readers[f] always matches
  // files[f] and marks[f].
  for (const std::string& f : files) readers.push_back(std::make_unique<FeeFileReader>(f));
  return readers;
}

// Whether the files are as the checkpoint left them, the last one perhaps
// grown; positions each reader after the checkpoint's records.
bool filesStillHold(const PriceWalkCheckpoint& from, Readers& readers) {
  const std::size_t n = readers.size();
  for (std::size_t f = 0; f < n; ++f) {
    FeeFileReader& reader = *readers[f];
    const FeeFileMark& mark = from.marks[f];
    // Only the final file may have been created or grown since the checkpoint.
    const bool lastFile = f + 1 == n;
    if (!mark.present) {
      // A file that was missing may have been created since only when it
      // is the last one (its records all come after the checkpoint).
      if (reader.isOpen() && !lastFile) return false;
      continue;
    }
    platform::FileIdentity id;
    // A different file identity means another file now stands under the name, which voids the
    // checkpoint.
    if (!reader.isOpen() || !reader.identity(&id) || !(id == mark.identity)) return false;
    if (mark.records > 0) {
      // Re-reads the checkpoint's last record and compares its bytes, catching a file rewritten in
      // place under the same identity.
      if (!reader.seekRecord(mark.records - 1)) return false;
      const std::uint8_t* raw = reader.nextRaw();
      if (!raw || std::memcmp(raw, mark.last.data(), kFeeRecordSize) != 0) return false;
    }
    if (!lastFile && reader.nextRaw() != nullptr) return false;  // an earlier file grew
    // The last file is already past its last marked record after nextRaw; an empty mark, or an
    // earlier file, needs the explicit seek.
    if (!lastFile || mark.records == 0) reader.seekRecord(mark.records);
  }
  return true;
}

bool sameInputs(const PriceWalkInput& input, const PriceWalkCheckpoint& from, const TTariffSnapshot& snapshot) {
  // Any change of file list, account names, default account or day voids the checkpoint; the first
  // walk of a new day starts afresh.
  if (from.files != input.files || from.marks.size() != input.files.size() || from.accountNames != input.accountNames ||
      from.defaultAccount != input.defaultAccount || from.today != input.today || !from.snapshot)
    return false;
  // The very same snapshot object is accepted outright; otherwise the snapshot must price each
  // name in `used` alike.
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

  // Zeroed even when resuming; resumeFrom then copies the checkpoint's totals over this clean
  // state.
  zeroRunningTotals(accounts);
  Walk walk(input, *snapshot, accounts);
  Readers readers = openFiles(input.files);
  if (from && sameInputs(input, *from, *snapshot)) {
    // The check moves the readers; when it fails they are reopened, so the full walk starts from
    // each file's first record.
    if (filesStillHold(*from, readers))
      walk.resumeFrom(*from);
    else
      readers = openFiles(input.files);
  }

  PriceWalkTotals& totals = walk.totals();
  std::vector<FeeFileMark> marks(input.files.size());
  // Starting from the checkpoint's marks keeps them describing the whole walk, not only the
  // records read now.
  if (from && totals.resumed) marks = from->marks;
  // Without a visitor nobody sees the items: they carry the fees alone.
  const bool wantItems = static_cast<bool>(visit);
  PricedRecord p;
  for (std::size_t f = 0; f < input.files.size() && !totals.terminated; ++f) {
    FeeFileReader& reader = *readers[f];
    if (!reader.isOpen()) continue;
    FeeFileMark& mark = marks[f];
    mark.present = true;
    reader.identity(&mark.identity);
    p.file = f;
    while (true) {
      // The flag is polled before every record, and a terminated walk leaves no checkpoint.
      if (input.terminate && input.terminate->load(std::memory_order_relaxed)) {
        totals.terminated = true;
        break;
      }
      const std::uint8_t* raw = reader.nextRaw();
      if (!raw) break;
      // Addresses are decoded only when a visitor will see the item.
      const bool readable = reader.decode(raw, &p.record, /*addresses=*/wantItems);
      p.index = reader.count() - 1;
      p.readable = readable;
      p.skipped = false;
      p.accountIndex = 0;
      walk.price(p, readable, wantItems);
      if (visit) visit(p);
    }
    // Counts every whole record, those before a resume included, since the reader was positioned
    // rather than restarted.
    mark.records = reader.count();
    // The last record's bytes, taken once the file is read to its end.
    if (const std::uint8_t* last = reader.lastRaw()) std::memcpy(mark.last.data(), last, kFeeRecordSize);
    // A read error lists the file and, below, prevents a checkpoint.
    if (reader.readError()) totals.failedFiles.push_back(input.files[f]);
  }

  if (next) {
    *next = PriceWalkCheckpoint{};
    if (!totals.terminated && totals.failedFiles.empty()) {
      next->files = input.files;
      next->accountNames = input.accountNames;
      next->defaultAccount = input.defaultAccount;
      next->today = input.today;
      next->snapshot = snapshot;
      next->marks = std::move(marks);
      walk.saveTo(*next);
    }
  }

  PriceWalkTotals result = totals;
  // The fixed monthly telephone amount is billed as a whole, not per record.
  if (const TAccountTariff* tariff = walk.lastTariff(); tariff && tariff->phoneQuotaOn) {
    result.monthlyQuota = tariff->phoneQuota;
    result.monthFee += tariff->phoneQuota;
  }

  if (input.addCarryOver) {
    // Clamps the table's count to 0..kMaxAccounts before indexing slots.
    const int count = accounts.count < 0 ? 0 : (accounts.count > kMaxAccounts ? kMaxAccounts : accounts.count);
    for (int i = 0; i < count; ++i) {
      long long seconds = 0;
      long double amount = 0;
      // Carry-over is read per account name on each walk and is outside the checkpoint, so it
      // reflects the currently stored amounts.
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
  return PriceRecordFilesFrom(input, accounts, nullptr, nullptr, visit);
}

}  // namespace tarrivo::core
