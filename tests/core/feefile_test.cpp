// Record file layout, reading, appending and month file names.
#include "core/records/feefile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "core/text/datetime.h"
#include "fixtures/testenv.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace tarrivo::core {
namespace {

// Creates the Fee directory before each test, because the record files below are written inside
// it.
class FeeFileTest : public testing::TarrivoTest {
 protected:
  void SetUp() override { platform::makeDirectories(env.path("Fee")); }
};

// Turns record bytes into a string so they compare against file contents and print readably in
// failures.
std::string bytesOf(const FeeRecordBytes& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

// The golden record, placed byte by byte at the offsets of the layout table.
FeeRecordBytes goldenBytes() {
  // Value-initialised, so every byte that put does not write stays zero, including padding and
  // unused text bytes.
  FeeRecordBytes g{};
  auto put = [&g](std::size_t offset, std::initializer_list<int> bytes) {
    for (int b : bytes) g[offset++] = static_cast<std::uint8_t>(b);
  };
  put(0, {0x00, 0x00, 0x00, 0x00, 0x80, 0x88, 0xe2, 0x40});   // start date 2003-12-01 (37956.0)
  put(8, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x3f});   // dial time 12:00:00 (0.5)
  put(16, {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xe0, 0x3f});  // online time 12:22:30 (0.515625)
  put(24, {0x00, 0x00, 0x00, 0x00, 0x80, 0x88, 0xe2, 0x40});  // end date 2003-12-01
  put(32, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe8, 0x3f});  // hang-up time 18:00:00 (0.75)
  put(40, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe7, 0x3f});  // offline time 17:15:00 (0.71875)
  put(48, {0x01});                                            // connected
  // Text fields are a length byte followed by the bytes. The duration field runs up to offset 70,
  // so it holds at most 20 bytes.
  put(49, {8, '0', '6', ':', '0', '0', ':', '0', '0'});       // phone duration "06:00:00"
  // account "张三[16300]" in code page 936: 张 = D5 C5, 三 = C8 FD
  put(70, {11, 0xd5, 0xc5, 0xc8, 0xfd, '[', '1', '6', '3', '0', '0', ']'});
  put(124, {0x3b, 0xaf, 0x10, 0x00});  // received 1093435
  put(128, {0x32, 0xe9, 0x01, 0x00});  // sent 125234
  put(132, {0x80, 0xbb, 0x00, 0x00});  // line speed 48000
  put(136, {14, '2', '0', '2', '.', '9', '6', '.', '1', '3', '4', '.', '1', '3', '3'});
  put(157, {11, '6', '1', '.', '1', '4', '0', '.', '1', '2', '.', '7'});
  return g;
}

// The decoded form of goldenBytes, field by field; the two must describe the same record.
TFeeRecord goldenRecord() {
  TFeeRecord r;
  r.startDate = 37956.0;
  r.dialTime = 0.5;
  r.onlineTime = 0.515625;
  r.endDate = 37956.0;
  r.hangupTime = 0.75;
  r.offlineTime = 0.71875;
  r.connected = 1;
  r.phoneDuration = "06:00:00";
  r.accountName = "张三[16300]";
  r.bytesReceived = 1093435;
  r.bytesSent = 125234;
  r.lineSpeed = 48000;
  r.serverAddress = "202.96.134.133";
  r.localAddress = "61.140.12.7";
  return r;
}

// Hang-up and offline times lie 0.01 day after dialling, which is 864 seconds or 14:24, matching
// phoneDuration.
TFeeRecord simpleRecord(double startDate, double dialTime, std::string account = "user[16300]") {
  TFeeRecord r;
  r.startDate = startDate;
  r.dialTime = dialTime;
  r.onlineTime = dialTime;
  r.endDate = startDate;
  r.hangupTime = dialTime + 0.01;
  r.offlineTime = dialTime + 0.01;
  r.connected = 1;
  r.phoneDuration = "00:14:24";
  r.accountName = std::move(account);
  r.lineSpeed = 33600;
  r.serverAddress = "10.0.0.1";
  r.localAddress = "10.0.0.2";
  return r;
}

