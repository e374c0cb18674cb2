#pragma once
// Process starting shared by the process and power-off stand-ins.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarrivo::platform::detail {

// The executable a word names: "X.exe" maps to the program X of the program
// directory, a path (either separator; relative to the program directory)
// must be an executable file, a bare name is looked up in the program
// directory and then in PATH. "" when there is none.
std::string findProgram(std::string_view word);

struct SpawnOptions {
  std::string workingDir;             // empty: inherit
  std::vector<std::string> extraEnv;  // "NAME=value" added to the environment
  bool watch = true;                  // reap in the background (false: the caller waits)
  // Descriptors handed to the child: {ours, the child's number}. The child's
  // numbers must be above 2 and differ from every `ours`.
  std::vector<std::pair<int, int>> passFds;
  // stderr on /dev/null too (a chatty child; kept when TARRIVO_DEBUG_CHILDREN is set).
  bool quiet = false;
};

// Starts `program` with `args` (args[0] is the program name as shown to it)
// in a process group of its own, stdin and stdout on /dev/null (kept when
// TARRIVO_DEBUG_CHILDREN is set). Returns the pid, or 0 when nothing started.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const SpawnOptions& options);

}  // namespace tarrivo::platform::detail
