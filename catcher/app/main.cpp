// sitehaul: the page catcher. Ends at once when the monitor's window is
// missing.
#include <QApplication>

#include "catcher/downplan.h"
#include "kit/programentry.h"

int main(int argc, char** argv) {
  tarrivo::kit::ProgramOptions options;
  options.applicationTitle = QStringLiteral("Havrel-Sitehaul");
  options.needsMonitor = true;
  tarrivo::kit::ProgramEntry entry(argc, argv, options);
  if (!entry.shouldRun()) return entry.exitCode();
  tarrivo::catcher::TfrmDownPlan form;
  form.show();
  return entry.exec();
}
