// The start-up items as the console companion exports them: the users'
// hive holds the default desktop's values beside the current user's.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "core/formats/netoptimise.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using NetOptimiseCommandTest = tarrivo::testing::TarrivoTest;

// Both Desktop keys start empty, and ticking the first two start-up items at platform level 3 must
// give each key the same two values. The users' hive export also lists every parent key of
// .DEFAULT\Control Panel\Desktop, while the HKCU export, which starts at Desktop, holds only that
// one key.
TEST_F(NetOptimiseCommandTest, RegExportShowsBothDesktops) {
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\n[HKEY_USERS\\.DEFAULT\\Control Panel\\Desktop]\n");
  StartupTicks ticks{};
  ticks[0] = ticks[1] = true;
  ApplyStartupOptimisation(ticks, 3);
  // The command runs through the console program, so both its return code and its exact REGEDIT4
  // text are checked. If the code is not 0, the output is printed.
  const testing::CommandRun users = testing::tarrivo({"reg", "export", "HKEY_USERS"});
  ASSERT_EQ(users.rc, 0) << users.out;
  EXPECT_EQ(users.out,
            "REGEDIT4\n\n[HKEY_USERS]\n\n[HKEY_USERS\\.DEFAULT]\n\n[HKEY_USERS\\.DEFAULT\\Control Panel]\n\n"
            "[HKEY_USERS\\.DEFAULT\\Control Panel\\Desktop]\n\"HungAppTimeout\"=\"1000\"\n\"AutoEndTasks\"=\"1\"\n\n");
  const testing::CommandRun user = testing::tarrivo({"reg", "export", "HKCU\\Control Panel\\Desktop"});
  ASSERT_EQ(user.rc, 0) << user.out;
  EXPECT_EQ(user.out,
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"HungAppTimeout\"=\"1000\"\n"
            "\"AutoEndTasks\"=\"1\"\n\n");
}

}  // namespace
}  // namespace tarrivo::core
