/*
 * Starts the configuration program as a single instance, sets up phone-book entry dialogs and the
 * RAS provider, shows the settings window, then runs the event loop.
 */
#include "config/toolboxentry.h"

#include <QTimer>

#include "config/frmsetting.h"
#include "kit/entrydialog.h"
#include "kit/programentry.h"
#include "netman/nmbackend.h"

namespace tarrivo::config {

int RunToolbox(int& argc, char** argv, const std::function<void(TFrmSetting&)>& shown) {
  kit::ProgramEntry entry(argc, argv, {.applicationTitle = QStringLiteral("参数配置"), .mutexName = "工具箱"});
  // A second instance returns at once without a window.
  if (!entry.shouldRun()) return entry.exitCode();
  kit::InstallPhonebookEntryDialogs();
  netman::InstallRasProvider();
  TFrmSetting form({.arguments = entry.arguments()});
  form.show();
  // With delay 0 the callback runs only after the event loop starts, once the window has been
  // shown. The captures by reference stay valid because exec() blocks here.
  if (shown) QTimer::singleShot(0, &form, [&form, &shown] { shown(form); });
  return entry.exec();
}

}  // namespace tarrivo::config
