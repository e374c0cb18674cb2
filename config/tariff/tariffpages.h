#pragma once
// The account and tariff pages of the configuration window: the tariff
// wizard (network charge), the telephone wizard, the holiday page, the
// account properties and the finish page with its tariff chart. They edit
// the tariff of the connection chosen in the tariff selector; what
// SaveAccountPages writes is what the monitor prices with.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "core/accounts/tariffrecord.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QDateEdit;
class QWidget;

namespace tarrivo::kit {
class TMaskEdit;
struct WordText;
}  // namespace tarrivo::kit

namespace tarrivo::config {

class TPageHost;
class TTariffChart;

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

  TTariffChart* chart() const { return PaintBox1; }

  // --- Handlers (also reached by tests through the buttons).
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
  void buildAccountProperties();
  void buildHolidayPage(QWidget* page);
  struct DiscountNames {
    const char *t0, *t1, *rate, *yuan, *yuanMask, *list, *add, *del, *back;
  };
  struct DiscountFields {
    kit::TMaskEdit **t0, **t1, **rate, **yuan;
    QTreeWidget** list;
  };
  void buildDiscountPage(QWidget* page, const char* title, const DiscountNames& names, const DiscountFields& fields,
                         std::function<void()> back);
  void chooseMethod(QRadioButton* method);
  void goNext(const QString& book, const QString& page);
  void refreshTimerLabel();
  void linkDiscount(kit::TMaskEdit* price, kit::TMaskEdit* percent, kit::TMaskEdit* yuan);
  void addListRow(QTreeWidget* list);
  void removeListRow(QTreeWidget* list);
  void addDiscountRow(QTreeWidget* list, kit::TMaskEdit* t0, kit::TMaskEdit* t1, kit::TMaskEdit* rate);
  void removeDiscountRow(QTreeWidget* list, kit::TMaskEdit* t0, kit::TMaskEdit* t1, kit::TMaskEdit* rate);
  void addHolidays();
  void removeHoliday();
  void editEntryClick();
  void exportModelClick();
  void importModelClick();
  void notice(const QString& text, const QString& caption) const;
  // A message or composed text of these pages from the language file.
  QString word(const kit::WordText& w) const;
  // A count followed by the unit chosen in `unit` ("60分钟", "60 minutes").
  QString withUnit(const QString& count, const QComboBox* unit) const;
  QString connectionName() const;
  // What the pages hold, in the store's form.
  core::TTariffRecord recordFromControls() const;

  friend struct TariffModelFields;

  TPageHost& form_;
  int loadedDay_ = 0;
  // What the pages held after the account `shownAccount_` was loaded or
  // saved: a save writes only what differs from it.
  core::TTariffRecord shown_;
  std::string shownAccount_;
  QString monthMarker_;
  QString dayMarker_;

