// The automatic dialing schedule and the programs run with a connection.
#include "config/helpers/schedulepages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "core/accounts/schedulestore.h"
#include "core/settings/settings.h"
#include "core/settings/weekdays.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "kit/notebook.h"
#include "kit/opendialog.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace tarrivo::config {

namespace {

using namespace widgets;
namespace settings = core::settings;

// Sunday-first index of chkWeek<n> (n = 1 Monday ... 7 Sunday).
std::size_t sundayFirst(std::size_t box) { return (box + 1) % 7; }

// findText gives -1 when no item has that text, and that clears the selection.
void selectText(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

// Builds the words for the open, close and none cases from tips 55 to 57, and the seven names from
// tips 71 to 77, in the order of names[0..6].
core::ScheduleWeekdayWords weekdayWords(const TPageHost& host) {
  core::ScheduleWeekdayWords w;
  w.open = s(host.Tip(55));
  w.close = s(host.Tip(56));
  w.none = s(host.Tip(57));
  for (std::size_t i = 0; i < 7; ++i) w.names[i] = s(host.Tip(71 + static_cast<int>(i)));
  return w;
}

// The connection column as shown ("所有连接" in the window's language).
QString connectionShown(const TPageHost& host, const QString& stored) {
  // Only the stored default text of AllConnections is translated; any other connection name is
  // shown as stored.
  return stored == QString::fromUtf8(toolboxwords::AllConnections.def) ? host.Word(toolboxwords::AllConnections)
                                                                       : stored;
}

// A page's column: the account selector (the window fills it), then the
// page's own controls inserted above it and its buttons below.
QVBoxLayout* selectorColumn(QWidget* page, QComboBox* selector) {
  // The stretch follows the selector. The pages insert their own controls at indexes 0 to 2 above
  // it, and their buttons at the selector's index + 1, so the buttons sit between the selector and
  // the stretch.
  auto* col = new QVBoxLayout(page);
  col->addWidget(selector);
  col->addStretch();
  return col;
}

}  // namespace

// --- The dialing schedule.

TDialSchedulePage::TDialSchedulePage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("dialSchedulePage");
  cbxAutoDial = named(new QComboBox(this), "cbxAutoDial");
  auto* col = selectorColumn(this, cbxAutoDial);
  lvTimer = listView(this, "lvTimer", 4);
  lvTimer->setColumnWidth(2, 220);
  col->insertWidget(0, lvTimer, 1);
  auto* times = new QHBoxLayout;
  // Both times are HH:MM masks that start at 00:00.
  mestart = maskEdit(this, "mestart", kit::kMaskHHMM);
  mestop = maskEdit(this, "mestop", kit::kMaskHHMM);
  mestart->setText(QStringLiteral("00:00"));
  mestop->setText(QStringLiteral("00:00"));
  times->addWidget(label(this, "lblmestart"));
  times->addWidget(mestart);
  times->addWidget(label(this, "lblmestop"));
  times->addWidget(mestop);
  times->addStretch();
  col->insertLayout(1, times);
  auto* days = new QHBoxLayout;
  // chkWeek1 to chkWeek7 are created in Monday-first order; sundayFirst maps them to the stored
  // order.
  for (int i = 1; i <= 7; ++i) {
    chkWeek_.push_back(checkBox(this, QString("chkWeek%1").arg(i)));
    days->addWidget(chkWeek_.back());
  }
  days->addStretch();
  col->insertLayout(2, days);
  // The connection selector comes next, then the buttons.
  const auto b = buttonRow(this, col, {"SpeedButton41", "SpeedButton13"}, col->indexOf(cbxAutoDial) + 1);
  connect(b[0], &QPushButton::clicked, this, &TDialSchedulePage::SpeedButton41Click);
  connect(b[1], &QPushButton::clicked, this, &TDialSchedulePage::SpeedButton13Click);
}

// A row keeps the stored texts of its weekday and connection columns beside
// the texts shown in the window's language.
void TDialSchedulePage::addRow(const core::ScheduleRow& row) {
  // The visible columns show translated weekdays and connection names. The stored forms go into
  // UserRole data on columns 2 and 3, so rows() saves them unchanged whatever the window's
  // language.
  const std::string stored = core::StoredScheduleWeekdays(row.weekdays);
  auto* it = new QTreeWidgetItem(
      lvTimer, {q(row.dialTime), q(row.hangupTime), q(core::ShownScheduleWeekdays(stored, weekdayWords(host_))),
                connectionShown(host_, q(row.connection))});
  it->setData(2, Qt::UserRole, q(stored));
  it->setData(3, Qt::UserRole, q(row.connection));
}

