// The figures of a running connection never go back and end where the
// written record is priced: through the first three minutes of a
// first-period rate and past the end of a monthly package, on the simulated
// line. What the package's status style shows as used and left adds up to
// the package.
#include "core/pricing/pricewalk.h"
#include "core/text/pub.h"
#include "monitor/meter/displaytexts.h"
#include "tests/monitor/meter_fixture.h"

namespace tarrivo::monitor::testing {
namespace {

// 3.00 an hour by minutes, 0.40 for the first three minutes, a 2-hour
// package of 10.00 counted by minutes; a free phone line.
constexpr const char* kPackageTariff = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"chkfreephone"=hex:ff,ff,ff,ff

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
"Menet"="3.00"
"enCounter"="60"
"cbihour"=dword:00000001
"chkFirstnet"=hex:ff,ff,ff,ff
"Mefirstnet"="0.40"
"ChHoliday"=hex:00,00,00,00
"chknetover"=hex:00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Month]
"chkmonth"=hex:ff,ff,ff,ff
"chkMonthPack1"=hex:ff,ff,ff,ff
"meHour"="2"
"meMonth"="10"
"Month_calc_Sec"=hex:00,00,00,00
)";

long long cents(long double fee) { return std::llround(static_cast<double>(fee) * 100); }

TEST_F(MeterTest, LiveFeeNeverGoesBackAndEndsAtTheRecordsPrice) {
  env.importRegistry(kPackageTariff);
  // 1 h 55 min used earlier this period, 1 h 52 min of it counted by the
  // package (the first three minutes are the first-period rate's): it runs
  // out after the next connection's first eleven minutes.
  core::TFeeRecord earlier;
  earlier.startDate = earlier.endDate = core::EncodeDate(2024, 3, 5);
  earlier.dialTime = earlier.onlineTime = core::EncodeTime(9, 0, 0);
  earlier.hangupTime = earlier.offlineTime = core::EncodeTime(10, 55, 0);
  earlier.phoneDuration = "01:55:00";
  earlier.accountName = kAccount;
  earlier.lineSpeed = 56000;
  earlier.connected = 1;
  ASSERT_TRUE(core::AppendFeeRecords(env.path("Fee/ThisMon.fic"), {earlier}));
  makeMeter();
  meter->EditDisplay().Options.DispMsgStat = 5;
  meter->StartReadTotals();
  settle();
  ASSERT_GT(meter->Accounts().Suite.monthFee, 0) << "the earlier connection is read";

  const platform::HRASCONN h = ras.addConnection("Sim");
  long double shown = 0, month = 0;
  bool sawFirstMinutes = false, sawPackageEnd = false;
  const long long packageSeconds = 2 * 3600;
  for (int second = 1; second <= 12 * 60 + 20; ++second) {
    ras.addTraffic(h, 1500, 300);
    tick();
    ASSERT_TRUE(meter->Connection().NetConnected);
    const long double fee = meter->Record().PhoneFee + meter->Record().NetFee;
    const long double monthNow = core::StrToFloatDef(meter->Display().Texts.MonthFeeText, 0);
    ASSERT_GE(cents(fee), cents(shown)) << "the connection's fee went back at second " << second;
    ASSERT_GE(cents(monthNow), cents(month)) << "the month's fee went back at second " << second;
    shown = fee;
    month = monthNow;
    const long long used = core::HMSTextToSeconds(meter->Display().Texts.PackageUsedText);
    const std::string left = meter->Display().Texts.PackageLeftText;
    const long long leftSeconds =
        left.rfind('-', 0) == 0 ? -core::HMSTextToSeconds(left.substr(1)) : core::HMSTextToSeconds(left);
    ASSERT_EQ(used + leftSeconds, packageSeconds) << "second " << second << ": " << meter->Display().Texts.StatusLine;
    EXPECT_NE(meter->Display().Texts.StatusLine.find(meter->Display().Texts.PackageUsedText), std::string::npos);
    sawFirstMinutes = sawFirstMinutes || second == 180;
    sawPackageEnd = sawPackageEnd || leftSeconds < 0;
  }
  EXPECT_TRUE(sawFirstMinutes);
  EXPECT_TRUE(sawPackageEnd) << "the package ran out during the connection";

  ras.dropConnection(h);
  tick();
  EXPECT_GE(cents(core::StrToFloatDef(meter->Display().Texts.MonthFeeText, 0)), cents(month))
      << "while the record is written and read back the month keeps the connection";
  settle();
  tick();
  EXPECT_GE(cents(core::StrToFloatDef(meter->Display().Texts.MonthFeeText, 0)), cents(month));
  // The written record, priced as every view prices it.
  std::vector<core::PricedRecord> priced;
  core::PriceWalkInput input;
  input.files = {env.path("Fee/ThisMon.fic")};
  input.accountNames = meter->Accounts().AccountNames;
  input.defaultAccount = kAccount;
  input.today = core::DateOf(now());
  core::TAccountList table;
  core::PriceRecordFiles(input, table, [&](const core::PricedRecord& p) { priced.push_back(p); });
  ASSERT_EQ(priced.size(), 2u);
  EXPECT_EQ(cents(priced[1].item.totalFee), cents(shown)) << "the last fee shown is the record's";
  EXPECT_GE(cents(meter->Accounts().Suite.monthFee), cents(month)) << "nor does the month's fee go back after it";
}

}  // namespace
}  // namespace tarrivo::monitor::testing
