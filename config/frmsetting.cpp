/*
 * Builds and runs the configuration window: a toolbox of navigation buttons on the left and a main
 * notebook with the pages "about", "network", "telecom" and "system" on the right, holding inner
 * notebooks whose pages are chosen by object name. The constructor runs FormCreate, which builds
 * the bar and the containers, loads the language texts and the account list, then loads each page
 * family's stored settings. It then shows either the full window, when arguments were given, or a
 * reduced window showing only the tariff wizard. The ISP_ and SYS_ helpers first select a
 * top-level page and then inner pages, and PushPage/PopPage keep two parallel stacks of notebook
 * and page. The first close saves every family, merges their save statuses, reports any failure
 * through notify and posts messages to the main form and the mail checker.
 */
#include "config/frmsetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBox>
#include <QVBoxLayout>

#include "config/about/aboutpage.h"
#include "config/backup/backupfile.h"
#include "config/helpers/favpages.h"
#include "config/helpers/filterpages.h"
#include "config/helpers/schedulepages.h"
#include "config/mail/mailpages.h"
#include "config/network/netpages.h"
#include "config/pages/connectionselectors.h"
#include "config/pages/helperpagetexts.h"
#include "config/pages/pagecontainers.h"
#include "config/pages/toolboxtexts.h"
#include "config/plan/planpages.h"
#include "config/plan/planpagetexts.h"
#include "config/system/iplistpage.h"
#include "config/system/systempages.h"
#include "config/tariff/tariffpages.h"
#include "config/tariff/tariffpagetexts.h"
#include "config/telephone/phonepages.h"
#include "core/settings/autostart.h"
#include "core/settings/settings.h"
#include "core/settings/systemoptions.h"
#include "core/settings/winreg.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "kit/dialogs.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "kit/qtext.h"
#include "kit/userguide.h"
#include "kit/winmsg.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::config {

namespace {

using kit::q;

}  // namespace

TFrmSetting::TFrmSetting(SettingSources sources, QWidget* parent)
    : kit::TCustForm(bsSingle, parent), sources_(std::move(sources)) {
  setObjectName("FrmSetting");
  // The window is not deleted when closed, so the object, its pages and the accessors stay usable
  // after FormClose has run.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The default notice is a confirmation dialog. Since FormCreate runs inside this constructor,
  // notices raised while loading always use this default, even if the owner replaces notify
  // afterwards.
  notify = [this](const QString& text, const QString& caption) { kit::ShowConfirmation(text, caption, this); };
  FormCreate(sources_.arguments);
  // The window class is registered only once the window is fully built and loaded.
  registerWindowClass(kit::kClassSetting);
}

TFrmSetting::~TFrmSetting() = default;

// An index outside 0..kTipCount-1 returns a reference to a static empty string, so the reference
// stays valid. For example, Tip(-1) and Tip(78) both give an empty text.
const QString& TFrmSetting::Tip(int index) const {
  static const QString none;
  return index >= 0 && index < kTipCount ? tips_[static_cast<std::size_t>(index)] : none;
}

// Looks the word up in the toolbox tip section of the language loaded by LoadLanguageTips.
QString TFrmSetting::Word(const kit::WordText& word) const {
  return kit::LanguageWord(language_, kToolboxTipSection, word);
}

void TFrmSetting::notice(const QString& text, const QString& caption) {
  // An empty notify drops the notice.
  if (notify) notify(text, caption);
}

QString TFrmSetting::accountPageConnection() const { return planPages_->connectionName(); }
void TFrmSetting::accountEntryEdited() {
  // The tariff menu shows the entry's user and password too.
  tariffPages_->LoadAccountPages();
  planPages_->ShowCredentials();
}

// Steps 1 to 3 map one to one. Any other value, such as 0, 5 or -1, opens step 4.
void TFrmSetting::showNetworkStep(int step) {
  switch (step) {
    case 1:
      ISP_Step1();
      break;
    case 2:
      ISP_Step2();
      break;
    case 3:
      ISP_Step3();
      break;
    default:
      ISP_Step4();
      break;
  }
}