// Encoding must give the golden bytes exactly, and the write, read and re-encode chain must keep
// them unchanged. Code page 936 is set first because texts are converted at encode time.
TEST_F(FeeFileTest, GoldenRecordIsByteIdenticalWrittenAndReadBack) {
  ASSERT_EQ(sizeof(FeeRecordBytes), 184u);
  setenv("TARRIVO_ACP", "936", 1);
  const FeeRecordBytes golden = goldenBytes();
  EXPECT_EQ(bytesOf(EncodeFeeRecord(goldenRecord())), bytesOf(golden));

  // Through a file: written, read back, written again.
  const std::string path = env.path("Fee/ThisMon.fic");
  ASSERT_TRUE(WriteFeeFile(path, {goldenRecord()}));
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic"), bytesOf(golden));
  const auto back = ReadFeeFile(path);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].readable);
  EXPECT_EQ(back[0].record, goldenRecord());
  EXPECT_EQ(bytesOf(EncodeFeeRecord(back[0].record)), bytesOf(golden));
}

// Over-long texts are cut to the field's byte limit without splitting a multibyte character. For
// example, 26 GBK characters need 52 bytes, so 25 (50 bytes) stay. 49 'b' plus one two-byte
// character need 51, so only the 49 'b' stay.
TEST_F(FeeFileTest, ShortTextsAreCutToTheirFieldsAtCharacterBoundaries) {
  setenv("TARRIVO_ACP", "936", 1);
  struct Case {
    std::string account;
    std::size_t storedBytes;
    std::string readBack;
  };
  const std::string fifty(50, 'a');
  std::string chinese26;  // 26 characters, 52 bytes in GBK
  for (int i = 0; i < 26; ++i) chinese26 += "网";
  // Each of these characters is 3 bytes in UTF-8, so 25 characters are the first 75 bytes.
  const std::string chinese25 = chinese26.substr(0, 25 * 3);
  std::string mixed = std::string(49, 'b') + "网";  // the two-byte character does not fit
  const Case cases[] = {
      {fifty, 50, fifty}, {fifty + "xyz", 50, fifty}, {chinese26, 50, chinese25}, {mixed, 49, std::string(49, 'b')},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    TFeeRecord r = simpleRecord(37956, 0.5, c.account);
    // A 24-byte duration must be cut to the first 20 bytes.
    r.phoneDuration = "123456789:00:00:00:00:00";  // 24 bytes, field holds 20
    const FeeRecordBytes b = EncodeFeeRecord(r);
    EXPECT_EQ(b[70], c.storedBytes) << c.account;
    EXPECT_EQ(b[49], 20);
    // Account bytes beyond the stored length up to offset 121 must be zero, and so must the three
    // padding bytes before the received count at 124.
    for (std::size_t i = 71 + c.storedBytes; i < 121; ++i) ASSERT_EQ(b[i], 0) << "rest of the field is zero";
    for (std::size_t i = 121; i < 124; ++i) ASSERT_EQ(b[i], 0) << "padding";
    TFeeRecord back;
    ASSERT_TRUE(DecodeFeeRecord(b.data(), &back));
    EXPECT_EQ(back.accountName, c.readBack);
    EXPECT_EQ(back.phoneDuration, "123456789:00:00:00:0");
  }
}

// In code page 1252 each character of Müller[16300] takes one byte, so the length byte is 13 and ü
// is the second text byte, at offset 72.
TEST_F(FeeFileTest, TextsFollowTheAnsiCodePage) {
  // The same UTF-8 text is stored in the code page of the system.
  TFeeRecord r = simpleRecord(37956, 0.5, "Müller[16300]");
  setenv("TARRIVO_ACP", "1252", 1);
  FeeRecordBytes b = EncodeFeeRecord(r);
  EXPECT_EQ(b[70], 13);
  EXPECT_EQ(b[72], 0xFC);  // ü in Windows-1252
  TFeeRecord back;
  ASSERT_TRUE(DecodeFeeRecord(b.data(), &back));
  EXPECT_EQ(back.accountName, "Müller[16300]");
}

