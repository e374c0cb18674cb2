// The pricing walk over the record files of the open period.
#include "core/pricing/pricewalk.h"

#include <atomic>

#include "core/pricing/phonefee.h"
#include "core/records/feefile.h"
#include "core/records_fixture.h"
#include "fixtures/testenv.h"
#include "platform/clock.h"

namespace tarrivo::core {
namespace {

using testing::TarrivoTest;

// SetUp imports the pricing registry, writes the period's record files, and prepares a single
// known account, so every test starts from the same five records.
class PriceWalkTest : public TarrivoTest {
 protected:
  void SetUp() override {
    env.importRegistry(testing::kPricingRegistry);
    testing::writePricingPeriod(env);
    // The returned file order sets the order in which records are walked and the file index each
    // priced record reports.
    input.files = OpenPeriodFiles(env.path("Fee"));
    input.accountNames = {"alice[16300]"};
    input.defaultAccount = GetDefaultAccount();
    input.today = testing::pricingToday();
    LoadSpecialLists(input.holidays, input.specials, "月", "日");
    accounts.count = 1;
    accounts.slot[0].accountName = "alice[16300]";
  }
  PriceWalkInput input;
  TAccountList accounts;
};

TEST_F(PriceWalkTest, PricesThePeriodInFileOrderWithTheWorkedExamples) {
  std::vector<PricedRecord> seen;
  // The callback receives every record in order, including skipped and unreadable ones.
  const PriceWalkTotals t = PriceRecordFiles(input, accounts, [&](const PricedRecord& p) { seen.push_back(p); });
  ASSERT_EQ(seen.size(), 5u);

  // AutoGet.fic first: the local call of 10 min 30 s, 5 min 30 s of it discounted.
  EXPECT_EQ(seen[0].file, 0u);
  EXPECT_EQ(seen[0].item.lineSpeed, kLineLocal);
  EXPECT_NEAR(static_cast<double>(seen[0].item.totalFee), 0.54, 1e-12);
  EXPECT_EQ(seen[0].item.note, "Local Phone");
  EXPECT_EQ(seen[0].item.phoneMark, kPhoneMarkDiscount);

  // The 61 min 10 s connection: 62 minutes at 3.00 per hour.
  EXPECT_EQ(seen[1].file, 1u);
  // 61 min 10 s is billed as 62 whole minutes, which is 3720 seconds.
  EXPECT_EQ(seen[1].item.netSeconds, 3720);
  EXPECT_NEAR(static_cast<double>(seen[1].item.netFee), 3.10, 1e-12);
  EXPECT_NEAR(static_cast<double>(seen[1].item.totalFee), 3.10, 1e-12);

  EXPECT_TRUE(seen[2].skipped);
  EXPECT_EQ(seen[2].item.totalFee, 0);
  EXPECT_FALSE(seen[3].readable);
  EXPECT_EQ(seen[3].item.accountName, "error!") << "an unreadable record is shown as the error record";
  EXPECT_EQ(seen[3].item.totalFee, 0);
  EXPECT_EQ(seen[3].index, 2u) << "and does not stop the file";
  EXPECT_NEAR(static_cast<double>(seen[4].item.totalFee), 1.50, 1e-12);

  EXPECT_EQ(t.records, 5u);
  EXPECT_EQ(t.priced, 3u);
  EXPECT_EQ(t.unreadable, 1u);
  // Month: the three fees plus the carry-over 2.00; the online seconds of
  // the two connections (the call is no network time) plus 00:10:00.
  EXPECT_NEAR(static_cast<double>(t.monthFee), 0.54 + 3.10 + 1.50 + 2.00, 1e-9);
  // 3670 is the raw 61 min 10 s of the first connection, not its billed 3720, and 600 is the
  // carried-over ten minutes.
  EXPECT_EQ(t.monthSeconds, 3670 + 1800 + 600);
  EXPECT_EQ(t.monthBytes, 3 * 3500000) << "3 000 000 + 500 000 bytes per record, not cut to whole megabytes";
  EXPECT_NEAR(static_cast<double>(t.dayFee), 1.50, 1e-12);
  EXPECT_EQ(t.daySeconds, 1800);
  EXPECT_EQ(t.dayBytes, 3500000);
  EXPECT_EQ(t.accountDayCount[0], 1);
  EXPECT_EQ(accounts.slot[0].carrySeconds, 600);
  EXPECT_EQ(accounts.slot[0].recordCount, 3);
  // lastEnd holds a date and a time of day added together.
  EXPECT_EQ(accounts.slot[0].lastEnd, EncodeDate(2004, 3, 15) + EncodeTime(8, 30, 0));
  EXPECT_EQ(accounts.slot[0].monthNetSeconds, 3720 + 1800) << "running totals committed";
}

TEST_F(PriceWalkTest, ImplausibleDurationsAreNotPricedAndLongOnesDoNotWrapTheTotals) {
  using testing::pricingRecord;
  auto spanning = [](TFeeRecord r, TDateTime endDate) {
    r.endDate = endDate;
    r.phoneDuration = ElapsedText(r.startDate, r.dialTime, r.endDate, r.hangupTime);
    return r;
  };
  // The first two records are impossible spans, running to 9999 and ending before they start. The
  // walk marks them unreadable instead of pricing them.
  const TFeeRecord always =
      spanning(pricingRecord(1899, 12, 30, 0, 0, 0, 12, 0, 0, "alice[16300]", 48000), EncodeDate(9999, 12, 31));
  const TFeeRecord backwards =
      spanning(pricingRecord(2004, 3, 1, 12, 0, 0, 14, 24, 0, "alice[16300]", 48000), EncodeDate(2003, 3, 1));
  // Forty years each: possible to store, and together more seconds than 32 bits hold.
  const TFeeRecord forty =
      spanning(pricingRecord(2004, 3, 2, 10, 0, 0, 10, 0, 0, "alice[16300]", 48000), EncodeDate(2044, 3, 2));
  const TFeeRecord fortyMore =
      spanning(pricingRecord(2004, 3, 3, 10, 0, 0, 10, 0, 0, "alice[16300]", 48000), EncodeDate(2044, 3, 3));
  ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), {always, backwards, forty, fortyMore}));
  // Forty years is 14610 days (40 × 365 plus 10 leap days) of 86400 seconds.
  const long long fortyYears = 14610LL * 86400;

  std::vector<PricedRecord> seen;
  const PriceWalkTotals t = PriceRecordFiles(input, accounts, [&](const PricedRecord& p) { seen.push_back(p); });
  ASSERT_EQ(seen.size(), 9u);
  for (std::size_t i : {5u, 6u}) {
    EXPECT_FALSE(seen[i].readable) << i;
    EXPECT_EQ(seen[i].item.accountName, "error!") << i;
    EXPECT_EQ(seen[i].item.totalFee, 0) << i;
  }
  EXPECT_EQ(seen[7].item.netSeconds, fortyYears);
  EXPECT_EQ(t.unreadable, 3u);
  // Two forty-year spans exceed 32 bits, so the totals must be held wider to keep these sums.
  EXPECT_EQ(t.monthSeconds, 3670 + 1800 + 600 + 2 * fortyYears);
  EXPECT_EQ(accounts.slot[0].monthNetSeconds, 3720 + 1800 + 2 * fortyYears);
  // Far past the 60 hours of the month: both at the over-time rate of 8.00 per hour.
  EXPECT_NEAR(static_cast<double>(t.monthFee), 0.54 + 3.10 + 1.50 + 2.00 + 2 * (fortyYears / 3600) * 8.00, 1e-3);
}

