/*
 * Reads and writes fixed-size binary fee records. One record is encoded and decoded as
 * little-endian doubles, 32-bit counts and length-prefixed ANSI texts, with a check that damaged
 * bytes are not taken for a record. A buffered block reader hands out raw records in file order
 * and remembers the last one handed out. Whole-file writes and appends run under a lock keyed by
 * the record directory; appends first cut a torn partial record off the end and roll back a failed
 * write. Single-record appends refuse a record whose account and start second match a stored one,
 * and month file names are derived and listed here too.
 */
#include "core/records/feefile.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/filesync.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace tarrivo::core {

namespace {

// Field offsets of the stored layout.
constexpr std::size_t kOffStartDate = 0;
constexpr std::size_t kOffDialTime = 8;
constexpr std::size_t kOffOnlineTime = 16;
constexpr std::size_t kOffEndDate = 24;
constexpr std::size_t kOffHangupTime = 32;
constexpr std::size_t kOffOfflineTime = 40;
constexpr std::size_t kOffConnected = 48;
constexpr std::size_t kOffDuration = 49;
constexpr std::size_t kOffAccount = 70;
constexpr std::size_t kOffReceived = 124;
constexpr std::size_t kOffSent = 128;
constexpr std::size_t kOffSpeed = 132;
constexpr std::size_t kOffServer = 136;
constexpr std::size_t kOffLocal = 157;

// Date-times beyond 9999-12-31 (or before 0001-01-01) are not dates at all;
// bytes that decode to them are damage, not a record.
constexpr double kDateLimit = 2958466.0;

// Records read per block: about 180 KB.
constexpr std::size_t kBlockRecords = 1024;

// Least significant byte first, so the stored layout is little-endian on any host: 0x01020304
// becomes the bytes 04 03 02 01.
void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getU32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  // On a little-endian host the stored order is the memory order, so one memcpy gives the value;
  // elsewhere the bytes are assembled low to high.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);  // one load where the layout is the machine's
    return v;
  }
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}
void putDouble(std::uint8_t* p, double value) {
  // The double's bit pattern is stored as a little-endian 64-bit integer, the form getDouble
  // reverses.
  const auto v = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
double getDouble(const std::uint8_t* p) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
    return std::bit_cast<double>(v);
  }
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return std::bit_cast<double>(v);
}

// A short text: length byte plus at most `max` ANSI bytes; the field was
// zeroed by the caller, so the unused rest stays zero.
void putText(std::uint8_t* field, std::size_t max, std::string_view utf8, unsigned cp) {
  // ASCII text is simply cut to `max` bytes; other text is first shortened in UTF-8 to fit `max`
  // bytes in code page `cp`, converted, and resized again if the conversion still exceeds `max`.
  std::string bytes;
  if (platform::isAscii(utf8)) {
    bytes.assign(utf8.substr(0, max));
  } else {
    bytes = platform::utf8ToAnsi(platform::truncateToAnsiBytes(utf8, max, cp), cp);
    if (bytes.size() > max) bytes.resize(max);
  }
  field[0] = static_cast<std::uint8_t>(bytes.size());
  // A counted text: its length is the first byte, no terminator follows.
  std::memcpy(field + 1, bytes.data(), bytes.size());  // NOLINT(bugprone-not-null-terminated-result)
}

// A length byte above `max` marks damaged bytes and fails the decode. The memo keeps the last
// non-ASCII conversion, keyed by its bytes and code page, so repeated account names skip
// ansiToUtf8.
bool getText(const std::uint8_t* field, std::size_t max, unsigned cp, std::string* out, FeeTextMemo* memo = nullptr) {
  const std::size_t len = field[0];
  if (len > max) return false;
  std::string_view bytes(reinterpret_cast<const char*>(field + 1), len);
  if (platform::isAscii(bytes)) {
    out->assign(bytes);
  } else if (memo) {
    // Records of one account repeat its name: converted once.
    if (!memo->valid || memo->cp != cp || memo->ansi != bytes) {
      memo->ansi.assign(bytes);
      memo->utf8 = platform::ansiToUtf8(bytes, cp);
      memo->cp = cp;
      memo->valid = true;
    }
    out->assign(memo->utf8);
  } else {
    *out = platform::ansiToUtf8(bytes, cp);
  }
  return true;
}