// Times are taken from the visible text; weekdays and connection come from the UserRole data
// written by addRow.
std::vector<core::ScheduleRow> TDialSchedulePage::rows() const {
  std::vector<core::ScheduleRow> rows;
  for (int i = 0; i < lvTimer->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvTimer->topLevelItem(i);
    rows.push_back({s(it->text(0)), s(it->text(1)), s(it->data(2, Qt::UserRole).toString()),
                    s(it->data(3, Qt::UserRole).toString())});
  }
  return rows;
}

void TDialSchedulePage::setRows(const std::vector<core::ScheduleRow>& rows) {
  lvTimer->clear();
  for (const auto& r : rows) addRow(r);
}

// For example, box 0 (Monday) maps to index 1 and box 6 (Sunday) to index 0. The times are
// normalized, and the connection is the selector's shown text. Each click appends a row, even one
// identical to an existing row.
void TDialSchedulePage::SpeedButton41Click() {
  std::array<bool, 7> days{};
  for (std::size_t box = 0; box < chkWeek_.size(); ++box) days[sundayFirst(box)] = chkWeek_[box]->isChecked();
  addRow({core::NormalizeNumberText(s(mestart->Text())), core::NormalizeNumberText(s(mestop->Text())),
          core::ScheduleWeekdayText(core::StoredScheduleWeekdayWords(), days), s(cbxAutoDial->currentText())});
}

// Editing works by taking a row out: its values go back into the fields and the row is deleted,
// ready to be added again. An empty list does nothing.
void TDialSchedulePage::SpeedButton13Click() {
  QTreeWidgetItem* it = selectedOrFirst(lvTimer);
  if (it == nullptr) return;
  mestart->setText(it->text(0));
  mestop->setText(it->text(1));
  // Weekdays are decoded from the stored form, not from the translated column text.
  const std::array<bool, 7> days = core::ScheduleWeekdaysChosen(s(it->data(2, Qt::UserRole).toString()));
  for (std::size_t box = 0; box < chkWeek_.size(); ++box) chkWeek_[box]->setChecked(days[sundayFirst(box)]);
  // If no selector item has the stored text, the selection is cleared.
  selectText(cbxAutoDial, it->data(3, Qt::UserRole).toString());
  delete it;
}

// --- The programs.

TProgramsPage::TProgramsPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("programsPage");
  cbxDialAccount = named(new QComboBox(this), "cbxDialAccount");
  auto* col = selectorColumn(this, cbxDialAccount);
  lvProg = listView(this, "lvProg", 4);
  lvProg->setColumnWidth(0, 260);
  col->insertWidget(0, lvProg, 1);
  auto* run = new QHBoxLayout;
  edtRun = lineEdit(this, "edtRun");
  auto* choose = button(this, "SpeedButton9");
  run->addWidget(label(this, "lblRun"));
  run->addWidget(edtRun, 1);
  run->addWidget(choose);
  col->insertLayout(1, run);
  auto* flags = new QHBoxLayout;
  chkAutoRun = checkBox(this, "chkAutoRun");
  // New program rows start with automatic start on.
  chkAutoRun->setChecked(true);
  chkautoclose = checkBox(this, "chkautoclose");
  flags->addWidget(chkAutoRun);
  flags->addWidget(chkautoclose);
  flags->addStretch();
  col->insertLayout(2, flags);
  const auto b = buttonRow(this, col, {"SpeedButton11", "SpeedButton10"}, col->indexOf(cbxDialAccount) + 1);
  connect(choose, &QPushButton::clicked, this, &TProgramsPage::SpeedButton9Click);
  connect(b[0], &QPushButton::clicked, this, &TProgramsPage::SpeedButton11Click);
  connect(b[1], &QPushButton::clicked, this, &TProgramsPage::SpeedButton10Click);
}

// Start and close are shown as "on" or "off"; rows() turns them back by comparing with "on".
void TProgramsPage::addRow(const core::ProgramRow& row) {
  auto* it = new QTreeWidgetItem(lvProg, {q(core::Trim(row.program)), row.start ? "on" : "off",
                                          row.close ? "on" : "off", connectionShown(host_, q(row.connection))});
  it->setData(3, Qt::UserRole, q(row.connection));
}

