#pragma once
// The tariff wizard's pages of the time tariff of the network charge: the
// ordinary price and its unit, the over-time price, and the discount
// windows (a page the telephone charge has too).

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/accounts/tariffrecord.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;
struct TariffChartData;

// The ordinary time tariff: price per unit of time, the first unit's price,
// holidays, free of charge.
class TNetChargePage : public QWidget {
  Q_OBJECT
 public:
  TNetChargePage(TPageHost& host, QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  void fillChart(TariffChartData& d) const;
  QString price() const;
  void setFree(bool on);
  // The unit of time in words under the price.
  void refreshTimerLabel();

 signals:
  // The price was typed (the discounted price follows it).
  void priceTyped();
  void ratioClicked();
  void overClicked();
  void holidayClicked();
  void backClicked();
  void nextClicked();

 private:
  TPageHost& host_;
  kit::TMaskEdit* meNet = nullptr;
  QLabel* Label4 = nullptr;  // the currency after the price; the chart shows it too
  kit::TMaskEdit* encounter = nullptr;
  QComboBox* cbIhour = nullptr;
  QLabel* lbTimer = nullptr;
  QCheckBox* chkFirstNet = nullptr;
  kit::TMaskEdit* meFirstNet = nullptr;
  QCheckBox* chkNholiday = nullptr;
  QCheckBox* chkFreeNet = nullptr;
};

// The over-time price of the network charge.
class TNetOverPage : public QWidget {
  Q_OBJECT
 public:
  explicit TNetOverPage(QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  void fillChart(TariffChartData& d) const;

 signals:
  void backClicked();

 private:
  QCheckBox* chkNetOver = nullptr;
  kit::TMaskEdit* meNt = nullptr;
  kit::TMaskEdit* meN1 = nullptr;
};

// One discount of a charge: the window, its percent, the discounted price,
// and the list of windows.
struct TDiscount {
  std::string percent, start, end;
  std::vector<core::TDiscountRow> windows;
};

// The discount windows of the network or the telephone charge. Typing a
// percent sets the discounted price and the reverse; typing the charge's
// price refreshes the discounted price. Nothing happens while the price is 0.
class TDiscountPage : public QWidget {
  Q_OBJECT
 public:
  // The object names of the page's controls.
  struct Names {
    const char *t0, *t1, *rate, *yuan, *yuanMask, *list, *add, *del, *back;
  };
  TDiscountPage(TPageHost& host, QWidget* parent, const char* title, const Names& names);

  // The price of the charge the discount applies to.
  std::function<QString()> price;

  void load(const TDiscount& d);
  TDiscount discount() const;
  bool hasWindows() const;
  // The discounted price of the charge's price and the percent shown.
  void showDiscounted();

  void addWindow();
  void removeWindow();

 signals:
  void backClicked();

 private:
  TPageHost& host_;
  kit::TMaskEdit* t0_ = nullptr;
  kit::TMaskEdit* t1_ = nullptr;
  kit::TMaskEdit* rate_ = nullptr;
  kit::TMaskEdit* yuan_ = nullptr;
  QTreeWidget* list_ = nullptr;
};

}  // namespace tarrivo::config
