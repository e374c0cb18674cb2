// `tarrivo forecast` on the pricing fixture: one line per account with the
// fee so far, the forecast and its range, the days of history and the end
// of the billing period; too short a history says so instead of a number.
#include <gmock/gmock.h>

#include "core/cli_run.h"
#include "core/records_fixture.h"
#include "fixtures/testenv.h"

namespace tarrivo::testing {
namespace {

using ::testing::ElementsAre;

class ForecastCliTest : public TarrivoTest {
 protected:
  void SetUp() override {
    env.importRegistry(kPricingRegistry);
    env.importRegistry(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\balance]\n"
        "\"PhoneBalance\"=dword:00000014\n");
    env.writeFile("rasphone.pbk", "[Home]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\n");
    writePricingPeriod(env);
  }
};

TEST_F(ForecastCliTest, OneLinePerAccount) {
  // Settled on the 20th: the period runs to 2004-03-19; the records begin on
  // the 1st. So far: 3.10 + 1.50 of connections, the 0.54 call (billed to
  // the default account) and 2.00 of time before metering.
  const CommandRun r = tarrivo({"forecast", "--at", "2004-03-16T00:00"});
  ASSERT_EQ(r.rc, 0) << r.out;
  const auto t = table(r.out);
  ASSERT_EQ(t.size(), 2u) << r.out;
  EXPECT_THAT(t[0], ElementsAre("account", "fee_so_far", "forecast", "low", "high", "history_days", "period_end"));
  ASSERT_EQ(t[1].size(), 7u) << r.out;
  EXPECT_EQ(t[1][0], "alice[16300]");
  EXPECT_EQ(t[1][1], "7.14");
  EXPECT_EQ(t[1][5], "15");
  EXPECT_EQ(t[1][6], "2004-03-19");
  const double forecast = std::stod(t[1][2]), low = std::stod(t[1][3]), high = std::stod(t[1][4]);
  EXPECT_GT(forecast, 7.14);
  EXPECT_LE(low, forecast);
  EXPECT_GE(high, forecast);

  // Earlier, with two days of history: no number. The fee so far is the
  // open period's records, as the monitor's month totals count them.
  const CommandRun early = tarrivo({"forecast", "--at", "2004-03-03T12:00", "alice[16300]"});
  ASSERT_EQ(early.rc, 0) << early.out;
  const auto e = table(early.out);
  ASSERT_EQ(e.size(), 2u) << early.out;
  EXPECT_THAT(e[1], ElementsAre("alice[16300]", "7.14", "not enough history", "-", "-", "2", "2004-03-19"));

  EXPECT_EQ(tarrivo({"forecast", "nobody[1]"}).rc, 1);
  EXPECT_EQ(tarrivo({"forecast", "--at", "yesterday"}).rc, 2);
}

}  // namespace
}  // namespace tarrivo::testing
