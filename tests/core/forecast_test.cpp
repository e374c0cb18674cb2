// The month-end forecast: a steady pattern continued to the period's end and
// priced as the tariff prices it.
#include "core/history/forecast.h"

#include <string>

#include "core/pricing/phonefee.h"
#include "core/records/feefile.h"
#include "core/records_fixture.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using testing::TarrivoTest;

constexpr const char* kAccount = "bob[16300]";

// An account settled on the 1st, no phone charge, the network priced by the
// minute; `internet` and `month` add to its Internet and Month keys.
std::string tariffRegistry(const std::string& internet, const std::string& month) {
  return std::string(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"DefaultName"="bob[16300]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16300]\balance]
"PhoneBalance"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16300]\Phone]
"chkfreephone"=hex:ff,ff,ff,ff

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16300]\Internet]
"chkFirstnet"=hex:00,00,00,00
"ChHoliday"=hex:00,00,00,00
"chknight"=hex:00,00,00,00
)") + internet +
         "\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\bob[16300]\\Month]\n" + month + "\n";
}

// 3.00 per hour, counted by minutes.
constexpr const char* kHourly = "\"Menet\"=\"3.00\"\n\"enCounter\"=\"60\"\n\"cbihour\"=dword:00000001\n";
// 15 hours for 30.00 (counted by seconds); beyond them 6.00 per hour from
// the 15th hour on.
constexpr const char* kPackage =
    "\"chkmonth\"=hex:ff,ff,ff,ff\n\"chkMonthPack1\"=hex:ff,ff,ff,ff\n\"meHour\"=\"15\"\n\"meMonth\"=\"30\"\n"
    "\"Month_calc_Sec\"=hex:ff,ff,ff,ff\n";
constexpr const char* kOverTime = "\"chknetover\"=hex:ff,ff,ff,ff\n\"Ment\"=\"15\"\n\"Men1\"=\"6.00\"\n";

