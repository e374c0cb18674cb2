/*
 * Keeps the metered connection's running fee record and what surrounds it. Fill copies the tick's
 * times, traffic and addresses into the record, and EndConnection drops it. StartPrograms and
 * StopPrograms launch and terminate the plan's programs, tracked by entry index. KeepEnded and
 * WithEnded carry the ended connection's figures into the totals. Records the writer could not
 * store queue in Unwritten: SaveRecoveryFile retries them before saving the running record, and
 * DeleteRecoveryFile leaves the file alone while any remain.
 */
#include "monitor/meter/runningrecord.h"

#include "core/records/feefile.h"
#include "monitor/meter/recoveryfile.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::monitor {

void RunningRecord::SetDevice(const std::string& name, const std::string& type) {
  DeviceName = name;
  DeviceType = type;
}

void RunningRecord::Fill(const RunningTimes& times, const TrafficCounters& traffic, const std::string& phoneTime,
                         const std::string& account, const std::string& ip, const std::string& serverIp) {
  // The first fill creates the record. Later ticks overwrite the same fields.
  if (!Running) Running.emplace();
  core::TFeeRecord& r = *Running;
  r.startDate = times.StartDate;
  r.dialTime = times.PhoneStart;
  r.onlineTime = times.NetStart;
  r.endDate = times.TickDate;
  // Both end times take the last tick, so a recovered record ends at the last tick that filled it.
  r.hangupTime = times.LastTick;
  r.offlineTime = times.LastTick;
  r.connected = 1;
  r.phoneDuration = platform::truncateToAnsiBytes(phoneTime, core::kFeeDurationMax);
  r.accountName = platform::truncateToAnsiBytes(account, core::kFeeAccountMax);
  r.bytesReceived = traffic.RxConn;
  r.bytesSent = traffic.TxConn;
  r.lineSpeed = traffic.LineSpeed;
  // A kept client IP decides both addresses: once one is kept, KeptServerIp is used even when
  // empty.
  r.serverAddress = platform::truncateToAnsiBytes(KeptClientIp.empty() ? serverIp : KeptServerIp, core::kFeeAddressMax);
  r.localAddress = platform::truncateToAnsiBytes(KeptClientIp.empty() ? ip : KeptClientIp, core::kFeeAddressMax);
}

void RunningRecord::EndConnection() {
  Running.reset();
  KeptClientIp.clear();
  KeptServerIp.clear();
}

void RunningRecord::StartPrograms(const core::TUserSetPlan& plan,
                                  const std::function<void(const std::string& path)>& failed) {
  // Bounded by kMaxPrograms too, so a larger programCount cannot index past the array.
  for (int i = 0; i < plan.programCount && i < core::kMaxPrograms; ++i) {
    const core::TProgramEntry& p = plan.programs[static_cast<std::size_t>(i)];
    if (!p.start) continue;
    // Pages are opened through IEXPLORE.EXE and are not tracked, so every call opens them again.
    if (platform::startsWithNoCase(p.path, "http://") || platform::startsWithNoCase(p.path, "ftp://")) {
      if (!platform::ShellExecuteA("open", "IEXPLORE.EXE", p.path, "", platform::SW_SHOWNORMAL)) failed(p.path);
      continue;
    }
    auto& proc = AutoRunProcesses[static_cast<std::size_t>(i)];
    // A nonzero pid records a process started earlier, which is not started a second time.
    if (proc.pid != 0) continue;
    // The stored path is a directory and a file name; the program starts
    // in its own directory.
    std::string path = p.path;
    // For example, "C:\Tools\app.exe" gives dir "C:/Tools", file "app.exe" and command line
    // "\"C:/Tools/app.exe\"". A name with no separator gives an empty dir.
    for (char& c : path)
      if (c == '\\') c = '/';
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string commandLine = "\"" + (dir.empty() ? file : dir + "/" + file) + "\"";
    platform::PROCESS_INFORMATION info;
    if (platform::CreateProcessA(commandLine, dir, &info) && info.pid != 0)
      proc = info;
    else
      failed(p.path);
  }
}

void RunningRecord::StopPrograms(const core::TUserSetPlan& plan) {
  for (int i = 0; i < plan.programCount && i < core::kMaxPrograms; ++i) {
    const auto& p = plan.programs[static_cast<std::size_t>(i)];
    auto& proc = AutoRunProcesses[static_cast<std::size_t>(i)];
    // The entry is cleared only when termination succeeds. After a failure the pid stays, so
    // StartPrograms keeps skipping that entry.
    if (p.start && p.close && proc.pid != 0 && platform::TerminateProcess(proc, 0)) proc = {};
  }
}

void RunningRecord::KeepEnded(long double fee, std::int64_t seconds, std::int64_t bytes, bool today) {
  // The reset clears `written`, so a mark left by an earlier ended record does not carry over.
  Ended = {};
  Ended.fee = fee;
  Ended.seconds = seconds;
  Ended.bytes = bytes;
  Ended.today = today;
  Ended.active = true;
}

void RunningRecord::KeepUnwritten(const core::TFeeRecord& record) {
  // The record stays in the recovery file, as complete as it is now, and
  // the next start offers it again (a failed rewrite leaves the last saved
  // copy in place). A file that already holds an earlier unwritten record
  // keeps that one.
  if (Unwritten.empty()) monitor::SaveRecoveryFile(record);
  Unwritten.push_back(record);
}

SuiteTotals RunningRecord::WithEnded(SuiteTotals t) const {
  if (!Ended.active) return t;
  t.monthFee += Ended.fee;
  t.monthSeconds += Ended.seconds;
  t.monthBytes += Ended.bytes;
  // An ended record from before today adds only to the month figures; for example, a fee of 1.50
  // raises monthFee, not dayFee.
  if (Ended.today) {
    t.dayFee += Ended.fee;
    t.daySeconds += Ended.seconds;
    t.dayBytes += Ended.bytes;
  }
  return t;
}

void RunningRecord::SaveRecoveryFile() {
  // Until the earlier records are stored, the recovery file keeps the first.
  while (!Unwritten.empty()) {
    // Only kFailed stops the loop. It leaves that record first and skips the running save, so the
    // file keeps it. Any other result drops the record from the queue.
    if (core::AppendRecoveredFeeRecord(core::FeeDirectory(), Unwritten.front()) == core::AppendResult::kFailed) return;
    Unwritten.erase(Unwritten.begin());
  }
  if (Running) monitor::SaveRecoveryFile(*Running);
}

void RunningRecord::DeleteRecoveryFile() {
  if (!Unwritten.empty()) return;  // it holds the only copy of that record
  // Checking existence first keeps a missing file from calling the removal and directory sync.
  if (platform::fileExists(RecoveryFilePath())) monitor::DeleteRecoveryFile();
}

}  // namespace tarrivo::monitor
