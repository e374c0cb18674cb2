#pragma once
// The running times of the metered connection: dates and times of day
// (days since 1899-12-30). The tick keeps them; the start-up and a
// connection's end set them through the operations below.

namespace tarrivo::monitor {

class RunningTimes {
 public:
  double PhoneStart = 0;
  double NetStart = 0;
  double StartDate = 0;
  double LastTick = 0;
  double TickDate = 0;
  double IpTime = 0;
  double StartupDuration = 0;  // days
  double SecondMark = 0;
  double LastMailCheck = 0;

  // Every time starts at `now` (a date and time); the mail is checked from
  // then on.
  void Reset(double now);
  // Start-up: the second the speeds are measured from (a time of day).
  void MarkSecond(double timeOfDay) { SecondMark = timeOfDay; }
  // Start-up: how long a connection found running has been up (days); the
  // first tick counts its start back by it.
  void SetStartupDuration(double days) { StartupDuration = days; }
  // Phone and net start at `start`, the last tick at `now` (dates and times).
  void Start(double start, double now);
  // The connection ended at `now`: the next one starts from there.
  void EndConnection(double now) { Start(now, now); }
};

}  // namespace tarrivo::monitor
