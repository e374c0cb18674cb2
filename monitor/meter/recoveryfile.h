#pragma once
// The recovery file "tmp\onhalt.ini": a copy of the running connection,
// rewritten every few tens of seconds, so that a crash or a power loss does
// not lose the connection. One section "halt"; dates are written as
// YYYY-MM-DD and times as HH:MM:SS and read back in the same form.

#include <optional>
#include <string>

#include "core/records/feerecord.h"

namespace tarrivo::monitor {

inline constexpr const char* kRecoveryFile = "tmp\\onhalt.ini";

std::string RecoveryFilePath();

// Writes the twelve keys from the running record (start date, phone start,
// net start, tick date, tick time twice, bytes, speed, account, addresses).
bool SaveRecoveryFile(const core::TFeeRecord& running);

struct RecoveredConnection {
  core::TFeeRecord record;   // complete flag set, phone time text filled
  bool xmitPresent = false;  // the file held "xmitByte" (a record worth keeping)
};
// Reads the file back; every missing or unreadable key takes its default.
// Empty when the file does not exist.
std::optional<RecoveredConnection> ReadRecoveryFile();

// Removes the file and flushes the removal to the disk; false when there was
// none to remove.
bool DeleteRecoveryFile();

}  // namespace tarrivo::monitor
