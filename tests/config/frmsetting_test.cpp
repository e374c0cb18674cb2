/*
 * Drives the configuration window through the fixture: open() builds it over the copied program
 * directory with a chosen account list, the test works its named child controls, and close() makes
 * it save. The settings store reached through root() is shared by every step of a test, so values
 * seeded before open() are what the window loads and values read after close() are what it wrote.
 * A test that opens twice resets form_ between the two, so the second window loads what the first
 * saved. The IP list cases add a code page setting that their SetUp and TearDown set and clear
 * around each test.
 */
#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "../core/unwritable_store.h"
#include "config/pages/toolboxtexts.h"
#include "config/plan/planpagetexts.h"
#include "config/system/iplistpage.h"
#include "config/system/systempages.h"
#include "core/formats/ipuserfile.h"
#include "core/history/historyreport.h"
#include "core/settings/autostart.h"
#include "core/settings/mgmtpassword.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/language.h"
#include "fixtures/opener_recorder.h"
#include "frmsetting_fixture.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "kit/winmsg.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace tarrivo::config {
namespace {

// Every case seeds and reads the window's settings through this one key, opened the same way each
// time.
core::RegKey root() { return core::RegKey::root({}, true); }

TEST_F(FrmSettingTest, FreshSystemShowsTheDefaults) {
  open();
  // The monitor's style when nothing is stored.
  EXPECT_EQ(child<QComboBox>("cbxDispMsg")->currentIndex(), 0);
  // The line speed list starts on 15Kbps, which is not the custom entry, so the custom maximum
  // field stays disabled while still holding its default 6.
  EXPECT_EQ(child<QComboBox>("cbxDispLineSpeed")->currentText(), "15Kbps");
  EXPECT_FALSE(child<QLineEdit>("edtUserMaxSpeedValue")->isEnabled());
  EXPECT_EQ(child<QLineEdit>("edtUserMaxSpeedValue")->text(), "6");
  EXPECT_EQ(child<QLineEdit>("edtmsgDisplay")->text(), "5");
  EXPECT_TRUE(child<QCheckBox>("chkExit")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("chkAutoSaveStatus")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("chkOnlineShow")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("chkHide")->isChecked());
  // The monitor's own defaults, so that a first save leaves it as it was.
  EXPECT_TRUE(child<QCheckBox>("chkrunwatch")->isChecked());
  // With no stored folder the report folder is the program directory itself.
  EXPECT_EQ(child<QLineEdit>("edtSavedir")->text().toStdString(), platform::programDir());
  // Values the plan and modem-log loaders read show the loaders' defaults.
  EXPECT_TRUE(child<QRadioButton>("rbLOGNO")->isChecked());
  EXPECT_TRUE(child<QRadioButton>("rbNetFlag1")->isChecked());
  EXPECT_TRUE(child<QRadioButton>("rbPhoneFlag0")->isChecked());
  EXPECT_EQ(child<QComboBox>("cbxPstart")->currentIndex(), 1);
  EXPECT_EQ(child<QComboBox>("cbxNstart")->currentIndex(), 1);
  EXPECT_EQ(child<QLineEdit>("speTempTime")->text(), "90");
  EXPECT_FALSE(child<QCheckBox>("chkOneKey")->isChecked());
  // Each hot key is a pair of boxes: modifier ComboBox(i+1) and key ComboBox(i+7). For example, i
  // = 0 joins ComboBox1 "Ctrl" and ComboBox7 "F11" into "Ctrl+F11".
  const char* expected[] = {"Ctrl+F11", "Ctrl+F12", "Ctrl+F10", "Ctrl+F6", "Ctrl+F7", "Ctrl+F8"};
  for (int i = 0; i < 6; ++i) {
    const QString text = child<QComboBox>(QString("ComboBox%1").arg(i + 1).toLatin1().constData())->currentText() +
                         "+" + child<QComboBox>(QString("ComboBox%1").arg(i + 7).toLatin1().constData())->currentText();
    EXPECT_EQ(text, expected[i]);
  }
  // The start number field only opens once chkPstart is ticked, as the save test shows.
  EXPECT_FALSE(child<QLineEdit>("mePStart")->isEnabled());
  EXPECT_TRUE(child<QLineEdit>("Edit1")->text().isEmpty());
  // A first save without edits writes the defaults the monitor assumes.
  close();
  // Read after close, so these are what the first save wrote, not what was seeded.
  const core::RegKey r = root();
  EXPECT_EQ(r.integer("DispMsgStat", -1), 0);
  EXPECT_EQ(r.integer("DispSpeedMax", -1), 1);
  EXPECT_EQ(r.integer("TempRecTime", -1), 90);
  EXPECT_EQ(r.text("hotkeyDial1"), "Ctrl+F11");
  EXPECT_EQ(r.text("PhoneStart"), "0");  // the two places of an empty field, normalised
  EXPECT_TRUE(r.boolean("cbxNetFlag", false));
  EXPECT_FALSE(r.boolean("LOGdeleted", true));
  EXPECT_EQ(r.integer("cbxNstart", -1), 1);
  // The first save clears FirstReg, so a later open is no longer a first one.
  EXPECT_FALSE(r.boolean("FirstReg", true));
  EXPECT_EQ(r.integer("language", 0), 1);
  EXPECT_TRUE(r.boolean("DispWatch", false));
  EXPECT_EQ(core::ReportSaveDir(), platform::programDir());
  // The password fields were never typed into, so nothing is stored.
  EXPECT_EQ(core::ReadManagementPassword(), "");
}

TEST_F(FrmSettingTest, ArgumentsChooseTheWindowAndTheConnection) {
  // cbisp 2 picks the third entry of cbUser and DefaultISP 1 the second of cbxdefa, checked in
  // every case below.
  root().setInteger("cbisp", 2);
  root().setInteger("DefaultISP", 1);
  struct Case {
    QStringList args;
    bool reduced;
    int selected;  // cbxUser0, cbxAutoDial, cbxDialAccount
  } cases[] = {
      {{}, true, 0},
      {{"a"}, false, 0},
      {{"a", "Second"}, false, 1},
      {{"a", "Nobody"}, false, 0},
      {{"a", "Demo", "ISP"}, false, 0},  // a name split by the shell selects nothing
  };
  // Each case opens its own window. The reset at the end destroys it before the next case opens
  // another.
  for (const auto& c : cases) {
    TFrmSetting& f = open(c.args);
    const QString what = c.args.join('|');
    EXPECT_EQ(f.reduced(), c.reduced) << what.toStdString();
    EXPECT_EQ(f.navigationBar()->isVisible(), !c.reduced) << what.toStdString();
    // With no arguments the window opens reduced on the network container at the tariff wizard
    // menu. With any first argument it opens on "about".
    EXPECT_EQ(f.activeContainer(), c.reduced ? "network" : "about") << what.toStdString();
    if (c.reduced) {
      EXPECT_EQ(f.activePage("nbkNetWork"), "2");
      EXPECT_EQ(f.activePage("nbk_isp_step2"), "menu");
      // The reduced window hides the navigation bar, so it is kNavBarWidth narrower than the full
      // one.
      EXPECT_EQ(f.ClientWidth(), 640);
    } else {
      EXPECT_EQ(f.ClientWidth(), 640 + kNavBarWidth);
    }
    for (const char* box : {"cbxUser0", "cbxAutoDial", "cbxDialAccount"})
      EXPECT_EQ(child<QComboBox>(box)->currentIndex(), c.selected) << box << " " << what.toStdString();
    EXPECT_EQ(child<QComboBox>("cbUser")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>("cbxdefa")->currentIndex(), 1);
    // cbxDialAccount carries one extra entry after the three connections, which is also its only
    // entry when the list is empty.
    EXPECT_EQ(child<QComboBox>("cbxDialAccount")->itemText(3), "所有连接");
    form_.reset();
  }
}

TEST_F(FrmSettingTest, StoredIndexBeyondTheListSelectsTheFirst) {
  root().setInteger("cbisp", 7);
  open();
  // A stored index past the three-entry list falls back to the first entry instead of leaving no
  // selection.
  EXPECT_EQ(child<QComboBox>("cbUser")->currentIndex(), 0);
}

TEST_F(FrmSettingTest, ClientModeDecidesTheServerField) {
  // Zero-padded octets, so the test can tell whether the text comes back as stored.
  root().setText("server", "010.000.000.005");
  {
    // Not a LAN client, so this machine is the server: the field is disabled and its text is not
    // saved.
    TFrmSetting& f = open({"a"}, {"Demo ISP"}, false);
    EXPECT_FALSE(f.clientMode());
    EXPECT_FALSE(child<QLineEdit>("edtServer")->isEnabled());
    EXPECT_EQ(child<QLabel>("Label195")->text(), "本机为拨号服务器");
    close();
    EXPECT_EQ(root().text("server"), "010.000.000.005");  // not written
    form_.reset();
  }
  // As a LAN client, with the single pseudo-account, the field opens, shows the stored text and is
  // written back on close.
  TFrmSetting& f = open({"a"}, {"@host"}, true);
  EXPECT_TRUE(f.clientMode());
  auto* server = child<kit::TMaskEdit>("edtServer");
  EXPECT_TRUE(server->isEnabled());
  EXPECT_EQ(child<QLabel>("Label195")->text(), "本机为客户机");
  EXPECT_EQ(server->Text(), "010.000.000.005");
  server->setText("192.168.1.20");
  close();
  // Compared with what the mask edit itself returns, trimmed, rather than with the typed literal.
  EXPECT_EQ(root().text("server"), server->Text().trimmed().toStdString());
}

// Help: the button below the introduction and F1, in the full window and
// in the reduced one without the bar.
TEST_F(FrmSettingTest, HelpOpensTheUserGuide) {
  // Records each path the window asks to open, one per line, so waitFor can match a path with its
  // trailing newline.
  const tarrivo::testing::OpenerRecorder opener(env);
  open();
  EXPECT_EQ(child<QPushButton>("navHelp")->text(), QStringLiteral("帮助"));
  click("navHelp");
  ASSERT_TRUE(opener.waitFor(env.path("help/guide.zh.html") + "\n")) << opener.log();
  close();
  // Written while no window is open, so the next window loads English and its help opens the
  // English guide.
  env.writeFile("setting/language.ini", "[Now]\nlangset=English\n");
  // The reduced window has no bar, so help is reached through the actHelp action. It is added to
  // the window itself so that F1 works there.
  TFrmSetting& reduced = open({});
  auto* help = reduced.findChild<QAction*>("actHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(reduced.actions().contains(help));
  help->trigger();
  ASSERT_TRUE(opener.waitFor(env.path("help/guide.en.html"))) << opener.log();
}

TEST_F(FrmSettingTest, EmptyAccountListShowsTipTenAndLoadsDefaults) {
  TFrmSetting& f = open({"a"}, {});
  // With no connections cbUser is empty and cbxDialAccount holds only its extra entry.
  EXPECT_EQ(child<QComboBox>("cbUser")->count(), 0);
  EXPECT_EQ(child<QComboBox>("cbxDialAccount")->count(), 1);
  EXPECT_FALSE(f.Tip(10).isEmpty());
  close();
  // Even with nothing to choose, the close still writes DefaultName, as an empty text.
  EXPECT_EQ(root().text("DefaultName"), "");
}

TEST_F(FrmSettingTest, NavigationButtonsShowTheirPages) {
  TFrmSetting& f = open();
  struct Case {
    const char* button;
    const char* container;
    const char* book;
    const char* page;
  } cases[] = {
      {"navIntro", "about", "nbkMain", "about"},         {"navTariff", "network", "nbk_isp_step2", "menu"},
      {"navLimits", "network", "nbk_isp_step4", "0"},    {"navAutoDial", "system", "nbk_sys_step2", "2"},
      {"navPrograms", "system", "nbk_sys_step2", "3"},   {"navHotKeys", "system", "nbk_sys_step2", "4"},
      {"navLanguage", "system", "nbk_sys_step2", "0"},   {"navStartup", "system", "nbk_sys_step2", "1"},
      {"navTiming", "network", "nbk_sys_step1", "menu"}, {"navLan", "system", "nbk_sys_step2", "8"},
      {"navMail", "system", "nbksystem", "3"},           {"navFavourites", "system", "nbk_sys_step2", "5"},
      {"navFilter", "system", "nbk_filter", "title"},    {"navOptimise", "system", "nbk_NetOpti", "auto"},
  };
  // Each button switches the container and turns the named notebook to its page in one click.
  for (const auto& c : cases) {
    click(c.button);
    EXPECT_EQ(f.activeContainer(), c.container) << c.button;
    EXPECT_EQ(f.activePage(c.book), c.page) << c.button;
  }
  // The plan buttons go straight to their page, their item of the plan menu
  // chosen and every item still there to choose.
  click("navSounds");
  // navSounds lands on plan page "2" with rbPlan2 ticked, yet all five plan items stay enabled so
  // the user can pick another.
  EXPECT_EQ(f.activePage("nbk_isp_step4"), "2");
  for (int i = 0; i < 5; ++i) {
    auto* item = child<QRadioButton>(QString("rbPlan%1").arg(i).toLatin1().constData());
    EXPECT_TRUE(item->isEnabled()) << i;
    EXPECT_EQ(item->isChecked(), i == 2) << i;
  }
  // The timing menu opens the chosen page; its "back" returns.
  click("navTiming");
  // The timing menu opens the page of whichever rbTiming button is ticked.
  child<QRadioButton>("rbTiming1")->setChecked(true);
  click("btnTimingStart");
  EXPECT_EQ(f.activePage("nbk_sys_step1"), "1");
  click("btnTelecom");
  EXPECT_EQ(f.activeContainer(), "telecom");
  // Back from the telecom container returns to timing page 1 and not to the menu. Only the timing
  // page's own back reaches the menu.
  click("btnTelecomBack");
  EXPECT_EQ(f.activePage("nbk_sys_step1"), "1");
  click("btnTiming1Back");
  EXPECT_EQ(f.activePage("nbk_sys_step1"), "menu");
}

TEST_F(FrmSettingTest, HistoryRetracesTheWizardPages) {
  TFrmSetting& f = open();
  f.PopPage();  // empty: nothing changes
  EXPECT_EQ(f.activeContainer(), "about");
  f.ISP_Step2();
  auto* wizard = f.container("nbk_isp_step2");
  const char* steps[] = {"menu", "balance", "monthNormal", "finish"};
  // PushPage records the current page before each switch, so after the loop the history holds
  // menu, balance and monthNormal, and finish is showing.
  for (int i = 0; i + 1 < 4; ++i) {
    f.PushPage("nbk_isp_step2");
    wizard->setActivePage(steps[i + 1]);
  }
  f.ISP_Step3();
  f.container("nbk_isp_step3")->setActivePage("a");
  // A fourth entry: step 3 at "a", pushed before moving to "holiday".
  f.PushPage("nbk_isp_step3");
  f.container("nbk_isp_step3")->setActivePage("holiday");
  // A plain container switch is not recorded, so the next pop skips straight back past it.
  f.showContainer("about");
  // The pop restores both the container and the notebook pages that lead to the saved page:
  // network, nbkNetWork "3", step 3 at "a".
  f.PopPage();
  EXPECT_EQ(f.activeContainer(), "network");
  EXPECT_EQ(f.activePage("nbkNetWork"), "3");
  EXPECT_EQ(f.activePage("nbk_isp_step3"), "a");
  for (int i = 2; i >= 0; --i) {
    f.PopPage();
    EXPECT_EQ(f.activePage("nbkNetWork"), "2");
    EXPECT_EQ(f.activePage("nbk_isp_step2"), steps[i]);
  }
  EXPECT_EQ(f.historySize(), 0);
  // Popping an empty history changes nothing, so the wizard stays at its menu.
  f.PopPage();
  EXPECT_EQ(f.activePage("nbk_isp_step2"), "menu");
}

TEST_F(FrmSettingTest, ManagementPasswordIsWrittenOnlyWhenTyped) {
  // The first two cases depend on "old" still being stored. The cases share the store, so their
  // order matters: the clearing case must run last.
  ASSERT_TRUE(core::WriteManagementPassword("old"));
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    bool typed;
    const char* verifies;  // a text that verifies afterwards
    const char* refused;   // "" when no password is left
  } cases[] = {
      {"untouched", "", "", false, "old", "new"},
      {"two different entries", "new", "other", true, "old", "new"},
      {"equal entries", " new ", "new", true, "new", "old"},
      {"both cleared after typing", "", "", true, "anything", ""},
  };
  for (const auto& c : cases) {
    open();
    auto* e1 = child<QLineEdit>("Edit1");
    auto* e2 = child<QLineEdit>("Edit2");
    EXPECT_TRUE(e1->text().isEmpty()) << c.what;  // the stored hash is never shown
    EXPECT_EQ(e1->echoMode(), QLineEdit::Password);
    if (c.typed) {
      // Typing one character and clearing it marks the field as typed even when the case's own
      // text is empty, which is how the last case clears the password.
      QTest::keyClicks(e1, "x");
      e1->clear();
      QTest::keyClicks(e1, c.first);
      QTest::keyClicks(e2, c.second);
    }
    close();
    form_.reset();
    EXPECT_TRUE(core::CheckManagementPassword(c.verifies)) << c.what;
    // An empty refused text means no password should remain, so the stored value is read instead.
    if (*c.refused) {
      EXPECT_FALSE(core::CheckManagementPassword(c.refused)) << c.what;
    } else {
      EXPECT_EQ(core::ReadManagementPassword(), "") << c.what;
    }
  }
}

TEST_F(FrmSettingTest, StartWithTheSystemIsWrittenAtOnce) {
  // Points the per-user autostart folder into the test directory so the desktop entry can be read
  // back and removed without touching the real one.
  setenv("XDG_CONFIG_HOME", env.path("xdgconfig").c_str(), 1);
  const std::string entry = env.path("xdgconfig/autostart/tollgauge.desktop");
  open();
  auto* box = child<QCheckBox>("CHKauto");
  EXPECT_FALSE(box->isChecked());
  // Ticking writes both the run value and the desktop entry immediately, before any close.
  box->click();
  const core::RegKey run(platform::HKEY_LOCAL_MACHINE, core::kRunKey);
  EXPECT_EQ(run.text(core::kRunValue), core::MonitorProgramPath());
  std::ifstream in(entry);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Exec=\"" + core::MonitorProgramPath() + "\"\n"), std::string::npos) << text;
  form_.reset();
  open();
  EXPECT_TRUE(child<QCheckBox>("CHKauto")->isChecked());
  child<QCheckBox>("CHKauto")->click();
  // The "gone" default proves the run value was removed, not set to an empty text.
  EXPECT_EQ(core::RegKey(platform::HKEY_LOCAL_MACHINE, core::kRunKey).text(core::kRunValue, "gone"), "gone");
  EXPECT_FALSE(platform::fileExists(entry));
  unsetenv("XDG_CONFIG_HOME");
}