// A length byte above its field size makes the record unreadable, while nonzero padding is
// tolerated. Each case changes one byte of a good record.
TEST_F(FeeFileTest, DamagedBytesAreUnreadable) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    bool readable;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"duration length 21", 49, 21, false},  {"duration length 20", 49, 20, true},
      {"account length 51", 70, 51, false},   {"account length 50", 70, 50, true},
      {"server length 255", 136, 255, false}, {"local length 21", 157, 21, false},
      {"padding not zero", 121, 0x55, true},  {"tail padding not zero", 183, 0x55, true},
  };
  const FeeRecordBytes good = EncodeFeeRecord(simpleRecord(37956, 0.5));
  for (const Case& c : cases) {
    FeeRecordBytes b = good;
    b[c.offset] = c.value;
    TFeeRecord r;
    EXPECT_EQ(DecodeFeeRecord(b.data(), &r), c.readable) << c.what;
    if (!c.readable) {
      // A refused record must leave the output as a default TFeeRecord, with no partly filled
      // fields.
      EXPECT_EQ(r, TFeeRecord{}) << c.what;
    }
  }
  // The six doubles at offsets 0 to 40 are the dates and times. -3e6 lies before 0001-01-01
  // (-693593), so it is damage, while -1 is accepted.
  for (std::size_t offset : {0u, 8u, 16u, 24u, 32u, 40u}) {
    for (double v : {nan, std::numeric_limits<double>::infinity(), 1e300, -3e6}) {
      FeeRecordBytes b = good;
      std::memcpy(b.data() + offset, &v, 8);  // the machine is little-endian like the layout
      TFeeRecord r;
      EXPECT_FALSE(DecodeFeeRecord(b.data(), &r)) << offset << " " << v;
    }
    // A negative date is a record (totals skip it), not damage.
    FeeRecordBytes b = good;
    const double minusOne = -1.0;
    std::memcpy(b.data() + offset, &minusOne, 8);
    TFeeRecord r;
    EXPECT_TRUE(DecodeFeeRecord(b.data(), &r)) << offset;
  }
}

TEST_F(FeeFileTest, ReaderTakesWholeRecordsAndMarksDamagedOnesWithoutStopping) {
  const FeeRecordBytes a = EncodeFeeRecord(simpleRecord(37956, 0.5, "a[1]"));
  FeeRecordBytes damaged = EncodeFeeRecord(simpleRecord(37956, 0.6, "b[1]"));
  // A length of 200 exceeds the 50-byte account field, so this record is unreadable.
  damaged[70] = 200;
  const FeeRecordBytes c = EncodeFeeRecord(simpleRecord(37957, 0.7, "c[1]"));
  const FeeRecordBytes d = EncodeFeeRecord(simpleRecord(37958, 0.7, "d[1]"));
  // A record being appended by another program: only 100 of its bytes are there.
  env.writeFile("Fee/ThisMon.fic", bytesOf(a) + bytesOf(damaged) + bytesOf(c) + bytesOf(d).substr(0, 100));

  bool opened = false;
  // The three whole records come back, including the damaged one, which is marked unreadable and
  // kept as raw bytes; the trailing 100 bytes are ignored. FeeRecordCount also counts only whole
  // records.
  const auto records = ReadFeeFile(env.path("Fee/ThisMon.fic"), &opened);
  EXPECT_TRUE(opened);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].readable);
  EXPECT_EQ(records[0].record.accountName, "a[1]");
  EXPECT_FALSE(records[1].readable);
  EXPECT_EQ(bytesOf(records[1].raw), bytesOf(damaged));
  EXPECT_TRUE(records[2].readable);
  EXPECT_EQ(records[2].record.accountName, "c[1]");
  EXPECT_EQ(FeeRecordCount(env.path("Fee/ThisMon.fic")), 3u);

  // The opened flag is false both for a missing path and for a directory.
  ReadFeeFile(env.path("Fee/missing.fic"), &opened);
  EXPECT_FALSE(opened);
  ReadFeeFile(env.path("Fee"), &opened);
  EXPECT_FALSE(opened) << "a directory is no record file";
}

TEST_F(FeeFileTest, ReaderCrossesBlockBoundaries) {
  std::vector<TFeeRecord> many;
  // 2500 records force the reader past block refills; every record must come back equal, in order,
  // and readable.
  for (int i = 0; i < 2500; ++i) many.push_back(simpleRecord(37000 + i, 0.5, "acc[" + std::to_string(i) + "]"));
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/big.fic"), many));
  FeeFileReader reader(env.path("Fee/big.fic"));
  TFeeRecord r;
  bool readable = false;
  int n = 0;
  while (reader.next(&r, &readable)) {
    ASSERT_TRUE(readable);
    ASSERT_EQ(r, many[n]) << n;
    ++n;
  }
  EXPECT_EQ(n, 2500);
  EXPECT_FALSE(reader.readError());
}

