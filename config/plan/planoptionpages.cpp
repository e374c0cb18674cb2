// The plan menu, the limits, idle and redial, and the dial-time windows.
#include "config/plan/planoptionpages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "core/settings/settings.h"
#include "core/text/pub.h"
#include "kit/maskedit.h"

namespace tarrivo::config {

namespace {

using namespace widgets;
namespace p = core::settings::plan;

// The reminder interval is at least this many minutes.
constexpr int kMentionMinimum = 3;

// The limits: a switch and its field per row, then what to do beyond them.
struct LimitRow {
  // The switch turns the limit on, and the field holds its amount or time with the mask given in
  // the row.
  PlanSwitch on;
  PlanField limit;
};
// Each row becomes one grid line: checkbox, field, and a unit label named "lbl" + field control +
// "Unit". For example, the first row's label is "lbledtNowFeeUnit".
constexpr LimitRow kLimitRows[] = {
    {{&p::chkNowFee, "chkNowFee"}, {&p::edNowfee, "edtNowFee", kit::kMask4d2}},
    {{&p::chkNowtime, "chkNowTime"}, {&p::edNowtime, "edtNowTime", kit::kMaskHHMM}},
    {{&p::chkdayFee, "chkdayfee"}, {&p::edtodayfee, "edTodayfee", kit::kMask4d2}},
    {{&p::chkDaytime, "chkdaytime"}, {&p::edtodaytime, "edTodayTime", kit::kMaskHHMM}},
    {{&p::chkMonthFee, "chkmonthfee"}, {&p::edmonthfee, "edMonthFee", kit::kMask4d2}},
    {{&p::chkmonthtime, "chkmonthtime"}, {&p::edmonthtime, "edMonthTime", kit::kMaskHHHMM}},
};
// These switches are stacked under the grid in this order, all bound through the same fields_.
constexpr PlanSwitch kBeyondLimits[] = {
    {&p::chkwarning, "chkwarning"},
    {&p::chkHangup, "chkhangup"},
    {&p::chkDelayHangup, "chkDelayHangup"},
    {&p::chksave, "chkSave"},
};

}  // namespace

// --- Menu.

TPlanMenuPage::TPlanMenuPage(QWidget* parent) : QWidget(parent) {
  setObjectName("planMenuPage");
  auto* col = new QVBoxLayout(this);
  cbxUser0 = named(new QComboBox(this), "cbxUser0");
  col->addWidget(cbxUser0);
  // The radios are named rbPlan0 to rbPlan4, and their index is the item number used by offerItems
  // and chosenItem. All of them share this page as parent, so Qt's auto-exclusive radios leave at
  // most one checked.
  for (int i = 0; i < kItems; ++i) {
    items_[static_cast<std::size_t>(i)] = radio(this, QString("rbPlan%1").arg(i));
    col->addWidget(items_[static_cast<std::size_t>(i)]);
  }
  auto* mention = new QHBoxLayout;
  chkMention = fields_.addSwitch(this, {&p::chkMention, "chkMention"});
  // addField builds a TMaskEdit whenever a mask is given, and the cast relies on that.
  meMention = static_cast<kit::TMaskEdit*>(fields_.addField(this, {&p::meMention, "meMention", kit::kMaskDigits3}));
  mention->addWidget(chkMention);
  mention->addWidget(meMention);
  mention->addWidget(label(this, "lblMention"));
  mention->addStretch();
  col->addLayout(mention);
  const auto b = buttonRow(this, col, {"btnPlanShow", "btnPlanSave", "btnPlanCancel"});
  col->addStretch();
  // The buttons only re-emit the page's signals, and whoever owns the page acts on them.
  connect(b[2], &QPushButton::clicked, this, &TPlanMenuPage::cancelClicked);
  // load still calls updateEnabling itself, because toggled fires only when the checked state
  // actually changes.
  connect(chkMention, &QCheckBox::toggled, this, [this] { updateEnabling(); });
  connect(meMention, &QLineEdit::editingFinished, this, [this] { meMentionChange(); });
  connect(b[0], &QPushButton::clicked, this, &TPlanMenuPage::showChosenClicked);
  connect(b[1], &QPushButton::clicked, this, &TPlanMenuPage::saveClicked);
  connect(cbxUser0, &QComboBox::currentIndexChanged, this, &TPlanMenuPage::connectionChosen);
}

void TPlanMenuPage::load(const core::TPlanRecord& r) {
  fields_.load(r);
  updateEnabling();
}

void TPlanMenuPage::store(core::TPlanRecord& r) const { fields_.store(r); }

QString TPlanMenuPage::connectionName() const { return cbxUser0->currentText(); }

// Every radio is enabled. Only a radio whose index equals item is checked; auto-exclusion then
// clears the others, so offerItems(2) leaves rbPlan2 alone checked. With -1 no index matches and
// the current choice stays.
void TPlanMenuPage::offerItems(int item) {
  for (int i = 0; i < kItems; ++i) {
    items_[static_cast<std::size_t>(i)]->setEnabled(true);
    if (i == item) items_[static_cast<std::size_t>(i)]->setChecked(true);
  }
}

// Returns -1 before any radio has been checked.
int TPlanMenuPage::chosenItem() const {
  for (int i = 0; i < kItems; ++i)
    if (items_[static_cast<std::size_t>(i)]->isChecked()) return i;
  return -1;
}

void TPlanMenuPage::updateEnabling() { meMention->setEnabled(chkMention->isChecked()); }

// Checked when the field is left: checking every keystroke would turn the
// first digit of "10" into "003" before the second is typed.
void TPlanMenuPage::meMentionChange() {
  bool ok = false;
  // The text is trimmed before conversion, so padding does not make toInt fail. " 2" gives 2,
  // which is below 3 and becomes "003"; "" fails to convert and also becomes "003"; "10" stays.
  const int minutes = meMention->Text().trimmed().toInt(&ok);
  if (!ok || minutes < kMentionMinimum) meMention->setText(QStringLiteral("003"));
}

// --- Limits.

TPlanLimitsPage::TPlanLimitsPage(TPageHost& host, QWidget* parent) : QWidget(parent) {
  setObjectName("planLimitsPage");
  auto* col = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int r = 0;
  for (const LimitRow& row : kLimitRows) {
    grid->addWidget(fields_.addSwitch(this, row.on), r, 0);
    grid->addWidget(fields_.addField(this, row.limit), r, 1);
    // The unit label's name is derived from the field's control name, so each row finds its own
    // label.
    grid->addWidget(label(this, QString("lbl%1Unit").arg(row.limit.control)), r, 2);
    ++r;
  }
  // The stretch in the empty fourth column keeps the three real columns packed to the left.
  grid->setColumnStretch(3, 1);
  col->addLayout(grid);
  for (const PlanSwitch& sw : kBeyondLimits) col->addWidget(fields_.addSwitch(this, sw));
  col->addStretch();
  addPlanBackButton(host, this, "btnLimitsBack");
}

// --- Idle, keep-alive and redial.

TPlanIdlePage::TPlanIdlePage(TPageHost& host, QWidget* parent) : QWidget(parent) {
  setObjectName("planIdlePage");
  auto* col = new QVBoxLayout(this);
  // Idle hang-up.
  auto* idle = new QHBoxLayout;
  chkidlesse = fields_.addSwitch(this, {&p::chkIdlesse, "chkidlesse"});
  QLineEdit* meIdlesse = fields_.addField(this, {&p::meIdlesse, "meIdlesse", kit::kMaskDigits4});
  QLabel* lblIdlesse = label(this, "lblIdlesse");
  idle->addWidget(chkidlesse);
  idle->addWidget(meIdlesse);
  idle->addWidget(lblIdlesse);
  idle->addStretch();
  col->addLayout(idle);
  // Each field is grouped with its label, so updateEnabling greys both together with their switch.
  idleFields_ = {meIdlesse, lblIdlesse};
  auto* speed = new QHBoxLayout;
  speed->addWidget(label(this, "lblIdleSpeed"));
  speed->addWidget(fields_.addField(this, {&p::meIdleSpeed, "meIdleSpeed", kit::kMaskDigits3}));
  speed->addWidget(label(this, "lblIdleSpeedUnit"));
  speed->addStretch();
  col->addLayout(speed);
  // Keep-alive.
  auto* keep = new QHBoxLayout;
  chkReConnect = fields_.addSwitch(this, {&p::chkReConnect, "chkReConnect"});
  QLineEdit* meReConnect = fields_.addField(this, {&p::meReConnect, "meReConnect", kit::kMaskDigits4});
  QLabel* lblReConnect = label(this, "lblReConnect");
  keep->addWidget(chkReConnect);
  keep->addWidget(meReConnect);
  keep->addWidget(lblReConnect);
  keep->addStretch();
  col->addLayout(keep);
  keepAliveFields_ = {meReConnect, lblReConnect};
  auto* site = new QHBoxLayout;
  site->addWidget(label(this, "lblSite"));
  // No mask gives a plain line edit. TPlanFields trims its text on load and on store.
  site->addWidget(fields_.addField(this, {&p::SiteOnLine, "edtSite", nullptr}), 1);
  col->addLayout(site);
  // Redial.
  chkRedial = fields_.addSwitch(this, {&p::chkredial, "chkRedial"});
  col->addWidget(chkRedial);
  auto* redial = new QHBoxLayout;
  QLabel* lblRedial = label(this, "lblRedial");
  QLineEdit* meRedial = fields_.addField(this, {&p::meRedial, "meRedial", kit::kMaskDigits3});
  QLabel* lblReSec = label(this, "lblReSec");
  QLineEdit* meReSec = fields_.addField(this, {&p::meReSec, "meReSec", "!99;1; "});
  QLabel* lblReSecUnit = label(this, "lblReSecUnit");
  for (QWidget* w : std::initializer_list<QWidget*>{lblRedial, meRedial, lblReSec, meReSec, lblReSecUnit})
    redial->addWidget(w);
  redial->addStretch();
  col->addLayout(redial);
  // Redial's count, its interval and their labels all follow the single chkRedial switch.
  redialFields_ = {lblRedial, meRedial, lblReSec, meReSec, lblReSecUnit};
  col->addStretch();
  addPlanBackButton(host, this, "btnIdleBack");
  // clicked is emitted only by the user, not by setChecked. So loading a record, or the partner
  // handler setting this box, never triggers the mutual flip.
  connect(chkidlesse, &QCheckBox::clicked, this, [this] { chkidlesseClick(); });
  connect(chkReConnect, &QCheckBox::clicked, this, [this] { chkReConnectClick(); });
  // Redial has no partner switch, so toggled is enough here.
  connect(chkRedial, &QCheckBox::toggled, this, [this] { updateEnabling(); });
}

void TPlanIdlePage::load(const core::TPlanRecord& r) {
  fields_.load(r);
  updateEnabling();
}

// Idle hang-up and keep-alive exclude each other.
void TPlanIdlePage::chkidlesseClick() {
  // After either click, exactly one of the two is checked. Unchecking idle checks keep-alive and
  // the other way round. A loaded record may still show any combination until a click.
  chkReConnect->setChecked(!chkidlesse->isChecked());
  updateEnabling();
}

void TPlanIdlePage::chkReConnectClick() {
  chkidlesse->setChecked(!chkReConnect->isChecked());
  updateEnabling();
}

// Each group is enabled exactly when its switch is checked.
void TPlanIdlePage::updateEnabling() {
  for (QWidget* w : idleFields_) w->setEnabled(chkidlesse->isChecked());
  for (QWidget* w : keepAliveFields_) w->setEnabled(chkReConnect->isChecked());
  for (QWidget* w : redialFields_) w->setEnabled(chkRedial->isChecked());
}

// --- Dial-time windows.

TPlanWindowsPage::TPlanWindowsPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("planWindowsPage");
  auto* col = new QVBoxLayout(this);
  // This switch lives only in fields_, since no handler needs to reach it.
  col->addWidget(fields_.addSwitch(this, {&p::chkTimeLimitedPlan, "chkTimeLimitedPlan"}));
  auto* row = new QHBoxLayout;
  chlNetday = named(new QListWidget(this), "chlNetday");
  chlNetday->setMaximumWidth(130);
  // Seven checkable rows, all checked by default. load gives them their texts and states, and row
  // i maps to r.weekdays[i].
  for (int i = 0; i < 7; ++i) {
    auto* item = new QListWidgetItem(chlNetday);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  row->addWidget(chlNetday);
  auto* edit = new QVBoxLayout;
  edtTime0 = maskEdit(this, "edtTime0", kit::kMaskHHMM);
  edtTime1 = maskEdit(this, "edtTime1", kit::kMaskHHMM);
  auto* times = new QFormLayout;
  times->addRow(label(this, "lblTime0"), edtTime0);
  times->addRow(label(this, "lblTime1"), edtTime1);
  edit->addLayout(times);
  auto* add = button(this, "btnTimeAdd");
  auto* remove = button(this, "btnTimeRemove");
  edit->addWidget(add);
  edit->addWidget(remove);
  edit->addStretch();
  row->addLayout(edit);
  lvTimeLimited = listView(this, "lvTimeLimited", 2);
  row->addWidget(lvTimeLimited, 1);
  col->addLayout(row, 1);
  addPlanBackButton(host, this, "btnWindowsBack");
  connect(add, &QPushButton::clicked, this, [this] { addTimeWindow(); });
  connect(remove, &QPushButton::clicked, this, [this] { removeTimeWindow(); });
}

void TPlanWindowsPage::load(const core::TPlanRecord& r) {
  fields_.load(r);
  // This relies on the seven rows built in the constructor.
  for (int i = 0; i < 7; ++i) {
    QListWidgetItem* item = chlNetday->item(i);
    item->setText(host_.Tip(71 + i));
    item->setCheckState(r.weekdays[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
  }
  // Cleared first, so the windows of the previous record do not remain.
  lvTimeLimited->clear();
  for (const core::TimeWindow& w : r.timeWindows) new QTreeWidgetItem(lvTimeLimited, {q(w.start), q(w.end)});
}

void TPlanWindowsPage::store(core::TPlanRecord& r) const {
  fields_.store(r);
  // Windows are appended to r.timeWindows in list order.
  for (int i = 0; i < 7; ++i) r.weekdays[static_cast<std::size_t>(i)] = chlNetday->item(i)->checkState() == Qt::Checked;
  for (int i = 0; i < lvTimeLimited->topLevelItemCount(); ++i)
    r.timeWindows.push_back({s(lvTimeLimited->topLevelItem(i)->text(0)), s(lvTimeLimited->topLevelItem(i)->text(1))});
}

void TPlanWindowsPage::addTimeWindow() {
  // Both times are normalised as TPlanFields stores number text, so the duplicate check compares
  // like forms.
  const QString start = q(core::NormalizeNumberText(s(edtTime0->Text())));
  const QString end = q(core::NormalizeNumberText(s(edtTime1->Text())));
  // Windows are told apart by their start alone. With "0800–1200" listed, adding "0800–1800" shows
  // the notice, returns early and leaves both edit fields filled.
  for (int i = 0; i < lvTimeLimited->topLevelItemCount(); ++i)
    if (lvTimeLimited->topLevelItem(i)->text(0).compare(start, Qt::CaseInsensitive) == 0) {
      host_.notice(host_.Word(toolboxwords::SameTimeWindow), host_.Word(toolboxwords::ErrorCaption));
      return;
    }
  // An accepted window goes to the end unsorted, and the edit fields are cleared for the next one.
  new QTreeWidgetItem(lvTimeLimited, {start, end});
  edtTime0->setText({});
  edtTime1->setText({});
}

void TPlanWindowsPage::removeTimeWindow() {
  QTreeWidgetItem* it = lvTimeLimited->currentItem();
  // A current item that is no longer selected is left alone.
  if (it == nullptr || !it->isSelected()) return;
  // The removed window goes back into the edit fields, so it can be adjusted and added again.
  edtTime0->setText(it->text(0));
  edtTime1->setText(it->text(1));
  delete it;
}

}  // namespace tarrivo::config
