#pragma once
// The automatic dialing schedule (system page "2") and the programs run
// with a connection (system page "3"): two row lists under the suite's root
// that the monitor acts on (core/settings/listrows.h). Each is a page of its own;
// TSchedulePages loads both when the window is created and saves them when
// it closes.

#include <QObject>
#include <QString>
#include <QWidget>

#include <vector>

#include "core/accounts/schedulestore.h"
#include "core/settings/listrows.h"
#include "core/settings/recordcodec.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

// The dialing schedule: dial and hang-up times, weekdays, the connection.
class TDialSchedulePage : public QWidget {
  Q_OBJECT
 public:
  TDialSchedulePage(TPageHost& host, QWidget* parent);

  std::vector<core::ScheduleRow> rows() const;
  void setRows(const std::vector<core::ScheduleRow>& rows);

  void SpeedButton41Click();  // add a row from the fields
  void SpeedButton13Click();  // take the selected (or first) row back into the fields

 private:
  void addRow(const core::ScheduleRow& row);

  TPageHost& host_;
  QComboBox* cbxAutoDial = nullptr;
  QTreeWidget* lvTimer = nullptr;
  kit::TMaskEdit* mestart = nullptr;
  kit::TMaskEdit* mestop = nullptr;
  // chkWeek1 (Monday) ... chkWeek7 (Sunday).
  std::vector<QCheckBox*> chkWeek_;
};

// The programs started and closed with a connection.
class TProgramsPage : public QWidget {
  Q_OBJECT
 public:
  TProgramsPage(TPageHost& host, QWidget* parent);

  std::vector<core::ProgramRow> rows() const;
  void setRows(const std::vector<core::ProgramRow>& rows);

  void SpeedButton9Click();   // choose a program
  void SpeedButton11Click();  // add (replacing a row of the same program)
  void SpeedButton10Click();  // take the selected (or first) row back into the fields

 private:
  void addRow(const core::ProgramRow& row);

  TPageHost& host_;
  QComboBox* cbxDialAccount = nullptr;
  QTreeWidget* lvProg = nullptr;
  QLineEdit* edtRun = nullptr;
  QCheckBox* chkAutoRun = nullptr;
  QCheckBox* chkautoclose = nullptr;
};

// Both lists as one stored record: loaded together, and a save writes only
// the list that changed since it was loaded.
class TSchedulePages : public QObject {
  Q_OBJECT
 public:
  TSchedulePages(TDialSchedulePage& schedule, TProgramsPage& programs, QObject* parent);

  void LoadSchedulePages();
  core::TSaveStatus SaveSchedulePages();

  std::vector<core::ScheduleRow> scheduleRows() const { return schedule_.rows(); }
  void setScheduleRows(const std::vector<core::ScheduleRow>& rows) { schedule_.setRows(rows); }
  std::vector<core::ProgramRow> programRows() const { return programs_.rows(); }

 private:
  TDialSchedulePage& schedule_;
  TProgramsPage& programs_;
  // The lists as they were after the load or the last save.
  core::TScheduleRecord shown_;
};

}  // namespace tarrivo::config
