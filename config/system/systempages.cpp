// The system options pages of the configuration window: display, start-up
// and management password, hot keys, LAN, timing correction, monitoring
// without the program, and the IP address list.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/system/systempages.h"

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "core/formats/backupfile.h"
#include "core/history/historyreport.h"
#include "core/settings/autostart.h"
#include "core/settings/hotkeytext.h"
#include "core/settings/mgmtpassword.h"
#include "core/settings/settings.h"
#include "core/settings/systemoptions.h"
#include "core/settings/winreg.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "kit/dialogs.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "kit/opendialog.h"
#include "kit/savedialog.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

namespace settings = core::settings;
namespace r = core::settings::root;

// The check boxes of the start-up page, in the order they are shown; each
// box is named after the control its value declares.
using core::kStartupFlags;

// The record time written when the field does not hold a number.
constexpr int kTempRecTimeNotANumber = 30;

using widgets::checkBox;
using widgets::label;
using widgets::q;
using widgets::s;

QLineEdit* digitsEdit(QWidget* parent, const QString& name, int digits) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(digits);
  e->setMaximumWidth(12 * digits + 16);
  return e;
}

// A number typed into a digits field; `def` when it is not a number.
int numberOf(const QLineEdit* e, int def) {
  bool ok = false;
  const int n = e->text().trimmed().toInt(&ok);
  return ok ? n : def;
}

// A group box `name` with the two choices name-without-"rg" + "0" and "1".
QGroupBox* radioGroup(QWidget* parent, const QString& name, QRadioButton*& first, QRadioButton*& second) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(name);
  auto* col = new QVBoxLayout(group);
  const QString base = "rb" + name.mid(2);
  first = new QRadioButton(group);
  first->setObjectName(base + "0");
  second = new QRadioButton(group);
  second->setObjectName(base + "1");
  col->addWidget(first);
  col->addWidget(second);
  return group;
}

void selectText(QComboBox* box, const std::string& text) { box->setCurrentIndex(box->findText(q(text))); }

std::string yesNo(bool on) { return on ? "1" : "0"; }

// A whole number typed into a field; nothing when it holds none.
std::optional<int> numberIn(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

void setIndex(QComboBox* box, const std::string& text) {
  // An index beyond the list leaves the box without a choice.
  const int i = std::atoi(text.c_str());
  box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1);
}

// The system options whose control holds the value as it is stored.
std::vector<const settings::Setting*> boundSystemValues() {
  std::vector<const settings::Setting*> v = {&r::DispMsgStat,   &r::MsgDisplayTime, &r::HotKey,
                                             &r::chkPhoneStart, &r::chkNetStart,    &r::NoSrvCli};
  v.insert(v.end(), kStartupFlags.begin(), kStartupFlags.end());
  return v;
}

}  // namespace

TSystemPages::TSystemPages(TPageHost& host) : QObject(host.hostWindow()), host_(host) { setObjectName("SystemPages"); }

TSystemPages::~TSystemPages() = default;

bool TSystemPages::clientMode() const { return host_.accounts().localNet.present; }

QComboBox* TSystemPages::accountSelector() const { return host_.hostWindow()->findChild<QComboBox*>("cbUser"); }

void TSystemPages::ShowLanRole(bool client) {
  edtServer->setText(q(core::GetLocalIPText()));
  edtServer->setEnabled(client);
  Label195->setText(host_.Word(client ? toolboxwords::LanClient : toolboxwords::LanServer));
}

