// The account and tariff pages: the pages placed into the wizards'
// containers, the way through the wizards, the rules between the pages,
// LoadAccountPages / SaveAccountPages and the tariff model files.
#include "config/tariff/tariffpages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "config/pages/pagecontainers.h"
#include "config/pages/pagefields.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "config/tariff/finishpage.h"
#include "config/tariff/holidaypage.h"
#include "config/tariff/methodpages.h"
#include "config/tariff/netchargepages.h"
#include "config/tariff/packagepages.h"
#include "config/tariff/phonechargepages.h"
#include "config/tariff/tariffchart.h"
#include "config/tariff/tariffpagekit.h"
#include "config/tariff/tariffpagetexts.h"
#include "connection/enternet.h"
#include "connection/ras.h"
#include "core/accounts/account.h"
#include "core/accounts/tariffrecord.h"
#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/text/pub.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "kit/opendialog.h"
#include "kit/savedialog.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/ras.h"
#include "platform/system.h"

namespace tarrivo::config {

namespace {

using namespace fields;
using tariffkit::word;
using widgets::button;

// The model file's section of the telephone charge.
constexpr const char* kModelPhoneSection = "Tarrivo";
// Folder, under the program directory, where the export and import dialogs open; both create it
// with mkpath first, so the dialogs never start in a missing folder.
const char* const kModelDir = "modal";
// Object name of the tariff wizard's notebook. goNext pushes this name whenever the network step
// shown is not "3", so it is also the name PushPage records for the tariff wizard.
const char* const kTariffBook = "nbk_isp_step2";
// Object name of the telephone wizard's notebook. goNext shows network step 3 for this name and
// step 2 for any other name.
const char* const kPhoneBook = "nbk_isp_step3";

}  // namespace

// The QObject parent is the host window, so the window's destruction deletes this object. form_ is
// held by reference and must outlive it. ask and recordDir get working defaults here and may be
// replaced afterwards.
TTariffPages::TTariffPages(TPageHost& form) : QObject(form.hostWindow()), form_(form) {
  setObjectName("TariffPages");
  // The fee directory is asked for at each settlement, not once at construction.
  recordDir = [] { return core::FeeDirectory(); };
  // Returns true only when Yes was clicked. No, or closing the box without a button, leaves
  // clickedButton different from yes and yields false.
  ask = [this](const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, form_.hostWindow());
    QPushButton* yes = box.addButton(word(form_, tariffwords::Yes), QMessageBox::YesRole);
    // No is made the default button, so pressing Enter declines the settlement.
    box.setDefaultButton(box.addButton(word(form_, tariffwords::No), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
  };
  // The pages are built in the order the keyboard focus moves through them.
  buildTariffWizard();
  buildTelephoneWizard();
  // Texts are applied only after both wizards are built, so every control they name already
  // exists. The packages page is told afterwards, so it can react to its new texts.
  kit::ApplyLanguageTexts(form_.hostWindow(), form_.language(), kToolboxTextSection, TariffPageTexts());
  packages_->textsApplied();
  // Each change of the selected connection reloads every page from that account's stored record.
  // Edits still on screen that were not saved are replaced.
  connect(method_->selector(), &QComboBox::currentIndexChanged, this, [this] { LoadAccountPages(); });
}

TTariffPages::~TTariffPages() = default;

// The selector's visible text is the key that load, save, settlement and the finish summary all
// use to find the account.
QString TTariffPages::connectionName() const { return method_->selector()->currentText(); }

TTariffChart* TTariffPages::chart() const { return finish_->chart(); }

void TTariffPages::notice(const QString& text, const QString& caption) const { form_.notice(text, caption); }

// Searches the pages in pages_ order and returns the first descendant with this type and object
// name, or nullptr. The model code uses the result without a check, so every control named in
// kModelTexts and kModelFlags, and each named list and unit box, must exist on a placed page.
template <typename T>
T* TTariffPages::control(const char* name) const {
  // The telephone pages are appended after the tariff pages. If both wizards held the same name,
  // the tariff page's control would win.
  for (QWidget* page : pages_)
    if (auto* c = page->findChild<T*>(QString::fromLatin1(name))) return c;
  return nullptr;
}

// ------------------------------------------------------------------ building
// Long: the tariff wizard's pages in the order they are shown, then the way through them.
void TTariffPages::buildTariffWizard() {
  // Each page widget goes into the notebook page of the given name. These names are the targets
  // that goNext and showSide switch to later.
  kit::TNotebook* book = form_.container(kTariffBook);
  method_ = placePage(new TTariffMethodPage(book->page("menu")));
  balance_ = placePage(new TBalancePage(book->page("balance")));
  packageKind_ = placePage(new TPackageKindPage(book->page("monthbag")));
  packages_ = placePage(new TPackagesPage(form_, book->page("bag_normal")));
  special_ = placePage(new TSpecialPackagePage(book->page("bag_special")));
  cap_ = placePage(new TCapPage(book->page("monthlimited")));
  net_ = placePage(new TNetChargePage(form_, book->page("monthNormal")));
  // The same discount page class serves the net and telephone wizards. It is told apart only by
  // its title, its control names and its price mask (kMask4d3 here, kMask3d3 for the telephone
  // page).
  netDiscount_ = placePage(new TDiscountPage(form_, book->page("normal_ratio"), "lblNormalRatioTitle",
                                             {"meNrt0", "meNrt1", "meNrate", "meNrYuan", kit::kMask4d3, "lvAgioNetTime",
                                              "btnNetAgioAdd", "btnNetAgioDelete", "btnNormalRatioBack"}));
  netOver_ = placePage(new TNetOverPage(book->page("normal_over")));
  flux_ = placePage(new TFluxPage(form_, book->page("flux_standard")));
  finish_ = placePage(new TTariffFinishPage(form_.language(), book->page("finish")));
  // The order here is the order in which control() searches. buildTelephoneWizard appends its
  // pages, so it must run after this method.
  pages_ = {method_, balance_, packageKind_, packages_, special_, cap_, net_, netDiscount_, netOver_, flux_, finish_};

  connect(method_, &TTariffMethodPage::exportClicked, this, [this] { exportModelClick(); });
  connect(method_, &TTariffMethodPage::importClicked, this, [this] { importModelClick(); });
  // Start writes the "name: connection" line onto the finish page before leaving the menu, so the
  // summary names the connection that was chosen when the wizard began.
  connect(method_, &TTariffMethodPage::startClicked, this, [this] {
    finish_->showConnection(word(form_, tariffwords::ConnectionName) + ": " + connectionName());
    goNext(kTariffBook, "balance");
  });

  connect(balance_, &TBalancePage::backClicked, this, [this] { goBack(); });
  connect(balance_, &TBalancePage::nextClicked, this, [this] { balanceNext(); });
  connect(balance_, &TBalancePage::settleClicked, this, [this] { SpeedButton15Click(); });

  // These two clicks only turn their switch on. The Next handler below sets both switches again,
  // so leaving this page always leaves exactly one of packages and night on.
  connect(packageKind_, &TPackageKindPage::wholeMonthClicked, this, [this] { method_->setPackagesOn(true); });
  connect(packageKind_, &TPackageKindPage::specialClicked, this, [this] { method_->setNightOn(true); });
  connect(packageKind_, &TPackageKindPage::backClicked, this, [this] { goBack(); });
  connect(packageKind_, &TPackageKindPage::nextClicked, this, [this] {
    if (packageKind_->wholeMonth()) {
      method_->setPackagesOn(true);
      method_->setNightOn(false);
      goNext(kTariffBook, "bag_normal");
    } else {
      method_->setNightOn(true);
      method_->setPackagesOn(false);
      goNext(kTariffBook, "bag_special");
    }
  });

  connect(packages_, &TPackagesPage::phoneIncludedToggled, this, [this] { chkPhoneMonthClick(); });
  connect(packages_, &TPackagesPage::backClicked, this, [this] { goBack(); });
  // Leaving the packages page forces packages on and traffic off. The time tariff page follows
  // only when the packages page asks for it; otherwise the way goes straight to the telephone
  // menu.
  connect(packages_, &TPackagesPage::nextClicked, this, [this] {
    method_->setPackagesOn(true);
    method_->setTrafficOn(false);
    if (packages_->timeTariffFollows())
      goNext(kTariffBook, "monthNormal");
    else
      goNext(kPhoneBook, "menu");
  });

  connect(special_, &TSpecialPackagePage::backClicked, this, [this] { goBack(); });
  connect(special_, &TSpecialPackagePage::nextClicked, this, [this] { goNext(kTariffBook, "monthNormal"); });

  connect(cap_, &TCapPage::backClicked, this, [this] { goBack(); });
  connect(cap_, &TCapPage::nextClicked, this, [this] { goNext(kPhoneBook, "menu"); });

  // The discount and over-time pages are side pages. showSide does not push them onto the history,
  // so their back buttons return with showSide to "monthNormal" rather than with goBack.
  connect(net_, &TNetChargePage::ratioClicked, this, [this] { showSide(kTariffBook, "normal_ratio"); });
  connect(net_, &TNetChargePage::overClicked, this, [this] { showSide(kTariffBook, "normal_over"); });
  connect(net_, &TNetChargePage::holidayClicked, this, [this] { goNext(kPhoneBook, "holiday"); });
  connect(net_, &TNetChargePage::backClicked, this, [this] { goBack(); });
  connect(net_, &TNetChargePage::nextClicked, this, [this] { goNext(kPhoneBook, "menu"); });
  // Each price typed on the net page refreshes the discounted price shown. The price callback lets
  // the discount page read the current price whenever it needs it.
  connect(net_, &TNetChargePage::priceTyped, netDiscount_, &TDiscountPage::showDiscounted);
  netDiscount_->price = [this] { return net_->price(); };
  connect(netDiscount_, &TDiscountPage::backClicked, this, [this] { showSide(kTariffBook, "monthNormal"); });
  connect(netOver_, &TNetOverPage::backClicked, this, [this] { showSide(kTariffBook, "monthNormal"); });

  connect(flux_, &TFluxPage::backClicked, this, [this] { goBack(); });
  connect(flux_, &TFluxPage::nextClicked, this, [this] { goNext(kTariffBook, "finish"); });

  connect(finish_, &TTariffFinishPage::backClicked, this, [this] { goBack(); });
  connect(finish_, &TTariffFinishPage::saveClicked, this, [this] { SaveAccountPages(connectionName()); });
  // The chart pulls its data through this callback each time it updates. The data is collected
  // from every page's current controls, including the telephone pages, and is never cached.
  finish_->chart()->source = [this] {
    TariffChartData d;
    method_->fillChart(d);
    phone_->fillChart(d);
    quota_->fillChart(d);
    phoneMenu_->fillChart(d);
    d.phoneWindows = phoneDiscount_->hasWindows();
    net_->fillChart(d);
    netOver_->fillChart(d);
    cap_->fillChart(d);
    d.netWindows = netDiscount_->hasWindows();
    // The dial-time windows belong to the plan pages, when they are built.
    const auto* plan = form_.hostWindow()->findChild<QCheckBox*>("chkTimeLimitedPlan");
    d.timeLimitedPlan = plan != nullptr && plan->isChecked();
    return d;
  };

  // The switches of the tariff's kind.
  connect(method_, &TTariffMethodPage::packagesToggled, this, [this] { chkMonthClick(); });
  connect(cap_, &TCapPage::capToggled, this, [this] { chkBigMonthClick(); });
  connect(method_, &TTariffMethodPage::nightToggled, this, [this] { chkNightClick(); });
  connect(method_, &TTariffMethodPage::trafficToggled, this, [this] { chkFluxClick(); });
}

// Sets the kind switches from the chosen method, then picks the next page. For example,
// Method::Cap turns cap on, night and packages off, and leads to "monthlimited". Method::Packages
// turns packages on and cap off, and leads to "monthbag".
void TTariffPages::balanceNext() {
  QString target;
  const TTariffMethodPage::Method method = method_->method();
  cap_->setCapOn(method == TTariffMethodPage::Method::Cap);
  method_->setNightOn(false);
  method_->setPackagesOn(method == TTariffMethodPage::Method::Packages);
  switch (method) {
    case TTariffMethodPage::Method::Packages:
      target = "monthbag";
      break;
    case TTariffMethodPage::Method::Cap:
      target = "monthlimited";
      break;
    case TTariffMethodPage::Method::Traffic:
      target = "flux_standard";
      break;
    case TTariffMethodPage::Method::Time:
      target = "monthNormal";
      break;
  }
  // The finish page's settlement line. With automatic settlement and shownDay 15, the day text's
  // %1 becomes 15; otherwise the manual-settlement text is shown.
  finish_->showSettlement(balance_->automatic() ? word(form_, tariffwords::AutoSettleDay).arg(balance_->shownDay())
                                                : word(form_, tariffwords::ManualSettle));
  goNext(kTariffBook, target);
}

// Long: the telephone wizard's pages in the order they are shown, then the way through them.
void TTariffPages::buildTelephoneWizard() {
  // Builds the telephone wizard's pages in the same way. Its two side pages, "phone_ratio" and
  // "freePhoneNumber", are reached only through showSide.
  kit::TNotebook* book = form_.container(kPhoneBook);
  phoneMenu_ = placePage(new TPhoneMenuPage(book->page("menu")));
  phone_ = placePage(new TPhoneChargePage(form_, book->page("a")));
  quota_ = placePage(new TPhoneQuotaPage(book->page("b")));
  phoneDiscount_ =
      placePage(new TDiscountPage(form_, book->page("phone_ratio"), "lblPhoneRatioTitle",
                                  {"mePrt0", "mePrt1", "mePrate", "mePrYuan", kit::kMask3d3, "lvAgioPhnTime",
                                   "btnPhoneAgioAdd", "btnPhoneAgioDelete", "btnPhoneRatioBack"}));
  freeNumbers_ = placePage(new TFreeNumbersPage(book->page("freePhoneNumber")));
  holidays_ = placePage(new THolidayPage(form_, book->page("holiday")));
  // Appended after the tariff pages, so control() searches the telephone wizard last.
  pages_.insert(pages_.end(), {phoneMenu_, phone_, quota_, phoneDiscount_, freeNumbers_, holidays_});

  connect(phoneMenu_, &TPhoneMenuPage::freeNumbersClicked, this, [this] { showSide(kPhoneBook, "freePhoneNumber"); });
  connect(phoneMenu_, &TPhoneMenuPage::backClicked, this, [this] { goBack(); });
  // Choosing free skips every telephone charge page and goes straight to the finish page. Choosing
  // fixed leads to page "b" (the quota page); anything else leads to page "a" (the charge page).
  connect(phoneMenu_, &TPhoneMenuPage::nextClicked, this, [this] {
    if (phoneMenu_->freeChosen())
      goNext(kTariffBook, "finish");
    else
      goNext(kPhoneBook, phoneMenu_->fixedChosen() ? "b" : "a");
  });
  connect(phone_, &TPhoneChargePage::ratioClicked, this, [this] { showSide(kPhoneBook, "phone_ratio"); });
  connect(phone_, &TPhoneChargePage::holidayClicked, this, [this] { goNext(kPhoneBook, "holiday"); });
  connect(phone_, &TPhoneChargePage::backClicked, this, [this] { goBack(); });
  connect(phone_, &TPhoneChargePage::nextClicked, this, [this] { goNext(kTariffBook, "finish"); });
  connect(phone_, &TPhoneChargePage::priceTyped, phoneDiscount_, &TDiscountPage::showDiscounted);
  connect(quota_, &TPhoneQuotaPage::backClicked, this, [this] { goBack(); });
  connect(quota_, &TPhoneQuotaPage::nextClicked, this, [this] { goNext(kTariffBook, "finish"); });
  phoneDiscount_->price = [this] { return phone_->price(); };
  // The telephone discount side page always returns to the charge page "a" without touching the
  // history.
  connect(phoneDiscount_, &TDiscountPage::backClicked, this, [this] { showSide(kPhoneBook, "a"); });
  connect(freeNumbers_, &TFreeNumbersPage::backClicked, this, [this] { showSide(kPhoneBook, "menu"); });
  connect(holidays_, &THolidayPage::backClicked, this, [this] { goBack(); });
}

// ------------------------------------------------------------------ the way through
void TTariffPages::goNext(const QString& bookName, const QString& page) {
  // The history remembers the wizard page being left.
  const QString from = form_.activePage("nbkNetWork") == "3" ? kPhoneBook : kTariffBook;
  // The push happens before switching, so goBack later returns to the wizard page shown at this
  // moment.
  form_.PushPage(from);
  if (bookName == kPhoneBook)
    form_.showNetworkStep(3);
  else
    form_.showNetworkStep(2);
  form_.container(bookName)->setActivePage(page);
  // The chart is redrawn on arriving at the finish page, so it shows the choices made on the way
  // through the wizards.
  if (page == "finish") finish_->chart()->update();
}

// Only goNext pushes onto the history, so Back never lands on a side page.
void TTariffPages::goBack() { form_.PopPage(); }

// A page beside the one shown (its discounts, its over-time price), left
// without the history.
void TTariffPages::showSide(const QString& book, const QString& page) { form_.container(book)->setActivePage(page); }

// ------------------------------------------------------------------ rules
void TTariffPages::chkMonthClick() {
  // Turning packages on turns cap and night off. Turning packages off turns nothing else on. In
  // both cases the package fields are enabled exactly while packages is on.
  if (method_->packagesOn()) {
    cap_->setCapOn(false);
    method_->setNightOn(false);
  }
  packages_->setPackageFieldsEnabled(method_->packagesOn());
}

// Turning cap on turns night and packages off. When cap ends up off, the month and night rules run
// again, so their fields are enabled or disabled to match their own switches.
void TTariffPages::chkBigMonthClick() {
  if (cap_->capOn()) {
    method_->setNightOn(false);
    method_->setPackagesOn(false);
  }
  cap_->enableAmount();
  if (!cap_->capOn()) {
    chkMonthClick();
    chkNightClick();
  }
}

// Turning night on turns cap and packages off. The special package fields are enabled only while
// night is on.
void TTariffPages::chkNightClick() {
  if (method_->nightOn()) {
    cap_->setCapOn(false);
    method_->setPackagesOn(false);
  }
  special_->setFieldsEnabled(method_->nightOn());
}

// Turning traffic on forces the telephone menu to free and marks the net charge free. Turning it
// off leaves both as they are.
void TTariffPages::chkFluxClick() {
  if (!method_->trafficOn()) return;
  phoneMenu_->chooseFree();
  net_->setFree(true);
}

// A package that includes the telephone cannot have a free telephone charge, so a free menu choice
// is moved to ordinary.
void TTariffPages::chkPhoneMonthClick() {
  if (packages_->phoneIncluded() && phoneMenu_->freeChosen()) phoneMenu_->chooseOrdinary();
}

void TTariffPages::chkCanPhoneClick() { balance_->chkCanPhoneClick(); }

void TTariffPages::chkPLimitedClick() { quota_->chkPLimitedClick(); }

// Manual settlement of the selected connection's account, carried out only after a Yes answer.
// With no ask callback set, the answer is taken as No and nothing is settled.
void TTariffPages::SpeedButton15Click() {
  const QString text = form_.Tip(16) + connectionName() + form_.Tip(17);
  const QString caption = word(form_, tariffwords::SettleCaption);
  const bool yes = ask ? ask(text, caption) : false;
  if (!yes) return;
  const core::TAccountCredentials c =
      core::GetAccountCredentials(s(connectionName()), form_.accounts().enterNet, form_.accounts().localNet);
  const std::string account = core::MakeAccountName(c.userName, c.phoneNumber);
  // Any negative index is raised to 0 by the max below, so the first account name is settled in
  // that case.
  const int index = core::FindAccountIndex(account, form_.accounts().accountNames);
  const std::string dir = recordDir();
  // The account is settled first, then the phone calls with an empty list. Both work on the same
  // directory read once from recordDir.
  core::SettleAccount(dir, form_.accounts().accountNames, std::max(index, 0), true);
  core::SettlePhoneCalls(dir, true, {});
  notice(form_.Word(toolboxwords::SettleDone).arg(connectionName()), caption);
}

// ------------------------------------------------------------------ load / save
// Long: the pages in the order their values were always shown (the rules
// between the switches answer each in that order).
void TTariffPages::LoadAccountPages() {
  // The record is fetched under the account name built from the connection's user name and phone
  // number, not under the connection name itself.
  const core::TAccountCredentials c =
      core::GetAccountCredentials(s(connectionName()), form_.accounts().enterNet, form_.accounts().localNet);
  method_->showCredentials(q(c.userName), q(c.password));
  const std::string account = core::MakeAccountName(c.userName, c.phoneNumber);
  const core::TTariffRecord r = core::LoadTariffRecord(account);

  phone_->loadRecord(r);
  phoneDiscount_->load({r.phoneDiscount, r.phoneDiscountStart, r.phoneDiscountEnd, r.phoneWindows});
  quota_->loadRecord(r);
  phoneMenu_->loadRecord(r);
  // The discounted prices are shown only after the charge pages and discount windows are loaded,
  // so they use the loaded prices.
  phoneDiscount_->showDiscounted();

  net_->loadRecord(r);
  netOver_->loadRecord(r);
  netDiscount_->load({r.netDiscount, r.netDiscountStart, r.netDiscountEnd, r.netWindows});
  special_->loadRecord(r);
  method_->setNightOn(r.nightOn);
  netDiscount_->showDiscounted();
  net_->refreshTimerLabel();

  // The stored settle day is kept, so the next save can hand it to SaveTariffRecord as the
  // previous day.
  loadedDay_ = r.settleDay;
  balance_->loadRecord(r);

  method_->setPackagesOn(r.monthPackageOn);
  packages_->loadRecord(r);
  cap_->loadRecord(r);

  method_->setTrafficOn(r.fluxOn);
  flux_->loadRecord(r);
  freeNumbers_->loadRecord(r);
  holidays_->loadRecord(r);

  // The rules run only after every page is loaded, so exclusions and enabled fields follow the
  // loaded switches. chkBigMonthClick runs last and may rerun the month and night rules.
  chkPLimitedClick();
  chkCanPhoneClick();
  chkMonthClick();
  chkNightClick();
  chkBigMonthClick();
  finish_->chart()->update();
  // The baseline is read back from the controls after the rules have run, not copied from r, so
  // any change the rules made counts as already shown.
  shown_ = recordFromControls();
  shownAccount_ = account;
}

core::TTariffRecord TTariffPages::recordFromControls() const {
  // Starts from a default record. Each page writes its own fields, and the two discount pages are
  // copied field by field from the TDiscount they return.
  core::TTariffRecord r;
  phone_->fillRecord(r);
  const TDiscount phoneDiscount = phoneDiscount_->discount();
  r.phoneDiscount = phoneDiscount.percent;
  r.phoneDiscountStart = phoneDiscount.start;
  r.phoneDiscountEnd = phoneDiscount.end;
  r.phoneWindows = phoneDiscount.windows;
  phoneMenu_->fillRecord(r);
  quota_->fillRecord(r);

  net_->fillRecord(r);
  netOver_->fillRecord(r);
  const TDiscount netDiscount = netDiscount_->discount();
  r.netDiscount = netDiscount.percent;
  r.netDiscountStart = netDiscount.start;
  r.netDiscountEnd = netDiscount.end;
  r.netWindows = netDiscount.windows;
  special_->fillRecord(r);
  method_->fillRecord(r);

  balance_->fillRecord(r);
  packages_->fillRecord(r);
  cap_->fillRecord(r);
  flux_->fillRecord(r);
  holidays_->fillRecord(r);
  freeNumbers_->fillRecord(r);
  return r;
}

void TTariffPages::SaveAccountPages(const QString& connection) {
  const core::TAccountCredentials c =
      core::GetAccountCredentials(s(connection), form_.accounts().enterNet, form_.accounts().localNet);
  const std::string account = core::MakeAccountName(c.userName, c.phoneNumber);
  // A blank account name, or the name "[]", returns silently: nothing is written and no notice
  // appears.
  if (core::Trim(account).empty() || account == "[]") return;
  const core::TTariffRecord r = recordFromControls();
  // Only what was edited since the pages showed this account is written.
  const core::TTariffRecord* before = account == shownAccount_ ? &shown_ : nullptr;
  const core::TSaveStatus status =
      core::SaveTariffRecord(account, c.phoneNumber, r, {loadedDay_, balance_->balanceAllowed()}, before);
  // Updated whether or not the save succeeded, so the next save compares against this settle day.
  loadedDay_ = r.settleDay;
  // The baseline advances only on success, so after a failure the next save still compares against
  // the last state that was known to be stored.
  if (status.ok()) {
    shown_ = r;
    shownAccount_ = account;
  }
  if (!status.ok()) {
    // The failure's description is placed on its own line within the translated "not saved" text.
    notice(form_.Word(toolboxwords::NotSaved).arg("\n" + q(status.describe())), form_.Word(toolboxwords::ErrorCaption));
    return;
  }
  // The notice is Chinese whenever the chosen language file is.
  if (core::ChineseTexts())
    notice(QString::fromUtf8(tariffwords::kSavedChinese), QString::fromUtf8(tariffwords::kSavedCaptionChinese));
  else
    notice(word(form_, tariffwords::Saved), word(form_, tariffwords::SavedCaption));
}

// ------------------------------------------------------------------ models
namespace {

// A field of a tariff model file and the control (by object name) it
// comes from.
struct ModelText {
  // Section and key in the model file, and the object name of the mask edit they map to.
  const char* section;
  const char* key;
  const char* control;
  // Text written into the control on import when the key is absent.
  const char* def;
};
struct ModelFlag {
  const char* section;
  const char* key;
  const char* control;
  // Checkbox state used on import when the key is absent. Export writes the state as "1" or "0".
  bool def;
};

// Export writes each control's text after passing it through norm. Import writes the read text, or
// def, back into the control. Key spellings differ in case between sections and must match exactly
// on both sides.
constexpr ModelText kModelTexts[] = {
    {"netfee", "timecount", "encounter", "003"},
    {"netfee", "standardfee", "meNet", "000.000"},
    {"netfee", "startdiscounttime", "meNrt0", "00:00"},
    {"netfee", "StopDiscountTime", "meNrt1", "00:00"},
    {"netfee", "DiscountPercent", "meNrate", "50"},
    {"netfee", "OverTime", "meNt", "000"},
    {"netfee", "OverTimeFee", "meN1", "00.00"},
    {"netfee", "topmost", "meBigMonth", "0000.00"},
    {"netfee", "limited1", "meMonth", "0000.00"},
    {"netfee", "Fee1", "meHour", "000"},
    {kModelPhoneSection, "TimeCount", "edCounter", "003"},
    {kModelPhoneSection, "StandardFee", "mePhone", "000.000"},
    {kModelPhoneSection, "StartDiscountTime", "mePrt0", "00:00"},
    {kModelPhoneSection, "StopDiscountTime", "mePrt1", "00:00"},
    {kModelPhoneSection, "DiscountPercent", "mePrate", "50"},
    {kModelPhoneSection, "StartDiscountSection", "mePt1", "00"},
    {kModelPhoneSection, "StopDiscountSection", "mePt2", "00"},
    {kModelPhoneSection, "CheckoutDay", "mePedate", "30"},
};
// In this order on import: a switch of the tariff's kind turns the one
// before it off.
constexpr ModelFlag kModelFlags[] = {
    {"netfee", "ChkNetOverTime", "chkNetOver", false},
    {"netfee", "FreeFee", "chkFreeNet", false},
    {"netfee", "Holiday", "chkNholiday", true},
    {"netfee", "Chktopmost", "chkBigMonth", false},
    {"netfee", "ChkRent", "chkMonth", false},
    {kModelPhoneSection, "FreeFee", "chkfreePhone", false},
    {kModelPhoneSection, "Holiday", "chkPholiday", false},
    {kModelPhoneSection, "Checkout", "chkCanPhone", true},
    {kModelPhoneSection, "Together", "chkincld", true},
};

// The section is removed first, so rows deleted on screen leave no stale keys. Rows are written
// under keys "0", "1", ... as "col0,col1,col2"; for example, the row 22:00 | 06:00 | 50 becomes
// key "0" with value "22:00,06:00,50".
void writeModelList(platform::IniFile& ini, const char* section, const QTreeWidget* l) {
  ini.removeSection(section);
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    const auto* it = l->topLevelItem(i);
    ini.write(section, std::to_string(i), s(it->text(0) + "," + it->text(1) + "," + it->text(2)));
  }
}

// Each value is split at its first two commas into start, end and percent.
void readModelList(const platform::IniFile& ini, const char* section, QTreeWidget* l) {
  // The list is cleared, then rows are added in the order ini.entries returns them. Missing parts
  // read as empty: "22:00,06:00" gives an empty percent, and "22:00,06:00,50,x" gives the percent
  // "50,x".
  l->clear();
  for (const auto& [key, value] : ini.entries(section)) {
    const QString text = q(ini.read(section, key));
    const QStringList parts = text.split(',');
    tariffkit::addRow(l, {parts.value(0), parts.value(1), parts.mid(2).join(',')}, false);
  }
}

}  // namespace

// Writes the texts, the flags, the two unit indices and both discount lists into the file at path.
// Returns ini.save(); exportModelClick ignores this result.
bool TTariffPages::ExportTariffModel(const QString& path) const {
  platform::IniFile ini(s(path));
  for (const ModelText& m : kModelTexts) ini.write(m.section, m.key, s(norm(control<kit::TMaskEdit>(m.control))));
  for (const ModelFlag& m : kModelFlags)
    ini.write(m.section, m.key, control<QCheckBox>(m.control)->isChecked() ? "1" : "0");
  // The key is "timekind" in netfee and "timeKind" in the telephone section. Import reads the same
  // spellings, so the two must change together.
  ini.write("netfee", "timekind", std::to_string(unitIndex(control<QComboBox>("cbIhour"))));
  ini.write(kModelPhoneSection, "timeKind", std::to_string(unitIndex(control<QComboBox>("cbPhour"))));
  writeModelList(ini, "NetAgioItems", control<QTreeWidget>("lvAgioNetTime"));
  writeModelList(ini, "PhnAgioItems", control<QTreeWidget>("lvAgioPhnTime"));
  return ini.save();
}

// An unreadable file reads as empty: every field takes the model's default.
void TTariffPages::ImportTariffModel(const QString& path) {
  // Controls are set directly by object name, in table order. The flag order matters, as noted at
  // kModelFlags.
  const platform::IniFile ini(s(path));
  for (const ModelText& m : kModelTexts)
    control<kit::TMaskEdit>(m.control)->setText(q(ini.read(m.section, m.key, m.def)));
  for (const ModelFlag& m : kModelFlags)
    control<QCheckBox>(m.control)->setChecked(ini.readInt(m.section, m.key, m.def ? 1 : 0) != 0);
  // An absent unit index reads as 0.
  setUnit(control<QComboBox>("cbIhour"), ini.readInt("netfee", "timekind", 0));
  setUnit(control<QComboBox>("cbPhour"), ini.readInt(kModelPhoneSection, "timeKind", 0));
  readModelList(ini, "NetAgioItems", control<QTreeWidget>("lvAgioNetTime"));
  readModelList(ini, "PhnAgioItems", control<QTreeWidget>("lvAgioPhnTime"));
  // The settlement checkbox rule and the net timer label depend on the imported values, so they
  // are refreshed after every field is set.
  chkCanPhoneClick();
  net_->refreshTimerLabel();
}

// A blank or cancelled name exports nothing. A name without a suffix gets ".mdl" appended, so
// "home" becomes "home.mdl", while "home.txt" is kept as typed.
void TTariffPages::exportModelClick() {
  const QString dir = q(platform::joinPath(platform::programDir(), kModelDir));
  QDir().mkpath(dir);
  QString name = kit::SaveFileDialog(dir, form_.Tip(18) + "(*.mdl)|*.mdl", QString(), form_.hostWindow());
  if (name.trimmed().isEmpty()) return;
  if (QFileInfo(name).suffix().isEmpty()) name += ".mdl";
  ExportTariffModel(name);
}

// An empty name cancels. The chosen file is read as picked, with no suffix added.
void TTariffPages::importModelClick() {
  const QString dir = q(platform::joinPath(platform::programDir(), kModelDir));
  QDir().mkpath(dir);
  const QString name = kit::OpenFileDialog(dir, form_.Tip(18) + "(*.mdl)|*.mdl", form_.hostWindow());
  if (name.isEmpty()) return;
  ImportTariffModel(name);
}

}  // namespace tarrivo::config
