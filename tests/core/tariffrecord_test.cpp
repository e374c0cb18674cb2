/*
 * Checks that an account's tariff record survives a SaveTariffRecord and LoadTariffRecord round
 * trip, including list text that must be kept exactly. It also checks what a save does to
 * settlement state and to stored packages. LoadAccountTariff must turn the saved text into pricing
 * values. A save whose account keys cannot be made must name every value it failed to write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/accounts/tariffrecord.h"
#include "core/settings/settings.h"
#include "fixtures/testenv.h"
#include "platform/registry.h"

namespace tarrivo::core {
namespace {

// The bracketed digits match the "16300" number that some saves pass, which the last check of
// ThePricingReadsWhatWasSaved reads back as a mapping to this name.
constexpr const char* kAccount = "ann[16300]";

class TariffRecordTest : public tarrivo::testing::TarrivoTest {};

// Every value away from its default, every list filled.
TTariffRecord everyValueSet() {
  TTariffRecord r;
  // Zero-padded text is kept as text: the round trip compares it with ==, while pricing reads it
  // as 0.11.
  r.phoneRate = "000.110";
  r.firstPhoneRate = "0.25";
  r.phoneThreshold1 = "07";
  r.phoneThreshold2 = "22";
  // A discount of "40" loads for pricing as phonePayPercent 60, that is 100 - 40; netDiscount "35"
  // likewise gives 65.
  r.phoneDiscount = "40";
  r.phoneDiscountStart = "21:00";
  r.phoneDiscountEnd = "07:00";
  r.phoneUnitCount = "006";
  r.phoneQuota = "0012.50";
  r.phoneUnitKind = 2;
  r.phoneHoliday = r.firstPhoneOn = r.countByCalls = r.freePhone = r.phoneQuotaOn = true;
  r.netRate = "004.000";
  r.firstNetRate = "0.30";
  r.netThreshold = "090";
  r.netRate2 = "09.50";
  r.netDiscount = "35";
  r.netDiscountStart = "23:00";
  r.netDiscountEnd = "06:30";
  r.nightFee = "40.00";
  r.nightStart = "22:00";
  r.nightEnd = "08:00";
  r.netUnitCount = "030";
  r.netUnitKind = 0;
  r.firstNetOn = r.netHoliday = r.freeNet = r.netOverTimeOn = r.nightOn = true;
  r.settleDay = 9;
  r.settlePhone = true;
  r.settleIncluded = false;
  r.minimumOn = r.monthPackageOn = r.packageIncludesPhone = r.beyondPackage = true;
  r.minimumMinutes = "1200";
  // Three packages, whose hours are already ascending, so FewerPackages has two to remove when it
  // keeps one.
  r.packages = {{"45.00", "020", true}, {"90.00", "060", false}, {"150.00", "120", true}};
  r.countBySeconds = false;
  r.cap = "0180.00";
  r.capOn = true;
  r.fluxOn = true;
  r.fluxBaseFee = "60.00";
  r.fluxBaseAmount = "0500";
  r.fluxTiers = {{"1", "0", "100", "0.10"}, {"0", "100", "500", "0.05"}};
  // A window percent of "20" loads as payPercent 80.
  r.netWindows = {{"12:00", "14:00", "20"}, {"18:00", "19:00", "10"}};
  r.phoneWindows = {{"00:00", "06:00", "60"}};
  r.holidays = {{"0101", "元旦"}, {"1001", "National Day"}};
  r.specialDials = {{"95963", "card"}, {"17909", "IP"}};
  return r;
}

// What an account without any stored tariff loads as, with lists that
// need every character kept.
TTariffRecord defaultsWithOddLists() {
  // Starting from what an account with no stored values loads as keeps every scalar at its
  // default.
  TTariffRecord r = LoadTariffRecord("nobody[0]");
  r.netWindows = {{"08:00", "09:00", ""}};  // no percent after the bar
  // The '?', '=', ',' and non-ASCII characters in these entries must survive the save unchanged
  // for the round trip to compare equal.
  r.holidays = {{"05??", "劳动节 = 5"}};
  r.specialDials = {{"1,2", "a,b"}};
  return r;
}

// Both cases save to the same account, so a value the second save fails to overwrite or remove
// shows up as a mismatch.
TEST_F(TariffRecordTest, WhatIsSavedLoadsBackTheSame) {
  const struct {
    const char* what;
    TTariffRecord record;
  } cases[] = {{"every value set", everyValueSet()}, {"defaults and odd lists", defaultsWithOddLists()}};
  for (const auto& c : cases) {
    const TSaveStatus status = SaveTariffRecord(kAccount, "16300", c.record);
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.describe();
    EXPECT_EQ(LoadTariffRecord(kAccount), c.record) << c.what;
  }
}

// The second save stores one package; the load must still give three slots, the missing two equal
// to an unstored account's defaults, so the earlier 90.00 and 150.00 packages must be deleted.
TEST_F(TariffRecordTest, FewerPackagesRemoveTheOthersAndTheirDefaultsLoad) {
  TTariffRecord r = everyValueSet();
  ASSERT_TRUE(SaveTariffRecord(kAccount, "", r).ok());
  r.packages.resize(1);
  ASSERT_TRUE(SaveTariffRecord(kAccount, "", r).ok());
  const TTariffRecord back = LoadTariffRecord(kAccount);
  ASSERT_EQ(back.packages.size(), 3u);
  EXPECT_EQ(back.packages[0], r.packages[0]);
  const TTariffRecord absent = LoadTariffRecord("nobody[0]");
  EXPECT_EQ(back.packages[1], absent.packages[1]);
  EXPECT_EQ(back.packages[2], absent.packages[2]);
}

// Record settleDay is 9. A loaded day of 9 means no change, so nothing is reset even with restart.
// A loaded day of 8 clears phoneDone. Only a changed day with restart also sets lastmonth back to
// 0.
TEST_F(TariffRecordTest, TheSettlementDayClearsTheSettledFlagOnlyWhenChanged) {
  namespace bal = settings::balance;
  TTariffRecord r = everyValueSet();
  const RegKey k = settings::OpenKey(bal::key, {kAccount}, true);
  const struct {
    int loadedDay;
    bool restart;
    bool doneCleared;
    bool monthRestarted;
  } cases[] = {{9, true, false, false}, {8, false, true, false}, {8, true, true, true}};
  for (const auto& c : cases) {
    // All three values are rewritten before every save so each case starts from the same state.
    settings::Write(k, bal::PhoneBalance, c.loadedDay);
    settings::Write(k, bal::phoneDone, true);
    settings::Write(k, bal::lastmonth, 7);
    ASSERT_TRUE(SaveTariffRecord(kAccount, "", r, {c.loadedDay, c.restart}).ok());
    EXPECT_EQ(settings::Read(k, bal::phoneDone), !c.doneCleared) << c.loadedDay << c.restart;
    EXPECT_EQ(settings::Read(k, bal::lastmonth), c.monthRestarted ? 0 : 7) << c.loadedDay << c.restart;
  }
}

TEST_F(TariffRecordTest, ThePricingReadsWhatWasSaved) {
  ASSERT_TRUE(SaveTariffRecord(kAccount, "16300", everyValueSet()).ok());
  TAccountTariff t;
  LoadAccountTariff(kAccount, t, {kAccount});
  EXPECT_EQ(t.accountName, kAccount);
  EXPECT_DOUBLE_EQ(static_cast<double>(t.phoneRate), 0.11);
  EXPECT_EQ(t.phonePayPercent, 60);
  // The threshold text "07" loads multiplied by 60, giving 420.
  EXPECT_EQ(t.phoneThreshold1, 7 * 60);
  EXPECT_EQ(t.netPayPercent, 65);
  // The record's unit kind 0 loads as kUnitHours.
  EXPECT_EQ(t.netUnitKind, kUnitHours);
  EXPECT_EQ(t.fluxTierCount, 2);
  EXPECT_DOUBLE_EQ(static_cast<double>(t.fluxTierTo[1]), 500.0);
  // Packages in ascending hours.
  EXPECT_EQ(t.packageHours[0], 20);
  EXPECT_EQ(t.packageHours[2], 120);
  ASSERT_EQ(t.netWindows.count, 2);
  EXPECT_EQ(t.netWindows.payPercent[0], 80);
  // The number maps to the account.
  EXPECT_EQ(settings::Read(settings::OpenKey(settings::isp::key), settings::isp::account, {"16300"}), kAccount);
}

TEST_F(TariffRecordTest, EveryValueThatCouldNotBeWrittenIsNamed) {
  // A key name longer than the store takes: no key of the account can be made.
  const std::string account(300, 'x');
  const TSaveStatus status = SaveTariffRecord(account, "", everyValueSet());
  ASSERT_FALSE(status.ok());
  auto failed = [&status](std::string_view keyEnd, std::string_view name) {
    return std::any_of(status.failed.begin(), status.failed.end(), [&](const TFailedValue& f) {
      // Matches a failure by value name, key suffix and a nonzero code; an empty name stands for a
      // list key whose entries were not written.
      return f.name == name && f.key.size() >= keyEnd.size() && f.key.ends_with(keyEnd) && f.code != 0;
    });
  };
  EXPECT_TRUE(failed("\\Phone", "Mephone"));
  EXPECT_TRUE(failed("\\Internet", "chknight"));
  EXPECT_TRUE(failed("\\balance", "PhoneBalance"));
  EXPECT_TRUE(failed("\\Month", "meHour2"));
  EXPECT_TRUE(failed("\\MonthFlux", ""));
  EXPECT_TRUE(failed("\\AgioNetTime", ""));
  // The shared lists have keys of their own and were written.
  EXPECT_FALSE(failed("\\Holiday", ""));
  // Holidays are stored outside the account, so they load even for this account after the failed
  // save.
  EXPECT_EQ(LoadTariffRecord(kAccount).holidays, everyValueSet().holidays);
  EXPECT_NE(status.describe().find("\\Phone\\Mephone"), std::string::npos);
}

}  // namespace
}  // namespace tarrivo::core