void TSystemPages::buildDisplayPage(QWidget* page) {
  auto* form = new QFormLayout(page);
  cbxDispMsg = new QComboBox(page);
  cbxDispMsg->setObjectName("cbxDispMsg");
  for (int i = 0; i < settings::kDispMsgStatCount; ++i) cbxDispMsg->addItem(QString());
  form->addRow(label(page, "lblDispMsg"), cbxDispMsg);
  cbxDispLineSpeed = new QComboBox(page);
  cbxDispLineSpeed->setObjectName("cbxDispLineSpeed");
  cbxDispLineSpeed->addItems({"7Kbps", "15Kbps", "40Kbps", "60Kbps", "110Kbps", QString()});
  form->addRow(label(page, "lblDispLineSpeed"), cbxDispLineSpeed);
  auto* userRow = new QHBoxLayout;
  lblUserMax = label(page, "lblUserMax");
  edtUserMaxSpeedValue = digitsEdit(page, "edtUserMaxSpeedValue", 3);
  edtUserMaxSpeedValue->setValidator(new QIntValidator(0, 999, edtUserMaxSpeedValue));
  lblUserMaxUnit = label(page, "lblUserMaxUnit");
  userRow->addWidget(edtUserMaxSpeedValue);
  userRow->addWidget(lblUserMaxUnit);
  userRow->addStretch();
  form->addRow(lblUserMax, userRow);
  edtmsgDisplay = digitsEdit(page, "edtmsgDisplay", 2);
  edtmsgDisplay->setValidator(new QIntValidator(0, 99, edtmsgDisplay));
  auto* msgRow = new QHBoxLayout;
  msgRow->addWidget(edtmsgDisplay);
  msgRow->addWidget(label(page, "lblmsgDisplayUnit"));
  msgRow->addStretch();
  form->addRow(label(page, "lblmsgDisplay"), msgRow);
  auto* dirRow = new QHBoxLayout;
  edtSavedir = new QLineEdit(page);
  edtSavedir->setObjectName("edtSavedir");
  auto* browse = new QPushButton(page);
  browse->setObjectName("dxButton45");
  dirRow->addWidget(edtSavedir, 1);
  dirRow->addWidget(browse);
  form->addRow(label(page, "lblSavedir"), dirRow);
  auto* langBox = new QGroupBox(page);
  langBox->setObjectName("gbLanguage");
  auto* langCol = new QVBoxLayout(langBox);
  rbLangAuto = new QRadioButton(langBox);
  rbLangAuto->setObjectName("rbLangAuto");
  langCol->addWidget(rbLangAuto);
  auto* manualRow = new QHBoxLayout;
  rbLangManual = new QRadioButton(langBox);
  rbLangManual->setObjectName("rbLangManual");
  rbLangManual->setChecked(true);
  cbxLanguage = new QComboBox(langBox);
  cbxLanguage->setObjectName("cbxLanguage");
  for (const std::string& name : core::ListLanguageNames()) cbxLanguage->addItem(q(name), q(name));
  manualRow->addWidget(rbLangManual);
  manualRow->addWidget(cbxLanguage, 1);
  langCol->addLayout(manualRow);
  connect(rbLangManual, &QRadioButton::toggled, cbxLanguage, &QWidget::setEnabled);
  form->addRow(langBox);
  connect(cbxDispLineSpeed, &QComboBox::currentIndexChanged, this, &TSystemPages::cbxDispLineSpeedChange);
  connect(edtUserMaxSpeedValue, &QLineEdit::editingFinished, this, [this] {
    if (edtUserMaxSpeedValue->text().trimmed().isEmpty()) edtUserMaxSpeedValue->setText("1");
  });
  connect(browse, &QPushButton::clicked, this, &TSystemPages::dxButton45Click);
}

void TSystemPages::buildStartupPage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* flags = new QGroupBox(page);
  flags->setObjectName("gbStartup");
  auto* grid = new QGridLayout(flags);
  int n = 0;
  for (const settings::BooleanSetting* f : kStartupFlags) {
    QCheckBox* c = checkBox(flags, q(std::string(f->control)));
    startupFlags_.push_back(c);
    if (f == &r::NoRunDial) {
      c->setVisible(false);  // kept for the backup file only
      continue;
    }
    grid->addWidget(c, n / 2, n % 2);
    ++n;
  }
  CHKauto = checkBox(flags, "CHKauto");
  grid->addWidget(CHKauto, n / 2, n % 2);
  col->addWidget(flags);
  connect(CHKauto, &QCheckBox::clicked, this, &TSystemPages::CHKautoClick);

  auto* pw = new QGroupBox(page);
  pw->setObjectName("gbPassword");
  auto* form = new QFormLayout(pw);
  Edit1 = new QLineEdit(pw);
  Edit1->setObjectName("Edit1");
  Edit2 = new QLineEdit(pw);
  Edit2->setObjectName("Edit2");
  for (QLineEdit* e : {Edit1, Edit2}) {
    e->setEchoMode(QLineEdit::Password);
    // Only what the user types is ever written (the stored hash is never
    // shown); clearing both fields after typing removes the password.
    connect(e, &QLineEdit::textEdited, this, [this] { passwordEdited_ = true; });
  }
  form->addRow(label(pw, "lblEdit1"), Edit1);
  form->addRow(label(pw, "lblEdit2"), Edit2);
  form->addRow(label(pw, "lblPasswordNote"));
  col->addWidget(pw);
  col->addStretch();
}