bool getDate(const std::uint8_t* p, double* out) {
  const double v = getDouble(p);
  // NaN, infinities and magnitudes at or beyond kDateLimit fail; `out` is left untouched then.
  if (!std::isfinite(v) || std::fabs(v) >= kDateLimit) return false;
  *out = v;
  return true;
}

// Whether the record's times can describe a connection at all. A record
// with a negative date or time is kept for the readers that skip it. Spans
// are compared to the millisecond, as dates and times are decoded.
bool plausibleDuration(const TFeeRecord& r) {
  // Negative parts count as plausible so that decoding keeps such a record.
  if (r.startDate < 0 || r.dialTime < 0 || r.endDate < 0 || r.hangupTime < 0) return true;
  constexpr double kMSecsPerDay = 86400000.0;
  constexpr double kLongestMSecs = kLongestRecordSeconds * 1000.0;
  // line is dial to hangup, net is online to offline, both in milliseconds rounded half-even. Line
  // must lie between 0 and the longest record; net may be negative, but only up to that size.
  // Example: dial at 0.5 and hangup at 0.5 + 1/24 on the same date give line = 3,600,000.
  const double line = RoundHalfEven(((r.endDate + r.hangupTime) - (r.startDate + r.dialTime)) * kMSecsPerDay);
  const double net = RoundHalfEven(((r.endDate + r.offlineTime) - (r.startDate + r.onlineTime)) * kMSecsPerDay);
  return line >= 0 && line <= kLongestMSecs && std::fabs(net) <= kLongestMSecs;
}

// The day and the whole second of the day a connection started, as the
// recovery file keeps them; nothing for values no connection starts at.
std::optional<std::pair<std::int64_t, long long>> startSecond(double date, double time) {
  // Both values must be finite and within the date limit; the result is the whole day number and
  // the second of the day.
  if (!std::isfinite(date) || !std::isfinite(time) || std::fabs(date) >= kDateLimit || std::fabs(time) >= kDateLimit)
    return std::nullopt;
  return std::pair{static_cast<std::int64_t>(DateOf(date)), TimeOfDaySeconds(time)};
}

// Both layouts hold the same connection: the same account starting in the
// same whole second.
bool sameConnection(const std::uint8_t* stored, const std::uint8_t* fresh, unsigned cp) {
  // Only the stored start date, dial time and account name are compared, the name trimmed and
  // case-insensitive. A damaged start or account text in either record means not the same
  // connection.
  const auto a = startSecond(getDouble(stored + kOffStartDate), getDouble(stored + kOffDialTime));
  const auto b = startSecond(getDouble(fresh + kOffStartDate), getDouble(fresh + kOffDialTime));
  std::string accountA, accountB;
  return a && b && *a == *b && getText(stored + kOffAccount, kFeeAccountMax, cp, &accountA) &&
         getText(fresh + kOffAccount, kFeeAccountMax, cp, &accountB) && SameTextNoCase(Trim(accountA), Trim(accountB));
}

// One name for a directory however it is spelt (relative, "..", links).
std::string recordDirKey(std::string_view dir) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(dir.empty() ? std::string(".") : std::string(dir)), ec);
  // weakly_canonical resolves links and ".." as far as the path exists; when it fails, the
  // absolute path is kept.
  if (fs::path canonical = fs::weakly_canonical(p, ec); !ec) p = canonical;
  std::string key = p.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return "records:" + key;
}

std::error_code fileSize(const std::string& path, std::uint64_t* size) {
  std::error_code ec;
  *size = fs::file_size(path, ec);
  return ec;
}

// Cuts a torn partial record off the end of the file so that appended records
// stay on 184-byte boundaries. `size` in: current size, out: the new size.
bool cutTornTail(const std::string& path, std::uint64_t* size) {
  // With 184-byte records a 400-byte file gives whole = 368, and the last 16 bytes are cut off.
  const std::uint64_t whole = *size / kFeeRecordSize * kFeeRecordSize;
  if (whole == *size) return true;
  std::error_code ec;
  fs::resize_file(path, whole, ec);
  if (ec) return false;
  *size = whole;
  return true;
}

