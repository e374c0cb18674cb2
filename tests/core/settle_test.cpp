// Monthly settlement: what moves where, when a period counts as settled, and
// that a settlement cut short at any step loses and doubles nothing.
#include "core/records/settle.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>

#include "core/records/feefile.h"
#include "core/settings/winreg.h"
#include "core/settle_pause.h"
#include "core/text/datetime.h"
#include "fixtures/testenv.h"
#include "platform/clock.h"
#include "platform/filesync.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::core {
namespace {

using testing::TarrivoTest;
using testing::TestEnv;

// SettleAccount takes an index into this list to pick the account it settles. Records whose
// account name is not on the list belong to no known account, and the tests expect a settlement
// that includes the phone charge to take them over.
const std::vector<std::string> kAccounts = {"alice[16300]", "bob[16301]"};

// Builds a connected record that starts and ends on the given day, with its other times a small
// fixed amount after dialTime. Callers give each record its own (startDate, dialTime) pair, which
// the loss-and-doubling check uses as the record's identity. The default speed marks an ordinary
// connection, and passing kLinePhoneCall marks a telephone call.
TFeeRecord rec(int y, int m, int d, double dialTime, std::string account, std::int32_t speed = 33600) {
  TFeeRecord r;
  r.startDate = EncodeDate(y, m, d);
  r.endDate = r.startDate;
  r.dialTime = dialTime;
  // Online, hang-up and offline follow the dial time in order, so the duration is plausible and
  // the record is not held back as implausible.
  r.onlineTime = dialTime + 0.0002;
  r.hangupTime = dialTime + 0.01;
  r.offlineTime = dialTime + 0.01;
  r.connected = 1;
  r.phoneDuration = "00:14:24";
  // Matching against the account list ignores surrounding spaces and case, as the padded
  // upper-case record in the first test shows.
  r.accountName = std::move(account);
  r.lineSpeed = speed;
  r.serverAddress = "10.0.0.1";
  r.localAddress = "10.0.0.2";
  return r;
}

// Keeps only the decoded records, in file order, so comparisons also check the order in which a
// settlement writes them.
std::vector<TFeeRecord> records(const TestEnv& env, std::string_view file) {
  std::vector<TFeeRecord> out;
  for (const auto& s : ReadFeeFile(env.path(std::string("Fee/") + std::string(file)))) out.push_back(s.record);
  return out;
}

// Each test runs against a fake clock, so "today" and with it the settlement decision and the cut
// date come only from setToday.
class SettleTest : public TarrivoTest {
 protected:
  void SetUp() override {
    // The clock must be installed before any settlement reads the time. It points at the fixture's
    // own member, which lives as long as the test.
    platform::setClock(&clock);
    platform::makeDirectories(env.path("Fee"));
  }
  // The time of day is always 10:00, so only the date varies between tests.
  void setToday(int y, int m, int d) { clock.set(EncodeDateTime(y, m, d, 10, 0, 0)); }
  // Imports a REGEDIT4 text under the account's Balance key. `values` is one or more
  // `"name"=value` lines, and each must end without a newline, since one is added.
  void balance(const std::string& account, const std::string& values) {
    env.importRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\" + account + "\\Balance]\n" +
                       values + "\n");
  }
  platform::FakeClock clock;
};

// Four-byte binary values that the tests use as on and off for the boolean settings canphone,
// chkincld and canDay.
constexpr const char* kOn = "hex:ff,ff,ff,ff";
constexpr const char* kOff = "hex:00,00,00,00";

