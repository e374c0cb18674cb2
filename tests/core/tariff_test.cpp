/*
 * Tests how account tariffs and user plans load from registry text imported into the test
 * environment, how account names resolve, how dial accounts are built from a fake phone book, and
 * how credentials are found. Each test imports REGEDIT4 text, loads with LoadAccountTariff or
 * LoadUserSetPlan, and compares fields. Many values have two defaults: one when the subkey exists
 * but the value is missing, another when the subkey itself is missing. The fixture's FakeRas
 * supplies the entries that enumeration, program filtering and credential lookup see.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "feetest_util.h"
#include "fixtures/testenv.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/ras_fake.h"

namespace tarrivo::core {
namespace {

using feetest::T;

class TariffLoadTest : public tarrivo::testing::TarrivoTest {
 protected:
  // Each call loads into a fresh object, so nothing carries over between loads. loadPlan passes
  // DefaultWeekdayNames so the Week key is read by those names.
  TAccountTariff loadTariff(std::string_view name, const std::vector<std::string>& list = {}) {
    TAccountTariff t;
    LoadAccountTariff(name, t, list);
    return t;
  }
  TUserSetPlan loadPlan(std::string_view name) {
    TUserSetPlan p;
    LoadUserSetPlan(name, p, DefaultWeekdayNames());
    return p;
  }
  // Entries added here are the phone book that the tests below expect EnumDialAccounts, the
  // program filter and GetAccountCredentials to see.
  platform::FakeRas ras;
};

// The tariff fields, their value when the value is absent (key present) and
// when the whole key is absent.
struct TariffField {
  const char* what;
  // Reads one field as long double so that flags, counts and money fit in one table.
  std::function<long double(const TAccountTariff&)> get;
  long double absent;
  long double noKey;
};

TEST_F(TariffLoadTest, DefaultsForAbsentValuesAndAbsentKeys) {
  const TariffField fields[] = {
      {"Mefirstphone", [](const TAccountTariff& t) { return t.firstPeriodRate; }, 0.2L, 0},
      {"Mephone", [](const TAccountTariff& t) { return t.phoneRate; }, 0.09L, 0},
      {"MepRate", [](const TAccountTariff& t) { return t.phonePayPercent; }, 50, 50},
      {"Meprt0", [](const TAccountTariff& t) { return t.phoneDiscountStart; }, 0, 0},
      {"Counter", [](const TAccountTariff& t) { return t.phoneUnitCount; }, 3, 3},
      {"cbphour", [](const TAccountTariff& t) { return t.phoneUnitKind; }, 1, 1},
      {"Mept1", [](const TAccountTariff& t) { return t.phoneThreshold1; }, 900, 900},
      {"Mept2", [](const TAccountTariff& t) { return t.phoneThreshold2; }, 4800, 4800},
      {"ChkFirstphone", [](const TAccountTariff& t) { return t.firstPeriodOn; }, 1, 1},
      {"CHHoliday", [](const TAccountTariff& t) { return t.phoneHoliday; }, 1, 1},
      {"TurnTimesTag", [](const TAccountTariff& t) { return t.countByCalls; }, 1, 1},
      {"chkfreephone", [](const TAccountTariff& t) { return t.freePhone; }, 0, 0},
      {"chkPlimited", [](const TAccountTariff& t) { return t.phoneQuotaOn; }, 0, 0},
      {"mePlimited", [](const TAccountTariff& t) { return t.phoneQuota; }, 0, 0},
      {"Menet", [](const TAccountTariff& t) { return t.netRate; }, 3, 3},
      {"Mefirstnet", [](const TAccountTariff& t) { return t.netFirstPeriodRate; }, 0.2L, 0.2L},
      {"Men1", [](const TAccountTariff& t) { return t.netRate2; }, 8, 8},
      {"MeNRate", [](const TAccountTariff& t) { return t.netPayPercent; }, 50, 50},
      {"enCounter", [](const TAccountTariff& t) { return t.netUnitCount; }, 60, 60},
      {"cbihour", [](const TAccountTariff& t) { return t.netUnitKind; }, 1, 1},
      {"Ment", [](const TAccountTariff& t) { return t.netThreshold; }, 3600, 3600},
      {"ChHoliday", [](const TAccountTariff& t) { return t.netHoliday; }, 1, 1},
      {"chknetover", [](const TAccountTariff& t) { return t.netOverTimeOn; }, 1, 1},
      {"chkFirstnet", [](const TAccountTariff& t) { return t.netFirstPeriodOn; }, 1, 0},
      {"chkfreeNet", [](const TAccountTariff& t) { return t.freeNet; }, 0, 0},
      {"chknight", [](const TAccountTariff& t) { return t.nightOn; }, 0, 0},
      {"MeNightYuan", [](const TAccountTariff& t) { return t.nightFee; }, 50, 50},
      {"chkmonth", [](const TAccountTariff& t) { return t.monthPackageOn; }, 0, 0},
      {"chkbigmonth", [](const TAccountTariff& t) { return t.capOn; }, 0, 0},
      {"chkmonthLow", [](const TAccountTariff& t) { return t.minimumOn; }, 0, 0},
      {"Month_calc_Sec", [](const TAccountTariff& t) { return t.countBySeconds; }, 1, 1},
      {"meMinuteLow", [](const TAccountTariff& t) { return t.minimumMinutes; }, 2475, 2475},
      {"meMonth", [](const TAccountTariff& t) { return t.packageFee[0]; }, 30, 30},
      {"meMonth1", [](const TAccountTariff& t) { return t.packageFee[1]; }, 110, 110},
      {"memonth2", [](const TAccountTariff& t) { return t.packageFee[2]; }, 200, 200},
      {"meHour2", [](const TAccountTariff& t) { return t.packageHours[2]; }, 100, 100},
      {"chkFlux", [](const TAccountTariff& t) { return t.fluxOn; }, 0, 0},
      {"meFluxbaseFee", [](const TAccountTariff& t) { return t.fluxBaseFee; }, 75, 75},
      {"meFluxbaseBytes", [](const TAccountTariff& t) { return t.fluxBaseAmount; }, 900, 900},
      {"overBytes", [](const TAccountTariff& t) { return t.fluxTierCount; }, 0, 0},
      {"AgioNetTime", [](const TAccountTariff& t) { return t.netWindows.count; }, 0, 0},
  };
  const TAccountTariff noKeys = loadTariff("alice[16300]");
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Month]
[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\MonthFlux]
[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\AgioNetTime]
)");
  const TAccountTariff absent = loadTariff("alice[16300]");
  for (const TariffField& f : fields) {
    // Fractions such as 0.2 are compared with a tolerance after both sides are cast to double.
    EXPECT_NEAR(static_cast<double>(f.get(absent)), static_cast<double>(f.absent), 1e-15) << f.what << " absent";
    EXPECT_NEAR(static_cast<double>(f.get(noKeys)), static_cast<double>(f.noKey), 1e-15) << f.what << " no key";
  }
  EXPECT_EQ(absent.accountName, "alice[16300]");
}

// With only the Phone key present, the net fields take their no-key defaults: 3, 0.2, 8, 50, 60,
// minutes, 3600 and the first-period switch off. phoneRate still comes from Phone.
TEST_F(TariffLoadTest, MissingInternetKeyGivesTheStoredNetDefaults) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"Mephone"="0.11"
)");
  const TAccountTariff t = loadTariff("alice[16300]");
  EXPECT_EQ(t.netRate, 3.0L);
  EXPECT_NEAR(static_cast<double>(t.netFirstPeriodRate), 0.2, 1e-15);
  EXPECT_EQ(t.netRate2, 8.0L);
  EXPECT_EQ(t.netPayPercent, 50);
  EXPECT_EQ(t.netUnitCount, 60);
  EXPECT_EQ(t.netUnitKind, kUnitMinutes);
  EXPECT_EQ(t.netThreshold, 3600);
  EXPECT_FALSE(t.netFirstPeriodOn);
  EXPECT_NEAR(static_cast<double>(t.phoneRate), 0.11, 1e-15);
}

// Stored discounts become pay percents (30 off pays 70, 20 off pays 80), and stored threshold
// minutes become seconds. Text that is no number falls back to the default for counts and flux
// values, but to 0 for the net rates.
TEST_F(TariffLoadTest, ConversionsOfStoredTexts) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"MepRate"="30"
"Mept1"="10"
"Counter"="x"
"Meprt0"="21:30"
"meprt1"="07:00:15"
"Mephone"=" .50"
"cbphour"=dword:00000009

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
"Menet"="abc"
"Men1"="   "
"MeNRate"="20"
"Ment"="100"
"Menight0"=""
"menight1"="25:00"
"cbihour"=dword:00000000

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\MonthFlux]
"meFluxbaseFee"=" 8 0"
"meFluxbaseBytes"="lots"
)");
  const TAccountTariff t = loadTariff("alice[16300]");
  EXPECT_EQ(t.phonePayPercent, 70);  // MepRate 30
  // Mept1 "10" is taken as minutes: 10 × 60 = 600.
  EXPECT_EQ(t.phoneThreshold1, 600);
  EXPECT_EQ(t.phoneUnitCount, 3);  // not a number: the default
  EXPECT_EQ(TimeOfDaySeconds(t.phoneDiscountStart), 21 * 3600 + 30 * 60);
  // A seconds part is kept: "07:00:15" gives 7 × 3600 + 15.
  EXPECT_EQ(TimeOfDaySeconds(t.phoneDiscountEnd), 7 * 3600 + 15);
  EXPECT_NEAR(static_cast<double>(t.phoneRate), 0.5, 1e-15);  // blanks count as zeros
  EXPECT_EQ(t.phoneUnitKind, kUnitMinutes);                   // unknown kind: the default
  EXPECT_EQ(t.netRate, 0.0L);                                 // money that is no number: 0
  EXPECT_EQ(t.netRate2, 0.0L);
  EXPECT_EQ(t.netPayPercent, 80);
  // Ment "100" becomes 100 × 60 = 6000, the same conversion as Mept1.
  EXPECT_EQ(t.netThreshold, 6000);
  EXPECT_EQ(t.nightStart, 0.0);  // empty counts as 00:00
  EXPECT_EQ(t.nightEnd, 0.0);    // no time: the default 00:00
  // A stored 0 selects hours, while cbphour's 9 was unknown and fell back to minutes.
  EXPECT_EQ(t.netUnitKind, kUnitHours);
  EXPECT_EQ(t.fluxBaseFee, 75.0L);  // not normalised: no number
  // meFluxbaseBytes "lots" keeps its default.
  EXPECT_EQ(t.fluxBaseAmount, 900);
}

// The stored pairs (100 h, 200, on), (15 h, 30, off) and (50 h, 110, on) come back sorted by hours
// as 15/30/off, 50/110/on, 100/200/on. The switches are numbered one above their hours and fee, so
// chkMonthPack1 goes with meHour and meMonth. Four 0xff bytes read as on and four zero bytes as
// off.
TEST_F(TariffLoadTest, PackagesAreOrderedByHoursKeepingFeeAndSwitch) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Month]
"meHour"="100"
"meMonth"="200"
"chkMonthPack1"=hex:ff,ff,ff,ff
"meHour1"="15"
"meMonth1"="30"
"chkMonthPack2"=hex:00,00,00,00
"meHour2"="50"
"memonth2"="110"
"chkMonthPack3"=hex:ff,ff,ff,ff
)");
  const TAccountTariff t = loadTariff("alice[16300]");
  EXPECT_EQ(t.packageHours, (std::array<std::int32_t, 3>{15, 50, 100}));
  EXPECT_EQ(t.packageFee, (std::array<long double, 3>{30, 110, 200}));
  EXPECT_EQ(t.packageOn, (std::array<bool, 3>{false, true, true}));
}

TEST_F(TariffLoadTest, DiscountWindowsKeepTheFirst21) {
  // Window i is named "HH:MM|n", giving the end time and the discount, and its data is the start
  // time. For i = 5 that is "05:05|5" = "05:00": a window from 05:00 to 05:05 paying 95 %.
  std::string reg = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\AgioNetTime]\n";
  for (int i = 0; i < 25; ++i)
    reg += "\"" + TwoDigits(i % 24) + ":" + TwoDigits(i) + "|" + std::to_string(i) + "\"=\"" + TwoDigits(i % 24) +
           ":00\"\n";
  // The phone window "07:00|50" = "21:00" runs from 21:00 to 07:00 at 50 % pay; "08:00" has no
  // discount part.
  reg += "\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\AgioPhoneTime]\n\"07:00|50\"=\"21:00\"\n";
  reg += "\"08:00\"=\"06:00\"\n";
  env.importRegistry(reg);
  const TAccountTariff t = loadTariff("alice[16300]");
  // Of the 25 stored windows, only entries 0 to 20 are kept.
  ASSERT_EQ(t.netWindows.count, 21);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(TimeOfDaySeconds(t.netWindows.start[i]), (i % 24) * 3600) << i;
    EXPECT_EQ(TimeOfDaySeconds(t.netWindows.end[i]), (i % 24) * 3600 + i * 60) << i;
    EXPECT_EQ(t.netWindows.payPercent[i], 100 - i) << i;  // the stored number is the discount
  }
  ASSERT_EQ(t.phoneWindows.count, 2);
  EXPECT_EQ(TimeOfDaySeconds(t.phoneWindows.start[0]), 21 * 3600);
  EXPECT_EQ(TimeOfDaySeconds(t.phoneWindows.end[0]), 7 * 3600);
  EXPECT_EQ(t.phoneWindows.payPercent[0], 50);
  EXPECT_EQ(t.phoneWindows.payPercent[1], 100);  // no percent: the normal price
}

TEST_F(TariffLoadTest, DiscountWindowNumberIsTheDiscountTyped) {
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\AgioNetTime]\n"
      "\"07:00|30\"=\"23:00\"\n\"08:00|00\"=\"07:00\"\n\"09:00|100\"=\"08:00\"\n\"10:00|x\"=\"09:00\"\n"
      "\"11:00|140\"=\"10:00\"\n");
  const TAccountTariff t = loadTariff("alice[16300]");
  ASSERT_EQ(t.netWindows.count, 5);
  // 30 % off pays 70 %; none off pays all; all off is free; nonsense is no discount.
  EXPECT_EQ(t.netWindows.payPercent[0], 70);
  EXPECT_EQ(t.netWindows.payPercent[1], 100);
  EXPECT_EQ(t.netWindows.payPercent[2], 0);
  EXPECT_EQ(t.netWindows.payPercent[3], 100);
  // A discount of 140 is taken as free, not as a negative pay percent.
  EXPECT_EQ(t.netWindows.payPercent[4], 0);
}

// Tier texts are "on,from,to,price", and a leading blank is allowed. overBytes 12 is cut to 10
// tiers. Tier 1 is missing and stays zero, and tier 2 is loaded even though its switch is 0.
TEST_F(TariffLoadTest, TrafficTiers) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\MonthFlux]
"chkFlux"=hex:ff,ff,ff,ff
"overBytes"=dword:0000000c
"meFlux_0"=" 1,0,100,0.5"
"meFlux_2"="0,100,200,0.3"
"meFlux_10"="1,0,1,9"
)");
  const TAccountTariff t = loadTariff("alice[16300]");
  EXPECT_TRUE(t.fluxOn);
  EXPECT_EQ(t.fluxTierCount, 10);
  EXPECT_EQ(t.fluxTierOn[0], 1.0L);
  EXPECT_EQ(t.fluxTierTo[0], 100.0L);
  EXPECT_NEAR(static_cast<double>(t.fluxTierPrice[0]), 0.5, 1e-15);
  EXPECT_EQ(t.fluxTierOn[1], 0.0L);  // unset
  EXPECT_EQ(t.fluxTierTo[1], 0.0L);
  EXPECT_EQ(t.fluxTierFrom[2], 100.0L);
  EXPECT_NEAR(static_cast<double>(t.fluxTierPrice[2]), 0.3, 1e-15);
}

// The cases show each route. An empty name takes DefaultName, and the account's own key matches
// without case. Otherwise an entry of the passed list with the same bracketed phone is used, or
// the ISP key's value for that phone. With none of these, the name stays as given and the net rate
// takes its default of 3.
TEST_F(TariffLoadTest, NameResolution) {
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"DefaultName"="alice[16300]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\ISP]
"16900"="carol[16900]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
"Menet"="1.00"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\carol[16900]\Internet]
"Menet"="2.00"
)");
  EXPECT_EQ(GetDefaultAccount(), "alice[16300]");
  struct Case {
    const char* name;
    std::vector<std::string> list;
    const char* resolved;
    long double rate;
  };
  const Case cases[] = {
      {"", {}, "alice[16300]", 1},                                  // the default account
      {"alice[16300]", {}, "alice[16300]", 1},                      // own key
      {"ALICE[16300]", {}, "ALICE[16300]", 1},                      // keys compare without case
      {"dave[16900]", {}, "carol[16900]", 2},                       // through ISP by the phone number
      {"bob[16300]", {"x[1]", "alice[16300]"}, "alice[16300]", 1},  // list entry with the same phone
      {"bob[16300]", {"bob[16300]"}, "bob[16300]", 3},              // listed, no key, no ISP value: defaults
  };
  for (const Case& c : cases) {
    TAccountTariff t;
    LoadAccountTariff(c.name, t, c.list);
    EXPECT_EQ(t.accountName, c.resolved) << c.name;
    EXPECT_EQ(t.netRate, c.rate) << c.name;
  }
  // The plan loader has no list: the ISP key resolves by phone number.
  TUserSetPlan p;
  LoadUserSetPlan("dave[16900]", p, DefaultWeekdayNames());
  EXPECT_EQ(p.accountName, "carol[16900]");
  EXPECT_TRUE(RegKey::root("ISP").isOpen());
  // Resolved names are cut to 50 bytes.
  EXPECT_EQ(ResolveAccountName(std::string(80, 'a') + "[1]", nullptr).size(), 50u);
}

// Matching first compares the whole name without case, then the part in brackets. "dave[16300]"
// finds alice's 16300, and "x[@EnterNet]" finds the bracketed @EnterNet. "bob" with no bracket
// still finds bob[16900], while an empty name, phone 999 or phone 2 give -1.
TEST(FindAccountIndexTest, ExactThenByBracketedPhone) {
  const std::vector<std::string> list{"alice[16300]", "bob[16900]", "carol[@EnterNet]"};
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {
      {"bob[16900]", 1}, {"BOB[16900]", 1}, {"dave[16300]", 0}, {"x[@EnterNet]", 2},
      {"eve[999]", -1},  {"bob", 1},        {"", -1},           {"x[2]", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindAccountIndex(c.name, list), c.index) << c.name;
}

// Only the three fee limits differ between the two defaults: 2, 10 and 100 with the plan key
// present, and 0 without it.
TEST_F(TariffLoadTest, PlanDefaultsForAbsentValuesAndAbsentKey) {
  const TUserSetPlan noKey = loadPlan("alice[16300]");
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\plan]
)");
  const TUserSetPlan absent = loadPlan("alice[16300]");
  struct Field {
    const char* what;
    std::function<long double(const TUserSetPlan&)> get;
    long double absent, noKey;
  };
  const Field fields[] = {
      {"edNowfee", [](const TUserSetPlan& p) { return p.connFeeLimit; }, 2, 0},
      {"edtodayfee", [](const TUserSetPlan& p) { return p.dayFeeLimit; }, 10, 0},
      {"edmonthfee", [](const TUserSetPlan& p) { return p.monthFeeLimit; }, 100, 0},
      {"edNowtime", [](const TUserSetPlan& p) { return p.connTimeLimit; }, 30, 30},
      {"edtodaytime", [](const TUserSetPlan& p) { return p.dayTimeLimit; }, 60, 60},
      {"edmonthtime", [](const TUserSetPlan& p) { return p.monthTimeLimit; }, 3600, 3600},
      {"meRedial", [](const TUserSetPlan& p) { return p.redialCount; }, 5, 5},
      {"meReSec", [](const TUserSetPlan& p) { return p.redialPause; }, 5, 5},
      {"meIdlesse", [](const TUserSetPlan& p) { return p.idleTime; }, 120, 120},
      {"meIdleSpeed", [](const TUserSetPlan& p) { return p.idleSpeed; }, 0, 0},
      {"meReConnect", [](const TUserSetPlan& p) { return p.keepAliveIdleTime; }, 30, 30},
      {"meMention", [](const TUserSetPlan& p) { return p.mentionInterval; }, 10, 10},
      {"chkUnDial", [](const TUserSetPlan& p) { return p.mayDial; }, 1, 1},
      {"chkDownload", [](const TUserSetPlan& p) { return p.downloadOn; }, 1, 1},
      {"chkMention", [](const TUserSetPlan& p) { return p.mentionOn; }, 1, 1},
      {"chkredial", [](const TUserSetPlan& p) { return p.redialOn; }, 0, 0},
      {"Week", [](const TUserSetPlan& p) { return p.mayDialToday; }, 1, 1},
      {"TempRecTime", [](const TUserSetPlan& p) { return p.tempRecordInterval; }, 90, 90},
      {"MsgDisplayTime", [](const TUserSetPlan& p) { return p.messageDisplayTime; }, 5, 5},
      {"checkTime", [](const TUserSetPlan& p) { return p.mailCheckInterval; }, 5, 5},
      {"CleanMoreRub", [](const TUserSetPlan& p) { return p.cleanSurplusMailOn; }, 1, 1},
      {"CleanMoreRubNum", [](const TUserSetPlan& p) { return p.surplusMailCount; }, 250, 250},
      {"cbxNetFlag", [](const TUserSetPlan& p) { return p.netTimeSource; }, 1, 1},
      {"cbxPstart", [](const TUserSetPlan& p) { return p.phoneOffsetUnit; }, 1, 1},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(f.get(absent), f.absent) << f.what << " absent";
    EXPECT_EQ(f.get(noKey), f.noKey) << f.what << " no key";
  }
  // With the plan key present but empty, saveDir is the program directory; siteOnLine takes
  // kDefaultSiteOnLine in both cases.
  EXPECT_EQ(absent.saveDir, platform::programDir());
  EXPECT_EQ(absent.siteOnLine, kDefaultSiteOnLine);
  EXPECT_EQ(noKey.siteOnLine, kDefaultSiteOnLine);
}

// The fake clock fixes the weekday, so mayDialToday comes from the Week value for that day, which
// is stored here as zero; the other Week value is on and must not be used.
TEST_F(TariffLoadTest, PlanValuesWeekdayOffsetsAndMail) {
  platform::FakeClock clock(EncodeDateTime(2004, 3, 3, 12, 0, 0));  // a Wednesday
  platform::setClock(&clock);
  // phonestart, netstart, their switches and cbxPstart are read from the root key, not from the
  // account's plan key. phonestart 12 is dropped because chkPhoneStart is zero.
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"phonestart"="12"
"netstart"="7"
"chkPhoneStart"=hex:00,00,00,00
"chkNetStart"=hex:ff,ff,ff,ff
"cbxPstart"=dword:00000002

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Week]
"星期三"=hex:00,00,00,00
"星期四"=hex:ff,ff,ff,ff

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\plan]
"edNowfee"=" 5.50"
"edNowtime"="01:00:01"
"meIdlesse"="abc"
"SiteOnLine"="intranet.local"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\Mail\MailCheck]
"ClearMoreRub"=hex:00,00,00,00
"ClearMoreRubNum"="40"
"CleanMoreRub"=hex:ff,ff,ff,ff
"MailProg"="mutt"
)");
  const TUserSetPlan p = loadPlan("alice[16300]");
  EXPECT_FALSE(p.mayDialToday);
  EXPECT_EQ(p.phoneStartOffset, 0);  // its switch is off
  EXPECT_EQ(p.netStartOffset, 7);
  EXPECT_EQ(p.phoneOffsetUnit, 2);
  EXPECT_NEAR(static_cast<double>(p.connFeeLimit), 5.5, 1e-15);
  EXPECT_EQ(p.connTimeLimit, 61);
  // meIdlesse "abc" is no number and keeps the default.
  EXPECT_EQ(p.idleTime, 120);
  EXPECT_EQ(p.siteOnLine, "intranet.local");
  // The mail page's value names win over the older ones.
  EXPECT_FALSE(p.cleanSurplusMailOn);
  // This comes from ClearMoreRubNum under Mail\MailCheck, not from the plan default of 250.
  EXPECT_EQ(p.surplusMailCount, 40);
  EXPECT_EQ(p.mailProgram, "mutt");
}

// Program values are "path|start|close|connection". The only entries kept, in stored order, are
// those whose connection is Home (whose RAS phone 16300 is alice's) or the name used by p2. Work
// belongs to phone 200, and Nowhere has no entry. A blank-padded " on " still reads as on.
TEST_F(TariffLoadTest, ProgramEntriesForTheAccountOnly) {
  ras.addEntry({.name = "Home", .phoneNumber = "16300", .userName = "alice", .password = "pw"});
  ras.addEntry({.name = "Work", .phoneNumber = "200", .userName = "bob", .password = "pw"});
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\Program]
"p1"="c:\\a.exe|on|on|Work"
"p2"="c:\\b.exe|on|off|所有连接"
"p3"="c:\\c.exe| on |on|Home"
"p4"="c:\\d.exe|off|off|Nowhere"
)");
  const TUserSetPlan p = loadPlan("alice[16300]");
  ASSERT_EQ(p.programCount, 2);
  EXPECT_EQ(p.programs[0].path, "c:\\b.exe");
  EXPECT_TRUE(p.programs[0].start);
  EXPECT_FALSE(p.programs[0].close);
  EXPECT_EQ(p.programs[1].path, "c:\\c.exe");
  EXPECT_TRUE(p.programs[1].start);
  EXPECT_TRUE(p.programs[1].close);
  // The slot after the last kept program stays empty.
  EXPECT_EQ(p.programs[2].path, "");
}

// Account names are built as user[phone] from blank-trimmed fields, while the table keeps the raw
// user and phone. monthNetSeconds is reset and monthTraffic is kept. Names and user names are cut
// to 50 bytes and passwords to 20, and an entry without a stored password gets an empty one. Both
// output vectors are replaced, not appended to.
TEST_F(TariffLoadTest, EnumDialAccountsFromThePhoneBook) {
  ras.addEntry({.name = "Home", .phoneNumber = " 16300 ", .userName = " alice ", .password = "secret"});
  ras.addEntry(
      {.name = "Long", .phoneNumber = "1", .userName = std::string(60, 'u'), .password = std::string(30, 'p')});
  ras.addEntry({.name = "NoPw", .phoneNumber = "2", .userName = "carol", .password = "x", .passwordStored = false});
  TAccountList table;
  table.slot[0].monthNetSeconds = 99;
  table.slot[0].monthTraffic = 5;
  std::vector<std::string> accounts{"stale"}, connections{"stale"};
  EXPECT_EQ(EnumDialAccounts(table, accounts, connections, true, true, "Warning!", "no entry"), 0);
  EXPECT_EQ(connections, (std::vector<std::string>{"Home", "Long", "NoPw"}));
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[0], "alice[16300]");
  EXPECT_EQ(table.count, 3);
  EXPECT_EQ(table.slot[0].accountName, "alice[16300]");
  EXPECT_EQ(table.slot[0].userName, " alice ");
  EXPECT_EQ(table.slot[0].phoneNumber, " 16300 ");
  EXPECT_EQ(table.slot[0].password, "secret");
  EXPECT_EQ(table.slot[0].monthNetSeconds, 0);
  EXPECT_EQ(table.slot[0].monthTraffic, 5);  // filled by others
  // 60 'u' plus "[1]" is 63 bytes, cut to 50.
  EXPECT_EQ(table.slot[1].accountName.size(), 50u);
  EXPECT_EQ(accounts[1], table.slot[1].accountName);
  EXPECT_EQ(table.slot[1].userName.size(), 50u);
  EXPECT_EQ(table.slot[1].password.size(), 20u);
  EXPECT_EQ(table.slot[2].password, "");
}

// With 33 entries and a table of 31, the rest are dropped and the return is still 0; account 30 is
// "u[30]", built from entry E30.
TEST_F(TariffLoadTest, MoreEntriesThanTheTableHoldsKeepsTheFirst31) {
  for (int i = 0; i < 33; ++i)
    ras.addEntry({.name = "E" + std::to_string(i), .phoneNumber = std::to_string(i), .userName = "u"});
  TAccountList table;
  std::vector<std::string> accounts, connections;
  EXPECT_EQ(EnumDialAccounts(table, accounts, connections, false, true, "", ""), 0);
  EXPECT_EQ(table.count, 31);
  ASSERT_EQ(accounts.size(), 31u);
  EXPECT_EQ(accounts[30], "u[30]");
  EXPECT_EQ(connections.size(), 31u);
}

// With an empty phone book and the fourth and fifth arguments true, askOkCancel gets the caption
// and text once. OK starts the new-connection wizard, and the call returns -2 and leaves the table
// alone.
TEST_F(TariffLoadTest, EmptyPhoneBook) {
  TAccountList table;
  table.count = 7;
  std::vector<std::string> accounts, connections;
  int asked = 0, wizard = 0;
  TEmptyPhonebookPrompt prompt;
  prompt.askOkCancel = [&](const std::string& caption, const std::string& text) {
    ++asked;
    EXPECT_EQ(caption, "Warning!");
    EXPECT_EQ(text, "no entry");
    return true;
  };
  prompt.startNewConnectionWizard = [&] { ++wizard; };
  EXPECT_EQ(EnumDialAccounts(table, accounts, connections, true, true, "Warning!", "no entry", prompt), -2);
  EXPECT_EQ(table.count, 7);  // untouched
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(wizard, 1);

  // Cancel skips the wizard but still returns -2.
  prompt.askOkCancel = [&](const std::string&, const std::string&) { return false; };
  EXPECT_EQ(EnumDialAccounts(table, accounts, connections, true, true, "Warning!", "no entry", prompt), -2);
  EXPECT_EQ(wizard, 1);
  // With the fourth argument false, an empty book also returns -2.
  EXPECT_EQ(EnumDialAccounts(table, accounts, connections, false, true, "", "", prompt), -2);

  // With the fifth argument false, an empty book is no error: the call returns 0, count becomes -1
  // and both vectors are emptied.
  EXPECT_EQ(EnumDialAccounts(table, accounts, connections, true, false, "Warning!", "no entry", prompt), 0);
  EXPECT_EQ(table.count, -1);
  EXPECT_TRUE(accounts.empty());
  EXPECT_TRUE(connections.empty());
}

// A RAS entry gives its user, password and phone, even when a LAN client is on. An EnterNet
// connection such as ADSL[@EnterNet] yields its listed account, split into user and bracketed
// phone. A LAN connection yields its listed user with no phone. Both pseudo kinds get a fixed
// masked password. A default TPseudoAccounts or an unknown name gives empty fields.
TEST_F(TariffLoadTest, CredentialsOfRasEnterNetAndLanAccounts) {
  ras.addEntry({.name = "Home", .phoneNumber = "16300", .userName = "alice", .password = "secret"});
  TPseudoAccounts enterNet{true, {"pppoe-user[@EnterNet]"}, {"ADSL[@EnterNet]"}};
  TPseudoAccounts lan{true, {"winuser"}, {"winuser[@PC1]"}};
  const TPseudoAccounts off;
  struct Case {
    const char* what;
    const char* connection;
    const TPseudoAccounts* enterNet;
    const TPseudoAccounts* lan;
    const char* user;
    const char* password;
    const char* phone;
  };
  const Case cases[] = {
      {"RAS entry", "Home", &off, &off, "alice", "secret", "16300"},
      {"RAS entry beside a LAN client", "Home", &off, &lan, "alice", "secret", "16300"},
      {"LAN client", "winuser[@PC1]", &off, &lan, "winuser", "**********", ""},
      {"EnterNet", "ADSL[@EnterNet]", &enterNet, &off, "pppoe-user", "**********", "@EnterNet"},
      {"EnterNet not installed", "ADSL[@EnterNet]", &off, &off, "", "", ""},
      {"unknown EnterNet profile", "Other[@EnterNet]", &enterNet, &off, "", "", ""},
      {"unknown entry", "Nowhere", &off, &off, "", "", ""},
  };
  for (const Case& c : cases) {
    const TAccountCredentials got = GetAccountCredentials(c.connection, *c.enterNet, *c.lan);
    EXPECT_EQ(got.userName, c.user) << c.what;
    EXPECT_EQ(got.password, c.password) << c.what;
    EXPECT_EQ(got.phoneNumber, c.phone) << c.what;
  }
}

}  // namespace
}  // namespace tarrivo::core
