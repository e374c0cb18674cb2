#pragma once
// The suite's log: one text file that every program of a program directory
// appends to, so that a user can find out why something did not happen (a
// setting that was not saved, a lock that could not be taken, a step that
// failed without a window to say so).
//
// File: TARRIVO_LOG when set (a path taken as resolvePath does; "off" writes
// nothing), else defaultLogFile(): beside the data of a build, in the user's
// state folder for an installed copy. Created with mode 0600. Lines:
//   2024-05-01 12:34:56.789 WARN  tollgauge[1234] registry: <text>
// Time is the real local time (also under an injected clock). Messages below
// TARRIVO_LOG_LEVEL ("debug", "info", "warning", "error"; default "info") are
// dropped. When the file grows past kLogMaxBytes it becomes tarrivo.log.1
// (replacing the older one) and a new file starts, so the two never take more
// than twice that.
//
// NEVER pass a password, a password hash, a stored secret or the contents of
// a secret file: the log is meant to be read and sent along by users. Name
// the value or the file instead ("dial password of account x not saved").
//
// Logging never throws and never fails its caller; a log that cannot be
// written is silently skipped. Safe from any thread and any process.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarrivo::platform {

enum class LogLevel { kDebug = 0, kInfo = 1, kWarning = 2, kError = 3 };

inline constexpr std::uint64_t kLogMaxBytes = std::uint64_t{1024} * 1024;

// Appends one line. `area` says which part of the suite speaks ("registry",
// "monitor"); line breaks and control characters in `text` become blanks, so
// one message is always one line.
void logMessage(LogLevel level, std::string_view area, std::string_view text);
inline void logDebug(std::string_view area, std::string_view text) { logMessage(LogLevel::kDebug, area, text); }
inline void logInfo(std::string_view area, std::string_view text) { logMessage(LogLevel::kInfo, area, text); }
inline void logWarning(std::string_view area, std::string_view text) { logMessage(LogLevel::kWarning, area, text); }
inline void logError(std::string_view area, std::string_view text) { logMessage(LogLevel::kError, area, text); }

// The file messages go to now ("" when logging is off).
std::string logFilePath();

// What the log's place depends on when TARRIVO_LOG does not name one.
struct LogPlace {
  bool installed = false;  // an installed copy (installedCopy())
  std::string programDir;  // the program directory
  std::string stateHome;   // XDG_STATE_HOME as set ("" when unset)
  std::string home;        // the user's home folder ("" when unknown)
};
// An installed copy logs into $XDG_STATE_HOME/tarrivo/tarrivo.log (an
// absolute XDG_STATE_HOME only, as the XDG rules say), else into
// ~/.local/state/tarrivo/tarrivo.log: its program directory holds the
// user's data, not what the programs say about themselves. A build or an
// unpacked copy, and an installed copy without any home folder, log into
// <program dir>/tarrivo.log. The state folder is made (0700) by the first
// line written.
std::string defaultLogFile(const LogPlace& place);

// Inside a catch block: what the exception being handled says ("unknown
// exception" for one that is no std::exception), for a log line.
std::string currentExceptionText();

}  // namespace tarrivo::platform