// Fills all 78 tips: indexes 0..70 come from the "Tips_ToolBox" section (71 texts), and indexes
// 71..77 come from TipsMain(1..7). 70 + 7 = 77 is the last index of the kTipCount array.
void TFrmSetting::LoadLanguageTips() {
  language_.LoadCurrent("Chinese");
  for (int i = 0; i <= 70; ++i) tips_[static_cast<std::size_t>(i)] = q(language_.Text("Tips_ToolBox", i));
  for (int i = 1; i <= 7; ++i) tips_[static_cast<std::size_t>(70 + i)] = q(language_.TipsMain(i));
  kit::ApplyLanguageFont(this, language_);
  kit::InstallQtTranslations();
}

// Matching ignores case. The main notebook's own name is checked first, then every descendant
// notebook, and the result is null when nothing matches. The ISP_/SYS_ helpers dereference the
// result directly, so the names they pass must be notebooks built in buildContainers.
kit::TNotebook* TFrmSetting::container(const QString& name) const {
  if (name.compare(main_->objectName(), Qt::CaseInsensitive) == 0) return main_;
  for (auto* b : main_->findChildren<kit::TNotebook*>())
    if (b->objectName().compare(name, Qt::CaseInsensitive) == 0) return b;
  return nullptr;
}

void TFrmSetting::showContainer(const QString& name) { main_->setActivePage(name); }
QString TFrmSetting::activeContainer() const { return main_->ActivePage(); }
// An unknown notebook name gives an empty page name.
QString TFrmSetting::activePage(const QString& notebook) const {
  const auto* b = container(notebook);
  return b != nullptr ? b->ActivePage() : QString();
}

void TFrmSetting::ISP_Step1() {
  showContainer("network");
  container("nbkNetWork")->setActivePage("1");
}
void TFrmSetting::ISP_Step2() {
  showContainer("network");
  container("nbkNetWork")->setActivePage("2");
  // Entering the tariff wizard always resets it to its menu page.
  container("nbk_isp_step2")->setActivePage("menu");
}
void TFrmSetting::ISP_Step3() {
  showContainer("network");
  container("nbkNetWork")->setActivePage("3");
}
void TFrmSetting::ISP_Step4() {
  showContainer("network");
  container("nbkNetWork")->setActivePage("4");
}
void TFrmSetting::SYS_Step2(const QString& page) {
  showContainer("system");
  container("nbksystem")->setActivePage("2");
  // An empty page leaves nbk_sys_step2 on whatever page it showed last.
  if (!page.isEmpty()) container("nbk_sys_step2")->setActivePage(page);
}
void TFrmSetting::SYS_Step3() {
  showContainer("system");
  container("nbksystem")->setActivePage("3");
}

// Straight to the plan page of the item (-1: the plan menu). The pages keep
// their edits across the items until they are saved or cancelled.
void TFrmSetting::OpenPlanMenu(int onlyItem) {
  ISP_Step4();
  container("nbk_isp_step4")->setActivePage("menu");
  // planPages_ is created last in buildContainers. A call made before that only shows the menu.
  if (planPages_ != nullptr) planPages_->OpenItem(onlyItem);
}

// The page is recorded as the notebook currently shows it, or empty if the notebook is unknown.
void TFrmSetting::PushPage(const QString& notebookName) {
  historyBooks_.push_back(notebookName);
  historyPages_.push_back(activePage(notebookName));
}

// Both stacks are always pushed and popped together. Only entries for nbk_isp_step2 and
// nbk_isp_step3 change the view; any other entry is dropped silently.
void TFrmSetting::PopPage() {
  if (historyBooks_.empty()) return;
  const QString book = historyBooks_.back();
  const QString page = historyPages_.back();
  historyBooks_.pop_back();
  historyPages_.pop_back();
  if (book.compare("nbk_isp_step2", Qt::CaseInsensitive) == 0) {
    ISP_Step2();
  } else if (book.compare("nbk_isp_step3", Qt::CaseInsensitive) == 0) {
    ISP_Step3();
  } else {
    return;
  }
  // This runs after ISP_Step2, which reset the wizard to "menu", so the saved page wins. For
  // example, pushing while nbk_isp_step2 shows "balance" and then popping shows "menu" briefly,
  // then "balance".
  container(book)->setActivePage(page);
}