TEST_F(SettleTest, IncludingThePhoneChargeMovesTheAccountsRecordsUpToTheCutDate) {
  // The settlement day 0x15 is 21, the same as today, so the period is due with the cut on today.
  setToday(2004, 1, 21);
  balance("alice[16300]", std::string("\"PhoneBalance\"=dword:00000015\n\"canphone\"=") + kOn + "\n");
  const TFeeRecord early = rec(2004, 1, 3, 0.4, "alice[16300]");
  // The padding and the upper case must not stop the record from counting as the settled account's
  // record.
  const TFeeRecord onDay = rec(2004, 1, 21, 0.3, " ALICE[16300] ");  // trimmed, without case
  const TFeeRecord after = rec(2004, 1, 22, 0.3, "alice[16300]");
  const TFeeRecord other = rec(2004, 1, 5, 0.3, "bob[16301]");
  // This account is not on the list. Its record in AutoGet.fic lies before the cut and moves,
  // while its later one in ThisMon.fic stays open.
  const TFeeRecord orphan = rec(2004, 1, 6, 0.3, "gone[555]");
  const TFeeRecord orphanLate = rec(2004, 1, 25, 0.3, "gone[555]");
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), {early, other, onDay, after, orphanLate}));
  const TFeeRecord call = rec(2004, 1, 4, 0.3, "02087654321", kLinePhoneCall);
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/AutoGet.fic"), {orphan, call}));
  // The earlier month file already holds a record, so the test can check that settling appends to
  // it and does not rewrite it.
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/fee200312.fic"), {rec(2003, 12, 1, 0.5, "alice[16300]")}));

  const SettleOutcome out = SettleAccount(env.path("Fee"), kAccounts, 0, false);
  EXPECT_EQ(out.result, SettleResult::kSettled);
  // A cut in January closes the December period of the year before, so the month is derived as
  // (month − 1), wrapping to 12 with year − 1.
  EXPECT_EQ(out.monthFile, "fee200312.fic") << "January settles into December of the year before";
  EXPECT_EQ(out.cutDate, EncodeDate(2004, 1, 21));
  // The three records are orphan from AutoGet.fic, then early and onDay. The cut day itself is
  // included, while after (the 22nd) and the other account's record are not.
  EXPECT_EQ(out.moved, 3);

  // Records of unknown accounts take the settled account's name whether they move or stay open.
  TFeeRecord orphanAsAlice = orphan, orphanLateAsAlice = orphanLate;
  orphanAsAlice.accountName = orphanLateAsAlice.accountName = "alice[16300]";
  const auto month = records(env, "fee200312.fic");
  ASSERT_EQ(month.size(), 4u);
  EXPECT_EQ(month[0].startDate, EncodeDate(2003, 12, 1)) << "the month file only grows";
  // Records from AutoGet.fic are written to the month file before those taken from ThisMon.fic.
  EXPECT_EQ(month[1], orphanAsAlice) << "AutoGet.fic first";
  EXPECT_EQ(month[2], early);
  EXPECT_EQ(month[3], onDay);
  // What stays open keeps its original relative order.
  EXPECT_EQ(records(env, "ThisMon.fic"), (std::vector<TFeeRecord>{other, after, orphanLateAsAlice}));
  EXPECT_EQ(records(env, "AutoGet.fic"), std::vector<TFeeRecord>{call})
      << "a telephone call keeps its number and waits for the telephone settlement";
  // A finished settlement leaves neither its scratch file nor its journal behind.
  EXPECT_FALSE(env.exists("Fee/~temp.~dm"));
  EXPECT_FALSE(env.exists("Fee/~settle.~jn"));

  // Marks the period settled, with lastBalance set to the cut date, which the next start compares
  // against.
  const BalanceSettings s = ReadBalanceSettings("alice[16300]");
  EXPECT_TRUE(s.done);
  EXPECT_EQ(s.lastBalance, EncodeDate(2004, 1, 21));

  // A second start on the same day settles nothing.
  ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), {rec(2004, 1, 2, 0.9, "alice[16300]")}));
  // lastBalance already lies in the current period, so a second start returns kNotDue. The newly
  // appended record stays open, which gives the count of four.
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kNotDue);
  EXPECT_EQ(records(env, "ThisMon.fic").size(), 4u);
}

TEST_F(SettleTest, ExcludingThePhoneChargeSettlesOnlyTheNetworkPart) {
  // 0x0a is a settlement day of 10. With chkincld off, the second account settles without its
  // phone charge.
  setToday(2004, 3, 10);
  balance("bob[16301]",
          std::string("\"PhoneBalance\"=dword:0000000a\n\"canphone\"=") + kOn + "\n\"chkincld\"=" + kOff + "\n");
  const TFeeRecord net = rec(2004, 3, 1, 0.4, "bob[16301]");
  const TFeeRecord call = rec(2004, 3, 2, 0.4, "bob[16301]", kLinePhoneCall);
  const TFeeRecord later = rec(2004, 3, 11, 0.4, "bob[16301]");
  const TFeeRecord orphan = rec(2004, 3, 1, 0.5, "gone[555]");
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), {net, call, later, orphan}));

  // Index 1 settles the second account. In March the month file is February's.
  const SettleOutcome out = SettleAccount(env.path("Fee"), kAccounts, 1, false);
  EXPECT_EQ(out.result, SettleResult::kSettled);
  EXPECT_EQ(out.monthFile, "fee200402.fic");
  // A connection settled without its phone charge is split. Its network part moves marked
  // kLineSettledNet, and its telephone part, marked kLinePhoneCall, stays open for the telephone
  // settlement.
  TFeeRecord phonePart = net, netPart = net;
  phonePart.lineSpeed = kLinePhoneCall;
  netPart.lineSpeed = kLineSettledNet;
  EXPECT_EQ(records(env, "fee200402.fic"), std::vector<TFeeRecord>{netPart});
  // The telephone part takes the connection's place in ThisMon.fic. The telephone call and the
  // later record stay, and the unknown account's record keeps its name.
  EXPECT_EQ(records(env, "ThisMon.fic"), (std::vector<TFeeRecord>{phonePart, call, later, orphan}))
      << "names of other accounts are left alone when the phone charge is excluded";

  // Forced again (manual settlement): the telephone part is not split again.
  const SettleOutcome again = SettleAccount(env.path("Fee"), kAccounts, 1, true);
  // Forcing settles even though the period is done, but the remaining telephone part already
  // carries kLinePhoneCall and is not split again, so nothing moves.
  EXPECT_EQ(again.result, SettleResult::kSettled);
  EXPECT_EQ(again.moved, 0);
  EXPECT_EQ(records(env, "fee200402.fic").size(), 1u);
}

