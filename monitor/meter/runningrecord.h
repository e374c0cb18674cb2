#pragma once
// The running record of the metered connection: its fees so far, the
// record the tick fills and its priced form, the records the writer could
// not store, the device and addresses of the connection, the programs
// started with it, and the marks of the record threads. The metering core
// keeps it; the others read it through the core and change it through the
// operations below.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/records/feerecord.h"
#include "monitor/meter/accountcontext.h"
#include "monitor/meter/busyflag.h"
#include "monitor/meter/runningtimes.h"
#include "monitor/meter/traffic.h"
#include "platform/system.h"

namespace tarrivo::monitor {

// The record of the connection that ended, until a totals read begun after
// it was written returns: the month's and day's figures keep it, so they do
// not drop back in between.
struct EndedRecord {
  long double fee = 0;
  std::int64_t seconds = 0;
  std::int64_t bytes = 0;
  bool today = false;
  bool active = false;
  bool written = false;
};

class RunningRecord {
 public:
  // Fees of the running connection.
  long double PhoneFee = 0, NetFee = 0;
  // The running record and its priced form.
  std::optional<core::TFeeRecord> Running;
  // Records the writer could not store (a full disk), oldest first: the
  // first is kept in the recovery file (the next start offers it), all are
  // tried again before the recovery file is next written.
  std::vector<core::TFeeRecord> Unwritten;
  core::TFeeItem Item;
  std::string KeptClientIp, KeptServerIp;
  std::string DeviceName, DeviceType;
  // Processes started with the connection (one per program entry).
  std::array<platform::PROCESS_INFORMATION, core::kMaxPrograms> AutoRunProcesses{};
  // Record threads.
  std::atomic<bool> HistoryWriterBusy{false};
  BusyFlag RecordFilesBusy;
  bool WaitingForConnectionEnd = false;
  EndedRecord Ended;

  // The device of the connection (name and type as the dial-up service
  // names them).
  void SetDevice(const std::string& name, const std::string& type);
  // The running record as this tick finds the connection: its times, its
  // bytes, the phone time shown, the metered account, and the addresses
  // (those kept from the connection's first address win).
  void Fill(const RunningTimes& times, const TrafficCounters& traffic, const std::string& phoneTime,
            const std::string& account, const std::string& ip, const std::string& serverIp);
  // The connection's end: no running record, no kept addresses.
  void EndConnection();
  // Starts the programs and pages of `plan` that start with the connection
  // (a program still running is not started again); `failed` hears the
  // path of each that could not be started.
  void StartPrograms(const core::TUserSetPlan& plan, const std::function<void(const std::string& path)>& failed);
  // Ends the programs of `plan` that end with the connection.
  void StopPrograms(const core::TUserSetPlan& plan);
  // Start-up: no program was started.
  void ClearPrograms() { AutoRunProcesses = {}; }
  // The ended connection's record, priced, is kept for the month's figures.
  void KeepEnded(long double fee, std::int64_t seconds, std::int64_t bytes, bool today);
  void ForgetEnded() { Ended = {}; }
  // The writer stored the ended connection's record.
  void EndedWritten() { Ended.written = Ended.active; }
  // The writer could not store `record`: it waits in the recovery file
  // (the first such record) and is tried again later.
  void KeepUnwritten(const core::TFeeRecord& record);
  // `suite` with the ended connection's record while the totals do not
  // hold it yet.
  SuiteTotals WithEnded(SuiteTotals suite) const;
  // Writes the recovery file of the running record; the records that could
  // not be written are tried first, and while they fail the file keeps the
  // first of them.
  void SaveRecoveryFile();
  // Deletes the recovery file unless it holds the only copy of a record.
  void DeleteRecoveryFile();
};

}  // namespace tarrivo::monitor