// The last record handed out stays at hand across block refills, at the end
// of the file and not after a seek.
TEST_F(FeeFileTest, ReaderKeepsTheLastRecordHandedOut) {
  // 2100 records fill two 1024-record blocks and part of a third.
  std::vector<TFeeRecord> many;
  for (int i = 0; i < 2100; ++i) many.push_back(simpleRecord(37000 + i, 0.5, "acc[" + std::to_string(i) + "]"));
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/big.fic"), many));
  const auto bytesAt = [&many](std::size_t i) { return bytesOf(EncodeFeeRecord(many[i])); };
  // lastRaw is null before the first record and right after a seek; "none" stands for that case.
  const auto lastOf = [](const FeeFileReader& reader) {
    const std::uint8_t* last = reader.lastRaw();
    return last ? std::string(reinterpret_cast<const char*>(last), kFeeRecordSize) : std::string("none");
  };
  FeeFileReader reader(env.path("Fee/big.fic"));
  EXPECT_EQ(lastOf(reader), "none");
  std::size_t n = 0;
  while (reader.nextRaw()) {
    // Checked at both sides of every block boundary.
    if (n % 1024 <= 1 || n % 1024 == 1023) {
      ASSERT_EQ(lastOf(reader), bytesAt(n)) << n;
    }
    ++n;
  }
  ASSERT_EQ(n, 2100u);
  // Once nextRaw returns null, the record at index 2099 is still kept, even after asking again.
  EXPECT_EQ(lastOf(reader), bytesAt(2099)) << "after the end";
  EXPECT_EQ(reader.nextRaw(), nullptr);
  EXPECT_EQ(lastOf(reader), bytesAt(2099)) << "asked again at the end";
  // The seek drops the kept record until the next nextRaw call.
  ASSERT_TRUE(reader.seekRecord(1024));
  EXPECT_EQ(lastOf(reader), "none") << "after a seek";
  ASSERT_NE(reader.nextRaw(), nullptr);
  EXPECT_EQ(lastOf(reader), bytesAt(1024));
}

// The reader decodes into the caller's record and keeps the last converted
// account name: names that alternate, repeat, follow a damaged record or
// come after a seek still read as stored.
TEST_F(FeeFileTest, ReaderDecodesEveryNameAfterRepeatsDamageAndSeeks) {
  // The names repeat, alternate and come back, so a stale cached name would show up. The sixth
  // record is damaged and must decode as "-". The seventh repeats an earlier name and must still
  // read correctly after the damage.
  setenv("TARRIVO_ACP", "936", 1);
  const char* const names[] = {"张三[16300]", "张三[16300]", "李四[16300]", "bob[1]", "张三[16300]"};
  std::string bytes;
  for (int i = 0; i < 5; ++i) bytes += bytesOf(EncodeFeeRecord(simpleRecord(37000 + i, 0.5, names[i])));
  FeeRecordBytes damaged = EncodeFeeRecord(simpleRecord(37010, 0.5, "李四[16300]"));
  damaged[157] = 90;  // a local-address length no record can have
  bytes += bytesOf(damaged) + bytesOf(EncodeFeeRecord(simpleRecord(37011, 0.5, "李四[16300]")));
  env.writeFile("Fee/names.fic", bytes);

  FeeFileReader reader(env.path("Fee/names.fic"));
  TFeeRecord r;
  std::vector<std::string> got;
  // With true, r ends holding the last record's server address. With false, decode leaves it
  // empty, even though r kept an address from the first pass.
  for (bool addresses : {true, false}) {
    ASSERT_TRUE(reader.seekRecord(0));
    got.clear();
    while (const std::uint8_t* raw = reader.nextRaw())
      got.push_back(reader.decode(raw, &r, addresses) ? r.accountName : "-");
    EXPECT_EQ(got, (std::vector<std::string>{names[0], names[1], names[2], names[3], names[4], "-", "李四[16300]"}))
        << "addresses " << addresses;
    EXPECT_EQ(r.serverAddress, addresses ? simpleRecord(37011, 0.5, "x").serverAddress : "");
  }
  // After seeking to index 2, next must decode that record completely, and count() is expected to
  // report 3.
  ASSERT_TRUE(reader.seekRecord(2));
  bool readable = false;
  ASSERT_TRUE(reader.next(&r, &readable));
  EXPECT_TRUE(readable);
  EXPECT_EQ(r, simpleRecord(37002, 0.5, names[2]));
  EXPECT_EQ(reader.count(), 3u);
}