// Appends raw records to the file (created when missing). On a failed or short
// write the file is cut back to its old size: no torn record stays behind.
bool appendRaw(const std::string& path, const std::uint8_t* data, std::size_t count) {
  // The lock is taken before the size is measured, so the rollback size and the append cannot
  // interleave with another writer holding the same directory lock.
  const RecordFilesLock lock(RecordFileDirectory(path));
  if (!lock.held()) return false;
  std::uint64_t size = 0;
  std::error_code ec = fileSize(path, &size);
  if (ec) {
    // A missing file counts as empty; fopen in "ab" mode then creates it.
    if (ec != std::errc::no_such_file_or_directory) return false;
    size = 0;
  }
  if (!cutTornTail(path, &size)) return false;
  // An empty append still trims a torn tail.
  if (count == 0) return true;
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  const std::size_t bytes = count * kFeeRecordSize;
  bool ok = std::fwrite(data, 1, bytes, f) == bytes;
  // Flush and close are attempted even after a short write, and `ok` keeps any failure.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::error_code ignored;
    // Cuts back to the size after the torn-tail cut; an error here is ignored, since the call
    // already reports failure.
    fs::resize_file(path, size, ignored);
    return false;
  }
  // The file is synced only after a complete write.
  platform::syncFile(path);
  return true;
}

bool writeRaw(const std::string& path, const std::uint8_t* data, std::size_t count) {
  const RecordFilesLock lock(RecordFileDirectory(path));
  if (!lock.held()) return false;
  const std::string_view bytes =
      count == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), count * kFeeRecordSize);
  return platform::writeFileReplacing(path, bytes, platform::fileModeOr(path, kRecordFileMode), /*flush=*/true);
}

}  // namespace

void EncodeFeeRecord(const TFeeRecord& r, std::uint8_t* out, unsigned cp) {
  // Zeroing first leaves the unused bytes of each text field at zero, as putText relies on.
  std::memset(out, 0, kFeeRecordSize);
  putDouble(out + kOffStartDate, r.startDate);
  putDouble(out + kOffDialTime, r.dialTime);
  putDouble(out + kOffOnlineTime, r.onlineTime);
  putDouble(out + kOffEndDate, r.endDate);
  putDouble(out + kOffHangupTime, r.hangupTime);
  putDouble(out + kOffOfflineTime, r.offlineTime);
  out[kOffConnected] = r.connected;
  putText(out + kOffDuration, kFeeDurationMax, r.phoneDuration, cp);
  putText(out + kOffAccount, kFeeAccountMax, r.accountName, cp);
  // The signed counts are stored as their 32-bit unsigned patterns; decoding casts them back, so
  // negative values come back unchanged.
  putU32(out + kOffReceived, static_cast<std::uint32_t>(r.bytesReceived));
  putU32(out + kOffSent, static_cast<std::uint32_t>(r.bytesSent));
  putU32(out + kOffSpeed, static_cast<std::uint32_t>(r.lineSpeed));
  putText(out + kOffServer, kFeeAddressMax, r.serverAddress, cp);
  putText(out + kOffLocal, kFeeAddressMax, r.localAddress, cp);
}

FeeRecordBytes EncodeFeeRecord(const TFeeRecord& record, unsigned cp) {
  FeeRecordBytes bytes;
  EncodeFeeRecord(record, bytes.data(), cp);
  return bytes;
}

// Uses the system ANSI code page.
FeeRecordBytes EncodeFeeRecord(const TFeeRecord& record) { return EncodeFeeRecord(record, platform::GetACP()); }

namespace {

bool decodeRecord(const std::uint8_t* in, TFeeRecord* out, unsigned cp, bool addresses, FeeTextMemo* memo,
                  bool checkTimes = true) {
  // Decoded in place: the record's texts keep their buffers from one record
  // to the next.
  TFeeRecord& r = *out;
  // The && chain stops at the first bad field; fields already written are reset on failure below.
  const bool ok = getDate(in + kOffStartDate, &r.startDate) && getDate(in + kOffDialTime, &r.dialTime) &&
                  getDate(in + kOffOnlineTime, &r.onlineTime) && getDate(in + kOffEndDate, &r.endDate) &&
                  getDate(in + kOffHangupTime, &r.hangupTime) && getDate(in + kOffOfflineTime, &r.offlineTime) &&
                  getText(in + kOffDuration, kFeeDurationMax, cp, &r.phoneDuration) &&
                  getText(in + kOffAccount, kFeeAccountMax, cp, &r.accountName, memo) &&
                  (addresses ? getText(in + kOffServer, kFeeAddressMax, cp, &r.serverAddress) &&
                                   getText(in + kOffLocal, kFeeAddressMax, cp, &r.localAddress)
                             : in[kOffServer] <= kFeeAddressMax && in[kOffLocal] <= kFeeAddressMax);
  if (!ok || (checkTimes && !plausibleDuration(r))) {
    // On failure the caller gets a default record, not a half-decoded one.
    r = TFeeRecord{};
    return false;
  }
  if (!addresses) {
    // Cleared because the record is decoded in place and would otherwise keep the previous
    // record's addresses.
    r.serverAddress.clear();
    r.localAddress.clear();
  }
  // The connected flag and counts are not validated: any byte values are accepted.
  r.connected = in[kOffConnected];
  r.bytesReceived = static_cast<std::int32_t>(getU32(in + kOffReceived));
  r.bytesSent = static_cast<std::int32_t>(getU32(in + kOffSent));
  r.lineSpeed = static_cast<std::int32_t>(getU32(in + kOffSpeed));
  return true;
}

}  // namespace

