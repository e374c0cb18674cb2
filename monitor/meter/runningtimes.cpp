/*
 * Sets the running times by splitting date-and-time values into dates and times of day.
 */
#include "monitor/meter/runningtimes.h"

#include "core/text/datetime.h"

namespace tarrivo::monitor {

void RunningTimes::Reset(double now) {
  PhoneStart = NetStart = LastTick = SecondMark = core::TimeOf(now);
  StartDate = TickDate = core::DateOf(now);
  // Unsplit: the mail check keeps the whole date and time.
  LastMailCheck = now;
}

void RunningTimes::Start(double start, double now) {
  PhoneStart = core::TimeOf(start);
  StartDate = core::DateOf(start);
  LastTick = core::TimeOf(now);
  TickDate = core::DateOf(now);
  NetStart = PhoneStart;
}

}  // namespace tarrivo::monitor
