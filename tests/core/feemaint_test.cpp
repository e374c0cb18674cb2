/*
 * Checks the fee-record maintenance routines against real files in a test home folder.
 * `CorrectFeeRecord` is checked rule by rule. `CorrectionFiles` and `CorrectFeeFiles` repair whole
 * files. `RewriteFeeFile` passes each record's raw bytes to a callback that edits them in place
 * and returns whether it changed them, and it must keep records appended or rewritten by others
 * during its pass. `BackupFeeFolder`, `RestoreFeeFolder` and `RecoverSettlement` copy, swap and
 * recover the record folder through a staged folder and a journal beside it. A held
 * `SettlementLock` makes correction and backup report busy and change nothing.
 */
#include "core/records/feemaint.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "core/feetest_util.h"
#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"
#include "platform/fileio.h"
#include "platform/paths.h"

namespace tarrivo::core {
namespace {

using testing::TarrivoTest;
namespace fs = std::filesystem;

using feetest::netRecord;

// Turns encoded record bytes into a string so several records can be joined into one file's
// contents byte for byte.
std::string raw(const FeeRecordBytes& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

TEST(CorrectFeeRecordTest, AppliesTheDateAndDurationRules) {
  // With today at 2003-06-15, any stop after today is a future date and is pulled back. A July
  // stop moves into June with the same day, a stop later in June becomes the 15th, and a later
  // year takes 2003 with the day clamped to the month's length (2004-02-29 becomes 2003-02-28).
  const TDateTime today = EncodeDate(2003, 6, 15);
  struct Case {
    const char* what;
    TDateTime start, end;  // dates; dial 08:00, hang-up 09:00 unless noted
    std::string duration;  // stored text
    TDateTime wantStart, wantEnd;
    std::string wantDuration;
    int rules;  // the rules that change it
  } cases[] = {
      {"start after stop", EncodeDate(2003, 5, 21), EncodeDate(2003, 5, 20), "00:00:00", EncodeDate(2003, 5, 20),
       EncodeDate(2003, 5, 20), "01:00:00", 2},
      {"stop next month", EncodeDate(2003, 7, 2), EncodeDate(2003, 7, 2), "01:00:00", EncodeDate(2003, 6, 2),
       EncodeDate(2003, 6, 2), "01:00:00", 1},
      {"stop later this month", EncodeDate(2003, 6, 20), EncodeDate(2003, 6, 20), "01:00:00", EncodeDate(2003, 6, 15),
       EncodeDate(2003, 6, 15), "01:00:00", 1},
      {"29 February into a non-leap year", EncodeDate(2004, 2, 29), EncodeDate(2004, 2, 29), "01:00:00",
       EncodeDate(2003, 2, 28), EncodeDate(2003, 2, 28), "01:00:00", 1},
      {"31 May into June", EncodeDate(2004, 5, 31), EncodeDate(2004, 5, 31), "01:00:00", EncodeDate(2003, 5, 31),
       EncodeDate(2003, 5, 31), "01:00:00", 1},
      {"year clamp leaves the start after the stop", EncodeDate(2004, 5, 1), EncodeDate(2005, 3, 1), "",
       EncodeDate(2003, 3, 1), EncodeDate(2003, 3, 1), "01:00:00", 2},
      {"empty duration", EncodeDate(2003, 5, 1), EncodeDate(2003, 5, 1), "", EncodeDate(2003, 5, 1),
       EncodeDate(2003, 5, 1), "01:00:00", 1},
      {"over a day", EncodeDate(2003, 5, 1), EncodeDate(2003, 5, 3), "00:00:00", EncodeDate(2003, 5, 1),
       EncodeDate(2003, 5, 3), "49:00:00", 1},
      {"valid and in the past", EncodeDate(2003, 5, 1), EncodeDate(2003, 5, 1), "01:00:00", EncodeDate(2003, 5, 1),
       EncodeDate(2003, 5, 1), "01:00:00", 0},
      {"same seconds, other spelling", EncodeDate(2003, 5, 1), EncodeDate(2003, 5, 1), "1:0:0", EncodeDate(2003, 5, 1),
       EncodeDate(2003, 5, 1), "1:0:0", 0},
  };
  // In "over a day", 2003-05-01 08:00 to 2003-05-03 09:00 is 49 hours, so hours are not wrapped at
  // 24. "1:0:0" is kept because it already equals the one hour the times give.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `netRecord` fills the duration from the times; overwriting it lets each case store text that
    // disagrees with them.
    TFeeRecord r = netRecord(c.start, EncodeTime(8, 0, 0), c.end, EncodeTime(9, 0, 0));
    r.phoneDuration = c.duration;
    // The return value is the number of rules that changed the record, zero when it was left
    // alone.
    EXPECT_EQ(CorrectFeeRecord(&r, today), c.rules);
    EXPECT_EQ(DateToYMDText(r.startDate), DateToYMDText(c.wantStart));
    EXPECT_EQ(DateToYMDText(r.endDate), DateToYMDText(c.wantEnd));
    EXPECT_EQ(r.phoneDuration, c.wantDuration);
    // Correction must be idempotent: a second pass over its own output finds nothing to change.
    EXPECT_EQ(CorrectFeeRecord(&r, today), 0) << "a corrected record needs nothing more";
  }
}

class FeeMaintTest : public TarrivoTest {
 protected:
  // Every test below writes into Fee, so the folder must exist first; the assertion aborts the
  // test if it cannot be made.
  void SetUp() override { ASSERT_TRUE(platform::makeDirectories(env.path("Fee"))); }
  std::string fee(std::string_view name) const { return env.path("Fee/" + std::string(name)); }
};

// With today at 2007-06-15, the 2003 month file is all in the past, and both ThisMon.fic records
// lie after today.
TEST_F(FeeMaintTest, CorrectionRepairsTheFilesAndCountsTheChangedRecords) {
  const TDateTime today = EncodeDate(2007, 6, 15);
  const TDateTime dial = EncodeTime(8, 0, 0), hangup = EncodeTime(9, 0, 0);
  TFeeRecord startAfterStop = netRecord(EncodeDate(2003, 5, 21), dial, EncodeDate(2003, 5, 20), hangup);
  FeeRecordBytes damaged = EncodeFeeRecord(netRecord(EncodeDate(2003, 5, 1), dial, EncodeDate(2003, 5, 1), hangup));
  // The damaged record can no longer be decoded, so correction has to skip it rather than rewrite
  // it.
  damaged[49] = 77;  // no record has a phone-duration text that long
  const TFeeRecord good = netRecord(EncodeDate(2007, 5, 1), dial, EncodeDate(2007, 5, 1), hangup);
  // The month file holds a record that needs correcting, then an unreadable one, then a valid one,
  // in that order.
  env.writeFile("Fee/fee200305.fic", raw(EncodeFeeRecord(startAfterStop)) + raw(damaged) + raw(EncodeFeeRecord(good)));
  env.writeFile("Fee/ThisMon.fic",
                raw(EncodeFeeRecord(netRecord(EncodeDate(2007, 7, 2), dial, EncodeDate(2007, 7, 2), hangup))) +
                    raw(EncodeFeeRecord(netRecord(EncodeDate(2008, 2, 29), dial, EncodeDate(2008, 2, 29), hangup))));
  // Everything after the first record is saved so the test can show only that first record's bytes
  // were rewritten.
  const std::string untouched = env.readFile("Fee/fee200305.fic").substr(kFeeRecordSize);

  const std::vector<std::string> files = CorrectionFiles(env.path("Fee"));
  ASSERT_EQ(files.size(), 3u);  // the month file, AutoGet.fic (missing), ThisMon.fic
  const CorrectionOutcome out = CorrectFeeFiles(files, today);
  EXPECT_TRUE(out.ok);
  // Three records change: the start-after-stop one and both future ThisMon.fic records. The
  // unreadable and valid records do not count.
  EXPECT_EQ(out.changed, 3u);
  // The start after the stop takes two rules (its date, then its duration),
  // each future record one.
  EXPECT_EQ(out.corrections, 4u);

  const auto month = ReadFeeFile(fee("fee200305.fic"));
  ASSERT_EQ(month.size(), 3u);
  EXPECT_TRUE(month[0].readable);
  EXPECT_EQ(DateToYMDText(month[0].record.startDate), "2003-05-20");
  EXPECT_EQ(env.readFile("Fee/fee200305.fic").substr(kFeeRecordSize), untouched)
      << "damaged and valid records keep their bytes";
  const auto open = ReadFeeFile(fee("ThisMon.fic"));
  ASSERT_EQ(open.size(), 2u);
  EXPECT_TRUE(open[0].readable && open[1].readable);
  // 2007-07-02 is after today, so it is moved into June with its day kept.
  EXPECT_EQ(DateToYMDText(open[0].record.startDate), "2007-06-02");
  // 2008-02-29 takes today's year, and the day is clamped to 28 because 2007 is not a leap year.
  EXPECT_EQ(DateToYMDText(open[1].record.endDate), "2007-02-28");
  EXPECT_FALSE(env.exists("Fee/AutoGet.fic")) << "a missing file is not made";

  // The second pass over the same files must change and count nothing.
  const CorrectionOutcome again = CorrectFeeFiles(files, today);
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.changed, 0u);
  EXPECT_EQ(again.corrections, 0u);
}

TEST_F(FeeMaintTest, RewriteCarriesOverRecordsAppendedWhileItReads) {
  const std::string path = fee("ThisMon.fic");
  std::vector<TFeeRecord> before(
      10, netRecord(EncodeDate(2003, 5, 1), EncodeTime(8, 0, 0), EncodeDate(2003, 5, 1), EncodeTime(9, 0, 0)));
  // An empty duration makes each of the ten records need exactly one correction, to "01:00:00".
  for (auto& r : before) r.phoneDuration.clear();
  ASSERT_TRUE(WriteFeeFile(path, before));
  // This lock is handed to `RewriteFeeFile` instead of being taken inside it. `busy()` being false
  // shows it was obtained.
  const SettlementLock settlement;
  ASSERT_FALSE(settlement.busy());
  bool appended = false;
  // The callback gets one record's raw bytes and `cp`, which it only passes through to decode and
  // encode. It returns true when it changed the bytes.
  const RewriteOutcome out = RewriteFeeFile(settlement, path, [&](std::uint8_t* raw, unsigned cp) {
    if (!appended) {
      appended = true;  // another program appends while the file is read
      // The three appended records are copies of the first, so they need the same correction.
      EXPECT_TRUE(AppendFeeRecords(path, std::vector<TFeeRecord>(3, before[0])));
    }
    TFeeRecord r;
    // False means the record was unreadable or needed no rule, so its bytes stay as read.
    if (!DecodeFeeRecordFields(raw, &r, cp) || !CorrectFeeRecord(&r, EncodeDate(2003, 6, 15))) return false;
    EncodeFeeRecord(r, raw, cp);
    return true;
  });
  EXPECT_EQ(out.result, RewriteResult::kRewritten);
  // 10 records written before the pass plus 3 appended during it gives 13 records, and all 13 went
  // through the callback.
  EXPECT_EQ(out.records, 13u);
  EXPECT_EQ(out.changed, 13u) << "the appended records are corrected too";
  const auto after = ReadFeeFile(path);
  ASSERT_EQ(after.size(), 13u);
  for (const auto& s : after) EXPECT_EQ(s.record.phoneDuration, "01:00:00");
}

TEST_F(FeeMaintTest, RewriteReadsAFileReplacedMeanwhileAgain) {
  const std::string path = fee("ThisMon.fic");
  const TFeeRecord r =
      netRecord(EncodeDate(2003, 5, 1), EncodeTime(8, 0, 0), EncodeDate(2003, 5, 1), EncodeTime(9, 0, 0));
  ASSERT_TRUE(WriteFeeFile(path, std::vector<TFeeRecord>(5, r)));
  const SettlementLock settlement;
  bool replaced = false;
  // The rewrite is given a lock that is not busy, so the replacement below is the only change made
  // meanwhile.
  const RewriteOutcome out = RewriteFeeFile(settlement, path, [&](std::uint8_t* raw, unsigned) {
    if (!replaced) {
      replaced = true;  // a settlement moved records out meanwhile
      // Replacing the five records with two while the first pass is under way must make the
      // rewrite start over on the new file.
      EXPECT_TRUE(WriteFeeFile(path, std::vector<TFeeRecord>(2, r)));
    }
    // Flipping one bit makes the callback report every record as changed, so any write-back of the
    // stale five would show in the count.
    raw[124] ^= 1;
    return true;
  });
  EXPECT_EQ(out.result, RewriteResult::kRewritten);
  // Only the two records of the replacement were handled, so the five-record read was dropped.
  EXPECT_EQ(out.records, 2u);
  EXPECT_EQ(FeeRecordCount(path), 2u);
}

TEST_F(FeeMaintTest, ConcurrentAppendsDuringACorrectionAreKept) {
  const std::string path = fee("ThisMon.fic");
  TFeeRecord r = netRecord(EncodeDate(2003, 5, 1), EncodeTime(8, 0, 0), EncodeDate(2003, 5, 1), EncodeTime(9, 0, 0));
  r.phoneDuration.clear();
  // Twenty thousand records keep the correction busy long enough for the appender thread to write
  // during it.
  ASSERT_TRUE(WriteFeeFile(path, std::vector<TFeeRecord>(20000, r)));
  std::atomic<bool> stop{false};
  std::atomic<int> appended{0};
  std::thread appender([&] {
    TFeeRecord a = r;
    while (!stop) {
      // Each appended record gets a unique account name, so the test can later check that none was
      // lost.
      a.accountName = "appended" + std::to_string(appended.load());
      if (AppendFeeRecords(path, {a})) ++appended;
    }
  });
  while (appended < 10) std::this_thread::yield();
  const CorrectionOutcome out = CorrectFeeFiles({path}, EncodeDate(2003, 6, 15));
  const int during = appended;
  while (appended < during + 10) std::this_thread::yield();
  stop = true;
  appender.join();
  EXPECT_TRUE(out.ok);
  const auto after = ReadFeeFile(path);
  // The exact count, together with the name check, shows no appended record was lost or
  // duplicated.
  EXPECT_EQ(after.size(), 20000u + static_cast<std::size_t>(appended));
  std::set<std::string> names;
  for (const auto& s : after) names.insert(s.record.accountName);
  for (int i = 0; i < appended; ++i) EXPECT_TRUE(names.count("appended" + std::to_string(i))) << i;
  // The first original record had an empty duration; its correction shows the pass ran despite the
  // appends.
  EXPECT_EQ(after.front().record.phoneDuration, "01:00:00");
}

TEST_F(FeeMaintTest, CorrectionWaitsForNoSettlement) {
  env.writeFile("Fee/ThisMon.fic",
                raw(EncodeFeeRecord(netRecord(EncodeDate(2003, 5, 21), 0, EncodeDate(2003, 5, 20), 0))));
  const std::string before = env.readFile("Fee/ThisMon.fic");
  // Holding the lock makes `CorrectFeeFiles` return `busy` with `ok` false, leaving the file byte
  // for byte as it was.
  const SettlementLock settling;
  ASSERT_FALSE(settling.busy());
  const CorrectionOutcome out = CorrectFeeFiles({fee("ThisMon.fic")}, EncodeDate(2003, 6, 15));
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.busy);
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic"), before);
}

