#pragma once
// TFrmSetting: the configuration window. A navigation bar on the left and a
// stack of page containers on the right, each showing one named page. The
// page families (config/<family>/) build themselves into the containers and
// reach the window through TPageHost; the window loads them at creation and
// saves them when it closes, after which the monitor and the mail checker
// are told.

#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/pages/pagehost.h"
#include "connection/accountlist.h"
#include "core/text/language.h"
#include "kit/custform.h"
#include "kit/langtexts.h"

class QCheckBox;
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

class TAboutPage;
class TBackupFile;
class TTariffPages;
class TPhoneTariffPages;
class TFavouritesPage;
class TNetOptimisePage;
class TWebFilterPage;
class TMailPages;
class TPlanPages;
class TSchedulePages;
class TSystemPages;
class TIPListPage;

inline constexpr int kTipCount = 78;
inline constexpr int kNavBarWidth = 124;

// What the window is built from besides the registry (tests pass their own).
struct SettingSources {
  QStringList arguments;  // command-line arguments after the program name
  // The account list; empty: this machine's (phone book, PPPoE client, LAN).
  std::function<connection::TAccountListing()> accounts{};
};

class TFrmSetting : public kit::TCustForm, public TPageHost {
  Q_OBJECT
 public:
  explicit TFrmSetting(SettingSources sources, QWidget* parent = nullptr);
  ~TFrmSetting() override;

  // --- What the pages reach (config/pages/pagehost.h).
  QWidget* hostWindow() override { return this; }
  const QString& Tip(int index) const override;
  QString Word(const kit::WordText& word) const override;
  void notice(const QString& text, const QString& caption) override;
  QString accountPageConnection() const override;
  void accountEntryEdited() override;
  void showNetworkStep(int step) override;
  // --- Containers and navigation.
  kit::TNotebook* container(const QString& name) const override;  // "about", "network", ... or an inner notebook
  void showContainer(const QString& name);
  void ISP_Step1();
  void ISP_Step2();
  void ISP_Step3();
  void ISP_Step4();
  void SYS_Step2(const QString& page);
  void SYS_Step3();
  void OpenPlanMenu(int onlyItem);
  // The wizards' history: push the container and its page; pop shows them.
  void PushPage(const QString& notebookName) override;
  void PopPage() override;
  int historySize() const { return static_cast<int>(historyBooks_.size()); }
  bool reduced() const { return reduced_; }
  bool clientMode() const { return clientMode_; }
  const connection::TAccountListing& accounts() const override { return accounts_; }
  // The top-level container showing and the page showing in `notebook`.
  QString activeContainer() const;
  QString activePage(const QString& notebook) const override;
  QToolBox* navigationBar() const { return navBar_; }
  const core::TLanguage& language() const override { return language_; }
  // The account and tariff pages, and the telephone tariff pages.
  TTariffPages* tariffPages() const { return tariffPages_; }
  TPhoneTariffPages* phonePages() const { return phonePages_; }
  // The helper pages: optimisation, web favourites, web filter.
  TNetOptimisePage* netOptimisePage() const { return netOptimise_; }
  TFavouritesPage* favouritesPage() const { return favourites_; }
  TWebFilterPage* webFilterPage() const { return webFilter_; }

  // The system options pages, and the IP list.
  TSystemPages* systemPages() const { return systemPages_; }
  TIPListPage* ipListPage() const { return ipList_; }
  // The notices of the pages go through here (tests collect them).
  std::function<void(const QString& text, const QString& caption)> notify;

  TPlanPages* planPages() const { return planPages_; }
  TSchedulePages* schedulePages() const { return schedulePages_; }
  TMailPages* mailPages() const { return mailPages_; }
  // The about page, and the backup file ("导出配置" / "导入配置").
  TAboutPage* aboutPage() const { return about_; }
  TBackupFile* backupFile() const { return backup_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam) override;

 private:
  void FormCreate(const QStringList& args);
  void LoadLanguageTips();
  void buildNavigationBar();
  void buildContainers();
  void buildNetworkContainer(QWidget* page);
  void buildTelecomContainer(QWidget* page);
  void buildSystemContainer(QWidget* page);
  void applyTexts();
  void FormClose();

  SettingSources sources_;
  core::TLanguage language_;
  std::array<QString, kTipCount> tips_;
  connection::TAccountListing accounts_;
  bool reduced_ = false;
  bool clientMode_ = false;
  bool closing_ = false;
  std::vector<QString> historyBooks_;
  std::vector<QString> historyPages_;

  TNetOptimisePage* netOptimise_ = nullptr;
  TFavouritesPage* favourites_ = nullptr;
  TWebFilterPage* webFilter_ = nullptr;
  TPlanPages* planPages_ = nullptr;
  TSchedulePages* schedulePages_ = nullptr;
  TMailPages* mailPages_ = nullptr;
  TSystemPages* systemPages_ = nullptr;
  TIPListPage* ipList_ = nullptr;

  QToolBox* navBar_ = nullptr;
  QWidget* pages_ = nullptr;
  kit::TNotebook* main_ = nullptr;
  TTariffPages* tariffPages_ = nullptr;
  TPhoneTariffPages* phonePages_ = nullptr;
  TAboutPage* about_ = nullptr;
  TBackupFile* backup_ = nullptr;
};

}  // namespace tarrivo::config
