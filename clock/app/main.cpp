// clockmend: the clock strip. Started by the monitor ("clockmend -ledgora",
// the argument is not read); ends at once when the monitor's window is
// missing, and on message 1725.
#include <QApplication>

#include "clock/worldtimer.h"
#include "kit/programentry.h"
#include "netclient/daytime.h"

int main(int argc, char** argv) {
  tarrivo::kit::ProgramOptions options;
  options.applicationTitle = QStringLiteral("Internet Timer");
  options.needsMonitor = true;
  tarrivo::kit::ProgramEntry entry(argc, argv, options);
  if (!entry.shouldRun()) return entry.exitCode();
  tarrivo::clock::TfrmWorldTimer form(tarrivo::clock::ReadTimerSettings());
  // A tool window does not count as the last window of the program.
  QObject::connect(&form, &tarrivo::clock::TfrmWorldTimer::ended, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  form.show();
  return entry.exec();
}