TEST_F(SettleTest, SettlementDecisionAndCutDate) {
  struct Case {
    const char* what;
    int y, m, d;  // today
    int day;      // PhoneBalance
    bool automatic;
    bool doneBefore;
    // lastBalance is written only when it is not zero, so a zero leaves the value absent.
    double lastBalance;  // 0: never settled
    bool force;
    SettleResult result;
    double cut;  // expected cut date when settling
  };
  // Worked cases follow. On 20 February with day 21 and the last settlement on 21 January, the new
  // period has not begun yet. With day 31 on 29 February, the cut falls back to the last day of
  // the month. A forced settlement cuts on today, whatever the schedule and the done flag say.
  const Case cases[] = {
      {"never settled", 2004, 2, 5, 21, true, false, 0, false, SettleResult::kSettled, EncodeDate(2004, 2, 21)},
      {"automatic off", 2004, 2, 25, 21, false, false, 0, false, SettleResult::kNotDue, 0},
      {"settled this period", 2004, 2, 25, 21, true, true, EncodeDate(2004, 2, 21), false, SettleResult::kNotDue, 0},
      {"settled last month, before the day", 2004, 2, 20, 21, true, true, EncodeDate(2004, 1, 21), false,
       SettleResult::kNotDue, 0},
      {"new period has begun", 2004, 2, 21, 21, true, true, EncodeDate(2004, 1, 21), false, SettleResult::kSettled,
       EncodeDate(2004, 2, 21)},
      {"day 31 in February of a leap year", 2004, 2, 29, 31, true, true, EncodeDate(2004, 1, 31), false,
       SettleResult::kSettled, EncodeDate(2004, 2, 29)},
      {"day 0 counts as 1", 2004, 2, 1, 0, true, true, EncodeDate(2004, 1, 1), false, SettleResult::kSettled,
       EncodeDate(2004, 2, 1)},
      {"forced: today, even when off", 2004, 2, 9, 21, false, true, EncodeDate(2004, 2, 21), true,
       SettleResult::kSettled, EncodeDate(2004, 2, 9)},
  };
  for (const Case& c : cases) {
    // Deleting the whole account key keeps values of the previous case, above all lastBalance,
    // from leaking into the next case.
    platform::RegDeleteKeyA(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\alice[16300]");
    {
      // The key lives only in this block, so writing the settings ends before the settlement reads
      // them.
      RegKey key = RegKey::root("alice[16300]\\balance", true);
      key.setInteger("PhoneBalance", c.day);
      key.setBoolean("canphone", c.automatic);
      key.setBoolean("phonedone", c.doneBefore);
      if (c.lastBalance != 0) key.setReal("lastBalance", c.lastBalance);
    }
    setToday(c.y, c.m, c.d);
    // Index 5 is outside the two-entry list, and the cases expect the settings of the account at
    // index 0 to govern.
    const SettleOutcome out = SettleAccount(env.path("Fee"), kAccounts, 5 /* outside: index 0 */, c.force);
    EXPECT_EQ(out.result, c.result) << c.what;
    if (c.result == SettleResult::kSettled) {
      EXPECT_EQ(out.cutDate, c.cut) << c.what;
      // Every case that settles, forced or not, sets the done flag.
      EXPECT_TRUE(ReadBalanceSettings("alice[16300]").done) << c.what;
    }
  }
}

TEST_F(SettleTest, PhoneCallsMoveWithTheUsersConsent) {
  setToday(2004, 5, 21);
  // Telephone calls have their own schedule under the "local" key: day 0x15 (21) with automatic
  // settlement on.
  env.importRegistry(std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\local]\n"
                                 "\"Day\"=dword:00000015\n\"canDay\"=") +
                     kOn + "\n");
  const TFeeRecord call = rec(2004, 5, 2, 0.4, "02087654321", kLinePhoneCall);
  const TFeeRecord phonePart = rec(2004, 5, 3, 0.4, "bob[16301]", kLinePhoneCall);
  const TFeeRecord net = rec(2004, 5, 3, 0.5, "bob[16301]");
  const TFeeRecord lateCall = rec(2004, 5, 22, 0.4, "8765", kLinePhoneCall);
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/AutoGet.fic"), {call, lateCall}));
  // ThisMon.fic holds a connection's open telephone part next to its network part. Only the
  // telephone part belongs to the telephone settlement.
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), {phonePart, net}));

  int asked = 0;
  // An unforced settlement asks for consent through the callback, and here the user declines.
  SettleOutcome out = SettlePhoneCalls(env.path("Fee"), false, [&] {
    ++asked;
    return false;
  });
  EXPECT_EQ(out.result, SettleResult::kDeclined);
  EXPECT_EQ(asked, 1);
  // In May the month file is April's, and declining leaves it uncreated.
  EXPECT_FALSE(env.exists("Fee/fee200404.fic"));
  // Declining still marks the period done, so the next unforced start neither asks again nor
  // settles.
  EXPECT_TRUE(ReadLocalSettleSettings().done) << "declined still marks the period";
  EXPECT_EQ(SettlePhoneCalls(env.path("Fee"), false, [&] { return ++asked, true; }).result, SettleResult::kNotDue);
  EXPECT_EQ(asked, 1);

  // Forced with consent, the settlement moves the call from AutoGet.fic and the telephone part
  // from ThisMon.fic, AutoGet.fic first. The call on the 22nd and the network record stay where
  // they are.
  out = SettlePhoneCalls(env.path("Fee"), true, [] { return true; });
  EXPECT_EQ(out.result, SettleResult::kSettled);
  EXPECT_EQ(out.moved, 2);
  EXPECT_EQ(records(env, "fee200404.fic"), (std::vector<TFeeRecord>{call, phonePart}));
  EXPECT_EQ(records(env, "AutoGet.fic"), std::vector<TFeeRecord>{lateCall});
  EXPECT_EQ(records(env, "ThisMon.fic"), std::vector<TFeeRecord>{net});
}

