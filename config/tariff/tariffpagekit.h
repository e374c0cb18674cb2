#pragma once
// What the tariff pages are built with: the page builder that lays out a
// wizard page, the lists and their rows, the number texts the fields show,
// and the pages' words from the language file.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include <span>
#include <variant>
#include <vector>

#include "config/pages/pagewidgets.h"
#include "core/accounts/tariffrecord.h"

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tarrivo::kit {
class TMaskEdit;
struct WordText;
}  // namespace tarrivo::kit

namespace tarrivo::config {

class TPageHost;

namespace tariffkit {

// A stored number as typed: the zeros that fill the field's places when it
// is saved ("000.110", "060") are not shown again ("0.11", "60"). Times and
// other texts stay as stored.
QString shownNumber(const QString& stored);
QString shownNumber(const std::string& stored);
long double num(const QString& t);
// Price x (100 - percent) / 100 with three decimals.
QString discounted(long double price, long double percent);

QTreeWidgetItem* firstOrSelected(QTreeWidget* list);
QTreeWidgetItem* addRow(QTreeWidget* list, const QStringList& cols, bool checkable);
void removeFirstColumn(QTreeWidget* list, const QString& first);
// A list of `columns` columns; the headers come from the language file.
QTreeWidget* list(QWidget* parent, const char* name, int columns);

// One value of the tariff record and the control of a page that shows it,
// by the control's object name: a number text in a masked field (shown
// without its filling zeros, saved as a number text), a switch in a check
// box, a unit (seconds, minutes, hours) in a combo box.
struct RecordField {
  std::variant<std::string core::TTariffRecord::*, bool core::TTariffRecord::*, int core::TTariffRecord::*> value;
  const char* control;
};
// Puts the fields' values into their controls below `page`, in the table's
// order (a switch's handlers see the fields before it loaded).
void loadFields(const QWidget* page, std::span<const RecordField> fields, const core::TTariffRecord& r);
// Reads the fields' values back from their controls.
void fillFields(const QWidget* page, std::span<const RecordField> fields, core::TTariffRecord& r);

// Discount rows <-> the list of a discount page.
std::vector<core::TDiscountRow> windowRows(const QTreeWidget* list);
void loadWindows(const std::vector<core::TDiscountRow>& rows, QTreeWidget* list);

// A message or composed text of the tariff pages from the language file.
QString word(const TPageHost& host, const kit::WordText& w);
// A count followed by the unit chosen in `unit` ("60分钟", "60 minutes").
QString withUnit(const TPageHost& host, const QString& count, const QComboBox* unit);

// Lays out a wizard page: a bold title over a grid of fields, the wizard's
// buttons at the foot.
struct PageBuilder {
  QWidget* page;
  QVBoxLayout* col;
  QGridLayout* grid;
  int row = 0;
  explicit PageBuilder(QWidget* p);
  QLabel* title(const char* name);
  // `labelled`: a label named after the widget stands in front of it.
  template <typename W>
  W* add(W* w, bool labelled = false) {
    addWidget(w, labelled);
    return w;
  }
  void addWidget(QWidget* w, bool labelled);
  void pair(QWidget* a, QWidget* b, bool labelled = false);
  QHBoxLayout* buttons();
  // The wizard's two buttons at the foot of the page, reported by the page
  // (a widget with the signals backClicked and nextClicked).
  template <typename Page>
  void wizardButtons(Page* p, const char* back, const char* next) {
    QHBoxLayout* h = buttons();
    QPushButton* backButton = widgets::button(p, back);
    QObject::connect(backButton, &QPushButton::clicked, p, &Page::backClicked);
    h->addWidget(backButton);
    QPushButton* nextButton = widgets::button(p, next);
    QObject::connect(nextButton, &QPushButton::clicked, p, &Page::nextClicked);
    h->addWidget(nextButton);
  }
};

}  // namespace tariffkit
}  // namespace tarrivo::config
