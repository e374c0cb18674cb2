// End to end: the console companion's backup, restore and correct commands
// on a program directory of their own.
#include <filesystem>
#include <string>
#include <vector>

#include "core/cli_run.h"
#include "core/records/feefile.h"
#include "core/records_fixture.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using testing::CommandRun;
using testing::tarrivo;
using testing::TarrivoTest;
namespace fs = std::filesystem;

// The records listing of the three files serves as a fingerprint. It is compared byte for byte
// after the Fee folder is deleted and restored, so any file lost, renamed or altered by the round
// trip shows up as a difference in the output.
TEST_F(TarrivoTest, BackupThenRestoreBringsBackTheSameRecords) {
  testing::writePricingPeriod(env);
  // The month file is a copy of AutoGet.fic, so the backup holds a month file besides the two open
  // files: three files, as the backup's count expects.
  env.writeFile("Fee/fee200402.fic", env.readFile("Fee/AutoGet.fic"));
  const std::vector<std::string> files = {"records", env.path("Fee/AutoGet.fic"), env.path("Fee/ThisMon.fic"),
                                          env.path("Fee/fee200402.fic")};
  const CommandRun before = tarrivo(files);
  ASSERT_EQ(before.rc, 0);

  const CommandRun backup = tarrivo({"backup", env.path("saved")}, true);
  ASSERT_EQ(backup.rc, 0) << backup.out;
  EXPECT_NE(backup.out.find("3 record file(s)"), std::string::npos) << backup.out;

  // Removing the whole folder makes the restore recreate it rather than overwrite files that are
  // already in place.
  fs::remove_all(env.path("Fee"));
  const CommandRun restore = tarrivo({"restore", env.path("saved")}, true);
  ASSERT_EQ(restore.rc, 0) << restore.out;
  const CommandRun after = tarrivo(files);
  EXPECT_EQ(after.rc, 0);
  EXPECT_EQ(after.out, before.out);
}

TEST_F(TarrivoTest, BackupAndRestoreReportFailures) {
  testing::writePricingPeriod(env);
  // Tests run as root, for whom every folder is writable: the unwritable
  // target is a folder below a regular file.
  env.writeFile("plain", "a file");
  CommandRun run = tarrivo({"backup", env.path("plain/saved")}, true);
  EXPECT_EQ(run.rc, 1);
  EXPECT_NE(run.out.find("cannot create"), std::string::npos) << run.out;
  // A backup that failed must print the error and no success line beside it.
  EXPECT_EQ(run.out.find("backed up"), std::string::npos) << "no success reported";

  run = tarrivo({"restore", env.path("nowhere")}, true);
  EXPECT_EQ(run.rc, 1);
  // Exit code 2 marks a wrong number of arguments: backup without a folder, restore with two,
  // correct with one. Exit code 1 marks a command that ran and failed.
  EXPECT_EQ(tarrivo({"backup"}).rc, 2);
  EXPECT_EQ(tarrivo({"restore", "a", "b"}).rc, 2);
  EXPECT_EQ(tarrivo({"correct", "x"}).rc, 2);
}

// Of the three records, two need repair and one does not. A second run then reports nothing left
// to correct, so records once repaired are not changed again.
TEST_F(TarrivoTest, CorrectCommandRepairsTheRecordsAndCountsThem) {
  TFeeRecord afterStop = testing::pricingRecord(2004, 3, 1, 10, 0, 0, 11, 0, 0, "alice[16300]", 48000);
  // Only the start date moves, and the end date stays 2004-03-01, so the record ends a day before
  // it starts.
  afterStop.startDate = EncodeDate(2004, 3, 2);
  TFeeRecord future = testing::pricingRecord(2096, 2, 29, 10, 0, 0, 11, 0, 0, "alice[16300]", 48000);
  const TFeeRecord fine = testing::pricingRecord(2004, 3, 1, 8, 0, 0, 9, 0, 0, "alice[16300]", 48000);
  auto raw = [](const TFeeRecord& r) {
    const FeeRecordBytes b = EncodeFeeRecord(r);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  };
  env.writeFile("Fee/ThisMon.fic", raw(afterStop) + raw(fine));
  env.writeFile("Fee/fee200402.fic", raw(future));

  const CommandRun run = tarrivo({"correct"}, true);
  EXPECT_EQ(run.rc, 0) << run.out;
  EXPECT_NE(run.out.find("corrected 2 record(s)"), std::string::npos) << run.out;
  for (const char* file : {"Fee/ThisMon.fic", "Fee/fee200402.fic"})
    for (const auto& s : ReadFeeFile(env.path(file))) EXPECT_TRUE(s.readable) << file;
  const auto month = ReadFeeFile(env.path("Fee/fee200402.fic"));
  ASSERT_EQ(month.size(), 1u);
  // The record dated 2096 must have its end pulled back to no later than today.
  EXPECT_LE(month[0].record.endDate, Today());
  EXPECT_NE(tarrivo({"correct"}).out.find("corrected 0 record(s)"), std::string::npos);
}

}  // namespace
}  // namespace tarrivo::core