TEST_F(SettleTest, UnreadableRecordsStayInTheOpenPeriodByteForByte) {
  setToday(2004, 1, 21);
  balance("alice[16300]", std::string("\"canphone\"=") + kOn + "\n");
  // One byte of an otherwise valid encoding is overwritten, and the test expects that record to
  // stay where it was.
  FeeRecordBytes damaged = EncodeFeeRecord(rec(2004, 1, 2, 0.1, "alice[16300]"));
  damaged[70] = 99;
  const FeeRecordBytes good = EncodeFeeRecord(rec(2004, 1, 3, 0.1, "alice[16300]"));
  const auto raw = [](const FeeRecordBytes& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  };
  // The file is the damaged record, a good record and 20 extra bytes.
  env.writeFile("Fee/ThisMon.fic", raw(damaged) + raw(good) + std::string(20, 'x'));
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kSettled);
  // Afterwards the open file holds exactly the damaged record's bytes, and the 20 extra bytes are
  // in neither file.
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic"), raw(damaged));
  // The month file did not exist, and it is created holding exactly the good record's bytes.
  EXPECT_EQ(env.readFile("Fee/fee200312.fic"), raw(good));
}

TEST_F(SettleTest, RecordsOfImplausibleDurationStayInTheOpenPeriodByteForByte) {
  setToday(2004, 1, 21);
  balance("alice[16300]", std::string("\"canphone\"=") + kOn + "\n");
  TFeeRecord backwards = rec(2004, 1, 2, 0.1, "alice[16300]");
  backwards.endDate = EncodeDate(2003, 1, 2);  // ends a year before it starts
  // This record spans from the earliest date the test encodes to the last day of year 9999, and
  // like the backwards one it counts as implausible.
  TFeeRecord always = rec(1899, 12, 30, 0.0, "alice[16300]");
  always.endDate = EncodeDate(9999, 12, 31);
  const TFeeRecord good = rec(2004, 1, 3, 0.1, "alice[16300]");
  ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), {backwards, good, always}));
  const std::string raw = env.readFile("Fee/ThisMon.fic");
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kSettled);
  // The open file keeps the first and third records byte for byte and loses only the middle one,
  // which moved.
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic"), raw.substr(0, kFeeRecordSize) + raw.substr(2 * kFeeRecordSize));
  EXPECT_EQ(records(env, "fee200312.fic"), std::vector<TFeeRecord>{good});
}

TEST_F(SettleTest, RecordsAppendedDuringTheSettlementAreKept) {
  setToday(2004, 1, 21);
  balance("alice[16300]", std::string("\"canphone\"=") + kOn + "\n");
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), {rec(2004, 1, 2, 0.1, "alice[16300]")}));
  const TFeeRecord late = rec(2004, 1, 21, 0.9, "alice[16300]");
  SettleHooks hooks;
  // The hook runs while the settlement is under way. By then the open file has been read, so the
  // appended record arrives after that read.
  hooks.beforeStep = [&](std::string_view step) {
    if (step == "replace record file") AppendFeeRecord(env.path("Fee/ThisMon.fic"), late);
    return true;
  };
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false, &hooks).result, SettleResult::kSettled);
  // Although the late record lies on the cut day, it is not settled in this run. It is carried
  // over into the new open file.
  EXPECT_EQ(records(env, "ThisMon.fic"), std::vector<TFeeRecord>{late});
  EXPECT_EQ(records(env, "fee200312.fic").size(), 1u);
}

TEST_F(SettleTest, AFileThatCannotBeWrittenChangesNothingAndIsRetried) {
  setToday(2004, 1, 21);
  balance("alice[16300]", std::string("\"canphone\"=") + kOn + "\n");
  const std::vector<TFeeRecord> open = {rec(2004, 1, 2, 0.1, "alice[16300]"), rec(2004, 1, 25, 0.1, "alice[16300]")};
  ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), open));
  // Creating a file inside a directory named like the scratch file makes that name a directory, so
  // the scratch file cannot be made.
  env.writeFile("Fee/~temp.~dm/in-the-way", "");  // the scratch file cannot be created
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kFailed);
  EXPECT_EQ(records(env, "ThisMon.fic"), open);
  EXPECT_FALSE(env.exists("Fee/fee200312.fic"));
  // A failed settlement leaves the open file unchanged, creates no month file and does not set the
  // done flag, so the next start tries again.
  EXPECT_FALSE(ReadBalanceSettings("alice[16300]").done) << "not marked settled: tried again next time";

  // std::remove also deletes an empty directory on POSIX, so the order matters: the inner file
  // goes first, then the directory.
  std::remove(env.path("Fee/~temp.~dm/in-the-way").c_str());
  std::remove(env.path("Fee/~temp.~dm").c_str());
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kSettled);
  EXPECT_EQ(records(env, "fee200312.fic"), std::vector<TFeeRecord>{open[0]});
  EXPECT_EQ(records(env, "ThisMon.fic"), std::vector<TFeeRecord>{open[1]});
}

