#pragma once
// What the dial command reads of the metering core and what it does to it:
// it reads the connection, its dial marks, the accounts, the running
// record's marks, the texts and the pseudo sources; it changes the dial
// marks, the connection's warning mark, the selected connection, the
// counted interface and the texts through those parts' own operations, and
// hands the core the dial notifications. MeterCore implements it.

#include <string>

#include "monitor/meter/accountcontext.h"
#include "monitor/meter/connectionstate.h"
#include "monitor/meter/connlink.h"
#include "monitor/meter/dialmarks.h"
#include "monitor/meter/meterdisplay.h"
#include "monitor/meter/runningrecord.h"
#include "monitor/meter/traffic.h"

namespace tarrivo::monitor {

class DialMeter {
 public:
  virtual ~DialMeter() = default;

  // --- What the dial command reads.
  virtual const ConnectionState& Connection() const = 0;
  virtual const DialMarks& Dial() const = 0;
  virtual const AccountContext& Accounts() const = 0;
  virtual const RunningRecord& Record() const = 0;
  virtual const MeterDisplay& Display() const = 0;
  // The pseudo sources (null when not in use).
  virtual PppoeLink* EnterNet() const = 0;
  virtual LanClientLink* LocalNet() const = 0;

  // --- What it changes.
  virtual DialMarks& EditDial() = 0;
  virtual ConnectionState& EditConnection() = 0;
  virtual AccountContext& EditAccounts() = 0;
  virtual TrafficCounters& EditTraffic() = 0;
  virtual MeterDisplay& EditDisplay() = 0;
  // Makes `key` the account being metered and loads its plan and tariff.
  virtual void LoadAccount(const std::string& key) = 0;
  // Reloads the special numbers and holidays.
  virtual void LoadSpecialLists() = 0;
  // A dial notification (WM_RASDIALEVENT), on the GUI thread.
  virtual void OnRasDialEvent(unsigned state, unsigned error) = 0;
};

}  // namespace tarrivo::monitor
