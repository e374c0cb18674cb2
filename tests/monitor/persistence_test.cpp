// Records of finished connections, the recovery file and the totals reader.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "monitor/meter/recoveryfile.h"
#include "tests/monitor/meter_fixture.h"

namespace tarrivo::monitor::testing {
namespace {

using core::EncodeDate;
using core::EncodeTime;

// Tests how the meter keeps finished connections. Covered are the recovery file that mirrors a
// running connection and the question asked about it on restart, and the check that stops a
// connection already stored in the open or a settled month file from being stored twice. Also
// covered are a record folder too full to write, and the totals and last-dial status read back
// from the record files. The connection helper builds one finished record with fixed byte counts
// and addresses. FullDisk mounts a tiny tmpfs over the record folder and fills it. The tests drive
// the meter with the fixture's fake clock and fake connections, tick and settle it, and inspect
// the questions and popups the host collected.
core::TFeeRecord connection(double startDate, double dial, double endDate, double hangup,
                            std::string account = kAccount) {
  core::TFeeRecord r;
  r.startDate = startDate;
  // Online time equals dial time and offline time equals hangup, so each record describes one
  // uninterrupted connection.
  r.dialTime = r.onlineTime = dial;
  r.endDate = endDate;
  r.hangupTime = r.offlineTime = hangup;
  r.connected = 1;
  r.accountName = std::move(account);
  // The duration text is built from the same dates and times: 08:00:00 to 09:15:30 on one day
  // gives "01:15:30".
  r.phoneDuration = core::ElapsedText(startDate, dial, endDate, hangup);
  // Received plus sent is 3000000 bytes per record, the figure the totals test multiplies.
  r.bytesReceived = 2500000;
  r.bytesSent = 500000;
  r.lineSpeed = 56000;
  r.serverAddress = "10.0.0.1";
  r.localAddress = "10.0.0.2";
  return r;
}

TEST_F(MeterTest, RestartAfterTheConnectionEndedAsksAndYesKeepsExactlyOneRecord) {
  // Both answers run in one test. The open record file and the question list are cleared each
  // round so counts start from zero.
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    std::filesystem::remove(env.path("Fee/ThisMon.fic"));
    host.questions.clear();
    host.answerYes = yes;
    const core::TFeeRecord lost =
        connection(EncodeDate(2024, 3, 9), EncodeTime(8, 0, 0), EncodeDate(2024, 3, 9), EncodeTime(9, 15, 30));
    ASSERT_TRUE(SaveRecoveryFile(lost));
    // now() differs from the saved start, so the file is taken as a lost connection rather than
    // the running one's mirror, and a question is asked.
    meter->RecoverUnfinishedConnection(now());  // no connection runs now
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].rfind("Recover?\nUnsaved\ra\rb\rFrom2024-03-09to2024-03-09\r", 0), 0u)
        << host.questions[0];
    EXPECT_NE(host.questions[0].find(kAccount), std::string::npos);
    // The recovery file is gone whatever the answer, so answering no discards the connection for
    // good.
    EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
    const auto recs = records();
    ASSERT_EQ(recs.size(), yes ? 1u : 0u);
    if (yes) {
      EXPECT_EQ(recs[0].record.accountName, kAccount);
      EXPECT_EQ(recs[0].record.phoneDuration, "01:15:30");
      EXPECT_EQ(recs[0].record.bytesSent, 500000);
    }
  }
}

TEST_F(MeterTest, KilledBetweenTheRecordAndTheRemovalOfItsRecoveryFileYesKeepsOneRecord) {
  clock.set(core::EncodeDateTime(2024, 3, 9, 10, 0, 0, 250));  // the clock has milliseconds
  const platform::HRASCONN h = ras.addConnection("Sim");
  tick(5);
  // The file is saved while the connection runs and copied aside, so it can be put back after the
  // normal end removes it.
  meter->SaveRecoveryFile();
  const std::string mirror = env.readFile("tmp/onhalt.ini");
  ras.dropConnection(h);
  tick();
  settle();
  ASSERT_EQ(records().size(), 1u);
  // The monitor was killed after the record was stored, before the
  // recovery file went: the next start finds both.
  env.writeFile("tmp/onhalt.ini", mirror);
  host.answerYes = true;
  // A fresh meter stands for the next start of the program.
  makeMeter();
  clock.advanceSeconds(60);
  // The question is still asked, but the connection is found already in the open file. It is not
  // appended again, and the file is removed.
  meter->RecoverUnfinishedConnection(now());
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(records().size(), 1u) << "the connection is stored once";
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
}

