#pragma once
// The plan menu and the plan pages behind its items (container "network"
// page "4"): the menu with the connection whose plan is shown and the
// periodic reminder; the limits and what to do beyond them; idle hang-up,
// keep-alive and redial; the weekdays and daily windows in which dialing is
// allowed. Each page loads and stores its part of the plan record.

#include <QString>
#include <QWidget>

#include <array>
#include <vector>

#include "config/plan/planfields.h"
#include "core/accounts/planstore.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

// The plan menu: the connection, the five items (limits, idle and redial,
// sounds, dial-time windows, account properties), the reminder and the
// buttons that show the chosen item's page, save and cancel.
class TPlanMenuPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kItems = 5;
  explicit TPlanMenuPage(QWidget* parent);
  void load(const core::TPlanRecord& r);
  void store(core::TPlanRecord& r) const;
  // The connection chosen (cbxUser0).
  QString connectionName() const;
  // Every item offered, `item` checked (-1: the choice as it is).
  void offerItems(int item);
  // The item checked, -1 when none is.
  int chosenItem() const;

 signals:
  void connectionChosen();
  void showChosenClicked();
  void saveClicked();
  void cancelClicked();

 private:
  void updateEnabling();
  void meMentionChange();

  TPlanFields fields_;
  QComboBox* cbxUser0 = nullptr;
  std::array<QRadioButton*, kItems> items_{};
  QCheckBox* chkMention = nullptr;
  kit::TMaskEdit* meMention = nullptr;
};

// The limits per connection, day and month, and what to do beyond them.
class TPlanLimitsPage : public QWidget {
  Q_OBJECT
 public:
  TPlanLimitsPage(TPageHost& host, QWidget* parent);
  void load(const core::TPlanRecord& r) { fields_.load(r); }
  void store(core::TPlanRecord& r) const { fields_.store(r); }

 private:
  TPlanFields fields_;
};

// Idle hang-up and keep-alive (which exclude each other), and redial.
class TPlanIdlePage : public QWidget {
  Q_OBJECT
 public:
  TPlanIdlePage(TPageHost& host, QWidget* parent);
  void load(const core::TPlanRecord& r);
  void store(core::TPlanRecord& r) const { fields_.store(r); }

 private:
  void chkidlesseClick();
  void chkReConnectClick();
  void updateEnabling();

  TPlanFields fields_;
  QCheckBox* chkidlesse = nullptr;
  QCheckBox* chkReConnect = nullptr;
  QCheckBox* chkRedial = nullptr;
  std::vector<QWidget*> idleFields_;
  std::vector<QWidget*> keepAliveFields_;
  std::vector<QWidget*> redialFields_;
};

// The weekdays and the daily windows in which dialing is allowed.
class TPlanWindowsPage : public QWidget {
  Q_OBJECT
 public:
  TPlanWindowsPage(TPageHost& host, QWidget* parent);
  void load(const core::TPlanRecord& r);
  void store(core::TPlanRecord& r) const;

 private:
  void addTimeWindow();
  void removeTimeWindow();

  TPageHost& host_;
  TPlanFields fields_;
  QListWidget* chlNetday = nullptr;
  QTreeWidget* lvTimeLimited = nullptr;
  kit::TMaskEdit* edtTime0 = nullptr;
  kit::TMaskEdit* edtTime1 = nullptr;
};

}  // namespace tarrivo::config
