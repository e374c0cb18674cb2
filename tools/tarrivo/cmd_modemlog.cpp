// tarrivo modemlog import: switch modem logging on and read the logs, as the
// monitor does at start-up.
#include <iostream>
#include <string>

#include "core/records/modemlog.h"
#include "platform/paths.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

int runModemLog(const Invocation&) {
  const bool win9x = IsWin9xSystem();
  // The result only tells whether a modem was found; the import below runs either way.
  const bool modems = EnableModemLogging(true, win9x);
  const ModemLogImport r = ImportModemLogs(platform::programDir(), /*writeFlag=*/true, win9x);
  if (!modems) std::cout << "no modem found\n";
  // Reading being off is not an error: the run exits 0 after the message.
  if (!r.enabled) {
    std::cout << "reading modem logs is off (LOGdeleted)\n";
    return 0;
  }
  std::cout << "modems: " << r.modems << ", logs read: " << r.logsRead << ", calls stored: " << r.callsStored << "\n";
  // Logs left in place exit 1, so a caller can tell that this import did not take every log.
  if (r.logsLeft > 0) {
    std::cout << r.logsLeft << " log(s) left in place; they are read again next time\n";
    return 1;
  }
  return 0;
}

const CommandRegistration registration{
    Command{"modemlog import",
            "",
            "switch modem logging on and read the modem logs into Fee/AutoGet.fic (when LOGdeleted is on)",
            "",
            {},
            0,
            0,
            runModemLog}};

}  // namespace
}  // namespace tarrivo::cli
