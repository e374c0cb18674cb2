// What the configuration window saves, read back through the monitor's and
// the engine's own loaders: the display style and the report folder after
// a window opened and closed without edits, a LAN client's plan, the account
// buttons, manual settlement, the sounds of a never-saved account, the
// telephone tariffs through the backup file, and weekday names written under
// another language.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolBox>
#include <QTreeWidget>

#include <memory>
#include <sstream>

#include "config/backup/backupfile.h"
#include "config/frmsetting.h"
#include "config/plan/planpages.h"
#include "config/tariff/tariffpages.h"
#include "config/telephone/phonepages.h"
#include "core/accounts/account.h"
#include "core/accounts/planstore.h"
#include "core/formats/backupfile.h"
#include "core/history/historyreport.h"
#include "core/pricing/phonefee.h"
#include "core/settings/settings.h"
#include "core/settings/weekdays.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "monitor/display/displayoptions.h"
#include "platform/paths.h"
#include "platform/ras.h"
#include "tests/monitor/dial_fixture.h"

namespace tarrivo::config {
namespace {

namespace settings = core::settings;
using monitor::testing::kDialAccount;

// Adds one settings window at a time to the dial fixture's meter, dialer, ras and env. The window
// is held in form_ and its notices in notices_, with helpers that find and drive its controls by
// object name.
class RoundTrip : public monitor::testing::DialTest {
 protected:
  void TearDown() override {
    // The form goes first, while the dial fixture still exists. The phonebook hooks are cleared so
    // that no lambda capturing a finished test's locals stays installed.
    form_.reset();
    platform::setPhonebookEntryDialogs(nullptr, nullptr);
    DialTest::TearDown();
  }
  // Account keys are listed in the same order as the connections: "Other" goes with "bob[200]" and
  // "Sim" with kDialAccount.
  static connection::TAccountListing phoneBook() {
    connection::TAccountListing l;
    l.connectionNames = {"Other", "Sim"};
    l.accountNames = {"bob[200]", kDialAccount};
    return l;
  }
  TFrmSetting& openToolbox(const QStringList& args = {"a"}, connection::TAccountListing l = phoneBook()) {
    // Any earlier form is replaced. The listing is copied into the lambda, so the source stays
    // valid as long as the form does. Notices are collected as "caption:text" instead of being
    // shown.
    form_ = std::make_unique<TFrmSetting>(SettingSources{args, [l] { return l; }});
    form_->notify = [this](const QString& text, const QString& caption) { notices_ << caption + ":" + text; };
    return *form_;
  }
  template <typename T>
  T* child(const char* name) const {
    // Searches the whole form by object name. A missing name records a failure that names it and
    // returns null.
    T* w = form_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) { child<QAbstractButton>(name)->click(); }
  void type(const char* name, const QString& text) { child<QLineEdit>(name)->setText(text); }
  // Every navigation button and every page of every notebook shown once,
  // nothing typed; then the window is closed as the user closes it.
  void walkAndClose() {
    // Clicking every navigation button and then every notebook page reaches each page once.
    // close() runs the window's own close handling before the form is destroyed.
    for (QAbstractButton* b : form_->navigationBar()->findChildren<QAbstractButton*>()) b->click();
    for (kit::TNotebook* book : form_->findChildren<kit::TNotebook*>())
      for (const QString& page : book->Pages()) book->setActivePage(page);
    form_->close();
    form_.reset();
  }
  // What `tarrivo settings` prints: every catalogued value with what the
  // store holds.
  static std::string listing() {
    std::ostringstream out;
    // One tab-separated line per catalogued value: key, name, type, default and current. The two
    // account keys match phoneBook.
    for (const settings::SettingRow& r : settings::ListSettings({"bob[200]", kDialAccount}))
      out << r.key << '\t' << r.name << '\t' << r.type << '\t' << r.def << '\t' << r.current << '\n';
    return out.str();
  }

