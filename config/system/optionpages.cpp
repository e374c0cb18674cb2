// The system options pages: display and language, start-up and management
// password, hot keys, LAN, and the timing pages.
#include "config/system/optionpages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "core/formats/backupfile.h"
#include "core/settings/autostart.h"
#include "core/settings/hotkeytext.h"
#include "core/settings/mgmtpassword.h"
#include "core/settings/winreg.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "kit/dialogs.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "kit/settingbinder.h"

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

// The width grows with the digit count: 3 digits give 12*3+16 = 52 pixels.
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
  // The text is trimmed before parsing: " 45 " gives 45, while "", "4a" or a value beyond int give
  // `def`.
  const int n = e->text().trimmed().toInt(&ok);
  return ok ? n : def;
}

// A group box `name` with the two choices name-without-"rg" + "0" and "1".
QGroupBox* radioGroup(QWidget* parent, const QString& name, QRadioButton*& first, QRadioButton*& second) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(name);
  auto* col = new QVBoxLayout(group);
  // "rgPhoneFlag" gives the base "rbPhoneFlag" and the buttons rbPhoneFlag0 and rbPhoneFlag1. They
  // are handed back through the reference parameters.
  const QString base = "rb" + name.mid(2);
  first = new QRadioButton(group);
  first->setObjectName(base + "0");
  second = new QRadioButton(group);
  second->setObjectName(base + "1");
  col->addWidget(first);
  col->addWidget(second);
  return group;
}

// Text that is not in the list gives index -1, so the box shows no choice.
void selectText(QComboBox* box, const std::string& text) { box->setCurrentIndex(box->findText(q(text))); }

// The "1"/"0" form the backup bindings write.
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

void enable(std::initializer_list<QWidget*> widgets, bool on) {
  for (QWidget* w : widgets) w->setEnabled(on);
}

// The backup file's values by the kind of control holding them.
TSystemBackupBinding box(QCheckBox* c) {
  // Only the exact text "1" checks the box; any other text unchecks it.
  return {[c] { return yesNo(c->isChecked()); }, [c](const std::string& t) { c->setChecked(t == "1"); }};
}
TSystemBackupBinding index(QComboBox* c) { return BackupIndexBinding(c); }
TSystemBackupBinding number(kit::TMaskEdit* e) {
  // Written as the normalised mask text; read back as the raw text.
  return {[e] { return core::NormalizeNumberText(s(e->Text())); }, [e](const std::string& t) { e->setText(q(t)); }};
}
TSystemBackupBinding whole(QLineEdit* e, int notANumber) {
  // A field that holds no whole number is written as `notANumber`.
  return {[e, notANumber] { return std::to_string(numberIn(e->text()).value_or(notANumber)); },
          [e](const std::string& t) { e->setText(q(t)); }};
}
// A choice of two: "1" is the second.
TSystemBackupBinding choice(QRadioButton* second, QRadioButton* first) {
  return {[second] { return yesNo(second->isChecked()); },
          [second, first](const std::string& t) { (t == "1" ? second : first)->setChecked(true); }};
}

}  // namespace

TSystemBackupBinding BackupIndexBinding(QComboBox* box) {
  // A box with no choice (-1) is written as "0". Reading goes through setIndex, so out-of-range
  // text clears the choice.
  return {[box] { return std::to_string(std::max(box->currentIndex(), 0)); },
          [box](const std::string& t) { setIndex(box, t); }};
}

// --- Pages with bound values.

TBoundOptionsPage::TBoundOptionsPage(QWidget* parent) : QWidget(parent) {}

TBoundOptionsPage::~TBoundOptionsPage() = default;

void TBoundOptionsPage::bindValues(const std::vector<const settings::Setting*>& values) {
  // Each page shown here that derives from this class calls this in its constructor. loadValues
  // and saveValues use binder_ without a check, so it must have run first.
  binder_ = std::make_unique<kit::TSettingBinder>(this, values);
}

