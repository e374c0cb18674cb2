/*
 * Checks the management password store. With none set, any input passes. A clear-text value from
 * an older store still matches once spaces are trimmed. A new password is stored as a hash that
 * does not contain its text, and writing an empty string clears it.
 */
#include "core/settings/mgmtpassword.h"

#include <gtest/gtest.h>

#include "core/settings/winreg.h"
#include "fixtures/testenv.h"
#include "platform/passwordhash.h"

namespace tarrivo::core {
namespace {

using ManagementPasswordTest = tarrivo::testing::TarrivoTest;

TEST_F(ManagementPasswordTest, StoredAsAHashClearValuesOfOlderStoresStillAccepted) {
  EXPECT_TRUE(CheckManagementPassword("anything"));  // none set
  RegKey::root({}, true).setText("password", "old");
  EXPECT_TRUE(CheckManagementPassword(" old "));
  EXPECT_FALSE(CheckManagementPassword("older"));
  ASSERT_TRUE(WriteManagementPassword(" new "));
  const std::string stored = ReadManagementPassword();
  EXPECT_TRUE(platform::IsPasswordHash(stored));
  EXPECT_EQ(stored.find("new"), std::string::npos);
  EXPECT_TRUE(CheckManagementPassword("new"));
  EXPECT_FALSE(CheckManagementPassword("old"));
  ASSERT_TRUE(WriteManagementPassword(""));
  EXPECT_EQ(ReadManagementPassword(), "");
}

}  // namespace
}  // namespace tarrivo::core
