/*
 * Tells whether the peer of a connected local socket runs under this process's effective user id,
 * using SO_PEERCRED where defined and getpeereid elsewhere.
 */
#include "platform/localpeer.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace tarrivo::platform {

bool localPeerIsSameUser(std::intptr_t fd) {
  if (fd < 0) return false;
#if defined(SO_PEERCRED)
  struct ucred cred {};
  socklen_t len = sizeof cred;
  // A failed or short credential read counts as another user.
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == geteuid();
#else
  uid_t uid = 0;
  gid_t gid = 0;
  if (getpeereid(static_cast<int>(fd), &uid, &gid) != 0) return false;
  return uid == geteuid();
#endif
}

}  // namespace tarrivo::platform
