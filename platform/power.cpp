// Power-off through an outside command: TARRIVO_POWEROFF_CMD, split into
// words (never a shell), else the system's own command. Tests and demos
// always point it at a harmless recorder.

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process_internal.h"
#include "platform/system.h"

namespace tarrivo::platform {

bool ExitWindowsEx(unsigned flags) {
  const char* configured = std::getenv("TARRIVO_POWEROFF_CMD");
  std::string command;
  if (configured && *configured)
    command = configured;
  else
    command = (flags & EWX_REBOOT) ? "systemctl reboot" : "systemctl poweroff";
  const std::vector<std::string> words = splitCommandLine(command);
  if (words.empty()) return false;
  const std::string program = detail::findProgram(words[0]);
  if (program.empty()) return false;

  detail::SpawnOptions options;
  options.watch = false;  // waited for here
  options.extraEnv.push_back("TARRIVO_EXIT_FLAGS=" + std::to_string(flags));
  const pid_t pid = detail::spawn(program, words, options);
  if (pid <= 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tarrivo::platform