void TSystemPages::buildHotKeyPage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  chkOneKey = checkBox(page, "chkOneKey");
  col->addWidget(chkOneKey);
  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < hotMods_.size(); ++i) {
    const int row = static_cast<int>(i);
    hotMods_[i] = new QComboBox(page);
    hotMods_[i]->setObjectName(QString("ComboBox%1").arg(row + 1));
    for (const char* m : core::kHotKeyModifiers) hotMods_[i]->addItem(m);
    hotKeys_[i] = new QComboBox(page);
    hotKeys_[i]->setObjectName(QString("ComboBox%1").arg(row + 7));
    for (const char* k : core::kHotKeyKeys) hotKeys_[i]->addItem(k);
    grid->addWidget(label(page, QString("lblHotKey%1").arg(row + 1)), row, 0);
    grid->addWidget(hotMods_[i], row, 1);
    grid->addWidget(new QLabel("+", page), row, 2);
    grid->addWidget(hotKeys_[i], row, 3);
  }
  grid->setColumnStretch(4, 1);
  col->addLayout(grid);
  col->addStretch();
}

void TSystemPages::buildLanPage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  edtServer = new kit::TMaskEdit(kit::kMaskIPAddress, page);
  edtServer->setObjectName("edtServer");
  row->addWidget(label(page, "lblServer"));
  row->addWidget(edtServer);
  row->addStretch();
  col->addLayout(row);
  Label195 = label(page, "Label195");
  col->addWidget(Label195);
  chkNoSrvCli = checkBox(page, "chkNoSrvCli");
  col->addWidget(chkNoSrvCli);
  // Sharing the line: off by default; on, the server listens on the chosen
  // interface only, and everyone on that network may dial.
  auto* shareRow = new QHBoxLayout;
  chkLanShare = checkBox(page, "chkLanShare");
  cbxLanShareInterface = new QComboBox(page);
  cbxLanShareInterface->setObjectName("cbxLanShareInterface");
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (iface.flags() & QNetworkInterface::IsLoopBack) continue;
    QString shown = iface.humanReadableName();
    for (const QNetworkAddressEntry& e : iface.addressEntries())
      if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
        shown += QStringLiteral("  %1/%2").arg(e.ip().toString()).arg(e.prefixLength());
    cbxLanShareInterface->addItem(shown, iface.name());
  }
  shareRow->addWidget(chkLanShare);
  shareRow->addWidget(cbxLanShareInterface, 1);
  col->addLayout(shareRow);
  lblLanShareWarning = label(page, "lblLanShareWarning");
  lblLanShareWarning->setWordWrap(true);
  col->addWidget(lblLanShareWarning);
  connect(chkLanShare, &QCheckBox::toggled, cbxLanShareInterface, &QWidget::setEnabled);
  col->addStretch();
}

