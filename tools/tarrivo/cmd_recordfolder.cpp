// tarrivo backup / restore / correct: the history browser's maintenance of
// the record folder, run from the console.
#include <iostream>
#include <string>

#include "core/records/feefile.h"
#include "core/records/feemaint.h"
#include "core/text/datetime.h"
#include "platform/paths.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

// Exit codes: 0 done, 1 failed (nothing or not everything done), 2 usage.
int reportCopy(const std::string& what, const std::string& done, const CopyOutcome& out) {
  // The kept copy is named before the outcome, on success and on failure alike, so the location of
  // the replaced record files is shown even when the copy stopped partway.
  if (!out.keptCopy.empty()) std::cout << "the replaced record files are kept in " << out.keptCopy << "\n";
  if (out.ok) {
    std::cout << done << " " << out.files << " record file(s)\n";
    return 0;
  }
  std::cerr << "tarrivo: " << what << " failed";
  // The count appears only when some files were already copied, e.g. "tarrivo: restore failed
  // after 3 file(s): " followed by the error text.
  if (out.files > 0) std::cerr << " after " << out.files << " file(s)";
  std::cerr << ": " << out.error << "\n";
  return 1;
}

int runBackup(const Invocation& inv) {
  // An empty operand is refused as a usage error before any copying starts.
  if (inv.operands[0].empty()) return UsageError(inv, "the folder name is empty");
  return reportCopy("backup", "backed up", BackupFeeFolder(FeeDirectory(), CommandLinePath(inv.operands[0])));
}

int runRestore(const Invocation& inv) {
  if (inv.operands[0].empty()) return UsageError(inv, "the folder name is empty");
  const std::string from = CommandLinePath(inv.operands[0]);
  // The source folder is checked before RestoreFeeFolder runs, so a mistyped folder name reports
  // failure without touching the record folder.
  if (!platform::directoryExists(from)) {
    std::cerr << "tarrivo: there is no folder " << from << "; nothing restored\n";
    return kExitFailed;
  }
  return reportCopy("restore", "restored", RestoreFeeFolder(from, FeeDirectory()));
}

int runCorrect(const Invocation&) {
  const std::string dir = FeeDirectory();
  // Without a record folder there is nothing to correct; that case has its own exit code,
  // kExitNothing, rather than the failure code.
  if (!platform::directoryExists(dir)) {
    std::cerr << "tarrivo: there is no record folder " << dir << "\n";
    return kExitNothing;
  }
  const CorrectionOutcome out = CorrectFeeFiles(CorrectionFiles(dir), Today());
  // When the settlement lock is busy nothing was corrected, so no counts are printed.
  if (out.busy) {
    std::cerr << "tarrivo: a settlement is running (or its lock cannot be taken); try again later\n";
    return 1;
  }
  // The counts are printed even when some files failed; each failed file then gets its own line,
  // and the exit code follows out.ok.
  std::cout << "corrected " << out.changed << " record(s), " << out.corrections << " correction(s)\n";
  for (const std::string& f : out.failed) std::cerr << "tarrivo: " << f << " could not be corrected (left as it was)\n";
  return out.ok ? 0 : 1;
}

const CommandRegistration backupRegistration{
    Command{"backup", "DIR", "copy every record file (Fee/*.fic) into DIR", "", {}, 1, 1, runBackup}};
const CommandRegistration restoreRegistration{
    Command{"restore",
            "DIR",
            "make Fee exactly the record files of DIR (in one step); the replaced folder is kept, dated, beside it",
            "",
            {},
            1,
            1,
            runRestore}};
const CommandRegistration correctRegistration{
    Command{"correct",
            "",
            "repair the dates and phone durations of every record file; prints the records changed and the "
            "corrections made (one for each rule that changed a record)",
            "",
            {},
            0,
            0,
            runCorrect}};

}  // namespace
}  // namespace tarrivo::cli