void TBoundOptionsPage::loadValues() { binder_->load(); }

core::TSaveStatus TBoundOptionsPage::saveValues() { return binder_->save(); }

// --- Display.

TDisplayPage::TDisplayPage(TPageHost& host, QWidget* parent) : TBoundOptionsPage(parent), host_(host) {
  setObjectName("displayPage");
  auto* form = new QFormLayout(this);
  cbxDispMsg = new QComboBox(this);
  cbxDispMsg->setObjectName("cbxDispMsg");
  // One item per style with empty text; only the index matters to the bound DispMsgStat value.
  for (int i = 0; i < settings::kDispMsgStatCount; ++i) cbxDispMsg->addItem(QString());
  form->addRow(label(this, "lblDispMsg"), cbxDispMsg);
  cbxDispLineSpeed = new QComboBox(this);
  cbxDispLineSpeed->setObjectName("cbxDispLineSpeed");
  // Six items. The last, empty one is index 5, the user-defined speed that enables the field below
  // (see cbxDispLineSpeedChange).
  cbxDispLineSpeed->addItems({"7Kbps", "15Kbps", "40Kbps", "60Kbps", "110Kbps", QString()});
  form->addRow(label(this, "lblDispLineSpeed"), cbxDispLineSpeed);
  auto* userRow = new QHBoxLayout;
  lblUserMax = label(this, "lblUserMax");
  edtUserMaxSpeedValue = digitsEdit(this, "edtUserMaxSpeedValue", 3);
  // The validator keeps typed input within 0..999, and the three-digit length matches it.
  edtUserMaxSpeedValue->setValidator(new QIntValidator(0, 999, edtUserMaxSpeedValue));
  lblUserMaxUnit = label(this, "lblUserMaxUnit");
  userRow->addWidget(edtUserMaxSpeedValue);
  userRow->addWidget(lblUserMaxUnit);
  userRow->addStretch();
  form->addRow(lblUserMax, userRow);
  edtmsgDisplay = digitsEdit(this, "edtmsgDisplay", 2);
  edtmsgDisplay->setValidator(new QIntValidator(0, 99, edtmsgDisplay));
  auto* msgRow = new QHBoxLayout;
  msgRow->addWidget(edtmsgDisplay);
  msgRow->addWidget(label(this, "lblmsgDisplayUnit"));
  msgRow->addStretch();
  form->addRow(label(this, "lblmsgDisplay"), msgRow);
  auto* dirRow = new QHBoxLayout;
  edtSavedir = new QLineEdit(this);
  edtSavedir->setObjectName("edtSavedir");
  auto* browse = new QPushButton(this);
  browse->setObjectName("dxButton45");
  dirRow->addWidget(edtSavedir, 1);
  dirRow->addWidget(browse);
  form->addRow(label(this, "lblSavedir"), dirRow);
  auto* langBox = new QGroupBox(this);
  langBox->setObjectName("gbLanguage");
  auto* langCol = new QVBoxLayout(langBox);
  rbLangAuto = new QRadioButton(langBox);
  rbLangAuto->setObjectName("rbLangAuto");
  langCol->addWidget(rbLangAuto);
  auto* manualRow = new QHBoxLayout;
  rbLangManual = new QRadioButton(langBox);
  rbLangManual->setObjectName("rbLangManual");
  // Manual starts checked, and its toggled signal drives whether cbxLanguage is enabled.
  rbLangManual->setChecked(true);
  cbxLanguage = new QComboBox(langBox);
  cbxLanguage->setObjectName("cbxLanguage");
  // Each language name serves as both text and data; saveLanguage reads the data.
  for (const std::string& name : core::ListLanguageNames()) cbxLanguage->addItem(q(name), q(name));
  manualRow->addWidget(rbLangManual);
  manualRow->addWidget(cbxLanguage, 1);
  langCol->addLayout(manualRow);
  connect(rbLangManual, &QRadioButton::toggled, cbxLanguage, &QWidget::setEnabled);
  form->addRow(langBox);
  connect(cbxDispLineSpeed, &QComboBox::currentIndexChanged, this, &TDisplayPage::cbxDispLineSpeedChange);
  connect(edtUserMaxSpeedValue, &QLineEdit::editingFinished, this, [this] {
    // An emptied field is refilled with "1" when editing finishes, the same fallback takeOptions
    // uses.
    if (edtUserMaxSpeedValue->text().trimmed().isEmpty()) edtUserMaxSpeedValue->setText("1");
  });
  connect(browse, &QPushButton::clicked, this, &TDisplayPage::dxButton45Click);
  // The monitor's style (one it does not know stays unchosen and is not
  // written back) and the message time.
  bindValues({&r::DispMsgStat, &r::MsgDisplayTime});
}