  std::unique_ptr<TFrmSetting> form_;
  QStringList notices_;
};

TEST_F(RoundTrip, AWindowOpenedAndClosedWithoutEditsChangesNothing) {
  // The monitor's menu chose the traffic style; an older version stored a
  // Windows drive as the report folder.
  monitor::WriteDispMsgStat(8);
  // The Windows-style folder is stored before the window opens, so the test sees how the window
  // reads it.
  settings::Write(settings::OpenKey(settings::root::key, {}, true), settings::root::savedir, "c:\\download\\");
  TFrmSetting& f = openToolbox();
  // Every style of the monitor, in its order.
  ASSERT_EQ(child<QComboBox>("cbxDispMsg")->count(), settings::kDispMsgStatCount);
  EXPECT_EQ(child<QComboBox>("cbxDispMsg")->currentIndex(), 8);
  // The stored drive path is not shown. The program directory is shown in its place.
  EXPECT_EQ(child<QLineEdit>("edtSavedir")->text().toStdString(), platform::programDir());
  (void)f;
  walkAndClose();
  // After every page is shown and the window closed, the monitor still reads style 8.
  EXPECT_EQ(monitor::ReadDisplayOptions().DispMsgStat, 8);
  // The reports go to the program directory, not to a folder named "c:".
  EXPECT_EQ(core::ReportSaveDir(), platform::programDir());
  core::TUserSetPlan plan;
  core::LoadUserSetPlan(kDialAccount, plan, meter->Accounts().WeekdayNames);
  EXPECT_EQ(plan.saveDir, platform::programDir());

  // A second untouched open, walk and close must leave every catalogued value as it was. This
  // shows the first close already stored whatever it settles.
  const std::string before = listing();
  openToolbox();
  walkAndClose();
  EXPECT_EQ(listing(), before);
}

// The LAN client has connection "@host" and account "root" with no phone number, so its account
// key is "root[]".
TEST_F(RoundTrip, ALanClientsPlanIsSavedUnderTheKeyTheMonitorReads) {
  connection::TAccountListing lan;
  lan.connectionNames = {"@host"};
  lan.accountNames = {"root"};
  lan.localNet.present = true;
  lan.localNet.connectionNames = {"@host"};
  lan.localNet.accountNames = {"root"};
  openToolbox({"a"}, lan);
  child<QCheckBox>("chkNowFee")->setChecked(true);
  type("edtNowFee", "0012.50");
  click("btnPlanSave");
  // Saves the account pages for "@host" directly, after the plan save above.
  form_->tariffPages()->SaveAccountPages("@host");
  core::TUserSetPlan plan;
  core::LoadUserSetPlan("root[]", plan, meter->Accounts().WeekdayNames);
  EXPECT_TRUE(plan.connFeeLimitOn);
  // The typed "0012.50" is read back as 12.5.
  EXPECT_NEAR(static_cast<double>(plan.connFeeLimit), 12.5, 1e-9);
  EXPECT_EQ(core::AccountKeyOf("@host", {}, lan.localNet), "root[]");
  // No phone number, no row of the ISP list (and no default value).
  EXPECT_EQ(settings::OpenKey(settings::isp::key).text("", "<absent>"), "<absent>");
  EXPECT_FALSE(settings::OpenKey(settings::plan::key, {"root"}).isOpen());
}

TEST_F(RoundTrip, TheAccountButtonsActOnTheConnectionThePageShows) {
  ras.addEntry({"First", "111", "ann", "pw1"});
  ras.addEntry({"Second", "222", "bob", "pw2"});
  connection::TAccountListing l;
  l.connectionNames = {"First", "Second"};
  l.accountNames = {"ann[111]", "bob[222]"};
  // cbisp 0 points at the first connection while the window opens on "Second". The edited entry
  // shows whether the button follows the page or the stored choice.
  settings::Write(settings::OpenKey(settings::root::key, {}, true), settings::root::cbisp, 0);
  std::string edited;
  // Only the second hook is installed. It records which entry it was asked to edit and returns 0.
  platform::setPhonebookEntryDialogs(nullptr, [&](void*, std::string_view, std::string_view entry) {
    edited = std::string(entry);
    return platform::DWORD{0};
  });
  TFrmSetting& f = openToolbox({"a", "Second"}, l);
  f.OpenPlanMenu(4);
  EXPECT_EQ(child<QLineEdit>("edtUserShow")->text(), "bob");
  click("SpeedButton14");
  EXPECT_EQ(edited, "Second");
}

TEST_F(RoundTrip, ManualSettlementSaysWhatWasDone) {
  openToolbox({"a", "Sim"});
  TTariffPages& p = *form_->tariffPages();
  child<QComboBox>("cbUser")->setCurrentText("Sim");
  child<QCheckBox>("chkCanPhone")->setChecked(false);
  QString asked;
  // Answers yes and keeps the question, so the notice can be checked for not simply repeating it.
  p.ask = [&](const QString& text, const QString&) {
    asked = text;
    return true;
  };
  p.SpeedButton15Click();
  ASSERT_FALSE(asked.isEmpty());
  // Exactly one notice. It names the connection "Sim" and carries the done-message text.
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_FALSE(notices_[0].contains(asked)) << notices_[0].toStdString();
  EXPECT_TRUE(notices_[0].contains("Sim"));
  EXPECT_TRUE(notices_[0].contains(QStringLiteral("已对连接"))) << notices_[0].toStdString();
}

TEST_F(RoundTrip, ANeverSavedAccountSoundsAsThePageShows) {
  openToolbox({"a", "Sim"});
  // For an account never saved, each sound's on flag on the page must equal what the store and
  // ReadPlanSounds return. The page's initial values must also equal the store's fallbacks:
  // NoKeyValue for the flag and the file's default.
  const auto shown = form_->planPages()->soundPage()->choices();
  const auto read = core::ReadPlanSounds(kDialAccount);
  for (std::size_t i = 0; i < core::kPlanSoundCount; ++i) {
    EXPECT_EQ(shown[i].on,
              settings::Read(settings::OpenKey(settings::sound::key, {kDialAccount}), *core::kPlanSounds[i].on))
        << i;
    EXPECT_EQ(shown[i].on, read[i].on) << i;
    EXPECT_EQ(core::kPlanSounds[i].pageOn, settings::NoKeyValue(*core::kPlanSounds[i].on)) << i;
    EXPECT_EQ(core::kPlanSounds[i].pageFile, core::kPlanSounds[i].file->def) << i;
  }
  form_.reset();
  // The monitor plays the connection sound without a save.
  guard->Play(1);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], "sound\\wljt.wav");
}

