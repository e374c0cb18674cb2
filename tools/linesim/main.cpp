// linesim: started by the dial-up stand-in for each connection it dials.
// It simulates modem and provider for entries with Device=sim and runs and
// follows pppd for entries with Device=pppd:<peer> (see docs/linesim.md).
#include "platform/ras_internal.h"

int main(int argc, char** argv) { return tarrivo::platform::rasimpl::runLineHelper(argc, argv); }
