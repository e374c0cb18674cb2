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
#include "core/pub.h"
#include "core/schedulestore.h"
#include "core/settings.h"
#include "core/weekdays.h"
#include "core/winreg.h"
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

void selectText(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

}  // namespace

TSchedulePages::TSchedulePages(TPageHost& frame) : QObject(frame.hostWindow()), frame_(frame) {
  kit::TNotebook* book = frame_.container("nbk_sys_step2");
  cbxAutoDial = frame_.hostWindow()->findChild<QComboBox*>("cbxAutoDial");
  cbxDialAccount = frame_.hostWindow()->findChild<QComboBox*>("cbxDialAccount");
  buildSchedule(book->page("2"));
  buildPrograms(book->page("3"));
}

void TSchedulePages::buildSchedule(QWidget* page) {
  auto* col = qobject_cast<QVBoxLayout*>(page->layout());
  const int top = 0;
  lvTimer = listView(page, "lvTimer", 4);
  lvTimer->setColumnWidth(2, 220);
  col->insertWidget(top, lvTimer, 1);
  auto* times = new QHBoxLayout;
  mestart = maskEdit(page, "mestart", kit::kMaskHHMM);
  mestop = maskEdit(page, "mestop", kit::kMaskHHMM);
  mestart->setText(QStringLiteral("00:00"));
  mestop->setText(QStringLiteral("00:00"));
  times->addWidget(label(page, "lblmestart"));
  times->addWidget(mestart);
  times->addWidget(label(page, "lblmestop"));
  times->addWidget(mestop);
  times->addStretch();
  col->insertLayout(top + 1, times);
  auto* days = new QHBoxLayout;
  for (int i = 1; i <= 7; ++i) {
    chkWeek_.push_back(checkBox(page, QString("chkWeek%1").arg(i)));
    days->addWidget(chkWeek_.back());
  }
  days->addStretch();
  col->insertLayout(top + 2, days);
  // cbxAutoDial comes next (the frame's selector), then the buttons.
  const auto b = buttonRow(page, col, {"SpeedButton41", "SpeedButton13"}, col->indexOf(cbxAutoDial) + 1);
  QPushButton* add = b[0];
  QPushButton* remove = b[1];
  connect(add, &QPushButton::clicked, this, &TSchedulePages::SpeedButton41Click);
  connect(remove, &QPushButton::clicked, this, &TSchedulePages::SpeedButton13Click);
}

void TSchedulePages::buildPrograms(QWidget* page) {
  auto* col = qobject_cast<QVBoxLayout*>(page->layout());
  lvProg = listView(page, "lvProg", 4);
  lvProg->setColumnWidth(0, 260);
  col->insertWidget(0, lvProg, 1);
  auto* run = new QHBoxLayout;
  edtRun = lineEdit(page, "edtRun");
  auto* choose = button(page, "SpeedButton9");
  run->addWidget(label(page, "lblRun"));
  run->addWidget(edtRun, 1);
  run->addWidget(choose);
  col->insertLayout(1, run);
  auto* flags = new QHBoxLayout;
  chkAutoRun = checkBox(page, "chkAutoRun");
  chkAutoRun->setChecked(true);
  chkautoclose = checkBox(page, "chkautoclose");
  flags->addWidget(chkAutoRun);
  flags->addWidget(chkautoclose);
  flags->addStretch();
  col->insertLayout(2, flags);
  const auto b = buttonRow(page, col, {"SpeedButton11", "SpeedButton10"}, col->indexOf(cbxDialAccount) + 1);
  QPushButton* add = b[0];
  QPushButton* remove = b[1];
  connect(choose, &QPushButton::clicked, this, &TSchedulePages::SpeedButton9Click);
  connect(add, &QPushButton::clicked, this, &TSchedulePages::SpeedButton11Click);
  connect(remove, &QPushButton::clicked, this, &TSchedulePages::SpeedButton10Click);
}

core::ScheduleWeekdayWords TSchedulePages::weekdayWords() const {
  core::ScheduleWeekdayWords w;
  w.open = s(frame_.Tip(55));
  w.close = s(frame_.Tip(56));
  w.none = s(frame_.Tip(57));
  for (std::size_t i = 0; i < 7; ++i) w.names[i] = s(frame_.Tip(71 + static_cast<int>(i)));
  return w;
}

// --- Rows.

// A row keeps the stored texts of its weekday and connection columns beside
// the texts shown in the window's language.
void TSchedulePages::addScheduleRow(const core::ScheduleRow& row) {
  const std::string stored = core::StoredScheduleWeekdays(row.weekdays);
  auto* it = new QTreeWidgetItem(
      lvTimer, {q(row.dialTime), q(row.hangupTime), q(core::ShownScheduleWeekdays(stored, weekdayWords())),
                connectionShown(q(row.connection))});
  it->setData(2, Qt::UserRole, q(stored));
  it->setData(3, Qt::UserRole, q(row.connection));
}