bool DecodeFeeRecord(const std::uint8_t* in, TFeeRecord* out, unsigned cp, bool addresses) {
  return decodeRecord(in, out, cp, addresses, nullptr);
}

bool DecodeFeeRecordFields(const std::uint8_t* in, TFeeRecord* out, unsigned cp) {
  // Skips only the plausibility check of the times; bad dates and texts still fail.
  return decodeRecord(in, out, cp, true, nullptr, /*checkTimes=*/false);
}

bool DecodeFeeRecord(const std::uint8_t* in, TFeeRecord* out, unsigned cp) {
  return decodeRecord(in, out, cp, true, nullptr);
}

bool DecodeFeeRecord(const std::uint8_t* in, TFeeRecord* out) { return DecodeFeeRecord(in, out, platform::GetACP()); }

// The lock key comes from the normalised directory, so different spellings of one directory share
// a lock.
RecordFilesLock::RecordFilesLock(std::string_view recordDir) : lock_(recordDirKey(recordDir)) {}

std::string RecordFileDirectory(std::string_view path) {
  const fs::path parent = fs::path(std::string(path)).parent_path();
  // A bare file name belongs to the current directory.
  return parent.empty() ? std::string(".") : parent.string();
}

// --- FeeFileReader

FeeFileReader::FeeFileReader(std::string_view path) : cp_(platform::GetACP()) {
  const std::string p(path);
  std::error_code ec;
  // Only a regular file is a record file: fopen succeeds on a directory and
  // blocks on a FIFO.
  (void)ec;
  // The buffer is allocated only for an open file; an unopened reader returns no records.
  file_ = platform::openRegularFile(p);
  if (file_) buffer_.resize(kBlockRecords * kFeeRecordSize);
}

FeeFileReader::~FeeFileReader() {
  if (file_) std::fclose(file_);
}

bool FeeFileReader::fill() {
  // Keep a partial record at the end of the block: the rest may follow.
  if (pos_ >= kFeeRecordSize) {
    std::memcpy(last_.data(), buffer_.data() + pos_ - kFeeRecordSize, kFeeRecordSize);
    lastKept_ = true;
  }
  const std::size_t rest = have_ - pos_;
  if (rest > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
  have_ = rest;
  pos_ = 0;
  // Reads until at least one whole record is buffered or the end is reached; a zero-byte read sets
  // readError_ when the stream reports an error.
  while (!eof_ && have_ < kFeeRecordSize) {
    const std::size_t n = std::fread(buffer_.data() + have_, 1, buffer_.size() - have_, file_);
    have_ += n;
    if (n == 0) {
      if (std::ferror(file_)) readError_ = true;
      eof_ = true;
    }
  }
  // Leftover bytes shorter than a record are never returned.
  return have_ >= kFeeRecordSize;
}

const std::uint8_t* FeeFileReader::nextRaw() {
  if (!file_) return nullptr;
  // The returned pointer points into the buffer and is valid only until the next call that refills
  // it.
  if (have_ - pos_ < kFeeRecordSize && !fill()) return nullptr;
  const std::uint8_t* rec = buffer_.data() + pos_;
  pos_ += kFeeRecordSize;
  ++count_;
  return rec;
}

const std::uint8_t* FeeFileReader::lastRaw() const {
  if (pos_ >= kFeeRecordSize) return buffer_.data() + pos_ - kFeeRecordSize;
  // Null before any record was read and right after a seek.
  return lastKept_ ? last_.data() : nullptr;
}

bool FeeFileReader::seekRecord(std::uint64_t index) {
  // Refuses an index whose byte offset would overflow the long that fseek takes; an index past the
  // end still succeeds and the next read finds the end.
  if (!file_ || index > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) / kFeeRecordSize) return false;
  if (std::fseek(file_, static_cast<long>(index * kFeeRecordSize), SEEK_SET) != 0) return false;
  have_ = pos_ = 0;
  lastKept_ = false;
  eof_ = false;
  // Record counting continues from the index sought.
  count_ = index;
  return true;
}