std::vector<core::ProgramRow> TProgramsPage::rows() const {
  std::vector<core::ProgramRow> rows;
  for (int i = 0; i < lvProg->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvProg->topLevelItem(i);
    rows.push_back({s(it->text(0)), it->text(1) == "on", it->text(2) == "on", s(it->data(3, Qt::UserRole).toString())});
  }
  return rows;
}

void TProgramsPage::setRows(const std::vector<core::ProgramRow>& rows) {
  lvProg->clear();
  for (const auto& r : rows) addRow(r);
}

// Starts in the program directory with .exe and .com filters; a cancelled dialog leaves the field
// unchanged.
void TProgramsPage::SpeedButton9Click() {
  const QString file =
      kit::ChooseProgramFile(q(platform::programDir()),
                             host_.Tip(53) + "(*.EXE)|*.exe|" + host_.Tip(54) + "(*.com)|*.com", host_.hostWindow());
  if (!file.isEmpty()) edtRun->setText(file);
}

void TProgramsPage::SpeedButton11Click() {
  const QString program = edtRun->text().trimmed();
  if (program.isEmpty()) {
    host_.notice(host_.Word(toolboxwords::NoProgram), host_.Word(toolboxwords::AttentionCaption));
    return;
  }
  // The row's columns are separated by "|": a path holding one cannot be stored.
  if (!kit::ProgramPathAcceptable(program)) {
    host_.notice(kit::ProgramPathRefusedText(), host_.Word(toolboxwords::AttentionCaption));
    return;
  }
  // A row for the same trimmed program is removed, so the new row replaces it but moves to the end
  // of the list.
  for (int i = 0; i < lvProg->topLevelItemCount(); ++i)
    if (lvProg->topLevelItem(i)->text(0).trimmed() == program) {
      delete lvProg->takeTopLevelItem(i);
      break;
    }
  // The "all connections" item stores its Chinese text in every language.
  const QVariant stored = cbxDialAccount->currentData();
  // currentData is valid only for items that carry data; other items store their shown text.
  addRow({s(program), chkAutoRun->isChecked(), chkautoclose->isChecked(),
          s(stored.isValid() ? stored.toString() : cbxDialAccount->currentText())});
}

// The row goes back into the fields and is deleted. The connection is matched first by item data,
// as for the all-connections item, and then by text.
void TProgramsPage::SpeedButton10Click() {
  QTreeWidgetItem* it = selectedOrFirst(lvProg);
  if (it == nullptr) return;
  edtRun->setText(it->text(0));
  chkAutoRun->setChecked(it->text(1) == "on");
  chkautoclose->setChecked(it->text(2) == "on");
  const QString stored = it->data(3, Qt::UserRole).toString();
  const int all = cbxDialAccount->findData(stored);
  cbxDialAccount->setCurrentIndex(all >= 0 ? all : cbxDialAccount->findText(stored));
  delete it;
}

// --- Load and save.

TSchedulePages::TSchedulePages(TDialSchedulePage& schedule, TProgramsPage& programs, QObject* parent)
    : QObject(parent), schedule_(schedule), programs_(programs) {}

void TSchedulePages::LoadSchedulePages() {
  const core::TScheduleRecord r = core::LoadScheduleRecord();
  // A list missing from the store loads as empty.
  schedule_.setRows(r.dialing ? *r.dialing : std::vector<core::ScheduleRow>{});
  programs_.setRows(r.programs ? *r.programs : std::vector<core::ProgramRow>{});
  // Taken from the controls after filling them, so shown_ is in the trimmed and normalized form
  // rows() returns, and an untouched list compares equal on save.
  shown_ = {schedule_.rows(), programs_.rows()};
}

core::TSaveStatus TSchedulePages::SaveSchedulePages() {
  // A list that holds what it held after the load is not written again.
  const core::TScheduleRecord r{schedule_.rows(), programs_.rows()};
  core::TSaveStatus status = core::SaveScheduleRecord(r, &shown_);
  // Updated only on success, so a failed list is compared against the old state and written again
  // next time.
  if (status.ok()) shown_ = r;
  return status;
}

}  // namespace tarrivo::config
