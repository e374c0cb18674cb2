// The plan pages: what a new account shows, the control rules, the lists,
// and that a save writes the plan of the connection chosen on the menu.
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include "config/helpers/schedulepages.h"
#include "config/plan/planpages.h"
#include "core/accounts/account.h"
#include "core/accounts/planstore.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "frmsetting_fixture.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "platform/registry.h"

namespace tarrivo::config {
namespace {

namespace settings = core::settings;

// choose picks a connection by its text on cbxUser0, which switches the plan pages to that
// account's plan.
class PlanPagesTest : public FrmSettingTest {
 protected:
  void type(const char* name, const QString& text) { child<QLineEdit>(name)->setText(text); }
  QString text(const char* name) { return child<QLineEdit>(name)->text(); }
  bool checked(const char* name) { return child<QCheckBox>(name)->isChecked(); }
  QString maskText(const char* name) { return child<kit::TMaskEdit>(name)->Text(); }
  void choose(const char* connection) { child<QComboBox>("cbxUser0")->setCurrentText(connection); }
};

TEST_F(PlanPagesTest, ANewAccountShowsTheLoadersDefaultsAndTheDefaultSounds) {
  open();
  // The limits are what the plan loader computes with when nothing is stored.
  const core::TUserSetPlan loader;
  for (const char* box : {"chkNowFee", "chkNowTime", "chkdayfee", "chkdaytime", "chkmonthfee", "chkmonthtime"})
    EXPECT_FALSE(checked(box)) << box;
  EXPECT_FALSE(checked("chkidlesse"));
  EXPECT_FALSE(checked("chkReConnect"));
  EXPECT_FALSE(checked("chkRedial"));
  EXPECT_EQ(checked("chkMention"), loader.mentionOn);
  EXPECT_TRUE(checked("chkCanDial"));
  // Normalizing lets the idle field be compared whatever padding its mask adds.
  EXPECT_EQ(core::NormalizeNumberText(maskText("meIdlesse").toStdString()), "0120");
  EXPECT_EQ(maskText("edtNowTime"), "00:30");
  // The hours part is padded with a leading space to its mask width.
  EXPECT_EQ(maskText("edMonthTime"), " 60:00");
  EXPECT_EQ(text("edtSite"), QString::fromUtf8(settings::plan::SiteOnLine.def.data()));
  auto* days = child<QListWidget>("chlNetday");
  // All seven days start checked, and the list begins with Sunday.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(days->item(i)->checkState(), Qt::Checked) << i;
  EXPECT_EQ(days->item(0)->text(), "星期日");
  // Every sound but the idle one, with the shipped files.
  const char* const sounds[] = {"chkSOn",       "chkSoff",       "chkSautoH",     "chkSMail",     "chksIdle",
                                "chkSnostream", "chkSnowExpire", "chkSdayExpire", "chkSmonExpire"};
  // Every box is checked except chksIdle.
  for (const char* box : sounds) EXPECT_EQ(checked(box), std::string(box) != "chksIdle") << box;
  EXPECT_EQ(text("edtSon"), "sound\\wljt.wav");
  EXPECT_EQ(text("edtSmonExpire"), "sound\\dycs.wav");
  for (const auto& s : core::kPlanSounds)
    EXPECT_TRUE(env.exists(std::string(s.pageFile).replace(5, 1, "/"))) << s.pageFile;
}

TEST_F(PlanPagesTest, IdleAndKeepAliveExcludeEachOtherAndSwitchTheirFields) {
  open();
  auto* idle = child<QCheckBox>("chkidlesse");
  auto* keep = child<QCheckBox>("chkReConnect");
  // Checking idle unchecks keep-alive, and only the checked one's field is enabled.
  idle->click();
  EXPECT_TRUE(idle->isChecked());
  EXPECT_FALSE(keep->isChecked());
  EXPECT_TRUE(child<QWidget>("meIdlesse")->isEnabled());
  EXPECT_FALSE(child<QWidget>("meReConnect")->isEnabled());
  // Unchecking idle turns keep-alive on, and unchecking keep-alive turns idle back on.
  idle->click();
  EXPECT_TRUE(keep->isChecked());
  EXPECT_TRUE(child<QWidget>("meReConnect")->isEnabled());
  keep->click();
  EXPECT_TRUE(idle->isChecked());
  // The redial box enables and disables both meReSec and meRedial.
  child<QCheckBox>("chkRedial")->setChecked(true);
  EXPECT_TRUE(child<QWidget>("meReSec")->isEnabled());
  child<QCheckBox>("chkRedial")->setChecked(false);
  EXPECT_FALSE(child<QWidget>("meRedial")->isEnabled());
}

TEST_F(PlanPagesTest, AReminderBelowThreeMinutesBecomesThree) {
  open();
  auto* e = child<kit::TMaskEdit>("meMention");
  for (const char* typed : {"1", "2", "0", ""}) {
    e->setText(typed);
    emit e->editingFinished();
    // Every value below 3, empty included, becomes 3. It shows as "003", while a typed 10 shows as
    // " 10".
    EXPECT_EQ(e->Text(), "003") << typed;
  }
  e->setText("10");
  emit e->editingFinished();
  EXPECT_EQ(e->Text(), " 10");
}

TEST_F(PlanPagesTest, DialTimeWindowsRefuseASecondSameStartAndGoBackIntoTheFields) {
  TFrmSetting& f = open();
  // Menu entry 3 opens the dial time page.
  f.OpenPlanMenu(3);
  type("edtTime0", "08:00");
  type("edtTime1", "12:00");
  click("btnTimeAdd");
  // After an add, the start field is cleared to its empty mask.
  EXPECT_EQ(maskText("edtTime0"), "  :  ");
  type("edtTime0", "08:00");
  type("edtTime1", "12:00");
  click("btnTimeAdd");
  // A second window with the same start is refused with this one notice, and the list keeps one
  // row.
  EXPECT_EQ(notices_, QStringList{"错误:已存在相同的时间限制计划！"});
  auto* list = child<QTreeWidget>("lvTimeLimited");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // Nothing selected: nothing removed.
  type("edtTime0", "");
  // Unlike the mailbox list, removing with no row selected does nothing here.
  click("btnTimeRemove");
  EXPECT_EQ(list->topLevelItemCount(), 1);
  list->setCurrentItem(list->topLevelItem(0));
  click("btnTimeRemove");
  EXPECT_EQ(list->topLevelItemCount(), 0);
  // The removed row's times go back into both fields.
  EXPECT_EQ(maskText("edtTime0"), "08:00");
  EXPECT_EQ(maskText("edtTime1"), "12:00");
  // Saved empty, the key is there and empty.
  click("btnPlanSave");
  const core::RegKey key = settings::OpenKey(settings::timelimited::key, {"user0[0]"});
  ASSERT_TRUE(key.isOpen());
  EXPECT_TRUE(platform::RegListValues(key.handle()).empty());
}

TEST_F(PlanPagesTest, SavingAfterChoosingAnotherConnectionWritesThatConnectionsPlan) {
  // The second connection's plan is stored beforehand under user1[1], with a connection fee limit
  // of 7.50.
  core::RegKey::root("user1[1]\\plan", true).setBoolean("chkNowFee", true);
  core::RegKey::root("user1[1]\\plan", true).setText("edNowfee", "7.50");
  open();
  child<QCheckBox>("chkmonthfee")->setChecked(true);  // an edit of the first account, not saved
  // Switching connections drops the unsaved chkmonthfee edit and loads the second plan.
  choose("Second");
  EXPECT_TRUE(checked("chkNowFee"));
  EXPECT_FALSE(checked("chkmonthfee"));
  type("meRedial", "4");
  click("btnPlanSave");
  core::TUserSetPlan second;
  core::LoadUserSetPlan("user1[1]", second, {});
  EXPECT_TRUE(second.connFeeLimitOn);
  EXPECT_EQ(second.connFeeLimit, 7.5L);
  EXPECT_FALSE(second.monthFeeLimitOn);
  EXPECT_EQ(second.redialCount, 4);
  // The first account's plan key was never written, so the dropped edit did not reach the
  // registry.
  EXPECT_FALSE(settings::OpenKey(settings::plan::key, {"user0[0]"}).isOpen());
  // The ISP list names the account by its phone number.
  EXPECT_EQ(core::RegKey::root("ISP").text("1"), "user1[1]");
}

TEST_F(PlanPagesTest, FurtherUsersAreStoredInTheHexFormAndTheirPasswordsNeverShown) {
  TFrmSetting& f = open();
  // Menu entry 4 opens the further users page.
  f.OpenPlanMenu(4);
  type("edtMultiUser", " carol ");
  type("edtMultiPassword", "s3cret");
  click("btnMultiAdd");
  type("edtMultiUser", "carol");
  type("edtMultiPassword", "n3w");
  // " carol " is trimmed, so the second add replaces carol's password rather than adding a row.
  click("btnMultiAdd");
  auto* list = child<QTreeWidget>("lvDialAccount");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "");
  click("btnPlanSave");
  const std::string stored = core::RegKey::root("user0[0]\\MultiUser").text("carol");
  // The stored value begins with "hex:", and reading it back gives the plain password n3w.
  EXPECT_EQ(stored.rfind("hex:", 0), 0u) << stored;
  EXPECT_EQ(core::ReadDialUsers("user0[0]"), (std::vector<core::DialUser>{{"carol", "n3w"}}));
  // Taken back into the fields for editing.
  click("btnMultiRemove");
  EXPECT_EQ(text("edtMultiPassword"), "n3w");
}

TEST_F(PlanPagesTest, TheSoundPreviewPlaysAnExistingFileAndWarnsOfAMissingOne) {
  TFrmSetting& f = open();
  f.OpenPlanMenu(2);
  TSoundPage* page = f.planPages()->soundPage();
  QStringList played;
  // play is replaced so that a preview records the file instead of playing it.
  page->play = [&played](const QString& file) { played << file; };
  child<QLineEdit>("edtSon")->setFocus();
  pump();
  page->setPreviewFile(text("edtSon"));
  // The preview label is tip 13 followed by the file name without its folder.
  EXPECT_EQ(child<QLabel>("Label91")->text(), f.Tip(13) + ":wljt.wav");
  click("SpeedButton29");
  EXPECT_EQ(played, QStringList{"sound\\wljt.wav"});
  page->setPreviewFile("sound\\none.wav");
  click("SpeedButton29");
  // A file that does not exist gives one notice, made from tip 19.
  EXPECT_EQ(notices_, QStringList{"注意！:" + f.Tip(19)});
}

TEST_F(PlanPagesTest, WithoutAnyConnectionSavingWritesNoPlan) {
  // The window is opened with no connection at all.
  open({"a"}, {});
  click("btnPlanSave");
  EXPECT_FALSE(core::RegKey::root("[]").isOpen());
}

// --- Schedule and programs.

TEST_F(PlanPagesTest, AScheduleRowNamesItsDaysAndGivesThemBack) {
  TFrmSetting& f = open();
  // Step "2" opens the schedule page.
  f.SYS_Step2("2");
  // "7:5" is stored as "07:05".
  child<kit::TMaskEdit>("mestart")->setText("7:5");
  type("mestop", "08:30");
  child<QCheckBox>("chkWeek1")->setChecked(true);
  child<QCheckBox>("chkWeek5")->setChecked(true);
  child<QComboBox>("cbxAutoDial")->setCurrentText("Third");
  click("SpeedButton41");
  auto* list = child<QTreeWidget>("lvTimer");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // Days 1 and 5 give tip 55, then each chosen day's tip in brackets (72 and 76), then tip 56.
  const QString days = f.Tip(55) + "[" + f.Tip(72) + "][" + f.Tip(76) + "]" + f.Tip(56);
  EXPECT_EQ(list->topLevelItem(0)->text(2), days);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "07:05");
  // No day chosen.
  child<QCheckBox>("chkWeek1")->setChecked(false);
  child<QCheckBox>("chkWeek5")->setChecked(false);
  click("SpeedButton41");
  // With no day chosen, the days text is tip 57 alone.
  EXPECT_EQ(list->topLevelItem(1)->text(2), f.Tip(57));
  // With nothing selected, SpeedButton13 takes the first row back: its days, its connection, and
  // the row itself.
  click("SpeedButton13");  // none selected: the first row
  EXPECT_TRUE(child<QCheckBox>("chkWeek1")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("chkWeek5")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("chkWeek7")->isChecked());
  EXPECT_EQ(child<QComboBox>("cbxAutoDial")->currentText(), "Third");
  close();
  const auto rows = core::ReadListRows(settings::autodial::entry);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  // Only the second row remains, so the one stored row carries tip 57 as its days.
  EXPECT_EQ(core::SplitScheduleRow((*rows)[0]).weekdays, f.Tip(57).toStdString());
}

