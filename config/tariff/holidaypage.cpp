// The holidays of the account tariff.
#include "config/tariff/holidaypage.h"

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include "config/pages/pagefields.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/tariff/tariffpagekit.h"
#include "core/pricing/pricewalk.h"
#include "core/text/language.h"
#include "kit/maskedit.h"

namespace tarrivo::config {

namespace {

using namespace fields;
using namespace tariffkit;
using widgets::button;

}  // namespace

THolidayPage::THolidayPage(TPageHost& host, QWidget* parent) : QWidget(parent) {
  setObjectName("holidayPage");
  // Both markers are read once here. addHolidays writes each date as the two-digit month, the
  // month marker, the two-digit day and the day marker, and removeHoliday finds the day by
  // searching for the month marker.
  const core::HolidayMarkers markers = core::ReadHolidayMarkers();
  monthMarker_ = q(markers.month);
  dayMarker_ = q(markers.day);
  PageBuilder b(this);
  b.title("lblHolidayTitle");
  edtHolidayName = new QLineEdit(this);
  edtHolidayName->setObjectName("edtHolidayName");
  b.add(edtHolidayName, true);
  edtHolidayDate = new QDateEdit(QDate::currentDate(), this);
  edtHolidayDate->setObjectName("edtHolidayDate");
  b.add(edtHolidayDate, true);
  // The long date of the window's language.
  const QLocale dates(host.language().Int("Language", "CharSet", 0) == 134 ? QLocale::Chinese : QLocale::English);
  // The locale and the display format are set together, so the long format matches the locale
  // chosen above. A CharSet value of 134 picks Chinese; any other value, including a missing entry
  // (default 0), picks English.
  edtHolidayDate->setLocale(dates);
  edtHolidayDate->setDisplayFormat(dates.dateFormat(QLocale::LongFormat));
  mehlday = b.add(fields::mask(this, "mehlday", kit::kMaskDigits2), true);
  lvHoliday = b.add(list(this, "lvHoliday", 2));
  auto* add = button(this, "SpeedButton8");
  auto* del = button(this, "SpeedButton7");
  b.pair(add, del);
  connect(add, &QPushButton::clicked, this, [this] { addHolidays(); });
  connect(del, &QPushButton::clicked, this, [this] { removeHoliday(); });
  auto* h = b.buttons();
  auto* ret = button(this, "dxButton31");
  connect(ret, &QPushButton::clicked, this, &THolidayPage::backClicked);
  h->addWidget(ret);
}

void THolidayPage::loadRecord(const core::TTariffRecord& r) {
  lvHoliday->clear();
  // Each stored row puts its date text in column 1 and its name in column 0. fillRecord reads them
  // back in the same way.
  for (const core::TNamedRow& row : r.holidays) addRow(lvHoliday, {q(row.data), q(row.name)}, false);
}

void THolidayPage::fillRecord(core::TTariffRecord& r) const {
  // r.holidays is appended to and never cleared, so any rows already in it stay ahead of these.
  for (int i = 0; i < lvHoliday->topLevelItemCount(); ++i)
    r.holidays.push_back({s(lvHoliday->topLevelItem(i)->text(1)), s(lvHoliday->topLevelItem(i)->text(0))});
}

void THolidayPage::addHolidays() {
  // toInt gives 0 for text that is not a number, and then the loop adds no rows. Empty text is
  // instead written back as "1", and one day is added.
  int days = mehlday->Text().trimmed().toInt();
  if (mehlday->Text().trimmed().isEmpty()) {
    mehlday->setText("1");
    days = 1;
  }
  const QString name = edtHolidayName->text().trimmed();
  const QDate first = edtHolidayDate->date();
  // Each day is added as its own row. For example, with a first date of Dec 30 and 3 days, the
  // rows read 12, 30; 12, 31; 01, 01, each with its markers. addDays crosses into the next year,
  // but only the month and day are kept.
  for (int i = 0; i < days; ++i) {
    const QDate d = first.addDays(i);
    const QString text = QString("%1").arg(d.month(), 2, 10, QChar('0')) + monthMarker_ +
                         QString("%1").arg(d.day(), 2, 10, QChar('0')) + dayMarker_;
    addRow(lvHoliday, {name, text}, false);
  }
}

void THolidayPage::removeHoliday() {
  QTreeWidgetItem* it = firstOrSelected(lvHoliday);
  if (it == nullptr) return;
  edtHolidayName->setText(it->text(0));
  const QString date = it->text(1);
  // The month is read from the first two characters. The day is the two characters after the first
  // month marker, or 0 if there is no marker; a 0 day makes the date invalid, so the date edit is
  // left unchanged.
  const int month = date.left(2).toInt();
  const int at = date.indexOf(monthMarker_);
  const int day = at < 0 ? 0 : date.mid(at + monthMarker_.size(), 2).toInt();
  // The rows carry no year, so the current year is used. A Feb 29 row is therefore invalid in a
  // non-leap year and is not put back.
  const QDate d(QDate::currentDate().year(), month, day);
  if (d.isValid()) edtHolidayDate->setDate(d);
  // The name and date are copied into the fields before the row is deleted, so the user can edit
  // the entry and add it again.
  delete it;
}

}  // namespace tarrivo::config
