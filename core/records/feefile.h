#pragma once
// Record files: plain sequences of 184-byte TFeeRecord layouts without a
// header, in the Fee directory of the program directory.
//
// Layout (little-endian; a short text is a length byte followed by that many
// bytes in the ANSI code page, the rest of its field zero):
//    0  8 double  start date          8  8 double  dial time
//   16  8 double  online time        24  8 double  end date
//   32  8 double  hang-up time       40  8 double  offline time
//   48  1 byte    connected          49 21 text    phone duration (<= 20)
//   70 51 text    account name (<= 50)            121  3 zero padding
//  124  4 int32   bytes received    128  4 int32   bytes sent
//  132  4 int32   line speed / marker
//  136 21 text    server address    157 21 text    local address
//  178  6 zero padding
//
// Files are appended by one program while others read them, so readers take
// only whole records (a torn tail is not a record) and a record whose bytes
// cannot be a record is reported unreadable without stopping the file.
// Programs that change record files meet through RecordFilesLock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/feerecord.h"
#include "core/text/datetime.h"
#include "platform/exclusivelock.h"
#include "platform/fileio.h"

namespace tarrivo::core {

inline constexpr std::size_t kFeeRecordSize = 184;
using FeeRecordBytes = std::array<std::uint8_t, kFeeRecordSize>;

// Names inside the program directory.
inline constexpr std::string_view kFeeDirName = "Fee";
inline constexpr std::string_view kThisMonFile = "ThisMon.fic";  // connections of the open period
inline constexpr std::string_view kAutoGetFile = "AutoGet.fic";  // calls imported from modem logs
inline constexpr std::string_view kSettleScratchFile = "~temp.~dm";
// Permission bits of a record file the programs create (a rewrite keeps the
// bits of the file it replaces).
inline constexpr unsigned kRecordFileMode = 0644;

// The longest a stored connection can last: a signed 32-bit count of
// seconds (about 68 years), which is what a priced record holds.
inline constexpr double kLongestRecordSeconds = 2147483647.0;

// What a program shows when an append fails (message box, OK button).
inline constexpr std::string_view kAppendFailedText =
    "Can't write Tarrivo records to file!\rPlease send a mail to auther!";
inline constexpr std::string_view kAppendFailedCaption = "Warning";

// --- Byte layout. `cp` is the ANSI code page of the short texts.
// Texts longer than their field are cut at a character boundary.
void EncodeFeeRecord(const TFeeRecord& record, std::uint8_t* out, unsigned cp);
FeeRecordBytes EncodeFeeRecord(const TFeeRecord& record, unsigned cp);
FeeRecordBytes EncodeFeeRecord(const TFeeRecord& record);  // in GetACP()
// False when the bytes cannot be a record (a text length beyond its field, a
// date or time that is not a finite value of years 1..9999), and for a record
// the totals would price (no negative date or time) whose connection ends
// before it starts or lasts longer than kLongestRecordSeconds, on the line
// or on the network; *out is then a default record.
bool DecodeFeeRecord(const std::uint8_t* in, TFeeRecord* out, unsigned cp);
// The same without converting the two address texts (left empty; their
// lengths are still checked): pricing never looks at them.
bool DecodeFeeRecord(const std::uint8_t* in, TFeeRecord* out, unsigned cp, bool addresses);
bool DecodeFeeRecord(const std::uint8_t* in, TFeeRecord* out);  // in GetACP()
// The fields of a record whose bytes can be a record, however implausible
// its times (for a repair of exactly those); false as above otherwise.
bool DecodeFeeRecordFields(const std::uint8_t* in, TFeeRecord* out, unsigned cp);

// The largest record file the programs take (about 1.46 million records,
// decades of connections): a settlement, backup or restore reads a file
// whole and refuses a larger one, as it refuses what is not a regular file.
inline constexpr std::uint64_t kFeeFileMaxBytes = std::uint64_t{256} << 20;

// Held by every writer of the record files of one directory while it
// writes, and by a settlement from reading a record file until its
// replacement is in place, so that no record is appended to a file that is
// about to be replaced. A program that rewrites record files holds it from
// its reading to its renaming too. Shared by all programs of the program
// directory; the thread holding it may take it again (the writers below do).
class RecordFilesLock {
 public:
  explicit RecordFilesLock(std::string_view recordDir);
  // False when it could not be taken: nothing may be written then.
  bool held() const { return lock_.held(); }

