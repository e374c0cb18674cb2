#include "core/records/settle.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "core/accounts/account.h"
#include "core/records/feefile.h"
#include "core/records/feemaint.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/fileio.h"
#include "platform/filesync.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace tarrivo::core {

namespace {

// One settlement at a time per program directory (the monitor at start-up
// and the configuration program's manual settlement may meet).
constexpr std::string_view kSettleMutexName = "TarrivoSettlement";

// Journal lines (key=value): the record file being settled, its size when it
// was read, the month file, and the size of the scratch file as the
// settlement wrote it (before records appended meanwhile were carried over).
constexpr std::string_view kJournalSource = "source";
constexpr std::string_view kJournalSourceSize = "sourceSize";
constexpr std::string_view kJournalMonth = "month";
constexpr std::string_view kJournalScratchSize = "scratchSize";

bool stepAllowed(const SettleHooks* hooks, std::string_view step) {
  return !hooks || !hooks->beforeStep || hooks->beforeStep(step);
}

bool sameAccount(std::string_view a, std::string_view b) { return SameTextNoCase(Trim(a), Trim(b)); }

bool inList(std::string_view name, const std::vector<std::string>& list) {
  for (const std::string& entry : list)
    if (sameAccount(entry, name)) return true;
  return false;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

std::uint64_t sizeOf(const std::string& path) {
  std::error_code ec;
  const std::uint64_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// Writes bytes to a new file and flushes it to the disk.
bool writeDurably(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok && platform::syncFile(path);
}

bool readBytes(const std::string& path, std::uint64_t from, std::string* out) {
  // A FIFO named like a record file would block the settlement while it
  // holds both locks; a file beyond the cap would fill the memory.
  std::FILE* f = platform::openRegularFile(path);
  if (!f) return false;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kFeeFileMaxBytes) {
    std::fclose(f);
    return false;
  }
  bool ok = std::fseek(f, static_cast<long>(from), SEEK_SET) == 0;
  char buf[65536];
  std::size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  ok = ok && !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Whole records of `path` beyond its first `records` records: what another
// program appended after the settlement read the file.
bool tailRecords(const std::string& path, std::uint64_t records, std::string* out) {
  if (sizeOf(path) <= records * kFeeRecordSize) return true;
  std::string tail;
  if (!readBytes(path, records * kFeeRecordSize, &tail)) return false;
  tail.resize(tail.size() / kFeeRecordSize * kFeeRecordSize);
  out->append(tail);
  return true;
}

struct Journal {
  std::string source;  // file names inside the record directory
  std::uint64_t sourceRecords = 0;
  std::string month;
  std::optional<std::uint64_t> scratchBytes;  // absent in journals of older versions
};

bool writeJournal(const std::string& dir, const Journal& j) {
  const std::string text = std::string(kJournalSource) + "=" + j.source + "\n" + std::string(kJournalSourceSize) + "=" +
                           std::to_string(j.sourceRecords * kFeeRecordSize) + "\n" + std::string(kJournalMonth) + "=" +
                           j.month + "\n" + std::string(kJournalScratchSize) + "=" +
                           std::to_string(j.scratchBytes.value_or(0)) + "\n";
  return platform::writeFileReplacing(platform::joinPath(dir, kSettleJournalFile), text, kRecordFileMode,
                                      /*flush=*/true);
}

// A number of bytes written by writeJournal.
std::optional<std::uint64_t> byteCount(const std::string& value) {
  char* endp = nullptr;
  const unsigned long long bytes = std::strtoull(value.c_str(), &endp, 10);
  if (value.empty() || !endp || *endp != '\0') return std::nullopt;
  return bytes;
}

enum class JournalRead { kRead, kDamaged, kUnreadable };

JournalRead readJournal(const std::string& dir, Journal* j) {
  std::string text;
  if (!readBytes(platform::joinPath(dir, kSettleJournalFile), 0, &text)) return JournalRead::kUnreadable;
  bool haveSource = false, haveSize = false, haveMonth = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // Only plain names inside the record directory are accepted.
    if (value.find_first_of("/\\") != std::string::npos) return JournalRead::kDamaged;
    if (key == kJournalSource) {
      j->source = value;
      haveSource = !value.empty();
    } else if (key == kJournalMonth) {
      j->month = value;
      haveMonth = !value.empty();
    } else if (key == kJournalSourceSize) {
      const auto bytes = byteCount(value);
      haveSize = bytes.has_value();
      j->sourceRecords = bytes.value_or(0) / kFeeRecordSize;
    } else if (key == kJournalScratchSize) {
      j->scratchBytes = byteCount(value);
    }
  }
  return haveSource && haveSize && haveMonth ? JournalRead::kRead : JournalRead::kDamaged;
}

// Copies records appended to the record file since it was read to the end
// of the scratch file. A carry-over cut short by a crash is thrown away
// first, or its records would be carried over twice. A missing scratch file
// is a failure: renaming a file of the carried-over records alone would
// lose the records that stay.
bool carryOver(const std::string& dir, const Journal& j) {
  const std::string scratch = platform::joinPath(dir, kSettleScratchFile);
  const std::string source = platform::joinPath(dir, j.source);
  if (!exists(scratch)) return false;
  if (j.scratchBytes && sizeOf(scratch) > *j.scratchBytes) {
    std::error_code ec;
    fs::resize_file(scratch, *j.scratchBytes, ec);
    if (ec) return false;
  }
  std::string tail;
  if (!tailRecords(source, j.sourceRecords, &tail)) return false;
  if (!tail.empty()) {
    std::FILE* f = std::fopen(scratch.c_str(), "ab");
    if (!f) return false;
    bool ok = std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || !platform::syncFile(scratch)) return false;
  }
  return true;
}

// The split of one record file.
struct Split {
  std::string keep;  // stays in the open period (scratch file)
  std::string move;  // goes to the month file
  std::uint64_t records = 0;
  bool changed = false;  // a kept record was rewritten
  int moved = 0;
};

void appendRecord(std::string* out, const std::uint8_t* bytes) {
  out->append(reinterpret_cast<const char*>(bytes), kFeeRecordSize);
}

void appendRecord(std::string* out, const TFeeRecord& record, unsigned cp) {
  FeeRecordBytes b;
  EncodeFeeRecord(record, b.data(), cp);
  appendRecord(out, b.data());
}

// Reads the record file and sorts each record with `decide`, which may
// rewrite it and returns where it goes. A record that cannot be read stays
// in the open period, byte for byte.
enum class Destination { kKeep, kMove, kSplitNet };

template <typename Decide>
bool splitFile(const std::string& path, Split* split, Decide&& decide) {
  FeeFileReader reader(path);
  if (!reader.isOpen()) return false;
  const unsigned cp = reader.codePage();
  while (const std::uint8_t* raw = reader.nextRaw()) {
    ++split->records;
    TFeeRecord r;
    if (!DecodeFeeRecord(raw, &r, cp)) {
      appendRecord(&split->keep, raw);
      continue;
    }
    const TFeeRecord before = r;
    switch (decide(r)) {
      case Destination::kKeep:
        if (r == before) {
          appendRecord(&split->keep, raw);
        } else {
          appendRecord(&split->keep, r, cp);
          split->changed = true;
        }
        break;
      case Destination::kMove:
        if (r == before) {
          appendRecord(&split->move, raw);
        } else {
          appendRecord(&split->move, r, cp);
        }
        ++split->moved;
        break;
      case Destination::kSplitNet: {
        // The telephone part stays open; the network part is settled.
        TFeeRecord phonePart = r, netPart = r;
        phonePart.lineSpeed = kLinePhoneCall;
        netPart.lineSpeed = kLineSettledNet;
        appendRecord(&split->keep, phonePart, cp);
        appendRecord(&split->move, netPart, cp);
        split->changed = true;
        ++split->moved;
        break;
      }
    }
  }
  return !reader.readError();
}

enum class CommitResult { kDone, kFailed, kInterrupted };

// Takes the records a settlement added out of the month file again: back to
// its size before, or away when it did not exist. False when the file is
// not as the settlement left it.
bool undoMonth(const std::string& month, bool existed, std::uint64_t before, std::uint64_t after) {
  if (sizeOf(month) != after) return false;
  std::error_code ec;
  if (!existed) return fs::remove(month, ec);
  fs::resize_file(month, before, ec);
  return !ec && platform::syncFile(month);
}

// The transaction of one record file (see the header).
CommitResult commitSplit(const std::string& dir, const std::string& sourceName, const std::string& monthName,
                         const Split& split, const SettleHooks* hooks) {
  const std::string scratch = platform::joinPath(dir, kSettleScratchFile);
  const std::string monthScratch = platform::joinPath(dir, kSettleMonthScratchFile);
  const std::string month = platform::joinPath(dir, monthName);
  const std::string journal = platform::joinPath(dir, kSettleJournalFile);

  if (!stepAllowed(hooks, "write scratch")) return CommitResult::kInterrupted;
  if (!writeDurably(scratch, split.keep)) {
    removeQuietly(scratch);
    return CommitResult::kFailed;
  }

  if (!stepAllowed(hooks, "write month scratch")) return CommitResult::kInterrupted;
  std::string monthBytes;
  const bool monthExisted = exists(month);
  if (monthExisted && !readBytes(month, 0, &monthBytes)) {
    removeQuietly(scratch);
    return CommitResult::kFailed;
  }
  // A torn record at the end of the month file would shift every record after it.
  monthBytes.resize(monthBytes.size() / kFeeRecordSize * kFeeRecordSize);
  const std::uint64_t monthBefore = monthBytes.size();
  monthBytes += split.move;
  if (!writeDurably(monthScratch, monthBytes)) {
    removeQuietly(scratch);
    removeQuietly(monthScratch);
    return CommitResult::kFailed;
  }

  if (!stepAllowed(hooks, "write journal")) return CommitResult::kInterrupted;
  const Journal j{sourceName, split.records, monthName, split.keep.size()};
  if (!writeJournal(dir, j)) {
    removeQuietly(scratch);
    removeQuietly(monthScratch);
    return CommitResult::kFailed;
  }

  // From here on the settlement of this file is decided: it is finished, by
  // the recovery when a step fails, or undone as a whole; never dropped
  // half way.
  if (!stepAllowed(hooks, "replace month file")) return CommitResult::kInterrupted;
  if (!platform::replaceFile(monthScratch, month)) return CommitResult::kFailed;

  // The record file still holds every record it had when a step below
  // fails. With its replacement there, the recovery finishes the settlement;
  // without it, the settled records are taken out of the month file again.
  const auto failed = [&] {
    if (!exists(scratch) && undoMonth(month, monthExisted, monthBefore, monthBytes.size())) {
      removeQuietly(journal);
      platform::syncDirectory(dir);
    }
    return CommitResult::kFailed;
  };
  if (!stepAllowed(hooks, "replace record file")) return CommitResult::kInterrupted;
  if (!carryOver(dir, j)) return failed();
  if (!stepAllowed(hooks, "rename record file")) return CommitResult::kInterrupted;
  if (!platform::replaceFile(scratch, platform::joinPath(dir, sourceName))) return failed();

  if (!stepAllowed(hooks, "remove journal")) return CommitResult::kInterrupted;
  removeQuietly(journal);
  platform::syncDirectory(dir);
  return CommitResult::kDone;
}

// Finishes a settlement whose journal exists and throws away the scratch
// files of one cut short before its journal. The caller holds the
// settlement lock: the scratch files of a running settlement are not
// leftovers. A decided settlement that cannot be finished now keeps its
// journal and is finished next time.
bool recoverHoldingTheLock(const std::string& dir) {
  // A restore cut short first: it decides which folder the records are in.
  if (!RecoverRestore(dir)) return false;
  const RecordFilesLock files(dir);
  if (!files.held()) return false;
  const std::string journalPath = platform::joinPath(dir, kSettleJournalFile);
  const std::string scratch = platform::joinPath(dir, kSettleScratchFile);
  const std::string monthScratch = platform::joinPath(dir, kSettleMonthScratchFile);
  removeQuietly(journalPath + ".new");

  Journal j;
  const JournalRead read = exists(journalPath) ? readJournal(dir, &j) : JournalRead::kDamaged;
  // A journal that is there but cannot be read now is tried again later.
  if (read == JournalRead::kUnreadable) return false;
  if (read == JournalRead::kRead) {
    // The settlement was decided: finish it. The month file is replaced
    // before the record file, so while the month scratch file is there
    // neither file was touched; without the record's scratch file beside it
    // the settlement cannot be finished and is undone instead. Both scratch
    // files gone means both were renamed: only a holder of the settlement
    // lock touches them.
    if (exists(monthScratch) && !exists(scratch)) {
      removeQuietly(monthScratch);
    } else {
      if (exists(monthScratch) && !platform::replaceFile(monthScratch, platform::joinPath(dir, j.month))) return false;
      if (exists(scratch) && !(carryOver(dir, j) && platform::replaceFile(scratch, platform::joinPath(dir, j.source))))
        return false;
    }
    removeQuietly(journalPath);
    platform::syncDirectory(dir);
    return true;
  }
  // No journal (or one damaged beyond reading): cut short before the
  // journal was in place, so the record and month files were not touched;
  // only the scratch files are left over.
  removeQuietly(journalPath);
  removeQuietly(scratch);
  removeQuietly(monthScratch);
  return true;
}

// Settles the two record files of the open period with `decide`. Each file
// is read and replaced holding the record files' lock, so that no record is
// appended between the reading and the replacement.
template <typename Decide>
SettleResult settleFiles(const std::string& dir, const std::string& monthName, const SettleHooks* hooks,
                         SettleOutcome* outcome, Decide&& decide) {
  // Month file and record files under the spelling the folder has (a copy
  // from a case-blind file system may hold "thismon.fic").
  const std::string monthFile = fs::path(FeeFilePath(dir, monthName)).filename().string();
  for (std::string_view fixed : {kAutoGetFile, kThisMonFile}) {
    const std::string path = FeeFilePath(dir, fixed);
    const std::string name = fs::path(path).filename().string();
    const RecordFilesLock files(dir);
    if (!files.held()) return SettleResult::kFailed;
    if (!exists(path)) continue;  // a file that does not open is skipped
    if (!stepAllowed(hooks, "read record file")) return SettleResult::kInterrupted;
    Split split;
    if (!splitFile(path, &split, decide)) {
      if (!exists(path)) continue;
      return SettleResult::kFailed;
    }
    if (split.moved == 0 && !split.changed) continue;
    switch (commitSplit(dir, name, monthFile, split, hooks)) {
      case CommitResult::kDone:
        outcome->moved += split.moved;
        break;
      case CommitResult::kFailed:
        recoverHoldingTheLock(dir);
        return SettleResult::kFailed;
      case CommitResult::kInterrupted:
        return SettleResult::kInterrupted;
    }
  }
  return SettleResult::kSettled;
}

TDateTime dayOfThisMonth(TDateTime today, int day) {
  int y = 0, m = 0, d = 0;
  DecodeDate(today, &y, &m, &d);
  return SettlementDateIn(y, m, day);
}

int dayOf(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, &y, &m, &d);
  return d;
}