TEST_F(SettleTest, AFolderCopiedFromACaseBlindFileSystemIsSettledUnderItsOwnSpelling) {
  setToday(2004, 1, 21);
  balance("alice[16300]", std::string("\"PhoneBalance\"=dword:00000015\n\"canphone\"=") + kOn + "\n");
  std::filesystem::remove_all(env.path("Fee"));
  // The folder and its files are spelled as a case-blind file system would leave them, in lower
  // case and in upper case.
  platform::makeDirectories(env.path("fee"));
  const TFeeRecord early = rec(2004, 1, 3, 0.4, "alice[16300]"), after = rec(2004, 1, 22, 0.3, "alice[16300]");
  ASSERT_TRUE(WriteFeeFile(env.path("fee/thismon.fic"), {early, after}));
  ASSERT_TRUE(WriteFeeFile(env.path("fee/FEE200312.FIC"), {rec(2003, 12, 1, 0.5, "alice[16300]")}));
  const std::string dir = FeeDirectory();
  // Lookups resolve to the existing spelling instead of the canonical name.
  EXPECT_EQ(FeeFilePath(dir, kThisMonFile), env.path("fee/thismon.fic"));
  const SettleOutcome out = SettleAccount(dir, kAccounts, 0, false);
  EXPECT_EQ(out.result, SettleResult::kSettled);
  // Only the record on the 3rd moves, since the 22nd lies after the cut on the 21st.
  EXPECT_EQ(out.moved, 1);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(env.path("fee")))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The settlement appends to FEE200312.FIC under its own spelling instead of creating
  // fee200312.fic next to it.
  EXPECT_EQ(names, (std::vector<std::string>{"FEE200312.FIC", "thismon.fic"})) << "no second spelling appears";
  EXPECT_EQ(ReadFeeFile(env.path("fee/FEE200312.FIC")).size(), 2u);
  EXPECT_EQ(ReadFeeFile(env.path("fee/thismon.fic")).size(), 1u);
}

TEST_F(SettleTest, AFifoNamedLikeARecordFileNeverBlocksTheSettlement) {
  // Each pass puts a FIFO where one record file would be: first the month file, then the open
  // file.
  for (const char* fifo : {"Fee/fee200312.fic", "Fee/ThisMon.fic"}) {
    SCOPED_TRACE(fifo);
    std::filesystem::remove_all(env.path("Fee"));
    platform::makeDirectories(env.path("Fee"));
    setToday(2004, 1, 21);
    balance("alice[16300]",
            std::string("\"PhoneBalance\"=dword:00000015\n\"canphone\"=") + kOn + "\n\"lastBalance\"=-\n\"done\"=-\n");
    // When the FIFO takes the open file's name, no regular open file is written.
    if (std::string(fifo) != "Fee/ThisMon.fic") {
      ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), {rec(2004, 1, 3, 0.4, "alice[16300]")}));
    }
    // mkfifo returns 0 on success, and 0600 limits the FIFO to the owner.
    ASSERT_EQ(mkfifo(env.path(fifo).c_str(), 0600), 0);
    // Without the check, opening the FIFO waits for a writer that never comes.
    const SettleOutcome out = SettleAccount(env.path("Fee"), kAccounts, 0, false);
    // Either outcome is accepted as long as the call returns and is not reported busy.
    EXPECT_NE(out.result, SettleResult::kBusy);
    EXPECT_TRUE(std::filesystem::is_fifo(env.path(fifo))) << "left as it is";
    // A lock taken after the settlement is not busy, which shows that the settlement gave its
    // locks back, even on this path.
    const SettlementLock lock;
    EXPECT_FALSE(lock.busy()) << "and both locks were given back";
  }
}

TEST_F(SettleTest, OneSettlementAtATime) {
  setToday(2004, 1, 21);
  balance("alice[16300]", std::string("\"canphone\"=") + kOn + "\n");
  // Holding the named mutex the settlement uses stands for another process already settling.
  auto held = platform::CreateMutexA("TarrivoSettlement");
  ASSERT_TRUE(held);
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kBusy);
  // The consent callback is empty here. A busy settlement returns before it would ask.
  EXPECT_EQ(SettlePhoneCalls(env.path("Fee"), true, {}).result, SettleResult::kBusy);
  // Releasing the mutex lets the next call take it.
  held.reset();
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kSettled);
}

TEST_F(SettleTest, NoSettlementWhenTheLockCannotBeHad) {
  setToday(2004, 1, 21);
  balance("alice[16300]", std::string("\"canphone\"=") + kOn + "\n");
  // Without its runtime directory the settlement cannot take its lock. Both entry points then
  // report busy and leave the settings untouched.
  env.blockRuntimeDirectory();
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kBusy);
  EXPECT_EQ(SettlePhoneCalls(env.path("Fee"), true, {}).result, SettleResult::kBusy);
  EXPECT_FALSE(ReadBalanceSettings("alice[16300]").done);
}

// --- Cut short at every step.

