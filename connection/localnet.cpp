/*
 * Gives this machine's LAN-client identity. The current user is the one account name, and the
 * connection is named user plus "[@computer]", with both names cut to 20 ANSI bytes. The start
 * time is set to four seconds before construction.
 */
#include "connection/localnet.h"

#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/system.h"

namespace tarrivo::connection {

namespace {

// The names came through 20-character buffers.
std::string upTo20(std::string_view text) {
  return platform::truncateToAnsiBytes(text, 20);  // unchanged when it fits
}

}  // namespace

TLocalNet::TLocalNet() {
  const std::string user = GetUserName();
  accountNames = {user};
  connectionNames = {user + "[@" + GetComputerName() + "]"};
  // The start time is the time of day four seconds before construction.
  startTime = core::SecondsToTimeOfDay(core::TimeOfDaySeconds(core::Now()) - 4);
}

std::string TLocalNet::GetLocalIP() { return core::GetLocalIPText(); }

std::string TLocalNet::GetUserName() { return upTo20(platform::GetUserNameA()); }

std::string TLocalNet::GetComputerName() { return upTo20(platform::GetComputerNameA()); }

}  // namespace tarrivo::connection
