// The account properties: the dial-up entry's user and password, the
// account's switches and the further users.
#include "config/plan/accountpages.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "connection/enternet.h"
#include "connection/ras.h"
#include "core/accounts/account.h"
#include "core/settings/settings.h"
#include "platform/ras.h"
#include "platform/system.h"

namespace tarrivo::config {

namespace {

using namespace widgets;
namespace p = core::settings::plan;

// Each entry pairs a plan value with the object name of its checkbox. The constructor turns each
// entry into a checkbox registered in fields_, so load and store carry it to and from the plan
// record without code of their own.
constexpr PlanSwitch kAccountSwitches[] = {
    {&p::chkUnDial, "chkCanDial"},
    {&p::chkAutoGetPassword, "chkAutoGetPassword"},
};

}  // namespace

TAccountPage::TAccountPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("accountPage");
  auto* column = new QVBoxLayout(this);
  // The inner column holds the read-only credentials and the switches with no margins of its own,
  // so it lines up with the outer column's contents.
  auto* col = new QVBoxLayout;
  col->setContentsMargins(0, 0, 0, 0);
  auto* form = new QFormLayout;
  edtUserShow = lineEdit(this, "edtUserShow");
  edtUserShow->setReadOnly(true);
  edtPasswordShow = lineEdit(this, "edtPasswordShow");
  edtPasswordShow->setReadOnly(true);
  edtPasswordShow->setEchoMode(QLineEdit::Password);
  form->addRow(label(this, "lblUserShow"), edtUserShow);
  form->addRow(label(this, "lblPasswordShow"), edtPasswordShow);
  col->addLayout(form);
  for (const PlanSwitch& sw : kAccountSwitches) col->addWidget(fields_.addSwitch(this, sw));
  column->addLayout(col);
  column->addStretch();
  addPlanBackButton(host, this, "btnAccountBack0");
  // The dial-up entry's buttons stand above the stretch and the way back;
  // the keyboard reaches them after the way back.
  auto* create = button(this, "sbtn0");
  auto* edit = button(this, "SpeedButton14");
  // Index 0 of the outer column is the inner column, so the two buttons land below the switches
  // and above the stretch. The final order is: fields, create, edit, stretch, back row.
  column->insertWidget(1, create);
  column->insertWidget(2, edit);
  connect(create, &QPushButton::clicked, this, [this] { newEntryClick(); });
  connect(edit, &QPushButton::clicked, this, [this] { editEntryClick(); });
}

// The host is told the entry changed as soon as StartNewConnectionWizard returns.
void TAccountPage::newEntryClick() {
  connection::StartNewConnectionWizard();
  host_.accountEntryEdited();
}

void TAccountPage::editEntryClick() {
  // A name without kEnterNetSuffix is taken as a phone-book entry and opened in the system's entry
  // editor with the default phone book ({}).
  const std::string name = s(host_.accountPageConnection());
  const std::size_t suffix = name.find(core::kEnterNetSuffix);
  if (suffix == std::string::npos) {
    platform::RasEditPhonebookEntryA(host_.hostWindow(), {}, name);
    host_.accountEntryEdited();
    return;
  }
  // EnterNet edits its own profile; the closing bracket belongs to the switch.
  const connection::TEnterNet enterNet;
  // When EnterNet is not installed, nothing happens. On this path the host is never told of an
  // edit.
  if (!enterNet.installed()) return;
  // installDir is joined to "app\\" with no separator added, so it must end in one. If the suffix
  // begins at index 4 of "Work…", substr(0, 4) gives "Work" and the command ends with
  // "-session=Work]".
  platform::WinExec("\"" + enterNet.installDir + "app\\EnterNet.exe\" -Properties -session=" + name.substr(0, suffix) +
                    "]");
}

// Display only: load and store never read these two fields, so the credentials never enter the
// plan record.
void TAccountPage::showCredentials(const QString& user, const QString& password) {
  edtUserShow->setText(user);
  edtPasswordShow->setText(password);
}

TDialUsersPage::TDialUsersPage(TPageHost& host, QWidget* parent) : QWidget(parent) {
  setObjectName("dialUsersPage");
  auto* col = new QVBoxLayout(this);
  // Column 0 shows the user. Column 1 stays blank on screen, and its UserRole data carries the
  // password.
  lvDialAccount = listView(this, "lvDialAccount", 2);
  col->addWidget(lvDialAccount, 1);
  auto* form = new QFormLayout;
  edtMultiUser = lineEdit(this, "edtMultiUser");
  edtMultiPassword = lineEdit(this, "edtMultiPassword");
  edtMultiPassword->setEchoMode(QLineEdit::Password);
  form->addRow(label(this, "lblMultiUser"), edtMultiUser);
  form->addRow(label(this, "lblMultiPassword"), edtMultiPassword);
  col->addLayout(form);
  const auto b = buttonRow(this, col, {"btnMultiAdd", "btnMultiRemove"});
  addPlanBackButton(host, this, "btnAccountBack1");
  connect(b[0], &QPushButton::clicked, this, [this] { addDialUser(); });
  connect(b[1], &QPushButton::clicked, this, [this] { removeDialUser(); });
}

void TDialUsersPage::load(const core::TPlanRecord& r) {
  // Cleared first, so loading another record replaces the rows instead of adding to them.
  lvDialAccount->clear();
  for (const core::DialUser& u : r.dialUsers) {
    auto* item = new QTreeWidgetItem(lvDialAccount, {q(u.user), QString()});
    // The password column is never drawn; the row keeps it for the save.
    item->setData(1, Qt::UserRole, q(u.password));
  }
}

void TDialUsersPage::store(core::TPlanRecord& r) const {
  // Rows are appended in list order to whatever r.dialUsers already holds.
  for (int i = 0; i < lvDialAccount->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvDialAccount->topLevelItem(i);
    r.dialUsers.push_back({s(it->text(0)), s(it->data(1, Qt::UserRole).toString())});
  }
}

void TDialUsersPage::addDialUser() {
  // The user and password are both trimmed, and a blank user adds nothing.
  const QString user = edtMultiUser->text().trimmed();
  if (user.isEmpty()) return;
  // A user already listed (exact, case-sensitive match) is replaced rather than doubled. With rows
  // "a", "b", adding "a" again deletes the first row, so the list becomes "b", "a" with the new
  // password.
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

void TDialUsersPage::removeDialUser() {
  // The removed row's user and password go back into the edit fields, so the row can be corrected
  // and added again.
  QTreeWidgetItem* it = selectedOrFirst(lvDialAccount);
  if (it == nullptr) return;
  edtMultiUser->setText(it->text(0));
  edtMultiPassword->setText(it->data(1, Qt::UserRole).toString());
  delete it;
}

}  // namespace tarrivo::config
