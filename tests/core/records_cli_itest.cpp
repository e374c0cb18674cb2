// End to end: the console companion's records, price, settle and modemlog
// commands on a program directory of their own.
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
using testing::table;
using testing::tarrivo;
using testing::TarrivoTest;

// With --totals, the whole open period gives a header, five record rows and a total row, seven in
// all. AutoGet.fic's call comes first, then ThisMon.fic's records in file order.
TEST_F(TarrivoTest, PriceCommandPricesTheOpenPeriod) {
  env.importRegistry(testing::kPricingRegistry);
  testing::writePricingPeriod(env);
  const CommandRun run = tarrivo({"price", "--totals"});
  ASSERT_EQ(run.rc, 0) << run.out;
  const auto rows = table(run.out);
  ASSERT_EQ(rows.size(), 7u) << run.out;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"start_date", "dial_time", "account", "speed_field", "phone_minutes",
                                               "phone_units", "phone_fee", "net_seconds", "net_fee", "total_fee",
                                               "phone_mark", "net_mark", "note"}));
  // AutoGet.fic first: the local call 20:55:00-21:05:30.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2004-03-02", "20:55:00", "88001234", "-999", "12", "4", "0.5400", "0",
                                               "0.0000", "0.5400", "2", "1", "Local Phone"}));
  // The 61 min 10 s connection.
  ASSERT_EQ(rows[2].size(), 13u);
  EXPECT_EQ(rows[2][0], "2004-03-01");
  EXPECT_EQ(rows[2][2], "alice[16300]");
  EXPECT_EQ(rows[2][3], "48000");
  // The account's chkfreephone flag makes the phone part of the connection cost nothing.
  EXPECT_EQ(rows[2][6], "0.0000") << "free phone";
  // The 61 min 10 s connection is counted in whole minutes, 62 of them, which is 3720 seconds. 62
  // minutes at 3.00 per hour gives 3.10.
  EXPECT_EQ(rows[2][7], "3720");
  EXPECT_EQ(rows[2][8], "3.1000");
  EXPECT_EQ(rows[2][9], "3.1000");
  // The record with a negative hang-up time is priced at zero and marked as skipped rather than
  // dropped from the table.
  EXPECT_EQ(rows[3][9], "0.0000");
  EXPECT_EQ(rows[3][12], "skipped: negative date or time");
  // The damaged record keeps its row, with error! in place of the account.
  EXPECT_EQ(rows[4][2], "error!");
  EXPECT_EQ(rows[4][12], "unreadable");
  // The 30 minute connection of today, at 3.00 per hour, gives 1.50.
  EXPECT_EQ(rows[5][9], "1.5000");
  // The total is 0.54 + 3.10 + 1.50 = 5.14; the skipped and unreadable rows add nothing. The
  // call's 0.54 equals two 3-minute units at 0.18 plus two at half price, 0.09.
  EXPECT_EQ(rows[6], (std::vector<std::string>{"total", "5.1400"}));

  // Named files only.
  const CommandRun one = tarrivo({"price", "--totals", env.path("Fee/ThisMon.fic")});
  ASSERT_EQ(one.rc, 0);
  const auto oneRows = table(one.out);
  ASSERT_EQ(oneRows.size(), 6u);
  // ThisMon.fic alone gives its four records between header and total, six rows. The total loses
  // the call's 0.54 and becomes 4.60.
  EXPECT_EQ(oneRows.back(), (std::vector<std::string>{"total", "4.6000"}));
  // A named file that does not exist makes the command fail with exit code 1.
  EXPECT_EQ(tarrivo({"price", env.path("Fee/missing.fic")}).rc, 1);
}

// The folder and both files are renamed to other letter cases, and the price output must not
// change. Finding Fee, ThisMon.fic and AutoGet.fic therefore may not depend on case.
TEST_F(TarrivoTest, PriceCommandFindsARecordFolderCopiedFromACaseBlindFileSystem) {
  env.importRegistry(testing::kPricingRegistry);
  testing::writePricingPeriod(env);
  const CommandRun usual = tarrivo({"price"});
  ASSERT_EQ(usual.rc, 0) << usual.out;
  // The same folder as a copy from a case-blind file system spells it.
  std::filesystem::rename(env.path("Fee/ThisMon.fic"), env.path("Fee/thismon.fic"));
  std::filesystem::rename(env.path("Fee/AutoGet.fic"), env.path("Fee/AUTOGET.FIC"));
  // The files are renamed first, while their paths still use the folder's usual spelling.
  std::filesystem::rename(env.path("Fee"), env.path("fee"));
  const CommandRun copied = tarrivo({"price"});
  ASSERT_EQ(copied.rc, 0) << copied.out;
  EXPECT_EQ(copied.out, usual.out);
  EXPECT_EQ(table(copied.out).size(), 6u) << copied.out;  // the header and five records
}

