// The system options pages as one record: loaded and saved together, and
// the backup file's system section on their controls.
#include "config/system/systempages.h"

#include <QComboBox>
#include <QWidget>

#include <algorithm>

#include "config/pages/pagehost.h"

namespace tarrivo::config {

TSystemPages::TSystemPages(TPageHost& host) : QObject(host.hostWindow()), host_(host) { setObjectName("SystemPages"); }

TSystemPages::~TSystemPages() = default;

void TSystemPages::useTimingPages(TTimingCorrectionPage& correction, TNotRunningPage& notRunning) {
  correction_ = &correction;
  notRunning_ = &notRunning;
}

void TSystemPages::useOptionPages(TDisplayPage& display, TStartupPage& startup, THotKeyPage& hotKeys, TLanPage& lan) {
  display_ = &display;
  startup_ = &startup;
  hotKeys_ = &hotKeys;
  lan_ = &lan;
}

QComboBox* TSystemPages::accountSelector() const { return host_.hostWindow()->findChild<QComboBox*>("cbUser"); }

void TSystemPages::ShowLanRole(bool client) { lan_->ShowLanRole(client); }

void TSystemPages::LoadSystemPages() {
  startup_->showStartup();
  // The values that are one control each: the monitor's style and the
  // message time, the hot-key switch, the offset switches, the LAN client
  // switch and the start-up switches.
  display_->loadValues();
  hotKeys_->loadValues();
  correction_->loadValues();
  lan_->loadValues();
  startup_->loadValues();
  const core::TSystemOptions o = core::LoadSystemOptions();
  loadedOptions_ = o;
  display_->showOptions(o);
  hotKeys_->showOptions(o);
  correction_->showOptions(o);
  notRunning_->showOptions(o);
  const int isp = o.selectedAccount;
  if (QComboBox* cbUser = accountSelector(); cbUser->count() > 0)
    cbUser->setCurrentIndex(isp >= 0 && isp < cbUser->count() ? isp : 0);
  lan_->showOptions(o);
}

core::TSaveStatus TSystemPages::SaveSystemPages() {
  // The ordinary telephone tariffs, the schedule, the program list and the
  // web filter are saved by their pages when those exist.
  core::TSaveStatus status = startup_->savePassword();
  status.merge(display_->saveValues());
  status.merge(hotKeys_->saveValues());
  status.merge(correction_->saveValues());
  status.merge(lan_->saveValues());
  status.merge(startup_->saveValues());
  // The bound values keep what was loaded here (the pages have just stored
  // them), so that they are not written twice.
  core::TSystemOptions o = loadedOptions_;
  o.displayStyle.reset();
  o.saveDir.reset();
  o.server.reset();
  display_->takeOptions(o);
  hotKeys_->takeOptions(o);
  correction_->takeOptions(o);
  notRunning_->takeOptions(o);
  o.selectedAccount = std::max(accountSelector()->currentIndex(), 0);
  lan_->takeOptions(o);
  status.merge(core::SaveSystemOptions(o, &loadedOptions_));
  if (status.ok()) loadedOptions_ = o;
  status.merge(display_->saveLanguage());
  return status;
}

// --- The backup file's system section.

std::map<std::string, TSystemPages::BackupBinding, std::less<>> TSystemPages::backupBindings() {
  TSystemBackupBindings b;
  startup_->addBackupBindings(b);
  display_->addBackupBindings(b);
  notRunning_->addBackupBindings(b);
  correction_->addBackupBindings(b);
  b["cbisp"] = BackupIndexBinding(accountSelector());
  b["language"] = {[] { return std::string("1"); }, nullptr};
  return b;
}

QString TSystemPages::recordTimeText() const { return notRunning_->recordTimeText(); }

void TSystemPages::valuesTaken() {
  display_->valuesTaken();
  correction_->valuesTaken();
}

}  // namespace tarrivo::config
