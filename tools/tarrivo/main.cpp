// tarrivo: the console companion of the suite.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {

static std::vector<Command>& table() {
  static std::vector<Command> t;
  return t;
}

CommandRegistration::CommandRegistration(Command command) { table().push_back(std::move(command)); }

const std::vector<Command>& commands() { return table(); }

int ReportFailedReads(const std::vector<std::string>& files) {
  for (const std::string& f : files) std::cerr << "tarrivo: reading " << f << " stopped on an I/O error\n";
  return files.empty() ? 0 : 1;
}

}  // namespace tarrivo::cli

static void printHelp(std::ostream& out) {
  out << "usage: tarrivo COMMAND [ARGS...]\n\n"
         "The program directory is TARRIVO_HOME (else the directory of this program;\n"
         "installed, $XDG_DATA_HOME/tarrivo or ~/.local/share/tarrivo);\n"
         "the registry store is TARRIVO_REGISTRY (else <program dir>/registry.db).\n\n"
         "commands:\n";
  auto cmds = tarrivo::cli::commands();
  std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& c : cmds) out << c.usage;
  out << "  --help                       this text\n";
}

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    printHelp(words.empty() ? std::cerr : std::cout);
    return words.empty() ? 2 : 0;
  }
  for (const auto& c : tarrivo::cli::commands()) {
    if (c.name == words[0]) {
      return c.run(tarrivo::cli::Args(words.begin() + 1, words.end()));
    }
  }
  std::cerr << "tarrivo: unknown command '" << words[0] << "' (see tarrivo --help)\n";
  return 2;
}