TEST(AutostartEntry, ExecQuotesWhatTheDesktopWouldSplitOrExpand) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/tarrivo/tollgauge", "Exec=\"/opt/tarrivo/tollgauge\""},
      {"/home/a b/100%/t$x", "Exec=\"/home/a b/100%%/t\\\\$x\""},
      {"/q\"/b\\s", "Exec=\"/q\\\\\"/b\\\\\\\\s\""},
  };
  // Worked cases: a space needs only the quotes; "%" becomes "%%"; "$" and a double quote each get
  // two backslashes before them; one backslash becomes four.
  for (const auto& c : cases)
    EXPECT_NE(core::AutostartEntryText(c.path).find(std::string(c.exec) + "\n"), std::string::npos) << c.path;
}

TEST_F(FrmSettingTest, SystemValuesAreSavedOnClose) {
  open();
  child<QComboBox>("cbxDispMsg")->setCurrentIndex(4);
  auto* speed = child<QComboBox>("cbxDispLineSpeed");
  auto* custom = child<QLineEdit>("edtUserMaxSpeedValue");
  // Index 5 is the custom speed, which opens the custom field.
  speed->setCurrentIndex(5);
  EXPECT_TRUE(custom->isEnabled());
  custom->clear();
  emit custom->editingFinished();
  // An empty custom field is put back to 1 when editing finishes. The "20" typed next appends to
  // that 1, giving the 120 saved below.
  EXPECT_EQ(custom->text(), "1");
  QTest::keyClicks(custom, "20");
  child<QCheckBox>("chkOneKey")->setChecked(true);
  // ComboBox3 and ComboBox9 form hot key pair 3, saved as hotkeyHangup. Pair 1 keeps its default.
  child<QComboBox>("ComboBox3")->setCurrentText("Alt");
  child<QComboBox>("ComboBox9")->setCurrentText("F2");
  child<QCheckBox>("chkHide")->setChecked(true);
  child<QCheckBox>("chkExit")->setChecked(false);
  child<QCheckBox>("chkPstart")->setChecked(true);
  EXPECT_TRUE(child<QLineEdit>("mePStart")->isEnabled());
  // The single digit is saved as "07", padded to two places like the "0" of an empty field.
  child<kit::TMaskEdit>("mePStart")->setText("7");
  child<QComboBox>("cbxPstart")->setCurrentIndex(1);
  child<QRadioButton>("rbNetFlag0")->setChecked(true);
  child<QRadioButton>("rbPhoneFlag1")->setChecked(true);
  child<QRadioButton>("rbLOgYes")->setChecked(true);
  // Text that is not a number saves TempRecTime as 30, not the 90 shown on a fresh system.
  child<QLineEdit>("speTempTime")->setText("abc");
  child<QComboBox>("cbxdefa")->setCurrentIndex(1);
  // cbxdefa index 1 gives DefaultISP, DefaultDial "Second" and its account "user1[1]"; cbUser
  // index 2 gives cbisp.
  child<QComboBox>("cbUser")->setCurrentIndex(2);
  child<QLineEdit>("edtSavedir")->setText("  /tmp/reports  ");
  close();
  const core::RegKey r = root();
  EXPECT_EQ(r.integer("DispMsgStat", -1), 4);
  EXPECT_EQ(r.integer("DispSpeedMax", -1), 5);
  EXPECT_EQ(r.integer("DispSpeedUserMax", -1), 120);
  EXPECT_TRUE(r.boolean("HotKey", false));
  EXPECT_EQ(r.text("hotkeyHangup"), "Alt+F2");
  EXPECT_EQ(r.text("hotkeyDial1"), "Ctrl+F11");
  EXPECT_TRUE(r.boolean("OnlineHide", false));
  EXPECT_FALSE(r.boolean("PrgExit", true));
  EXPECT_TRUE(r.boolean("chkPhoneStart", false));
  EXPECT_EQ(r.text("PhoneStart"), "07");
  EXPECT_EQ(r.integer("cbxPstart", -1), 1);
  EXPECT_FALSE(r.boolean("cbxNetFlag", true));
  EXPECT_TRUE(r.boolean("cbxPhoneFlag", false));
  EXPECT_TRUE(r.boolean("LOGdeleted", false));
  EXPECT_EQ(r.integer("TempRecTime", -1), 30);
  EXPECT_EQ(r.integer("DefaultISP", -1), 1);
  EXPECT_EQ(r.text("DefaultDial"), "Second");
  EXPECT_EQ(r.text("DefaultName"), "user1[1]");
  EXPECT_EQ(r.integer("cbisp", -1), 2);
  EXPECT_EQ(r.text("savedir"), "/tmp/reports");
  // A sentinel no real position uses, so any written window position passes.
  EXPECT_TRUE(r.integer("tools_xpos", -100000) != -100000);
  // And they come back.
  form_.reset();
  open();
  EXPECT_EQ(child<QComboBox>("ComboBox3")->currentText(), "Alt");
  EXPECT_EQ(child<QComboBox>("ComboBox9")->currentText(), "F2");
  EXPECT_EQ(child<QComboBox>("cbxDispMsg")->currentIndex(), 4);
  EXPECT_TRUE(child<QLineEdit>("edtUserMaxSpeedValue")->isEnabled());
}

