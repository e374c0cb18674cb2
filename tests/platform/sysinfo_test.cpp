#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::TarrivoTest;

class SysInfoTest : public TarrivoTest {};

TEST_F(SysInfoTest, FileVersionTextFromTheVersionFile) {
  struct Case {
    const char* file;  // the version file written, "" for none
    const char* content;
    const char* asked;  // the path asked for
    const char* expected;
  };
  const Case cases[] = {
      {"tollgauge.version", "1.4.0.27\n", "tollgauge", "1.4.0.27"},
      {"tollgauge.version", "1.4.0.27\n", "tollgauge.exe", "1.4.0.27"},
      {"tollgauge.version", "1.4.0.27\n", "TOLLGAUGE.EXE", "0.0.0.0"},  // file names keep their case here
      {"app\\setup.exe.version", " 2.1 \r\n", "app\\setup.exe", "2.1.0.0"},
      {"a.version", "1.2.3.4.5", "a", "0.0.0.0"},
      {"b.version", "1.70000.0.0", "b", "0.0.0.0"},
      {"c.version", "v1.2", "c", "0.0.0.0"},
      {"d.version", "", "d", "0.0.0.0"},
      {"", "", "nothing.exe", "0.0.0.0"},
  };
  for (const auto& c : cases) {
    // Files are never removed, so later cases see earlier ones; the absolute-path check after the
    // loop relies on tollgauge.version still being there.
    if (*c.file) env.writeFile(c.file, c.content);
    EXPECT_EQ(fileVersionText(c.asked), c.expected) << c.asked;
  }
  EXPECT_EQ(fileVersionText(env.path("tollgauge.exe")), "1.4.0.27");  // absolute paths too
}

TEST_F(SysInfoTest, MachineAndUserNames) {
  char host[256] = {};
  // Passing one byte less than the buffer keeps the last byte zero, so the name stays terminated
  // even if truncated.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string expected(host);
  // The expected name is the host name cut at the first dot, so "box.example" becomes "box" and
  // then "BOX".
  expected = expected.substr(0, expected.find('.'));
  // The unsigned char cast keeps toupper defined for bytes above 0x7f.
  for (char& c : expected) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(GetComputerNameA(), expected);

  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(GetUserNameA(), pw->pw_name);

  // The address, when the host name resolves, is a dotted IPv4 address.
  const std::string ip = localHostIPv4();
  if (!ip.empty()) {
    in_addr addr{};
    // inet_pton returns 1 only for a valid dotted IPv4 text.
    EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &addr), 1) << ip;
  }
}

TEST_F(SysInfoTest, ResetServicesDropsTheInjectedClock) {
  FakeClock fake(38000.0);
  setClock(&fake);
  // Now() must read the injected clock before the reset.
  ASSERT_EQ(Now(), 38000.0);
  resetServices();
  // Addresses are compared because after the reset clock() must return some other instance than
  // the fake.
  EXPECT_NE(&clock(), &fake);
}

}  // namespace
}  // namespace tarrivo::platform
