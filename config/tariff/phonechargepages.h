#pragma once
// The telephone wizard's pages of the account tariff: the kind of telephone
// charge, the ordinary charge, the fixed monthly amount, and the numbers
// called free of charge. Its discount windows are a TDiscountPage.

#include <QString>
#include <QWidget>

#include "core/accounts/tariffrecord.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;
struct TariffChartData;

// Free, ordinary or a fixed monthly amount.
class TPhoneMenuPage : public QWidget {
  Q_OBJECT
 public:
  explicit TPhoneMenuPage(QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  void fillChart(TariffChartData& d) const;
  bool freeChosen() const;
  bool fixedChosen() const;
  void chooseFree();
  void chooseOrdinary();

 signals:
  void freeNumbersClicked();
  void backClicked();
  void nextClicked();

 private:
  QRadioButton* rbPhoneFree = nullptr;
  QRadioButton* rbPhoneNormal = nullptr;
  QRadioButton* rbPhoneLimited = nullptr;
  QCheckBox* chkfreePhone = nullptr;  // the stored switch, never shown
};

// The ordinary telephone charge: price per unit of time, the first unit,
// per call, holidays, the discounted sections.
class TPhoneChargePage : public QWidget {
  Q_OBJECT
 public:
  TPhoneChargePage(TPageHost& host, QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  void fillChart(TariffChartData& d) const;
  QString price() const;

 signals:
  // The price was typed (the discounted price follows it).
  void priceTyped();
  void ratioClicked();
  void holidayClicked();
  void backClicked();
  void nextClicked();

 private:
  TPageHost& host_;
  kit::TMaskEdit* mePhone = nullptr;
  kit::TMaskEdit* edCounter = nullptr;
  QComboBox* cbPhour = nullptr;
  QCheckBox* chkFirstPhone = nullptr;
  kit::TMaskEdit* mefirstPhone = nullptr;
  QCheckBox* ChkTimesTag = nullptr;
  QCheckBox* chkPholiday = nullptr;
  kit::TMaskEdit* mePt1 = nullptr;
  kit::TMaskEdit* mePt2 = nullptr;
};

// The fixed monthly telephone amount.
class TPhoneQuotaPage : public QWidget {
  Q_OBJECT
 public:
  explicit TPhoneQuotaPage(QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  void fillChart(TariffChartData& d) const;
  void chkPLimitedClick();

 signals:
  void backClicked();
  void nextClicked();

 private:
  QCheckBox* chkPLimited = nullptr;
  kit::TMaskEdit* mePlimited = nullptr;
};

// The numbers called free of charge.
class TFreeNumbersPage : public QWidget {
  Q_OBJECT
 public:
  explicit TFreeNumbersPage(QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;

 signals:
  void backClicked();

 private:
  QTreeWidget* lvSpecDial = nullptr;
  kit::TMaskEdit* edtNumber = nullptr;
  QLineEdit* edtName = nullptr;
};

}  // namespace tarrivo::config