void TSystemPages::buildTimingPages(kit::TNotebook* book) {
  // Menu: two choices and "start".
  {
    QWidget* m = book->page("menu");
    auto* col = new QVBoxLayout(m);
    auto* r0 = new QRadioButton(m);
    r0->setObjectName("rbTiming0");
    r0->setChecked(true);
    auto* r1 = new QRadioButton(m);
    r1->setObjectName("rbTiming1");
    auto* go = new QPushButton(m);
    go->setObjectName("btnTimingStart");
    connect(go, &QPushButton::clicked, this, [book, r0] { book->setActivePage(r0->isChecked() ? "0" : "1"); });
    col->addWidget(r0);
    col->addWidget(r1);
    col->addWidget(go, 0, Qt::AlignLeft);
    col->addStretch();
  }
  // "0": start-time corrections.
  {
    QWidget* p = book->page("0");
    auto* col = new QVBoxLayout(p);
    col->addWidget(radioGroup(p, "rgPhoneFlag", rbPhoneFlag0, rbPhoneFlag1));
    col->addWidget(radioGroup(p, "rgNetFlag", rbNetFlag0, rbNetFlag1));
    auto shiftRow = [&](QCheckBox*& chk, kit::TMaskEdit*& me, QComboBox*& cbx, QLabel*& sec, const char* chkName,
                        const char* meName, const char* cbxName, const char* secName) {
      auto* row = new QHBoxLayout;
      chk = checkBox(p, chkName);
      me = new kit::TMaskEdit(kit::kMaskDigits2, p);
      me->setObjectName(meName);
      me->setMaximumWidth(40);
      cbx = new QComboBox(p);
      cbx->setObjectName(cbxName);
      cbx->addItems({QString(), QString()});
      sec = label(p, secName);
      row->addWidget(chk);
      row->addWidget(cbx);
      row->addWidget(me);
      row->addWidget(sec);
      row->addStretch();
      col->addLayout(row);
    };
    shiftRow(chkPstart, mePStart, cbxPstart, lblPsec, "chkPstart", "mePStart", "cbxPstart", "lblPsec");
    shiftRow(chkNstart, meNstart, cbxNstart, lblNsec, "chkNstart", "meNstart", "cbxNstart", "lblNsec");
    connect(chkPstart, &QCheckBox::toggled, this, &TSystemPages::chkPstartClick);
    connect(chkNstart, &QCheckBox::toggled, this, &TSystemPages::chkNstartClick);
    auto* back = new QPushButton(p);
    back->setObjectName("btnTiming0Back");
    connect(back, &QPushButton::clicked, this, [book] { book->setActivePage("menu"); });
    col->addStretch();
    col->addWidget(back, 0, Qt::AlignRight);
  }
  // "1": monitoring without the program.
  {
    QWidget* p = book->page("1");
    auto* col = new QVBoxLayout(p);
    auto* form = new QFormLayout;
    cbxdefa = new QComboBox(p);
    cbxdefa->setObjectName("cbxdefa");
    form->addRow(label(p, "lbldefa"), cbxdefa);
    auto* logRow = new QHBoxLayout;
    rbLOgYes = new QRadioButton(p);
    rbLOgYes->setObjectName("rbLOgYes");
    rbLOGNO = new QRadioButton(p);
    rbLOGNO->setObjectName("rbLOGNO");
    logRow->addWidget(rbLOgYes);
    logRow->addWidget(rbLOGNO);
    logRow->addStretch();
    form->addRow(label(p, "lblLog"), logRow);
    speTempTime = digitsEdit(p, "speTempTime", 3);
    auto* tempRow = new QHBoxLayout;
    tempRow->addWidget(speTempTime);
    tempRow->addWidget(label(p, "lblTempTimeUnit"));
    tempRow->addStretch();
    form->addRow(label(p, "lblTempTime"), tempRow);
    col->addLayout(form);
    auto* telecom = new QPushButton(p);
    telecom->setObjectName("btnTelecom");
    connect(telecom, &QPushButton::clicked, this, [this] { host_.container("nbkMain")->setActivePage("telecom"); });
    col->addWidget(telecom, 0, Qt::AlignLeft);
    auto* back = new QPushButton(p);
    back->setObjectName("btnTiming1Back");
    connect(back, &QPushButton::clicked, this, [book] { book->setActivePage("menu"); });
    col->addStretch();
    col->addWidget(back, 0, Qt::AlignRight);
  }
}

// --- Enabling rules.

