// The mail pages: mailboxes (passwords never drawn, stored in the hex
// form), the options, the five filter lists and their ".rub" files; and the
// backup file written from and read into the window's controls.
#include <QTreeWidget>

#include <sys/stat.h>

#include <filesystem>

#include "config/backup/backupfile.h"
#include "config/helpers/schedulepages.h"
#include "config/mail/mailpages.h"
#include "config/telephone/phonepages.h"
#include "core/accounts/account.h"
#include "core/accounts/mailstore.h"
#include "core/accounts/storedpassword.h"
#include "core/formats/backupfile.h"
#include "core/formats/rubfile.h"
#include "core/pricing/phonefee.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "frmsetting_fixture.h"
#include "kit/maskedit.h"

namespace tarrivo::config {
namespace {

namespace settings = core::settings;

// Fixture helpers that work the window's controls by object name. type sets a line edit's text
// directly, without keystrokes. rows returns column 0 of each top-level item of a tree list, in
// list order, so a comparison checks both the entries and their order.
class MailPagesTest : public FrmSettingTest {
 protected:
  void type(const char* name, const QString& text) { child<QLineEdit>(name)->setText(text); }
  // Every field is typed on each call, even when empty, so a value from an earlier add never
  // carries into the next one. SpeedButton12 then adds the mailbox.
  void addMailbox(const QString& user, const QString& key, const QString& pop) {
    type("edtMuser", user);
    type("edtMkey", key);
    type("edtMpop", pop);
    click("SpeedButton12");
  }
  QStringList rows(const char* list) {
    QStringList out;
    auto* l = child<QTreeWidget>(list);
    for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(0);
    return out;
  }
};

TEST_F(MailPagesTest, MailboxesAreKeptPerServerAndTheirPasswordsStayOffTheScreen) {
  TFrmSetting& f = open();
  // With an empty password there is exactly one notice, made from tip 60. No row is added, which
  // the count of 2 below depends on.
  addMailbox("alice", "", "pop.a.com");
  EXPECT_EQ(notices_, QStringList{"注意:" + f.Tip(60)});
  // " alice " is trimmed to "alice", and rows are kept per user and server. pw1 and pw2 give two
  // rows, and pw3 takes the place of the pop.a.com row.
  addMailbox(" alice ", "pw1", "pop.a.com");
  addMailbox("alice", "pw2", "pop.b.com");
  addMailbox("alice", "pw3", "pop.a.com");  // replaces the first
  auto* list = child<QTreeWidget>("lvmail");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // Column 2 stays empty in both rows: the password is never drawn.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(list->topLevelItem(i)->text(2), "") << i;
  // The replaced pop.a.com row now comes after pop.b.com, so the list order is pop.b.com,
  // pop.a.com.
  EXPECT_EQ(list->topLevelItem(1)->text(0), "pop.a.com");
  close();
  // There is one value per mailbox, named user{index} and indexed in list order, holding
  // server[encoded password]. So pop.b.com is {0} and pop.a.com is {1}.
  const core::RegKey key = settings::OpenKey(settings::mailaccount::key);
  EXPECT_EQ(key.text("alice{0}"), "pop.b.com[" + core::EncodeStoredPassword("pw2") + "]");
  EXPECT_EQ(key.text("alice{1}"), "pop.a.com[" + core::EncodeStoredPassword("pw3") + "]");
  // Opened again; removing with nothing selected takes the first row back.
  open();
  // SpeedButton45 removes a mailbox. With no row selected it takes the first row, pop.b.com, and
  // puts its password back into the field as plain text (pw2), not in its stored form.
  click("SpeedButton45");
  EXPECT_EQ(child<QLineEdit>("edtMkey")->text(), "pw2");
  EXPECT_EQ(child<QLineEdit>("edtMpop")->text(), "pop.b.com");
}

TEST_F(MailPagesTest, OneClickAddsEveryFilledFilterFieldAndDeleteGivesTheLengthBack) {
  open();
  type("edtRmail", "spam@example.com");
  // A length row is the operator followed by the number: ">=" and "5000" give ">=5000".
  child<QComboBox>("cbxRlenOpr")->setCurrentText(">=");
  type("edtRLen", "5000");
  type("edtRtitle", "[广告]");
  click("btnFilterAdd");
  EXPECT_EQ(rows("lvRmail"), QStringList{"spam@example.com"});
  EXPECT_EQ(rows("lvRlen"), QStringList{">=5000"});
  EXPECT_EQ(rows("lvRtitle"), QStringList{"[广告]"});
  // Only filled fields add a row; the lvRmid field was left empty.
  EXPECT_TRUE(rows("lvRmid").isEmpty());
  // A successful add clears the field it took.
  EXPECT_EQ(child<QLineEdit>("edtRtitle")->text(), "");
  child<QComboBox>("cbxRlenOpr")->setCurrentText("==");
  type("edtRLen", "5000");
  click("btnFilterAdd");
  // The same length with another operator is a separate entry, and both stay in the order they
  // were added.
  EXPECT_EQ(rows("lvRlen"), (QStringList{">=5000", "==5000"}));
  auto* len = child<QTreeWidget>("lvRlen");
  len->setCurrentItem(len->topLevelItem(0));
  // Delete removes only the current item of each list. The removed length row is split back into
  // the operator combo and the masked length field; the mask may pad that field, hence trimmed.
  click("btnFilterDelete");
  EXPECT_EQ(child<QComboBox>("cbxRlenOpr")->currentText(), ">=");
  EXPECT_EQ(child<kit::TMaskEdit>("edtRLen")->Text().trimmed(), "5000");
  EXPECT_EQ(rows("lvRlen"), QStringList{"==5000"});
  EXPECT_EQ(rows("lvRmail"), QStringList{"spam@example.com"});  // nothing selected there
}

TEST_F(MailPagesTest, FilterFilesKeepEntriesWithEqualsAndBrackets) {
  TFrmSetting& f = open();
  TMailPages* mail = f.mailPages();
  // The lists are set directly, with entries holding '=' and brackets that must come back
  // unchanged.
  mail->setFilterEntries(core::kFilterLength, {"==5000", ">=5000"});
  mail->setFilterEntries(core::kFilterTitle, {"[广告]"});
  mail->setFilterEntries(core::kFilterDeliver, {"me@example.com"});
  std::filesystem::create_directories(env.path("modal"));
  // The path has no extension; the export writes it with ".rub" appended.
  ASSERT_TRUE(mail->ExportFilterFile(QString::fromStdString(env.path("modal/mine"))));
  EXPECT_TRUE(env.exists("modal/mine.rub"));
  // The lists are changed before the import so its effect shows: length becomes ">=5000" and title
  // becomes empty.
  mail->setFilterEntries(core::kFilterLength, {">=5000"});
  mail->setFilterEntries(core::kFilterTitle, {});
  // The import takes the full ".rub" path and puts back each list the file holds, in file order.
  ASSERT_TRUE(mail->ImportFilterFile(QString::fromStdString(env.path("modal/mine.rub"))));
  EXPECT_EQ(rows("lvRlen"), (QStringList{"==5000", ">=5000"}));
  EXPECT_EQ(rows("lvRtitle"), QStringList{"[广告]"});
  EXPECT_EQ(rows("lvRdeliver"), QStringList{"me@example.com"});
  close();
  // Closing the window stores the lists; the stored length entries keep the order shown.
  EXPECT_EQ(core::ReadMailFilter(core::kFilterLength), (std::vector<std::string>{"==5000", ">=5000"}));
}

TEST_F(MailPagesTest, OptionsLoadTheirDefaultsAndSaveWhatIsShown) {
  open();
  // Emptying the mailbox is never on by default.
  EXPECT_FALSE(child<QCheckBox>("chkMmoreRub")->isChecked());
  // The mask pads to its width with leading spaces: 250 is " 250" in four places, and 5 is " 5" in
  // two.
  EXPECT_EQ(child<kit::TMaskEdit>("meMoreRub")->Text(), " 250");
  EXPECT_EQ(child<kit::TMaskEdit>("meMmin")->Text(), " 5");
  child<QCheckBox>("chkMauto")->setChecked(true);
  type("meMmin", "7");
  type("edtMailprog", " /usr/bin/mutt ");
  close();
  const core::RegKey key = settings::OpenKey(settings::mailcheck::key);
  EXPECT_TRUE(settings::Read(key, settings::mailcheck::autocheck));
  EXPECT_EQ(settings::Read(key, settings::mailcheck::checkTime), 7);
  // The program path is saved trimmed of its surrounding spaces.
  EXPECT_EQ(key.text("MailProg"), "/usr/bin/mutt");
}

// --- The backup file on the window's controls.

TEST_F(MailPagesTest, BackupExportAndImportCarryTheControls) {
  TFrmSetting& f = open();
  addMailbox("alice", "p,a=ss", "pop.a.com");
  f.mailPages()->setFilterEntries(core::kFilterLength, {"==5000"});
  // A schedule row is start, stop, days text and connection name.
  f.schedulePages()->setScheduleRows({{"08:00", "09:00", "每周[星期一]拨号", "Second"}});
  child<QCheckBox>("chkHide")->setChecked(true);
  child<QComboBox>("cbxDispLineSpeed")->setCurrentIndex(3);
  std::filesystem::create_directories(env.path("setting"));
  const QString path = QString::fromStdString(env.path("setting/all"));
  // The export path has no extension; the file is written as all.fbk with mode 0600, readable and
  // writable by its owner only.
  ASSERT_TRUE(f.backupFile()->ExportBackupFile(path));
  struct stat st {};
  ASSERT_EQ(stat(env.path("setting/all.fbk").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(env.readFile("setting/all.fbk").find("p,a=ss"), std::string::npos);

  // Everything changed, then the file brings it back.
  f.mailPages()->setMailboxes({});
  f.mailPages()->setFilterEntries(core::kFilterLength, {});
  f.schedulePages()->setScheduleRows({});
  child<QCheckBox>("chkHide")->setChecked(false);
  child<QComboBox>("cbxDispLineSpeed")->setCurrentIndex(0);
  // Unlike the export, the import is given the name with ".fbk".
  ASSERT_TRUE(f.backupFile()->ImportBackupFile(path + ".fbk"));
  EXPECT_EQ(f.mailPages()->mailboxes(), (std::vector<core::MailAccountRow>{{"pop.a.com", "alice", "p,a=ss"}}));
  EXPECT_EQ(rows("lvRlen"), QStringList{"==5000"});
  EXPECT_EQ(f.schedulePages()->scheduleRows(),
            (std::vector<core::ScheduleRow>{{"08:00", "09:00", "每周[星期一]拨号", "Second"}}));
  EXPECT_TRUE(child<QCheckBox>("chkHide")->isChecked());
  EXPECT_EQ(child<QComboBox>("cbxDispLineSpeed")->currentIndex(), 3);
  // Nothing reaches the registry before the window closes.
  EXPECT_FALSE(core::ReadMailAccounts());
  close();
  EXPECT_EQ(core::ReadMailAccounts()->at(0).password, "p,a=ss");
}

TEST_F(MailPagesTest, AnImportWithoutMailCheckGivesItsDefaultsAndKeepsAbsentLists) {
  TFrmSetting& f = open();
  child<QCheckBox>("chkMauto")->setChecked(true);
  child<QCheckBox>("chkSummary")->setChecked(true);
  f.mailPages()->setFilterEntries(core::kFilterTitle, {"keep"});
  // The file has only [System] and [local] sections; there is no [MailCheck] and no filter list.
  env.writeFile("setting/part.fbk", "[System]\nDispSpeedMax=1\n[local]\nfees=0.330\n");
  ASSERT_TRUE(f.backupFile()->ImportBackupFile(QString::fromStdString(env.path("setting/part.fbk"))));
  EXPECT_FALSE(child<QCheckBox>("chkMauto")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("chkSummary")->isChecked());
  // The mail check controls take the import's defaults, 30 and 1000. These differ from the values
  // the page opens with (" 5", " 250").
  EXPECT_EQ(child<kit::TMaskEdit>("meMmin")->Text(), "30");
  EXPECT_EQ(child<kit::TMaskEdit>("meMoreRub")->Text(), "1000");
  // A list the file lacks keeps its current rows.
  EXPECT_EQ(rows("lvRtitle"), QStringList{"keep"});
  // The telephone page shows the imported tariff; it is stored at the close.
  EXPECT_NEAR(static_cast<double>(core::MoneyFromText(f.findChild<kit::TMaskEdit*>("mePphone")->Text().toStdString())),
              0.33, 1e-9);
  // The tariff is not stored before close.
  EXPECT_NE(core::RegKey::root("local").text("fees"), "0.330");
  close();
  EXPECT_NEAR(static_cast<double>(core::LoadLocalCallTariff().price), 0.33, 1e-9);
}

TEST_F(MailPagesTest, AMalformedBackupFileIsRefusedAndTheControlsStay) {
  TFrmSetting& f = open();
  child<QCheckBox>("chkMauto")->setChecked(true);
  // autocheck=0 is valid, but checkTime=soon is no number.
  env.writeFile("setting/bad.fbk", "[MailCheck]\nautocheck=0\ncheckTime=soon\n");
  EXPECT_FALSE(f.backupFile()->ImportBackupFile(QString::fromStdString(env.path("setting/bad.fbk"))));
  // The whole import is refused: chkMauto stays on even though the file's autocheck=0 comes before
  // the bad value.
  EXPECT_TRUE(child<QCheckBox>("chkMauto")->isChecked());
  ASSERT_EQ(notices_.size(), 1);
  // The single notice names the section and key of the bad value.
  EXPECT_TRUE(notices_[0].contains("[MailCheck] checkTime")) << notices_[0].toStdString();
  // A record interval that is no number stops the export; no file is written.
  child<QLineEdit>("speTempTime")->setText("abc");
  EXPECT_FALSE(f.backupFile()->ExportBackupFile(QString::fromStdString(env.path("setting/x.fbk"))));
  EXPECT_FALSE(env.exists("setting/x.fbk"));
}

}  // namespace
}  // namespace tarrivo::config