TEST_F(PlanPagesTest, ProgramsNeedAPathKeepOneRowEachAndRefuseBars) {
  TFrmSetting& f = open();
  // Step "3" opens the programs page.
  f.SYS_Step2("3");
  click("SpeedButton11");
  EXPECT_EQ(notices_, QStringList{"注意！:请预定要自动运行的程序或网址！"});
  type("edtRun", "http://example.com/");
  click("SpeedButton11");
  child<QCheckBox>("chkautoclose")->setChecked(true);
  // The trimmed path matches the existing row, so this add replaces it with autoclose on.
  type("edtRun", " http://example.com/ ");
  click("SpeedButton11");
  type("edtRun", "/opt/a|b");
  click("SpeedButton11");
  // Only the empty path and the path with '|' gave notices: two in all, and one row remains.
  EXPECT_EQ(notices_.size(), 2);
  auto* list = child<QTreeWidget>("lvProg");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "on");
  const auto rows = f.schedulePages()->programRows();
  EXPECT_EQ(rows[0], (core::ProgramRow{"http://example.com/", true, true, "Demo ISP"}));
}

TEST_F(PlanPagesTest, ListsAreLoadedOnlyFromKeysThatExist) {
  open();
  close();
  // Closing without rows leaves both keys, empty.
  EXPECT_EQ(core::ReadListRows(settings::autodial::entry), std::vector<std::string>{});
  EXPECT_EQ(core::ReadListRows(settings::program::entry), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarrivo::config
