// The time tariff of the network charge and the discount windows.
#include "config/tariff/netchargepages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

#include "config/pages/pagefields.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/tariff/tariffchart.h"
#include "config/tariff/tariffpagekit.h"
#include "config/tariff/tariffpagetexts.h"
#include "kit/maskedit.h"

namespace tarrivo::config {

namespace {

using namespace fields;
using namespace tariffkit;
using widgets::button;
using widgets::label;
using R = core::TTariffRecord;

// loadFields and fillFields walk this table in both directions, pairing each record member with
// the control of the given object name.
constexpr RecordField kNetChargeFields[] = {
    {&R::netRate, "meNet"},       {&R::firstNetRate, "meFirstNet"}, {&R::netUnitCount, "encounter"},
    {&R::netUnitKind, "cbIhour"}, {&R::firstNetOn, "chkFirstNet"},  {&R::netHoliday, "chkNholiday"},
    {&R::freeNet, "chkFreeNet"},
};
// These over-time fields belong to TNetOverPage, so they are loaded and filled only by that page.
constexpr RecordField kNetOverFields[] = {
    {&R::netThreshold, "meNt"},
    {&R::netRate2, "meN1"},
    {&R::netOverTimeOn, "chkNetOver"},
};

}  // namespace

// --- The ordinary time tariff.

TNetChargePage::TNetChargePage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("netChargePage");
  PageBuilder b(this);
  b.title("lblNormalTitle");
  meNet = fields::mask(this, "meNet", kit::kMask4d3);
  Label4 = label(this, "Label4");
  // Label4 sits after the price and shows the currency; fillChart copies its text into the chart.
  b.pair(meNet, Label4, true);
  encounter = fields::mask(this, "encounter", kit::kMaskDigits3);
  cbIhour = units(this, "cbIhour");
  b.pair(encounter, cbIhour, true);
  lbTimer = b.add(new QLabel(this));
  lbTimer->setObjectName("lbTimer");
  chkFirstNet = widgets::checkBox(this, "chkFirstNet");
  meFirstNet = fields::mask(this, "meFirstNet", kit::kMask4d3);
  b.pair(chkFirstNet, meFirstNet);
  chkNholiday = b.add(widgets::checkBox(this, "chkNholiday"));
  chkFreeNet = b.add(widgets::checkBox(this, "chkFreeNet"));
  auto* ratio = button(this, "btnNormalRatio");
  auto* over = button(this, "btnNormalOver");
  auto* holiday = button(this, "btnNetHoliday");
  b.add(ratio);
  b.add(over);
  b.add(holiday);
  connect(ratio, &QPushButton::clicked, this, &TNetChargePage::ratioClicked);
  connect(over, &QPushButton::clicked, this, &TNetChargePage::overClicked);
  connect(holiday, &QPushButton::clicked, this, &TNetChargePage::holidayClicked);
  b.wizardButtons(this, "btnNormalBack", "btnNormalNext");

  // priceTyped is emitted only while meNet has focus. Text set by loadRecord or other code does
  // not emit it; only the user's typing does.
  connect(meNet, &QLineEdit::textChanged, this, [this] {
    if (meNet->hasFocus()) emit priceTyped();
  });
  connect(encounter, &QLineEdit::textChanged, this, [this] {
    // While the field has focus, an empty unit count is refilled with "001". That setText
    // re-enters this handler, but the text is no longer empty, so it stops after one pass.
    if (encounter->hasFocus() && encounter->Text().trimmed().isEmpty()) encounter->setText("001");
    refreshTimerLabel();
  });
  // Changing the unit kind rewrites the label just as changing the count does. Both go through
  // refreshTimerLabel, which uses withUnit.
  connect(cbIhour, &QComboBox::currentIndexChanged, this, [this] { refreshTimerLabel(); });
}

void TNetChargePage::loadRecord(const core::TTariffRecord& r) { loadFields(this, kNetChargeFields, r); }

void TNetChargePage::fillRecord(core::TTariffRecord& r) const { fillFields(this, kNetChargeFields, r); }

// Both prices pass through core::FormatMoneyText before reaching the chart. The unit text is built
// by the same withUnit call as lbTimer, so the chart and the label agree.
void TNetChargePage::fillChart(TariffChartData& d) const {
  d.yuan = Label4->text();
  d.netPrice = q(core::FormatMoneyText(s(meNet->Text())));
  d.netUnits = withUnit(host_, encounter->Text().trimmed(), cbIhour);
  d.netFirst = q(core::FormatMoneyText(s(meFirstNet->Text())));
  d.netFirstOn = chkFirstNet->isChecked();
  d.netHoliday = chkNholiday->isChecked();
  d.netFree = chkFreeNet->isChecked();
}

// This returns meNet's text as typed, not formatted the way fillChart formats it.
QString TNetChargePage::price() const { return meNet->Text(); }

void TNetChargePage::setFree(bool on) { chkFreeNet->setChecked(on); }

void TNetChargePage::refreshTimerLabel() { lbTimer->setText(withUnit(host_, encounter->Text().trimmed(), cbIhour)); }

// --- The over-time price.