// A repeat is judged only against the file's last record, by start and account; a different
// bytesReceived (99) does not matter. The end date 37955 comes before the start 37956, and the
// append raises it to 37956.
TEST_F(FeeFileTest, AppendSkipsARepeatOfTheLastRecordAndRaisesTheEndDate) {
  const std::string path = env.path("Fee/ThisMon.fic");
  TFeeRecord first = simpleRecord(37956, 0.5);
  EXPECT_EQ(AppendFeeRecord(path, first), AppendResult::kAppended) << "the file is created";
  EXPECT_EQ(AppendFeeRecord(path, first), AppendResult::kDuplicate);
  TFeeRecord sameStart = first;
  sameStart.bytesReceived = 99;
  EXPECT_EQ(AppendFeeRecord(path, sameStart), AppendResult::kDuplicate) << "the start and the account decide";
  TFeeRecord later = simpleRecord(37956, 0.6);
  later.endDate = 37955;  // ends before it starts
  EXPECT_EQ(AppendFeeRecord(path, later), AppendResult::kAppended);
  // Only the last record counts: the first one again is appended.
  EXPECT_EQ(AppendFeeRecord(path, first), AppendResult::kAppended);

  const auto records = ReadFeeFile(path);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].record, first);
  EXPECT_EQ(records[1].record.endDate, 37956) << "end date raised to the start date";
  EXPECT_EQ(records[2].record, first);
}

// The stored start is 10:00:05.400. Starts within the same whole second with the same account,
// ignoring case and surrounding blanks, are repeats; 10:00:06 or another account is appended. The
// file is rewritten before each case.
TEST_F(FeeFileTest, ARepeatIsTheSameAccountStartingInTheSameWholeSecond) {
  const std::string path = env.path("Fee/ThisMon.fic");
  // As the record writer stores a connection: its start with milliseconds.
  const TFeeRecord stored = simpleRecord(37956, EncodeTime(10, 0, 5, 400));
  struct Case {
    const char* what;
    double dialTime;
    const char* account;
    AppendResult result;
  };
  const Case cases[] = {
      {"the recovery file's copy, in whole seconds", EncodeTime(10, 0, 5), "user[16300]", AppendResult::kDuplicate},
      {"the very same start", EncodeTime(10, 0, 5, 400), "user[16300]", AppendResult::kDuplicate},
      {"the account with other case and blanks", EncodeTime(10, 0, 5, 999), " USER[16300] ", AppendResult::kDuplicate},
      {"the next second", EncodeTime(10, 0, 6), "user[16300]", AppendResult::kAppended},
      {"another account in the same second", EncodeTime(10, 0, 5, 400), "other[1]", AppendResult::kAppended},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFeeFile(path, {stored}));
    TFeeRecord again = stored;
    again.dialTime = c.dialTime;
    again.accountName = c.account;
    EXPECT_EQ(AppendFeeRecord(path, again), c.result) << c.what;
    EXPECT_EQ(FeeRecordCount(path), c.result == AppendResult::kDuplicate ? 1u : 2u) << c.what;
  }
}