void TDisplayPage::cbxDispLineSpeedChange() {
  // Only the sixth item, index 5, enables the user speed field and its labels.
  enable({edtUserMaxSpeedValue, lblUserMax, lblUserMaxUnit}, cbxDispLineSpeed->currentIndex() == 5);
}

void TDisplayPage::dxButton45Click() {
  const QString dir = kit::ChooseFolder(host_.Word(toolboxwords::ChooseFolder), host_.hostWindow());
  if (!dir.isEmpty()) edtSavedir->setText(dir);
}

void TDisplayPage::showOptions(const core::TSystemOptions& o) {
  // The stored scale is clamped into the six items: 9 shows as 5, and -2 as 0.
  cbxDispLineSpeed->setCurrentIndex(std::clamp(o.lineSpeedScale, 0, 5));
  edtUserMaxSpeedValue->setText(QString::number(o.userMaxSpeed));
  edtSavedir->setText(q(core::ReportSaveDir()));
  const std::string stored = core::StoredLanguageChoice();
  // The stored choice is compared with the automatic marker ignoring case.
  const bool automatic = core::SameTextNoCase(stored, core::kAutomaticLanguage);
  (automatic ? rbLangAuto : rbLangManual)->setChecked(true);
  // MatchFixedString matches the current language name ignoring case. If nothing matches, the box
  // keeps its current item.
  const int at = cbxLanguage->findData(q(core::CurrentLanguageName("Chinese")), Qt::UserRole, Qt::MatchFixedString);
  if (at >= 0) cbxLanguage->setCurrentIndex(at);
  cbxLanguage->setEnabled(!automatic);
  // Called directly because setCurrentIndex does not signal when the index is unchanged.
  cbxDispLineSpeedChange();
}

void TDisplayPage::takeOptions(core::TSystemOptions& o) const {
  // No choice (-1) is stored as scale 0.
  o.lineSpeedScale = std::max(cbxDispLineSpeed->currentIndex(), 0);
  o.userMaxSpeed = numberOf(edtUserMaxSpeedValue, 1);
  // The folder shown is the one in use; only another one is stored.
  if (const std::string dir = core::Trim(s(edtSavedir->text())); dir != core::ReportSaveDir()) o.saveDir = dir;
}

core::TSaveStatus TDisplayPage::saveLanguage() {
  core::TSaveStatus status;
  const std::string language =
      rbLangAuto->isChecked() ? std::string(core::kAutomaticLanguage) : s(cbxLanguage->currentData().toString());
  // Nothing is written when no language is chosen or the choice equals the stored one.
  if (!language.empty() && language != core::StoredLanguageChoice()) {
    if (!core::StoreLanguageChoice(language))
      status.failed.push_back({std::string(core::kLanguageIni) + "\\Now", "langset", core::kListNotWritten});
    // Translations are installed again whenever the choice differed, even when storing it failed.
    kit::InstallQtTranslations();
  }
  return status;
}

