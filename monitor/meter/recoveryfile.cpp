/*
 * Saves, reads back and deletes the recovery file that holds one fee record in the INI section
 * "halt". SaveRecoveryFile builds a fresh INI from the record's dates, times, byte counts, speed,
 * account and addresses and writes it to the resolved path, creating the tmp directory first.
 * ReadRecoveryFile parses every key leniently, falling back to defaults, and fills the phone
 * duration and connected flag. DeleteRecoveryFile syncs the directory after a removal so that the
 * deletion reaches the disk.
 */
#include "monitor/meter/recoveryfile.h"

#include <cstdio>
#include <filesystem>

#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/filesync.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace tarrivo::monitor {

namespace {

constexpr const char* kSection = "halt";

// Returns a value only when exactly three numbers are read. Any character after them fills `tail`
// and makes sscanf return 4, so "1-2-3x" is refused. TryEncodeDate then rejects impossible dates
// such as month 13.
std::optional<core::TDateTime> parseDate(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  core::TDateTime out = 0;
  if (!core::TryEncodeDate(y, m, d, &out)) return std::nullopt;
  return out;
}

// Same rule as parseDate: "1:2:3" is accepted, and "1:2:3x" or an impossible hour is refused.
std::optional<core::TDateTime> parseTime(const std::string& text) {
  int h = 0, mi = 0, s = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &mi, &s, &tail) != 3) return std::nullopt;
  core::TDateTime out = 0;
  if (!core::TryEncodeTime(h, mi, s, 0, &out)) return std::nullopt;
  return out;
}

// The leading decimal integer of a value, as the INI reader takes it.
std::optional<long long> parseInt(const std::optional<std::string>& text) {
  // A missing key, blank text or text with no leading digits gives nullopt. "12abc" gives 12. An
  // overflowing value is clamped by strtoll and caught by the range check in the caller.
  if (!text) return std::nullopt;
  const std::string t = core::Trim(*text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (end == t.c_str()) return std::nullopt;
  return v;
}

std::string dateText(core::TDateTime d) { return core::DateToYMDText(d); }
std::string timeText(core::TDateTime t) { return core::TimeToHMSText(core::TimeOf(t)); }

}  // namespace

std::string RecoveryFilePath() { return platform::resolvePath(kRecoveryFile); }

bool SaveRecoveryFile(const core::TFeeRecord& r) {
  const std::string path = RecoveryFilePath();
  platform::makeDirectories(platform::resolvePath("tmp"));
  platform::IniFile ini;  // a fresh file: nothing else belongs in it
  ini.write(kSection, "sdate", dateText(r.startDate));
  ini.write(kSection, "Sphone", timeText(r.dialTime));
  ini.write(kSection, "SNet", timeText(r.onlineTime));
  ini.write(kSection, "Edate", dateText(r.endDate));
  ini.write(kSection, "Ephone", timeText(r.hangupTime));
  ini.write(kSection, "ENet", timeText(r.offlineTime));
  // Byte counts and speed are written in decimal. When read back, a missing value or one outside
  // int32 becomes -1.
  ini.write(kSection, "revbyte", std::to_string(r.bytesReceived));
  ini.write(kSection, "xmitByte", std::to_string(r.bytesSent));
  ini.write(kSection, "speed", std::to_string(r.lineSpeed));
  ini.write(kSection, "username", r.accountName);
  ini.write(kSection, "server", r.serverAddress);
  ini.write(kSection, "local", r.localAddress);
  // The result is whatever saveAs reports. A failed write leaves any earlier file as it was.
  return ini.saveAs(path);
}

std::optional<RecoveredConnection> ReadRecoveryFile() {
  const std::string path = RecoveryFilePath();
  if (!platform::fileExists(path)) return std::nullopt;
  const platform::IniFile ini(path);
  const core::TDateTime now = core::Now();
  const core::TDateTime today = core::DateOf(now);
  const core::TDateTime timeNow = core::TimeOf(now);
  // Each reader has its own fallback: missing or unparsable dates become today, times become the
  // current time of day, integers become -1, and texts take `def`. Texts are then cut to the
  // record field's byte limit.
  auto date = [&](const char* key) {
    const auto v = ini.value(kSection, key);
    const auto d = v ? parseDate(core::Trim(*v)) : std::nullopt;
    return d ? *d : today;
  };
  auto time = [&](const char* key) {
    const auto v = ini.value(kSection, key);
    const auto t = v ? parseTime(core::Trim(*v)) : std::nullopt;
    return t ? *t : timeNow;
  };
  auto integer = [&](const char* key) -> std::int32_t {
    const auto v = parseInt(ini.value(kSection, key));
    // For example, "5000000000" exceeds INT32_MAX and reads as -1, the same as a missing key.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return -1;
    return static_cast<std::int32_t>(*v);
  };
  auto text = [&](const char* key, const char* def, std::size_t max) {
    const auto v = ini.value(kSection, key);
    return platform::truncateToAnsiBytes(v ? *v : std::string(def), max);
  };

  RecoveredConnection out;
  core::TFeeRecord& r = out.record;
  r.startDate = date("Sdate");
  r.dialTime = time("Sphone");
  r.onlineTime = time("SNet");
  r.endDate = date("Edate");
  r.hangupTime = time("Ephone");
  r.offlineTime = time("ENet");
  r.bytesReceived = integer("revbyte");
  r.bytesSent = integer("xmitByte");
  // A stored "-1" counts as absent because it cannot be told apart from the fallback.
  out.xmitPresent = parseInt(ini.value(kSection, "xmitByte")).has_value() && r.bytesSent != -1;
  r.lineSpeed = integer("speed");
  r.accountName = text("username", "", core::kFeeAccountMax);
  r.serverAddress = text("server", "0.0.0.0", core::kFeeAddressMax);
  r.localAddress = text("local", "0.0.0.0", core::kFeeAddressMax);
  // The duration is derived from the start date and dial time to the end date and hang-up time,
  // which may themselves be fallbacks.
  r.phoneDuration = core::ElapsedText(r.startDate, r.dialTime, r.endDate, r.hangupTime);
  r.connected = 1;
  return out;
}

bool DeleteRecoveryFile() {
  const std::filesystem::path path = RecoveryFilePath();
  std::error_code ec;
  // Returns false both when the file is absent and when removal fails. In either case the
  // directory is not synced.
  if (!std::filesystem::remove(path, ec)) return false;
  // The record of the connection is already stored and synced; a removal
  // lost to a power cut would bring the question back at the next start.
  platform::syncDirectory(path.parent_path().string());
  return true;
}

}  // namespace tarrivo::monitor