bool FeeFileReader::identity(platform::FileIdentity* out) const { return platform::fileIdentityOf(file_, out); }

bool FeeFileReader::decode(const std::uint8_t* raw, TFeeRecord* record, bool addresses) {
  return decodeRecord(raw, record, cp_, addresses, &memo_);
}

bool FeeFileReader::next(TFeeRecord* record, bool* readable) {
  const std::uint8_t* raw = nextRaw();
  if (!raw) return false;
  // An unreadable record still returns true, with *readable false, so callers can count it; false
  // only at the end of the file.
  const bool ok = decode(raw, record, true);
  if (readable) *readable = ok;
  return true;
}

std::vector<StoredFeeRecord> ReadFeeFile(std::string_view path, bool* opened) {
  std::vector<StoredFeeRecord> out;
  FeeFileReader reader(path);
  if (opened) *opened = reader.isOpen();
  while (const std::uint8_t* raw = reader.nextRaw()) {
    StoredFeeRecord s;
    // Copied out because the next nextRaw call may overwrite the buffer.
    std::memcpy(s.raw.data(), raw, kFeeRecordSize);
    s.readable = DecodeFeeRecord(raw, &s.record, reader.codePage());
    out.push_back(std::move(s));
  }
  return out;
}

std::uint64_t FeeRecordCount(std::string_view path) {
  std::uint64_t size = 0;
  // Any size error, a missing file included, gives 0; a partial tail is dropped by the division.
  if (fileSize(std::string(path), &size)) return 0;
  return size / kFeeRecordSize;
}

namespace {

// The records one after the other, texts in the ANSI code page.
std::vector<std::uint8_t> encodeRecords(const std::vector<TFeeRecord>& records) {
  const unsigned cp = platform::GetACP();
  std::vector<std::uint8_t> data(records.size() * kFeeRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i) EncodeFeeRecord(records[i], data.data() + i * kFeeRecordSize, cp);
  return data;
}

}  // namespace

bool WriteFeeFile(std::string_view path, const std::vector<TFeeRecord>& records) {
  return writeRaw(std::string(path), encodeRecords(records).data(), records.size());
}

bool WriteFeeFileBytes(std::string_view path, const std::vector<FeeRecordBytes>& records) {
  // The assert proves FeeRecordBytes has no padding, so the vector's data is exactly count *
  // kFeeRecordSize contiguous bytes.
  static_assert(sizeof(FeeRecordBytes) == kFeeRecordSize);
  return writeRaw(std::string(path), reinterpret_cast<const std::uint8_t*>(records.data()), records.size());
}

AppendResult AppendFeeRecord(std::string_view path, const TFeeRecord& record) {
  const std::string p(path);
  // Held from the look at the last record to the append.
  const RecordFilesLock lock(RecordFileDirectory(p));
  if (!lock.held()) return AppendResult::kFailed;
  std::uint64_t size = 0;
  std::error_code ec = fileSize(p, &size);
  if (ec && ec != std::errc::no_such_file_or_directory) return AppendResult::kFailed;
  if (ec) size = 0;
  if (!cutTornTail(p, &size)) return AppendResult::kFailed;

  TFeeRecord r = record;
  // An end date earlier than the start is raised to the start date before encoding.
  if (r.startDate > r.endDate) r.endDate = r.startDate;
  const unsigned cp = platform::GetACP();
  const FeeRecordBytes bytes = EncodeFeeRecord(r, cp);

  // Only the file's last whole record is checked for a duplicate; if it cannot be opened or read,
  // the record is appended anyway.
  if (size >= kFeeRecordSize) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (f) {
      FeeRecordBytes last{};
      const bool got = std::fseek(f, static_cast<long>(size - kFeeRecordSize), SEEK_SET) == 0 &&
                       std::fread(last.data(), 1, kFeeRecordSize, f) == kFeeRecordSize;
      std::fclose(f);
      if (got && sameConnection(last.data(), bytes.data(), cp)) return AppendResult::kDuplicate;
    }
  }
  return appendRaw(p, bytes.data(), 1) ? AppendResult::kAppended : AppendResult::kFailed;
}

