// The plan pages: limits, idle and keep-alive, redial, reminder, weekdays,
// dial-time windows, sounds and the account properties.
#include "config/plan/planpages.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/pages/pagecontainers.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "core/accounts/account.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "kit/opendialog.h"
#include "kit/sound.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

using namespace widgets;
namespace settings = core::settings;
namespace p = core::settings::plan;

// The notice of a second window with the same start.
// The reminder interval is at least this many minutes.
constexpr int kMentionMinimum = 3;

// The plan menu's items in order and the page each one shows; the last one
// shows the account properties.
constexpr const char* kPlanItemPages[] = {"0", "1", "2", "3"};

// The switches of the `plan` key and their controls.
struct Switch {
  const settings::BooleanSetting* value;
  const char* control;
};
constexpr Switch kSwitches[] = {
    {&p::chkUnDial, "chkCanDial"},
    {&p::chkAutoGetPassword, "chkAutoGetPassword"},
    {&p::chkNowFee, "chkNowFee"},
    {&p::chkNowtime, "chkNowTime"},
    {&p::chkdayFee, "chkdayfee"},
    {&p::chkDaytime, "chkdaytime"},
    {&p::chkMonthFee, "chkmonthfee"},
    {&p::chkmonthtime, "chkmonthtime"},
    {&p::chkwarning, "chkwarning"},
    {&p::chkHangup, "chkhangup"},
    {&p::chkDelayHangup, "chkDelayHangup"},
    {&p::chksave, "chkSave"},
    {&p::chkIdlesse, "chkidlesse"},
    {&p::chkReConnect, "chkReConnect"},
    {&p::chkredial, "chkRedial"},
    {&p::chkMention, "chkMention"},
    {&p::chkTimeLimitedPlan, "chkTimeLimitedPlan"},
};

// The texts of the `plan` key, their controls and masks (none: trimmed text).
struct Field {
  const settings::Setting* value;
  const char* control;
  const char* mask;
};
constexpr Field kFields[] = {
    {&p::edNowfee, "edtNowFee", kit::kMask4d2},          {&p::edNowtime, "edtNowTime", kit::kMaskHHMM},
    {&p::edtodayfee, "edTodayfee", kit::kMask4d2},       {&p::edtodaytime, "edTodayTime", kit::kMaskHHMM},
    {&p::edmonthfee, "edMonthFee", kit::kMask4d2},       {&p::edmonthtime, "edMonthTime", kit::kMaskHHHMM},
    {&p::meIdlesse, "meIdlesse", kit::kMaskDigits4},     {&p::meIdleSpeed, "meIdleSpeed", kit::kMaskDigits3},
    {&p::meReConnect, "meReConnect", kit::kMaskDigits4}, {&p::SiteOnLine, "edtSite", nullptr},
    {&p::meRedial, "meRedial", kit::kMaskDigits3},       {&p::meReSec, "meReSec", "!99;1; "},
    {&p::meMention, "meMention", kit::kMaskDigits3},
};

// The sound page's controls, in the order of core::kPlanSounds.
struct SoundControls {
  const char* check;
  const char* file;
};
constexpr SoundControls kSoundControls[core::kPlanSoundCount] = {
    {"chkSOn", "edtSon"},
    {"chkSoff", "edtSoff"},
    {"chkSautoH", "edtSautoH"},
    {"chkSMail", "edtSmail"},
    {"chksIdle", "edtSidle"},
    {"chkSnostream", "edtSnostream"},
    {"chkSnowExpire", "edtSnowExpire"},
    {"chkSdayExpire", "edtSdayExpire"},
    {"chkSmonExpire", "edtSmonExpire"},
};

// A field's text as stored: number fields normalised, others trimmed.
std::string storedText(const QLineEdit* e) {
  if (const auto* m = qobject_cast<const kit::TMaskEdit*>(e)) return core::NormalizeNumberText(s(m->Text()));
  return core::Trim(s(e->text()));
}

// The phone number of an account name: the text between its last "[" and "]".
std::string phoneOf(const std::string& accountName) {
  const std::size_t open = accountName.rfind('[');
  if (open == std::string::npos) return {};
  const std::size_t close = accountName.find(']', open);
  return accountName.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The member of the plan record that a value of the `plan` key is kept in.
template <typename T>
T core::TPlanRecord::*memberOf(const settings::Setting& value) {
  for (const auto& f : core::PlanFields())
    if (f.setting == &value) return std::get<T core::TPlanRecord::*>(f.member);
  return nullptr;
}

}  // namespace