class InterruptedSettlementTest : public SettleTest {
 protected:
  // The cuts stand for a process that dies, not for a power loss: flushing
  // to the disk adds nothing here but time.
  void SetUp() override {
    SettleTest::SetUp();
    // Turning syncing off only removes waits. Renames, writes and the journal stay as they are.
    platform::setFileSyncEnabled(false);
  }
  void TearDown() override { platform::setFileSyncEnabled(true); }
  void prepare() {
    // Clears the record files and any scratch file or journal left over from the previous cut, so
    // each pass starts from the same files.
    for (const char* f : {"ThisMon.fic", "AutoGet.fic", "fee200312.fic", "~temp.~dm", "~month.~dm", "~settle.~jn"})
      std::remove(env.path(std::string("Fee/") + f).c_str());
    // The whole program key is wiped, so done flags and lastBalance from the previous pass are
    // gone.
    platform::RegDeleteKeyA(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo");
    env.importRegistry(std::string("REGEDIT4\n\n") +
                       "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\balance]\n\"canphone\"=" + kOn +
                       "\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\bob[16301]\\balance]\n\"canphone\"=" +
                       kOn + "\n\"chkincld\"=" + kOff +
                       "\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\local]\n\"canDay\"=" + kOn + "\n");
    // Six open records: the two accounts, one unknown account, and later records on the 25th and
    // 26th.
    ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"),
                             {rec(2004, 1, 2, 0.10, "alice[16300]"), rec(2004, 1, 3, 0.11, "bob[16301]"),
                              rec(2004, 1, 4, 0.12, "gone[1]"), rec(2004, 1, 25, 0.13, "alice[16300]"),
                              rec(2004, 1, 5, 0.14, "bob[16301]"), rec(2004, 1, 26, 0.15, "bob[16301]")}));
    // AutoGet.fic holds two telephone calls, on the 6th and the 27th, and one record with an empty
    // name on the 7th.
    ASSERT_TRUE(WriteFeeFile(env.path("Fee/AutoGet.fic"),
                             {rec(2004, 1, 6, 0.16, "02087654321", kLinePhoneCall), rec(2004, 1, 7, 0.17, ""),
                              rec(2004, 1, 27, 0.18, "8765", kLinePhoneCall)}));
    // The month file starts with one record, so there are 6 + 3 + 1 = 10 distinct records in all.
    ASSERT_TRUE(WriteFeeFile(env.path("Fee/fee200312.fic"), {rec(2003, 12, 20, 0.19, "alice[16300]")}));
  }

  // What the monitor does at start-up. False when a hook stopped it.
  bool settleAll(const SettleHooks* hooks) {
    // Settles each account in list order, then the telephone calls with consent always given. It
    // stops at the first interrupted call, as a killed process would.
    for (int i = 0; i < static_cast<int>(kAccounts.size()); ++i)
      if (SettleAccount(env.path("Fee"), kAccounts, i, false, hooks).result == SettleResult::kInterrupted) return false;
    return SettlePhoneCalls(
               env.path("Fee"), false, [] { return true; }, hooks)
               .result != SettleResult::kInterrupted;
  }

  // Compares raw bytes, so the order of records, their fields and their sizes must all match.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const char* f : {"ThisMon.fic", "AutoGet.fic", "fee200312.fic"})
      files[f] = env.readFile(std::string("Fee/") + f);
    return files;
  }

  // Every stored connection is in exactly one place, or, settled without its
  // phone charge, once as its telephone part and once as its network part.
  void expectNothingLostOrDoubled(int cut) {
    // Keyed by (startDate, dialTime). The value lists each file where the record appears, with its
    // line speed, which tells split parts apart.
    std::map<std::pair<double, double>, std::vector<std::pair<std::string, std::int32_t>>> seen;
    for (const char* f : {"ThisMon.fic", "AutoGet.fic", "fee200312.fic"})
      for (const TFeeRecord& r : records(env, f)) seen[{r.startDate, r.dialTime}].push_back({f, r.lineSpeed});
    // Ten distinct records, as prepare writes them. A lost record lowers the count.
    EXPECT_EQ(seen.size(), 10u) << "cut at step " << cut;
    for (const auto& [key, places] : seen) {
      if (places.size() == 1) continue;
      // Two places are allowed only for a split connection, and more than two always means
      // doubling.
      ASSERT_EQ(places.size(), 2u) << "cut at step " << cut << ": a record is doubled";
      std::vector<std::int32_t> speeds{places[0].second, places[1].second};
      std::sort(speeds.begin(), speeds.end());
      // The two copies must be exactly one network part and one telephone part.
      EXPECT_EQ(speeds, (std::vector<std::int32_t>{kLineSettledNet, kLinePhoneCall})) << "cut at step " << cut;
      for (const auto& [file, speed] : places) {
        // A network part exists only as settled, so it may appear only in the month file.
        if (speed == kLineSettledNet) {
          EXPECT_EQ(file, "fee200312.fic") << "cut at step " << cut;
        }
      }
    }
  }
};

