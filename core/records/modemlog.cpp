/*
 * Reads the call logs that modems write, per the registry, and stores their calls in a record
 * file, deleting each log only after its calls are stored. forEachModem walks the opened sub-keys
 * of the modem class key, and both modemLogPaths and EnableModemLogging build on it.
 * ImportModemLogs reads the LOGdeleted flag, gathers the log paths and hands each one to
 * ImportModemLog. That function reads the whole log, feeds ModemLogParser one UTF-8 line at a
 * time, appends only calls whose CallKey is not yet stored, and then deletes the log with retries.
 */
#include "core/records/modemlog.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>
#include <tuple>

#include "core/accounts/account.h"
#include "core/records/feefile.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace tarrivo::core {

namespace {

// The sub-keys (modems) of the modem class key, each opened in turn; a modem
// whose key does not open is skipped. False when the class key does not open.
template <typename Fn>
bool forEachModem(bool win9x, int* count, Fn&& fn) {
  const RegKey modems(platform::HKEY_LOCAL_MACHINE, ModemClassKey(win9x));
  if (!modems.isOpen()) return false;
  for (const std::string& name : platform::RegListSubKeys(modems.handle())) {
    const RegKey modem(modems.handle(), name);
    if (!modem.isOpen()) continue;
    // Only modems whose key opens are counted, so a count of 0 can mean every sub-key failed to
    // open.
    if (count) ++*count;
    fn(modem.handle());
  }
  return true;
}

bool readWholeFile(const std::string& path, std::string* out) {
  std::error_code ec;
  // A directory is refused before fopen so it is never treated as a log.
  if (fs::is_directory(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // The loop ends on end of file or on an error; ferror tells them apart, so a read cut short
  // returns false and the log stays in place.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The log file of every modem that has a log path.
std::vector<std::string> modemLogPaths(bool win9x, int* modems) {
  std::vector<std::string> logs;
  const auto& loggingPath = win9x ? settings::modem9x::LoggingPath : settings::modemnt::LoggingPath;
  forEachModem(win9x, modems, [&](HKEY modem) {
    const std::string path = settings::Read(modem, loggingPath);
    if (!path.empty()) logs.push_back(ModemLogFullPath(path));
  });
  return logs;
}

using CallKey = std::tuple<double, double, std::string, std::int32_t>;
// Calls that differ only in times, bytes or addresses beyond these four fields count as the same
// call.
CallKey keyOf(const TFeeRecord& r) { return {r.startDate, r.dialTime, r.accountName, r.lineSpeed}; }

}  // namespace

bool IsWin9xSystem() {
  platform::OSVERSIONINFOA info;
  return platform::GetVersionExA(&info) && info.dwPlatformId == platform::VER_PLATFORM_WIN32_WINDOWS;
}

ModemLogOffsets ReadModemLogOffsets() {
  ModemLogOffsets o;
  const TStartOffsets s = ReadStartOffsets();
  // A unit of 0 makes the shift negative, so 30 seconds becomes -30. When the check is off the
  // offset stays 0.
  if (s.phoneOn) o.phoneSeconds = s.phoneUnit == 0 ? -s.phoneSeconds : s.phoneSeconds;
  if (s.netOn) o.netSeconds = s.netUnit == 0 ? -s.netSeconds : s.netSeconds;
  return o;
}

bool DeleteModemLogFile(std::string_view path, const ModemLogDeleter* deleter) {
  const ModemLogDeleter defaults;
  const ModemLogDeleter& d = deleter ? *deleter : defaults;
  const std::string p(path);
  // Any value below 1 still gives one try. With the defaults that is 5 tries, with a 100 ms pause
  // before each retry.
  const int attempts = d.attempts < 1 ? 1 : d.attempts;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0 && d.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(d.pauseMs));
    bool gone;
    if (d.remove) {
      gone = d.remove(p);
    } else {
      std::error_code ec;
      fs::remove(p, ec);
      // fs::remove reports a file that is not there without an error, so a missing log counts as
      // gone.
      gone = !ec;
    }
    if (gone) return true;
  }
  return false;
}

std::string ModemLogFullPath(std::string_view loggingPath) {
  // A bare name such as "modemlog.txt" is joined to the Windows directory. Any name containing a
  // slash or backslash is resolved as a path.
  if (loggingPath.find_first_of("/\\") == std::string_view::npos)
    return platform::joinPath(GetWindowsDir(), loggingPath);
  return platform::resolvePath(loggingPath);
}

bool EnableModemLogging(bool on, bool win9x) {
  platform::OSVERSIONINFOA info;
  platform::GetVersionExA(&info);
  // Windows 95 and NT 4 have no log path of their own.
  const bool needsPath = info.dwMajorVersion == 4 && info.dwMinorVersion < 10;
  const std::string path = platform::joinPath(GetWindowsDir(), "modemlog.txt");
  const auto& logging = win9x ? settings::modem9x::Logging : settings::modemnt::Logging;
  const auto& loggingPath = win9x ? settings::modem9x::LoggingPath : settings::modemnt::LoggingPath;
  int modems = 0;
  forEachModem(win9x, &modems, [&](HKEY modem) {
    const std::uint8_t flag = on ? 1 : 0;
    settings::Write(modem, logging, std::vector<std::uint8_t>{flag});
    if (needsPath) settings::Write(modem, loggingPath, path);
  });
  // Only whether some modem key opened is reported; the results of the writes are not checked.
  return modems > 0;
}

int ImportModemLog(std::string_view programDir, std::string_view logPath, std::string_view recordPath, bool writeFlag,
                   const ModemLogDeleter* deleter, std::atomic<bool>* busy) {
  (void)programDir;
  const ModemLogOffsets offsets = ReadModemLogOffsets();
  const std::string log(logPath);
  std::error_code ec;
  if (!fs::exists(log, ec)) return -1;

  // The flag is raised only while the file is read, not while it is parsed or stored.
  if (busy) busy->store(true);
  std::string bytes;
  const bool opened = readWholeFile(log, &bytes);
  if (busy) busy->store(false);
  if (!opened) return -1;  // left alone: read again at the next start

  ModemLogParser parser(offsets, writeFlag, Today());
  const unsigned cp = platform::GetACP();
  std::size_t start = 0;
  // Each '\n' ends a line and a trailing '\r' is dropped. A last line without '\n' is still fed.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.feed(platform::ansiToUtf8(line, cp));
    start = end + 1;
  }