// Held for the scope of a settlement; settling while `busy` could move
// records twice.
using SettleLock = SettlementLock;

}  // namespace

TDateTime SettlementDateIn(int year, int month, int day) {
  int clamped = ClampDayToMonth(year, month, day < 1 ? 1 : day);
  const int length = DaysInMonth(year, month);
  if (clamped > length) clamped = length;
  return EncodeDate(year, month, clamped);
}

void BillingPeriod(TDateTime today, int settlementDay, TDateTime* first, TDateTime* last) {
  const int day = settlementDay < 1 ? 1 : settlementDay;
  int y = 0, m = 0, d = 0;
  DecodeDate(today, &y, &m, &d);
  TDateTime start = SettlementDateIn(y, m, day);
  int ny = y, nm = m;
  if (DateOf(today) < start) {
    // Before this month's settlement day: the period began last month.
    if (--m < 1) {
      m = 12;
      --y;
    }
    start = SettlementDateIn(y, m, day);
  } else if (++nm > 12) {
    nm = 1;
    ++ny;
  }
  *first = start;
  *last = SettlementDateIn(ny, nm, day) - 1;
}

SettlementLock::SettlementLock() : mutex_(platform::CreateMutexA(kSettleMutexName)) {}
SettlementLock::~SettlementLock() = default;
bool SettlementLock::busy() const { return !mutex_ || mutex_->alreadyExisted(); }