TEST_F(PriceWalkTest, RunningTotalsStartFromZeroOnEveryWalk) {
  // The account list is reused, so the second walk shows whether totals are reset or doubled.
  const PriceWalkTotals first = PriceRecordFiles(input, accounts);
  const PriceWalkTotals second = PriceRecordFiles(input, accounts);
  EXPECT_EQ(first.monthFee, second.monthFee);
  EXPECT_EQ(accounts.slot[0].monthNetSeconds, 3720 + 1800);
}

TEST_F(PriceWalkTest, TheMonthlyPhoneAmountIsAddedOnce) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"chkPlimited"=hex:ff,ff,ff,ff
"mePlimited"="25.00"
)");
  // Turning off the carry-over removes the 2.00 from the month fee, leaving only the quota to add.
  input.addCarryOver = false;
  const PriceWalkTotals t = PriceRecordFiles(input, accounts);
  EXPECT_NEAR(static_cast<double>(t.monthlyQuota), 25.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(t.monthFee), 0.54 + 3.10 + 1.50 + 25.0, 1e-9);
}

TEST_F(PriceWalkTest, AlternatingAccountsEachKeepTheirOwnTariff) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"chkPlimited"=hex:ff,ff,ff,ff
"mePlimited"="25.00"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16400]\Phone]
"chkfreephone"=hex:ff,ff,ff,ff
"chkPlimited"=hex:ff,ff,ff,ff
"mePlimited"="10.00"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16400]\Internet]
"Menet"="6.00"
"enCounter"="60"
"cbihour"=dword:00000001
"chkFirstnet"=hex:00,00,00,00
"ChHoliday"=hex:00,00,00,00
"chknight"=hex:00,00,00,00
)");
  using testing::pricingRecord;
  std::string bytes;
  for (const TFeeRecord& r : {pricingRecord(2004, 3, 1, 10, 0, 0, 11, 0, 0, "alice[16300]", 48000),
                              pricingRecord(2004, 3, 1, 12, 0, 0, 13, 0, 0, "bob[16400]", 48000),
                              pricingRecord(2004, 3, 2, 10, 0, 0, 10, 30, 0, "alice[16300]", 48000),
                              pricingRecord(2004, 3, 2, 12, 0, 0, 12, 30, 0, "bob[16400]", 48000)}) {
    const FeeRecordBytes b = EncodeFeeRecord(r);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  // AutoGet.fic is emptied so the four records below are the only ones walked.
  env.writeFile("Fee/AutoGet.fic", "");
  env.writeFile("Fee/ThisMon.fic", bytes);
  input.accountNames = {"alice[16300]", "bob[16400]"};
  input.addCarryOver = false;
  accounts.count = 2;
  accounts.slot[1].accountName = "bob[16400]";

  std::vector<double> fees;
  const PriceWalkTotals t = PriceRecordFiles(
      input, accounts, [&](const PricedRecord& p) { fees.push_back(static_cast<double>(p.item.totalFee)); });
  ASSERT_EQ(fees.size(), 4u);
  // One hour for the first account at 3.00, and one hour for the second at its own 6.00.
  EXPECT_NEAR(fees[0], 3.00, 1e-12);
  EXPECT_NEAR(fees[1], 6.00, 1e-12);
  EXPECT_NEAR(fees[2], 1.50, 1e-12);
  EXPECT_NEAR(fees[3], 3.00, 1e-12);
  // Each account's two records, 1 h and 30 min, add to 5400 seconds in its own slot.
  EXPECT_EQ(accounts.slot[0].monthNetSeconds, 5400);
  EXPECT_EQ(accounts.slot[1].monthNetSeconds, 5400);
  // The monthly phone amount is that of the account read last.
  EXPECT_NEAR(static_cast<double>(t.monthlyQuota), 10.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(t.monthFee), 3.00 + 6.00 + 1.50 + 3.00 + 10.0, 1e-9);
}

