#pragma once
// Identity of this machine for the LAN-client account: the account is the
// Windows user name, the connection name the user name followed by "[@",
// the computer name and "]".

#include <string>
#include <vector>

#include "core/text/datetime.h"

namespace tarrivo::connection {

class TLocalNet {
 public:
  // Create: both lists and the start time (now minus 4 seconds, time of day).
  TLocalNet();

  // The first address of the local host name, "" when unknown.
  static std::string GetLocalIP();
  // The user name and the computer name, at most 20 characters each.
  static std::string GetUserName();
  static std::string GetComputerName();

  std::vector<std::string> accountNames;
  std::vector<std::string> connectionNames;
  core::TDateTime startTime = 0;
};

}  // namespace tarrivo::connection