// Built from a table: each of the five headers becomes a panel in the toolbox, with one button per
// entry. Panels and buttons get only object names here, and the panel titles are left empty.
void TFrmSetting::buildNavigationBar() {
  navBar_ = new QToolBox(Client());
  navBar_->setObjectName("OutlookBar");
  struct Button {
    const char* name;
    std::function<void()> go;
  };
  struct Header {
    const char* name;
    std::vector<Button> buttons;
  };
  // OpenPlanMenu takes the item numbers out of button order (limits 0, redial 1, sounds 2, windows
  // 3, account 4). Each SYS_Step2 argument names a page of nbk_sys_step2 as built in
  // buildSystemContainer: "0" display, "1" startup, "2" dial schedule, "3" programs, "4" hot keys,
  // "5" favourites, "6" web filter, "7" optimisation, "8" LAN.
  const std::vector<Header> headers = {
      {"navAbout", {{"navIntro", [this] { showContainer("about"); }}, {"navHelp", [] { kit::OpenUserGuide(); }}}},
      {"navFee",
       {{"navTariff", [this] { ISP_Step2(); }},
        {"navLimits", [this] { OpenPlanMenu(0); }},
        {"navRedial", [this] { OpenPlanMenu(1); }},
        {"navWindows", [this] { OpenPlanMenu(3); }},
        {"navSounds", [this] { OpenPlanMenu(2); }},
        {"navAccount", [this] { OpenPlanMenu(4); }}}},
      {"navNet",
       {{"navAutoDial", [this] { SYS_Step2("2"); }},
        {"navPrograms", [this] { SYS_Step2("3"); }},
        {"navHotKeys", [this] { SYS_Step2("4"); }}}},
      {"navSystem",
       {{"navLanguage", [this] { SYS_Step2("0"); }},
        {"navStartup", [this] { SYS_Step2("1"); }},
        {"navTiming",
         [this] {
           // The timing menu sits on page "5" of the network notebook, not in the system
           // container, so no SYS_ helper is used.
           showContainer("network");
           container("nbkNetWork")->setActivePage("5");
           container("nbk_sys_step1")->setActivePage("menu");
         }},
        {"navLan", [this] { SYS_Step2("8"); }}}},
      {"navHelpers",
       {{"navMail", [this] { SYS_Step3(); }},
        {"navFavourites", [this] { SYS_Step2("5"); }},
        {"navFilter",
         [this] {
           SYS_Step2("6");
           // findChild returns null when no strip has that name, and then the click only changes
           // the page.
           if (auto* strip = findChild<kit::TTabStrip*>("FlatTabControl3")) strip->showTab(0);  // "title"
         }},
        {"navOptimise",
         [this] {
           SYS_Step2("7");
           container("nbk_NetOpti")->setActivePage("auto");
         }}}},
  };
  for (const auto& h : headers) {
    auto* panel = new QWidget(navBar_);
    panel->setObjectName(h.name);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(4, 4, 4, 4);
    for (const auto& b : h.buttons) {
      auto* btn = new QPushButton(panel);
      btn->setObjectName(b.name);
      btn->setMinimumHeight(34);
      // With the window as context, the connection ends when the window is destroyed.
      connect(btn, &QPushButton::clicked, this, b.go);
      col->addWidget(btn);
    }
    // The stretch keeps the buttons packed at the top of each panel.
    col->addStretch();
    navBar_->addItem(panel, QString());
  }
}

