/*
 * Turns the scale option into the top of the speed scale, and a speed into a traffic-light level
 * from 0 to 5 measured against that top.
 */
#include "monitor/display/speedscale.h"

#include <cmath>

namespace tarrivo::monitor {

double SpeedMaxFor(int dispSpeedMax, int userMax, double current) {
  switch (dispSpeedMax) {
    case 0:
      return 7;
    case 1:
      return 15;
    case 2:
      return 40;
    case 3:
      return 60;
    case 4:
      return 110;
    case 5:
      return userMax > 0 ? static_cast<double>(userMax) : current;
    default:
      return current;
  }
}

int TrafficLightLevel(double speed, double speedMax) {
  if (!(speed > 0)) return 0;  // zero, negative or not a number
  double unit = speedMax / 6.0;
  // A top of 0, infinity or not a number gives unit 1. Example: top 60 gives unit 10, and speed 35
  // gives floor(3.5) = 3.
  if (unit == 0 || !std::isfinite(unit)) unit = 1;
  const double steps = std::floor(speed / unit);
  int level = steps >= 5 ? 5 : static_cast<int>(steps);
  if (level < 1) level = 1;
  return level;
}

}  // namespace tarrivo::monitor