TEST_F(PriceWalkTest, MissingFilesAreSkippedAndATerminateRequestStops) {
  // A file that does not exist is put first, and the walk still reaches the records after it.
  input.files.insert(input.files.begin(), env.path("Fee/none.fic"));
  std::atomic<bool> stop{false};
  input.terminate = &stop;
  int n = 0;
  const PriceWalkTotals t = PriceRecordFiles(input, accounts, [&](const PricedRecord&) {
    // The stop flag is raised during the second callback, and no callback follows it.
    if (++n == 2) stop = true;
  });
  EXPECT_TRUE(t.terminated);
  EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace tarrivo::core

namespace tarrivo::core {
namespace {

TEST_F(TarrivoTest, HolidayMarkersComeFromTheLanguageFile) {
  // With no language file, the built-in markers are used.
  HolidayMarkers none = ReadHolidayMarkers();
  EXPECT_EQ(none.month, "月");
  EXPECT_EQ(none.day, "日");
  env.writeFile("setting/language.ini", "[Now]\nlangset=Test\n");
  // Texts 58 and 59 of the Tips_Message section supply the month and day markers.
  env.writeFile("setting/Test.ln", "[Tips_Message]\n58=Mo\n59=\n");
  const HolidayMarkers m = ReadHolidayMarkers();
  EXPECT_EQ(m.month, "Mo");
  EXPECT_EQ(m.day, "日") << "an empty text keeps the built-in marker";
}

}  // namespace
}  // namespace tarrivo::core