void TFrmSetting::buildNetworkContainer(QWidget* page) {
  new QVBoxLayout(page);
  // The network notebook has the wizard steps "1" to "4", plus "5" for the timing pages.
  auto* nbkNetWork = addNotebook(page, "nbkNetWork", {"1", "2", "3", "4", "5"});

  // "1": account properties, two tabs.
  addTabbedNotebook(nbkNetWork->page("1"), "FlatTabControl2", "nbk_isp_step1", {"0", "1"}, false);
  // "2": tariff wizard.
  new QVBoxLayout(nbkNetWork->page("2"));
  addNotebook(nbkNetWork->page("2"), "nbk_isp_step2",
              {"menu", "balance", "monthNormal", "monthlimited", "monthbag", "bag_normal", "bag_special", "finish",
               "normal_ratio", "normal_over", "flux_standard"});
  // "3": telephone charge wizard.
  new QVBoxLayout(nbkNetWork->page("3"));
  addNotebook(nbkNetWork->page("3"), "nbk_isp_step3", {"menu", "a", "b", "phone_ratio", "holiday", "freePhoneNumber"});
  // "4": plan pages, their menu first.
  new QVBoxLayout(nbkNetWork->page("4"));
  // The "menu" page here is the page OpenPlanMenu selects before opening an item.
  addNotebook(nbkNetWork->page("4"), "nbk_isp_step4", {"menu", "0", "1", "2", "3"});
  // "5": timing correction and monitoring without the program.
  {
    QWidget* p = nbkNetWork->page("5");
    new QVBoxLayout(p);
    kit::TNotebook* book = addNotebook(p, "nbk_sys_step1", {"menu", "0", "1"});
    placePage(new TTimingMenuPage(*book, book->page("menu")));
    auto* correction = placePage(new TTimingCorrectionPage(*book, book->page("0")));
    auto* notRunning = placePage(new TNotRunningPage(*this, *book, book->page("1")));
    // systemPages_ already exists because buildContainers creates it before calling this builder.
    systemPages_->useTimingPages(*correction, *notRunning);
  }
}

void TFrmSetting::buildTelecomContainer(QWidget* page) {
  new QVBoxLayout(page);
  auto* nbkTelecom = addNotebook(page, "nbkTelecom", {"1"});
  QWidget* p = nbkTelecom->page("1");
  addTabbedNotebook(p, "FlatTabControl11", "nbk_phn_step2", {"0", "1"}, false);
  auto* back = new QPushButton(p);
  back->setObjectName("btnTelecomBack");
  // Returns to the page shown when the program is not running, which is page "1" of nbk_sys_step1.
  connect(back, &QPushButton::clicked, this, [this] {
    showContainer("network");
    container("nbkNetWork")->setActivePage("5");
    container("nbk_sys_step1")->setActivePage("1");
  });
  p->layout()->addWidget(back);
}

void TFrmSetting::buildSystemContainer(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* nbksystem = addNotebook(page, "nbksystem", {"2", "3"});
  auto* row = new QHBoxLayout;
  for (const char* name : {"sbtn2", "sbtn3"}) {
    auto* b = new QPushButton(page);
    b->setObjectName(name);
    // Comparing through string_view compares the text, not the pointers.
    const bool exporting = name == std::string_view("sbtn2");
    connect(b, &QPushButton::clicked, this,
            [this, exporting] { exporting ? backup_->ExportChosenFile() : backup_->ImportChosenFile(); });
    row->addWidget(b);
  }
  row->addStretch();
  col->addLayout(row);

  QWidget* p2 = nbksystem->page("2");
  new QVBoxLayout(p2);
  auto* step2 = addNotebook(p2, "nbk_sys_step2", {"0", "1", "2", "3", "4", "5", "6", "7", "8"});
  auto* display = placePage(new TDisplayPage(*this, step2->page("0")));
  auto* startup = placePage(new TStartupPage(step2->page("1")));
  auto* schedule = placePage(new TDialSchedulePage(*this, step2->page("2")));
  auto* programs = placePage(new TProgramsPage(*this, step2->page("3")));
  schedulePages_ = new TSchedulePages(*schedule, *programs, this);
  auto* hotKeys = placePage(new THotKeyPage(step2->page("4")));
  // Captures this rather than the current notify, so a notify set later still reaches these pages.
  auto pageNotify = [this](const QString& text, const QString& caption) { notify(text, caption); };
  favourites_ = placePage(new TFavouritesPage(language_, pageNotify, step2->page("5")));
  webFilter_ = placePage(new TWebFilterPage(step2->page("6")));
  netOptimise_ = placePage(new TNetOptimisePage(language_, pageNotify, step2->page("7")));
  auto* lan = placePage(new TLanPage(*this, step2->page("8")));
  systemPages_->useOptionPages(*display, *startup, *hotKeys, *lan);

  auto* step3 =
      addTabbedNotebook(nbksystem->page("3"), "FlatTabControl7", "nbk_sys_step3", {"0", "1", "2", "3"}, false);
  auto* mailboxes = placePage(new TMailboxesPage(*this, step3->page("0")));
  auto* mailOptions = placePage(new TMailOptionsPage(*this, step3->page("1")));
  auto* mailFilters = placePage(new TMailFiltersPage(*this, step3->page("2")));
  mailPages_ = new TMailPages(*mailboxes, *mailOptions, *mailFilters, this);
  ipList_ = placePage(new TIPListPage(*this, step3->page("3")));
}

