/*
 * Checks that GetVersionExA reports the version chosen by TARRIVO_WINVER, written as
 * major.minor.platform. It falls back to 5.1 build 2600 on the NT platform when the variable is
 * unset or malformed.
 */
#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/system.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;

class OsVersionTest : public TarrivoTest {};

TEST_F(OsVersionTest, AnswersTheConfiguredWindows) {
  struct Case {
    const char* winver;  // nullptr: not set
    std::uint32_t major, minor, build, platform;
  };
  // Per the cases, the third field picks the platform: 2 gives NT, 1 gives
  // VER_PLATFORM_WIN32_WINDOWS and 0 gives Win32s. For 4.90 the high word is 0x045A, since 0x5A is
  // 90. Two fields, letters or a trailing space all count as malformed.
  const Case cases[] = {
      {nullptr, 5, 1, 2600, VER_PLATFORM_WIN32_NT},
      {"5.1.2", 5, 1, 2600, VER_PLATFORM_WIN32_NT},
      {"5.0.2", 5, 0, 2195, VER_PLATFORM_WIN32_NT},
      {"4.0.2", 4, 0, 1381, VER_PLATFORM_WIN32_NT},
      {"4.10.1", 4, 10, 0x040A07CE, VER_PLATFORM_WIN32_WINDOWS},  // 98: major.minor in the high word
      {"4.0.1", 4, 0, 0x040003B6, VER_PLATFORM_WIN32_WINDOWS},
      {"4.90.1", 4, 90, 0x045A0BB8, VER_PLATFORM_WIN32_WINDOWS},
      {"3.10.0", 3, 10, 0, VER_PLATFORM_WIN32s},
      {"6.1.2", 6, 1, 0, VER_PLATFORM_WIN32_NT},
      {"5.1", 5, 1, 2600, VER_PLATFORM_WIN32_NT},  // malformed: default
      {"x.y.z", 5, 1, 2600, VER_PLATFORM_WIN32_NT},
      {"4.10.1 ", 5, 1, 2600, VER_PLATFORM_WIN32_NT},
  };
  for (const auto& c : cases) {
    ScopedEnv vars;
    if (c.winver)
      vars.set("TARRIVO_WINVER", c.winver);
    else
      vars.unset("TARRIVO_WINVER");
    OSVERSIONINFOA info;
    ASSERT_TRUE(GetVersionExA(&info));
    const char* label = c.winver ? c.winver : "(unset)";
    EXPECT_EQ(info.dwMajorVersion, c.major) << label;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << label;
    EXPECT_EQ(info.dwBuildNumber, c.build) << label;
    EXPECT_EQ(info.dwPlatformId, c.platform) << label;
  }
  // A null pointer makes the call fail.
  EXPECT_FALSE(GetVersionExA(nullptr));
}

}  // namespace
}  // namespace tarrivo::platform
