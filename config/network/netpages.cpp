// The network optimisation pages: the boxes that tick the items, the two
// hidden check lists, loading their state and applying it.
#include "config/network/netpages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/pages/helperpagetexts.h"
#include "config/pages/pagecontainers.h"
#include "config/pages/toolboxtexts.h"
#include "core/formats/netoptimise.h"
#include "core/text/pub.h"
#include "kit/notebook.h"

namespace tarrivo::config {

namespace {

// The kind buttons refill the speed box from these lists: the modem list when rbtnMODEM is
// checked, the broadband list for either of the other two kinds.
const QStringList kBroadbandSpeeds = {"2000", "1000", "768", "512", "384"};
const QStringList kModemSpeeds = {"56", "33.6", "14.4"};
// The list the form starts with.
const QStringList kFormSpeeds = {"2000", "1000", "768", "512", "384", "56", "33", "14"};

// Builds a column of `count` rows from `texts`, each checkable and starting unchecked, laid out on
// `page`; row i shows texts[i], so a caller's 1-based item n is row n-1.
QListWidget* checkList(QWidget* page, const char* name, const char* const* texts, int count) {
  auto* col = new QVBoxLayout(page);
  auto* list = new QListWidget(page);
  list->setObjectName(name);
  for (int i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(QString::fromUtf8(texts[i]), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  col->addWidget(list);
  return list;
}

}  // namespace

TNetOptimisePage::TNetOptimisePage(const core::TLanguage& language, PageNotify notify, QWidget* parent)
    : QWidget(parent), language_(language), notify_(std::move(notify)) {
  setObjectName("netOptimisePage");
  new QVBoxLayout(this);
  // The two lists are built before the auto page, so its handlers, which tick rows of both lists,
  // always find them.
  kit::TNotebook* book = addNotebook(this, "nbk_NetOpti", {"auto", "manu", "startup"});
  clstNetOptimize = checkList(book->page("manu"), "clstNetOptimize", core::kNetItemTexts.data(), core::kNetItemCount);
  clstStartup =
      checkList(book->page("startup"), "clstStartup", core::kStartupItemTexts.data(), core::kStartupItemCount);
  buildAutoPage(book->page("auto"));
}

void TNetOptimisePage::buildAutoPage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* kind = new QGroupBox(page);
  kind->setObjectName("gbKind");
  auto* kindCol = new QVBoxLayout(kind);
  auto* kinds = new QHBoxLayout;
  rbtnADSL = new QRadioButton(kind);
  rbtnADSL->setObjectName("rbtnADSL");
  // ADSL is the kind at start, but the speed box keeps kFormSpeeds until a kind button is clicked,
  // because setChecked emits no clicked signal.
  rbtnADSL->setChecked(true);
  rbtnCM = new QRadioButton(kind);
  rbtnCM->setObjectName("rbtnCM");
  rbtnMODEM = new QRadioButton(kind);
  rbtnMODEM->setObjectName("rbtnMODEM");
  for (QRadioButton* r : {rbtnADSL, rbtnCM, rbtnMODEM}) {
    kinds->addWidget(r);
    connect(r, &QRadioButton::clicked, this, &TNetOptimisePage::kindClick);
  }
  kinds->addStretch();
  kindCol->addLayout(kinds);
  auto* speedRow = new QHBoxLayout;
  auto* speedLabel = new QLabel(kind);
  speedLabel->setObjectName("lblMODEMspeed");
  cbxMODEMspeed = new QComboBox(kind);
  cbxMODEMspeed->setObjectName("cbxMODEMspeed");
  cbxMODEMspeed->addItems(kFormSpeeds);
  speedRow->addWidget(speedLabel);
  speedRow->addWidget(cbxMODEMspeed);
  speedRow->addStretch();
  kindCol->addLayout(speedRow);
  col->addWidget(kind);

  chkOptimizeSpeed = new QCheckBox(page);
  chkOptimizeSpeed->setObjectName("chkOptimizeSpeed");
  chkOptimizeInternet = new QCheckBox(page);
  chkOptimizeInternet->setObjectName("chkOptimizeInternet");
  chkOptimize = new QCheckBox(page);
  chkOptimize->setObjectName("chkOptimize");
  chkAutoLogin = new QCheckBox(page);
  chkAutoLogin->setObjectName("chkAutoLogin");
  for (QCheckBox* c : {chkOptimizeSpeed, chkOptimizeInternet, chkOptimize, chkAutoLogin}) col->addWidget(c);
  // Only these three boxes drive the lists; chkAutoLogin changes nothing until options() reads it.
  connect(chkOptimizeSpeed, &QCheckBox::clicked, this, &TNetOptimisePage::chkOptimizeSpeedClick);
  connect(chkOptimizeInternet, &QCheckBox::clicked, this, &TNetOptimisePage::chkOptimizeInternetClick);
  connect(chkOptimize, &QCheckBox::clicked, this, &TNetOptimisePage::chkOptimizeClick);

  auto* logon = new QFormLayout;
  auto field = [&](QLineEdit*& edit, const char* name, const char* labelName) {
    edit = new QLineEdit(page);
    edit->setObjectName(name);
    auto* l = new QLabel(page);
    l->setObjectName(labelName);
    logon->addRow(l, edit);
  };
  field(edtDefaultDomainName, "edtDefaultDomainName", "lblDefaultDomainName");
  field(edtDefaultUserName, "edtDefaultUserName", "lblDefaultUserName");
  field(edtDefaultPassword, "edtDefaultPassword", "lblDefaultPassword");
  edtDefaultPassword->setEchoMode(QLineEdit::Password);
  // The stored password is never shown; only what is typed is written.
  connect(edtDefaultPassword, &QLineEdit::textEdited, this, [this] { passwordEdited_ = true; });
  col->addLayout(logon);

  auto* note = new QLabel(page);
  note->setObjectName("lblNetOptiNote");
  note->setWordWrap(true);
  col->addWidget(note);
  col->addStretch();
  btnNetOptimize = new QPushButton(page);
  btnNetOptimize->setObjectName("btnNetOptimize");
  connect(btnNetOptimize, &QPushButton::clicked, this, &TNetOptimisePage::btnNetOptimizeClick);
  col->addWidget(btnNetOptimize, 0, Qt::AlignRight);
}

// Item numbers are 1-based: item 9 ticks row 8.
void TNetOptimisePage::setNetItem(int item, bool on) {
  clstNetOptimize->item(item - 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TNetOptimisePage::setStartupItem(int item, bool on) {
  clstStartup->item(item - 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// A `chosen` that is missing from `speeds` gives index -1 and leaves no entry chosen; the callers
// here always pass a text from the list.
void TNetOptimisePage::fillSpeeds(const QStringList& speeds, const QString& chosen) {
  cbxMODEMspeed->clear();
  cbxMODEMspeed->addItems(speeds);
  cbxMODEMspeed->setCurrentIndex(speeds.indexOf(chosen));
}

// Modem chooses "56"; CM chooses "2000" and ADSL "512", which is index 3 of the broadband list.
void TNetOptimisePage::kindClick() {
  if (rbtnMODEM->isChecked())
    fillSpeeds(kModemSpeeds, "56");
  else
    fillSpeeds(kBroadbandSpeeds, rbtnCM->isChecked() ? "2000" : "512");
  // The speed items are reapplied so that items 9-11 match the newly clicked kind.
  chkOptimizeSpeedClick();
}

// Items 9-11 follow the connection kind while the speed is tuned.
void TNetOptimisePage::chkOptimizeSpeedClick() {
  // At most one of items 9-11 ends ticked, the one for the checked kind; with the box cleared, all
  // three are cleared.
  const bool on = chkOptimizeSpeed->isChecked();
  setNetItem(9, on && rbtnCM->isChecked());
  setNetItem(10, on && rbtnADSL->isChecked());
  setNetItem(11, on && rbtnMODEM->isChecked());
}

void TNetOptimisePage::chkOptimizeInternetClick() {
  // Items 2, 14 and 15 follow the box together; every other row keeps its state.
  for (int item : {2, 14, 15}) setNetItem(item, chkOptimizeInternet->isChecked());
}

void TNetOptimisePage::chkOptimizeClick() {
  const bool on = chkOptimize->isChecked();
  // Platform level 1 selects the rows whose text carries "98/Me"; any other level selects those
  // carrying "NT/2000".
  const bool win9x = core::GetPlatformLevel() == 1;
  const char* mark = win9x ? "98/Me" : "NT/2000";
  for (int item = 1; item <= core::kStartupItemCount; ++item) {
    const bool platformItem =
        item == 1 || item == 2 || (!win9x && item == 4) ||
        QString::fromUtf8(core::kStartupItemTexts[static_cast<std::size_t>(item - 1)]).contains(QLatin1String(mark));
    // Items 1, 2, 7 and 12 always follow the box, and item 4 does too unless the level is 1; every
    // other row follows it only when its text names the platform, and rows that don't qualify keep
    // their state.
    if (platformItem || item == 7 || item == 12) setStartupItem(item, on);
  }
}

void TNetOptimisePage::LoadNetOptimisation() {
  // Both lists are set from the values stored for the current platform level, overwriting anything
  // the boxes ticked.
  const core::TNetOptions o = core::LoadNetOptions(core::GetPlatformLevel());
  for (int item = 1; item <= core::kNetItemCount; ++item) setNetItem(item, o.net[static_cast<std::size_t>(item - 1)]);
  for (int item = 1; item <= core::kStartupItemCount; ++item)
    setStartupItem(item, o.startup[static_cast<std::size_t>(item - 1)]);
  chkAutoLogin->setChecked(o.logon.enabled);
  edtDefaultDomainName->setText(QString::fromStdString(o.logon.domain));
  edtDefaultUserName->setText(QString::fromStdString(o.logon.user));
  // The field starts empty and unedited, so options() reports no password given until one is
  // typed.
  edtDefaultPassword->clear();
  passwordEdited_ = false;
  // The speed returns to the first entry of whichever list the box holds at that moment; the kind
  // buttons are left as they are.
  cbxMODEMspeed->setCurrentIndex(0);
}

// Collects each row's ticked state by index, the log-on fields, and the speed as the box's text
// shows it; the trimmed password travels with passwordGiven, which tells whether it was typed
// since loading.
core::TNetOptions TNetOptimisePage::options() const {
  core::TNetOptions o;
  for (int i = 0; i < core::kNetItemCount; ++i)
    o.net[static_cast<std::size_t>(i)] = clstNetOptimize->item(i)->checkState() == Qt::Checked;
  for (int i = 0; i < core::kStartupItemCount; ++i)
    o.startup[static_cast<std::size_t>(i)] = clstStartup->item(i)->checkState() == Qt::Checked;
  o.logon.enabled = chkAutoLogin->isChecked();
  o.logon.domain = edtDefaultDomainName->text().toStdString();
  o.logon.user = edtDefaultUserName->text().toStdString();
  o.logon.password = core::Trim(edtDefaultPassword->text().toStdString());
  o.logon.passwordGiven = passwordEdited_;
  o.speedKbit = cbxMODEMspeed->currentText().toStdString();
  return o;
}

void TNetOptimisePage::btnNetOptimizeClick() {
  // The button stays disabled only while the save runs and is enabled again before any message
  // appears.
  btnNetOptimize->setEnabled(false);
  // The button applies every item as shown, changed or not.
  const core::TNetOptions o = options();
  const core::TSaveStatus status = core::SaveNetOptions(o, core::GetPlatformLevel());
  btnNetOptimize->setEnabled(true);
  auto word = [this](const kit::WordText& w) { return kit::LanguageWord(language_, kToolboxTipSection, w); };
  // On failure, the NotSaved text takes a new line plus the store's description as its argument,
  // and no report follows.
  if (!status.ok()) {
    notify_(word(toolboxwords::NotSaved).arg("\n" + QString::fromStdString(status.describe())),
            word(toolboxwords::ErrorCaption));
    return;
  }
  QString text = word(helperwords::ReportDone);
  // The no-speed note is appended after a carriage return whenever TunesConnection says these
  // options don't tune the connection.
  if (!core::TunesConnection(o)) text += "\r" + word(helperwords::ReportNoSpeed);
  notify_(text, word(helperwords::ReportCaption));
}

}  // namespace tarrivo::config