bool RecoverSettlementHeld(const SettlementLock& lock, std::string_view recordDir) {
  if (lock.busy()) return false;  // the program settling finishes its own
  return recoverHoldingTheLock(std::string(recordDir));
}

namespace {

// Every settlement starts alike: no other program may be settling, and a
// settlement left half done is finished first, or its records would be moved
// a second time. False, with the reason in `outcome`, when it cannot go on.
bool beginSettlement(const SettleLock& lock, const std::string& dir, SettleOutcome* outcome) {
  if (lock.busy()) {
    outcome->result = SettleResult::kBusy;
    return false;
  }
  if (!recoverHoldingTheLock(dir)) {
    outcome->result = SettleResult::kFailed;
    return false;
  }
  return true;
}

// Once the files are settled, the flags that mark the period as done.
void finishSettlement(const SettleHooks* hooks, SettleOutcome* outcome, const std::function<void()>& writeFlags) {
  if (outcome->result != SettleResult::kSettled) return;
  if (!stepAllowed(hooks, "write settled flags")) {
    outcome->result = SettleResult::kInterrupted;
    return;
  }
  writeFlags();
}

}  // namespace

BalanceSettings ReadBalanceSettings(std::string_view accountName) {
  BalanceSettings s;
  namespace balance = settings::balance;
  RegKey key = settings::OpenKey(balance::key, {accountName});
  s.day = settings::Read(key, balance::PhoneBalance);
  if (s.day == 0) s.day = 1;
  s.automatic = settings::Read(key, balance::canphone);
  s.includesPhone = settings::Read(key, balance::chkincld);
  s.done = settings::Read(key, balance::phoneDone);
  s.lastBalance = settings::Read(key, balance::lastBalance);
  return s;
}

