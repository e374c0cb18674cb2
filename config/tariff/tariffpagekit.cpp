// The tariff pages' building blocks.
#include "config/tariff/tariffpagekit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QRegularExpression>
#include <QTreeWidget>

#include "config/pages/pagefields.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "config/tariff/tariffpagetexts.h"
#include "core/text/pub.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"

namespace tarrivo::config::tariffkit {

using namespace fields;

// Only digits, spaces and at most one dot count as a number; any other text, such as a time, or an
// empty one comes back unchanged.
QString shownNumber(const QString& stored) {
  const QString t = stored.trimmed();
  static const QRegularExpression number(QStringLiteral("^[0-9 ]*(\\.[0-9 ]*)?$"));
  if (t.isEmpty() || !number.match(t).hasMatch()) return stored;
  QString n = t;
  // Take "000.110": the dot is at 3, so the third decimal zero is chopped to give "000.11".
  // Leading zeros then go while the next character is not the dot, leaving "0.11". Likewise "060"
  // gives "60".
  n.remove(QLatin1Char(' '));
  // Money keeps its two decimals ("50.00"); a third place filled with a
  // zero goes ("0.110" is 0.11).
  if (const int dot = n.indexOf(QLatin1Char('.')); dot >= 0)
    while (n.size() - dot - 1 > 2 && n.endsWith(QLatin1Char('0'))) n.chop(1);
  while (n.size() > 1 && n.startsWith(QLatin1Char('0')) && n.at(1) != QLatin1Char('.')) n.remove(0, 1);
  return n.isEmpty() ? QStringLiteral("0") : n;
}

QString shownNumber(const std::string& stored) { return shownNumber(q(stored)); }

long double num(const QString& t) { return core::MoneyFromText(s(t)); }

namespace {

// The control a field names; a table naming a control its page lacks is a
// fault of the table.
template <typename T>
T* fieldControl(const QWidget* page, const char* name) {
  // findChild searches every descendant of the page, so the control need not be a direct child.
  T* c = page->findChild<T*>(QString::fromLatin1(name));
  Q_ASSERT_X(c, "tariff field", name);
  return c;
}

// Merges the lambdas into one visitor, so std::visit calls the one whose member pointer type
// matches the entry's alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

void loadFields(const QWidget* page, std::span<const RecordField> fields, const core::TTariffRecord& r) {
  for (const RecordField& f : fields)
    std::visit(
        Overloaded{
            [&](std::string core::TTariffRecord::*m) {
              // Number texts go through shownNumber, switches set the check state, and units go to
              // setUnit.
              fieldControl<kit::TMaskEdit>(page, f.control)->setText(shownNumber(r.*m));
            },
            [&](bool core::TTariffRecord::*m) { fieldControl<QAbstractButton>(page, f.control)->setChecked(r.*m); },
            [&](int core::TTariffRecord::*m) { setUnit(fieldControl<QComboBox>(page, f.control), r.*m); },
        },
        f.value);
}

// Mirrors loadFields over the same table: texts are saved through norm, switches come from
// isChecked and units from unitIndex.
void fillFields(const QWidget* page, std::span<const RecordField> fields, core::TTariffRecord& r) {
  for (const RecordField& f : fields)
    std::visit(
        Overloaded{
            [&](std::string core::TTariffRecord::*m) { r.*m = s(norm(fieldControl<kit::TMaskEdit>(page, f.control))); },
            [&](bool core::TTariffRecord::*m) { r.*m = fieldControl<QAbstractButton>(page, f.control)->isChecked(); },
            [&](int core::TTariffRecord::*m) { r.*m = unitIndex(fieldControl<QComboBox>(page, f.control)); },
        },
        f.value);
}

QString discounted(long double price, long double percent) {
  // For example, price 0.5 at 20 percent gives 0.5 x 80 / 100, which is "0.400".
  return QString::number(static_cast<double>(price * (100 - percent) / 100), 'f', 3);
}

QTreeWidgetItem* firstOrSelected(QTreeWidget* list) {
  if (list->topLevelItemCount() == 0) return nullptr;
  const auto sel = list->selectedItems();
  // Returns null on an empty list, the first selected item if there is one, and otherwise the top
  // row.
  return sel.isEmpty() ? list->topLevelItem(0) : sel.first();
}

QTreeWidgetItem* addRow(QTreeWidget* list, const QStringList& cols, bool checkable) {
  // With the list as parent, the item is appended after the last row.
  auto* it = new QTreeWidgetItem(list, cols);
  if (checkable) it->setCheckState(0, Qt::Unchecked);
  return it;
}

void removeFirstColumn(QTreeWidget* list, const QString& first) {
  // Walks from the end so that a deletion does not shift rows still to be checked; every row whose
  // first column matches is removed.
  for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
    if (list->topLevelItem(i)->text(0) == first) delete list->takeTopLevelItem(i);
}

QTreeWidget* list(QWidget* parent, const char* name, int columns) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(name);
  // One empty header per column; their count sets the list's column count.
  l->setHeaderLabels(QStringList(columns, QString()));
  l->setRootIsDecorated(false);
  l->setMinimumHeight(90);
  return l;
}

std::vector<core::TDiscountRow> windowRows(const QTreeWidget* list) {
  std::vector<core::TDiscountRow> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const auto* it = list->topLevelItem(i);
    rows.push_back({s(it->text(0)), s(it->text(1)), s(it->text(2))});
  }
  return rows;
}

