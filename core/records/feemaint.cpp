#include "core/records/feemaint.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/text/pub.h"
#include "platform/fileio.h"
#include "platform/filesync.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace tarrivo::core {

namespace {

constexpr std::string_view kRecordExtension = ".fic";
constexpr std::string_view kMonthFilePrefix = "fee";

// --- Rewriting

// Appends the reader's remaining whole records to `data`, each through
// `edit`; false on a read error.
bool readEdited(FeeFileReader& reader, const RecordEdit& edit, std::vector<std::uint8_t>* data,
                std::uint64_t* changed) {
  while (const std::uint8_t* raw = reader.nextRaw()) {
    const std::size_t at = data->size();
    data->insert(data->end(), raw, raw + kFeeRecordSize);
    if (edit(data->data() + at, reader.codePage())) ++*changed;
  }
  return !reader.readError();
}

// --- Correction

// `date` clamped to `today` field by field; the day kept within its month.
TDateTime clampedDate(TDateTime date, int ty, int tm, int td) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, &y, &m, &d);
  const int oy = y, om = m, od = d;
  y = std::min(y, ty);
  if (y == ty && m > tm) m = tm;
  if (y == ty && m == tm && d > td) d = td;
  d = std::min(d, DaysInMonth(y, m));
  if (y == oy && m == om && d == od) return date;
  return EncodeDate(y, m, d);
}

// --- Copies

bool hasRecordExtension(const std::string& name) {
  return name.size() > kRecordExtension.size() &&
         SameTextNoCase(std::string_view(name).substr(name.size() - kRecordExtension.size()), kRecordExtension);
}

// Names of the regular files of `dir` (record files only with `records`),
// in name order. False when the folder cannot be listed.
bool listFiles(const std::string& dir, bool records, std::vector<std::string>* names) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    std::string name = it->path().filename().string();
    if (!records || hasRecordExtension(name)) names->push_back(std::move(name));
  }
  if (ec) return false;
  std::sort(names->begin(), names->end());
  return true;
}

// The name a copy of `name` takes in `dir`: an existing file of that name
// in any case is the one replaced, so a folder never holds two spellings.
std::string nameIn(const std::vector<std::string>& existing, const std::string& name) {
  for (const std::string& e : existing)
    if (SameTextNoCase(e, name)) return e;
  return name;
}

// Copies one file through a temporary name and a rename, then checks the
// copy's size. Empty when done, else the reason.
std::string copyChecked(const std::string& from, const std::string& to) {
  std::string data;
  const platform::ReadResult read = platform::readRegularFile(from, kFeeFileMaxBytes, &data);
  if (read != platform::ReadResult::kOk) return from + ": " + platform::readResultText(read);
  if (!platform::writeFileReplacing(to, data, platform::fileModeOr(to, kRecordFileMode), /*flush=*/true))
    return "cannot write " + to;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(to, ec);
  if (ec || size != data.size()) return "the copy " + to + " does not have the size of " + from;
  return {};
}

// Records a failure in both forms: English text and the kind with its path.
bool fail(CopyOutcome* out, CopyFailure failure, const std::string& path, std::string text) {
  out->failure = failure;
  out->failurePath = path;
  out->error = std::move(text);
  return false;
}

bool sameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// Makes the folder copied into, which must not be the one copied from;
// false, with the reason in `out`, otherwise.
bool targetReady(const std::string& from, const std::string& to, CopyOutcome* out) {
  if (!platform::makeDirectories(to) || !platform::directoryExists(to)) {
    return fail(out, CopyFailure::kCannotCreateFolder, to,
                "cannot create the folder " + to + " (or no permission for it)");
  }
  if (sameFolder(from, to)) {
    return fail(out, CopyFailure::kSameFolder, to,
                "the backup folder and the record folder are the same folder, " + to);
  }
  return true;
}

// Holds the settlement lock and finishes a settlement left half done in
// `dir`; false, with the reason in `out`, when the files are not to be
// touched now.
bool settlementQuiet(const SettlementLock& lock, const std::string& dir, CopyOutcome* out) {
  if (lock.busy()) {
    out->busy = true;
    return fail(out, CopyFailure::kSettling, {},
                "a settlement is running (or its lock cannot be taken); try again later");
  }
  // A restore cut short may have left the record folder renamed away.
  if (!RecoverRestore(dir) || (platform::directoryExists(dir) && !RecoverSettlementHeld(lock, dir))) {
    return fail(out, CopyFailure::kUnfinishedSettlement, dir,
                "a settlement or restore left unfinished in " + dir + " cannot be completed now");
  }
  return true;
}

