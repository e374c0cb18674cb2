// The plan pages as one plan record: placed, loaded for the connection on
// the menu and saved for it.
#include "config/plan/planpages.h"

#include "config/pages/pagecontainers.h"
#include "config/pages/pagehost.h"
#include "config/pages/toolboxtexts.h"
#include "core/accounts/account.h"
#include "core/text/pub.h"
#include "kit/notebook.h"
#include "kit/qtext.h"

namespace tarrivo::config {

namespace {

using kit::q;
using kit::s;

// The plan menu's items in order and the page each one shows; the last one
// shows the account properties.
constexpr const char* kPlanItemPages[] = {"0", "1", "2", "3"};

// The phone number of an account name: the text between its last "[" and "]".
std::string phoneOf(const std::string& accountName) {
  const std::size_t open = accountName.rfind('[');
  if (open == std::string::npos) return {};
  const std::size_t close = accountName.find(']', open);
  return accountName.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

TPlanPages::TPlanPages(TPageHost& frame) : QObject(frame.hostWindow()), frame_(frame) {
  kit::TNotebook* book = frame_.container("nbk_isp_step4");
  menu_ = placePage(new TPlanMenuPage(book->page("menu")));
  limits_ = placePage(new TPlanLimitsPage(frame_, book->page("0")));
  idle_ = placePage(new TPlanIdlePage(frame_, book->page("1")));
  sounds_ = placePage(new TSoundPage(frame_, book->page("2")));
  windows_ = placePage(new TPlanWindowsPage(frame_, book->page("3")));
  kit::TNotebook* properties = frame_.container("nbk_isp_step1");
  account_ = placePage(new TAccountPage(frame_, properties->page("0")));
  dialUsers_ = placePage(new TDialUsersPage(frame_, properties->page("1")));
  // Cancel: the stored plan again, the edits of every plan page dropped.
  connect(menu_, &TPlanMenuPage::cancelClicked, this, [this] { LoadPlanPages(); });
  connect(menu_, &TPlanMenuPage::showChosenClicked, this, [this] { ShowChosenPage(); });
  connect(menu_, &TPlanMenuPage::saveClicked, this, [this] { SavePlanPages(connectionName()); });
  connect(menu_, &TPlanMenuPage::connectionChosen, this, [this] { LoadPlanPages(); });
}

std::string TPlanPages::accountKeyOf(const QString& connection) const {
  // The key the tariff pages and the monitor use for the connection: the
  // phone book's account name; a LAN client's (whose listed name is only its
  // user) as the monitor builds it.
  const auto& accounts = frame_.accounts();
  if (!accounts.localNet.present)
    for (std::size_t i = 0; i < accounts.connectionNames.size() && i < accounts.accountNames.size(); ++i)
      if (q(accounts.connectionNames[i]) == connection) return accounts.accountNames[i];
  return core::AccountKeyOf(s(connection), accounts.enterNet, accounts.localNet);
}

void TPlanPages::OpenItem(int item) {
  menu_->offerItems(item);
  if (item >= 0) ShowChosenPage();
}

void TPlanPages::ShowChosenPage() {
  const int item = menu_->chosenItem();
  if (item < 0) return;
  if (item < 4) {
    frame_.container("nbk_isp_step4")->setActivePage(kPlanItemPages[item]);
  } else {
    frame_.showNetworkStep(1);
    frame_.container("nbk_isp_step1")->setActivePage("0");
  }
}

QString TPlanPages::connectionName() const { return menu_->connectionName(); }

void TPlanPages::ShowCredentials() {
  const auto& accounts = frame_.accounts();
  const core::TAccountCredentials c =
      core::GetAccountCredentials(s(connectionName()), accounts.enterNet, accounts.localNet);
  account_->showCredentials(q(c.userName), q(c.password));
}

void TPlanPages::LoadPlanPages() {
  const QString connection = connectionName();
  ShowCredentials();
  const std::string account = accountKeyOf(connection);
  const core::TPlanRecord r = core::LoadPlanRecord(account);
  menu_->load(r);
  limits_->load(r);
  idle_->load(r);
  sounds_->load(r.sounds);
  windows_->load(r);
  account_->load(r);
  dialUsers_->load(r);
  shown_ = recordFromControls();
  shownAccount_ = account;
}

core::TPlanRecord TPlanPages::recordFromControls() const {
  core::TPlanRecord r;
  menu_->store(r);
  limits_->store(r);
  idle_->store(r);
  r.sounds = sounds_->choices();
  windows_->store(r);
  account_->store(r);
  dialUsers_->store(r);
  return r;
}

void TPlanPages::SavePlanPages(const QString& connection) {
  // No connection (an empty phone book): there is no account to write for.
  if (connection.trimmed().isEmpty()) return;
  const std::string account = accountKeyOf(connection);
  if (core::Trim(account).empty()) return;
  const core::TPlanRecord r = recordFromControls();
  // Only what was edited since the pages showed this account is written;
  // the account's entry in the ISP list as the tariff save writes it.
  const core::TSaveStatus status =
      core::SavePlanRecord(account, phoneOf(account), r, account == shownAccount_ ? &shown_ : nullptr);
  if (status.ok()) {
    shown_ = r;
    shownAccount_ = account;
  }
  if (!status.ok())
    frame_.notice(frame_.Word(toolboxwords::NotSaved).arg("\n" + q(status.describe())),
                  frame_.Word(toolboxwords::ErrorCaption));
}

}  // namespace tarrivo::config
