#pragma once
// Command table of the console companion. Each cmd_*.cpp registers its
// commands with a static CommandRegistration, so adding a command family
// touches no other file.

#include <functional>
#include <string>
#include <vector>

namespace tarrivo::cli {

using Args = std::vector<std::string>;

struct Command {
  std::string name;   // first word, e.g. "reg"
  std::string usage;  // lines shown by --help, e.g. "reg import FILE.reg"
  // Receives the words after the name; returns the exit code.
  std::function<int(const Args&)> run;
};

struct CommandRegistration {
  explicit CommandRegistration(Command command);
};

const std::vector<Command>& commands();

// Says on stderr that reading each of `files` stopped on an I/O error;
// returns the exit code for it (1 when any, else 0).
int ReportFailedReads(const std::vector<std::string>& files);

}  // namespace tarrivo::cli