std::string dateStamp() {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  const TDateTime now = Now();
  DecodeDate(now, &y, &mo, &d);
  DecodeTime(now, &h, &mi, &s, &ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", y, mo, d, h, mi, s);
  return text;
}

// A new folder beside `dir` named after it and the time; empty when none
// can be made.
std::string makeDatedFolder(const std::string& dir) {
  fs::path base = fs::path(dir).lexically_normal();
  if (!base.has_filename()) base = base.parent_path();
  const std::string stem = base.string() + "." + dateStamp();
  for (int n = 1; n < 1000; ++n) {
    std::string candidate = n == 1 ? stem : stem + "-" + std::to_string(n);
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) return candidate;
    if (ec) return {};
  }
  return {};
}

// Copies the named files of `from` into `to`; false, with the reason in
// `out`, at the first that fails or when `progress` stops it.
bool copyFiles(const std::string& from, const std::vector<std::string>& names, const std::string& to,
               const std::vector<std::string>& existing, const CopyProgress& progress, CopyOutcome* out) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string error =
        copyChecked(platform::joinPath(from, names[i]), platform::joinPath(to, nameIn(existing, names[i])));
    if (!error.empty()) {
      out->error = error;
      out->failure = error.rfind("cannot read ", 0) == 0    ? CopyFailure::kCannotRead
                     : error.rfind("cannot write ", 0) == 0 ? CopyFailure::kCannotWrite
                                                            : CopyFailure::kSizeDiffers;
      out->failurePath = out->failure == CopyFailure::kCannotRead ? platform::joinPath(from, names[i])
                                                                  : platform::joinPath(to, nameIn(existing, names[i]));
      return false;
    }
    ++out->files;
    if (progress && !progress(i + 1, names.size())) {
      out->stoppedOf = names.size();
      return fail(out, CopyFailure::kStopped, {},
                  "stopped after " + std::to_string(i + 1) + " of " + std::to_string(names.size()) + " files");
    }
  }
  return true;
}

}  // namespace

RewriteOutcome RewriteFeeFile(const SettlementLock& settlement, std::string_view path, const RecordEdit& edit) {
  RewriteOutcome out;
  if (settlement.busy()) {
    out.result = RewriteResult::kFailed;
    return out;
  }
  const std::string p(path);
  std::vector<std::uint8_t> data;
  platform::FileIdentity first;
  bool known = false;
  {
    // The long part, without holding up the writers.
    FeeFileReader reader(p);
    if (!reader.isOpen()) {
      out.result = RewriteResult::kMissing;
      return out;
    }
    known = reader.identity(&first);
    if (!readEdited(reader, edit, &data, &out.changed)) {
      out.result = RewriteResult::kFailed;
      return out;
    }
  }
  const RecordFilesLock lock(RecordFileDirectory(p));
  if (!lock.held()) {
    out.result = RewriteResult::kFailed;
    return out;
  }
  FeeFileReader reader(p);
  if (!reader.isOpen()) {
    out.result = RewriteResult::kMissing;
    return out;
  }
  const std::uint64_t read = data.size() / kFeeRecordSize;
  platform::FileIdentity now;
  const bool same = known && reader.identity(&now) && now == first && FeeRecordCount(p) >= read;
  if (same ? !reader.seekRecord(read) : true) {
    // Replaced (or cut) meanwhile: what was read is not this file.
    data.clear();
    out.changed = 0;
    if (!reader.seekRecord(0)) {
      out.result = RewriteResult::kFailed;
      return out;
    }
  }
  if (!readEdited(reader, edit, &data, &out.changed)) {
    out.result = RewriteResult::kFailed;
    return out;
  }
  out.records = data.size() / kFeeRecordSize;
  if (out.changed == 0) return out;
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  out.result = platform::writeFileReplacing(p, bytes, platform::fileModeOr(p, kRecordFileMode), /*flush=*/true)
                   ? RewriteResult::kRewritten
                   : RewriteResult::kFailed;
  return out;
}