TEST_F(FrmSettingTest, APasswordAndALanguageThatCouldNotBeWrittenAreNamedAndWrittenLater) {
  TFrmSetting& f = open();
  QTest::keyClicks(child<QLineEdit>("Edit1"), "secret");
  QTest::keyClicks(child<QLineEdit>("Edit2"), "secret");
  child<QRadioButton>("rbLangAuto")->setChecked(true);
  const std::filesystem::path ini = env.path("setting/language.ini");
  std::filesystem::remove(ini);
  // A directory where the language file goes, so writing the language choice fails.
  std::filesystem::create_directory(ini);  // a file that cannot be written
  {
    // While this guard lives, writes to the settings store under home fail, so the password also
    // cannot be written.
    tarrivo::testing::UnwritableStore broken(env.home());
    // Saved directly rather than through close, so the returned status can name each value that
    // failed.
    const core::TSaveStatus status = f.systemPages()->SaveSystemPages();
    for (const char* name : {"password", "langset"})
      EXPECT_TRUE(std::any_of(status.failed.begin(), status.failed.end(),
                              [name](const core::TFailedValue& v) { return v.name == name; }))
          << name << "\n"
          << status.describe();
  }
  std::filesystem::remove(ini);
  // With the directory gone and the guard ended, a second save writes the password and the
  // language kept from the first attempt.
  const core::TSaveStatus status = f.systemPages()->SaveSystemPages();
  EXPECT_TRUE(status.ok()) << status.describe();
  EXPECT_TRUE(core::CheckManagementPassword("secret"));
  EXPECT_FALSE(core::CheckManagementPassword("other"));
  EXPECT_EQ(core::StoredLanguageChoice(), core::kAutomaticLanguage);
}

