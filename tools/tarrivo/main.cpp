// tarrivo: the console companion of the suite.
#include <string>
#include <vector>

#include "tools/tarrivo/commands.h"
#ifdef TARRIVO_QT_LOG
#include "kit/qtlog.h"
#endif

int main(int argc, char** argv) {
#ifdef TARRIVO_QT_LOG
  // What Qt says about a failed lookup or connection goes into the log too.
  tarrivo::kit::InstallQtMessageLog();
#endif
  return tarrivo::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