int CorrectFeeRecord(TFeeRecord* r, TDateTime today) {
  int changed = 0;
  if (r->startDate > r->endDate) {
    r->startDate = r->endDate;
    ++changed;
  }
  const TDateTime day = DateOf(today);
  if (DateOf(r->startDate) > day || DateOf(r->endDate) > day) {
    int ty = 0, tm = 0, td = 0;
    DecodeDate(day, &ty, &tm, &td);
    const TDateTime start = clampedDate(r->startDate, ty, tm, td);
    const TDateTime end = clampedDate(r->endDate, ty, tm, td);
    // Clamping the year alone can move the end before the start.
    r->startDate = std::min(start, end);
    r->endDate = end;
    ++changed;
  }
  long long span = SecondsBetweenParts(r->startDate, r->dialTime, r->endDate, r->hangupTime);
  if (span < 0) span = -span;
  if (span != HMSTextToSeconds(r->phoneDuration)) {
    r->phoneDuration = SecondsToHHMMSS(span);
    ++changed;
  }
  return changed;
}

CorrectionOutcome CorrectFeeFiles(const std::vector<std::string>& paths, TDateTime today,
                                  const std::function<void(std::size_t, std::size_t)>& progress) {
  CorrectionOutcome out;
  const SettlementLock settlement;
  if (settlement.busy()) {
    out.ok = false;
    out.busy = true;
    return out;
  }
  std::vector<std::string> recovered;
  std::uint64_t corrections = 0;
  const RecordEdit edit = [today, &corrections](std::uint8_t* raw, unsigned cp) {
    TFeeRecord record;
    // Bytes that cannot be a record are left as they are.
    if (!DecodeFeeRecordFields(raw, &record, cp)) return false;
    const int rules = CorrectFeeRecord(&record, today);
    if (rules == 0) return false;
    corrections += static_cast<std::uint64_t>(rules);
    EncodeFeeRecord(record, raw, cp);
    return true;
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::string dir = RecordFileDirectory(path);
    if (std::find(recovered.begin(), recovered.end(), dir) == recovered.end()) {
      // A settlement cut short would otherwise put its older copy back.
      if (!RecoverSettlementHeld(settlement, dir)) {
        out.ok = false;
        out.failed.push_back(path);
        continue;
      }
      recovered.push_back(dir);
    }
    corrections = 0;
    const RewriteOutcome r = RewriteFeeFile(settlement, path, edit);
    if (r.result == RewriteResult::kFailed) {
      out.ok = false;
      out.failed.push_back(path);
    } else {
      out.changed += r.changed;
      out.corrections += corrections;
    }
    if (progress) progress(i + 1, paths.size());
  }
  return out;
}

std::vector<std::string> CorrectionFiles(std::string_view recordDir) {
  const std::string dir(recordDir);
  std::vector<std::string> names;
  std::vector<std::string> paths;
  if (!listFiles(dir, true, &names)) return paths;
  for (const std::string& name : names) {
    // fee<YYYY><MM>.fic
    const bool month = name.size() == kMonthFilePrefix.size() + 6 + kRecordExtension.size() &&
                       SameTextNoCase(std::string_view(name).substr(0, kMonthFilePrefix.size()), kMonthFilePrefix) &&
                       std::all_of(name.begin() + kMonthFilePrefix.size(), name.begin() + kMonthFilePrefix.size() + 6,
                                   [](char c) { return c >= '0' && c <= '9'; });
    if (month) paths.push_back(platform::joinPath(dir, name));
  }
  for (std::string_view fixed : {kAutoGetFile, kThisMonFile})
    paths.push_back(platform::joinPath(dir, nameIn(names, std::string(fixed))));
  return paths;
}