void TSchedulePages::addProgramRow(const core::ProgramRow& row) {
  auto* it = new QTreeWidgetItem(lvProg, {q(core::Trim(row.program)), row.start ? "on" : "off",
                                          row.close ? "on" : "off", connectionShown(q(row.connection))});
  it->setData(3, Qt::UserRole, q(row.connection));
}

QString TSchedulePages::connectionShown(const QString& stored) const {
  return stored == QString::fromUtf8(toolboxwords::AllConnections.def) ? frame_.Word(toolboxwords::AllConnections)
                                                                       : stored;
}

std::vector<core::ScheduleRow> TSchedulePages::scheduleRows() const {
  std::vector<core::ScheduleRow> rows;
  for (int i = 0; i < lvTimer->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvTimer->topLevelItem(i);
    rows.push_back({s(it->text(0)), s(it->text(1)), s(it->data(2, Qt::UserRole).toString()),
                    s(it->data(3, Qt::UserRole).toString())});
  }
  return rows;
}

void TSchedulePages::setScheduleRows(const std::vector<core::ScheduleRow>& rows) {
  lvTimer->clear();
  for (const auto& r : rows) addScheduleRow(r);
}

std::vector<core::ProgramRow> TSchedulePages::programRows() const {
  std::vector<core::ProgramRow> rows;
  for (int i = 0; i < lvProg->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvProg->topLevelItem(i);
    rows.push_back({s(it->text(0)), it->text(1) == "on", it->text(2) == "on", s(it->data(3, Qt::UserRole).toString())});
  }
  return rows;
}

// --- Load and save.

void TSchedulePages::LoadSchedulePages() {
  const core::TScheduleRecord r = core::LoadScheduleRecord();
  lvTimer->clear();
  if (r.dialing)
    for (const core::ScheduleRow& row : *r.dialing) addScheduleRow(row);
  lvProg->clear();
  if (r.programs)
    for (const core::ProgramRow& row : *r.programs) addProgramRow(row);
  shown_ = {scheduleRows(), programRows()};
}

core::TSaveStatus TSchedulePages::SaveSchedulePages() {
  // A list that holds what it held after the load is not written again.
  const core::TScheduleRecord r{scheduleRows(), programRows()};
  core::TSaveStatus status = core::SaveScheduleRecord(r, &shown_);
  if (status.ok()) shown_ = r;
  return status;
}

// --- Schedule buttons.

void TSchedulePages::SpeedButton41Click() {
  std::array<bool, 7> days{};
  for (std::size_t box = 0; box < chkWeek_.size(); ++box) days[sundayFirst(box)] = chkWeek_[box]->isChecked();
  addScheduleRow({core::NormalizeNumberText(s(mestart->Text())), core::NormalizeNumberText(s(mestop->Text())),
                  core::ScheduleWeekdayText(core::StoredScheduleWeekdayWords(), days), s(cbxAutoDial->currentText())});
}

void TSchedulePages::SpeedButton13Click() {
  QTreeWidgetItem* it = selectedOrFirst(lvTimer);
  if (it == nullptr) return;
  mestart->setText(it->text(0));
  mestop->setText(it->text(1));
  const std::array<bool, 7> days = core::ScheduleWeekdaysChosen(s(it->data(2, Qt::UserRole).toString()));
  for (std::size_t box = 0; box < chkWeek_.size(); ++box) chkWeek_[box]->setChecked(days[sundayFirst(box)]);
  selectText(cbxAutoDial, it->data(3, Qt::UserRole).toString());
  delete it;
}

// --- Program buttons.

void TSchedulePages::SpeedButton9Click() {
  const QString file =
      kit::ChooseProgramFile(q(platform::programDir()),
                             frame_.Tip(53) + "(*.EXE)|*.exe|" + frame_.Tip(54) + "(*.com)|*.com", frame_.hostWindow());
  if (!file.isEmpty()) edtRun->setText(file);
}

void TSchedulePages::SpeedButton11Click() {
  const QString program = edtRun->text().trimmed();
  if (program.isEmpty()) {
    frame_.notice(frame_.Word(toolboxwords::NoProgram), frame_.Word(toolboxwords::AttentionCaption));
    return;
  }
  // The row's columns are separated by "|": a path holding one cannot be stored.
  if (!kit::ProgramPathAcceptable(program)) {
    frame_.notice(kit::ProgramPathRefusedText(), frame_.Word(toolboxwords::AttentionCaption));
    return;
  }
  for (int i = 0; i < lvProg->topLevelItemCount(); ++i)
    if (lvProg->topLevelItem(i)->text(0).trimmed() == program) {
      delete lvProg->takeTopLevelItem(i);
      break;
    }
  // The "all connections" item stores its Chinese text in every language.
  const QVariant stored = cbxDialAccount->currentData();
  addProgramRow({s(program), chkAutoRun->isChecked(), chkautoclose->isChecked(),
                 s(stored.isValid() ? stored.toString() : cbxDialAccount->currentText())});
}

void TSchedulePages::SpeedButton10Click() {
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

}  // namespace tarrivo::config
