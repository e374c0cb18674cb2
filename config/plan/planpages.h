#pragma once
// The plan pages of the configuration window (container "network" page "4"
// and the account properties on page "1"): per account, the limits and what
// to do beyond them, idle hang-up, keep-alive and redial, the periodic
// reminder, the weekdays and daily windows in which dialing is allowed, the
// sounds, whether the account may dial and the further users of its
// phone-book entry. The pages are one plan record: TPlanPages loads them
// together for the connection chosen on the menu and the menu's save button
// writes what was edited.

#include <QObject>
#include <QString>

#include <string>

#include "config/plan/accountpages.h"
#include "config/plan/planoptionpages.h"
#include "config/plan/soundpage.h"
#include "core/accounts/planstore.h"

namespace tarrivo::config {

class TPageHost;

class TPlanPages : public QObject {
  Q_OBJECT
 public:
  // Places the pages in the frame's plan notebook (nbk_isp_step4) and the
  // account properties notebook (nbk_isp_step1).
  explicit TPlanPages(TPageHost& frame);

  // Fills every page for the connection chosen on the menu.
  void LoadPlanPages();
  // Offers every item of the plan menu, `item` chosen, and shows its page
  // (-1: the menu as it is).
  void OpenItem(int item);
  // Shows the page of the item chosen on the plan menu.
  void ShowChosenPage();
  // Writes every page for `connection`.
  void SavePlanPages(const QString& connection);
  // The account key of a connection (its account name).
  std::string accountKeyOf(const QString& connection) const;
  // The connection the pages show (cbxUser0), and its user and password
  // shown again (after its dial-up entry was edited).
  QString connectionName() const;
  void ShowCredentials();

  TSoundPage* soundPage() const { return sounds_; }

 private:
  // What the pages hold, in the store's form.
  core::TPlanRecord recordFromControls() const;

  TPageHost& frame_;
  // What the pages held after the account `shownAccount_` was loaded or
  // saved: a save writes only what differs from it.
  core::TPlanRecord shown_;
  std::string shownAccount_;
  TPlanMenuPage* menu_ = nullptr;
  TPlanLimitsPage* limits_ = nullptr;
  TPlanIdlePage* idle_ = nullptr;
  TSoundPage* sounds_ = nullptr;
  TPlanWindowsPage* windows_ = nullptr;
  TAccountPage* account_ = nullptr;
  TDialUsersPage* dialUsers_ = nullptr;
};

}  // namespace tarrivo::config