CopyOutcome BackupFeeFolder(std::string_view recordDir, std::string_view targetDir, const CopyProgress& progress) {
  CopyOutcome out;
  const std::string from(recordDir), to(targetDir);
  const SettlementLock settlement;
  if (!settlementQuiet(settlement, from, &out)) return out;
  if (!platform::directoryExists(from)) {
    fail(&out, CopyFailure::kNoRecordFolder, from, "there is no record folder " + from);
    return out;
  }
  if (!targetReady(from, to, &out)) return out;
  const RecordFilesLock lock(from);
  if (!lock.held()) {
    fail(&out, CopyFailure::kLockUnavailable, {}, "the record files' lock cannot be taken");
    return out;
  }
  std::vector<std::string> names, existing;
  if (!listFiles(from, true, &names)) {
    fail(&out, CopyFailure::kCannotList, from, "cannot list " + from);
    return out;
  }
  if (!listFiles(to, false, &existing)) {
    fail(&out, CopyFailure::kCannotList, to, "cannot list " + to);
    return out;
  }
  out.ok = copyFiles(from, names, to, existing, progress, &out);
  return out;
}

namespace {

// A restore is staged beside the record folder and swapped in whole:
//  1. the backup's record files are copied into "<folder>.~restore", which
//     gets the marker file, all flushed;
//  2. the journal "<folder>.~restore.jn" names the dated folder the current
//     one becomes;
//  3. holding the record files' lock, the staged folder and the record
//     folder are exchanged in one step (two renames where the file system
//     cannot), the old one is renamed to the dated name, the marker and the
//     journal are removed.
// Without a journal a staged folder is an unfinished copy and is thrown
// away; with one the swap is finished (the copy was complete before the
// journal was written). The marker tells which side of the swap a folder is.
constexpr std::string_view kRestoreStaging = ".~restore";
constexpr std::string_view kRestoreJournal = ".~restore.jn";
constexpr std::string_view kRestoreMarker = "~restore.~mk";
constexpr std::string_view kJournalKept = "kept=";

std::string folderPath(const std::string& dir) {
  fs::path p = fs::path(dir).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p.string();
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string parentOf(const std::string& folder) {
  const std::string parent = fs::path(folder).parent_path().string();
  return parent.empty() ? std::string(".") : parent;
}

// Finishes the swap of a restore whose journal exists; `kept` is the dated
// folder's path ("" when there was no record folder). False when a step
// failed: the journal stays and the next attempt goes on from there.
bool finishRestoreSwap(const std::string& live, const std::string& staged, const std::string& kept,
                       const std::string& journal) {
  const std::string liveMarker = platform::joinPath(live, kRestoreMarker);
  if (exists(platform::joinPath(staged, kRestoreMarker))) {
    // Not swapped yet.
    if (platform::directoryExists(live)) {
      if (!platform::exchangePaths(staged, live)) {
        // Two steps; a restart between them finds the record folder missing.
        if (kept.empty() || std::rename(live.c_str(), kept.c_str()) != 0) return false;
      }
    }
    if (!platform::directoryExists(live) && std::rename(staged.c_str(), live.c_str()) != 0) return false;
  }
  if (!exists(liveMarker)) {
    // The marker went last but for the journal: the swap is complete.
    if (!exists(staged)) return platform::removeFile(journal);
    return false;  // neither side is the restored one: leave both to a person
  }
  if (platform::directoryExists(staged)) {
    // The former record folder, under the staged name after the exchange.
    if (kept.empty() || std::rename(staged.c_str(), kept.c_str()) != 0) return false;
  }
  platform::syncDirectory(parentOf(live));
  if (!platform::removeFile(liveMarker)) return false;
  platform::syncDirectory(live);
  if (!platform::removeFile(journal)) return false;
  platform::syncDirectory(parentOf(live));
  return true;
}

bool readRestoreJournal(const std::string& journal, const std::string& live, std::string* kept) {
  std::string text;
  if (platform::readRegularFile(journal, 4096, &text) != platform::ReadResult::kOk) return false;
  if (text.rfind(kJournalKept, 0) != 0) return false;
  std::string name = text.substr(kJournalKept.size());
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  // A name beside the record folder, never a path elsewhere.
  if (name.find('/') != std::string::npos || name == "." || name == "..") return false;
  *kept = name.empty() ? std::string() : platform::joinPath(parentOf(live), name);
  return true;
}

}  // namespace

bool RecoverRestore(std::string_view recordDir) {
  const std::string live = folderPath(std::string(recordDir));
  const std::string staged = live + std::string(kRestoreStaging);
  const std::string journal = live + std::string(kRestoreJournal);
  if (!exists(journal)) {
    // Cut short while copying: only a copy of the backup is lost.
    std::error_code ec;
    if (exists(staged)) fs::remove_all(staged, ec);
    return !ec;
  }
  std::string kept;
  if (!readRestoreJournal(journal, live, &kept)) return false;
  const RecordFilesLock lock(live);
  if (!lock.held()) return false;
  return finishRestoreSwap(live, staged, kept, journal);
}

CopyOutcome RestoreFeeFolder(std::string_view backupDir, std::string_view recordDir, const CopyProgress& progress) {
  CopyOutcome out;
  const std::string from(backupDir);
  const std::string to = folderPath(std::string(recordDir));
  const SettlementLock settlement;
  if (!settlementQuiet(settlement, to, &out)) return out;
  std::vector<std::string> names;
  if (!platform::directoryExists(from) || !listFiles(from, true, &names)) {
    fail(&out, CopyFailure::kCannotList, from, "cannot read the folder " + from);
    return out;
  }
  if (names.empty()) {
    fail(&out, CopyFailure::kNoRecordFiles, from, "there are no record files (*.fic) in " + from);
    return out;
  }
  if (platform::directoryExists(to) && sameFolder(from, to)) {
    fail(&out, CopyFailure::kSameFolder, to, "the backup folder and the record folder are the same folder, " + to);
    return out;
  }
  const std::string staged = to + std::string(kRestoreStaging);
  const std::string journal = to + std::string(kRestoreJournal);
  std::error_code ec;
  fs::remove_all(staged, ec);  // no journal (recovered above): an unfinished copy
  const auto giveUp = [&](CopyFailure failure, const std::string& path, const std::string& why) {
    out.ok = false;
    fail(&out, failure, path, "nothing was restored: " + why);
    out.keptCopy.clear();
    std::error_code ignored;
    fs::remove_all(staged, ignored);
    return out;
  };
  if (!platform::makeDirectories(parentOf(to)) || !fs::create_directory(staged, ec))
    return giveUp(CopyFailure::kCannotCreateFolder, staged, "cannot create the folder " + staged);
  // A file the record folder holds in another spelling keeps that spelling:
  // programs that name it exactly keep finding it.
  std::vector<std::string> current;
  if (platform::directoryExists(to) && !listFiles(to, false, &current))
    return giveUp(CopyFailure::kCannotList, to, "cannot list " + to);
  CopyOutcome copied;
  if (!copyFiles(from, names, staged, current, progress, &copied)) {
    out.stoppedOf = copied.stoppedOf;
    return giveUp(copied.failure, copied.failurePath, copied.error);
  }
  out.files = copied.files;
  if (!platform::writeFileReplacing(platform::joinPath(staged, kRestoreMarker), "restore\n", kRecordFileMode, true))
    return giveUp(CopyFailure::kCannotWrite, staged, "cannot write into " + staged);
  platform::syncDirectory(staged);

  const RecordFilesLock lock(to);
  if (!lock.held()) return giveUp(CopyFailure::kLockUnavailable, {}, "the record files' lock cannot be taken");
  std::string kept;
  if (platform::directoryExists(to)) {
    kept = makeDatedFolder(to);  // claims the name; the record folder is renamed onto it
    if (kept.empty())
      return giveUp(CopyFailure::kCannotMakeKeptFolder, to,
                    "cannot create a folder beside " + to + " for its current files");
  }
  const std::string keptName = kept.empty() ? std::string() : fs::path(kept).filename().string();
  if (!platform::writeFileReplacing(journal, std::string(kJournalKept) + keptName + "\n", kRecordFileMode, true)) {
    if (!kept.empty()) fs::remove(kept, ec);
    return giveUp(CopyFailure::kCannotWrite, journal, "cannot write " + journal);
  }
  if (!finishRestoreSwap(to, staged, kept, journal)) {
    fail(&out, CopyFailure::kUnfinishedSettlement, to,
         "the restore of " + to + " could not be finished; it is finished at the next start");
    return out;
  }
  // An empty record folder leaves nothing worth keeping.
  if (!kept.empty() && fs::is_empty(kept, ec) && !ec) {
    fs::remove(kept, ec);
    kept.clear();
  }
  out.keptCopy = kept;
  out.ok = true;
  return out;
}

}  // namespace tarrivo::core
