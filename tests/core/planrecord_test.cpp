/*
 * Tests that a plan record written with SavePlanRecord reads back equal through LoadPlanRecord,
 * and that LoadUserSetPlan turns the stored texts into numbers. A further test makes the store
 * unwritable and checks that the save status names each path that failed to write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/accounts/account.h"
#include "core/accounts/planstore.h"
#include "fixtures/testenv.h"
#include "unwritable_store.h"

namespace tarrivo::core {
namespace {

constexpr const char* kAccount = "ann[16300]";

class PlanRecordTest : public tarrivo::testing::TarrivoTest {};

// Sets every boolean field by walking the member pointers that PlanFields lists, then fills each
// text, sound, weekday, user and window field with a value that is not the default.
TPlanRecord everyValueSet() {
  TPlanRecord r;
  for (const auto& f : PlanFields()) {
    // Only entries holding a bool member pointer are set here. Fields of other kinds are filled by
    // hand below.
    if (auto* b = std::get_if<bool TPlanRecord::*>(&f.member)) r.*(*b) = true;
  }
  r.connFeeLimit = "0012.50";
  r.connTimeLimit = "01:30";
  r.dayFeeLimit = "0020.00";
  r.dayTimeLimit = "03:00";
  r.monthFeeLimit = "0150.00";
  r.monthTimeLimit = "100:00";
  r.idleTime = "0300";
  r.idleSpeed = "002";
  r.keepAliveIdleTime = "0060";
  r.siteOnLine = "www.example.com";
  r.redialCount = "009";
  r.redialPause = "15";
  r.mentionInterval = "020";
  for (std::size_t i = 0; i < r.sounds.size(); ++i) r.sounds[i] = {i % 2 == 0, "sound/" + std::to_string(i) + ".wav"};
  r.weekdays = {true, false, true, false, true, false, true};
  r.dialUsers = {{"bob", "pw1"}, {"carol", "pw2"}};
  r.timeWindows = {{"08:00", "12:00"}, {"13:00", "18:00"}};
  return r;
}

TEST_F(PlanRecordTest, WhatIsSavedLoadsBackTheSame) {
  const struct {
    const char* what;
    TPlanRecord plan;
  } cases[] = {{"every value set", everyValueSet()}, {"as an absent key loads", LoadPlanRecord("nobody[0]")}};
  for (const auto& c : cases) {
    const TSaveStatus status = SavePlanRecord(kAccount, "16300", c.plan);
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.describe();
    EXPECT_EQ(LoadPlanRecord(kAccount), c.plan) << c.what;
  }
}

TEST_F(PlanRecordTest, TheMonitorsPlanReadsWhatWasSaved) {
  ASSERT_TRUE(SavePlanRecord(kAccount, "16300", everyValueSet()).ok());
  TUserSetPlan plan;
  LoadUserSetPlan(kAccount, plan, DefaultWeekdayNames());
  EXPECT_EQ(plan.accountName, kAccount);
  EXPECT_TRUE(plan.connFeeLimitOn);
  // The zero-padded "0012.50" is parsed as 12.5.
  EXPECT_DOUBLE_EQ(static_cast<double>(plan.connFeeLimit), 12.5);
  // "01:30" is read as 90 minutes, and "100:00" as 6000.
  EXPECT_EQ(plan.connTimeLimit, 90);
  EXPECT_EQ(plan.monthTimeLimit, 6000);
  EXPECT_EQ(plan.idleTime, 300);
  EXPECT_EQ(plan.redialCount, 9);
  EXPECT_EQ(plan.siteOnLine, "www.example.com");
}

TEST_F(PlanRecordTest, EveryValueThatCouldNotBeWrittenIsNamed) {
  TSaveStatus status;
  {
    // The store is unwritable only inside this block, and the check below runs after it is
    // restored.
    tarrivo::testing::UnwritableStore broken(env.home());
    status = SavePlanRecord(kAccount, "16300", everyValueSet());
  }
  ASSERT_FALSE(status.ok());
  const std::string what = status.describe();
  // Each fragment is a path the describe text must mention, one for each group of values that
  // could not be written.
  for (const char* part : {"\\ISP\\16300", "\\plan\\chkUnDial", "\\plan\\meMention", "\\Sound", "\\TimeLimited"})
    EXPECT_NE(what.find(part), std::string::npos) << part << " in\n" << what;
}

}  // namespace
}  // namespace tarrivo::core