void TDisplayPage::addBackupBindings(TSystemBackupBindings& b) {
  b["DispSpeedMax"] = index(cbxDispLineSpeed);
  b["DispSpeedUserMax"] = whole(edtUserMaxSpeedValue, 1);
  b["DispMsgStat"] = index(cbxDispMsg);
  // The backup file gets the folder text as typed and trimmed; unlike takeOptions, it is not
  // compared with the folder in use.
  b["savedir"] = {[this] { return core::Trim(s(edtSavedir->text())); },
                  [this](const std::string& t) { edtSavedir->setText(q(t)); }};
  b["MsgDisplayTime"] = {[this] { return core::NormalizeNumberText(s(edtmsgDisplay->text())); },
                         [this](const std::string& t) { edtmsgDisplay->setText(q(t)); }};
}

// After values are taken in, the language is set back to a manual choice and the user speed
// field's state follows the speed index again.
void TDisplayPage::valuesTaken() {
  rbLangManual->setChecked(true);
  cbxDispLineSpeedChange();
}

// --- Start-up and the management password.

TStartupPage::TStartupPage(QWidget* parent) : TBoundOptionsPage(parent) {
  setObjectName("startupPage");
  auto* col = new QVBoxLayout(this);
  auto* flags = new QGroupBox(this);
  flags->setObjectName("gbStartup");
  auto* grid = new QGridLayout(flags);
  int n = 0;
  // Every flag gets a box in startupFlags_, the hidden NoRunDial one included, so backup bindings
  // cover it. Only shown boxes advance n, so the grid has two per row: the fifth shown box (n = 4)
  // lands in row 2, column 0.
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
  // CHKauto takes the next free cell after the flags. It is not a bound flag.
  CHKauto = checkBox(flags, "CHKauto");
  grid->addWidget(CHKauto, n / 2, n % 2);
  col->addWidget(flags);
  // clicked, not toggled, so setting the box from code never writes the start-up registration.
  connect(CHKauto, &QCheckBox::clicked, this, &TStartupPage::CHKautoClick);

  auto* pw = new QGroupBox(this);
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
  // All flags are bound, the hidden one included.
  bindValues({kStartupFlags.begin(), kStartupFlags.end()});
}

// Written at once, not at close.
void TStartupPage::CHKautoClick() { core::SetStartWithSystem(CHKauto->isChecked(), core::MonitorProgramPath()); }

void TStartupPage::showStartup() {
  // Signals are blocked while the registered state is shown.
  CHKauto->blockSignals(true);
  CHKauto->setChecked(core::StartWithSystemRegistered());
  CHKauto->blockSignals(false);
  Edit1->clear();
  Edit2->clear();
  // Clearing the flag means a load followed by a save, with nothing typed, never touches the
  // password.
  passwordEdited_ = false;
}

core::TSaveStatus TStartupPage::savePassword() {
  core::TSaveStatus status;
  if (!passwordEdited_) return status;
  const std::string a = core::Trim(s(Edit1->text()));
  // Entries that differ after trimming write nothing and record no failure; passwordEdited_ stays
  // set.
  if (a != core::Trim(s(Edit2->text()))) return status;
  // On success the flag clears, so a second save writes nothing. A failure is noted with the
  // registry key and the password value's name.
  if (core::WriteManagementPassword(a))
    passwordEdited_ = false;
  else
    status.note(core::kListNotWritten, core::RegKey(), r::key, r::password.name);
  return status;
}

void TStartupPage::addBackupBindings(TSystemBackupBindings& b) {
  // For each box, every backup value in section "System" whose setting names that box is bound
  // under the value's key.
  for (QCheckBox* c : startupFlags_)
    for (const core::FbkValue& v : core::FbkValues())
      if (v.setting->control == s(c->objectName()) && v.section == "System") b[std::string(v.key)] = box(c);
}

// --- Hot keys.

