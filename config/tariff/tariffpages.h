#pragma once
// The account and tariff pages of the configuration window: the tariff
// wizard (network charge), the telephone wizard, the holiday page, the
// account properties and the finish page with its tariff chart. Each page
// is a widget of this folder owning its controls; TTariffPages places them,
// leads the wizards from page to page, keeps the rules between the pages,
// and loads and saves them together as the tariff of the connection chosen
// in the tariff selector: what SaveAccountPages writes is what the monitor
// prices with.

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "core/accounts/tariffrecord.h"

class QComboBox;
class QWidget;

namespace tarrivo::config {

class TPageHost;
class TTariffChart;
class TTariffMethodPage;
class TBalancePage;
class TPackageKindPage;
class TPackagesPage;
class TSpecialPackagePage;
class TCapPage;
class TNetChargePage;
class TNetOverPage;
class TDiscountPage;
class TFluxPage;
class TTariffFinishPage;
class TPhoneMenuPage;
class TPhoneChargePage;
class TPhoneQuotaPage;
class TFreeNumbersPage;
class THolidayPage;

class TTariffPages : public QObject {
  Q_OBJECT
 public:
  // Builds the pages into the frame's wizard containers.
  explicit TTariffPages(TPageHost& form);
  ~TTariffPages() override;

  // Fills every page from the registry for the connection in the selector.
  void LoadAccountPages();
  // Writes every page for `connectionName`.
  void SaveAccountPages(const QString& connectionName);

  // Tariff model files: the fields of the pages, not the registry.
  bool ExportTariffModel(const QString& path) const;
  void ImportTariffModel(const QString& path);

  // The yes/no question of the manual settlement (tests answer it).
  std::function<bool(const QString& text, const QString& caption)> ask;
  // The directory the manual settlement works on (the record folder).
  std::function<std::string()> recordDir;

  TTariffChart* chart() const;

  // --- The rules between the pages (the switches of the tariff's kind
  // exclude each other and enable the fields of their pages).
  void chkMonthClick();
  void chkBigMonthClick();
  void chkNightClick();
  void chkFluxClick();
  void chkPhoneMonthClick();
  void chkCanPhoneClick();
  void chkPLimitedClick();
  void SpeedButton15Click();  // manual settlement

 private:
  void buildTariffWizard();
  void buildTelephoneWizard();
  void balanceNext();
  void goNext(const QString& book, const QString& page);
  void goBack();
  void showSide(const QString& book, const QString& page);
  void exportModelClick();
  void importModelClick();
  void notice(const QString& text, const QString& caption) const;
  QString connectionName() const;
  // What the pages hold, in the store's form.
  core::TTariffRecord recordFromControls() const;
  // A control of the pages by its object name (the model file names its
  // fields so).
  template <typename T>
  T* control(const char* name) const;

  TPageHost& form_;
  int loadedDay_ = 0;
  // What the pages held after the account `shownAccount_` was loaded or
  // saved: a save writes only what differs from it.
  core::TTariffRecord shown_;
  std::string shownAccount_;

  // The tariff wizard.
  TTariffMethodPage* method_ = nullptr;
  TBalancePage* balance_ = nullptr;
  TPackageKindPage* packageKind_ = nullptr;
  TPackagesPage* packages_ = nullptr;
  TSpecialPackagePage* special_ = nullptr;
  TCapPage* cap_ = nullptr;
  TNetChargePage* net_ = nullptr;
  TDiscountPage* netDiscount_ = nullptr;
  TNetOverPage* netOver_ = nullptr;
  TFluxPage* flux_ = nullptr;
  TTariffFinishPage* finish_ = nullptr;
  // The telephone wizard.
  TPhoneMenuPage* phoneMenu_ = nullptr;
  TPhoneChargePage* phone_ = nullptr;
  TPhoneQuotaPage* quota_ = nullptr;
  TDiscountPage* phoneDiscount_ = nullptr;
  TFreeNumbersPage* freeNumbers_ = nullptr;
  THolidayPage* holidays_ = nullptr;
  std::vector<QWidget*> pages_;
};

}  // namespace tarrivo::config