// --- Sound page.

TSoundPage::TSoundPage(TPageHost& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName("soundPage");
  play = [](const QString& file) { kit::PlaySoundA(s(file), nullptr, kit::SND_ASYNC | kit::SND_NOWAIT); };
  auto* col = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < core::kPlanSoundCount; ++i) {
    const int row = static_cast<int>(i);
    switches_[i] = checkBox(this, kSoundControls[i].check);
    files_[i] = lineEdit(this, kSoundControls[i].file);
    files_[i]->installEventFilter(this);
    auto* choose = button(this, QString("btnChoose%1").arg(kSoundControls[i].file + 3));
    choose->setText(QStringLiteral("..."));
    choose->setMaximumWidth(32);
    connect(choose, &QPushButton::clicked, this, [this, row] { this->choose(row); });
    grid->addWidget(switches_[i], row, 0);
    grid->addWidget(files_[i], row, 1);
    grid->addWidget(choose, row, 2);
  }
  grid->setColumnStretch(1, 1);
  col->addLayout(grid);
  auto* previewRow = new QHBoxLayout;
  Label91 = label(this, "Label91");
  auto* playButton = button(this, "SpeedButton29");
  connect(playButton, &QPushButton::clicked, this, &TSoundPage::SpeedButton29Click);
  previewRow->addWidget(Label91, 1);
  previewRow->addWidget(playButton);
  col->addLayout(previewRow);
  col->addStretch();
}

void TSoundPage::load(const std::array<core::PlanSoundChoice, core::kPlanSoundCount>& sounds) {
  for (std::size_t i = 0; i < core::kPlanSoundCount; ++i) {
    switches_[i]->setChecked(sounds[i].on);
    files_[i]->setText(q(sounds[i].file));
  }
}

std::array<core::PlanSoundChoice, core::kPlanSoundCount> TSoundPage::choices() const {
  std::array<core::PlanSoundChoice, core::kPlanSoundCount> out;
  for (std::size_t i = 0; i < core::kPlanSoundCount; ++i)
    out[i] = {switches_[i]->isChecked(), core::Trim(s(files_[i]->text()))};
  return out;
}

void TSoundPage::setPreviewFile(const QString& file) {
  preview_ = file;
  // The file name without its folder (a stored name may use backslashes).
  QString name = file;
  name.replace('\\', '/');
  Label91->setText(frame_.Tip(13) + ":" + QFileInfo(name).fileName());
}

bool TSoundPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
    if (auto* e = qobject_cast<QLineEdit*>(watched)) setPreviewFile(e->text());
  return QObject::eventFilter(watched, event);
}

void TSoundPage::choose(int index) {
  const QString dir = q(platform::resolvePath("sound"));
  const QString file = kit::OpenFileDialog(dir, frame_.Tip(12) + "(*.wav)|*.wav", frame_.hostWindow());
  if (file.isEmpty()) return;
  files_[static_cast<std::size_t>(index)]->setText(file);
  setPreviewFile(file);
}

void TSoundPage::SpeedButton29Click() {
  const QString trimmed = preview_.trimmed();
  if (!trimmed.isEmpty() && QFileInfo::exists(q(platform::resolvePath(s(trimmed))))) {
    play(trimmed);
    return;
  }
  frame_.notice(frame_.Tip(19), frame_.Word(toolboxwords::AttentionCaption));
}

// --- Plan pages.

TPlanPages::TPlanPages(TPageHost& frame) : QObject(frame.hostWindow()), frame_(frame) {
  kit::TNotebook* book = frame_.container("nbk_isp_step4");
  cbxUser0 = frame_.hostWindow()->findChild<QComboBox*>("cbxUser0");
  buildMenu(book->page("menu"));
  buildLimits(book->page("0"));
  buildIdle(book->page("1"));
  sounds_ = placePage(new TSoundPage(frame_, book->page("2")));
  backButton(sounds_, "btnSoundBack");
  buildWindows(book->page("3"));
  buildAccountProperties();
  connect(cbxUser0, &QComboBox::currentIndexChanged, this, [this] { LoadPlanPages(); });
}

