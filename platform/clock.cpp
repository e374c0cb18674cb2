#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <cmath>

namespace tarrivo::platform {
namespace {

constexpr double kMsPerDay = 86400000.0;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// 1899-12-30 is day 0 of the date-time format.
const long long kEpochOffset = -daysFromCivil(1899, 12, 30);

SystemClock& systemClock() {
  static SystemClock instance;
  return instance;
}

std::atomic<const Clock*> injected{nullptr};

}  // namespace

double SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  const long long days = daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                       static_cast<unsigned>(local.tm_mday)) +
                         kEpochOffset;
  // A leap second (tm_sec 60) is folded into the last second of the day.
  const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
  const long long ms = (local.tm_hour * 3600LL + local.tm_min * 60LL + sec) * 1000LL + ts.tv_nsec / 1000000;
  return static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay;
}

std::uint64_t SystemClock::tickMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000ULL + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000ULL;
}

// The fake clock keeps whole milliseconds so that thousands of one-second
// steps add up exactly instead of drifting by floating-point rounding.
void FakeClock::set(double dateTime) {
  const long long current = std::llround(now_ * kMsPerDay);
  const long long target = std::llround(dateTime * kMsPerDay);
  if (target > current) tick_ += static_cast<std::uint64_t>(target - current);  // the tick never runs backwards
  now_ = static_cast<double>(target) / kMsPerDay;
}

void FakeClock::advanceSeconds(double seconds) {
  const long long current = std::llround(now_ * kMsPerDay);
  const long long step = std::llround(seconds * 1000.0);
  if (step > 0) tick_ += static_cast<std::uint64_t>(step);
  now_ = static_cast<double>(current + step) / kMsPerDay;
}

const Clock& clock() {
  const Clock* c = injected.load(std::memory_order_acquire);
  return c ? *c : systemClock();
}

void setClock(const Clock* c) { injected.store(c, std::memory_order_release); }

long long LocalUtcOffsetSeconds() {
  tzset();  // a changed TZ takes effect
  const time_t now = time(nullptr);
  tm local{};
  if (!localtime_r(&now, &local)) return 0;
  return local.tm_gmtoff;
}

double Now() { return clock().now(); }

std::uint64_t GetTickCount() { return clock().tickMs(); }

}  // namespace tarrivo::platform
