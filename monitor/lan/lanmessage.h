#pragma once
// One message of the LAN group as read from the wire: the ANSI-code-page
// text of one read, "name|payload" (the payload may itself hold "|"; the
// bare words of a client have no payload).

#include <string>
#include <string_view>

namespace tarrivo::monitor {

struct LanMessage {
  std::string name;     // before the first "|", the whole text without one
  std::string payload;  // after the first "|"
};

// The wire bytes in UTF-8, split at the first "|".
LanMessage SplitLanMessage(std::string_view wire);

}  // namespace tarrivo::monitor