TEST_F(FrmSettingTest, TheSystemPagesNameEveryValueTheyCouldNotWriteAndWriteItLater) {
  TFrmSetting& f = open();
  // A first clean save, so the failures below come only from the values changed after it.
  ASSERT_TRUE(f.systemPages()->SaveSystemPages().ok());
  // A value that is one control on each page, and one of the record.
  child<QComboBox>("cbxDispMsg")->setCurrentIndex(4);
  child<QCheckBox>("chkHide")->setChecked(true);
  child<QCheckBox>("chkOneKey")->setChecked(true);
  child<QCheckBox>("chkPstart")->setChecked(true);
  child<QCheckBox>("chkNoSrvCli")->setChecked(true);
  child<QComboBox>("cbxDispLineSpeed")->setCurrentIndex(5);
  const std::vector<std::string> bound = {"DispMsgStat", "HotKey", "chkPhoneStart", "NoSrvCli", "OnlineHide"};
  {
    tarrivo::testing::UnwritableStore broken(env.home());
    const core::TSaveStatus status = f.systemPages()->SaveSystemPages();
    // The store refuses everything, so more values fail than the five changed. The changed ones
    // lead, in the order given in bound.
    ASSERT_GT(status.failed.size(), bound.size()) << status.describe();
    for (std::size_t i = 0; i < bound.size(); ++i) EXPECT_EQ(status.failed[i].name, bound[i]) << status.describe();
    EXPECT_TRUE(std::any_of(status.failed.begin(), status.failed.end(), [](const core::TFailedValue& v) {
      return v.name == "DispSpeedMax";
    })) << status.describe();
  }
  // The retry needs no new edits: the values that failed are written now.
  const core::TSaveStatus status = f.systemPages()->SaveSystemPages();
  EXPECT_TRUE(status.ok()) << status.describe();
  const core::RegKey r = root();
  EXPECT_EQ(r.integer("DispMsgStat", -1), 4);
  EXPECT_EQ(r.integer("DispSpeedMax", -1), 5);
  for (const char* name : {"OnlineHide", "HotKey", "chkPhoneStart", "NoSrvCli"})
    EXPECT_TRUE(r.boolean(name, false)) << name;
}