TEST_F(FeeFileTest, ADurationNoConnectionCanHaveMakesTheRecordUnreadable) {
  const double day = EncodeDate(2004, 3, 1);
  const double longest = 2147483647.0 / 86400;  // a signed 32-bit count of seconds, in days
  struct Case {
    const char* what;
    double startDate, dialTime, onlineTime, endDate, hangupTime, offlineTime;
    bool readable;
  };
  const Case cases[] = {
      {"an hour", day, 0.4, 0.4, day, 0.45, 0.45, true},
      {"across midnight", day, 0.9, 0.9, day + 1, 0.1, 0.1, true},
      {"68 years", day, 0.0, 0.0, day + longest - 0.001, 0.0, 0.0, true},
      {"a little longer", day, 0.0, 0.0, day + longest + 0.001, 0.0, 0.0, false},
      {"from 1899-12-30 to 9999-12-31", 0.0, 0.0, 0.0, EncodeDate(9999, 12, 31), 0.5, 0.5, false},
      {"ending a year before its start", day, 0.5, 0.5, EncodeDate(2003, 3, 1), 0.6, 0.6, false},
      {"hung up before it dialled", day, 0.5, 0.5, day, 0.4, 0.4, false},
      {"online for eight thousand years", day, 0.4, 0.4, day, 0.45, 2900000.0, false},
      {"a negative hang-up time: a record the totals skip", day, 0.4, 0.4, day, -0.5, 0.45, true},
      {"a negative start date: skipped as well", -1.0, 0.4, 0.4, day, 0.45, 0.45, true},
  };
  for (const Case& c : cases) {
    TFeeRecord r = simpleRecord(c.startDate, c.dialTime);
    r.onlineTime = c.onlineTime;
    r.endDate = c.endDate;
    r.hangupTime = c.hangupTime;
    r.offlineTime = c.offlineTime;
    const FeeRecordBytes b = EncodeFeeRecord(r);
    TFeeRecord back;
    EXPECT_EQ(DecodeFeeRecord(b.data(), &back), c.readable) << c.what;
    if (c.readable) {
      EXPECT_EQ(back, r) << c.what;
    }
  }
}

// A 50-byte partial record at the end is dropped before the append, so the file ends with exactly
// two whole records. A directory path and a path in a missing directory both report failure. The
// failure text is compared exactly, with \r as its line break.
TEST_F(FeeFileTest, AppendRepairsATornTailAndReportsFailure) {
  const std::string path = env.path("Fee/ThisMon.fic");
  const TFeeRecord a = simpleRecord(37956, 0.5);
  const TFeeRecord b = simpleRecord(37956, 0.7);
  // An earlier write cut short left 50 bytes of a record behind.
  env.writeFile("Fee/ThisMon.fic", bytesOf(EncodeFeeRecord(a)) + std::string(50, '\x7f'));
  EXPECT_EQ(AppendFeeRecord(path, b), AppendResult::kAppended);
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic").size(), 2 * kFeeRecordSize);
  const auto records = ReadFeeFile(path);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].record, b);

  env.writeFile("Fee/dir/x", "");
  EXPECT_EQ(AppendFeeRecord(env.path("Fee/dir"), a), AppendResult::kFailed);
  EXPECT_EQ(AppendFeeRecord(env.path("nodir/ThisMon.fic"), a), AppendResult::kFailed);
  EXPECT_FALSE(AppendFeeRecords(env.path("nodir/ThisMon.fic"), {a}));
  EXPECT_EQ(kAppendFailedText, "Can't write Tarrivo records to file!\rPlease send a mail to auther!");
}

// Each write replaces the whole contents: three records followed by one record leaves one. An
// empty list leaves an empty file, and no .~wr file is left behind.
TEST_F(FeeFileTest, WriteReplacesTheWholeFile) {
  const std::string path = env.path("Fee/AutoGet.fic");
  ASSERT_TRUE(WriteFeeFile(path, {simpleRecord(1, 0.1), simpleRecord(2, 0.2), simpleRecord(3, 0.3)}));
  ASSERT_TRUE(WriteFeeFile(path, {simpleRecord(4, 0.4)}));
  const auto records = ReadFeeFile(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].record.startDate, 4);
  EXPECT_FALSE(env.exists("Fee/AutoGet.fic.~wr"));
  ASSERT_TRUE(WriteFeeFile(path, {}));
  EXPECT_EQ(env.readFile("Fee/AutoGet.fic"), "");
}

// The name is for the month before the given date: any day in January 2004 gives fee200312, and
// December 2003 gives fee200311.
TEST_F(FeeFileTest, MonthFileNameIsThePreviousMonth) {
  struct Case {
    int y, m, d;
    const char* name;
  };
  const Case cases[] = {
      {2004, 1, 21, "fee200312.fic"},  {2004, 1, 1, "fee200312.fic"},  {2004, 3, 31, "fee200402.fic"},
      {2003, 12, 21, "fee200311.fic"}, {2010, 11, 5, "fee201010.fic"},
  };
  for (const Case& c : cases) EXPECT_EQ(MonthFileName(EncodeDate(c.y, c.m, c.d)), c.name);
}

}  // namespace
}  // namespace tarrivo::core