// --- Backup and restore

class FeeCopyTest : public FeeMaintTest {
 protected:
  // The backup source holds two record files: ThisMon.fic with one record and fee200304.fic with
  // two.
  void SetUp() override {
    FeeMaintTest::SetUp();
    const TDateTime d = EncodeDate(2003, 5, 1);
    env.writeFile("Fee/ThisMon.fic", raw(EncodeFeeRecord(netRecord(d, EncodeTime(8, 0, 0), d, EncodeTime(9, 0, 0)))));
    env.writeFile("Fee/fee200304.fic",
                  raw(EncodeFeeRecord(netRecord(d, EncodeTime(10, 0, 0), d, EncodeTime(11, 0, 0)))) +
                      raw(EncodeFeeRecord(netRecord(d, EncodeTime(12, 0, 0), d, EncodeTime(13, 0, 0)))));
  }
};

TEST_F(FeeCopyTest, BackupThenRestoreGivesTheSameFiles) {
  const std::string thisMon = env.readFile("Fee/ThisMon.fic"), month = env.readFile("Fee/fee200304.fic");
  int calls = 0;
  const CopyOutcome backup =
      BackupFeeFolder(env.path("Fee"), env.path("saved/a"), [&](std::size_t done, std::size_t total) {
        ++calls;
        EXPECT_EQ(total, 2u);
        EXPECT_LE(done, total);
        return true;
      });
  ASSERT_TRUE(backup.ok) << backup.error;
  EXPECT_EQ(backup.files, 2u);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(env.readFile("saved/a/ThisMon.fic"), thisMon);

  // Restoring into a folder that no longer exists must work, and then there is nothing to keep
  // aside.
  fs::remove_all(env.path("Fee"));
  const CopyOutcome restore = RestoreFeeFolder(env.path("saved/a"), env.path("Fee"));
  ASSERT_TRUE(restore.ok) << restore.error;
  EXPECT_EQ(restore.files, 2u);
  EXPECT_TRUE(restore.keptCopy.empty()) << "nothing was there to keep";
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic"), thisMon);
  EXPECT_EQ(env.readFile("Fee/fee200304.fic"), month);
}

