#pragma once
// The system options pages of the configuration window: display and
// language, start-up and management password, hot keys, LAN (containers
// nbk_sys_step2 "0", "1", "4", "8"), timing correction and monitoring without
// the program (nbk_sys_step1), and the IP address list (nbk_sys_step3 "3").
// Loaded when the window is created, saved when it closes.

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/recordcodec.h"
#include "core/settings/systemoptions.h"
#include "kit/settingbinder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace tarrivo::kit {
class TMaskEdit;
class TNotebook;
}  // namespace tarrivo::kit

namespace tarrivo::config {

class TPageHost;

class TSystemPages : public QObject {
  Q_OBJECT
 public:
  explicit TSystemPages(TPageHost& host);
  ~TSystemPages() override;

  // The pages, each built into the page the window gives it when it builds
  // its containers (in the window's order, which is the order the keyboard
  // focus moves in).
  void buildDisplayPage(QWidget* page);
  void buildStartupPage(QWidget* page);
  void buildHotKeyPage(QWidget* page);
  void buildLanPage(QWidget* page);
  void buildTimingPages(kit::TNotebook* book);

  // The LAN page says whether this machine is a LAN client or the server.
  void ShowLanRole(bool client);
  // Whether the monitor starts with the system, and the options.
  void LoadSystemPages();
  core::TSaveStatus SaveSystemPages();

  // --- The backup file's system section on the controls.
  struct BackupBinding {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;  // null: written, never read back
  };
  // The single values of the section by their key.
  std::map<std::string, BackupBinding, std::less<>> backupBindings();
  // The record time as typed (the backup refuses one that is no number).
  QString recordTimeText() const;
  // After values were put into the controls: the manual language choice and
  // the fields each switch enables.
  void valuesTaken();

 private:
  bool clientMode() const;
  // The account selector of the tariff pages, which the options store.
  QComboBox* accountSelector() const;

  void CHKautoClick();
  void cbxDispLineSpeedChange();
  void chkPstartClick();
  void chkNstartClick();
  void dxButton45Click();

  TPageHost& host_;
  bool passwordEdited_ = false;
  // The controls that are one value each, and what the other values were
  // when the pages were loaded (only changed values are saved).
  std::unique_ptr<kit::TSettingBinder> binder_;
  core::TSystemOptions loadedOptions_;

  // Display.
  QComboBox* cbxDispMsg = nullptr;
  QComboBox* cbxDispLineSpeed = nullptr;
  QLineEdit* edtUserMaxSpeedValue = nullptr;
  QLabel* lblUserMax = nullptr;
  QLabel* lblUserMaxUnit = nullptr;
  QLineEdit* edtmsgDisplay = nullptr;
  QLineEdit* edtSavedir = nullptr;
  // Start-up.
  std::vector<QCheckBox*> startupFlags_;
  QCheckBox* CHKauto = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  // Hot keys.
  QCheckBox* chkOneKey = nullptr;
  std::array<QComboBox*, 6> hotMods_{};
  std::array<QComboBox*, 6> hotKeys_{};
  // LAN.
  kit::TMaskEdit* edtServer = nullptr;
  QLabel* Label195 = nullptr;
  QCheckBox* chkNoSrvCli = nullptr;
  // LAN sharing: off, or on one interface; the warning says who can dial.
  QCheckBox* chkLanShare = nullptr;
  QComboBox* cbxLanShareInterface = nullptr;
  QLabel* lblLanShareWarning = nullptr;
  // Language: automatic (the locale's) or one of the language files.
  QRadioButton* rbLangAuto = nullptr;
  QRadioButton* rbLangManual = nullptr;
  QComboBox* cbxLanguage = nullptr;
  // Timing correction and monitoring without the program.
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
  QComboBox* cbxdefa = nullptr;
  QRadioButton* rbLOgYes = nullptr;
  QRadioButton* rbLOGNO = nullptr;
  QLineEdit* speTempTime = nullptr;
};

}  // namespace tarrivo::config
