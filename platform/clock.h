#pragma once
// One injectable "now" for the whole process. Date-times are days since
// 1899-12-30 00:00 local time as a double (the record format depends on it).

#include <cstdint>

namespace tarrivo::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date-time, days since 1899-12-30.
  virtual double now() const = 0;
  // Milliseconds of a monotonic counter (GetTickCount).
  virtual std::uint64_t tickMs() const = 0;
};

// The system clock.
class SystemClock final : public Clock {
 public:
  double now() const override;
  std::uint64_t tickMs() const override;
};

// A clock that moves only when told to; tick counter moves with it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(double start = 0.0) : now_(start) {}
  double now() const override { return now_; }
  std::uint64_t tickMs() const override { return tick_; }
  void set(double dateTime);
  void advanceSeconds(double seconds);

 private:
  double now_;
  std::uint64_t tick_ = 1000000;
};

// The current clock (the system clock unless one was injected).
const Clock& clock();
// Injects a clock; nullptr restores the system clock. Not owned.
void setClock(const Clock* clock);

// This machine's own offset from UTC now, in seconds (east positive), from
// its time zone (TZ, else /etc/localtime); daylight saving included.
long long LocalUtcOffsetSeconds();

// Shorthands over clock().
double Now();
std::uint64_t GetTickCount();

}  // namespace tarrivo::platform
