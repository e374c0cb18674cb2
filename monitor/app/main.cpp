// tollgauge: the resident monitor.
#include "kit/programentry.h"
#include "monitor/programentry.h"

int main(int argc, char** argv) {
  tarrivo::kit::ProgramEntry entry(argc, argv, tarrivo::monitor::MonitorProgramOptions());
  // When ProgramEntry decides from the arguments that the monitor should not run, its exit code is
  // returned at once.
  if (!entry.shouldRun()) return entry.exitCode();
  return tarrivo::monitor::RunMonitor(entry);
}
