// The configuration backup file: what the registry holds goes into the file
// and back unchanged, a file written by hand sets what it names, and a
// malformed file is refused before anything changes.
#include "core/formats/backupfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "core/accounts/mailstore.h"
#include "core/settings/listrows.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "fixtures/testenv.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace tarrivo::core {
namespace {

namespace s = settings;

class BackupFileTest : public tarrivo::testing::TarrivoTest {
 protected:
  // Backup files in these tests are saved under "setting", so the folder must exist before any
  // save.
  void SetUp() override { std::filesystem::create_directories(env.path("setting")); }
};

// A registry with a value of every kind the file carries.
void fillRegistry() {
  const RegKey root = s::OpenKey(s::root::key, {}, true);
  s::Write(root, s::root::DispSpeedMax, 3);
  s::Write(root, s::root::TempRecTime, 45);
  s::Write(root, s::root::OnlineHide, true);
  s::Write(root, s::root::AutoSaveStatus, false);
  s::Write(root, s::root::phonestart, "07");
  s::Write(root, s::root::savedir, "/data/down");
  // The non-ASCII texts check that multibyte text passes through the file unchanged.
  s::Write(root, s::root::DefaultDial, "拨号连接");
  const RegKey dom = s::OpenKey(s::domestic::key, {}, true);
  s::Write(dom, s::domestic::timeStart1, "01:00");
  s::Write(dom, s::domestic::chkHoliday, false);
  const RegKey loc = s::OpenKey(s::local::key, {}, true);
  s::Write(loc, s::local::fees, "0.220");
  s::Write(loc, s::local::Day, 15);
  const RegKey area = s::OpenKey(s::domesticarea::key, {}, true);
  s::Write(area, s::domesticarea::code, "北京[0.30]", {"010"});
  const RegKey mail = s::OpenKey(s::mailcheck::key, {}, true);
  s::Write(mail, s::mailcheck::autocheck, true);
  s::Write(mail, s::mailcheck::checkTime, "07");
  // The password holds a comma, an equals sign and brackets, which the file uses as separators. It
  // must still come back exactly after the round trip.
  ASSERT_TRUE(WriteMailAccounts({{"pop.example.com", "alice", "p,a=ss[]w0rd"}, {"pop2.example.com", "alice", "x"}}));
  ASSERT_TRUE(WriteMailFilter(kFilterLength, {"==5000", ">=5000"}));
  ASSERT_TRUE(WriteMailFilter(kFilterTitle, {"[广告]"}));
  const RegKey sched = s::OpenKey(s::autodial::key, {}, true);
  // The schedule row is joined into list form and stored raw under value name "0", since list rows
  // are numbered from 0.
  const std::string row = ListRowData(JoinScheduleRow({"08:00", "09:30", "每周[星期一][星期五]拨号", "My ISP"}));
  platform::RegSetValueExA(sched.handle(), "0", platform::REG_SZ, row.data(), row.size());
}

TEST_F(BackupFileTest, ExportImportIntoAFreshRegistryAndExportAgainGiveTheSameFile) {
  fillRegistry();
  const std::string first = env.path("setting/a.fbk");
  ASSERT_TRUE(SaveBackupFile(first, ReadBackupFromRegistry()));
  struct stat st {};
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  // The saved file can be read and written by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = env.readFile("setting/a.fbk");
  // The password is in the file only in its stored form.
  EXPECT_EQ(text.find("a=ss"), std::string::npos);
  // An account row holds host, user and a hex form of the stored password.
  EXPECT_NE(text.find("0=pop.example.com,alice,hex:"), std::string::npos);
  EXPECT_NE(text.find("0=08:00,09:30,每周[星期一][星期五]拨号,My ISP"), std::string::npos);

  // A fresh registry.
  platform::RegDeleteKeyA(platform::HKEY_LOCAL_MACHINE, std::string(kRegRoot));
  std::string error;
  const auto loaded = LoadBackupFile(first, &error);
  ASSERT_TRUE(loaded) << error;
  ASSERT_TRUE(WriteBackupToRegistry(*loaded));
  const std::string second = env.path("setting/b.fbk");
  ASSERT_TRUE(SaveBackupFile(second, ReadBackupFromRegistry()));
  // The second export must match the first byte for byte, so nothing was lost or changed on the
  // way through the registry.
  EXPECT_EQ(env.readFile("setting/b.fbk"), text);

  // The values the readers use arrived.
  const auto accounts = ReadMailAccounts();
  ASSERT_TRUE(accounts);
  ASSERT_EQ(accounts->size(), 2u);
  // After file, registry and reader, the password is back in its plain form.
  EXPECT_EQ((*accounts)[0].password, "p,a=ss[]w0rd");
  EXPECT_EQ(ReadMailFilter(kFilterLength), (std::vector<std::string>{"==5000", ">=5000"}));
  EXPECT_EQ(s::ReadValue(s::root::TempRecTime), 45);
  EXPECT_EQ(s::ReadValue(s::local::Day), 15);
  const auto rows = ReadListRows(s::autodial::entry);
  ASSERT_TRUE(rows && rows->size() == 1);
  EXPECT_EQ(SplitScheduleRow((*rows)[0]).connection, "My ISP");
}

TEST_F(BackupFileTest, AFileWithoutMailCheckGivesTheImportDefaults) {
  const RegKey mail = s::OpenKey(s::mailcheck::key, {}, true);
  s::Write(mail, s::mailcheck::autocheck, true);
  s::Write(mail, s::mailcheck::DeleteRubbish, true);
  s::Write(mail, s::mailcheck::GetMailAddress, true);  // not in the file: stays
  std::string error;
  // The file names only DispSpeedMax, yet parsing fills in import defaults: checkTime 30,
  // ClearMoreRubNum 1000, TempRecTime 120, and savedir set to the program directory.
  const auto b = ParseBackup("[System]\nDispSpeedMax=2\n", &error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->value("MailCheck", "checkTime"), "30");
  EXPECT_EQ(b->value("MailCheck", "ClearMoreRubNum"), "1000");
  EXPECT_EQ(b->value("System", "TempRecTime"), "120");
  EXPECT_EQ(b->value("System", "savedir"), platform::programDir());
  // Telephone values and lists that are absent stay as they are.
  EXPECT_FALSE(b->value("local", "fees"));
  EXPECT_FALSE(b->lists[kFbkAutoDial]);
  // The write applies those defaults over the earlier true values of autocheck and DeleteRubbish.
  // GetMailAddress gets no default and keeps true.
  ASSERT_TRUE(WriteBackupToRegistry(*b));
  EXPECT_FALSE(s::ReadValue(s::mailcheck::autocheck));
  EXPECT_FALSE(s::ReadValue(s::mailcheck::DeleteRubbish));
  EXPECT_FALSE(s::ReadValue(s::mailcheck::ClearMoreRub));
  EXPECT_TRUE(s::ReadValue(s::mailcheck::GetMailAddress));
  EXPECT_EQ(s::ReadValue(s::mailcheck::checkTime), 30);
  EXPECT_EQ(s::ReadValue(s::mailcheck::ClearMoreRubNum), 1000);
  // Written again, such a file reads back: its own defaults pass.
  const auto again = ParseBackup(FormatBackup(*b), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->value("MailCheck", "ClearMoreRubNum"), "1000");
  // A full registry export must also pass the parser's own checks.
  EXPECT_TRUE(ParseBackup(FormatBackup(ReadBackupFromRegistry()), &error)) << error;
}

TEST_F(BackupFileTest, AbsentListSectionsLeaveTheirListsAndPresentOnesReplaceThem) {
  ASSERT_TRUE(WriteMailFilter(kFilterAddr, {"keep@example.com"}));
  ASSERT_TRUE(WriteMailFilter(kFilterTitle, {"old"}));
  std::string error;
  // The title list gets a row "new" and an empty row "1=". Only "new" arrives, so empty rows are
  // dropped. The address filter has no section and keeps its row.
  const auto b = ParseBackup("[RMail_title]\n0=new\n1=\n[mail_account]\n0=pop,bob,secret\n", &error);
  ASSERT_TRUE(b) << error;
  ASSERT_TRUE(WriteBackupToRegistry(*b));
  EXPECT_EQ(ReadMailFilter(kFilterAddr), std::vector<std::string>{"keep@example.com"});
  EXPECT_EQ(ReadMailFilter(kFilterTitle), std::vector<std::string>{"new"});
  // A password in the plain (not complemented) form of a hand-written file
  // is read as the complemented form, as older files hold it.
  const auto accounts = ReadMailAccounts();
  ASSERT_TRUE(accounts && accounts->size() == 1);
  EXPECT_EQ((*accounts)[0].user, "bob");
}

TEST_F(BackupFileTest, RowsWithFewerCommasLeaveTheFirstColumnsEmpty) {
  std::string error;
  // Row 0 has no commas, so the whole text fills the last column, with "0" in both time columns
  // and the third empty. Row 1 has four commas: the first three split off columns and "a,b" keeps
  // the rest.
  const auto b = ParseBackup("[AutoDial]\n0=everything\n1=08:00,09:00,[Mon],a,b\n", &error);
  ASSERT_TRUE(b) << error;
  const auto& rows = *b->lists[kFbkAutoDial];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (FbkRow{"0", "0", "", "everything"}));
  EXPECT_EQ(rows[1], (FbkRow{"08:00", "09:00", "[Mon]", "a,b"}));
}

