// The packages, the cap and the traffic tariff.
#include "config/tariff/packagepages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "config/pages/pagefields.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/tariff/tariffchart.h"
#include "config/tariff/tariffpagekit.h"
#include "config/tariff/tariffpagetexts.h"
#include "core/accounts/tariffrecord.h"
#include "kit/maskedit.h"

namespace tarrivo::config {

namespace {

using namespace fields;
using namespace tariffkit;
using widgets::button;
using widgets::radio;
using R = core::TTariffRecord;

// The package list and the choice between seconds and minutes are not in this table; loadRecord
// and fillRecord handle them directly.
constexpr RecordField kPackageFields[] = {
    {&R::minimumOn, "chkmonthlow"},
    {&R::minimumMinutes, "meMinutelow"},
    {&R::packageIncludesPhone, "chkPhoneMonth"},
    {&R::beyondPackage, "chkbagsover"},
};
// The night fee is not in this table, because its text goes through norm in both directions.
constexpr RecordField kNightTimeFields[] = {
    {&R::nightStart, "meNight0"},
    {&R::nightEnd, "meNight1"},
};
constexpr RecordField kCapFields[] = {
    {&R::cap, "meBigMonth"},
    {&R::capOn, "chkBigMonth"},
};
constexpr RecordField kFluxBaseFields[] = {
    {&R::fluxBaseFee, "meFluxBaseFee"},
    {&R::fluxBaseAmount, "meFluxBaseBytes"},
};

}  // namespace

// --- Which package.

TPackageKindPage::TPackageKindPage(QWidget* parent) : QWidget(parent) {
  setObjectName("packageKindPage");
  PageBuilder b(this);
  b.title("lblMonthbagTitle");
  rbBagNormal = b.add(radio(this, "rbBagNormal"));
  rbBagSpecial = b.add(radio(this, "rbBagSpecial"));
  // The whole-month package is the default until the user picks otherwise.
  rbBagNormal->setChecked(true);
  connect(rbBagNormal, &QRadioButton::clicked, this, &TPackageKindPage::wholeMonthClicked);
  connect(rbBagSpecial, &QRadioButton::clicked, this, &TPackageKindPage::specialClicked);
  b.wizardButtons(this, "btnMonthbagBack", "btnMonthbagNext");
}

bool TPackageKindPage::wholeMonth() const { return rbBagNormal->isChecked(); }

// --- Whole-month packages.

TPackagesPage::TPackagesPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("packagesPage");
  PageBuilder b(this);
  b.title("lblBagNormalTitle");
  lvBags = b.add(list(this, "lvBags", 2));
  meMonth = fields::mask(this, "meMonth", kit::kMask4d2);
  meHour = fields::mask(this, "meHour", kit::kMaskDigits3);
  b.pair(meMonth, meHour, true);
  auto* add = button(this, "btnBagAdd");
  auto* del = button(this, "btnBagDelete");
  b.pair(add, del);
  connect(add, &QPushButton::clicked, this, [this] { addPackage(); });
  connect(del, &QPushButton::clicked, this, [this] { removePackage(); });
  // Despite their names, these two are radio buttons. They are the page's only radios and share a
  // parent, so Qt's default auto-exclusivity keeps exactly one checked once loadRecord sets one.
  chkMonthCalc_sec = radio(this, "chkMonthCalc_sec");
  chkMonthCalc_min = radio(this, "chkMonthCalc_min");
  b.pair(chkMonthCalc_sec, chkMonthCalc_min);
  chkPhoneMonth = b.add(widgets::checkBox(this, "chkPhoneMonth"));
  chkmonthlow = widgets::checkBox(this, "chkmonthlow");
  meMinutelow = fields::mask(this, "meMinutelow", kit::kMaskDigits4);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(chkmonthlow);
    h->addWidget(meMinutelow);
    h->addWidget(widgets::label(this, "lblmeMinutelowUnit"));
    h->addStretch();
    // This row is placed by hand across both grid columns. b.row is advanced so the next b.add
    // goes below it.
    b.grid->addLayout(h, b.row++, 0, 1, 2);
  }
  chkbagsover = b.add(widgets::checkBox(this, "chkbagsover"));
  connect(chkPhoneMonth, &QCheckBox::toggled, this, &TPackagesPage::phoneIncludedToggled);
  b.wizardButtons(this, "btnBagNormalBack", "btnBagNormalNext");
}

void TPackagesPage::textsApplied() { widgets::wrapCaption(chkbagsover, 560); }