// Every regular file of a folder, by name, with its bytes.
std::map<std::string, std::string> folderFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  // Only the folder's top level is listed; file names map to full contents so whole folders
  // compare with one `EXPECT_EQ`.
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string bytes;
    EXPECT_TRUE(platform::readWholeFile(e.path().string(), &bytes)) << e.path();
    files[e.path().filename().string()] = bytes;
  }
  return files;
}

TEST_F(FeeCopyTest, RestoringAnOlderBackupGivesExactlyTheBackup) {
  ASSERT_TRUE(BackupFeeFolder(env.path("Fee"), env.path("saved")).ok);
  const auto backup = folderFiles(env.path("saved"));
  const auto before = folderFiles(env.path("Fee"));
  // Then a settlement moved the open records into a month file the backup
  // does not have.
  env.writeFile("Fee/fee200305.fic", env.readFile("Fee/ThisMon.fic"));
  env.writeFile("Fee/ThisMon.fic", "");
  const auto settled = folderFiles(env.path("Fee"));

  const CopyOutcome out = RestoreFeeFolder(env.path("saved"), env.path("Fee"));
  ASSERT_TRUE(out.ok) << out.error;
  // The restored folder matches the backup exactly; the extra fee200305.fic is gone, not merged.
  EXPECT_EQ(folderFiles(env.path("Fee")), backup) << "no settled record stored twice";
  EXPECT_EQ(folderFiles(env.path("Fee")), before);
  ASSERT_FALSE(out.keptCopy.empty());
  // The replaced folder survives under `keptCopy` with the settled state, month file included.
  EXPECT_EQ(folderFiles(out.keptCopy), settled) << "the replaced folder is kept whole";
  // After a finished restore neither the staging folder nor its journal is left beside Fee.
  for (const char* left : {"Fee.~restore", "Fee.~restore.jn"}) EXPECT_FALSE(env.exists(left)) << left;
}