// Each record row holds 16 columns, with the file path and the record's index first. An unreadable
// record keeps only the path, the index and the word unreadable.
TEST_F(TarrivoTest, RecordsCommandListsEveryFieldAndMarksUnreadableRecords) {
  testing::writePricingPeriod(env);
  const CommandRun run = tarrivo({"records", env.path("Fee/ThisMon.fic"), env.path("Fee/AutoGet.fic")});
  ASSERT_EQ(run.rc, 0);
  const auto rows = table(run.out);
  // The header, ThisMon.fic's four records and AutoGet.fic's single call.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].size(), 16u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{env.path("Fee/ThisMon.fic"), "0", "2004-03-01", "10:00:00", "10:00:00",
                                               "2004-03-01", "11:01:10", "11:01:10", "1", "01:01:10", "alice[16300]",
                                               "3000000", "500000", "48000", "202.96.134.133", "61.140.12.7"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{env.path("Fee/ThisMon.fic"), "2", "unreadable"}));
  EXPECT_EQ(rows[5][10], "88001234");
  EXPECT_EQ(rows[5][13], "-1000");
  EXPECT_EQ(tarrivo({"records", env.path("Fee/none.fic")}).rc, 1);
  // records without a file is a usage error.
  EXPECT_EQ(tarrivo({"records"}).rc, 2);
}

// Without --force the calls are reported as not due. With --force, AutoGet.fic's single call moves
// into the month file named after today and AutoGet.fic is left empty.
TEST_F(TarrivoTest, SettleCommandMovesTheTelephoneCallsWhenForced) {
  testing::writePricingPeriod(env);
  const CommandRun notDue = tarrivo({"settle"});
  EXPECT_EQ(notDue.rc, 0);
  EXPECT_NE(notDue.out.find("telephone calls: not due"), std::string::npos) << notDue.out;
  const CommandRun forced = tarrivo({"settle", "--force"});
  EXPECT_EQ(forced.rc, 0) << forced.out;
  EXPECT_NE(forced.out.find("telephone calls: settled 1 record(s) into " + MonthFileName(Today())), std::string::npos)
      << forced.out;
  EXPECT_EQ(FeeRecordCount(env.path("Fee/AutoGet.fic")), 0u);
  // Without a phone book or PPPoE client the machine's one account is the LAN
  // client's, as the monitor lists it; forced, it settles the connections of
  // accounts no longer listed (alice's three readable records) as well. The
  // unreadable record stays.
  EXPECT_NE(forced.out.find("settled 3 record(s) into " + MonthFileName(Today())), std::string::npos) << forced.out;
  // The month file ends up with the one call and alice's three connections.
  EXPECT_EQ(FeeRecordCount(env.path(std::string("Fee/") + MonthFileName(Today()))), 4u);
  EXPECT_EQ(FeeRecordCount(env.path("Fee/ThisMon.fic")), 1u);
  // An unknown option is a usage error.
  EXPECT_EQ(tarrivo({"settle", "--now"}).rc, 2);
}

// The modem log holds one dialled call, from the CONNECT line to the hang-up. The LoggingPath
// value under the modem class key points the import at this log. After the import the log file is
// gone and the call sits in AutoGet.fic with the log's byte counts.
TEST_F(TarrivoTest, ModemLogImportCommandStoresTheLoggedCalls) {
  env.writeFile("logs/ModemLog_A.txt", R"(01-15-2004 10:00:01.000 - Send: ATDT#####<cr>
01-15-2004 10:00:20.000 - Recv: <cr><lf>CONNECT 33600<cr><lf>
01-15-2004 10:30:00.000 - Hardware hangup by lowering DTR.
01-15-2004 10:30:01.000 - Send: ATH<cr>
01-15-2004 10:30:01.000 - Reads : 500 bytes
01-15-2004 10:30:01.000 - Writes: 300 bytes
01-15-2004 10:30:01.100 - Modem closed.
)");
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"LOGdeleted\"=hex:ff,ff,ff,ff\n\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Class\\"
      "{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0000]\n\"LoggingPath\"=\"" +
      env.path("logs/ModemLog_A.txt") + "\"\n");
  const CommandRun run = tarrivo({"modemlog", "import"});
  EXPECT_EQ(run.rc, 0) << run.out;
  EXPECT_NE(run.out.find("logs read: 1, calls stored: 1"), std::string::npos) << run.out;
  EXPECT_FALSE(env.exists("logs/ModemLog_A.txt"));
  const auto records = ReadFeeFile(env.path("Fee/AutoGet.fic"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].record.bytesReceived, 500);
  // The duration runs from the dial at 10:00:01 to the hang-up at 10:30:00, which is 29 min 59 s.
  EXPECT_EQ(records[0].record.phoneDuration, "00:29:59");
}

}  // namespace
}  // namespace tarrivo::core