THotKeyPage::THotKeyPage(QWidget* parent) : TBoundOptionsPage(parent) {
  setObjectName("hotKeyPage");
  auto* col = new QVBoxLayout(this);
  chkOneKey = checkBox(this, "chkOneKey");
  col->addWidget(chkOneKey);
  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < hotMods_.size(); ++i) {
    const int row = static_cast<int>(i);
    hotMods_[i] = new QComboBox(this);
    // Row 0 gets ComboBox1 for its modifier and ComboBox7 for its key.
    hotMods_[i]->setObjectName(QString("ComboBox%1").arg(row + 1));
    for (const char* m : core::kHotKeyModifiers) hotMods_[i]->addItem(m);
    hotKeys_[i] = new QComboBox(this);
    hotKeys_[i]->setObjectName(QString("ComboBox%1").arg(row + 7));
    for (const char* k : core::kHotKeyKeys) hotKeys_[i]->addItem(k);
    grid->addWidget(label(this, QString("lblHotKey%1").arg(row + 1)), row, 0);
    grid->addWidget(hotMods_[i], row, 1);
    grid->addWidget(new QLabel("+", this), row, 2);
    grid->addWidget(hotKeys_[i], row, 3);
  }
  grid->setColumnStretch(4, 1);
  col->addLayout(grid);
  col->addStretch();
  bindValues({&r::HotKey});
}

void THotKeyPage::showOptions(const core::TSystemOptions& o) {
  for (std::size_t i = 0; i < core::kHotKeyValues.size(); ++i) {
    // Entry i of o.hotKeys is split into row i's modifier and key. A part that is not in a list
    // leaves that box without a choice.
    const core::HotKeyParts parts = core::SplitHotKeyText(o.hotKeys[i]);
    selectText(hotMods_[i], parts.modifier);
    selectText(hotKeys_[i], parts.key);
  }
}

void THotKeyPage::takeOptions(core::TSystemOptions& o) const {
  for (std::size_t i = 0; i < core::kHotKeyValues.size(); ++i)
    o.hotKeys[i] = core::ComposeHotKeyText(s(hotMods_[i]->currentText()), s(hotKeys_[i]->currentText()));
}

// --- LAN.

TLanPage::TLanPage(TPageHost& host, QWidget* parent) : TBoundOptionsPage(parent), host_(host) {
  setObjectName("lanPage");
  auto* col = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  edtServer = new kit::TMaskEdit(kit::kMaskIPAddress, this);
  edtServer->setObjectName("edtServer");
  row->addWidget(label(this, "lblServer"));
  row->addWidget(edtServer);
  row->addStretch();
  col->addLayout(row);
  Label195 = label(this, "Label195");
  col->addWidget(Label195);
  chkNoSrvCli = checkBox(this, "chkNoSrvCli");
  col->addWidget(chkNoSrvCli);
  // Sharing the line: off by default; on, the server listens on the chosen
  // interface only, and everyone on that network may dial.
  auto* shareRow = new QHBoxLayout;
  chkLanShare = checkBox(this, "chkLanShare");
  cbxLanShareInterface = new QComboBox(this);
  cbxLanShareInterface->setObjectName("cbxLanShareInterface");
  // Loopback interfaces are skipped. The text shown is the readable name followed by each IPv4
  // address with its prefix length; the item's data is the interface's system name, which
  // takeOptions stores.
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
  lblLanShareWarning = label(this, "lblLanShareWarning");
  lblLanShareWarning->setWordWrap(true);
  col->addWidget(lblLanShareWarning);
  // The interface box is usable only while sharing is switched on.
  connect(chkLanShare, &QCheckBox::toggled, cbxLanShareInterface, &QWidget::setEnabled);
  col->addStretch();
  bindValues({&r::NoSrvCli});
}

// Client mode follows whether the host's accounts have a local network entry.
bool TLanPage::clientMode() const { return host_.accounts().localNet.present; }

void TLanPage::ShowLanRole(bool client) {
  // The field shows the local address and is editable only in client mode.
  edtServer->setText(q(core::GetLocalIPText()));
  edtServer->setEnabled(client);
  Label195->setText(host_.Word(client ? toolboxwords::LanClient : toolboxwords::LanServer));
}

