// tarrivo version: the suite's version as every program reads it, from the
// version file beside the running program.
#include <iostream>

#include "platform/system.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

int version(const Invocation&) {
  std::cout << platform::ownVersionText() << "\n";
  return kExitOk;
}

const CommandRegistration reg{
    Command{"version", "", "the suite's version (a.b.c.d, 0.0.0.0 when unknown)", "", {}, 0, 0, version}};

}  // namespace
}  // namespace tarrivo::cli