TNetOverPage::TNetOverPage(QWidget* parent) : QWidget(parent) {
  setObjectName("netOverPage");
  PageBuilder b(this);
  b.title("lblNormalOverTitle");
  chkNetOver = b.add(widgets::checkBox(this, "chkNetOver"));
  meNt = b.add(fields::mask(this, "meNt", kit::kMaskDigits4), true);
  meN1 = b.add(fields::mask(this, "meN1", kit::kMask4d3), true);
  auto* h = b.buttons();
  auto* ret = button(this, "btnNormalOverBack");
  connect(ret, &QPushButton::clicked, this, &TNetOverPage::backClicked);
  h->addWidget(ret);
}

void TNetOverPage::loadRecord(const core::TTariffRecord& r) { loadFields(this, kNetOverFields, r); }

void TNetOverPage::fillRecord(core::TTariffRecord& r) const { fillFields(this, kNetOverFields, r); }

void TNetOverPage::fillChart(TariffChartData& d) const { d.netOver = chkNetOver->isChecked(); }

// --- The discount windows.

TDiscountPage::TDiscountPage(TPageHost& host, QWidget* parent, const char* title, const Names& n)
    : QWidget(parent), host_(host) {
  // The object name comes from the list's name, so the network and telephone discount pages get
  // distinct names. For example, a list named "abc" gives "abcPage".
  setObjectName(QString::fromLatin1(n.list) + "Page");
  PageBuilder b(this);
  b.title(title);
  t0_ = fields::mask(this, n.t0, kit::kMaskHHMM);
  t1_ = fields::mask(this, n.t1, kit::kMaskHHMM);
  b.pair(t0_, t1_, true);
  rate_ = fields::mask(this, n.rate, kit::kMaskDigits2);
  yuan_ = fields::mask(this, n.yuan, n.yuanMask);
  b.pair(rate_, yuan_, true);
  list_ = b.add(list(this, n.list, 3));
  auto* add = button(this, n.add);
  auto* del = button(this, n.del);
  b.pair(add, del);
  connect(add, &QPushButton::clicked, this, [this] { addWindow(); });
  connect(del, &QPushButton::clicked, this, [this] { removeWindow(); });
  auto* ret = button(this, n.back);
  connect(ret, &QPushButton::clicked, this, &TDiscountPage::backClicked);
  b.buttons()->addWidget(ret);

  // price is a std::function and must be set before the user types here; calling an empty
  // std::function throws std::bad_function_call. The handler does nothing unless rate_ has focus
  // and the price is above 0.
  connect(rate_, &QLineEdit::textChanged, this, [this] {
    const long double p = num(price());
    if (!rate_->hasFocus() || p <= 0) return;
    yuan_->setText(discounted(p, num(rate_->Text())));
  });
  connect(yuan_, &QLineEdit::textChanged, this, [this] {
    const long double p = num(price());
    if (!yuan_->hasFocus() || p <= 0) return;
    // For example, a price of 2 and a discounted price of 1.5 give 100 − 1.5 / 2 × 100 = 25, shown
    // as "25"; a price of 3 and 2 give 33.33, rounded to "33". The focus checks stop the two
    // handlers from feeding each other, since the field written by setText lacks focus.
    const long double rate = 100 - num(yuan_->Text()) / p * 100;
    rate_->setText(QString::number(static_cast<long long>(std::llround(static_cast<double>(rate)))));
  });
}

void TDiscountPage::load(const TDiscount& d) {
  rate_->setText(shownNumber(d.percent));
  t0_->setText(shownNumber(d.start));
  t1_->setText(shownNumber(d.end));
  loadWindows(d.windows, list_);
}

// The fields are returned in TDiscount's order: percent, start, end, then the rows of the list.
TDiscount TDiscountPage::discount() const { return {s(norm(rate_)), s(norm(t0_)), s(norm(t1_)), windowRows(list_)}; }

bool TDiscountPage::hasWindows() const { return list_->topLevelItemCount() > 0; }

void TDiscountPage::showDiscounted() {
  // Unlike the typing handlers, this does not check focus. It does nothing while the price is not
  // above 0, and then yuan_ keeps its old text.
  if (const long double p = num(price()); p > 0) yuan_->setText(discounted(p, num(rate_->Text())));
}

void TDiscountPage::addWindow() {
  // Each row holds the start, the end and the percent, in column order.
  const QStringList row = {norm(t0_), norm(t1_), norm(rate_)};
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const auto* it = list_->topLevelItem(i);
    // A window is rejected when an existing row with a different start has the same end and
    // percent. A row with the same start passes this test and is handed to removeFirstColumn
    // before the new row is added.
    if (it->text(0) != row[0] && it->text(1) == row[1] && it->text(2) == row[2]) {
      host_.notice(word(host_, tariffwords::SameWindow), word(host_, tariffwords::SameWindowCaption));
      return;
    }
  }
  removeFirstColumn(list_, row[0]);
  addRow(list_, row, false);
}

void TDiscountPage::removeWindow() {
  QTreeWidgetItem* it = firstOrSelected(list_);
  if (it == nullptr) return;
  // The fields are refilled from the row before it is deleted, so the window can be edited and
  // added again.
  t0_->setText(it->text(0));
  t1_->setText(it->text(1));
  rate_->setText(it->text(2));
  delete it;
}

}  // namespace tarrivo::config