TEST_F(InterruptedSettlementTest, CutAtEveryStepLosesAndDoublesNothing) {
  setToday(2004, 1, 21);
  prepare();
  std::vector<std::string> steps;
  SettleHooks count;
  // A first uninterrupted run records every step's name and count, and each cut is labelled with
  // these names.
  count.beforeStep = [&](std::string_view step) {
    steps.emplace_back(step);
    return true;
  };
  ASSERT_TRUE(settleAll(&count));
  const auto reference = snapshot();
  // The run must pass through more than 20 step boundaries, so the cuts fall at many different
  // points.
  ASSERT_GT(steps.size(), 20u);
  EXPECT_NE(reference.at("fee200312.fic"), "");
  expectNothingLostOrDoubled(0);

  for (int cut = 1; cut <= static_cast<int>(steps.size()); ++cut) {
    prepare();
    int n = 0;
    SettleHooks crash;
    // The hook returns false at the cut-th call, so the settlement stops before that step. With
    // cut 3, calls 1 and 2 go on and the third stops.
    crash.beforeStep = [&](std::string_view) { return ++n != cut; };
    EXPECT_FALSE(settleAll(&crash)) << "cut at step " << cut << " (" << steps[cut - 1] << ")";

    // The next start first completes or rolls back what was cut short.
    ASSERT_TRUE(RecoverSettlement(env.path("Fee")));
    EXPECT_FALSE(env.exists("Fee/~temp.~dm"));
    EXPECT_FALSE(env.exists("Fee/~month.~dm"));
    EXPECT_FALSE(env.exists("Fee/~settle.~jn"));
    expectNothingLostOrDoubled(cut);

    // ...and then settles what is still due: the same result as without the cut.
    ASSERT_TRUE(settleAll(nullptr));
    // A full run after recovery must give the same bytes as the run without a cut, so recovery
    // neither settles twice nor leaves anything out.
    EXPECT_EQ(snapshot(), reference) << "cut at step " << cut << " (" << steps[cut - 1] << ")";
  }
}

// --- Met by another program while it settles.

TEST_F(InterruptedSettlementTest, AStartUpMeetingASettlementAtAnyStepLeavesItAlone) {
  setToday(2004, 1, 21);
  prepare();
  int steps = 0;
  SettleHooks count;
  count.beforeStep = [&](std::string_view) { return ++steps, true; };
  ASSERT_TRUE(settleAll(&count));
  const auto reference = snapshot();

  // Each pass holds the running settlement before a different step, while the other start-up runs
  // against it.
  for (int stop = 1; stop <= steps; ++stop) {
    prepare();
    // Only the settlement thread writes the results. They are read after finish() has joined that
    // thread.
    std::vector<SettleResult> results;
    testing::PausedSettlement running(
        [stop](std::string_view, int n) { return n == stop; },
        [&](const SettleHooks* hooks) {
          for (int i = 0; i < static_cast<int>(kAccounts.size()); ++i)
            results.push_back(SettleAccount(env.path("Fee"), kAccounts, i, false, hooks).result);
          results.push_back(SettlePhoneCalls(
                                env.path("Fee"), false, [] { return true; }, hooks)
                                .result);
        });
    ASSERT_TRUE(running.waitStopped()) << stop;
    const std::string at = "stopped before step " + std::to_string(stop) + " (" + running.step() + ")";
    // Another program starts meanwhile and runs its start-up settlement.
    EXPECT_FALSE(RecoverSettlement(env.path("Fee"))) << at;
    for (int i = 0; i < static_cast<int>(kAccounts.size()); ++i)
      EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, i, false).result, SettleResult::kBusy) << at;
    EXPECT_EQ(SettlePhoneCalls(env.path("Fee"), false, [] { return true; }).result, SettleResult::kBusy) << at;
    // Lets the held settlement go on and waits for it. Its results and files must then match an
    // undisturbed run.
    running.finish();

    // The other start-up's busy calls must not have left the held run interrupted or failed.
    for (SettleResult r : results) EXPECT_TRUE(r == SettleResult::kSettled || r == SettleResult::kNotDue) << at;
    EXPECT_TRUE(snapshot() == reference) << at;
    expectNothingLostOrDoubled(stop);
    EXPECT_FALSE(env.exists("Fee/~temp.~dm")) << at;
    EXPECT_FALSE(env.exists("Fee/~month.~dm")) << at;
    EXPECT_FALSE(env.exists("Fee/~settle.~jn")) << at;
  }
}

// Alice's period on 2004-01-21: one record to settle, one that stays open,
// and one the monitor stores while a settlement runs.
class AliceSettleTest : public SettleTest {
 protected:
  // Resets only this account's key, so the account is due again with two records open.
  void prepare() {
    setToday(2004, 1, 21);
    platform::RegDeleteKeyA(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\alice[16300]");
    balance("alice[16300]", std::string("\"canphone\"=") + kOn + "\n");
    ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), {settled, open}));
  }
  const TFeeRecord settled = rec(2004, 1, 2, 0.1, "alice[16300]");
  const TFeeRecord open = rec(2004, 1, 25, 0.1, "alice[16300]");
  // The 22nd lies after the cut on the 21st, so this record stays open when it arrives during a
  // settlement.
  const TFeeRecord late = rec(2004, 1, 22, 0.9, "alice[16300]");
};

