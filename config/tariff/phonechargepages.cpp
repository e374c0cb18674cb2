// The telephone charge of the account tariff.
#include "config/tariff/phonechargepages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "config/pages/pagefields.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/tariff/tariffchart.h"
#include "config/tariff/tariffpagekit.h"
#include "kit/maskedit.h"

namespace tarrivo::config {

namespace {

using namespace fields;
using namespace tariffkit;
using widgets::button;
using widgets::label;
using widgets::radio;
using R = core::TTariffRecord;

// Each entry ties a record member to the control with that object name, so every name must match a
// setObjectName in TPhoneChargePage's constructor; loadFields and fillFields walk the entries in
// this order.
constexpr RecordField kPhoneChargeFields[] = {
    {&R::phoneRate, "mePhone"},        {&R::firstPhoneRate, "mefirstPhone"}, {&R::phoneThreshold1, "mePt1"},
    {&R::phoneThreshold2, "mePt2"},    {&R::phoneUnitCount, "edCounter"},    {&R::phoneUnitKind, "cbPhour"},
    {&R::phoneHoliday, "chkPholiday"}, {&R::firstPhoneOn, "chkFirstPhone"},  {&R::countByCalls, "ChkTimesTag"},
};
// The amount comes before its switch, so when loading toggles chkPLimited the enable handler runs
// with the stored amount already in mePlimited.
constexpr RecordField kPhoneQuotaFields[] = {
    {&R::phoneQuota, "mePlimited"},
    {&R::phoneQuotaOn, "chkPLimited"},
};

}  // namespace

// --- The kind of telephone charge.

TPhoneMenuPage::TPhoneMenuPage(QWidget* parent) : QWidget(parent) {
  setObjectName("phoneMenuPage");
  PageBuilder b(this);
  b.title("lblPhoneMenuTitle");
  rbPhoneFree = b.add(radio(this, "rbPhoneFree"));
  rbPhoneNormal = b.add(radio(this, "rbPhoneNormal"));
  rbPhoneLimited = b.add(radio(this, "rbPhoneLimited"));
  chkfreePhone = widgets::checkBox(this, "chkfreePhone");
  chkfreePhone->hide();
  // The hidden box follows rbPhoneFree, and the box's own handler then finds nothing to change;
  // because toggled fires only on a real change, the two connections settle after one round.
  connect(rbPhoneFree, &QRadioButton::toggled, this, [this](bool on) { chkfreePhone->setChecked(on); });
  // When the box is set by loadRecord, turning it on selects rbPhoneFree. Turning it off while
  // free is selected moves the choice to ordinary, because a checked radio button in its group
  // cannot just be unchecked.
  connect(chkfreePhone, &QCheckBox::toggled, this, [this](bool on) {
    if (on)
      rbPhoneFree->setChecked(true);
    else if (rbPhoneFree->isChecked())
      rbPhoneNormal->setChecked(true);
  });
  auto* free = b.add(button(this, "btnFreeNumbers"));
  connect(free, &QPushButton::clicked, this, &TPhoneMenuPage::freeNumbersClicked);
  b.wizardButtons(this, "btnPhoneMenuBack", "btnPhoneMenuNext");
}

void TPhoneMenuPage::loadRecord(const core::TTariffRecord& r) {
  chkfreePhone->setChecked(r.freePhone);
  // Needed because the setChecked above emits nothing when the box already holds the stored value.
  // For example, freePhone false with phoneQuotaOn true selects rbPhoneLimited, and with
  // phoneQuotaOn false it selects rbPhoneNormal.
  if (!chkfreePhone->isChecked()) (r.phoneQuotaOn ? rbPhoneLimited : rbPhoneNormal)->setChecked(true);
}

// Only the free flag is stored here; loadRecord reads the fixed choice back from phoneQuotaOn,
// which TPhoneQuotaPage writes.
void TPhoneMenuPage::fillRecord(core::TTariffRecord& r) const { r.freePhone = chkfreePhone->isChecked(); }

void TPhoneMenuPage::fillChart(TariffChartData& d) const { d.phoneFree = chkfreePhone->isChecked(); }

bool TPhoneMenuPage::freeChosen() const { return rbPhoneFree->isChecked(); }
bool TPhoneMenuPage::fixedChosen() const { return rbPhoneLimited->isChecked(); }
void TPhoneMenuPage::chooseFree() { rbPhoneFree->setChecked(true); }
void TPhoneMenuPage::chooseOrdinary() { rbPhoneNormal->setChecked(true); }

// --- The ordinary telephone charge.

TPhoneChargePage::TPhoneChargePage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("phoneChargePage");
  PageBuilder b(this);
  b.title("lblPhoneATitle");
  mePhone = fields::mask(this, "mePhone", kit::kMask3d3);
  b.pair(mePhone, label(this, "lblmePhoneUnit"), true);
  edCounter = fields::mask(this, "edCounter", kit::kMaskDigits3);
  cbPhour = units(this, "cbPhour");
  b.pair(edCounter, cbPhour, true);
  chkFirstPhone = widgets::checkBox(this, "chkFirstPhone");
  mefirstPhone = fields::mask(this, "mefirstPhone", kit::kMask3d3);
  b.pair(chkFirstPhone, mefirstPhone);
  ChkTimesTag = b.add(widgets::checkBox(this, "ChkTimesTag"));
  chkPholiday = b.add(widgets::checkBox(this, "chkPholiday"));
  mePt1 = fields::mask(this, "mePt1", kit::kMaskDigits2);
  mePt2 = fields::mask(this, "mePt2", kit::kMaskDigits2);
  b.pair(mePt1, mePt2, true);
  auto* ratio = b.add(button(this, "btnPhoneRatio"));
  auto* holiday = b.add(button(this, "btnPhoneHoliday"));
  connect(ratio, &QPushButton::clicked, this, &TPhoneChargePage::ratioClicked);
  connect(holiday, &QPushButton::clicked, this, &TPhoneChargePage::holidayClicked);
  b.wizardButtons(this, "btnPhoneABack", "btnPhoneANext");
  // The focus test lets only typing in the field raise priceTyped; text set while the field has no
  // focus raises nothing.
  connect(mePhone, &QLineEdit::textChanged, this, [this] {
    if (mePhone->hasFocus()) emit priceTyped();
  });
}