TEST_F(FrmSettingTest, HotKeyTextOutsideTheListsSelectsNothing) {
  // Neither "Win" nor "F13" is in the boxes' lists, so pair 6 (ComboBox6 and ComboBox12) shows no
  // selection rather than a guess.
  root().setText("hotkeymail", "Win+F13");
  open();
  EXPECT_EQ(child<QComboBox>("ComboBox6")->currentIndex(), -1);
  EXPECT_EQ(child<QComboBox>("ComboBox12")->currentIndex(), -1);
}

TEST_F(FrmSettingTest, ClosePostsToTheMonitorAndTheMailCheckerEvenWithoutChanges) {
  kit::MessageEndpoint monitor, mail;
  // Endpoints registered under the class names the window posts to on close.
  monitor.registerClass(kit::kClassMainForm);
  mail.registerClass("TFrmCheckMail");
  std::vector<unsigned> got;
  QObject::connect(&monitor, &kit::MessageEndpoint::messageReceived,
                   [&](quint32 m, quint64, qint64) { got.push_back(m); });
  QObject::connect(&mail, &kit::MessageEndpoint::messageReceived,
                   [&](quint32 m, quint64, qint64) { got.push_back(m); });
  open();
  close();
  // The posts arrive through the event loop, so the test waits before comparing. The two numbers
  // must come in this order even though nothing was changed.
  pump(50);
  EXPECT_EQ(got, (std::vector<unsigned>{1424, 1627}));
}