void TSystemPages::cbxDispLineSpeedChange() {
  const bool custom = cbxDispLineSpeed->currentIndex() == 5;
  for (QWidget* w : {static_cast<QWidget*>(edtUserMaxSpeedValue), static_cast<QWidget*>(lblUserMax),
                     static_cast<QWidget*>(lblUserMaxUnit)})
    w->setEnabled(custom);
}

void TSystemPages::chkPstartClick() {
  for (QWidget* w : {static_cast<QWidget*>(mePStart), static_cast<QWidget*>(cbxPstart), static_cast<QWidget*>(lblPsec)})
    w->setEnabled(chkPstart->isChecked());
}

void TSystemPages::chkNstartClick() {
  for (QWidget* w : {static_cast<QWidget*>(meNstart), static_cast<QWidget*>(cbxNstart), static_cast<QWidget*>(lblNsec)})
    w->setEnabled(chkNstart->isChecked());
}

void TSystemPages::dxButton45Click() {
  const QString dir = kit::ChooseFolder(host_.Word(toolboxwords::ChooseFolder), host_.hostWindow());
  if (!dir.isEmpty()) edtSavedir->setText(dir);
}

// Written at once, not at close.
void TSystemPages::CHKautoClick() { core::SetStartWithSystem(CHKauto->isChecked(), core::MonitorProgramPath()); }

// --- Load and save.

void TSystemPages::LoadSystemPages() {
  CHKauto->blockSignals(true);
  CHKauto->setChecked(core::StartWithSystemRegistered());
  CHKauto->blockSignals(false);
  if (!binder_) binder_ = std::make_unique<kit::TSettingBinder>(host_.hostWindow(), boundSystemValues());
  // The monitor's style (one it does not know stays unchosen and is not
  // written back), the message time, the start-up switches, the hot-key
  // switch, the offset switches and the LAN client switch.
  binder_->load();
  const core::TSystemOptions o = core::LoadSystemOptions();
  loadedOptions_ = o;
  cbxDispLineSpeed->setCurrentIndex(std::clamp(o.lineSpeedScale, 0, 5));
  edtUserMaxSpeedValue->setText(QString::number(o.userMaxSpeed));
  edtSavedir->setText(q(core::ReportSaveDir()));
  Edit1->clear();
  Edit2->clear();
  passwordEdited_ = false;
  for (std::size_t i = 0; i < core::kHotKeyValues.size(); ++i) {
    const core::HotKeyParts parts = core::SplitHotKeyText(o.hotKeys[i]);
    selectText(hotMods_[i], parts.modifier);
    selectText(hotKeys_[i], parts.key);
  }
  (o.phoneTimeSource ? rbPhoneFlag1 : rbPhoneFlag0)->setChecked(true);
  (o.netTimeSource ? rbNetFlag1 : rbNetFlag0)->setChecked(true);
  // The offsets as the monitor reads them: a text that is no number is 0.
  mePStart->setText(QString::number(core::StrToIntDef(o.phoneOffset, settings::NoKeyValue(r::phonestart))));
  cbxPstart->setCurrentIndex(std::clamp(o.phoneOffsetUnit, 0, 1));
  meNstart->setText(QString::number(core::StrToIntDef(o.netOffset, settings::NoKeyValue(r::netstart))));
  cbxNstart->setCurrentIndex(std::clamp(o.netOffsetUnit, 0, 1));
  if (o.defaultIndex >= 0 && o.defaultIndex < cbxdefa->count()) cbxdefa->setCurrentIndex(o.defaultIndex);
  (o.readModemLogs ? rbLOgYes : rbLOGNO)->setChecked(true);
  speTempTime->setText(QString::number(o.tempRecordSeconds));
  const int isp = o.selectedAccount;
  if (QComboBox* cbUser = accountSelector(); cbUser->count() > 0)
    cbUser->setCurrentIndex(isp >= 0 && isp < cbUser->count() ? isp : 0);
  if (clientMode()) edtServer->setText(q(o.server.value_or(std::string())));
  {
    const QString iface = q(o.lanShareInterface);
    int at = cbxLanShareInterface->findData(iface);
    if (at < 0 && !iface.isEmpty()) {  // an interface that is down now
      cbxLanShareInterface->addItem(iface, iface);
      at = cbxLanShareInterface->count() - 1;
    }
    if (at >= 0) cbxLanShareInterface->setCurrentIndex(at);
    chkLanShare->setChecked(o.lanShare);
    cbxLanShareInterface->setEnabled(chkLanShare->isChecked());
  }
  {
    const std::string stored = core::StoredLanguageChoice();
    const bool automatic = core::SameTextNoCase(stored, core::kAutomaticLanguage);
    (automatic ? rbLangAuto : rbLangManual)->setChecked(true);
    const int at = cbxLanguage->findData(q(core::CurrentLanguageName("Chinese")), Qt::UserRole, Qt::MatchFixedString);
    if (at >= 0) cbxLanguage->setCurrentIndex(at);
    cbxLanguage->setEnabled(!automatic);
  }
  cbxDispLineSpeedChange();
  chkPstartClick();
  chkNstartClick();
}

