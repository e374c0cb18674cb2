/*
 * Groups the connection-state changes that touch several flags at once, so each transition sets
 * all of them together.
 */
#include "monitor/meter/connectionstate.h"

namespace tarrivo::monitor {

void ConnectionState::Up() {
  NetConnected = true;
  Metering = true;
  MentionSeconds = 0;
  WarningShown = false;
}

void ConnectionState::DisconnectNotified() {
  DisconnectRequested = true;
  WarningShown = false;
}

// Leaves Metering and the warning mark as they are.
void ConnectionState::EndConnection() {
  IpObtained = false;
  DisconnectRequested = false;
  PhoneStarted = false;
  NetConnected = false;
  ShowOnConnect = true;
}

void ConnectionState::RearmConnectionActions() {
  AutoRunPending = true;
  NewsPending = true;
}

}  // namespace tarrivo::monitor
