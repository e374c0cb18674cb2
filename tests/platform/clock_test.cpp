/*
 * Checks the platform clock. SystemClock gives local wall time in fractional days and a
 * millisecond tick that never goes back. FakeClock moves only through set and advanceSeconds.
 * setClock swaps which clock Now, GetTickCount and clock() read.
 */
#include "platform/clock.h"

#include <time.h>

#include <cmath>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;

class ClockTest : public TarrivoTest {};

// Local date-time now, from the C library, as days since 1899-12-30
// (1970-01-01 is day 25569).
double expectedNow() {
  const time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  tm midnight = local;
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  // timegm reads the local calendar date as if it were UTC, so the whole division counts local
  // days since 1970. For 1970-01-02 06:00 that is 1, plus 25569 gives 25570, and the time of day
  // adds 0.25.
  const double days = static_cast<double>(timegm(&midnight) / 86400) + 25569.0;
  return days + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

TEST_F(ClockTest, SystemClockGivesLocalTimeInDays) {
  ScopedEnv vars;
  for (const char* zone : {"UTC0", "CST-8", "EST5"}) {
    vars.set("TZ", zone);
    // tzset makes the C library take up the new TZ before both reads. The 2 second slack covers a
    // second boundary passing between them.
    tzset();
    const double now = SystemClock().now();
    EXPECT_NEAR(now, expectedNow(), 2.0 / 86400) << zone;
  }
  vars.set("TZ", "UTC0");
  tzset();
  const double utc = SystemClock().now();
  vars.set("TZ", "CST-8");
  tzset();
  // In POSIX notation CST-8 lies eight hours east of UTC, so the same moment reads 8/24 day later.
  EXPECT_NEAR(SystemClock().now() - utc, 8.0 / 24, 2.0 / 86400);
  vars.unset("TZ");
  tzset();
}

TEST_F(ClockTest, SystemTickIsMonotonic) {
  SystemClock c;
  std::uint64_t last = c.tickMs();
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t t = c.tickMs();
    ASSERT_GE(t, last);
    last = t;
  }
}

TEST_F(ClockTest, FakeClockMovesOnlyWhenTold) {
  FakeClock fake(38000.5);  // 2004-01-13 12:00
  const std::uint64_t tick0 = fake.tickMs();
  struct Step {
    double advance;  // seconds, or NAN to set
    double setTo;
    double expectedNow;
    std::uint64_t expectedTickDelta;
  };
  // Setting forward from 60 s past 38000.5 to 38001.0 adds the remaining 43140000 ms to the tick.
  // Setting back leaves the tick at 43200000, and the next 0.25 s adds 250.
  const Step steps[] = {
      {1, 0, 38000.5 + 1 / 86400.0, 1000},         {59, 0, 38000.5 + 60 / 86400.0, 60000},
      {NAN, 38001.0, 38001.0, 43200000},  // set forward: tick moves with it
      {NAN, 38000.0, 38000.0, 43200000},  // set back: tick never runs backwards
      {0.25, 0, 38000.0 + 0.25 / 86400, 43200250},
  };
  for (const auto& s : steps) {
    if (std::isnan(s.advance))
      fake.set(s.setTo);
    else
      fake.advanceSeconds(s.advance);
    EXPECT_NEAR(fake.now(), s.expectedNow, 1e-9);
    EXPECT_EQ(fake.tickMs() - tick0, s.expectedTickDelta);
  }
}

TEST_F(ClockTest, ManySecondStepsDoNotDrift) {
  FakeClock fake(38000.0);
  for (int i = 0; i < 86400; ++i) fake.advanceSeconds(1);
  // Exactly one day later, to the millisecond.
  EXPECT_EQ(std::llround((fake.now() - 38000.0) * 86400000.0), 86400000);
  // Exact equality: 86400 one-second steps must gather no floating-point error.
  EXPECT_EQ(fake.now(), 38001.0);
}

TEST_F(ClockTest, InjectedClockIsTheOneEveryoneReads) {
  FakeClock fake(38000.5);
  setClock(&fake);
  EXPECT_EQ(Now(), 38000.5);
  const std::uint64_t tick = GetTickCount();
  fake.advanceSeconds(10);
  EXPECT_EQ(GetTickCount() - tick, 10000u);
  EXPECT_EQ(&clock(), &fake);
  // clock() returns a reference to the injected clock, so it is cleared before the local fake goes
  // out of scope.
  setClock(nullptr);
  EXPECT_NE(&clock(), &fake);
  EXPECT_GT(Now(), 40000.0);  // the real date, well after 2009
}

}  // namespace
}  // namespace tarrivo::platform