LocalSettleSettings ReadLocalSettleSettings() {
  LocalSettleSettings s;
  namespace local = settings::local;
  RegKey key = settings::OpenKey(local::key);
  s.day = settings::Read(key, local::Day);
  if (s.day == 0) s.day = 1;
  s.automatic = settings::Read(key, local::canDay);
  s.done = settings::Read(key, local::Done);
  s.lastBalance = settings::Read(key, local::lastBalance);
  return s;
}

bool RecoverSettlement(std::string_view recordDir) {
  const SettleLock lock;
  return RecoverSettlementHeld(lock, recordDir);
}

SettleOutcome SettleAccount(std::string_view recordDir, const std::vector<std::string>& accountNames, int accountIndex,
                            bool force, const SettleHooks* hooks) {
  SettleOutcome outcome;
  if (accountNames.empty()) return outcome;
  if (accountIndex < 0 || accountIndex >= static_cast<int>(accountNames.size())) accountIndex = 0;
  const std::string account = accountNames[accountIndex];

  SettleLock lock;
  const std::string dir(recordDir);
  if (!beginSettlement(lock, dir, &outcome)) return outcome;

  RegKey key = settings::OpenKey(settings::balance::key, {account}, true);
  const BalanceSettings s = ReadBalanceSettings(account);
  const TDateTime today = Today();
  const TDateTime settleDate = dayOfThisMonth(today, s.day);

  bool done = false;
  bool automatic = s.automatic;
  int cutDay = s.day;
  if (force) {
    automatic = true;
    cutDay = dayOf(today);
  } else {
    done = s.done;
    if (today >= settleDate && done) done = false;  // a new period has begun
    if (settleDate == s.lastBalance) done = true;   // this period was settled
    if (s.lastBalance == 0) done = false;           // never settled
  }
  if (done || !automatic) return outcome;

  outcome.cutDate = dayOfThisMonth(today, cutDay);
  outcome.monthFile = MonthFileName(today);
  const TDateTime cut = outcome.cutDate;
  SettleResult result;
  if (s.includesPhone) {
    result = settleFiles(dir, outcome.monthFile, hooks, &outcome, [&](TFeeRecord& r) {
      // Records of accounts that no longer exist are settled with this one.
      // A telephone call's field holds its dialed number, which pricing
      // needs: calls keep it and are settled with the telephone calls.
      if (r.lineSpeed != kLinePhoneCall && !inList(r.accountName, accountNames)) r.accountName = account;
      return sameAccount(r.accountName, account) && r.startDate <= cut ? Destination::kMove : Destination::kKeep;
    });
  } else {
    result = settleFiles(dir, outcome.monthFile, hooks, &outcome, [&](TFeeRecord& r) {
      return sameAccount(r.accountName, account) && r.lineSpeed != kLinePhoneCall && r.startDate <= cut
                 ? Destination::kSplitNet
                 : Destination::kKeep;
    });
  }
  outcome.result = result;
  finishSettlement(hooks, &outcome, [&] {
    settings::Write(key, settings::balance::phoneDone, true);
    settings::Write(key, settings::balance::lastBalance, settleDate);
  });
  return outcome;
}

