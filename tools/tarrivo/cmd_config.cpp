// tarrivo config: the configuration backup file (".fbk") of the
// configuration program, written from and applied to the registry, for
// scripts and for moving settings to another machine.
#include <iostream>
#include <string>

#include "core/backupfile.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

int runConfig(const Args& args) {
  if (args.size() != 2 || (args[0] != "import" && args[0] != "export")) {
    std::cerr << "usage: tarrivo config import|export FILE.fbk\n";
    return 2;
  }
  if (args[0] == "export") {
    if (!SaveBackupFile(args[1], ReadBackupFromRegistry())) {
      std::cerr << "tarrivo: cannot write " << args[1] << "\n";
      return 1;
    }
    return 0;
  }
  std::string error;
  const auto backup = LoadBackupFile(args[1], &error);
  if (!backup) {
    std::cerr << "tarrivo: " << args[1] << ": " << error << "; nothing imported\n";
    return 1;
  }
  if (!WriteBackupToRegistry(*backup)) {
    std::cerr << "tarrivo: the registry could not take every setting of " << args[1] << "; nothing imported\n";
    return 1;
  }
  return 0;
}

const CommandRegistration registration{
    Command{"config",
            "  config export FILE.fbk       write the system options, dialing schedule, telephone\n"
            "                               tariffs and mail settings to FILE (owner-only)\n"
            "  config import FILE.fbk       check FILE and apply it to the registry as one\n"
            "                               change; a malformed file changes nothing\n",
            runConfig}};

}  // namespace
}  // namespace tarrivo::cli