// systemPages_ must exist before the network and system builders, because both hand it pages.
// planPages_ comes last, after every notebook has been built.
void TFrmSetting::buildContainers() {
  pages_ = new QWidget(Client());
  pages_->setObjectName("pages");
  new QVBoxLayout(pages_);
  pages_->layout()->setContentsMargins(6, 6, 6, 6);
  main_ = new kit::TNotebook({"about", "network", "telecom", "system"}, pages_);
  main_->setObjectName("nbkMain");
  pages_->layout()->addWidget(main_);
  systemPages_ = new TSystemPages(*this);
  about_ = placePage(new TAboutPage(*this, main_->page("about")));
  buildNetworkContainer(main_->page("network"));
  buildTelecomContainer(main_->page("telecom"));
  buildSystemContainer(main_->page("system"));
  planPages_ = new TPlanPages(*this);
}

void TFrmSetting::FormCreate(const QStringList& args) {
  // 1-3. Program directory (platform), history, about page.
  const int clientWidth = 640;
  const int clientHeight = 470;
  // The client area is 764 × 470: 124 for the navigation bar plus 640 for the pages.
  setClientSize(clientWidth + kNavBarWidth, clientHeight);
  buildNavigationBar();
  buildContainers();
  // The bar covers x 0..123, and the pages start at x 124.
  navBar_->setGeometry(0, 0, kNavBarWidth, clientHeight);
  pages_->setGeometry(kNavBarWidth, 0, clientWidth, clientHeight);
  showContainer("about");
  // 4. Language.
  LoadLanguageTips();
  applyTexts();
  // Help: the user guide from the button under the about header, and F1
  // anywhere in the window (also in the reduced window without the bar).
  findChild<QPushButton*>("navHelp")->setText(kit::HelpCaption(language_));
  kit::AddHelpAction(this, language_);
  // 5-7. Accounts and the client-mode indication.
  accounts_ = sources_.accounts ? sources_.accounts() : connection::BuildMachineAccountList();
  // Client mode is on exactly when the listing reports a local network.
  clientMode_ = accounts_.localNet.present;
  systemPages_->ShowLanRole(clientMode_);
  // 9. Caption.
  kit::ApplyProgramTitle(this, language_, core::ProgramTitle::kToolbox, platform::ownVersionText());
  // 10. About text.
  about_->LoadAboutText();
  tariffPages_ = new TTariffPages(*this);
  // The telephone pages come after the tariff pages (the keyboard focus
  // moves through the pages in the order they were built).
  kit::TNotebook* telephone = container("nbk_phn_step2");
  auto* local = placePage(new TLocalCallPage(telephone->page("0")));
  auto* longDistance = placePage(new TLongDistancePage(telephone->page("1")));
  phonePages_ = new TPhoneTariffPages(*local, *longDistance, this);
  // All four families must exist at this point: the schedule and mail pages come from
  // buildSystemContainer, and the telephone pages from just above.
  backup_ = new TBackupFile(*this, {*systemPages_, *schedulePages_, *phonePages_, *mailPages_}, this);
  // The telephone page texts are applied here rather than in applyTexts, because those pages did
  // not exist when applyTexts ran.
  kit::ApplyLanguageTexts(this, language_, kToolboxTextSection, PhonePageTexts());
  // 11-12. Selectors and the preselected connection.
  FillConnectionSelectors(*this, args.size() == 2 ? args[1] : QString());
  tariffPages_->LoadAccountPages();
  phonePages_->LoadTelephoneTariffs();
  // 13-14. Start with the system, the system pages, the IP list.
  systemPages_->LoadSystemPages();
  webFilter_->LoadWebFilter();
  schedulePages_->LoadSchedulePages();
  mailPages_->LoadMailPages();
  planPages_->LoadPlanPages();
  ipList_->LoadIPList();
  netOptimise_->LoadNetOptimisation();
  // 15. First tab of each strip.
  for (auto* s : pages_->findChildren<kit::TTabStrip*>()) s->showTab(0);
  // 16. Full window with arguments; else only the tariff wizard.
  if (!args.isEmpty()) {
    showContainer("about");
  } else {
    // With no arguments the bar is hidden, the pages move to the origin and the client area
    // shrinks back to 640 × 470.
    reduced_ = true;
    ISP_Step2();
    navBar_->hide();
    pages_->move(0, 0);
    setClientSize(clientWidth, clientHeight);
  }
  kit::CenterWindow(this, nullptr);
}