TEST_F(MeterTest, AConnectionSettledSinceTheCrashIsNotStoredAgain) {
  clock.set(core::EncodeDateTime(2024, 3, 9, 10, 0, 0, 250));
  const platform::HRASCONN h = ras.addConnection("Sim");
  tick(5);
  meter->SaveRecoveryFile();
  const std::string mirror = env.readFile("tmp/onhalt.ini");
  ras.dropConnection(h);
  tick();
  settle();
  ASSERT_EQ(records().size(), 1u);
  // Killed before the recovery file went; then a settlement moved the
  // record into a month file (and a later connection was stored).
  env.writeFile("tmp/onhalt.ini", mirror);
  // The stored record moves into the month file and the open file is emptied, so the duplicate can
  // be found only in the month file.
  env.writeFile("Fee/fee202403.fic", env.readFile("Fee/ThisMon.fic"));
  std::filesystem::resize_file(env.path("Fee/ThisMon.fic"), 0);
  // The open file then holds a different connection from 10 March, which does not match the
  // recovered one.
  ASSERT_TRUE(core::AppendFeeRecords(env.path("Fee/ThisMon.fic"),
                                     {connection(core::EncodeDate(2024, 3, 10), EncodeTime(8, 0, 0),
                                                 core::EncodeDate(2024, 3, 10), EncodeTime(8, 30, 0))}));
  host.answerYes = true;
  makeMeter();
  // The restart comes two days later, after the settlement.
  clock.advanceSeconds(86400 * 2);
  meter->RecoverUnfinishedConnection(now());
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(records().size(), 1u) << "not stored again in the open file";
  // The month file still holds exactly its one copy.
  EXPECT_EQ(core::ReadFeeFile(env.path("Fee/fee202403.fic")).size(), 1u);
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
}

