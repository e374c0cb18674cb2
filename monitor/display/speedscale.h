#pragma once
// The top of the speed scale and the traffic-light levels of the tray icon.

namespace tarrivo::monitor {

// The scale top (KB/s) chosen by the option `DispSpeedMax`: 0 gives 7, 1 15,
// 2 40, 3 60, 4 110, 5 the user's own top `userMax`. Any other value leaves
// `current` as it is. A user top that is not positive keeps `current` too, so
// the graphs never divide by zero.
double SpeedMaxFor(int dispSpeedMax, int userMax, double current);

// The level 0..5 of one direction for the traffic-light image: the speed
// divided by SpeedMax / 6 (1 when that is 0), the fraction dropped, at most 5,
// and at least 1 for any speed above 0.
int TrafficLightLevel(double speed, double speedMax);

}  // namespace tarrivo::monitor