 private:
  platform::ExclusiveLock lock_;
};
// The directory of a record file, whose lock guards it.
std::string RecordFileDirectory(std::string_view path);

// The last account text converted from the ANSI code page, kept by a reader.
struct FeeTextMemo {
  bool valid = false;
  unsigned cp = 0;
  std::string ansi;
  std::string utf8;
};

// --- Reading. Opens read-only; reads whole records in blocks.
class FeeFileReader {
 public:
  explicit FeeFileReader(std::string_view path);
  ~FeeFileReader();
  FeeFileReader(const FeeFileReader&) = delete;
  FeeFileReader& operator=(const FeeFileReader&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // The bytes of the next whole record, valid until the next call; null at
  // the end of the file (a trailing partial record is not a record).
  const std::uint8_t* nextRaw();
  // The bytes of the record nextRaw handed out last (also after it answered
  // null at the end), or null when none was handed out since the reader was
  // opened or positioned. Valid until the next nextRaw or seekRecord.
  const std::uint8_t* lastRaw() const;
  // The next record decoded; false at the end. `readable` false: the record
  // is damaged and *record is a default record.
  bool next(TFeeRecord* record, bool* readable);
  // DecodeFeeRecord of bytes from nextRaw in this file's code page; an
  // account name met in the record before is not converted again.
  bool decode(const std::uint8_t* raw, TFeeRecord* record, bool addresses);
  // True when reading stopped on an I/O error rather than at the end.
  bool readError() const { return readError_; }
  // Continues with record `index` (from 0); false when the file cannot be
  // positioned there.
  bool seekRecord(std::uint64_t index);
  // Which file is open (a rewrite makes another file of the same name).
  bool identity(platform::FileIdentity* out) const;
  // Index of the next record (the records handed out so far when read from the start).
  std::uint64_t count() const { return count_; }
  unsigned codePage() const { return cp_; }

 private:
  bool fill();

  std::FILE* file_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::size_t have_ = 0;  // bytes in buffer_
  std::size_t pos_ = 0;   // next record in buffer_
  bool eof_ = false;
  bool readError_ = false;
  std::uint64_t count_ = 0;
  unsigned cp_ = 0;
  // The last record handed out, kept when a refill moves the buffer on.
  FeeRecordBytes last_{};
  bool lastKept_ = false;
  FeeTextMemo memo_;
};

struct StoredFeeRecord {
  TFeeRecord record;
  bool readable = true;
  FeeRecordBytes raw{};  // the bytes as stored
};

// Every whole record of a file. `opened` (optional) tells whether the file
// could be opened; a missing file gives no records.
std::vector<StoredFeeRecord> ReadFeeFile(std::string_view path, bool* opened = nullptr);
// Whole records in a file (0 when missing).
std::uint64_t FeeRecordCount(std::string_view path);

// Replaces the file with these records: a temporary file beside it, flushed,
// then renamed over it, so a reader or a crash sees the old or the new file.
// The writers below hold the RecordFilesLock of the file's directory and
// fail when it cannot be taken.
bool WriteFeeFile(std::string_view path, const std::vector<TFeeRecord>& records);
bool WriteFeeFileBytes(std::string_view path, const std::vector<FeeRecordBytes>& records);

enum class AppendResult { kAppended, kDuplicate, kFailed };
// Appends the record unless the file's last record is the same connection:
// the same account (trimmed, without case) starting in the same whole
// second, for the recovery file keeps whole seconds where the record writer
// stores milliseconds. A start date later than the end date is stored with
// the end date raised to it. The file is
// created when missing; a torn partial record left at its end by an
// interrupted write is cut off first, so the new record stays aligned.
// kFailed: the record could not be written (the caller shows
// kAppendFailedText).
AppendResult AppendFeeRecord(std::string_view path, const TFeeRecord& record);
// Appends a connection recovered after a crash to the open file of
// `recordDir` unless it is stored already: the same connection (as above)
// in any record of the open file or of a month file a settlement may have
// moved it into since (the month before its start's and later).
AppendResult AppendRecoveredFeeRecord(std::string_view recordDir, const TFeeRecord& record);
// Appends records as they are (no duplicate check), with the same torn-tail
// repair. False when not every record was written; a failed write leaves the
// file as it was.
bool AppendFeeRecords(std::string_view path, const std::vector<TFeeRecord>& records);
bool AppendFeeRecordBytes(std::string_view path, const std::vector<FeeRecordBytes>& records);

// The month file a settlement on `today` writes to: "fee" + year + the
// previous month ("fee200312.fic" in January 2004).
std::string MonthFileName(TDateTime today);
// The record directory of the program directory, "<program dir>/Fee".
std::string FeeDirectory();
// Month files of the record directory ("*.fic" whose lower-case name holds
// "fee"), by name.
std::vector<std::string> MonthFileNames(std::string_view recordDir);
// A file of the record directory `dir`, in the spelling found there
// ("thismon.fic" for "ThisMon.fic" in a folder copied from a case-blind
// file system), else as given.
std::string FeeFilePath(std::string_view dir, std::string_view name);

}  // namespace tarrivo::core