QAbstractButton* TPlanPages::backButton(QWidget* page, const QString& name) {
  auto* b = button(page, name);
  connect(b, &QPushButton::clicked, this, [this] {
    frame_.showNetworkStep(4);
    frame_.container("nbk_isp_step4")->setActivePage("menu");
  });
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(b);
  qobject_cast<QBoxLayout*>(page->layout())->addLayout(row);
  return b;
}

void TPlanPages::buildMenu(QWidget* menu) {
  auto* col = qobject_cast<QVBoxLayout*>(menu->layout());
  // Below the frame's selector and items: the reminder and the two buttons.
  const int stretch = col->count() - 1;
  auto* mention = new QHBoxLayout;
  chkMention = checkBox(menu, "chkMention");
  meMention = maskEdit(menu, "meMention", kit::kMaskDigits3);
  mention->addWidget(chkMention);
  mention->addWidget(meMention);
  mention->addWidget(label(menu, "lblMention"));
  mention->addStretch();
  col->insertLayout(stretch, mention);
  const auto b = buttonRow(menu, col, {"btnPlanShow", "btnPlanSave", "btnPlanCancel"}, stretch + 1);
  QPushButton* set = b[0];
  QPushButton* save = b[1];
  // Cancel: the stored plan again, the edits of every plan page dropped.
  connect(b[2], &QPushButton::clicked, this, [this] { LoadPlanPages(); });
  switches_.emplace_back(&p::chkMention, chkMention);
  texts_.emplace_back(&p::meMention, meMention);
  connect(chkMention, &QCheckBox::toggled, this, [this] { updateEnabling(); });
  connect(meMention, &QLineEdit::editingFinished, this, [this] { meMentionChange(); });
  connect(set, &QPushButton::clicked, this, [this] { ShowChosenPage(); });
  connect(save, &QPushButton::clicked, this, [this] { SavePlanPages(cbxUser0->currentText()); });
}

void TPlanPages::buildLimits(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* grid = new QGridLayout;
  const std::pair<int, int> rows[] = {{2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}};  // switch, field
  for (const auto& [sw, field] : rows) {
    const int r = field;
    auto* box = checkBox(page, kSwitches[sw].control);
    auto* edit = maskEdit(page, kFields[field].control, kFields[field].mask);
    switches_.emplace_back(kSwitches[sw].value, box);
    texts_.emplace_back(kFields[field].value, edit);
    grid->addWidget(box, r, 0);
    grid->addWidget(edit, r, 1);
    grid->addWidget(label(page, QString("lbl%1Unit").arg(kFields[field].control)), r, 2);
  }
  grid->setColumnStretch(3, 1);
  col->addLayout(grid);
  for (int sw = 8; sw <= 11; ++sw) {
    auto* box = checkBox(page, kSwitches[sw].control);
    switches_.emplace_back(kSwitches[sw].value, box);
    col->addWidget(box);
  }
  col->addStretch();
  backButton(page, "btnLimitsBack");
}

