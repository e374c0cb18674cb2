#pragma once
// The tariff wizard's pages of the monthly packages, the cap and the
// traffic tariff: which package, the whole-month packages, the
// special-period package, the monthly cap and the traffic tiers.

#include <QWidget>

#include "core/accounts/tariffrecord.h"

class QCheckBox;
class QRadioButton;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;
struct TariffChartData;

// Which package: whole-month packages or a special-period package.
class TPackageKindPage : public QWidget {
  Q_OBJECT
 public:
  explicit TPackageKindPage(QWidget* parent);
  bool wholeMonth() const;

 signals:
  void wholeMonthClicked();
  void specialClicked();
  void backClicked();
  void nextClicked();

 private:
  QRadioButton* rbBagNormal = nullptr;
  QRadioButton* rbBagSpecial = nullptr;
};

// The whole-month packages (fee and hours, up to core::kMaxPackageRows),
// how time is counted, the monthly minimum and what lies beyond.
class TPackagesPage : public QWidget {
  Q_OBJECT
 public:
  TPackagesPage(TPageHost& host, QWidget* parent);
  // The long caption breaks into lines within the page (after the texts).
  void textsApplied();

  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  void setPackageFieldsEnabled(bool on);
  bool phoneIncluded() const;
  // A monthly minimum or a price beyond the packages: the time tariff follows.
  bool timeTariffFollows() const;

  void addPackage();
  void removePackage();

 signals:
  void phoneIncludedToggled();
  void backClicked();
  void nextClicked();

 private:
  TPageHost& host_;
  QTreeWidget* lvBags = nullptr;
  kit::TMaskEdit* meMonth = nullptr;
  kit::TMaskEdit* meHour = nullptr;
  QRadioButton* chkMonthCalc_sec = nullptr;
  QRadioButton* chkMonthCalc_min = nullptr;
  QCheckBox* chkPhoneMonth = nullptr;
  QCheckBox* chkmonthlow = nullptr;
  kit::TMaskEdit* meMinutelow = nullptr;
  QCheckBox* chkbagsover = nullptr;
};

// The special-period package: its period and fee.
class TSpecialPackagePage : public QWidget {
  Q_OBJECT
 public:
  explicit TSpecialPackagePage(QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  void setFieldsEnabled(bool on);

 signals:
  void backClicked();
  void nextClicked();

 private:
  kit::TMaskEdit* meNight0 = nullptr;
  kit::TMaskEdit* meNight1 = nullptr;
  kit::TMaskEdit* meNightYuan = nullptr;
};

// The monthly cap.
class TCapPage : public QWidget {
  Q_OBJECT
 public:
  explicit TCapPage(QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  void fillChart(TariffChartData& d) const;
  bool capOn() const;
  void setCapOn(bool on);
  // The amount is typed only while the cap is on.
  void enableAmount();

 signals:
  void capToggled();
  void backClicked();
  void nextClicked();

 private:
  QCheckBox* chkBigMonth = nullptr;
  kit::TMaskEdit* meBigMonth = nullptr;
};

// The traffic tariff: the base fee and amount, the tiers (up to
// core::kMaxFluxRows).
class TFluxPage : public QWidget {
  Q_OBJECT
 public:
  TFluxPage(TPageHost& host, QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;

  void addTier();
  void removeTier();

 signals:
  void backClicked();
  void nextClicked();

 private:
  TPageHost& host_;
  kit::TMaskEdit* meFluxBaseFee = nullptr;
  kit::TMaskEdit* meFluxBaseBytes = nullptr;
  QTreeWidget* lvFlux = nullptr;
  kit::TMaskEdit* meFlux0 = nullptr;
  kit::TMaskEdit* meFlux1 = nullptr;
  kit::TMaskEdit* meFluxMoney = nullptr;
};

}  // namespace tarrivo::config