void TPackagesPage::loadRecord(const core::TTariffRecord& r) {
  loadFields(this, kPackageFields, r);
  lvBags->clear();
  for (const core::TPackageRow& row : r.packages)
    addRow(lvBags, {shownNumber(row.fee), shownNumber(row.hours)}, true)
        ->setCheckState(0, row.on ? Qt::Checked : Qt::Unchecked);
  (r.countBySeconds ? chkMonthCalc_sec : chkMonthCalc_min)->setChecked(true);
}

void TPackagesPage::fillRecord(core::TTariffRecord& r) const {
  fillFields(this, kPackageFields, r);
  // At most kMaxPackageRows rows are copied, even if the list holds more. r.packages is appended
  // to without being cleared.
  for (int i = 0; i < lvBags->topLevelItemCount() && i < core::kMaxPackageRows; ++i) {
    const auto* it = lvBags->topLevelItem(i);
    r.packages.push_back({s(it->text(0)), s(it->text(1)), it->checkState(0) == Qt::Checked});
  }
  r.countBySeconds = chkMonthCalc_sec->isChecked();
}

void TPackagesPage::setPackageFieldsEnabled(bool on) {
  // The list, its two buttons and chkbagsover are not in this set, so they stay as they are.
  for (QWidget* w : std::initializer_list<QWidget*>{chkMonthCalc_min, chkMonthCalc_sec, meMonth, meHour, chkPhoneMonth,
                                                    chkmonthlow, meMinutelow})
    w->setEnabled(on);
}

bool TPackagesPage::phoneIncluded() const { return chkPhoneMonth->isChecked(); }

// A time tariff applies after the packages when either the monthly minimum or use beyond the
// package is switched on.
bool TPackagesPage::timeTariffFollows() const { return chkmonthlow->isChecked() || chkbagsover->isChecked(); }

void TPackagesPage::addPackage() {
  const QString fee = q(core::FormatMoneyText(s(meMonth->Text())));
  // The hours pass through FormatMoneyText just as the fee does.
  const QString hours = q(core::FormatMoneyText(s(meHour->Text())));
  // The fee is given to removeFirstColumn before the count is tested, so the limit is checked
  // against the list as it stands after that call.
  removeFirstColumn(lvBags, fee);
  if (lvBags->topLevelItemCount() >= core::kMaxPackageRows) {
    host_.notice(word(host_, tariffwords::BagsFull), word(host_, tariffwords::BagsFullCaption));
    return;
  }
  addRow(lvBags, {fee, hours}, true);
}

void TPackagesPage::removePackage() {
  QTreeWidgetItem* it = firstOrSelected(lvBags);
  if (it == nullptr) return;
  meMonth->setText(it->text(0));
  meHour->setText(it->text(1));
  delete it;
}

// --- The special-period package.

TSpecialPackagePage::TSpecialPackagePage(QWidget* parent) : QWidget(parent) {
  setObjectName("specialPackagePage");
  PageBuilder b(this);
  b.title("lblBagSpecialTitle");
  meNight0 = fields::mask(this, "meNight0", kit::kMaskHHMM);
  meNight1 = fields::mask(this, "meNight1", kit::kMaskHHMM);
  b.pair(meNight0, meNight1, true);
  meNightYuan = b.add(fields::mask(this, "meNightYuan", kit::kMask4d2), true);
  b.wizardButtons(this, "btnBagSpecialBack", "btnBagSpecialNext");
}

void TSpecialPackagePage::loadRecord(const core::TTariffRecord& r) {
  // The fee passes through shownNumber and then norm before it is shown. fillRecord stores norm of
  // the field's text.
  meNightYuan->setText(norm(shownNumber(r.nightFee)));
  loadFields(this, kNightTimeFields, r);
}

void TSpecialPackagePage::fillRecord(core::TTariffRecord& r) const {
  r.nightFee = s(norm(meNightYuan));
  fillFields(this, kNightTimeFields, r);
}

// Only the night window and its fee are switched; the wizard buttons stay enabled.
void TSpecialPackagePage::setFieldsEnabled(bool on) {
  for (QWidget* w : {meNight0, meNight1, meNightYuan}) w->setEnabled(on);
}

// --- The cap.

