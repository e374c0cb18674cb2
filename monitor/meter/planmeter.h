#pragma once
// What the plan checks read of the metering core and what they do to it:
// they read the connection, its traffic, the accounts with the plan, the
// running fees and the texts; they cancel redials, mark the plan's warning
// and delayed hang-up, and set the LAN status text, through those parts'
// own operations. MeterCore implements it.

#include "monitor/meter/accountcontext.h"
#include "monitor/meter/connectionstate.h"
#include "monitor/meter/dialmarks.h"
#include "monitor/meter/meterdisplay.h"
#include "monitor/meter/runningrecord.h"
#include "monitor/meter/traffic.h"

namespace tarrivo::monitor {

class PlanMeter {
 public:
  virtual ~PlanMeter() = default;

  // --- What the plan checks read.
  virtual const ConnectionState& Connection() const = 0;
  virtual const TrafficCounters& Traffic() const = 0;
  virtual const AccountContext& Accounts() const = 0;
  virtual const RunningRecord& Record() const = 0;
  virtual const MeterDisplay& Display() const = 0;

  // --- What they change.
  virtual DialMarks& EditDial() = 0;
  virtual ConnectionState& EditConnection() = 0;
  virtual MeterDisplay& EditDisplay() = 0;
};

}  // namespace tarrivo::monitor
