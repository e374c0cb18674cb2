#pragma once
// A request from the system to end the program (SIGTERM, SIGINT, SIGHUP: a
// log-out, a service manager, Ctrl+C), turned into something an event loop
// can wait for, so a resident program closes in order instead of dying.

namespace tarrivo::platform {

// Installs the handlers (once) and answers a descriptor that becomes
// readable when a termination request arrives; -1 when that cannot be set
// up. The caller watches it with its event loop and, when it is readable,
// calls TakeTerminationRequest.
int TerminationRequestFd();
// True when a request arrived since the last call (and drains the descriptor).
bool TakeTerminationRequest();

}  // namespace tarrivo::platform