TEST_F(FrmSettingTest, EveryTextOfTheTableReachesAControlAndBothFilesCarryIt) {
  open();
  for (const char* name : {"Chinese", "English"}) {
    core::TLanguage lang;
    ASSERT_TRUE(lang.Load(std::string("setting/") + name + ".ln")) << name;
    auto check = [&](std::span<const kit::ControlText> table) {
      // Applies one table of control texts from the language file to the open window and reports
      // any control the table names that the window lacks.
      const kit::AppliedTexts applied = kit::ApplyLanguageTexts(form_.get(), lang, kToolboxTextSection, table);
      EXPECT_TRUE(applied.missingControls.isEmpty()) << applied.missingControls.join(",").toStdString();
      for (const auto& t : table)
        EXPECT_NE(lang.Text(kToolboxTextSection, t.key, "\x01missing"), "\x01missing") << name << " " << t.key;
    };
    check(kToolboxTexts);
    check(kPlanPageTexts);
    for (int tip : {3, 4, 5, 6, 7, 8, 10, 12, 13, 14, 16, 17, 18, 19, 53, 54, 55, 56, 57, 58, 59, 60, 66, 67, 68, 69})
      EXPECT_FALSE(lang.Text("Tips_ToolBox", tip).empty()) << name << " tip " << tip;
  }
  // The window loaded the Chinese file when it opened, so its tips come from it.
  EXPECT_EQ(form_->Tip(71), "星期日");
  EXPECT_EQ(form_->Tip(77), "星期六");
}