core::TSaveStatus TSystemPages::SaveSystemPages() {
  // The ordinary telephone tariffs, the schedule, the program list and the
  // web filter are saved by their pages when those exist.
  if (passwordEdited_) {
    const std::string a = core::Trim(s(Edit1->text()));
    if (a == core::Trim(s(Edit2->text()))) {
      core::WriteManagementPassword(a);
      passwordEdited_ = false;
    }
  }
  core::TSaveStatus status = binder_->save();
  // The bound values keep what was loaded here (the binder has just stored
  // them), so that they are not written twice.
  core::TSystemOptions o = loadedOptions_;
  o.displayStyle.reset();
  o.saveDir.reset();
  o.server.reset();
  o.lineSpeedScale = std::max(cbxDispLineSpeed->currentIndex(), 0);
  o.userMaxSpeed = numberOf(edtUserMaxSpeedValue, 1);
  // The folder shown is the one in use; only another one is stored.
  if (const std::string dir = core::Trim(s(edtSavedir->text())); dir != core::ReportSaveDir()) o.saveDir = dir;
  for (std::size_t i = 0; i < core::kHotKeyValues.size(); ++i)
    o.hotKeys[i] = core::ComposeHotKeyText(s(hotMods_[i]->currentText()), s(hotKeys_[i]->currentText()));
  o.phoneTimeSource = rbPhoneFlag1->isChecked();
  o.netTimeSource = rbNetFlag1->isChecked();
  o.phoneOffset = core::NormalizeNumberText(s(mePStart->Text()));
  o.phoneOffsetUnit = std::max(cbxPstart->currentIndex(), 0);
  o.netOffset = core::NormalizeNumberText(s(meNstart->Text()));
  o.netOffsetUnit = std::max(cbxNstart->currentIndex(), 0);
  const int defa = cbxdefa->currentIndex();
  o.defaultIndex = std::max(defa, 0);
  o.defaultConnection = s(cbxdefa->currentText());
  const auto& accountNames = host_.accounts().accountNames;
  o.defaultAccount = defa >= 0 && static_cast<std::size_t>(defa) < accountNames.size()
                         ? accountNames[static_cast<std::size_t>(defa)]
                         : std::string();
  o.readModemLogs = rbLOgYes->isChecked();
  o.tempRecordSeconds = numberOf(speTempTime, kTempRecTimeNotANumber);
  o.selectedAccount = std::max(accountSelector()->currentIndex(), 0);
  if (clientMode()) o.server = core::Trim(s(edtServer->Text()));
  o.lanShare = chkLanShare->isChecked() && cbxLanShareInterface->currentIndex() >= 0;
  o.lanShareInterface = s(cbxLanShareInterface->currentData().toString());
  status.merge(core::SaveSystemOptions(o, &loadedOptions_));
  if (status.ok()) loadedOptions_ = o;
  const std::string language =
      rbLangAuto->isChecked() ? std::string(core::kAutomaticLanguage) : s(cbxLanguage->currentData().toString());
  if (!language.empty() && language != core::StoredLanguageChoice()) {
    core::StoreLanguageChoice(language);
    kit::InstallQtTranslations();
  }
  return status;
}