namespace {

// The month files of `dir` ("fee<YYYY><MM>.fic", any case) of `firstMonth`
// (year * 12 + month - 1) or later.
std::vector<std::string> monthFilesFrom(const std::string& dir, int firstMonth) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A month file name is exactly 13 characters: "fee", six digits, ".fic". "FEE202403.FIC" gives
    // year 2024, month 3, month index 2024 * 12 + 2.
    if (name.size() != 13 || !SameTextNoCase(std::string_view(name).substr(0, 3), "fee") ||
        !SameTextNoCase(std::string_view(name).substr(9), ".fic"))
      continue;
    int year = 0, month = 0;
    bool digits = true;
    for (std::size_t i = 3; i < 9; ++i) digits = digits && name[i] >= '0' && name[i] <= '9';
    if (!digits) continue;
    year = std::stoi(name.substr(3, 4));
    month = std::stoi(name.substr(7, 2));
    // Months outside 1 to 12 are skipped.
    if (month >= 1 && month <= 12 && year * 12 + month - 1 >= firstMonth) out.push_back(it->path().string());
  }
  return out;
}

}  // namespace

AppendResult AppendRecoveredFeeRecord(std::string_view recordDir, const TFeeRecord& record) {
  const std::string dir(recordDir);
  // Held from the search to the append, so a settlement cannot move the
  // connection in between.
  const RecordFilesLock lock(dir);
  if (!lock.held()) return AppendResult::kFailed;
  TFeeRecord r = record;
  if (r.startDate > r.endDate) r.endDate = r.startDate;
  const FeeRecordBytes bytes = EncodeFeeRecord(r, platform::GetACP());
  // ThisMon is searched first and is the file that receives the record.
  std::vector<std::string> files{FeeFilePath(dir, kThisMonFile)};
  // With a start date outside the date range, only ThisMon is searched.
  if (std::isfinite(r.startDate) && std::fabs(r.startDate) < kDateLimit) {
    int year = 0, month = 0, day = 0;
    DecodeDate(r.startDate, &year, &month, &day);
    // A settlement moves a connection into the month file named after the
    // month before the settlement's: the start's previous month at the
    // earliest.
    const std::vector<std::string> months = monthFilesFrom(dir, year * 12 + month - 2);
    files.insert(files.end(), months.begin(), months.end());
  }
  for (const std::string& path : files) {
    FeeFileReader reader(path);
    // A record with the same account and start second anywhere in these files makes the new one a
    // duplicate.
    while (const std::uint8_t* raw = reader.nextRaw())
      if (sameConnection(raw, bytes.data(), reader.codePage())) return AppendResult::kDuplicate;
  }
  // AppendFeeRecord repeats the end-date adjustment and also checks the last record of ThisMon.
  return AppendFeeRecord(files.front(), record);
}

bool AppendFeeRecords(std::string_view path, const std::vector<TFeeRecord>& records) {
  return appendRaw(std::string(path), encodeRecords(records).data(), records.size());
}

bool AppendFeeRecordBytes(std::string_view path, const std::vector<FeeRecordBytes>& records) {
  return appendRaw(std::string(path), reinterpret_cast<const std::uint8_t*>(records.data()), records.size());
}

std::string MonthFileName(TDateTime today) {
  int year = 0, month = 0, day = 0;
  DecodeDate(today, &year, &month, &day);
  // The file is named for the month before today: a January 2025 date gives "fee202412.fic".
  if (--month < 1) {
    month = 12;
    --year;
  }
  char name[32];
  std::snprintf(name, sizeof name, "fee%04d%02d.fic", year, month);
  return name;
}

std::string FeeDirectory() { return platform::resolvePath(kFeeDirName); }

namespace {

std::string lowerName(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<std::string> MonthFileNames(std::string_view recordDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(std::string(recordDir)), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    const std::string low = lowerName(name);
    // Looser than monthFilesFrom: any regular ".fic" file with "fee" anywhere in its name,
    // case-insensitive. The names come back bare, sorted bytewise on their original spelling.
    if (low.size() > 4 && low.ends_with(".fic") && low.find("fee") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FeeFilePath(std::string_view dir, std::string_view name) { return platform::resolveIn(dir, name); }

}  // namespace tarrivo::core