TEST_F(RoundTrip, TheBackupFileCarriesTheCodeListsThePagesUseAndAnEmptyListReplacesNothing) {
  // Two foreign codes and one domestic code. Export must carry 2 and 1 rows.
  env.writeFile("feecnty.ini", "001=美国[2.40]\n0044=英国[8.00]\n");
  env.writeFile("feecity.ini", "010=北京[0.30]\n");
  openToolbox();
  const std::string file = env.path("setting/all.fbk");
  ASSERT_TRUE(form_->backupFile()->ExportBackupFile(QString::fromStdString(file)));
  const auto exported = core::LoadBackupFile(file, nullptr);
  ASSERT_TRUE(exported);
  ASSERT_TRUE(exported->lists[core::kFbkForeignArea]);
  EXPECT_EQ(exported->lists[core::kFbkForeignArea]->size(), 2u);
  EXPECT_EQ(exported->lists[core::kFbkDomesticArea]->size(), 1u);
  // The console's export (the registry holds no list yet) carries the same.
  EXPECT_EQ(core::ReadBackupFromRegistry().lists[core::kFbkForeignArea], exported->lists[core::kFbkForeignArea]);

  // The sections are present but empty. Importing them keeps the country tree at 2 rows.
  env.writeFile("setting/empty.fbk", "[Country_country]\r\n\r\n[0086_area]\r\n");
  ASSERT_TRUE(form_->backupFile()->ImportBackupFile(QString::fromStdString(env.path("setting/empty.fbk"))));
  EXPECT_EQ(child<QTreeWidget>("lvCountry")->topLevelItemCount(), 2);
  form_->close();
  form_.reset();
  // The engine's code lists.
  EXPECT_EQ(core::LoadCallCodes(true).size(), 2u);
  EXPECT_EQ(core::LoadCallCodes(false).size(), 1u);
  const auto empty = core::LoadBackupFile(env.path("setting/empty.fbk"), nullptr);
  ASSERT_TRUE(empty);
  // Writing the empty lists into the store still leaves 2 foreign codes, so an empty list replaces
  // nothing.
  core::WriteBackupToRegistry(*empty);
  EXPECT_EQ(core::LoadCallCodes(true).size(), 2u);
}