TEST_F(FeeCopyTest, ARestoreCutShortIsFinishedOrThrownAwayAtTheNextStart) {
  ASSERT_TRUE(BackupFeeFolder(env.path("Fee"), env.path("saved")).ok);
  const auto backup = folderFiles(env.path("saved"));
  env.writeFile("Fee/fee200305.fic", env.readFile("Fee/ThisMon.fic"));
  env.writeFile("Fee/ThisMon.fic", "");
  const auto current = folderFiles(env.path("Fee"));
  // A restore stages the backup in Fee.~restore and writes the Fee.~restore.jn journal naming the
  // folder that keeps the replaced files.
  const std::string staged = env.path("Fee.~restore"), journal = env.path("Fee.~restore.jn");
  // A staging folder holds every backup file plus the ~restore.~mk marker file.
  const auto stage = [&] {
    fs::create_directories(staged);
    for (const auto& [name, bytes] : backup) env.writeFile("Fee.~restore/" + name, bytes);
    env.writeFile("Fee.~restore/~restore.~mk", "restore\n");
  };
  struct Case {
    const char* what;
    std::function<void()> cut;
    bool restored;
  } cases[] = {
      {"copy half done, no journal",
       [&] {
         stage();
         fs::remove(staged + "/ThisMon.fic");
       },
       false},
      {"journal written, nothing swapped",
       [&] {
         stage();
         fs::create_directories(env.path("Fee.20040101-000000"));
         // Once the journal exists, recovery must finish the restore, whatever point the swap
         // reached.
         env.writeFile("Fee.~restore.jn", "kept=Fee.20040101-000000\n");
       },
       true},
      {"record folder renamed away, staged one not yet in",
       [&] {
         stage();
         env.writeFile("Fee.~restore.jn", "kept=Fee.20040101-000000\n");
         // Here Fee does not exist at all: it sits under the kept name while the staged copy
         // waits.
         fs::rename(env.path("Fee"), env.path("Fee.20040101-000000"));
       },
       true},
      {"exchanged, old one not yet renamed",
       [&] {
         stage();
         fs::create_directories(env.path("Fee.20040101-000000"));
         env.writeFile("Fee.~restore.jn", "kept=Fee.20040101-000000\n");
         // After the exchange, Fee holds the backup and the staging path holds the current files.
         ASSERT_TRUE(platform::exchangePaths(staged, env.path("Fee")));
       },
       true},
      {"swapped, journal not yet removed",
       [&] {
         stage();
         fs::create_directories(env.path("Fee.20040101-000000"));
         env.writeFile("Fee.~restore.jn", "kept=Fee.20040101-000000\n");
         ASSERT_TRUE(platform::exchangePaths(staged, env.path("Fee")));
         fs::rename(staged, env.path("Fee.20040101-000000"));
         // The marker is removed from the swapped-in folder, and only the journal is left to clean
         // up.
         fs::remove(env.path("Fee/~restore.~mk"));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the settled folder, with no kept folder beside it.
    fs::remove_all(env.path("Fee"));
    fs::remove_all(env.path("Fee.20040101-000000"));
    for (const auto& [name, bytes] : current) env.writeFile("Fee/" + name, bytes);
    c.cut();
    // Recovery is run on the Fee path and must succeed in every case.
    ASSERT_TRUE(RecoverSettlement(env.path("Fee")));
    EXPECT_EQ(folderFiles(env.path("Fee")), c.restored ? backup : current);
    if (c.restored) {
      // When the restore is completed, the replaced files end up in the folder the journal names.
      EXPECT_EQ(folderFiles(env.path("Fee.20040101-000000")), current);
    }
    EXPECT_FALSE(env.exists("Fee.~restore"));
    EXPECT_FALSE(env.exists("Fee.~restore.jn"));
  }
}

TEST_F(FeeCopyTest, RestoreTakesOnlyRecordFilesAndKeepsTheReplacedOnes) {
  const std::string liveThisMon = env.readFile("Fee/ThisMon.fic");
  env.writeFile("Fee/Other.fic", "x");  // not in the backup: goes with the replaced folder
  // The backup spells the name in lower case; the restored file must take the live folder's
  // spelling, ThisMon.fic.
  env.writeFile("backup/thismon.fic", std::string(kFeeRecordSize, '\0'));
  // The journal, scratch and temporary files in the backup are not record files and must not be
  // restored.
  env.writeFile("backup/~settle.~jn", "journal");
  env.writeFile("backup/~temp.~dm", "scratch");
  env.writeFile("backup/~month.~dm", "scratch");
  env.writeFile("backup/ThisMon.fic.Ab12Cd", "temporary");
  const CopyOutcome out = RestoreFeeFolder(env.path("backup"), env.path("Fee"));
  ASSERT_TRUE(out.ok) << out.error;
  // Of the five files in the backup, only thismon.fic counts as restored.
  EXPECT_EQ(out.files, 1u);
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic"), std::string(kFeeRecordSize, '\0')) << "replaced under its own spelling";
  EXPECT_FALSE(env.exists("Fee/thismon.fic"));
  EXPECT_FALSE(env.exists("Fee/Other.fic")) << "the folder is the backup's, whole";
  for (const char* name : {"~settle.~jn", "~temp.~dm", "~month.~dm", "ThisMon.fic.Ab12Cd", "thismon.fic.Ab12Cd"})
    EXPECT_FALSE(fs::exists(env.home() + "/Fee/" + name)) << name;
  ASSERT_FALSE(out.keptCopy.empty());
  // The kept copy is made beside Fee, in the same parent folder.
  EXPECT_EQ(fs::path(out.keptCopy).parent_path(), fs::path(env.path("Fee")).parent_path());
  std::string kept;
  ASSERT_TRUE(platform::readWholeFile(out.keptCopy + "/ThisMon.fic", &kept));
  EXPECT_EQ(kept, liveThisMon);
  ASSERT_TRUE(platform::readWholeFile(out.keptCopy + "/Other.fic", &kept));
  EXPECT_EQ(kept, "x");
}

TEST_F(FeeCopyTest, FailuresAreReportedAndChangeNothing) {
  const std::string thisMon = env.readFile("Fee/ThisMon.fic");
  // Tests run as root, which may write into any folder: an unwritable
  // target is a folder that cannot exist, below a regular file.
  env.writeFile("plain", "a file");
  CopyOutcome out = BackupFeeFolder(env.path("Fee"), env.path("plain/backup"));
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.error.find("cannot create"), std::string::npos) << out.error;
  EXPECT_EQ(out.files, 0u);

  // One file of two cannot be written: a partial copy is a failure.
  ASSERT_TRUE(platform::makeDirectories(env.path("part/fee200304.fic")));
  out = BackupFeeFolder(env.path("Fee"), env.path("part"));
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.error.find("fee200304.fic"), std::string::npos) << out.error;

  // Stopped by the progress callback: a failure too.
  out = BackupFeeFolder(env.path("Fee"), env.path("stopped"), [](std::size_t, std::size_t) { return false; });
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.files, 1u);

  ASSERT_TRUE(platform::makeDirectories(env.path("empty")));
  // A backup with no record files is refused before Fee is touched, so no copy is kept.
  out = RestoreFeeFolder(env.path("empty"), env.path("Fee"));
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.keptCopy.empty());

  out = RestoreFeeFolder(env.path("Fee"), env.path("Fee"));
  EXPECT_FALSE(out.ok) << "a folder restored onto itself";
  out = BackupFeeFolder(env.path("Fee"), env.path("Fee"));
  EXPECT_FALSE(out.ok);

  {
    // The lock is released at the end of this block, once the busy backup has been refused.
    const SettlementLock settling;
    out = BackupFeeFolder(env.path("Fee"), env.path("busy"));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.busy);
  }
  // After all these failures, Fee is unchanged and no Fee.-prefixed kept or staging folder was
  // made in the home folder.
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic"), thisMon);
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(env.home())) beside.push_back(e.path().filename().string());
  for (const std::string& name : beside) EXPECT_EQ(name.rfind("Fee.", 0), std::string::npos) << name;
}

}  // namespace
}  // namespace tarrivo::core
