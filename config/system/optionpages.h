#pragma once
// The system options pages of the configuration window, each a widget
// owning its controls: display and language, start-up and management
// password, hot keys, LAN (nbk_sys_step2 "0", "1", "4", "8"), and the timing
// pages (nbk_sys_step1: the menu, timing correction "0", monitoring while
// the monitor is not running "1"). They share one stored record, which
// TSystemPages (config/system/systempages.h) loads and saves through them.

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/recordcodec.h"
#include "core/settings/settings.h"
#include "core/settings/systemoptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tarrivo::kit {
class TMaskEdit;
class TNotebook;
class TSettingBinder;
}  // namespace tarrivo::kit

namespace tarrivo::config {

class TPageHost;

// One value of the backup file's system section on the controls.
struct TSystemBackupBinding {
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;  // null: written, never read back
};
// The single values of the section by their key.
using TSystemBackupBindings = std::map<std::string, TSystemBackupBinding, std::less<>>;
// The index chosen in `box` (an index beyond the list leaves it unchosen).
TSystemBackupBinding BackupIndexBinding(QComboBox* box);

// A page whose controls that are one value each are bound to their
// declarations in the catalogue.
class TBoundOptionsPage : public QWidget {
 public:
  ~TBoundOptionsPage() override;

  // Puts the bound values into their controls.
  void loadValues();
  // Writes those whose control changed since the load or the last save, and
  // those not stored then; names every value it could not write.
  core::TSaveStatus saveValues();

 protected:
  explicit TBoundOptionsPage(QWidget* parent);
  // Binds the page's controls named after `values` (once they are built).
  void bindValues(const std::vector<const core::settings::Setting*>& values);

 private:
  std::unique_ptr<kit::TSettingBinder> binder_;
};

// Display: the monitor's style, the line speed scale, the message time,
// the report folder, and the language.
class TDisplayPage : public TBoundOptionsPage {
  Q_OBJECT
 public:
  TDisplayPage(TPageHost& host, QWidget* parent);

  void showOptions(const core::TSystemOptions& o);
  void takeOptions(core::TSystemOptions& o) const;
  // Stores the language chosen when it is another than the stored one;
  // names the choice when it could not be written.
  core::TSaveStatus saveLanguage();
  void addBackupBindings(TSystemBackupBindings& b);
  // After values were put into the controls: the manual language choice
  // and the speed field the scale enables.
  void valuesTaken();

 private:
  void cbxDispLineSpeedChange();
  void dxButton45Click();

  TPageHost& host_;
  QComboBox* cbxDispMsg = nullptr;
  QComboBox* cbxDispLineSpeed = nullptr;
  QLineEdit* edtUserMaxSpeedValue = nullptr;
  QLabel* lblUserMax = nullptr;
  QLabel* lblUserMaxUnit = nullptr;
  QLineEdit* edtmsgDisplay = nullptr;
  QLineEdit* edtSavedir = nullptr;
  // Language: automatic (the locale's) or one of the language files.
  QRadioButton* rbLangAuto = nullptr;
  QRadioButton* rbLangManual = nullptr;
  QComboBox* cbxLanguage = nullptr;
};

// Start-up: the monitor's start-up switches, starting with the system
// (written at once), and the management password.
class TStartupPage : public TBoundOptionsPage {
  Q_OBJECT
 public:
  explicit TStartupPage(QWidget* parent);

  // Whether the monitor starts with the system; the password fields empty.
  void showStartup();
  // Writes the password typed, when both fields hold the same; names it
  // when it could not be written (it is tried again at the next save).
  core::TSaveStatus savePassword();
  void addBackupBindings(TSystemBackupBindings& b);

 private:
  void CHKautoClick();

  bool passwordEdited_ = false;
  std::vector<QCheckBox*> startupFlags_;
  QCheckBox* CHKauto = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
};

// Hot keys: the switch and six modifier + key pairs.
class THotKeyPage : public TBoundOptionsPage {
  Q_OBJECT
 public:
  explicit THotKeyPage(QWidget* parent);

  void showOptions(const core::TSystemOptions& o);
  void takeOptions(core::TSystemOptions& o) const;

 private:
  QCheckBox* chkOneKey = nullptr;
  std::array<QComboBox*, 6> hotMods_{};
  std::array<QComboBox*, 6> hotKeys_{};
};

// LAN: the server (a client's only), client or server, and sharing the
// line on one interface.
class TLanPage : public TBoundOptionsPage {
  Q_OBJECT
 public:
  TLanPage(TPageHost& host, QWidget* parent);

  // Whether this machine is a LAN client or the server.
  void ShowLanRole(bool client);
  void showOptions(const core::TSystemOptions& o);
  void takeOptions(core::TSystemOptions& o) const;

 private:
  bool clientMode() const;

  TPageHost& host_;
  kit::TMaskEdit* edtServer = nullptr;
  QLabel* Label195 = nullptr;
  QCheckBox* chkNoSrvCli = nullptr;
  // LAN sharing: off, or on one interface; the warning says who can dial.
  QCheckBox* chkLanShare = nullptr;
  QComboBox* cbxLanShareInterface = nullptr;
  QLabel* lblLanShareWarning = nullptr;
};

// The timing pages' menu: which of the two pages to show.
class TTimingMenuPage : public QWidget {
  Q_OBJECT
 public:
  TTimingMenuPage(kit::TNotebook& book, QWidget* parent);
};

// Timing correction: where the start times come from, and the offsets.
class TTimingCorrectionPage : public TBoundOptionsPage {
  Q_OBJECT
 public:
  TTimingCorrectionPage(kit::TNotebook& book, QWidget* parent);

  void showOptions(const core::TSystemOptions& o);
  void takeOptions(core::TSystemOptions& o) const;
  void addBackupBindings(TSystemBackupBindings& b);
  // After values were put into the controls: the fields each switch enables.
  void valuesTaken();

 private:
  void chkPstartClick();
  void chkNstartClick();

  QRadioButton* rbPhoneFlag0 = nullptr;
  QRadioButton* rbPhoneFlag1 = nullptr;
  QRadioButton* rbNetFlag0 = nullptr;
  QRadioButton* rbNetFlag1 = nullptr;
  QCheckBox* chkPstart = nullptr;
  kit::TMaskEdit* mePStart = nullptr;
  QComboBox* cbxPstart = nullptr;
  QLabel* lblPsec = nullptr;
  QCheckBox* chkNstart = nullptr;
  kit::TMaskEdit* meNstart = nullptr;
  QComboBox* cbxNstart = nullptr;
  QLabel* lblNsec = nullptr;
};

// Monitoring while the monitor is not running: the connection counted,
// whether the modem logs are read, and the record time.
class TNotRunningPage : public QWidget {
  Q_OBJECT
 public:
  TNotRunningPage(TPageHost& host, kit::TNotebook& book, QWidget* parent);

  void showOptions(const core::TSystemOptions& o);
  void takeOptions(core::TSystemOptions& o) const;
  void addBackupBindings(TSystemBackupBindings& b);
  // The record time as typed.
  QString recordTimeText() const;

 private:
  // The account of the connection chosen, "" when none.
  std::string defaultAccount() const;

  TPageHost& host_;
  QComboBox* cbxdefa = nullptr;
  QRadioButton* rbLOgYes = nullptr;
  QRadioButton* rbLOGNO = nullptr;
  QLineEdit* speTempTime = nullptr;
};

}  // namespace tarrivo::config
