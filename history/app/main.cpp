// browser: the history browser, started by the monitor ("browser.exe").
#include <QApplication>

#include "connection/accountlist.h"
#include "history/frmdetail.h"
#include "kit/programentry.h"
#include "netman/nmbackend.h"

// Exits with ProgramEntry's code when it says not to run; otherwise installs the RAS provider,
// shows a TfrmDetail built on the machine's account names and returns entry.exec().
int main(int argc, char** argv) {
  tarrivo::kit::ProgramOptions options;
  options.applicationTitle = QStringLiteral("历史记录");
  tarrivo::kit::ProgramEntry entry(argc, argv, options);
  if (!entry.shouldRun()) return entry.exitCode();
  tarrivo::netman::InstallRasProvider();
  tarrivo::history::TfrmDetail form(tarrivo::connection::BuildMachineAccountList().accountNames);
  form.show();
  return entry.exec();
}