TEST_F(BackupFileTest, MalformedFilesAreRefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Each case must be refused with an error containing its reason text. Reason line numbers count
  // from 1, "[System]" followed by "[system]" shows that section names are compared without case,
  // and an unknown section counts as no section.
  const Case cases[] = {
      {"", "no section"},
      {"hello world\n", "line 1"},
      {"DispSpeedMax=1\n[System]\n", "line 1: key=value before"},
      {"[System\nx=1\n", "line 1: section name"},
      {"[System]\n=1\n", "line 2: empty key"},
      {"[System]\n[system]\n", "appears twice"},
      {"[System]\nDispSpeedMax=fast\n", "DispSpeedMax: not a whole number"},
      {"[System]\nOnlineHide=yes\n", "OnlineHide: not a whole number"},
      {"[System]\nTempRecTime=99999999999\n", "TempRecTime"},
      {"[MailCheck]\ncheckTime=5 min\n", "checkTime: not a number"},
      {"[System]\nDefaultDial=a\x01b\n", "control character"},
      {"[Unknown]\nx=1\n", "no section"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseBackup(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
  std::string error;
  // One byte over kFbkMaxBytes is refused whatever the bytes are, and a missing file is refused
  // too.
  EXPECT_FALSE(ParseBackup(std::string(kFbkMaxBytes + 1, ';'), &error));
  EXPECT_FALSE(LoadBackupFile(env.path("setting/none.fbk"), &error));
}

TEST_F(BackupFileTest, ValuesOutsideTheirCataloguedRangeAreRefusedByName) {
  struct Case {
    const char* text;
    const char* reason;  // empty: accepted
  } cases[] = {
      {"[System]\nTempRecTime=-5\n", "TempRecTime: -5 is outside 1..999"},
      {"[System]\nTempRecTime=0\n", "TempRecTime: 0 is outside"},
      {"[System]\nTempRecTime=1\n", ""},
      {"[System]\nDispMsgStat=7\n", "DispMsgStat: 7 is outside 0..6"},
      {"[MailCheck]\ncheckTime=0\n", "checkTime: 0 is outside 1..99"},
      {"[MailCheck]\ncheckTime=99\n", ""},
      {"[local]\nfees=-3\n", "fees: -3 is outside 0..1000"},
      {"[local]\nfees=0.18\n", ""},
      {"[local]\nday=32\n", "day: 32 is outside 1..31"},
      {"[0086_standard]\nPwhile=0\n", "Pwhile: 0 is outside 1..999"},
      {"[Country_standard]\neveryDayAgio=101\n", "everyDayAgio: 101 is outside 0..100"},
      {"[0086_standard]\ntimeStart1=08:30\n", ""},  // a time has no numeric range
  };
  for (const Case& c : cases) {
    std::string error;
    const auto b = ParseBackup(c.text, &error);
    if (*c.reason == 0) {
      EXPECT_TRUE(b) << c.text << " -> " << error;
    } else {
      EXPECT_FALSE(b) << c.text;
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
  }
}

TEST_F(BackupFileTest, OnlyARegularFileOfABackupFilesSizeIsRead) {
  namespace fs = std::filesystem;
  ASSERT_EQ(mkfifo(env.path("fifo.fbk").c_str(), 0600), 0);  // would block a plain read
  fs::create_symlink("/dev/zero", env.path("zero.fbk"));     // would never end
  // The header plus kFbkMaxBytes filler puts the file past the limit, so it is refused on its
  // size.
  env.writeFile("big.fbk", "[System]\n" + std::string(kFbkMaxBytes, ';'));
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {{"fifo.fbk", "not a regular file"}, {"zero.fbk", "not a regular file"}, {"big.fbk", "larger than"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadBackupFile(env.path(c.file), &error)) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << " -> " << error;
  }
}

TEST_F(BackupFileTest, WhateverTheRegistryHoldsExportsAsAFileThatReadsBack) {
  // The fees text is not a number, and the area entry has a comma in its name and unbalanced
  // brackets in its text.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\local]\n\"fees\"=\"cheap\"\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\0086\\Area]\n\"0,1\"=\"a[b[c]\"\n");
  {
    const RegKey root = s::OpenKey(s::root::key, {}, true);
    // The dial name gets a newline and a control byte, and the title row a name with bytes that
    // are not valid text.
    s::Write(root, s::root::DefaultDial, "two\nlines\x01");
    const RegKey title = s::OpenKey(s::rmailtitle::key, {}, true);
    platform::RegSetValueExA(title.handle(), "bad\xff\xfe", platform::REG_SZ, "", 0);
  }
  // The export must turn all of this into a file the parser accepts.
  const std::string text = FormatBackup(ReadBackupFromRegistry());
  std::string error;
  const auto back = ParseBackup(text, &error);
  ASSERT_TRUE(back) << error << "\n" << text;
  // A number text the readers cannot read is written as their default.
  EXPECT_EQ(back->value("local", "fees"), std::string(s::local::fees.def));
  // The newline became a space and the control byte was dropped.
  EXPECT_EQ(back->value("System", "DefaultDial"), "two lines");
  // Each invalid byte in the value name became '?'.
  EXPECT_EQ((*back->lists[kFbkRMailTitle])[0], (FbkRow{"bad??"}));
}

}  // namespace
}  // namespace tarrivo::core
