// tarrivo: the console companion of the suite.
#include <string>
#include <vector>

#include "tools/tarrivo/commands.h"

int main(int argc, char** argv) {
  return tarrivo::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