// A small file system of its own for the record folder, filled up; "" when
// it cannot be mounted here (no privilege to mount).
class FullDisk {
 public:
  explicit FullDisk(const std::string& dir) : dir_(dir) {
    // Mounting needs privilege. On failure the error text is kept and the object stays unmounted,
    // which the test turns into a skip.
    if (mount("tarrivo-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
      why_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
    std::ofstream filler(dir + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks until a write or flush fails, so the 64k file system is left with no
    // free space.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  ~FullDisk() {
    // A lazy detach, so the unmount does not fail while something in it is still open.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  // Removing the filler frees the space while the mount stays in place.
  void makeRoom() { std::filesystem::remove(dir_ + "/filler"); }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string why_;
};

TEST_F(MeterTest, ARecordThatCannotBeWrittenStaysInTheRecoveryFileUntilItIs) {
  // A mount point of this test's own, below its own program directory.
  std::filesystem::remove_all(env.path("Fee"));
  // The folder is recreated empty so the tmpfs mounts over a bare directory and no earlier record
  // is read.
  std::filesystem::create_directories(env.path("Fee"));
  FullDisk disk(env.path("Fee"));
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.why();
  clock.set(core::EncodeDateTime(2024, 3, 9, 10, 0, 0, 250));
  const platform::HRASCONN h = ras.addConnection("Sim");
  tick(5);
  meter->SaveRecoveryFile();
  ras.dropConnection(h);
  tick();
  settle();
  // Popups are delivered through the event loop, so events are processed before they are counted.
  // Exactly one reports the failed append.
  QCoreApplication::processEvents();
  EXPECT_EQ(std::count(host.popups.begin(), host.popups.end(), std::string(core::kAppendFailedText)), 1);
  EXPECT_TRUE(records().empty());
  ASSERT_TRUE(env.exists("tmp/onhalt.ini")) << "the only copy of the record";
  const auto kept = ReadRecoveryFile();
  ASSERT_TRUE(kept);
  EXPECT_GT(kept->record.endDate + kept->record.hangupTime, kept->record.startDate + kept->record.dialTime);

  // The monitor goes on and the disk stays full: the next connection's
  // recovery saves keep the unwritten record.
  const platform::HRASCONN again = ras.addConnection("Sim");
  tick(3);
  meter->SaveRecoveryFile();
  // The next connection's save does not replace the unwritten record: the start is still the first
  // connection's.
  EXPECT_EQ(ReadRecoveryFile()->record.startDate + ReadRecoveryFile()->record.dialTime,
            kept->record.startDate + kept->record.dialTime);
  ras.dropConnection(again);
  tick();
  settle();
  EXPECT_EQ(ReadRecoveryFile()->record.startDate + ReadRecoveryFile()->record.dialTime,
            kept->record.startDate + kept->record.dialTime)
      << "the first unwritten record stays in the file";

  // Space is freed; the monitor is started again: the record is offered
  // and stored once.
  disk.makeRoom();
  host.answerYes = true;
  host.questions.clear();
  // With space freed, a new meter stands for the restart.
  makeMeter();
  clock.advanceSeconds(60);
  meter->RecoverUnfinishedConnection(now());
  EXPECT_EQ(host.questions.size(), 1u);
  ASSERT_EQ(records().size(), 1u);
  // The stored record is the first connection's, matched by its start instant.
  EXPECT_EQ(records()[0].record.startDate + records()[0].record.dialTime,
            kept->record.startDate + kept->record.dialTime);
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
}

TEST_F(MeterTest, RecoveryOfTheConnectionStillRunningAsksNothing) {
  const core::TFeeRecord running =
      connection(EncodeDate(2024, 3, 9), EncodeTime(9, 50, 0), EncodeDate(2024, 3, 9), EncodeTime(9, 59, 0));
  ASSERT_TRUE(SaveRecoveryFile(running));
  // The connection running now started at 09:50: the file is its own mirror.
  meter->RecoverUnfinishedConnection(EncodeDate(2024, 3, 9) + EncodeTime(9, 50, 0));
  EXPECT_TRUE(host.questions.empty());
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
  EXPECT_TRUE(records().empty());
  // A file without xmitByte is discarded without a question as well.
  env.writeFile("tmp/onhalt.ini", "[halt]\nsdate=2024-03-01\nSphone=08:00:00\nEdate=2024-03-01\nEphone=09:00:00\n");
  meter->RecoverUnfinishedConnection(now());
  EXPECT_TRUE(host.questions.empty());
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
}

TEST_F(MeterTest, TotalsCountValidRecordsTheirDayAndTheCarryOver) {
  const double today = EncodeDate(2024, 3, 9), yesterday = EncodeDate(2024, 3, 8);
  core::TFeeRecord bad = connection(today, EncodeTime(7, 0, 0), today, EncodeTime(7, 30, 0));
  // A negative start date marks the record invalid. It is still written, to show that the reader
  // skips it.
  bad.startDate = -1;
  ASSERT_TRUE(core::AppendFeeRecords(env.path("Fee/ThisMon.fic"),
                                     {connection(today, EncodeTime(8, 0, 0), today, EncodeTime(8, 10, 0)),
                                      connection(yesterday, EncodeTime(23, 50, 0), today, EncodeTime(0, 10, 0)), bad}));
  // A record with no account name, written to AutoGet.fic. Its 5 minutes at 06:00 and its bytes
  // appear in both the month and the day totals.
  core::TFeeRecord call = connection(today, EncodeTime(6, 0, 0), today, EncodeTime(6, 5, 0), "");
  ASSERT_TRUE(core::AppendFeeRecords(env.path("Fee/AutoGet.fic"), {call}));
  {
    core::RegKey account = core::RegKey::root(kAccount, true);
    // The account's carry-over: "00:10:00" becomes 600 seconds and "1.50" becomes the fee, and the
    // seconds are added to the month total.
    account.setText("pastTime", "00:10:00");
    account.setText("pastFee", "1.50");
  }
  TotalsRequest request;
  request.accounts = meter->Accounts().Table;
  request.accountNames = meter->Accounts().AccountNames;
  request.feeDir = env.path("Fee");
  request.today = today;
  const TotalsResult r = ReadTotals(request);
  // 5 + 10 + 20 minutes of connections and 10 minutes carried over; the
  // record with a negative date counts nowhere.
  EXPECT_EQ(r.suite.monthSeconds, 300 + 600 + 1200 + 600);
  EXPECT_EQ(r.suite.daySeconds, 300 + 600);  // the one begun yesterday is not today's
  EXPECT_EQ(r.suite.monthBytes, 3 * 3000000);
  EXPECT_EQ(r.suite.dayBytes, 2 * 3000000);
  EXPECT_EQ(r.day[0].connections, 2);
  EXPECT_EQ(r.accounts.slot[0].recordCount, 3);
  EXPECT_EQ(r.accounts.slot[0].carrySeconds, 600);
  EXPECT_NEAR(static_cast<double>(r.accounts.slot[0].carryFee), 1.5, 1e-9);
  EXPECT_GT(r.suite.monthFee, r.suite.dayFee);
  // lastEnd is the latest end instant, the 00:10 today of the connection that began yesterday.
  EXPECT_DOUBLE_EQ(r.accounts.slot[0].lastEnd, today + EncodeTime(0, 10, 0));
  EXPECT_TRUE(r.failedFiles.empty());
}

TEST_F(MeterTest, LastDialStatusNamesTheLatestConnectionEndOnlyWhenThereIsOne) {
  struct Case {
    const char* name;
    bool withRecord;
    std::string status;
  };
  // With no record the status is empty in both the display and the stored setting. With one record
  // it names the 08:10:00 end and one connection today.
  const Case cases[] = {
      {"no connection yet", false, ""},
      {"one connection", true, "上次下网2024-03-09 08:10:00|今日上网1次|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(env.path("Fee/ThisMon.fic"));
    if (c.withRecord) {
      ASSERT_TRUE(core::AppendFeeRecords(
          env.path("Fee/ThisMon.fic"),
          {connection(EncodeDate(2024, 3, 9), EncodeTime(8, 0, 0), EncodeDate(2024, 3, 9), EncodeTime(8, 10, 0))}));
    }
    // A stale stored value shows that reading the totals overwrites it, even with an empty text.
    core::RegKey::root({}, true).setText("LastDialStatus", "stale");
    meter->StartReadTotals();
    settle();
    EXPECT_EQ(meter->Display().Texts.LastDialStatus, c.status);
    EXPECT_EQ(core::RegKey::root().text("LastDialStatus", "absent"), c.status);
  }
}

TEST_F(MeterTest, DamagedRecordIsReportedAndTheOthersStillCount) {
  ASSERT_TRUE(core::AppendFeeRecords(
      env.path("Fee/ThisMon.fic"),
      {connection(EncodeDate(2024, 3, 9), EncodeTime(8, 0, 0), EncodeDate(2024, 3, 9), EncodeTime(8, 10, 0))}));
  // A record whose account text claims more bytes than its field holds.
  std::string bytes = env.readFile("Fee/ThisMon.fic");
  std::string damaged = bytes;
  damaged[70] = static_cast<char>(200);
  // The damaged copy comes first and an intact copy follows it in the same file.
  env.writeFile("Fee/ThisMon.fic", damaged + bytes);
  meter->StartReadTotals();
  settle();
  // Only the intact record's 10 minutes are counted, and exactly one popup reports the damage.
  EXPECT_EQ(meter->Accounts().Suite.monthSeconds, 600);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_EQ(host.popups[0], "Record file damaged");
}

TEST_F(MeterTest, WriterWaitsWhileAnotherThreadHoldsTheRecordFiles) {
  const platform::HRASCONN h = ras.addConnection("Sim");
  tick(5);
  ras.dropConnection(h);
  // Taking the busy flag before the end is processed makes the writer wait for it.
  meter->EditRecord().RecordFilesBusy.take();  // a reader or writer of the files is at work
  tick();
  // Events run briefly so the writer can start and find the files busy.
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(meter->Record().HistoryWriterBusy);
  EXPECT_TRUE(records().empty());
  // Releasing the flag lets the waiting writer store its record and clear both flags.
  meter->EditRecord().RecordFilesBusy.release();
  settle();
  EXPECT_EQ(records().size(), 1u);
  EXPECT_FALSE(meter->Record().HistoryWriterBusy);
  EXPECT_FALSE(meter->Record().RecordFilesBusy.isSet());
}

TEST_F(MeterTest, OfflineShutDownClosesTheWindowAfterTheConnectionEnd) {
  core::RegKey::root({}, true).setBoolean("OfflineShutDown", true);
  const platform::HRASCONN h = ras.addConnection("Sim");
  tick(2);
  // No close is requested while the connection runs; the end triggers exactly one.
  EXPECT_EQ(host.closeRequests, 0);
  ras.dropConnection(h);
  tick();
  settle();
  EXPECT_EQ(host.closeRequests, 1);
}

}  // namespace
}  // namespace tarrivo::monitor::testing