TEST_F(AliceSettleTest, ARecordAppendedWhileTheRecordFileIsReplacedGoesIntoTheNewFile) {
  prepare();
  SettleResult result = SettleResult::kNotDue;
  // Stops the settlement just before it renames its replacement over the open file.
  testing::PausedSettlement running(
      [](std::string_view step, int) { return step == "rename record file"; },
      [&](const SettleHooks* hooks) { result = SettleAccount(env.path("Fee"), kAccounts, 0, false, hooks).result; });
  ASSERT_TRUE(running.waitStopped());
  // The monitor's record writer stores a connection while the disk is slow.
  auto appended = std::async(std::launch::async, [&] { return AppendFeeRecord(env.path("Fee/ThisMon.fic"), late); });
  // A timeout after 200 ms shows that the append is held back while the record file is being
  // replaced.
  EXPECT_EQ(appended.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "the append waits until the record file is replaced";
  running.finish();
  // get() waits for the append, which lands in the replacement file after the settlement ends.
  EXPECT_EQ(appended.get(), AppendResult::kAppended);
  EXPECT_EQ(result, SettleResult::kSettled);
  EXPECT_EQ(records(env, "ThisMon.fic"), (std::vector<TFeeRecord>{open, late}));
  EXPECT_EQ(records(env, "fee200312.fic"), std::vector<TFeeRecord>{settled});
}

TEST_F(AliceSettleTest, ALostReplacementOfTheRecordFileUndoesTheSettlementInsteadOfReportingIt) {
  // Runs the lost replacement twice, once without and once with a record appended in the meantime.
  for (bool appended : {false, true}) {
    SCOPED_TRACE(appended ? "a record appended meanwhile" : "nothing appended");
    prepare();
    const TFeeRecord earlier = rec(2003, 12, 20, 0.2, "alice[16300]");
    ASSERT_TRUE(WriteFeeFile(env.path("Fee/fee200312.fic"), {earlier}));
    SettleHooks hooks;
    hooks.beforeStep = [&](std::string_view step) {
      if (step == "replace record file") {
        // Deleting the scratch file just before the step that installs it makes the replacement
        // impossible.
        std::remove(env.path("Fee/~temp.~dm").c_str());  // the replacement vanishes
        if (appended) AppendFeeRecord(env.path("Fee/ThisMon.fic"), late);
      }
      return true;
    };
    // The settlement reports failure instead of success. The month file is cut back to its earlier
    // record, and the open file keeps every record, including the late one.
    EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false, &hooks).result, SettleResult::kFailed);
    std::vector<TFeeRecord> expectOpen{settled, open};
    if (appended) expectOpen.push_back(late);
    EXPECT_EQ(records(env, "ThisMon.fic"), expectOpen);
    EXPECT_EQ(records(env, "fee200312.fic"), std::vector<TFeeRecord>{earlier});
    EXPECT_FALSE(ReadBalanceSettings("alice[16300]").done);
    EXPECT_FALSE(env.exists("Fee/~settle.~jn"));

    // Tried again at the next start.
    EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false).result, SettleResult::kSettled);
    // The first expected entry is the settled record, which the retry moves into the month file.
    expectOpen.erase(expectOpen.begin());
    EXPECT_EQ(records(env, "ThisMon.fic"), expectOpen);
    EXPECT_EQ(records(env, "fee200312.fic"), (std::vector<TFeeRecord>{earlier, settled}));
  }
}

TEST_F(AliceSettleTest, RecordsCarriedOverBeforeACrashAreCarriedOverOnce) {
  prepare();
  SettleHooks hooks;
  hooks.beforeStep = [&](std::string_view step) {
    // The late record is appended just before the replacement, so it is carried over into the
    // scratch file.
    if (step == "replace record file") AppendFeeRecord(env.path("Fee/ThisMon.fic"), late);
    return step != "rename record file";  // the record is carried over into the scratch file, then the crash
  };
  EXPECT_EQ(SettleAccount(env.path("Fee"), kAccounts, 0, false, &hooks).result, SettleResult::kInterrupted);
  // Recovery finishes the cut settlement. The late record appears once in the open file, and the
  // settled record appears once in the month file.
  ASSERT_TRUE(RecoverSettlement(env.path("Fee")));
  EXPECT_EQ(records(env, "ThisMon.fic"), (std::vector<TFeeRecord>{open, late}));
  EXPECT_EQ(records(env, "fee200312.fic"), std::vector<TFeeRecord>{settled});
}

TEST_F(TarrivoTest, CarryOverReadsTimeAndAmount) {
  struct Case {
    const char* pastTime;  // nullptr: absent
    const char* pastFee;
    long long seconds;
    long double amount;
  };
  // "01:02:03" gives 3600 + 120 + 3 = 3723 seconds. A leading "- " makes the time negative, hours
  // above 23 are kept (100 h is 360000 s), and a leading space before an amount is accepted.
  // Unreadable or absent values give 0.
  const Case cases[] = {
      {"01:02:03", "12.50", 3723, 12.5L}, {"- 00:10:00", "-3.20", -600, -3.2L}, {"junk", "abc", 0, 0},
      {nullptr, nullptr, 0, 0},           {"100:00:00", " 0.50", 360000, 0.5L},
  };
  for (const Case& c : cases) {
    // Deleting the key keeps the previous case's texts from being read.
    platform::RegDeleteKeyA(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\alice[16300]");
    RegKey key = RegKey::root("alice[16300]", true);
    // These values lie directly under the account's key, not under its Balance key.
    if (c.pastTime) key.setText("pastTime", c.pastTime);
    if (c.pastFee) key.setText("pastFee", c.pastFee);
    // Starting both outputs at −1 shows that absent or unreadable values are written as 0, not
    // left as they were.
    long long seconds = -1;
    long double amount = -1;
    ReadCarryOver("alice[16300]", &seconds, &amount);
    EXPECT_EQ(seconds, c.seconds) << (c.pastTime ? c.pastTime : "absent");
    // The amount is compared within 1e-9 after conversion to double, since parsing text such as
    // 12.50 need not give an exact long double.
    EXPECT_NEAR(static_cast<double>(amount), static_cast<double>(c.amount), 1e-9) << (c.pastFee ? c.pastFee : "");
  }
}

}  // namespace
}  // namespace tarrivo::core