// Applies the toolbox texts, then the plan page texts, then the helper page texts, all from the
// same language section.
void TFrmSetting::applyTexts() {
  kit::ApplyLanguageTexts(this, language_, kToolboxTextSection, kToolboxTexts);
  kit::ApplyLanguageTexts(this, language_, kToolboxTextSection, kPlanPageTexts);
  for (auto texts : {NetOptimisePageTexts(), FavouritePageTexts(), WebFilterPageTexts()})
    kit::ApplyLanguageTexts(this, language_, kToolboxTextSection, texts);
}

// Passes every message to the base form unchanged.
void TFrmSetting::WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  kit::TCustForm::WndProc(msg, wParam, lParam);
}

// Saves page by page in a fixed order, then tells the monitor and the mail checker.
void TFrmSetting::FormClose() {
  // The status starts from the mail save, and each later save is merged into it. The order of the
  // calls is the order in which the settings are written.
  core::TSaveStatus status = mailPages_->SaveMailPages();
  ipList_->SaveIPList();
  status.merge(systemPages_->SaveSystemPages());
  // The telephone tariffs are written in one change; a failure names their keys.
  if (!phonePages_->SaveOnClose())
    for (const core::settings::SettingKey* key :
         {&core::settings::local::key, &core::settings::domestic::key, &core::settings::international::key})
      status.note(core::kListNotWritten, core::RegKey(), *key, {});
  status.merge(webFilter_->SaveWebFilter());
  status.merge(schedulePages_->SaveSchedulePages());
  status.merge(core::SaveWindowPosition(core::kToolboxPosition, x(), y()));
  // Nothing is shown when every save succeeded or when notify is empty. The description is placed
  // on a new line inside the NotSaved text.
  if (!status.ok() && notify)
    notify(Word(toolboxwords::NotSaved).arg("\n" + QString::fromStdString(status.describe())),
           Word(toolboxwords::ErrorCaption));
  // Both messages are posted whether or not the saves succeeded.
  kit::PostMessageA(kit::kClassMainForm, kit::WM_SETTINGSSAVED, 0, 0);
  kit::PostMessageA(kit::kClassCheckMail, kit::WM_MAIL_SETTINGSCHANGED, 0, 0);
  // Clearing the wizard history means a window shown again starts with no back steps.
  historyBooks_.clear();
  historyPages_.clear();
}

void TFrmSetting::closeEvent(QCloseEvent* e) {
  // closing_ is never reset. Since the window is not deleted on close, a second close reaches the
  // base handler but does not save again.
  if (!closing_) {
    closing_ = true;
    FormClose();
  }
  kit::TCustForm::closeEvent(e);
}

}  // namespace tarrivo::config
