#pragma once
// TFrmSetting: the configuration window. A navigation bar on the left and a
// stack of page containers on the right, each showing one named page; the
// system options are loaded at creation and saved, with the IP list, when
// the window closes, after which the monitor and the mail checker are told.

#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/accountlist.h"
#include "core/formats/backupfile.h"
#include "core/formats/ipuserfile.h"
#include "core/settings/recordcodec.h"
#include "core/settings/systemoptions.h"
#include "core/text/language.h"
#include "kit/custform.h"
#include "kit/langtexts.h"
#include "kit/settingbinder.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBox;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
class TNotebook;
class TTabStrip;
}  // namespace tarrivo::kit

namespace tarrivo::config {

class TTariffPages;
class TPhoneTariffPages;
class TFavouritesPage;
class TNetOptimisePage;
class TWebFilterPage;
class TMailPages;
class TPlanPages;
class TSchedulePages;

inline constexpr int kTipCount = 78;
inline constexpr int kNavBarWidth = 124;

// What the window is built from besides the registry (tests pass their own).
struct SettingSources {
  QStringList arguments;  // command-line arguments after the program name
  // The account list; empty: this machine's (phone book, PPPoE client, LAN).
  std::function<connection::TAccountListing()> accounts{};
};

class TFrmSetting : public kit::TCustForm {
  Q_OBJECT
 public:
  explicit TFrmSetting(SettingSources sources, QWidget* parent = nullptr);
  ~TFrmSetting() override;

  // --- Tips (Tips_ToolBox 0-70, weekday names 71-77).
  const QString& Tip(int index) const;
  // A message or caption of the window in the current language.
  QString Word(const kit::WordText& word) const;
  // --- Containers and navigation.
  kit::TNotebook* container(const QString& name) const;  // "about", "network", ... or an inner notebook
  void showContainer(const QString& name);
  void ISP_Step1();
  void ISP_Step2();
  void ISP_Step3();
  void ISP_Step4();
  void SYS_Step2(const QString& page);
  void SYS_Step3();
  void OpenPlanMenu(int onlyItem);
  // The wizards' history: push the container and its page; pop shows them.
  void PushPage(const QString& notebookName);
  void PopPage();
  int historySize() const { return static_cast<int>(historyBooks_.size()); }
  bool reduced() const { return reduced_; }
  bool clientMode() const { return clientMode_; }
  const connection::TAccountListing& accounts() const { return accounts_; }
  // The top-level container showing and the page showing in `notebook`.
  QString activeContainer() const;
  QString activePage(const QString& notebook) const;
  QToolBox* navigationBar() const { return navBar_; }
  const core::TLanguage& language() const { return language_; }
  // The account and tariff pages, and the telephone tariff pages.
  TTariffPages* tariffPages() const { return tariffPages_; }
  TPhoneTariffPages* phonePages() const { return phonePages_; }
  // The helper pages: optimisation, web favourites, web filter.
  TNetOptimisePage* netOptimisePage() const { return netOptimise_.get(); }
  TFavouritesPage* favouritesPage() const { return favourites_.get(); }
  TWebFilterPage* webFilterPage() const { return webFilter_.get(); }

  // --- Load and save (close calls the saves).
  void LoadSystemPages();
  core::TSaveStatus SaveSystemPages();
  void LoadIPList();
  bool SaveIPList();
  std::vector<core::TIpRange> ipRows() const;
  // Adds the rows of a ".dat" file; false, with a notice and the list
  // unchanged, when the file is damaged.
  bool ImportIPFile(const QString& path);
  bool ExportIPFile(const QString& path);
  // The notices of the pages go through here (tests collect them).
  std::function<void(const QString& text, const QString& caption)> notify;

  TPlanPages* planPages() const { return planPages_; }
  TSchedulePages* schedulePages() const { return schedulePages_; }
  TMailPages* mailPages() const { return mailPages_; }