void TPlanPages::buildIdle(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto field = [this, page](int index) {
    auto* e = kFields[index].mask ? static_cast<QLineEdit*>(maskEdit(page, kFields[index].control, kFields[index].mask))
                                  : lineEdit(page, kFields[index].control);
    texts_.emplace_back(kFields[index].value, e);
    return e;
  };
  auto addSwitch = [this, page](int index) {
    auto* box = checkBox(page, kSwitches[index].control);
    switches_.emplace_back(kSwitches[index].value, box);
    return box;
  };
  // Idle hang-up.
  auto* idle = new QHBoxLayout;
  chkidlesse = addSwitch(12);
  QLineEdit* meIdlesse = field(6);
  QLabel* lblIdlesse = label(page, "lblIdlesse");
  idle->addWidget(chkidlesse);
  idle->addWidget(meIdlesse);
  idle->addWidget(lblIdlesse);
  idle->addStretch();
  col->addLayout(idle);
  idleFields_ = {meIdlesse, lblIdlesse};
  auto* speed = new QHBoxLayout;
  speed->addWidget(label(page, "lblIdleSpeed"));
  speed->addWidget(field(7));
  speed->addWidget(label(page, "lblIdleSpeedUnit"));
  speed->addStretch();
  col->addLayout(speed);
  // Keep-alive.
  auto* keep = new QHBoxLayout;
  chkReConnect = addSwitch(13);
  QLineEdit* meReConnect = field(8);
  QLabel* lblReConnect = label(page, "lblReConnect");
  keep->addWidget(chkReConnect);
  keep->addWidget(meReConnect);
  keep->addWidget(lblReConnect);
  keep->addStretch();
  col->addLayout(keep);
  keepAliveFields_ = {meReConnect, lblReConnect};
  auto* site = new QHBoxLayout;
  site->addWidget(label(page, "lblSite"));
  site->addWidget(field(9), 1);
  col->addLayout(site);
  // Redial.
  chkRedial = addSwitch(14);
  col->addWidget(chkRedial);
  auto* redial = new QHBoxLayout;
  QLabel* lblRedial = label(page, "lblRedial");
  QLineEdit* meRedial = field(10);
  QLabel* lblReSec = label(page, "lblReSec");
  QLineEdit* meReSec = field(11);
  QLabel* lblReSecUnit = label(page, "lblReSecUnit");
  for (QWidget* w : std::initializer_list<QWidget*>{lblRedial, meRedial, lblReSec, meReSec, lblReSecUnit})
    redial->addWidget(w);
  redial->addStretch();
  col->addLayout(redial);
  redialFields_ = {lblRedial, meRedial, lblReSec, meReSec, lblReSecUnit};
  col->addStretch();
  backButton(page, "btnIdleBack");
  connect(chkidlesse, &QCheckBox::clicked, this, [this] { chkidlesseClick(); });
  connect(chkReConnect, &QCheckBox::clicked, this, [this] { chkReConnectClick(); });
  connect(chkRedial, &QCheckBox::toggled, this, [this] { updateEnabling(); });
}

