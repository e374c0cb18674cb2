#pragma once
// Maintenance of the record files as a whole: the repair of stored records
// (correction), and the copy of the record folder to another folder and back
// (backup, restore).
//
// Every program appends to the record files while these run, and a
// settlement may be replacing them. So each routine holds the settlement
// lock (no settlement runs meanwhile; one left half done is finished first)
// and replaces a file only through a temporary name and a rename, holding the
// record files' lock from its last read to the rename.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

// --- Rewriting one record file.

// Changes one record's bytes in place (texts in code page `cp`); true when
// it changed them.
using RecordEdit = std::function<bool(std::uint8_t* raw, unsigned cp)>;

enum class RewriteResult {
  kUnchanged,  // no record changed: the file was left as it is
  kRewritten,  // the file was replaced by its changed records
  kMissing,    // no such file (or it cannot be opened)
  kFailed,     // the file could not be replaced; it is as it was
};

struct RewriteOutcome {
  RewriteResult result = RewriteResult::kUnchanged;
  std::uint64_t records = 0;  // whole records in the file that was written or left
  std::uint64_t changed = 0;  // records `edit` changed
};

// Runs `edit` over every whole record of the file and replaces the file
// with the result. The records are read and edited without the record
// files' lock; records appended meanwhile are read (and edited) holding it,
// right before the replacement. A file replaced meanwhile is read again
// whole, holding the lock. A torn partial record at the end is not a record
// and is not carried over. The caller holds `settlement` (not busy).
RewriteOutcome RewriteFeeFile(const SettlementLock& settlement, std::string_view path, const RecordEdit& edit);

// --- Correction.

// What the correction does to one record, `today` being the day it runs:
//  - a start date later than the end date becomes the end date;
//  - a start or end date later than today is clamped field by field (year,
//    then month within today's year, then day within today's month) and a
//    day beyond its month's length becomes the month's last day; a start
//    date that ends up after the end date becomes the end date;
//  - the phone duration becomes the span from dial to hang-up (hours at
//    least two digits) when its seconds differ from the stored text's.
// How many of the three rules changed the record (0: it was left as it was);
// a run reports the sum over its records.
int CorrectFeeRecord(TFeeRecord* record, TDateTime today);

struct CorrectionOutcome {
  bool ok = true;             // every file that exists was corrected (or needed nothing)
  bool busy = false;          // a settlement is running: nothing was done
  std::uint64_t changed = 0;  // records changed, over all files
  // The corrections made, one for each rule that changed a record (up to
  // three per record): the count the window reports. A file read again
  // because it was cut or replaced meanwhile counts its records again.
  std::uint64_t corrections = 0;
  std::uint64_t invalid = 0;        // records that still end before they start afterwards
  std::vector<std::string> failed;  // files that could not be replaced
};

// Corrects the files (paths; missing ones are skipped) holding the
// settlement lock. `progress` (optional) is told after each file.
CorrectionOutcome CorrectFeeFiles(const std::vector<std::string>& paths, TDateTime today,
                                  const std::function<void(std::size_t done, std::size_t total)>& progress = {});
// The record files of a record folder: every month file "fee<YYYY><MM>.fic"
// in name order, then AutoGet.fic and ThisMon.fic.
std::vector<std::string> CorrectionFiles(std::string_view recordDir);

// --- Backup and restore.

// Why a copy failed, for a window to say in its own language.
enum class CopyFailure {
  kNone,
  kCannotCreateFolder,    // path: the folder
  kSameFolder,            // path: the folder
  kSettling,              // a settlement is running
  kUnfinishedSettlement,  // path: the record folder
  kNoRecordFolder,        // path: the folder that is not there
  kLockUnavailable,       // the record files' lock
  kCannotList,            // path: the folder
  kNoRecordFiles,         // path: the folder without "*.fic"
  kCannotMakeKeptFolder,  // path: the record folder
  kCannotRead,            // path: the file
  kCannotWrite,           // path: the file
  kSizeDiffers,           // path: the copy
  kStopped,               // done of total files
};

struct CopyOutcome {
  bool ok = false;
  bool busy = false;      // a settlement is running: nothing was done
  std::size_t files = 0;  // files copied
  std::string error;      // why it failed (a path and the reason), in English for the console
  CopyFailure failure = CopyFailure::kNone;
  std::string failurePath;      // the path the failure names
  std::size_t stoppedOf = 0;    // kStopped: of how many files
  bool keptCopyFailed = false;  // restore: the failure was the copy of the current files
  std::string keptCopy;         // restore: the folder holding the replaced files
};

// Called after each file with the files done and the total; returning false
// stops the copy, which then counts as failed.
using CopyProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Copies every record file ("*.fic") of `recordDir` into `targetDir`
// (created when missing), each through a temporary name and a rename and
// checked for its size afterwards. Holding the settlement lock and the
// record files' lock, so the copy is one consistent state.
CopyOutcome BackupFeeFolder(std::string_view recordDir, std::string_view targetDir, const CopyProgress& progress = {});

// Replaces the record folder as a whole by the record files ("*.fic") of
// `backupDir` (never a settlement journal, scratch or temporary file), so
// that afterwards it holds exactly the backup's record files. The current
// folder, every file of it, becomes a dated folder beside it
// ("<recordDir>.<YYYYMMDD-HHMMSS>", in keptCopy). Atomic: the backup is
// copied into a new folder beside the record folder, which is then swapped
// in by rename under the settlement lock and the record files' lock; a
// journal lets RecoverRestore finish a swap cut short. A failure before the
// swap leaves the record folder as it was.
CopyOutcome RestoreFeeFolder(std::string_view backupDir, std::string_view recordDir, const CopyProgress& progress = {});

// Finishes a restore of `recordDir` cut short after its copy was complete,
// and throws away the copy of one cut short before. Run by every holder of
// the settlement lock before it touches the record files (settlement
// recovery does). False when a step failed; tried again next time.
bool RecoverRestore(std::string_view recordDir);

}  // namespace tarrivo::core
