#pragma once
// NetworkManager's connection profiles as entries of the dial-up stand-in,
// over the system D-Bus (QtDBus). Dial = ActivateConnection, hang-up =
// DeactivateConnection; states and counters come from the daemon's signals
// into a cache that the RAS calls read, so a metering tick costs no D-Bus
// round trip. Passwords go to the daemon through a secret agent of the
// dialling process, for that one dial. All D-Bus work runs on a thread of
// its own, so the calls work from any thread and without an event loop of
// the caller's.

#include <string>

namespace tarrivo::netman {

// Installs the backend into the RAS calls (once per process; later calls do
// nothing). Returns whether NetworkManager answered; without it the phone
// book works as before and `note` (when given) gets one sentence for the user.
bool InstallRasProvider(std::string* note = nullptr);

}  // namespace tarrivo::netman