  // Controls, named as their object names (tests find them by that name).
  QComboBox* cbUser = nullptr;
  QRadioButton* rbtnMonthBag = nullptr;
  QRadioButton* rbtnMonthLimited = nullptr;
  QRadioButton* rbtnNormal = nullptr;
  QRadioButton* rbtnFlux = nullptr;
  QCheckBox* chkMonth = nullptr;
  QCheckBox* chkBigMonth = nullptr;
  QCheckBox* chkNight = nullptr;
  QCheckBox* chkFlux = nullptr;
  QLabel* R3DLabel1 = nullptr;
  QLabel* R3DLabel2 = nullptr;
  QLabel* lbTimer = nullptr;
  QLabel* Label4 = nullptr;  // the currency after the network price; the chart shows it too
  QLineEdit* edtUsername = nullptr;
  QLineEdit* edtPassword = nullptr;
  // Balance.
  kit::TMaskEdit* mePedate = nullptr;
  QCheckBox* chkCanPhone = nullptr;
  QCheckBox* chkincld = nullptr;
  QCheckBox* chkAllowBanlance = nullptr;
  QPushButton* SpeedButton15 = nullptr;
  // Network charge.
  kit::TMaskEdit* meNet = nullptr;
  kit::TMaskEdit* meFirstNet = nullptr;
  kit::TMaskEdit* meNt = nullptr;
  kit::TMaskEdit* meN1 = nullptr;
  kit::TMaskEdit* meNrate = nullptr;
  kit::TMaskEdit* meNrYuan = nullptr;
  kit::TMaskEdit* meNrt0 = nullptr;
  kit::TMaskEdit* meNrt1 = nullptr;
  kit::TMaskEdit* meNightYuan = nullptr;
  kit::TMaskEdit* meNight0 = nullptr;
  kit::TMaskEdit* meNight1 = nullptr;
  kit::TMaskEdit* encounter = nullptr;
  QComboBox* cbIhour = nullptr;
  QCheckBox* chkFirstNet = nullptr;
  QCheckBox* chkNholiday = nullptr;
  QCheckBox* chkFreeNet = nullptr;
  QCheckBox* chkNetOver = nullptr;
  // Packages, cap, traffic.
  QCheckBox* chkmonthlow = nullptr;
  kit::TMaskEdit* meMinutelow = nullptr;
  QCheckBox* chkPhoneMonth = nullptr;
  QCheckBox* chkbagsover = nullptr;
  QRadioButton* chkMonthCalc_sec = nullptr;
  QRadioButton* chkMonthCalc_min = nullptr;
  kit::TMaskEdit* meMonth = nullptr;
  kit::TMaskEdit* meHour = nullptr;
  QTreeWidget* lvBags = nullptr;
  kit::TMaskEdit* meBigMonth = nullptr;
  QRadioButton* rbBagNormal = nullptr;
  QRadioButton* rbBagSpecial = nullptr;
  kit::TMaskEdit* meFluxBaseFee = nullptr;
  kit::TMaskEdit* meFluxBaseBytes = nullptr;
  kit::TMaskEdit* meFlux0 = nullptr;
  kit::TMaskEdit* meFlux1 = nullptr;
  kit::TMaskEdit* meFluxMoney = nullptr;
  QTreeWidget* lvFlux = nullptr;
  QTreeWidget* lvAgioNetTime = nullptr;
  // Telephone charge.
  QRadioButton* rbPhoneFree = nullptr;
  QRadioButton* rbPhoneNormal = nullptr;
  QRadioButton* rbPhoneLimited = nullptr;
  QCheckBox* chkfreePhone = nullptr;
  kit::TMaskEdit* mePhone = nullptr;
  kit::TMaskEdit* mefirstPhone = nullptr;
  kit::TMaskEdit* mePt1 = nullptr;
  kit::TMaskEdit* mePt2 = nullptr;
  kit::TMaskEdit* mePrate = nullptr;
  kit::TMaskEdit* mePrYuan = nullptr;
  kit::TMaskEdit* mePrt0 = nullptr;
  kit::TMaskEdit* mePrt1 = nullptr;
  kit::TMaskEdit* edCounter = nullptr;
  QComboBox* cbPhour = nullptr;
  QCheckBox* chkPholiday = nullptr;
  QCheckBox* chkFirstPhone = nullptr;
  QCheckBox* ChkTimesTag = nullptr;
  kit::TMaskEdit* mePlimited = nullptr;
  QCheckBox* chkPLimited = nullptr;
  QTreeWidget* lvAgioPhnTime = nullptr;
  QTreeWidget* lvSpecDial = nullptr;
  kit::TMaskEdit* edtNumber = nullptr;
  QLineEdit* edtName = nullptr;
  // Holidays.
  QTreeWidget* lvHoliday = nullptr;
  QLineEdit* edtHolidayName = nullptr;
  QDateEdit* edtHolidayDate = nullptr;
  kit::TMaskEdit* mehlday = nullptr;
  // Account properties.
  TTariffChart* PaintBox1 = nullptr;
};

}  // namespace tarrivo::config