// --- The backup file's system section.

std::map<std::string, TSystemPages::BackupBinding, std::less<>> TSystemPages::backupBindings() {
  std::map<std::string, BackupBinding, std::less<>> b;
  auto box = [](QCheckBox* c) {
    return BackupBinding{[c] { return yesNo(c->isChecked()); }, [c](const std::string& t) { c->setChecked(t == "1"); }};
  };
  auto index = [](QComboBox* c) {
    return BackupBinding{[c] { return std::to_string(std::max(c->currentIndex(), 0)); },
                         [c](const std::string& t) { setIndex(c, t); }};
  };
  auto number = [](kit::TMaskEdit* e) {
    return BackupBinding{[e] { return core::NormalizeNumberText(s(e->Text())); },
                         [e](const std::string& t) { e->setText(q(t)); }};
  };
  auto whole = [](QLineEdit* e, int notANumber) {
    return BackupBinding{[e, notANumber] { return std::to_string(numberIn(e->text()).value_or(notANumber)); },
                         [e](const std::string& t) { e->setText(q(t)); }};
  };
  auto choice = [](QRadioButton* second, QRadioButton* first) {
    return BackupBinding{[second] { return yesNo(second->isChecked()); },
                         [second, first](const std::string& t) { (t == "1" ? second : first)->setChecked(true); }};
  };
  for (QCheckBox* c : startupFlags_)
    for (const core::FbkValue& v : core::FbkValues())
      if (v.setting->control == s(c->objectName()) && v.section == "System") b[std::string(v.key)] = box(c);
  b["DispSpeedMax"] = index(cbxDispLineSpeed);
  b["DispSpeedUserMax"] = whole(edtUserMaxSpeedValue, 1);
  b["DispMsgStat"] = index(cbxDispMsg);
  b["TempRecTime"] = {[this] {
                        const auto n = numberIn(speTempTime->text());
                        return n ? std::to_string(*n) : s(speTempTime->text().trimmed());
                      },
                      [this](const std::string& t) { speTempTime->setText(q(t)); }};
  b["PhoneStart"] = number(mePStart);
  b["NetStart"] = number(meNstart);
  b["chkPhoneStart"] = box(chkPstart);
  b["chkNetStart"] = box(chkNstart);
  b["cbxPstart"] = index(cbxPstart);
  b["cbxNstart"] = index(cbxNstart);
  b["cbxNetFlag"] = choice(rbNetFlag1, rbNetFlag0);
  b["cbxPhoneFlag"] = choice(rbPhoneFlag1, rbPhoneFlag0);
  b["DefaultISP"] = index(cbxdefa);
  b["DefaultDial"] = {[this] { return s(cbxdefa->currentText()); },
                      [this](const std::string& t) {
                        if (!t.empty()) cbxdefa->setCurrentIndex(cbxdefa->findText(q(t)));
                      }};
  b["DefaultName"] = {[this] {
                        const int defa = cbxdefa->currentIndex();
                        const auto& names = host_.accounts().accountNames;
                        return defa >= 0 && static_cast<std::size_t>(defa) < names.size()
                                   ? names[static_cast<std::size_t>(defa)]
                                   : std::string();
                      },
                      nullptr};
  b["cbisp"] = index(accountSelector());
  b["LOGdeleted"] = choice(rbLOgYes, rbLOGNO);
  b["savedir"] = {[this] { return core::Trim(s(edtSavedir->text())); },
                  [this](const std::string& t) { edtSavedir->setText(q(t)); }};
  b["language"] = {[] { return std::string("1"); }, nullptr};
  b["MsgDisplayTime"] = {[this] { return core::NormalizeNumberText(s(edtmsgDisplay->text())); },
                         [this](const std::string& t) { edtmsgDisplay->setText(q(t)); }};
  return b;
}

QString TSystemPages::recordTimeText() const { return speTempTime->text(); }

void TSystemPages::valuesTaken() {
  rbLangManual->setChecked(true);
  cbxDispLineSpeedChange();
  chkPstartClick();
  chkNstartClick();
}

}  // namespace tarrivo::config
