// tarrivo version: the suite's version as every program reads it, from the
// version file beside the running program.
#include <iostream>

#include "platform/system.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

int version(const Args& args) {
  if (!args.empty()) {
    std::cerr << "usage: tarrivo version\n";
    return 2;
  }
  std::cout << platform::ownVersionText() << "\n";
  return 0;
}

const CommandRegistration reg{
    {"version", "  version                      the suite's version (a.b.c.d, 0.0.0.0 when unknown)\n", version}};

}  // namespace
}  // namespace tarrivo::cli
