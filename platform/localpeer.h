#pragma once
// Who is at the other end of a local (Unix domain) socket. The window-message
// bus accepts posts only from processes of the same user.

#include <cstdint>

namespace tarrivo::platform {

// True when the peer of the connected local socket `fd` runs under the same
// user id as this process; false when it does not or cannot be told.
bool localPeerIsSameUser(std::intptr_t fd);

}  // namespace tarrivo::platform