void TLanPage::showOptions(const core::TSystemOptions& o) {
  // Only in client mode is the stored server shown; a missing one shows as empty.
  if (clientMode()) edtServer->setText(q(o.server.value_or(std::string())));
  const QString iface = q(o.lanShareInterface);
  int at = cbxLanShareInterface->findData(iface);
  if (at < 0 && !iface.isEmpty()) {  // an interface that is down now
    // The name is used as both text and data, so it stays chosen and is written back unchanged.
    cbxLanShareInterface->addItem(iface, iface);
    at = cbxLanShareInterface->count() - 1;
  }
  if (at >= 0) cbxLanShareInterface->setCurrentIndex(at);
  chkLanShare->setChecked(o.lanShare);
  // Set directly because toggled does not fire when the check state is unchanged.
  cbxLanShareInterface->setEnabled(chkLanShare->isChecked());
}

void TLanPage::takeOptions(core::TSystemOptions& o) const {
  // Outside client mode o.server is left as it was.
  if (clientMode()) o.server = core::Trim(s(edtServer->Text()));
  // Sharing is on only with the switch checked and an interface chosen; the interface name is
  // written either way.
  o.lanShare = chkLanShare->isChecked() && cbxLanShareInterface->currentIndex() >= 0;
  o.lanShareInterface = s(cbxLanShareInterface->currentData().toString());
}

// --- The timing pages.

TTimingMenuPage::TTimingMenuPage(kit::TNotebook& book, QWidget* parent) : QWidget(parent) {
  setObjectName("timingMenuPage");
  auto* col = new QVBoxLayout(this);
  auto* r0 = new QRadioButton(this);
  r0->setObjectName("rbTiming0");
  r0->setChecked(true);
  auto* r1 = new QRadioButton(this);
  r1->setObjectName("rbTiming1");
  auto* go = new QPushButton(this);
  go->setObjectName("btnTimingStart");
  // `book` is captured by reference and must outlive this page. The first choice opens page "0"
  // and the second page "1".
  connect(go, &QPushButton::clicked, this, [&book, r0] { book.setActivePage(r0->isChecked() ? "0" : "1"); });
  col->addWidget(r0);
  col->addWidget(r1);
  col->addWidget(go, 0, Qt::AlignLeft);
  col->addStretch();
}

TTimingCorrectionPage::TTimingCorrectionPage(kit::TNotebook& book, QWidget* parent) : TBoundOptionsPage(parent) {
  setObjectName("timingCorrectionPage");
  auto* col = new QVBoxLayout(this);
  col->addWidget(radioGroup(this, "rgPhoneFlag", rbPhoneFlag0, rbPhoneFlag1));
  col->addWidget(radioGroup(this, "rgNetFlag", rbNetFlag0, rbNetFlag1));
  // Builds one offset row and hands its controls back through the references. Within the row, the
  // unit box comes before the digits.
  auto shiftRow = [&](QCheckBox*& chk, kit::TMaskEdit*& me, QComboBox*& cbx, QLabel*& sec, const char* chkName,
                      const char* meName, const char* cbxName, const char* secName) {
    auto* row = new QHBoxLayout;
    chk = checkBox(this, chkName);
    me = new kit::TMaskEdit(kit::kMaskDigits2, this);
    me->setObjectName(meName);
    me->setMaximumWidth(40);
    cbx = new QComboBox(this);
    cbx->setObjectName(cbxName);
    // Two unit items with empty text; only their indices 0 and 1 are stored.
    cbx->addItems({QString(), QString()});
    sec = label(this, secName);
    row->addWidget(chk);
    row->addWidget(cbx);
    row->addWidget(me);
    row->addWidget(sec);
    row->addStretch();
    col->addLayout(row);
  };
  shiftRow(chkPstart, mePStart, cbxPstart, lblPsec, "chkPstart", "mePStart", "cbxPstart", "lblPsec");
  shiftRow(chkNstart, meNstart, cbxNstart, lblNsec, "chkNstart", "meNstart", "cbxNstart", "lblNsec");
  // toggled only fires on a change, so showOptions calls valuesTaken to set the enabled states in
  // any case.
  connect(chkPstart, &QCheckBox::toggled, this, &TTimingCorrectionPage::chkPstartClick);
  connect(chkNstart, &QCheckBox::toggled, this, &TTimingCorrectionPage::chkNstartClick);
  auto* back = new QPushButton(this);
  back->setObjectName("btnTiming0Back");
  connect(back, &QPushButton::clicked, this, [&book] { book.setActivePage("menu"); });
  col->addStretch();
  col->addWidget(back, 0, Qt::AlignRight);
  // The offset switches.
  bindValues({&r::chkPhoneStart, &r::chkNetStart});
}

