#pragma once
// Calls found in the system's modem logs: telephone calls dialed through the
// modem and data calls made while the monitor was not metering. Each becomes
// a TFeeRecord appended to Fee\AutoGet.fic; telephone calls carry the
// line-speed marker kLinePhoneCall.
//
// The logs are written by the system in its ANSI code page, so the Chinese
// keywords arrive as GBK bytes on a Chinese system; lines are converted to
// UTF-8 before they are compared.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/feerecord.h"
#include "core/settings/settings.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

// Modem class keys below HKEY_LOCAL_MACHINE; every sub-key is one modem with
// the values Logging (REG_BINARY, one byte, 1 = on) and LoggingPath.
inline constexpr std::string_view kModemKey9x = settings::KeyPrefix(settings::modem9x::key);
inline constexpr std::string_view kModemKeyNT = settings::KeyPrefix(settings::modemnt::key);
inline std::string_view ModemClassKey(bool win9x) { return win9x ? kModemKey9x : kModemKeyNT; }

// True on Windows 95, 98 and ME (GetVersionExA's platform id).
bool IsWin9xSystem();

// The user's shifts of logged times (root values chkPhoneStart/phonestart/
// cbxPstart and chkNetStart/netstart/cbxNstart), as signed seconds.
struct ModemLogOffsets {
  int phoneSeconds = 0;  // added to a logged dial time
  int netSeconds = 0;    // added to a logged online time
};
ModemLogOffsets ReadModemLogOffsets();

// The line table: feed the log line by line; completed calls that are to be
// stored collect in calls().
class ModemLogParser {
 public:
  // `writeFlag`: store data calls too (telephone calls are always stored).
  // `today`: the start and end date of a call before a line gives one.
  ModemLogParser(ModemLogOffsets offsets, bool writeFlag, TDateTime today);
  // One line of the log, in UTF-8 (converted from the ANSI code page).
  void feed(std::string_view line);
  const std::vector<TFeeRecord>& calls() const { return calls_; }

 private:
  struct Call {
    TDateTime startDate = 0, endDate = 0;
    TDateTime dialTime = 0, onlineTime = 0, hangupTime = 0, offlineTime = 0;
    std::string duration = "00:00:00";
    std::string number;
    std::int32_t lineSpeed = 0;
    std::int32_t received = 0, sent = 0;
    bool voice = false, dialSeen = false, busy = false, noCarrier = false;
    bool connected = false, bytesSeen = false, endFromLog = false;
    bool write = false;
  };
  void blank();
  void complete();

  ModemLogOffsets offsets_;
  bool writeFlag_;
  TDateTime today_;
  Call call_;
  std::vector<TFeeRecord> calls_;
};

// How logs are removed. Tests replace the remover; the pace of the retries
// keeps a log held open by the system from stopping the start-up.
struct ModemLogDeleter {
  // Removes one file; true when it is gone (also when it was never there).
  std::function<bool(const std::string& path)> remove;
  int attempts = 5;
  int pauseMs = 100;
};
// Deletes a log, trying again while it fails. True when the log is gone.
bool DeleteModemLogFile(std::string_view path, const ModemLogDeleter* deleter = nullptr);

// The full path of a modem's LoggingPath value: a bare file name lies in the
// Windows directory.
std::string ModemLogFullPath(std::string_view loggingPath);

// Sets Logging of every modem; on Windows 95 and NT 4 also LoggingPath to
// the Windows directory + "modemlog.txt" (those systems have no path of their
// own). False when there is no modem.
bool EnableModemLogging(bool on, bool win9x);

struct ModemLogImport {
  bool enabled = false;  // LOGdeleted was on
  int modems = 0;
  int logsRead = 0;
  int callsStored = 0;
  int logsLeft = 0;  // logs that could not be read, stored or deleted
};
// When LOGdeleted is on: reads the log of every modem into
// <programDir>\Fee\AutoGet.fic and deletes each log after reading it.
ModemLogImport ImportModemLogs(std::string_view programDir, bool writeFlag, bool win9x,
                               const ModemLogDeleter* deleter = nullptr);

// Reads one log into the record file and deletes the log. Returns the number
// of calls stored, or -1 when the log was left in place (missing, not
// readable, or its calls could not be stored: a log is removed only after its
// calls are safe). A call already present in the record file (same start
// date, dial time, number and marker: a log read again because an earlier
// delete failed) is not stored twice. `busy`, when given, is set while the
// log is being opened.
int ImportModemLog(std::string_view programDir, std::string_view logPath, std::string_view recordPath, bool writeFlag,
                   const ModemLogDeleter* deleter = nullptr, std::atomic<bool>* busy = nullptr);

// Deletes the log file of every modem (end of a connection). False when
// there is no modem.
bool DeleteModemLogs(bool win9x, const ModemLogDeleter* deleter = nullptr);

}  // namespace tarrivo::core