  // A log read again (its delete failed last time) must not add its calls
  // twice. The record file stays as read until the calls are appended: no
  // settlement moves the stored ones away in between.
  std::vector<TFeeRecord> fresh;
  {
    // The lock spans reading the stored keys through the append, so no other writer can change the
    // file in between.
    const RecordFilesLock lock(RecordFileDirectory(recordPath));
    if (!lock.held()) return -1;
    std::set<CallKey> stored;
    for (const StoredFeeRecord& s : ReadFeeFile(recordPath))
      if (s.readable) stored.insert(keyOf(s.record));
    for (const TFeeRecord& r : parser.calls())
      if (stored.insert(keyOf(r)).second) fresh.push_back(r);
    // When the append fails, -1 is returned before the delete, so the log and its calls stay for
    // the next run.
    if (!fresh.empty() && !AppendFeeRecords(recordPath, fresh)) return -1;
  }

  DeleteModemLogFile(log, deleter);
  return static_cast<int>(fresh.size());
}

ModemLogImport ImportModemLogs(std::string_view programDir, bool writeFlag, bool win9x,
                               const ModemLogDeleter* deleter) {
  ModemLogImport result;
  {
    RegKey root = settings::OpenKey(settings::root::key, {}, true);
    result.enabled = settings::Read(root, settings::root::LOGdeleted);
  }
  if (!result.enabled) return result;

  const std::vector<std::string> logs = modemLogPaths(win9x, &result.modems);

  const std::string feeDir = platform::joinPath(programDir, kFeeDirName);
  const std::string records = FeeFilePath(feeDir, kAutoGetFile);
  for (const std::string& log : logs) {
    std::error_code ec;
    if (!fs::is_regular_file(log, ec)) continue;
    platform::makeDirectories(feeDir);
    const int stored = ImportModemLog(programDir, log, records, writeFlag, deleter);
    if (stored < 0) {
      ++result.logsLeft;
      continue;
    }
    ++result.logsRead;
    result.callsStored += stored;
    // ImportModemLog deleted it, trying again while that failed.
    if (fs::exists(log, ec)) ++result.logsLeft;
  }
  return result;
}

bool DeleteModemLogs(bool win9x, const ModemLogDeleter* deleter) {
  int modems = 0;
  // The logs are removed unread, so their calls are not stored.
  for (const std::string& log : modemLogPaths(win9x, &modems)) DeleteModemLogFile(log, deleter);
  return modems > 0;
}

}  // namespace tarrivo::core