// --- IP list.

class IpListPage : public FrmSettingTest {
 protected:
  // Chinese places fit the records only in the Chinese code page.
  void SetUp() override {
    FrmSettingTest::SetUp();
    // The platform layer reads the code page when its services are built, so they are reset after
    // the variable is set.
    setenv("TARRIVO_ACP", "936", 1);
    platform::resetServices();
  }
  void TearDown() override {
    // Removes the code page setting and rebuilds the services, so later tests see the default
    // again.
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }
  QTreeWidget* list() { return child<QTreeWidget>("lvIP"); }
  // Fills the four entry fields and presses Add, the way a user enters one row.
  void add(const char* a, const char* b, const char* area, const char* place) {
    child<kit::TMaskEdit>("meIPstart")->setText(a);
    child<kit::TMaskEdit>("meIPstop")->setText(b);
    child<QLineEdit>("edtArea")->setText(area);
    child<QLineEdit>("edtPlace")->setText(place);
    click("btnIPAdd");
  }
};

TEST_F(IpListPage, EditsAreSavedToTheUserListOnClose) {
  core::SaveIpUserList({{"1.1.1.1", "1.1.1.9", "A", "a"}});
  TFrmSetting& f = open();
  ASSERT_EQ(list()->topLevelItemCount(), 1);
  // Area and place are trimmed on entry. The row is appended after the stored one, so it is row 1.
  add("10.0.0.1", "10.0.0.255", " 内网 ", " 本地 ");
  add("20.0.0.1", "20.0.0.2", "B", "b");
  // A successful add clears the entry fields for the next row.
  EXPECT_TRUE(child<QLineEdit>("edtArea")->text().isEmpty());
  ASSERT_EQ(list()->topLevelItemCount(), 3);
  EXPECT_EQ(list()->topLevelItem(1)->text(2), "内网");
  // Take out: the selected row, else the first, back into the fields.
  list()->setCurrentItem(nullptr);
  // With no row selected, Remove takes out the first row (the stored "A") and puts its values back
  // into the fields.
  click("btnIPRemove");
  EXPECT_EQ(child<QLineEdit>("edtArea")->text(), "A");
  ASSERT_EQ(list()->topLevelItemCount(), 2);
  // Delete ticked: the last row too.
  list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
  click("btnIPDelete");
  ASSERT_EQ(list()->topLevelItemCount(), 1);
  EXPECT_EQ(f.ipListPage()->ipRows()[0].area, "内网");
  close();
  // Closing writes the list to the user file, with the place as trimmed on entry.
  const auto saved = core::ReadIpListFile(core::kIpUserFile);
  ASSERT_TRUE(saved.ok());
  ASSERT_EQ(saved.rows.size(), 1u);
  EXPECT_EQ(saved.rows[0].place, "本地");
}