void TTimingCorrectionPage::chkPstartClick() { enable({mePStart, cbxPstart, lblPsec}, chkPstart->isChecked()); }

void TTimingCorrectionPage::chkNstartClick() { enable({meNstart, cbxNstart, lblNsec}, chkNstart->isChecked()); }

void TTimingCorrectionPage::showOptions(const core::TSystemOptions& o) {
  (o.phoneTimeSource ? rbPhoneFlag1 : rbPhoneFlag0)->setChecked(true);
  (o.netTimeSource ? rbNetFlag1 : rbNetFlag0)->setChecked(true);
  // The offsets as the monitor reads them: a text that is no number is 0.
  mePStart->setText(QString::number(core::StrToIntDef(o.phoneOffset, settings::NoKeyValue(r::phonestart))));
  // The stored unit is clamped to the two items, so 3 shows as 1.
  cbxPstart->setCurrentIndex(std::clamp(o.phoneOffsetUnit, 0, 1));
  meNstart->setText(QString::number(core::StrToIntDef(o.netOffset, settings::NoKeyValue(r::netstart))));
  cbxNstart->setCurrentIndex(std::clamp(o.netOffsetUnit, 0, 1));
  valuesTaken();
}

void TTimingCorrectionPage::takeOptions(core::TSystemOptions& o) const {
  // The second button of each pair stands for true.
  o.phoneTimeSource = rbPhoneFlag1->isChecked();
  o.netTimeSource = rbNetFlag1->isChecked();
  o.phoneOffset = core::NormalizeNumberText(s(mePStart->Text()));
  // No unit chosen (-1) is stored as 0.
  o.phoneOffsetUnit = std::max(cbxPstart->currentIndex(), 0);
  o.netOffset = core::NormalizeNumberText(s(meNstart->Text()));
  o.netOffsetUnit = std::max(cbxNstart->currentIndex(), 0);
}

void TTimingCorrectionPage::addBackupBindings(TSystemBackupBindings& b) {
  b["PhoneStart"] = number(mePStart);
  b["NetStart"] = number(meNstart);
  b["chkPhoneStart"] = box(chkPstart);
  b["chkNetStart"] = box(chkNstart);
  b["cbxPstart"] = index(cbxPstart);
  b["cbxNstart"] = index(cbxNstart);
  // The argument order is second, then first: "1" in the file means the second button.
  b["cbxNetFlag"] = choice(rbNetFlag1, rbNetFlag0);
  b["cbxPhoneFlag"] = choice(rbPhoneFlag1, rbPhoneFlag0);
}

void TTimingCorrectionPage::valuesTaken() {
  chkPstartClick();
  chkNstartClick();
}