TCapPage::TCapPage(QWidget* parent) : QWidget(parent) {
  setObjectName("capPage");
  PageBuilder b(this);
  b.title("lblLimitedTitle");
  chkBigMonth = widgets::checkBox(this, "chkBigMonth");
  meBigMonth = fields::mask(this, "meBigMonth", kit::kMask5d2);
  b.pair(chkBigMonth, meBigMonth);
  b.wizardButtons(this, "btnLimitedBack", "btnLimitedNext");
  // capToggled only reports the change. Enabling the amount field is left to enableAmount, which
  // follows the checkbox's current state.
  connect(chkBigMonth, &QCheckBox::toggled, this, &TCapPage::capToggled);
}

void TCapPage::loadRecord(const core::TTariffRecord& r) { loadFields(this, kCapFields, r); }

void TCapPage::fillRecord(core::TTariffRecord& r) const { fillFields(this, kCapFields, r); }

void TCapPage::fillChart(TariffChartData& d) const { d.cap = chkBigMonth->isChecked(); }

bool TCapPage::capOn() const { return chkBigMonth->isChecked(); }
void TCapPage::setCapOn(bool on) { chkBigMonth->setChecked(on); }
void TCapPage::enableAmount() { meBigMonth->setEnabled(chkBigMonth->isChecked()); }

// --- The traffic tariff.

TFluxPage::TFluxPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("fluxPage");
  PageBuilder b(this);
  b.title("lblFluxTitle");
  meFluxBaseFee = b.add(fields::mask(this, "meFluxBaseFee", kit::kMask4d3), true);
  meFluxBaseBytes = b.add(fields::mask(this, "meFluxBaseBytes", kit::kMaskDigits5), true);
  lvFlux = b.add(list(this, "lvFlux", 3));
  meFlux0 = fields::mask(this, "meFlux0", kit::kMaskDigits5);
  meFlux1 = fields::mask(this, "meFlux1", kit::kMaskDigits5);
  b.pair(meFlux0, meFlux1, true);
  meFluxMoney = b.add(fields::mask(this, "meFluxMoney", kit::kMask4d3), true);
  auto* add = button(this, "btnFluxAdd");
  auto* del = button(this, "btnFluxDelete");
  b.pair(add, del);
  connect(add, &QPushButton::clicked, this, [this] { addTier(); });
  connect(del, &QPushButton::clicked, this, [this] { removeTier(); });
  b.wizardButtons(this, "btnFluxBack", "btnFluxNext");
}

void TFluxPage::loadRecord(const core::TTariffRecord& r) {
  loadFields(this, kFluxBaseFields, r);
  lvFlux->clear();
  for (const core::TFluxRow& row : r.fluxTiers) {
    // Gap rows are skipped on load. Because fillRecord writes only the rows in the list, gaps are
    // not written back.
    if (row.gap) continue;
    addRow(lvFlux, {q(row.from), q(row.to), q(row.price)}, true)
        ->setCheckState(0, QString::fromStdString(row.on).trimmed() == "1" ? Qt::Checked : Qt::Unchecked);
  }
}

void TFluxPage::fillRecord(core::TTariffRecord& r) const {
  fillFields(this, kFluxBaseFields, r);
  for (int i = 0; i < lvFlux->topLevelItemCount(); ++i) {
    const auto* it = lvFlux->topLevelItem(i);
    // Each tier is rebuilt with the check state written as "1" or "0", followed by the from, to
    // and price texts in column order.
    r.fluxTiers.push_back(
        {it->checkState(0) == Qt::Checked ? "1" : "0", s(it->text(0)), s(it->text(1)), s(it->text(2))});
  }
}

void TFluxPage::addTier() {
  const QString from = norm(meFlux0);
  // Tiers are keyed by their start. The start is given to removeFirstColumn before the count is
  // tested against kMaxFluxRows.
  removeFirstColumn(lvFlux, from);
  if (lvFlux->topLevelItemCount() >= core::kMaxFluxRows) {
    host_.notice(word(host_, tariffwords::FluxFull), word(host_, tariffwords::FluxFullCaption));
    return;
  }
  addRow(lvFlux, {from, norm(meFlux1), norm(meFluxMoney)}, true);
}

void TFluxPage::removeTier() {
  QTreeWidgetItem* it = firstOrSelected(lvFlux);
  if (it == nullptr) return;
  // All three fields are refilled from the row before it is deleted, so the tier can be edited and
  // added again.
  meFlux0->setText(it->text(0));
  meFlux1->setText(it->text(1));
  meFluxMoney->setText(it->text(2));
  delete it;
}

}  // namespace tarrivo::config