TEST_F(IpListPage, ImportAddsNewStartsAndBadFilesChangeNothing) {
  TFrmSetting& f = open();
  add("1.1.1.1", "1.1.1.9", "A", "");
  core::WriteIpListFile(env.path("good.dat"),
                        {{"001.001.001.001", "9.9.9.9", "dup", ""}, {"2.2.2.2", "2.2.2.3", "new", ""}});
  EXPECT_TRUE(f.ipListPage()->ImportIPFile(QString::fromStdString(env.path("good.dat"))));
  ASSERT_EQ(list()->topLevelItemCount(), 2);
  EXPECT_EQ(list()->topLevelItem(1)->text(2), "new");
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_EQ(notices_[0], "注意:" + f.Tip(67));

  // A valid one-row encoding with one byte changed, so the file no longer reads as a list.
  std::string oversized = core::EncodeIpList({{"3.3.3.3", "3.3.3.3", "x", ""}});
  oversized[16] = 40;
  const std::pair<const char*, std::string> bad[] = {
      {"short.dat", std::string(50, '\0')},
      {"oversized.dat", oversized},
      {"garbage.dat", std::string(400, '\xa5')},
  };
  // Each bad file is refused whole: the list keeps its two rows and one notice starting with tip
  // 66 is given.
  for (const auto& [name, bytes] : bad) {
    env.writeFile(name, bytes);
    notices_.clear();
    EXPECT_FALSE(f.ipListPage()->ImportIPFile(QString::fromStdString(env.path(name)))) << name;
    EXPECT_EQ(list()->topLevelItemCount(), 2) << name;
    ASSERT_EQ(notices_.size(), 1) << name;
    EXPECT_TRUE(notices_[0].startsWith("注意:" + f.Tip(66))) << notices_[0].toStdString();
  }
  notices_.clear();
  // A file that does not exist is refused with one notice too.
  EXPECT_FALSE(f.ipListPage()->ImportIPFile(QString::fromStdString(env.path("missing.dat"))));
  EXPECT_EQ(notices_.size(), 1);
}

TEST_F(IpListPage, DamagedUserListIsKeptUnlessTheListIsChanged) {
  // A readable row followed by 124 extra bytes, so the file as a whole does not read and the page
  // starts empty.
  const std::string damaged = core::EncodeIpList({{"1.1.1.1", "1.1.1.2", "A", ""}}) + std::string(124, '\xff');
  env.writeFile("setting/ipuser.dat", damaged);
  open();
  EXPECT_EQ(list()->topLevelItemCount(), 0);
  close();
  // An unchanged list is not saved, so the damaged file stays byte for byte.
  EXPECT_EQ(env.readFile("setting/ipuser.dat"), damaged);
  form_.reset();
  open();
  add("2.2.2.2", "2.2.2.3", "B", "");
  close();
  const auto saved = core::ReadIpListFile(core::kIpUserFile);
  ASSERT_TRUE(saved.ok());
  // Once the list changes, the file is rewritten from the page's rows alone and the row that could
  // not be read is gone.
  EXPECT_EQ(saved.rows.size(), 1u);
}

TEST_F(IpListPage, ExportWritesEveryRow) {
  TFrmSetting& f = open();
  add("5.5.5.5", "5.5.5.6", "E", "e");
  EXPECT_TRUE(f.ipListPage()->ExportIPFile(QString::fromStdString(env.path("out.dat"))));
  EXPECT_EQ(notices_.back(), "注意:" + f.Tip(69));
  const auto back = core::ReadIpListFile(env.path("out.dat"));
  ASSERT_TRUE(back.ok());
  // The exported file reads back as exactly the page's rows.
  EXPECT_EQ(back.rows, f.ipListPage()->ipRows());
  // A path that cannot be created makes the export fail with the tip 66 notice instead of tip 69.
  EXPECT_FALSE(f.ipListPage()->ExportIPFile(QString::fromStdString(env.path("no/such/dir/\x01/out.dat")) + "/"));
  EXPECT_EQ(notices_.back(), "注意:" + f.Tip(66));
}

// Small things of several pages, each as the user meets it.
TEST_F(FrmSettingTest, SmallThingsOfThePages) {
  TFrmSetting& f = open();
  // "ＩＥ过滤" starts on the title tab.
  f.SYS_Step2("6");
  child<kit::TTabStrip>("FlatTabControl3")->showTab(2);
  ASSERT_NE(f.activePage("nbk_filter"), "title");
  // The navigation button always returns the filter notebook to its title tab.
  click("navFilter");
  EXPECT_EQ(f.activePage("nbk_filter"), "title");
  // The holiday picker shows the language's long date.
  EXPECT_EQ(child<QDateEdit>("edtHolidayDate")->displayFormat(),
            QLocale(QLocale::Chinese).dateFormat(QLocale::LongFormat));
  // The texts say what the buttons and fields mean.
  EXPECT_TRUE(f.Tip(60).contains(QStringLiteral("密码"))) << f.Tip(60).toStdString();
  EXPECT_TRUE(child<QAbstractButton>("SpeedButton11")->text().contains(QStringLiteral("网址")));
  EXPECT_FALSE(child<QAbstractButton>("SpeedButton41")->text().contains(QStringLiteral("程序")));
  EXPECT_FALSE(child<QLabel>("lblMODEMspeed")->text().contains("Bps"));
  EXPECT_FALSE(child<QCheckBox>("chkMmoreRub")->isChecked());
  // The mail program is looked for from the user's home.
  QString startDir;
  // Clicking opens a modal file dialog whose event loop blocks the click, so a timer running
  // inside that loop records the dialog's start folder and closes it.
  QTimer::singleShot(100, [&] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      startDir = d->directory().absolutePath();
      d->reject();
    }
  });
  click("SpeedButton46");
  EXPECT_EQ(startDir, QDir::homePath());
}

}  // namespace
}  // namespace tarrivo::config