void TPlanPages::buildWindows(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* on = checkBox(page, "chkTimeLimitedPlan");
  switches_.emplace_back(&p::chkTimeLimitedPlan, on);
  col->addWidget(on);
  auto* row = new QHBoxLayout;
  chlNetday = named(new QListWidget(page), "chlNetday");
  chlNetday->setMaximumWidth(130);
  for (int i = 0; i < 7; ++i) {
    auto* item = new QListWidgetItem(chlNetday);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  row->addWidget(chlNetday);
  auto* edit = new QVBoxLayout;
  edtTime0 = maskEdit(page, "edtTime0", kit::kMaskHHMM);
  edtTime1 = maskEdit(page, "edtTime1", kit::kMaskHHMM);
  auto* times = new QFormLayout;
  times->addRow(label(page, "lblTime0"), edtTime0);
  times->addRow(label(page, "lblTime1"), edtTime1);
  edit->addLayout(times);
  auto* add = button(page, "btnTimeAdd");
  auto* remove = button(page, "btnTimeRemove");
  edit->addWidget(add);
  edit->addWidget(remove);
  edit->addStretch();
  row->addLayout(edit);
  lvTimeLimited = listView(page, "lvTimeLimited", 2);
  row->addWidget(lvTimeLimited, 1);
  col->addLayout(row, 1);
  backButton(page, "btnWindowsBack");
  connect(add, &QPushButton::clicked, this, [this] { addTimeWindow(); });
  connect(remove, &QPushButton::clicked, this, [this] { removeTimeWindow(); });
}

void TPlanPages::buildAccountProperties() {
  kit::TNotebook* book = frame_.container("nbk_isp_step1");
  {
    QWidget* page = book->page("0");
    auto* col = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    edtUserShow = lineEdit(page, "edtUserShow");
    edtUserShow->setReadOnly(true);
    edtPasswordShow = lineEdit(page, "edtPasswordShow");
    edtPasswordShow->setReadOnly(true);
    edtPasswordShow->setEchoMode(QLineEdit::Password);
    form->addRow(label(page, "lblUserShow"), edtUserShow);
    form->addRow(label(page, "lblPasswordShow"), edtPasswordShow);
    col->addLayout(form);
    for (int sw = 0; sw <= 1; ++sw) {
      auto* box = checkBox(page, kSwitches[sw].control);
      switches_.emplace_back(kSwitches[sw].value, box);
      col->addWidget(box);
    }
    col->addStretch();
    backButton(page, "btnAccountBack0");
  }
  {
    QWidget* page = book->page("1");
    auto* col = new QVBoxLayout(page);
    lvDialAccount = listView(page, "lvDialAccount", 2);
    col->addWidget(lvDialAccount, 1);
    auto* form = new QFormLayout;
    edtMultiUser = lineEdit(page, "edtMultiUser");
    edtMultiPassword = lineEdit(page, "edtMultiPassword");
    edtMultiPassword->setEchoMode(QLineEdit::Password);
    form->addRow(label(page, "lblMultiUser"), edtMultiUser);
    form->addRow(label(page, "lblMultiPassword"), edtMultiPassword);
    col->addLayout(form);
    const auto b = buttonRow(page, col, {"btnMultiAdd", "btnMultiRemove"});
    QPushButton* add = b[0];
    QPushButton* remove = b[1];
    backButton(page, "btnAccountBack1");
    connect(add, &QPushButton::clicked, this, [this] { addDialUser(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeDialUser(); });
  }
}

std::string TPlanPages::accountKeyOf(const QString& connection) const {
  // The key the tariff pages and the monitor use for the connection: the
  // phone book's account name; a LAN client's (whose listed name is only its
  // user) as the monitor builds it.
  const auto& accounts = frame_.accounts();
  if (!accounts.localNet.present)
    for (std::size_t i = 0; i < accounts.connectionNames.size() && i < accounts.accountNames.size(); ++i)
      if (q(accounts.connectionNames[i]) == connection) return accounts.accountNames[i];
  return core::AccountKeyOf(s(connection), accounts.enterNet, accounts.localNet);
}

void TPlanPages::ShowChosenPage() {
  for (int i = 0; i < 5; ++i) {
    const auto* item = frame_.hostWindow()->findChild<QRadioButton*>(QString("rbPlan%1").arg(i));
    if (item == nullptr || !item->isChecked()) continue;
    if (i < 4) {
      frame_.container("nbk_isp_step4")->setActivePage(kPlanItemPages[i]);
    } else {
      frame_.showNetworkStep(1);
      frame_.container("nbk_isp_step1")->setActivePage("0");
    }
    return;
  }
}

QString TPlanPages::connectionName() const { return cbxUser0->currentText(); }

void TPlanPages::ShowCredentials() {
  const auto& accounts = frame_.accounts();
  const core::TAccountCredentials c =
      core::GetAccountCredentials(s(connectionName()), accounts.enterNet, accounts.localNet);
  edtUserShow->setText(q(c.userName));
  edtPasswordShow->setText(q(c.password));
}

void TPlanPages::LoadPlanPages() {
  const QString connection = cbxUser0->currentText();
  ShowCredentials();
  const std::string account = accountKeyOf(connection);
  const core::TPlanRecord r = core::LoadPlanRecord(account);
  for (const auto& [value, box] : switches_) box->setChecked(r.*memberOf<bool>(*value));
  for (const auto& [value, edit] : texts_) {
    std::string text = r.*memberOf<std::string>(*value);
    if (value == &p::SiteOnLine) text = core::Trim(text);
    // An amount shows its decimal places.
    const auto* mask = qobject_cast<kit::TMaskEdit*>(edit);
    if (mask != nullptr && mask->EditMask().contains('.') && text.find('.') == std::string::npos) text += ".00";
    edit->setText(q(text));
  }
  sounds_->load(r.sounds);
  for (int i = 0; i < 7; ++i) {
    QListWidgetItem* item = chlNetday->item(i);
    item->setText(frame_.Tip(71 + i));
    item->setCheckState(r.weekdays[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
  }
  lvDialAccount->clear();
  for (const core::DialUser& u : r.dialUsers) {
    auto* item = new QTreeWidgetItem(lvDialAccount, {q(u.user), QString()});
    // The password column is never drawn; the row keeps it for the save.
    item->setData(1, Qt::UserRole, q(u.password));
  }
  lvTimeLimited->clear();
  for (const core::TimeWindow& w : r.timeWindows) new QTreeWidgetItem(lvTimeLimited, {q(w.start), q(w.end)});
  updateEnabling();
  shown_ = recordFromControls();
  shownAccount_ = account;
}

core::TPlanRecord TPlanPages::recordFromControls() const {
  core::TPlanRecord r;
  for (const auto& [value, box] : switches_) r.*memberOf<bool>(*value) = box->isChecked();
  for (const auto& [value, edit] : texts_) r.*memberOf<std::string>(*value) = storedText(edit);
  r.sounds = sounds_->choices();
  for (int i = 0; i < 7; ++i) r.weekdays[static_cast<std::size_t>(i)] = chlNetday->item(i)->checkState() == Qt::Checked;
  for (int i = 0; i < lvDialAccount->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvDialAccount->topLevelItem(i);
    r.dialUsers.push_back({s(it->text(0)), s(it->data(1, Qt::UserRole).toString())});
  }
  for (int i = 0; i < lvTimeLimited->topLevelItemCount(); ++i)
    r.timeWindows.push_back({s(lvTimeLimited->topLevelItem(i)->text(0)), s(lvTimeLimited->topLevelItem(i)->text(1))});
  return r;
}

void TPlanPages::SavePlanPages(const QString& connection) {
  // No connection (an empty phone book): there is no account to write for.
  if (connection.trimmed().isEmpty()) return;
  const std::string account = accountKeyOf(connection);
  if (core::Trim(account).empty()) return;
  const core::TPlanRecord r = recordFromControls();
  // Only what was edited since the pages showed this account is written;
  // the account's entry in the ISP list as the tariff save writes it.
  const core::TSaveStatus status =
      core::SavePlanRecord(account, phoneOf(account), r, account == shownAccount_ ? &shown_ : nullptr);
  if (status.ok()) {
    shown_ = r;
    shownAccount_ = account;
  }
  if (!status.ok())
    frame_.notice(frame_.Word(toolboxwords::NotSaved).arg("\n" + q(status.describe())),
                  frame_.Word(toolboxwords::ErrorCaption));
}

// Idle hang-up and keep-alive exclude each other.
void TPlanPages::chkidlesseClick() {
  chkReConnect->setChecked(!chkidlesse->isChecked());
  updateEnabling();
}

void TPlanPages::chkReConnectClick() {
  chkidlesse->setChecked(!chkReConnect->isChecked());
  updateEnabling();
}

void TPlanPages::updateEnabling() {
  for (QWidget* w : idleFields_) w->setEnabled(chkidlesse->isChecked());
  for (QWidget* w : keepAliveFields_) w->setEnabled(chkReConnect->isChecked());
  for (QWidget* w : redialFields_) w->setEnabled(chkRedial->isChecked());
  meMention->setEnabled(chkMention->isChecked());
}

// Checked when the field is left: checking every keystroke would turn the
// first digit of "10" into "003" before the second is typed.
void TPlanPages::meMentionChange() {
  bool ok = false;
  const int minutes = meMention->Text().trimmed().toInt(&ok);
  if (!ok || minutes < kMentionMinimum) meMention->setText(QStringLiteral("003"));
}

void TPlanPages::addTimeWindow() {
  const QString start = q(core::NormalizeNumberText(s(edtTime0->Text())));
  const QString end = q(core::NormalizeNumberText(s(edtTime1->Text())));
  for (int i = 0; i < lvTimeLimited->topLevelItemCount(); ++i)
    if (lvTimeLimited->topLevelItem(i)->text(0).compare(start, Qt::CaseInsensitive) == 0) {
      frame_.notice(frame_.Word(toolboxwords::SameTimeWindow), frame_.Word(toolboxwords::ErrorCaption));
      return;
    }
  new QTreeWidgetItem(lvTimeLimited, {start, end});
  edtTime0->setText({});
  edtTime1->setText({});
}

void TPlanPages::removeTimeWindow() {
  QTreeWidgetItem* it = lvTimeLimited->currentItem();
  if (it == nullptr || !it->isSelected()) return;
  edtTime0->setText(it->text(0));
  edtTime1->setText(it->text(1));
  delete it;
}

void TPlanPages::addDialUser() {
  const QString user = edtMultiUser->text().trimmed();
  if (user.isEmpty()) return;
  for (int i = 0; i < lvDialAccount->topLevelItemCount(); ++i)
    if (lvDialAccount->topLevelItem(i)->text(0) == user) {
      delete lvDialAccount->takeTopLevelItem(i);
      break;
    }
  auto* item = new QTreeWidgetItem(lvDialAccount, {user, QString()});
  item->setData(1, Qt::UserRole, edtMultiPassword->text().trimmed());
  edtMultiUser->clear();
  edtMultiPassword->clear();
}

void TPlanPages::removeDialUser() {
  QTreeWidgetItem* it = selectedOrFirst(lvDialAccount);
  if (it == nullptr) return;
  edtMultiUser->setText(it->text(0));
  edtMultiPassword->setText(it->data(1, Qt::UserRole).toString());
  delete it;
}

}  // namespace tarrivo::config
