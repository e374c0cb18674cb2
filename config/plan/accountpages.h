#pragma once
// The account properties of the plan (container "network" page "1", two
// tabs): the connection's user and password as its dial-up entry holds them,
// whether the account may dial, and the further users of its phone-book
// entry. Each page loads and stores its part of the plan record.

#include <QString>
#include <QWidget>

#include "config/plan/planfields.h"
#include "core/accounts/planstore.h"

class QLineEdit;
class QTreeWidget;

namespace tarrivo::config {

class TPageHost;

// The user and password shown (read only), the account's switches, and the
// buttons that create a dial-up entry and edit the shown connection's.
class TAccountPage : public QWidget {
  Q_OBJECT
 public:
  TAccountPage(TPageHost& host, QWidget* parent);
  void load(const core::TPlanRecord& r) { fields_.load(r); }
  void store(core::TPlanRecord& r) const { fields_.store(r); }
  void showCredentials(const QString& user, const QString& password);

 private:
  void newEntryClick();
  void editEntryClick();

  TPageHost& host_;
  TPlanFields fields_;
  QLineEdit* edtUserShow = nullptr;
  QLineEdit* edtPasswordShow = nullptr;
};

// The further users of the phone-book entry and their passwords.
class TDialUsersPage : public QWidget {
  Q_OBJECT
 public:
  TDialUsersPage(TPageHost& host, QWidget* parent);
  void load(const core::TPlanRecord& r);
  void store(core::TPlanRecord& r) const;

 private:
  void addDialUser();
  void removeDialUser();

  QTreeWidget* lvDialAccount = nullptr;
  QLineEdit* edtMultiUser = nullptr;
  QLineEdit* edtMultiPassword = nullptr;
};

}  // namespace tarrivo::config