void TPhoneChargePage::loadRecord(const core::TTariffRecord& r) { loadFields(this, kPhoneChargeFields, r); }

void TPhoneChargePage::fillRecord(core::TTariffRecord& r) const { fillFields(this, kPhoneChargeFields, r); }

// The chart gets display texts. Each number passes through core::FormatMoneyText, and withUnit
// joins the unit count to the unit chosen in cbPhour, e.g. "60" and minutes.
void TPhoneChargePage::fillChart(TariffChartData& d) const {
  d.phonePrice = q(core::FormatMoneyText(s(mePhone->Text())));
  d.phoneUnits = withUnit(host_, q(core::FormatMoneyText(s(edCounter->Text()))), cbPhour);
  d.phoneFirst = q(core::FormatMoneyText(s(mefirstPhone->Text())));
  d.perCall = ChkTimesTag->isChecked();
  d.phoneFirstOn = chkFirstPhone->isChecked();
  d.phoneHoliday = chkPholiday->isChecked();
}

QString TPhoneChargePage::price() const { return mePhone->Text(); }

// --- The fixed monthly amount.

TPhoneQuotaPage::TPhoneQuotaPage(QWidget* parent) : QWidget(parent) {
  setObjectName("phoneQuotaPage");
  PageBuilder b(this);
  b.title("lblPhoneBTitle");
  chkPLimited = widgets::checkBox(this, "chkPLimited");
  mePlimited = fields::mask(this, "mePlimited", kit::kMask3d2);
  b.pair(chkPLimited, mePlimited);
  // Connected to toggled, not clicked, so a change made through loadFields also enables or
  // disables the amount.
  connect(chkPLimited, &QCheckBox::toggled, this, [this] { chkPLimitedClick(); });
  b.wizardButtons(this, "btnPhoneBBack", "btnPhoneBNext");
}

void TPhoneQuotaPage::chkPLimitedClick() { mePlimited->setEnabled(chkPLimited->isChecked()); }

void TPhoneQuotaPage::loadRecord(const core::TTariffRecord& r) { loadFields(this, kPhoneQuotaFields, r); }

void TPhoneQuotaPage::fillRecord(core::TTariffRecord& r) const { fillFields(this, kPhoneQuotaFields, r); }

void TPhoneQuotaPage::fillChart(TariffChartData& d) const {
  d.phoneLimit = q(core::FormatMoneyText(s(mePlimited->Text())));
  d.phoneLimited = chkPLimited->isChecked();
}

// --- The numbers called free of charge.

TFreeNumbersPage::TFreeNumbersPage(QWidget* parent) : QWidget(parent) {
  setObjectName("freeNumbersPage");
  PageBuilder b(this);
  b.title("lblFreeNumbersTitle");
  lvSpecDial = b.add(list(this, "lvSpecDial", 2));
  edtNumber = fields::mask(this, "edtNumber", kit::kMaskNumber8);
  edtName = new QLineEdit(this);
  edtName->setObjectName("edtName");
  b.pair(edtNumber, edtName, true);
  auto* add = button(this, "btnSpecAdd");
  auto* del = button(this, "btnSpecDelete");
  b.pair(add, del);
  // Both texts are trimmed, the row goes to the end of the list, and the fields are emptied for
  // the next entry.
  connect(add, &QPushButton::clicked, this, [this] {
    addRow(lvSpecDial, {edtNumber->Text().trimmed(), edtName->text().trimmed()}, false);
    edtNumber->setText(QString());
    edtName->clear();
  });
  // Acts on the selected row, or on the first row when none is selected, and does nothing on an
  // empty list. The row's texts go back into the fields so it can be corrected and added again.
  connect(del, &QPushButton::clicked, this, [this] {
    QTreeWidgetItem* it = firstOrSelected(lvSpecDial);
    if (it == nullptr) return;
    edtNumber->setText(it->text(0));
    edtName->setText(it->text(1));
    delete it;
  });
  // This page has no Next button; its button row holds only the return button.
  auto* h = b.buttons();
  auto* ret = button(this, "btnSpecBack");
  connect(ret, &QPushButton::clicked, this, &TFreeNumbersPage::backClicked);
  h->addWidget(ret);
}

void TFreeNumbersPage::loadRecord(const core::TTariffRecord& r) {
  // Cleared first so that loading a record replaces the rows of the one before.
  lvSpecDial->clear();
  for (const core::TNamedRow& row : r.specialDials) addRow(lvSpecDial, {q(row.name), q(row.data)}, false);
}

void TFreeNumbersPage::fillRecord(core::TTariffRecord& r) const {
  // Appends each row in list order to r.specialDials, with both columns trimmed.
  for (int i = 0; i < lvSpecDial->topLevelItemCount(); ++i)
    r.specialDials.push_back(
        {s(lvSpecDial->topLevelItem(i)->text(0).trimmed()), s(lvSpecDial->topLevelItem(i)->text(1).trimmed())});
}

}  // namespace tarrivo::config
