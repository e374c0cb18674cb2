/*
 * Checks that mail settings written by SaveMailSettings come back equal from LoadMailSettings,
 * that LoadUserSetPlan turns the saved text fields into the monitor's numbers, and that a failed
 * save reports each list it could not write. Every test saves first and reads afterwards, so the
 * reading side sees only what the save wrote.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/accounts/account.h"
#include "core/accounts/mailstore.h"
#include "fixtures/testenv.h"
#include "unwritable_store.h"

namespace tarrivo::core {
namespace {

class MailSettingsTest : public tarrivo::testing::TarrivoTest {};

// Sets all six flags and every text field and list, so a round trip that drops any one of them
// breaks the equality check. One filter list stays empty and one holds non-ASCII text.
TMailSettings everyValueSet() {
  TMailSettings m;
  m.summary = m.deleteRubbish = m.checkDeliver = m.checkNoMessage = m.clearSurplus = m.autoCheck = true;
  m.checkMinutes = "15";
  m.surplusCount = "0300";
  m.mailProgram = "/usr/bin/thunderbird";
  m.mailboxes = std::vector<MailAccountRow>{{"pop.example.com", "ann", "s3cret"}, {"pop.example.org", "ann", "x"}};
  m.filters = {std::vector<std::string>{"spam@example.com"}, std::vector<std::string>{"==5000", ">=90000"},
               std::vector<std::string>{}, std::vector<std::string>{"[广告]"},
               std::vector<std::string>{"me@example.com"}};
  return m;
}

TEST_F(MailSettingsTest, WhatIsSavedLoadsBackTheSame) {
  TMailSettings emptyLists = LoadMailSettings();
  // emplace() with no arguments makes each list present but empty, so this case checks that empty
  // lists are kept as they are rather than read back as missing.
  emptyLists.mailboxes.emplace();
  for (auto& f : emptyLists.filters) f.emplace();
  const struct {
    const char* what;
    TMailSettings mail;
  } cases[] = {{"every value set", everyValueSet()}, {"defaults, empty lists", emptyLists}};
  for (const auto& c : cases) {
    const TSaveStatus status = SaveMailSettings(c.mail);
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.describe();
    EXPECT_EQ(LoadMailSettings(), c.mail) << c.what;
  }
}

TEST_F(MailSettingsTest, TheMonitorsPlanReadsWhatWasSaved) {
  ASSERT_TRUE(SaveMailSettings(everyValueSet()).ok());
  TUserSetPlan plan;
  LoadUserSetPlan("ann[1]", plan, DefaultWeekdayNames());
  EXPECT_TRUE(plan.mailAutoCheck);
  EXPECT_EQ(plan.mailCheckInterval, 15);
  // The text "0300" saved above must arrive as the number 300, so the plan parses the stored text
  // rather than copying it.
  EXPECT_EQ(plan.surplusMailCount, 300);
  EXPECT_EQ(plan.mailProgram, "/usr/bin/thunderbird");
}

TEST_F(MailSettingsTest, ListsThatCouldNotBeWrittenAreNamed) {
  TSaveStatus status;
  {
    tarrivo::testing::UnwritableStore broken(env.home());
    status = SaveMailSettings(everyValueSet());
  }
  ASSERT_FALSE(status.ok());
  const std::string what = status.describe();
  // Each of the three paths is checked on its own, so the description must name every list that
  // failed, not only the first.
  for (const char* part : {"Mail\\Account", "Mail\\RMail_title", "Mail\\Mailcheck\\checkTime"})
    EXPECT_NE(what.find(part), std::string::npos) << part << " in\n" << what;
}

}  // namespace
}  // namespace tarrivo::core