void loadWindows(const std::vector<core::TDiscountRow>& rows, QTreeWidget* list) {
  // Cleared first, so loading replaces the rows rather than extending them.
  list->clear();
  for (const core::TDiscountRow& row : rows) addRow(list, {q(row.start), q(row.end), q(row.percent)}, false);
}

QString word(const TPageHost& host, const kit::WordText& w) {
  return kit::LanguageWord(host.language(), kToolboxTipSection, w);
}

QString withUnit(const TPageHost& host, const QString& count, const QComboBox* unit) {
  return word(host, tariffwords::CountWithUnit).arg(count, unitText(unit).trimmed());
}

// The vertical layout is installed on the page, and the grid becomes its first item.
PageBuilder::PageBuilder(QWidget* p) : page(p), col(new QVBoxLayout(p)), grid(new QGridLayout) { col->addLayout(grid); }

QLabel* PageBuilder::title(const char* name) {
  auto* l = widgets::label(page, QString::fromLatin1(name));
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  // Because it is inserted at index 0, the title sits above the grid whenever it is added.
  col->insertWidget(0, l);
  return l;
}

void PageBuilder::addWidget(QWidget* w, bool labelled) {
  if (labelled) grid->addWidget(widgets::fieldLabel(page, w), row, 0);
  // A labelled widget takes the column beside its label; an unlabelled one spans both columns.
  grid->addWidget(w, row, labelled ? 1 : 0, 1, labelled ? 1 : 2);
  ++row;
}

void PageBuilder::pair(QWidget* a, QWidget* b, bool labelled) {
  auto* h = new QHBoxLayout;
  h->addWidget(a);
  h->addWidget(b);
  h->addStretch();
  // Only the first widget of the pair gets a label.
  if (labelled) grid->addWidget(widgets::fieldLabel(page, a), row, 0);
  grid->addLayout(h, row, labelled ? 1 : 0, 1, labelled ? 1 : 2);
  ++row;
}

QHBoxLayout* PageBuilder::buttons() {
  // The stretch pushes the button row to the page's foot, and the stretch inside the row moves the
  // buttons to its right.
  col->addStretch();
  auto* h = new QHBoxLayout;
  h->addStretch();
  col->addLayout(h);
  return h;
}

}  // namespace tarrivo::config::tariffkit
