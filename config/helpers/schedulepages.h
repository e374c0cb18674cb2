#pragma once
// The automatic dialing schedule (system page "2") and the programs run
// with a connection (system page "3"): two row lists under the suite's root
// that the monitor acts on (core/listrows.h). Loaded when the window is
// created, saved when it closes.

#include <QObject>
#include <QString>

#include <vector>

#include "core/listrows.h"
#include "core/recordcodec.h"
#include "core/schedulestore.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

class TSchedulePages : public QObject {
  Q_OBJECT
 public:
  explicit TSchedulePages(TPageHost& frame);

  void LoadSchedulePages();
  core::TSaveStatus SaveSchedulePages();

  std::vector<core::ScheduleRow> scheduleRows() const;
  void setScheduleRows(const std::vector<core::ScheduleRow>& rows);
  std::vector<core::ProgramRow> programRows() const;

  // Schedule buttons.
  void SpeedButton41Click();  // add a row from the fields
  void SpeedButton13Click();  // take the selected (or first) row back into the fields
  // Program buttons.
  void SpeedButton9Click();   // choose a program
  void SpeedButton11Click();  // add (replacing a row of the same program)
  void SpeedButton10Click();  // take the selected (or first) row back into the fields

 private:
  void buildSchedule(QWidget* page);
  void buildPrograms(QWidget* page);
  core::ScheduleWeekdayWords weekdayWords() const;
  // The connection column as shown ("所有连接" in the window's language).
  QString connectionShown(const QString& stored) const;
  void addScheduleRow(const core::ScheduleRow& row);
  void addProgramRow(const core::ProgramRow& row);

  TPageHost& frame_;
  // The lists as they were after the load or the last save.
  core::TScheduleRecord shown_;
  kit::TMaskEdit* mestart = nullptr;
  kit::TMaskEdit* mestop = nullptr;
  // chkWeek1 (Monday) ... chkWeek7 (Sunday).
  std::vector<QCheckBox*> chkWeek_;
  QComboBox* cbxAutoDial = nullptr;
  QTreeWidget* lvTimer = nullptr;
  QLineEdit* edtRun = nullptr;
  QCheckBox* chkAutoRun = nullptr;
  QCheckBox* chkautoclose = nullptr;
  QComboBox* cbxDialAccount = nullptr;
  QTreeWidget* lvProg = nullptr;
};

}  // namespace tarrivo::config