TNotRunningPage::TNotRunningPage(TPageHost& host, kit::TNotebook& book, QWidget* parent)
    : QWidget(parent), host_(host) {
  setObjectName("notRunningPage");
  auto* col = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbxdefa = new QComboBox(this);
  cbxdefa->setObjectName("cbxdefa");
  form->addRow(label(this, "lbldefa"), cbxdefa);
  auto* logRow = new QHBoxLayout;
  rbLOgYes = new QRadioButton(this);
  rbLOgYes->setObjectName("rbLOgYes");
  rbLOGNO = new QRadioButton(this);
  rbLOGNO->setObjectName("rbLOGNO");
  logRow->addWidget(rbLOgYes);
  logRow->addWidget(rbLOGNO);
  logRow->addStretch();
  form->addRow(label(this, "lblLog"), logRow);
  speTempTime = digitsEdit(this, "speTempTime", 3);
  auto* tempRow = new QHBoxLayout;
  tempRow->addWidget(speTempTime);
  tempRow->addWidget(label(this, "lblTempTimeUnit"));
  tempRow->addStretch();
  form->addRow(label(this, "lblTempTime"), tempRow);
  col->addLayout(form);
  auto* telecom = new QPushButton(this);
  telecom->setObjectName("btnTelecom");
  // Leaves the timing pages for the main notebook's "telecom" page.
  connect(telecom, &QPushButton::clicked, this, [this] { host_.container("nbkMain")->setActivePage("telecom"); });
  col->addWidget(telecom, 0, Qt::AlignLeft);
  auto* back = new QPushButton(this);
  back->setObjectName("btnTiming1Back");
  connect(back, &QPushButton::clicked, this, [&book] { book.setActivePage("menu"); });
  col->addStretch();
  col->addWidget(back, 0, Qt::AlignRight);
}

std::string TNotRunningPage::defaultAccount() const {
  // The combo index is used as an index into the host's account names. -1 or an index past their
  // end gives an empty name.
  const int defa = cbxdefa->currentIndex();
  const auto& names = host_.accounts().accountNames;
  return defa >= 0 && static_cast<std::size_t>(defa) < names.size() ? names[static_cast<std::size_t>(defa)]
                                                                    : std::string();
}

void TNotRunningPage::showOptions(const core::TSystemOptions& o) {
  // A stored index outside the list keeps the current choice.
  if (o.defaultIndex >= 0 && o.defaultIndex < cbxdefa->count()) cbxdefa->setCurrentIndex(o.defaultIndex);
  (o.readModemLogs ? rbLOgYes : rbLOGNO)->setChecked(true);
  speTempTime->setText(QString::number(o.tempRecordSeconds));
}

void TNotRunningPage::takeOptions(core::TSystemOptions& o) const {
  // No choice is stored as index 0, while the connection name is then the empty current text.
  o.defaultIndex = std::max(cbxdefa->currentIndex(), 0);
  o.defaultConnection = s(cbxdefa->currentText());
  o.defaultAccount = defaultAccount();
  o.readModemLogs = rbLOgYes->isChecked();
  // A field that holds no number is stored as 30 seconds.
  o.tempRecordSeconds = numberOf(speTempTime, kTempRecTimeNotANumber);
}

void TNotRunningPage::addBackupBindings(TSystemBackupBindings& b) {
  b["TempRecTime"] = {[this] {
                        // For the backup file a number is written as digits; otherwise the trimmed
                        // text is kept as typed, not replaced by 30.
                        const auto n = numberIn(speTempTime->text());
                        return n ? std::to_string(*n) : s(speTempTime->text().trimmed());
                      },
                      [this](const std::string& t) { speTempTime->setText(q(t)); }};
  b["DefaultISP"] = index(cbxdefa);
  b["DefaultDial"] = {[this] { return s(cbxdefa->currentText()); },
                      [this](const std::string& t) {
                        // An empty name changes nothing; a name not in the list clears the choice.
                        if (!t.empty()) cbxdefa->setCurrentIndex(cbxdefa->findText(q(t)));
                      }};
  // The account name is given no reader function; it is derived from the chosen connection.
  b["DefaultName"] = {[this] { return defaultAccount(); }, nullptr};
  b["LOGdeleted"] = choice(rbLOgYes, rbLOGNO);
}

// The raw field text, untrimmed.
QString TNotRunningPage::recordTimeText() const { return speTempTime->text(); }

}  // namespace tarrivo::config