TEST_F(RoundTrip, TheBackupFilesTelephonePartGoesThroughThePages) {
  // The stored local fee 0.180 is overridden on the page by 0.50 before the export.
  settings::Write(settings::OpenKey(settings::local::key, {}, true), settings::local::fees, "0.180");
  openToolbox();
  child<kit::TMaskEdit>("mePphone")->setText("0.50");
  // Index 1 shows the domestic standard, so agio 35 is exported under "0086_standard".
  child<QComboBox>("cbxPhone")->setCurrentIndex(1);
  child<kit::TMaskEdit>("edAgio1")->setText("35");
  const std::string file = env.path("setting/phone.fbk");
  ASSERT_TRUE(form_->backupFile()->ExportBackupFile(QString::fromStdString(file)));
  const auto exported = core::LoadBackupFile(file, nullptr);
  ASSERT_TRUE(exported);
  EXPECT_NEAR(static_cast<double>(core::MoneyFromText(*exported->value("local", "fees"))), 0.5, 1e-9);
  EXPECT_EQ(*exported->value("0086_standard", "everyDayAgio"), "35");

  // The import sets the local fee to 0.75 and gives the country standard agio 15. Index 0 shows
  // the country standard.
  env.writeFile("setting/in.fbk", "[local]\r\nfees=0.75\r\n[Country_standard]\r\neveryDayAgio=15\r\n");
  ASSERT_TRUE(form_->backupFile()->ImportBackupFile(QString::fromStdString(env.path("setting/in.fbk"))));
  EXPECT_NEAR(static_cast<double>(core::MoneyFromText(child<kit::TMaskEdit>("mePphone")->Text().toStdString())), 0.75,
              1e-9);
  child<QComboBox>("cbxPhone")->setCurrentIndex(0);
  EXPECT_EQ(child<kit::TMaskEdit>("edAgio1")->Text().trimmed(), "15");
  // A later edit wins.
  child<kit::TMaskEdit>("mePphone")->setText("0.30");
  form_->close();
  form_.reset();
  EXPECT_NEAR(static_cast<double>(core::LoadLocalCallTariff().price), 0.3, 1e-9);
  // true reads the country standard: 100 - 15 = 85. false reads the domestic standard: 100 - 35 =
  // 65.
  EXPECT_EQ(core::LoadCallStandard(true).payPercent1, 85);
  EXPECT_EQ(core::LoadCallStandard(false).payPercent1, 65);
}

