// The account properties: the dial-up entry's user and password, the
// account's switches and the further users.
#include "config/plan/accountpages.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "config/pages/pagewidgets.h"
#include "core/settings/settings.h"

namespace tarrivo::config {

namespace {

using namespace widgets;
namespace p = core::settings::plan;

constexpr PlanSwitch kAccountSwitches[] = {
    {&p::chkUnDial, "chkCanDial"},
    {&p::chkAutoGetPassword, "chkAutoGetPassword"},
};

}  // namespace

TAccountPage::TAccountPage(TPageHost& host, QWidget* parent) : QWidget(parent) {
  setObjectName("accountPage");
  auto* col = new QVBoxLayout(this);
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
  // In the container page: this page, the place of the dial-up entry's
  // buttons, and the way back at the foot.
  auto* outer = new QVBoxLayout(parent);
  outer->addWidget(this);
  outer->addStretch();
  addPlanBackButton(host, parent, "btnAccountBack0");
}

void TAccountPage::showCredentials(const QString& user, const QString& password) {
  edtUserShow->setText(user);
  edtPasswordShow->setText(password);
}

TDialUsersPage::TDialUsersPage(TPageHost& host, QWidget* parent) : QWidget(parent) {
  setObjectName("dialUsersPage");
  auto* col = new QVBoxLayout(this);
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
  lvDialAccount->clear();
  for (const core::DialUser& u : r.dialUsers) {
    auto* item = new QTreeWidgetItem(lvDialAccount, {q(u.user), QString()});
    // The password column is never drawn; the row keeps it for the save.
    item->setData(1, Qt::UserRole, q(u.password));
  }
}

void TDialUsersPage::store(core::TPlanRecord& r) const {
  for (int i = 0; i < lvDialAccount->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvDialAccount->topLevelItem(i);
    r.dialUsers.push_back({s(it->text(0)), s(it->data(1, Qt::UserRole).toString())});
  }
}

void TDialUsersPage::addDialUser() {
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

void TDialUsersPage::removeDialUser() {
  QTreeWidgetItem* it = selectedOrFirst(lvDialAccount);
  if (it == nullptr) return;
  edtMultiUser->setText(it->text(0));
  edtMultiPassword->setText(it->data(1, Qt::UserRole).toString());
  delete it;
}

}  // namespace tarrivo::config
