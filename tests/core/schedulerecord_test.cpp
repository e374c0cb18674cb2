/*
 * Checks that the schedule record's dialing and program lists, filled or empty, load back exactly
 * as saved. A list given as nullopt must leave the stored one untouched. A save into an unwritable
 * store must report each list that failed, by name.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/accounts/schedulestore.h"
#include "fixtures/testenv.h"
#include "unwritable_store.h"

namespace tarrivo::core {
namespace {

class ScheduleRecordTest : public tarrivo::testing::TarrivoTest {};

TEST_F(ScheduleRecordTest, WhatIsSavedLoadsBackTheSame) {
  TScheduleRecord full;
  full.dialing =
      std::vector<ScheduleRow>{{"08:00", "09:30", "每周[一][三]拨号", "Sim"}, {"20:00", "21:00", "", "Other"}};
  full.programs =
      std::vector<ProgramRow>{{"/usr/bin/xclock", true, false, "Sim"}, {"http://x", false, true, "所有连接"}};
  TScheduleRecord empty;
  empty.dialing.emplace();
  empty.programs.emplace();
  for (const TScheduleRecord& r : {full, empty}) {
    const TSaveStatus status = SaveScheduleRecord(r);
    EXPECT_TRUE(status.ok()) << status.describe();
    EXPECT_EQ(LoadScheduleRecord(), r);
  }
  // A list left out stays as stored.
  ASSERT_TRUE(SaveScheduleRecord(full).ok());
  // nullopt for the dialing list writes only the programs, so the stored dialing rows remain.
  ASSERT_TRUE(SaveScheduleRecord({std::nullopt, empty.programs}).ok());
  EXPECT_EQ(LoadScheduleRecord().dialing, full.dialing);
}

TEST_F(ScheduleRecordTest, AListThatCouldNotBeWrittenIsNamed) {
  TScheduleRecord r;
  r.dialing = std::vector<ScheduleRow>{{"08:00", "09:30", "", "Sim"}};
  r.programs.emplace();
  TSaveStatus status;
  {
    tarrivo::testing::UnwritableStore broken(env.home());
    status = SaveScheduleRecord(r);
  }
  // While broken is in scope the store cannot be written, so both lists fail, and the description
  // names AutoDial.
  ASSERT_EQ(status.failed.size(), 2u) << status.describe();
  EXPECT_NE(status.describe().find("AutoDial"), std::string::npos) << status.describe();
}

}  // namespace
}  // namespace tarrivo::core
