/*
 * A self-pipe turns SIGTERM, SIGINT and SIGHUP into a readable descriptor: the handler sets a
 * shared flag and writes a byte, and TakeTerminationRequest drains the pipe and clears the flag.
 * TerminationRequestFd must be called first; if the pipe cannot be made, it installs no handler
 * and answers -1.
 */
#include "platform/termsignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace tarrivo::platform {

namespace {

int pipeFds[2] = {-1, -1};
std::atomic<bool> requested{false};

void onSignal(int) {
  // Only async-signal-safe work here: a flag and one byte down the pipe.
  requested = true;
  const char byte = 1;
  // The write end is non-blocking, so a full pipe drops the byte rather than stalling the handler;
  // the flag still keeps the request.
  if (pipeFds[1] >= 0) (void)!write(pipeFds[1], &byte, 1);
}

}  // namespace

int TerminationRequestFd() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe(pipeFds) != 0) {
      pipeFds[0] = pipeFds[1] = -1;
      return;
    }
    for (int fd : pipeFds) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  });
  return pipeFds[0];
}

bool TakeTerminationRequest() {
  char buf[64];
  if (pipeFds[0] >= 0)
    while (read(pipeFds[0], buf, sizeof buf) > 0) {
    }
  return requested.exchange(false);
}

}  // namespace tarrivo::platform
