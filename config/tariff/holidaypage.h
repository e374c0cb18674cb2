#pragma once
// The holidays of the account tariff (the telephone wizard's holiday page,
// reached from both charges): named days, written with the pricing's month
// and day markers.

#include <QString>
#include <QWidget>

#include "core/accounts/tariffrecord.h"

class QDateEdit;
class QLineEdit;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

class THolidayPage : public QWidget {
  Q_OBJECT
 public:
  THolidayPage(TPageHost& host, QWidget* parent);
  void loadRecord(const core::TTariffRecord& r);
  void fillRecord(core::TTariffRecord& r) const;

  // The days from the date shown, as many as asked for.
  void addHolidays();
  // The chosen day (else the first) back into the fields.
  void removeHoliday();

 signals:
  void backClicked();

 private:
  QString monthMarker_;
  QString dayMarker_;
  QLineEdit* edtHolidayName = nullptr;
  QDateEdit* edtHolidayDate = nullptr;
  kit::TMaskEdit* mehlday = nullptr;
  QTreeWidget* lvHoliday = nullptr;
};

}  // namespace tarrivo::config
