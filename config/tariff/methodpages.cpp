// The tariff's kind and the settlement of the balance.
#include "config/tariff/methodpages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/pages/pagefields.h"
#include "config/pages/pagewidgets.h"
#include "config/tariff/tariffchart.h"
#include "config/tariff/tariffpagekit.h"
#include "kit/maskedit.h"

namespace tarrivo::config {

namespace {

using namespace fields;
using tariffkit::fillFields;
using tariffkit::loadFields;
using tariffkit::PageBuilder;
using tariffkit::RecordField;
using widgets::button;
using widgets::fieldLabel;
using widgets::radio;
using R = core::TTariffRecord;

// The three switches of the kind, loaded by the family in the order its
// rules need.
constexpr RecordField kKindFields[] = {
    {&R::nightOn, "chkNight"},
    {&R::monthPackageOn, "chkMonth"},
    {&R::fluxOn, "chkFlux"},
};
// These are the two settlement switches that loadFields and fillFields copy between the record and
// the checkboxes of these object names. The settlement day is handled separately because empty
// text maps to 1.
constexpr RecordField kSettlementFields[] = {
    {&R::settlePhone, "chkCanPhone"},
    {&R::settleIncluded, "chkincld"},
};

}  // namespace

// --- The kind.

TTariffMethodPage::TTariffMethodPage(QWidget* parent) : QWidget(parent) {
  setObjectName("tariffMethodPage");
  // The selector and its label first; the kind below them takes the room
  // the column leaves, its foot (the model buttons and the start) at the
  // foot of the page.
  auto* column = new QVBoxLayout(this);
  column->addWidget(widgets::label(this, "lblcbUser"));
  cbUser = new QComboBox(this);
  cbUser->setObjectName("cbUser");
  column->addWidget(cbUser);
  auto* col = new QVBoxLayout;
  col->setContentsMargins(0, 0, 0, 0);
  // The stretch factor of 1 gives the kind's column the spare height. The stretch inside that
  // column, before the button row, then pushes the model buttons and the start button to the foot
  // of the page.
  column->addLayout(col, 1);
  column->addStretch();
  chkMonth = widgets::checkBox(this, "chkMonth");
  chkNight = widgets::checkBox(this, "chkNight");
  chkFlux = widgets::checkBox(this, "chkFlux");
  // The three switches are created but never shown. They hold the kind's state for the record, the
  // chart and the toggled signals, while the radio buttons are what the user sees.
  for (QCheckBox* c : {chkMonth, chkNight, chkFlux}) c->hide();
  auto* group = new QButtonGroup(this);
  rbtnMonthBag = radio(this, "rbtnMonthBag");
  rbtnMonthLimited = radio(this, "rbtnMonthLimited");
  rbtnNormal = radio(this, "rbtnNormal");
  rbtnFlux = radio(this, "rbtnFlux");
  // The button group makes the four radios exclusive. Every click goes through chooseMethod, so
  // the bold font and the traffic switch follow the choice.
  for (QRadioButton* r : {rbtnMonthBag, rbtnMonthLimited, rbtnNormal, rbtnFlux}) {
    group->addButton(r);
    col->addWidget(r);
    connect(r, &QRadioButton::clicked, this, [this, r] { chooseMethod(r); });
  }
  auto* h = new QHBoxLayout;
  auto* exp = button(this, "btnExportModel");
  auto* imp = button(this, "btnImportModel");
  auto* start = button(this, "btnStart");
  connect(exp, &QPushButton::clicked, this, &TTariffMethodPage::exportClicked);
  connect(imp, &QPushButton::clicked, this, &TTariffMethodPage::importClicked);
  connect(start, &QPushButton::clicked, this, &TTariffMethodPage::startClicked);
  h->addWidget(exp);
  h->addWidget(imp);
  h->addStretch();
  h->addWidget(start);
  edtUsername = new QLineEdit(this);
  edtUsername->setObjectName("edtUsername");
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  // Each shown with its label, the two aligned.
  auto* credentials = new QFormLayout;
  for (QLineEdit* e : {edtUsername, edtPassword}) {
    e->setReadOnly(true);
    // Both fields are read-only, so showCredentials is the only thing in this page that sets their
    // text.
    credentials->addRow(fieldLabel(this, e), e);
  }
  col->addLayout(credentials);
  col->addStretch();
  col->addLayout(h);
  // Each hidden switch re-emits its toggled state as a parameterless signal of the page. Listeners
  // read the state back through packagesOn, nightOn and trafficOn.
  connect(chkMonth, &QCheckBox::toggled, this, &TTariffMethodPage::packagesToggled);
  connect(chkNight, &QCheckBox::toggled, this, &TTariffMethodPage::nightToggled);
  connect(chkFlux, &QCheckBox::toggled, this, &TTariffMethodPage::trafficToggled);
  // The page starts on the packages kind. chkFlux is already unchecked, so setting it false here
  // emits no trafficToggled, even though that connection is already made.
  chooseMethod(rbtnMonthBag);
}

// Only the chosen radio is made bold. Checking it here also covers the constructor's call, where
// no click happened. Only chkFlux follows the choice; chkMonth and chkNight change only through
// their setters.
void TTariffMethodPage::chooseMethod(QRadioButton* method) {
  for (QRadioButton* r : {rbtnMonthBag, rbtnMonthLimited, rbtnNormal, rbtnFlux}) {
    QFont f = r->font();
    f.setBold(r == method);
    r->setFont(f);
  }
  method->setChecked(true);
  chkFlux->setChecked(method == rbtnFlux);
}

// The radios are tested in order. rbtnNormal and the case of no checked radio both map to Time.
TTariffMethodPage::Method TTariffMethodPage::method() const {
  if (rbtnMonthBag->isChecked()) return Method::Packages;
  if (rbtnMonthLimited->isChecked()) return Method::Cap;
  return rbtnFlux->isChecked() ? Method::Traffic : Method::Time;
}

void TTariffMethodPage::showCredentials(const QString& user, const QString& password) {
  edtUsername->setText(user);
  edtPassword->setText(password);
}

bool TTariffMethodPage::packagesOn() const { return chkMonth->isChecked(); }
bool TTariffMethodPage::nightOn() const { return chkNight->isChecked(); }
bool TTariffMethodPage::trafficOn() const { return chkFlux->isChecked(); }
void TTariffMethodPage::setPackagesOn(bool on) { chkMonth->setChecked(on); }
void TTariffMethodPage::setNightOn(bool on) { chkNight->setChecked(on); }
void TTariffMethodPage::setTrafficOn(bool on) { chkFlux->setChecked(on); }

// Only the three kind switches go into the record. The radio choice itself is not stored by this
// page.
void TTariffMethodPage::fillRecord(core::TTariffRecord& r) const { fillFields(this, kKindFields, r); }

void TTariffMethodPage::fillChart(TariffChartData& d) const {
  d.flux = chkFlux->isChecked();
  // The chart shows a package if either the whole-month switch or the special-period switch is on.
  d.package = chkMonth->isChecked() || chkNight->isChecked();
}

// --- The settlement.

TBalancePage::TBalancePage(QWidget* parent) : QWidget(parent) {
  setObjectName("tariffBalancePage");
  PageBuilder b(this);
  b.title("lblBalanceTitle");
  chkCanPhone = b.add(widgets::checkBox(this, "chkCanPhone"));
  mePedate = b.add(fields::mask(this, "mePedate", kit::kMaskDigits2), true);
  chkincld = b.add(widgets::checkBox(this, "chkincld"));
  chkAllowBanlance = b.add(widgets::checkBox(this, "chkAllowBanlance"));
  SpeedButton15 = b.add(button(this, "SpeedButton15"));
  // chkCanPhoneClick runs only on a toggle, that is, when the checked state actually changes. The
  // constructor and loadRecord never call it directly.
  connect(chkCanPhone, &QCheckBox::toggled, this, [this] { chkCanPhoneClick(); });
  connect(SpeedButton15, &QPushButton::clicked, this, &TBalancePage::settleClicked);
  b.wizardButtons(this, "btnBalanceBack", "btnBalanceNext");
}

// Automatic settlement enables the day field and disables the settle-now button. Settling by hand
// does the reverse.
void TBalancePage::chkCanPhoneClick() {
  mePedate->setEnabled(chkCanPhone->isChecked());
  SpeedButton15->setEnabled(!chkCanPhone->isChecked());
}

void TBalancePage::loadRecord(const core::TTariffRecord& r) {
  // The day is shown unpadded; for example, a settleDay of 5 shows "5".
  mePedate->setText(QString::number(r.settleDay));
  loadFields(this, kSettlementFields, r);
}

void TBalancePage::fillRecord(core::TTariffRecord& r) const {
  // An empty settlement day is the first of the month.
  r.settleDay = mePedate->Text().trimmed().isEmpty() ? 1 : mePedate->Text().trimmed().toInt();
  fillFields(this, kSettlementFields, r);
}

bool TBalancePage::automatic() const { return chkCanPhone->isChecked(); }
// toInt gives 0 for empty or non-numeric text. fillRecord differs here: it stores empty text as 1.
int TBalancePage::shownDay() const { return mePedate->Text().trimmed().toInt(); }
bool TBalancePage::balanceAllowed() const { return chkAllowBanlance->isChecked(); }

}  // namespace tarrivo::config
