#pragma once
// Command table of the console companion. Each cmd_*.cpp registers its
// commands with a static CommandRegistration, so adding a command family
// touches no other file. Every command declares its options and operands
// here and one parser (cli.cpp) reads them, so help, errors and exit codes
// are the same in every command; the manual page and the bash completion
// are generated from the same table.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::cli {

// Exit codes, the same in every command.
inline constexpr int kExitOk = 0;       // done
inline constexpr int kExitFailed = 1;   // the job failed (or a --alert level is passed)
inline constexpr int kExitUsage = 2;    // bad usage: nothing was done
inline constexpr int kExitNothing = 3;  // nothing to act on (no monitor running, no record)

struct Option {
  std::string name;   // "--json"
  std::string value;  // the value's placeholder ("N", "FROM TO"); empty: a switch
  std::string help;   // one or more sentences
  // Words the option takes (the placeholder's words; 0 for a switch).
  int words() const;
  // The value may be left out (taken only when the next word is no option).
  bool optionalValue = false;
};

class Invocation;

struct Command {
  std::string name;      // "price", or "ras list" for a command of a family
  std::string operands;  // "[FILE...]", as the synopsis shows them
  std::string brief;     // one line for the command list
  std::string details;   // further text of its help (may be empty)
  std::vector<Option> options;
  int minOperands = 0;
  int maxOperands = 0;  // -1: any number
  std::function<int(const Invocation&)> run;
};

// The words of one run after the parser read them.
class Invocation {
 public:
  const Command* command = nullptr;
  std::vector<std::string> operands;

  bool has(std::string_view option) const;
  // The last value given to `option` (its first word), else `fallback`.
  std::string value(std::string_view option, std::string fallback = {}) const;
  // Every word given to `option`, in order (all occurrences).
  std::vector<std::string> values(std::string_view option) const;

  struct Given {
    std::string option;
    std::vector<std::string> words;
  };
  std::vector<Given> given;  // options in command-line order
};

struct CommandRegistration {
  explicit CommandRegistration(Command command);
};

// Every command, sorted by name.
std::vector<const Command*> commands();

// A usage error of a command: the message and the usage on stderr; returns 2.
int UsageError(const Command& command, const std::string& message);
inline int UsageError(const Invocation& inv, const std::string& message) { return UsageError(*inv.command, message); }

// Reads `words` (after the command name) for `command`. On --help prints the
// command's help and sets *exitCode to 0; on an error prints it and sets 2.
// Returns true when the command should run with *out.
bool ParseInvocation(const Command& command, const std::vector<std::string>& words, Invocation* out, int* exitCode);

// Runs the whole command line (argv without the program name).
int RunCommandLine(const std::vector<std::string>& words);

// Says on stderr that reading each of `files` stopped on an I/O error;
// returns the exit code for it (1 when any, else 0).
int ReportFailedReads(const std::vector<std::string>& files);

// A path named on the command line, as the working directory reads it
// (the programs resolve relative stored paths against the program
// directory; a user's relative path is the shell's).
std::string CommandLinePath(const std::string& path);

// The time limit of a network command in milliseconds: --timeout SECONDS
// when given (a positive number, fractions allowed), else the stored
// `storedSeconds` (at least one second). False after a usage error (printed,
// *exitCode set).
bool TimeoutMs(const Invocation& inv, int storedSeconds, int* ms, int* exitCode);
Option TimeoutOption(std::string_view setting);

// The option every listing takes.
Option JsonOption();

}  // namespace tarrivo::cli
