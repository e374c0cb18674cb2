// tarrivo config: the configuration backup file (".fbk") of the
// configuration program, written from and applied to the registry, for
// scripts and for moving settings to another machine.
#include <iostream>
#include <string>

#include "core/formats/backupfile.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

// Min and max operands are both 1, so ParseInvocation has already made sure operands[0] exists;
// CommandLinePath turns a relative name into an absolute one from the working directory, or keeps
// it as given when that fails.
int runExport(const Invocation& inv) {
  const std::string file = CommandLinePath(inv.operands[0]);
  if (!SaveBackupFile(file, ReadBackupFromRegistry())) {
    std::cerr << "tarrivo: cannot write " << file << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int runImport(const Invocation& inv) {
  const std::string file = CommandLinePath(inv.operands[0]);
  std::string error;
  // The file is loaded and checked before the registry is touched, so a file that does not load
  // never reaches WriteBackupToRegistry; LoadBackupFile fills `error` with the reason shown.
  const auto backup = LoadBackupFile(file, &error);
  if (!backup) {
    std::cerr << "tarrivo: " << file << ": " << error << "; nothing imported\n";
    return kExitFailed;
  }
  if (!WriteBackupToRegistry(*backup)) {
    std::cerr << "tarrivo: the registry could not take every setting of " << file << "; nothing imported\n";
    return kExitFailed;
  }
  return kExitOk;
}

// Registered during static initialisation; being named "config export", it joins the "config"
// family of the help and completion.
const CommandRegistration exportRegistration{
    Command{"config export",
            "FILE.fbk",
            "write the system options, dialing schedule, telephone tariffs and mail settings to FILE "
            "(owner-only)",
            "",
            {},
            1,
            1,
            runExport}};
const CommandRegistration importRegistration{
    Command{"config import",
            "FILE.fbk",
            "check FILE and apply it to the registry as one change; a malformed file changes nothing",
            "",
            {},
            1,
            1,
            runImport}};

}  // namespace
}  // namespace tarrivo::cli