TEST_F(RoundTrip, WeekdaysWrittenUnderOneLanguageHoldUnderTheOther) {
  // The clock's day is a Saturday. Written under English ...
  env.writeFile("setting/language.ini", "[Now]\nlangset=English\n");
  TFrmSetting& f = openToolbox({"a", "Sim"});
  f.OpenPlanMenu(0);
  // Item 6 is the seventh day, which the test's comment names as Saturday. Unchecking it forbids
  // dialling on that day.
  child<QListWidget>("chlNetday")->item(6)->setCheckState(Qt::Unchecked);
  click("btnPlanSave");
  f.SYS_Step2("2");
  type("mestart", "10:00");
  type("mestop", "10:30");
  // Adds an autodial row from 10:00 to 10:30 on weekday 6 for "Sim". The English row text shows
  // "Saturday".
  child<QCheckBox>("chkWeek6")->setChecked(true);
  child<QComboBox>("cbxAutoDial")->setCurrentText("Sim");
  click("SpeedButton41");
  EXPECT_TRUE(child<QTreeWidget>("lvTimer")->topLevelItem(0)->text(2).contains("Saturday"));
  form_->close();
  form_.reset();
  // ... one spelling is stored ...
  const core::RegKey week = settings::OpenKey(settings::week::key, {kDialAccount});
  // Only the Chinese day name is stored, whatever the window's language was.
  EXPECT_TRUE(settings::Has(week, settings::week::day, {"星期六"}));
  EXPECT_FALSE(settings::Has(week, settings::week::day, {"Saturday"}));
  EXPECT_EQ(core::ReadListRows(settings::autodial::entry)->at(0).find("Saturday"), std::string::npos);
  // ... and the monitor under Chinese acts on both.
  env.writeFile("setting/language.ini", "[Now]\nlangset=Chinese\n");
  // The plan is reloaded under Chinese. 9 March 2024 is a Saturday, so dialling today is not
  // allowed. A check one second before 10:00 still starts exactly one connection, from the
  // autodial row.
  reloadPlan();
  EXPECT_FALSE(meter->Accounts().Plan.mayDialToday);
  dialer->ScheduleCheck(false, core::EncodeDateTime(2024, 3, 9, 9, 59, 59));
  deliver();
  EXPECT_EQ(ras.connectionHandles().size(), 1u);
}

TEST_F(RoundTrip, WeekdaysStoredInAnotherLanguageAreReadAndConverted) {
  // Written by an older version under English.
  core::RegKey::root(std::string(kDialAccount) + "\\Week", true).setBoolean("Saturday", false);
  core::RegKey::root("AutoDial", true).setText("0", "10:00|10:30|Every week [Saturday] dial|Sim");
  reloadPlan();
  EXPECT_FALSE(meter->Accounts().Plan.mayDialToday);
  dialer->ScheduleCheck(false, core::EncodeDateTime(2024, 3, 9, 9, 59, 59));
  deliver();
  EXPECT_EQ(ras.connectionHandles().size(), 1u);
  // The window shows them in its language and stores the one spelling.
  openToolbox({"a", "Sim"});
  // Shown as the seventh weekday, unchecked, and in the window's Chinese text.
  EXPECT_EQ(child<QListWidget>("chlNetday")->item(6)->checkState(), Qt::Unchecked);
  EXPECT_EQ(child<QTreeWidget>("lvTimer")->topLevelItem(0)->text(2), QStringLiteral("每周[星期六]拨号"));
  form_->close();
  form_.reset();
  const core::RegKey week = settings::OpenKey(settings::week::key, {kDialAccount});
  // After the close, the Chinese key holds false and the English key is removed.
  EXPECT_FALSE(settings::Read(week, settings::week::day, {"星期六"}));
  EXPECT_FALSE(settings::Has(week, settings::week::day, {"Saturday"}));
  EXPECT_EQ(core::ReadListRows(settings::autodial::entry)->at(0), "10:00|10:30|每周[星期六]拨号|Sim");
}

TEST_F(RoundTrip, PlanButtonsGoStraightToThePageAndEditsLastUntilSaveOrCancel) {
  TFrmSetting& f = openToolbox({"a", "Sim"});
  // Each plan button selects its page of nbk_isp_step4 directly.
  f.OpenPlanMenu(0);
  EXPECT_EQ(f.activePage("nbk_isp_step4"), "0");
  child<QCheckBox>("chkNowFee")->setChecked(true);
  f.OpenPlanMenu(2);
  EXPECT_EQ(f.activePage("nbk_isp_step4"), "2");
  f.OpenPlanMenu(0);
  // An edit survives switching pages until Cancel reverts it.
  EXPECT_TRUE(child<QCheckBox>("chkNowFee")->isChecked());
  click("btnPlanCancel");
  EXPECT_FALSE(child<QCheckBox>("chkNowFee")->isChecked());
  child<QCheckBox>("chkNowFee")->setChecked(true);
  f.OpenPlanMenu(1);
  click("btnPlanSave");
  // A save from another plan page still stores the edit made on page 0.
  reloadPlan();
  EXPECT_TRUE(meter->Accounts().Plan.connFeeLimitOn);
}

}  // namespace
}  // namespace tarrivo::config