SettleOutcome SettlePhoneCalls(std::string_view recordDir, bool force, const std::function<bool()>& confirm,
                               const SettleHooks* hooks) {
  SettleOutcome outcome;
  SettleLock lock;
  const std::string dir(recordDir);
  if (!beginSettlement(lock, dir, &outcome)) return outcome;

  RegKey key = settings::OpenKey(settings::local::key, {}, true);
  const LocalSettleSettings s = ReadLocalSettleSettings();
  const TDateTime today = Today();
  const TDateTime settleDate = dayOfThisMonth(today, s.day);

  bool done = false;
  bool automatic = s.automatic;
  int cutDay = s.day;
  if (force) {
    automatic = true;
    cutDay = dayOf(today);
  } else {
    done = s.done;
    if (today > settleDate && settleDate != s.lastBalance && done) done = false;
    if (s.lastBalance == 0) done = false;
  }
  if (done || !automatic) return outcome;

  outcome.cutDate = dayOfThisMonth(today, cutDay);
  outcome.monthFile = MonthFileName(today);
  const auto writeFlags = [&] {
    settings::Write(key, settings::local::Done, true);
    settings::Write(key, settings::local::lastBalance, settleDate);
  };
  if (confirm && !confirm()) {
    // Declined: the period counts as settled and nothing moves.
    writeFlags();
    outcome.result = SettleResult::kDeclined;
    return outcome;
  }
  const TDateTime cut = outcome.cutDate;
  outcome.result = settleFiles(dir, outcome.monthFile, hooks, &outcome, [&](TFeeRecord& r) {
    return r.lineSpeed < 0 && r.startDate <= cut ? Destination::kMove : Destination::kKeep;
  });
  finishSettlement(hooks, &outcome, writeFlags);
  return outcome;
}

void ReadCarryOver(std::string_view accountName, long long* seconds, long double* amount) {
  RegKey key = settings::OpenKey(settings::account::key, {accountName});
  if (seconds) *seconds = HMSTextToSeconds(settings::Read(key, settings::account::pastTime));
  if (amount) *amount = settings::Read(key, settings::account::pastFee);
}

}  // namespace tarrivo::core
