#pragma once
// The system options of the configuration window as one stored record: the
// display, start-up, hot-key and LAN pages (nbk_sys_step2 "0", "1", "4",
// "8") and the timing pages (nbk_sys_step1 "0", "1"), each a widget of its
// own (config/system/optionpages.h), together with the account selector of
// the tariff pages. Loaded when the window is created, saved when it
// closes; also what the backup file's system section reads and writes.

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>

#include "config/system/optionpages.h"
#include "core/settings/recordcodec.h"
#include "core/settings/systemoptions.h"

class QComboBox;

namespace tarrivo::config {

class TPageHost;

class TSystemPages : public QObject {
  Q_OBJECT
 public:
  explicit TSystemPages(TPageHost& host);
  ~TSystemPages() override;

  // The pages, once the window has placed them in its containers.
  void useTimingPages(TTimingCorrectionPage& correction, TNotRunningPage& notRunning);
  void useOptionPages(TDisplayPage& display, TStartupPage& startup, THotKeyPage& hotKeys, TLanPage& lan);

  // The LAN page says whether this machine is a LAN client or the server.
  void ShowLanRole(bool client);
  // Whether the monitor starts with the system, and the options.
  void LoadSystemPages();
  core::TSaveStatus SaveSystemPages();

  // --- The backup file's system section on the controls.
  using BackupBinding = TSystemBackupBinding;
  // The single values of the section by their key.
  std::map<std::string, BackupBinding, std::less<>> backupBindings();
  // The record time as typed (the backup refuses one that is no number).
  QString recordTimeText() const;
  // After values were put into the controls: the manual language choice and
  // the fields each switch enables.
  void valuesTaken();

 private:
  // The account selector of the tariff pages, which the options store.
  QComboBox* accountSelector() const;

  TPageHost& host_;
  TDisplayPage* display_ = nullptr;
  TStartupPage* startup_ = nullptr;
  THotKeyPage* hotKeys_ = nullptr;
  TLanPage* lan_ = nullptr;
  TTimingCorrectionPage* correction_ = nullptr;
  TNotRunningPage* notRunning_ = nullptr;
  // The options when the pages were loaded or last saved (only changed
  // values are saved).
  core::TSystemOptions loadedOptions_;
};

}  // namespace tarrivo::config
