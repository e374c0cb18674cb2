/*
 * Tests ExitWindowsEx, which runs a configured command line instead of switching anything off. The
 * command comes from the environment, and the flag word reaches the command as a decimal number in
 * a variable. The first test uses the fixture's recorder; the second points the command at scripts
 * of its own.
 */
#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/system.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::writeScript;

class PowerTest : public TarrivoTest {};

TEST_F(PowerTest, RunsTheConfiguredCommandWithTheFlags) {
  EXPECT_EQ(env.powerOffLog(), "");
  ASSERT_TRUE(ExitWindowsEx(EWX_POWEROFF | EWX_FORCE));
  // 12 is EWX_POWEROFF (8) plus EWX_FORCE (4).
  EXPECT_EQ(env.powerOffLog(), "poweroff 12 \n");  // the fixture's recorder
}

TEST_F(PowerTest, CommandWordsResultAndFailures) {
  const std::string recorder = env.path("rec");
  writeScript(recorder, "printf '%s|' \"$TARRIVO_EXIT_FLAGS\" \"$@\" > \"$TARRIVO_HOME/rec.log\"\n");
  writeScript(env.path("fail"), "exit 3\n");
  ScopedEnv vars;
  struct Case {
    std::string command;
    unsigned flags;
    bool result;
    std::string log;  // what the recorder saw; "" when it did not run
  };
  // The command is split into words and run without a shell: the quoted path keeps "a b" as one
  // argument, and ';' reaches the recorder as an ordinary word, so touch never runs. A command
  // that exits with 3 and a missing command both make the call return false.
  const Case cases[] = {
      {"\"" + recorder + "\" --now \"a b\"", EWX_SHUTDOWN, true, "1|--now|a b|"},
      {recorder + " ; touch pwned", EWX_POWEROFF, true, "8|;|touch|pwned|"},  // no shell
      {env.path("fail"), EWX_POWEROFF, false, ""},
      {env.path("no-such-command"), EWX_POWEROFF, false, ""},
  };
  for (const auto& c : cases) {
    // Removed first, so a failing case shows an empty log and not the one the previous case left.
    std::remove(env.path("rec.log").c_str());
    vars.set("TARRIVO_POWEROFF_CMD", c.command);
    EXPECT_EQ(ExitWindowsEx(c.flags), c.result) << c.command;
    EXPECT_EQ(env.readFile("rec.log"), c.log) << c.command;
  }
  EXPECT_FALSE(env.exists("pwned"));
  // With the command overridden throughout, the fixture's own recorder must never have run.
  EXPECT_EQ(env.powerOffLog(), "");
}

}  // namespace
}  // namespace tarrivo::platform