class ForecastTest : public TarrivoTest {
 protected:
  // One connection a day from March 1st, starting at 20:00 and lasting
  // minutesOf(day), up to the day before `days + 1`.
  template <typename Minutes>
  void writeDays(int days, Minutes minutesOf) {
    std::string bytes;
    for (int d = 1; d <= days; ++d) {
      const int minutes = minutesOf(d);
      const FeeRecordBytes b = EncodeFeeRecord(
          testing::pricingRecord(2004, 3, d, 20, 0, 0, 20 + minutes / 60, minutes % 60, 0, kAccount, 48000));
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    env.writeFile("Fee/ThisMon.fic", bytes);
  }

  AccountForecast forecastAt(TDateTime now) {
    ForecastInput input;
    input.recordDir = env.path("Fee");
    input.accountNames = {kAccount};
    input.defaultAccount = kAccount;
    LoadSpecialLists(input.holidays, input.specials, "月", "日");
    input.now = now;
    ForecastResult r = ForecastAccounts(input);
    EXPECT_EQ(r.accounts.size(), 1u);
    return r.accounts.empty() ? AccountForecast{} : r.accounts[0];
  }
};

// March 2004 has 31 days; ten of them are history at midnight of the 11th.
const TDateTime kEleventh = EncodeDate(2004, 3, 11);

struct TariffCase {
  const char* name;
  std::string internet, month;
  int minutes;
  double soFar, forecast, packageShare, overTime;
};

class ForecastTariffTest : public ForecastTest, public ::testing::WithParamInterface<TariffCase> {};

TEST_P(ForecastTariffTest, PricesTheContinuedPatternAsTheTariffDoes) {
  const TariffCase& c = GetParam();
  env.importRegistry(tariffRegistry(c.internet, c.month));
  writeDays(10, [&](int) { return c.minutes; });
  const AccountForecast f = forecastAt(kEleventh);
  ASSERT_TRUE(f.enough);
  EXPECT_EQ(f.historyDays, 10);
  EXPECT_EQ(f.periodStart, EncodeDate(2004, 3, 1));
  EXPECT_EQ(f.periodEnd, EncodeDate(2004, 3, 31));
  EXPECT_EQ(f.syntheticRecords, 21);
  EXPECT_NEAR(static_cast<double>(f.feeSoFar), c.soFar, 0.005);
  EXPECT_NEAR(static_cast<double>(f.forecast), c.forecast, 0.01);
  EXPECT_NEAR(static_cast<double>(f.packageFee), c.packageShare, 0.005);
  EXPECT_NEAR(static_cast<double>(f.overTimeFee), c.overTime, 0.005);
  // Every day alike: no spread.
  EXPECT_NEAR(static_cast<double>(f.low), static_cast<double>(f.forecast), 1e-9);
  EXPECT_NEAR(static_cast<double>(f.high), static_cast<double>(f.forecast), 1e-9);
  // The chart's line: the real days, then the forecast's, ending on it.
  ASSERT_EQ(f.cumulative.size(), 31u);
  EXPECT_EQ(f.actualDays, 11);
  EXPECT_NEAR(static_cast<double>(f.cumulative[9]), c.soFar, 0.005);
  EXPECT_NEAR(static_cast<double>(f.cumulative.back()), static_cast<double>(f.forecast), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Tariffs, ForecastTariffTest,
    ::testing::Values(
        // 30 minutes a day at 0.05 per minute: 31 x 1.50.
        TariffCase{"PerMinute", "\"Menet\"=\"0.05\"\n\"enCounter\"=\"1\"\n\"cbihour\"=dword:00000001\n", "", 30, 15.00,
                   46.50, 0, 0},
        // An hour a day: 2.00 a day of package share up to the 15th hour,
        // 2.00 more for the 16th that runs past it, then 6.00 an hour over
        // time for the 15 days left (17th to 31st).
        TariffCase{"PackageRunsOut", std::string(kHourly) + kOverTime, kPackage, 60, 20.00, 122.00, 12.00, 90.00},
        // Capped: the package's shares up to and across its hours, nothing after.
        TariffCase{"Cap", std::string(kHourly) + kOverTime, std::string(kPackage) + "\"chkbigmonth\"=hex:ff,ff,ff,ff\n",
                   60, 20.00, 32.00, 12.00, 0}),
    [](const ::testing::TestParamInfo<TariffCase>& p) { return std::string(p.param.name); });

TEST_F(ForecastTest, TwoDaysOfHistoryGiveNoForecast) {
  env.importRegistry(tariffRegistry(kHourly, ""));
  writeDays(2, [](int) { return 60; });
  const AccountForecast f = forecastAt(EncodeDateTime(2004, 3, 3, 12, 0, 0));
  EXPECT_FALSE(f.enough);
  EXPECT_EQ(f.historyDays, 2);
  EXPECT_NEAR(static_cast<double>(f.feeSoFar), 6.00, 0.005);
  EXPECT_EQ(f.forecast, f.feeSoFar) << "no guess";
  EXPECT_TRUE(f.cumulative.empty());
  // The third complete day makes the history long enough.
  EXPECT_TRUE(forecastAt(EncodeDate(2004, 3, 4)).enough);
}

TEST_F(ForecastTest, UnevenDaysGiveARangeAroundTheForecast) {
  env.importRegistry(tariffRegistry(kHourly, ""));
  writeDays(10, [](int d) { return d % 2 ? 20 : 100; });  // an hour a day on average
  const AccountForecast f = forecastAt(kEleventh);
  ASSERT_TRUE(f.enough);
  EXPECT_LT(f.low, f.forecast);
  EXPECT_GT(f.high, f.forecast);
  EXPECT_NEAR(static_cast<double>(f.forecast), 31 * 3.00, 8.0);
  // The same inputs give the same figures.
  const AccountForecast again = forecastAt(kEleventh);
  EXPECT_EQ(again.forecast, f.forecast);
  EXPECT_EQ(again.low, f.low);
  EXPECT_EQ(again.high, f.high);
}

TEST(BillingPeriodTest, BeginsOnTheSettlementDayAndEndsTheDayBeforeTheNext) {
  struct Case {
    TDateTime today;
    int day;
    TDateTime first, last;
  };
  const Case cases[] = {
      {EncodeDate(2004, 3, 15), 20, EncodeDate(2004, 2, 20), EncodeDate(2004, 3, 19)},
      {EncodeDate(2004, 3, 20), 20, EncodeDate(2004, 3, 20), EncodeDate(2004, 4, 19)},
      {EncodeDate(2004, 12, 25), 21, EncodeDate(2004, 12, 21), EncodeDate(2005, 1, 20)},
      {EncodeDate(2005, 1, 5), 21, EncodeDate(2004, 12, 21), EncodeDate(2005, 1, 20)},
      {EncodeDate(2004, 3, 1), 0, EncodeDate(2004, 3, 1), EncodeDate(2004, 3, 31)},
      // The 31st in a shorter month is its last day.
      {EncodeDate(2004, 2, 10), 31, EncodeDate(2004, 1, 31), EncodeDate(2004, 2, 28)},
      {EncodeDate(2004, 2, 29), 31, EncodeDate(2004, 2, 29), EncodeDate(2004, 3, 30)},
  };
  for (const Case& c : cases) {
    TDateTime first = 0, last = 0;
    BillingPeriod(c.today, c.day, &first, &last);
    EXPECT_EQ(first, c.first) << c.today << " day " << c.day;
    EXPECT_EQ(last, c.last) << c.today << " day " << c.day;
  }
}

}  // namespace
}  // namespace tarrivo::core