  // --- The backup file ("导出配置" / "导入配置"), on the controls.
  // Nothing, with the name of the control in `error`, when a number field
  // holds no number.
  std::optional<core::TBackup> BackupFromControls(QString* error = nullptr);
  void BackupToControls(const core::TBackup& backup);
  // False, with a notice, when the file cannot be written or is refused.
  bool ExportBackupFile(const QString& path);
  bool ImportBackupFile(const QString& path);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam) override;

 private slots:
  void CHKautoClick();
  void cbxDispLineSpeedChange();
  void chkPstartClick();
  void chkNstartClick();
  void IPAddClick();
  void IPRemoveClick();
  void IPDeleteCheckedClick();
  void IPImportClick();
  void IPExportClick();
  void dxButton45Click();
  void sbtn2Click();
  void sbtn3Click();

 private:
  struct BackupBinding;
  std::map<std::string, BackupBinding, std::less<>> systemBindings();
  void FormCreate(const QStringList& args);
  void LoadLanguageTips();
  void buildNavigationBar();
  void buildContainers();
  void buildAboutPage(QWidget* page);
  void buildNetworkContainer(QWidget* page);
  void buildTelecomContainer(QWidget* page);
  void buildSystemContainer(QWidget* page);
  void buildDisplayPage(QWidget* page);
  void buildStartupPage(QWidget* page);
  void buildHotKeyPage(QWidget* page);
  void buildLanPage(QWidget* page);
  void buildTimingPages(kit::TNotebook* book);
  void buildIPPage(QWidget* page);
  void applyTexts();
  void fillSelectors(int preselect);
  void addIPRow(const core::TIpRange& row);
  void FormClose();
  kit::TNotebook* addNotebook(QWidget* parent, const QString& name, const QStringList& pages);
  kit::TNotebook* addTabbedNotebook(QWidget* parent, const QString& stripName, const QString& bookName,
                                    const QStringList& pages, bool namedPages);

  SettingSources sources_;
  core::TLanguage language_;
  std::array<QString, kTipCount> tips_;
  connection::TAccountListing accounts_;
  bool reduced_ = false;
  bool clientMode_ = false;
  bool closing_ = false;
  bool passwordEdited_ = false;
  // The system pages' controls that are one value each, and what the other
  // values were when the pages were loaded (only changed values are saved).
  std::unique_ptr<kit::TSettingBinder> systemBinder_;
  core::TSystemOptions loadedOptions_;
  // A damaged list file is not replaced by the empty list it loaded as,
  // unless the user changed the list.
  bool ipListDamaged_ = false;
  bool ipListEdited_ = false;
  std::vector<QString> historyBooks_;
  std::vector<QString> historyPages_;

  std::unique_ptr<TNetOptimisePage> netOptimise_;
  std::unique_ptr<TFavouritesPage> favourites_;
  std::unique_ptr<TWebFilterPage> webFilter_;
  TPlanPages* planPages_ = nullptr;
  TSchedulePages* schedulePages_ = nullptr;
  TMailPages* mailPages_ = nullptr;

  QToolBox* navBar_ = nullptr;
  QWidget* pages_ = nullptr;
  kit::TNotebook* main_ = nullptr;
  QList<kit::TNotebook*> books_;
  QList<kit::TTabStrip*> strips_;
  QLabel* stIssue = nullptr;
  QList<QAbstractButton*> planMenuItems_;
  TTariffPages* tariffPages_ = nullptr;
  TPhoneTariffPages* phonePages_ = nullptr;

  // Account selectors.
  QComboBox* cbUser = nullptr;
  QComboBox* cbxUser0 = nullptr;
  QComboBox* cbxdefa = nullptr;
  QComboBox* cbxAutoDial = nullptr;
  QComboBox* cbxDialAccount = nullptr;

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
  QRadioButton* rbLOgYes = nullptr;
  QRadioButton* rbLOGNO = nullptr;
  QLineEdit* speTempTime = nullptr;
  // IP list.
  QTreeWidget* lvIP = nullptr;
  kit::TMaskEdit* meIPstart = nullptr;
  kit::TMaskEdit* meIPstop = nullptr;
  QLineEdit* edtArea = nullptr;
  QLineEdit* edtPlace = nullptr;
};

}  // namespace tarrivo::config
