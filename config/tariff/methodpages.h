#pragma once
// The first two pages of the tariff wizard: the tariff's kind (the wizard's
// menu, beside the tariff selector) and the settlement of the balance.

#include <QString>
#include <QWidget>

#include "core/accounts/tariffrecord.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

struct TariffChartData;

// The wizard's menu: the tariff selector (the connection whose tariff the
// pages edit), the kind of tariff, the connection's user and password, the
// model files and the start. It also keeps the three switches of the kind
// (never shown): packages, the special-period package, the traffic tariff.
class TTariffMethodPage : public QWidget {
  Q_OBJECT
 public:
  enum class Method { Packages, Cap, Time, Traffic };
  explicit TTariffMethodPage(QWidget* parent);
  // The tariff selector; the connection selectors are filled together
  // (config/pages/connectionselectors.h).
  QComboBox* selector() const { return cbUser; }

  Method method() const;
  void showCredentials(const QString& user, const QString& password);

  bool packagesOn() const;
  bool nightOn() const;
  bool trafficOn() const;
  void setPackagesOn(bool on);
  void setNightOn(bool on);
  void setTrafficOn(bool on);

  void fillRecord(core::TTariffRecord& r) const;
  void fillChart(TariffChartData& d) const;

 signals:
  void packagesToggled();
  void nightToggled();
  void trafficToggled();
  void exportClicked();
  void importClicked();
  void startClicked();

 private:
  void chooseMethod(QRadioButton* method);

  QComboBox* cbUser = nullptr;
  QCheckBox* chkMonth = nullptr;
  QCheckBox* chkNight = nullptr;
  QCheckBox* chkFlux = nullptr;
  QRadioButton* rbtnMonthBag = nullptr;
  QRadioButton* rbtnMonthLimited = nullptr;
  QRadioButton* rbtnNormal = nullptr;
  QRadioButton* rbtnFlux = nullptr;
  QLineEdit* edtUsername = nullptr;
  QLineEdit* edtPassword = nullptr;
};

// The settlement: automatic on a day of the month or by hand, the telephone
// charge included or not, a balance allowed.
class TBalancePage : public QWidget {
  Q_OBJECT
 public:
  explicit TBalancePage(QWidget* parent);

  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;
  bool automatic() const;
  int shownDay() const;
  bool balanceAllowed() const;

  void chkCanPhoneClick();

 signals:
  void backClicked();
  void nextClicked();
  void settleClicked();

 private:
  kit::TMaskEdit* mePedate = nullptr;
  QCheckBox* chkCanPhone = nullptr;
  QCheckBox* chkincld = nullptr;
  QCheckBox* chkAllowBanlance = nullptr;
  QPushButton* SpeedButton15 = nullptr;
};

}  // namespace tarrivo::config
