// The optimisation, web favourites and web filter pages driven through their
// controls: boxes tick the hidden lists, apply reports, the bookmark list
// edits and saves, the exports stay in their folders, the filter files are
// written only when they changed.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

#include "config/helpers/favpages.h"
#include "config/helpers/filterpages.h"
#include "config/network/netpages.h"
#include "core/formats/bookmarkfile.h"
#include "core/formats/webfilter.h"
#include "frmsetting_fixture.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace tarrivo::config {
namespace {

using HelperPagesTest = FrmSettingTest;

// Numbers the ticked rows from 1, matching the item numbers the tests use.
std::vector<int> ticked(const QListWidget* list) {
  std::vector<int> items;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) items.push_back(i + 1);
  return items;
}

TEST_F(HelperPagesTest, BoxesTickTheHiddenListsAsTheKindAndPlatformSay) {
  setenv("TARRIVO_WINVER", "4.10.1", 1);  // Windows 98
  platform::resetServices();
  TFrmSetting& f = open();
  QListWidget* net = f.netOptimisePage()->netList();
  QListWidget* startup = f.netOptimisePage()->startupList();
  EXPECT_EQ(ticked(net), (std::vector<int>{1, 2}));  // the name-space entries are absent
  child<QCheckBox>("chkOptimizeSpeed")->click();
  EXPECT_EQ(child<QComboBox>("cbxMODEMspeed")->count(), 8);  // the form's list until a kind is chosen
  // Choosing a kind swaps in that kind's speed list and selects its default.
  child<QRadioButton>("rbtnMODEM")->click();
  auto* speed = child<QComboBox>("cbxMODEMspeed");
  EXPECT_EQ(speed->count(), 3);
  EXPECT_EQ(speed->currentText(), "56");
  // Items 9 to 11 are the kind items: modem ticks 11, cable 9 and ADSL 10, and each choice unticks
  // the others.
  const auto kinds = [&] {
    std::vector<int> k;
    for (int i : ticked(net))
      if (i >= 9 && i <= 11) k.push_back(i);
    return k;
  };
  EXPECT_EQ(kinds(), std::vector<int>{11});
  child<QRadioButton>("rbtnCM")->click();
  EXPECT_EQ(speed->currentText(), "2000");
  EXPECT_EQ(kinds(), std::vector<int>{9});
  child<QRadioButton>("rbtnADSL")->click();
  EXPECT_EQ(speed->currentText(), "512");
  EXPECT_EQ(kinds(), std::vector<int>{10});
  child<QCheckBox>("chkOptimizeSpeed")->click();
  // Unticking the speed box clears whichever kind item was ticked.
  EXPECT_TRUE(kinds().empty());
  child<QCheckBox>("chkOptimizeInternet")->click();
  // The Internet box ticks items 2, 14 and 15.
  for (int i : {2, 14, 15}) EXPECT_EQ(net->item(i - 1)->checkState(), Qt::Checked) << i;
  // Start-up on Windows 98: 1, 2, the "98/Me" items, 7 and 12.
  for (int i = 0; i < startup->count(); ++i) startup->item(i)->setCheckState(Qt::Unchecked);
  // The list is cleared first, so only what the box ticks remains.
  child<QCheckBox>("chkOptimize")->click();
  EXPECT_EQ(ticked(startup), (std::vector<int>{1, 2, 5, 7, 8, 9, 12}));
  // The window is rebuilt on the default platform after the version setting is removed, and the
  // same box ticks a different set.
  form_.reset();
  unsetenv("TARRIVO_WINVER");
  platform::resetServices();
  TFrmSetting& xp = open();
  QListWidget* xpStartup = xp.netOptimisePage()->startupList();
  for (int i = 0; i < xpStartup->count(); ++i) xpStartup->item(i)->setCheckState(Qt::Unchecked);
  child<QCheckBox>("chkOptimize")->click();
  EXPECT_EQ(ticked(xpStartup), (std::vector<int>{1, 2, 3, 4, 6, 7, 10, 11, 12}));
}

TEST_F(HelperPagesTest, ApplyReportsAndWritesOnlyTheEmulatedSystem) {
  setenv("TARRIVO_WINVER", "4.10.1", 1);
  platform::resetServices();
  // An empty MSTCP key for the apply to write into, and a stored flag that the page loads as
  // ticked item 7.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\MSTCP]\n\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager]\n\"GlobalFlag\"=dword:20100000\n");
  TFrmSetting& f = open();
  EXPECT_EQ(f.netOptimisePage()->netList()->item(6)->checkState(), Qt::Checked);  // item 7 loaded
  // No connection kind is chosen, so the report gains a second line and no receive window is
  // written.
  click("btnNetOptimize");
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_TRUE(notices_[0].startsWith(QStringLiteral("优化报告:")) || notices_[0].startsWith("Optimisation report:"))
      << notices_[0].toStdString();
  EXPECT_TRUE(notices_[0].contains("\r")) << "no kind chosen: the second line";
  platform::HKEY k = nullptr;
  ASSERT_EQ(
      platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\VxD\\MSTCP", &k),
      platform::ERROR_SUCCESS);
  EXPECT_NE(platform::RegQueryValueExA(k, "DefaultRcvWindow", nullptr, nullptr), platform::ERROR_SUCCESS);
  // The modem at 33.6 kbit/s: MSS 536, a window of 7 segments.
  child<QCheckBox>("chkOptimizeSpeed")->click();
  child<QRadioButton>("rbtnMODEM")->click();
  child<QComboBox>("cbxMODEMspeed")->setCurrentText("33.6");
  notices_.clear();
  click("btnNetOptimize");
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_FALSE(notices_[0].contains("\r"));
  std::vector<std::uint8_t> data;
  ASSERT_EQ(platform::RegQueryValueExA(k, "DefaultRcvWindow", nullptr, &data), platform::ERROR_SUCCESS);
  ASSERT_EQ(data.size(), 4u);
  // 536 times 7 is 3752, which fits in the two low bytes of the four-byte little-endian value.
  EXPECT_EQ(data[0] | data[1] << 8, 3752);
  platform::RegCloseKey(k);
  // Apply on the emulated system also writes msdos.sys under drive_c.
  EXPECT_TRUE(env.exists("drive_c/msdos.sys"));
  // The button stays usable after an apply, so it can run again.
  EXPECT_TRUE(child<QPushButton>("btnNetOptimize")->isEnabled());
  unsetenv("TARRIVO_WINVER");
  platform::resetServices();
}

TEST_F(HelperPagesTest, LogonPasswordIsNeverShownAndWrittenOnlyWhenTyped) {
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]\n"
      "\"AutoAdminLogon\"=\"1\"\n\"DefaultDomainName\"=\"WORK\"\n\"DefaultUserName\"=\"anna\"\n"
      "\"DefaultPassword\"=\"hex:8c\"\n");
  // The stored logon password is never loaded into the field.
  open();
  EXPECT_TRUE(child<QCheckBox>("chkAutoLogin")->isChecked());
  EXPECT_EQ(child<QLineEdit>("edtDefaultUserName")->text(), "anna");
  EXPECT_TRUE(child<QLineEdit>("edtDefaultPassword")->text().isEmpty());
  // Applying with an empty, untyped password field leaves the stored password exactly as it was.
  click("btnNetOptimize");
  std::string text, error;
  ASSERT_TRUE(
      platform::RegExportText("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", &text, &error));
  EXPECT_NE(text.find("\"DefaultPassword\"=\"hex:8c\""), std::string::npos) << text;
}

// A bookmark file of (protocol, address, category, title) rows.
std::string record(std::string_view protocol, std::string_view address, std::string_view category,
                   std::string_view title) {
  // One encoded row. Tests join several of these to build a multi-row file.
  return core::EncodeBookmarks(
      {{std::string(protocol), std::string(address), std::string(category), std::string(title)}});
}

TEST_F(HelperPagesTest, BookmarkListOpensEditsAndSaves) {
  // Four rows, one with no protocol or address: it is not listed but its category still appears in
  // the tree.
  env.writeFile("URL/hisurl.his", record("http://", "a.org", "news", "A") + record("", "", "empty", "-") +
                                      record("http://", "b.org", "news", "B") + record("ftp://", "c.org", "", "C"));
  TFrmSetting& f = open();
  TFavouritesPage* page = f.favouritesPage();
  click("VelquorButton2");
  QTreeWidget* list = page->list();
  // Rows whose address is empty are dropped, leaving three listed.
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(3), "a.org");
  EXPECT_EQ(list->topLevelItem(0)->text(TFavouritesPage::kCheckColumn), "-");
  QTreeWidgetItem* root = page->tree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), QStringLiteral("ＩＥ收藏夹"));
  QStringList kinds;
  for (int i = 0; i < root->childCount(); ++i) kinds << root->child(i)->text(0);
  // The category nodes follow the order categories first appear in the file, including the empty
  // one.
  EXPECT_EQ(kinds, (QStringList{"news", "empty", ""}));
  // Selecting ticks, deselecting unticks; "select all" selects every row.
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
  list->setCurrentItem(list->topLevelItem(2));
  EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
  child<QCheckBox>("chkAllsite")->click();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked);
  child<QCheckBox>("chkAllsite")->click();
  // The properties dialog writes its trimmed fields back into the selected row.
  list->setCurrentItem(list->topLevelItem(2));
  // The dialog is modal, so a timer fills it while editSelectedRow waits. The trimmed fields reach
  // the row even though the dialog is closed with reject.
  QTimer::singleShot(50, [] {
    auto* dlg = qobject_cast<TfrmURLprop*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->edtURLAddr->text(), "c.org");
    dlg->edtURLName->setText("  Renamed ");
    dlg->edtURLKind->setText(" tools ");
    dlg->reject();
  });
  page->editSelectedRow();
  EXPECT_EQ(list->topLevelItem(2)->text(1), "Renamed");
  EXPECT_EQ(list->topLevelItem(2)->text(0), "tools");
  // Delete the ticked row and any unreachable one.
  list->setCurrentItem(list->topLevelItem(0));
  // The check column marks this row as unreachable, so Delete removes it along with the ticked row
  // 0.
  list->topLevelItem(1)->setText(TFavouritesPage::kCheckColumn, "??");
  click("VelquorButton4");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // Saving writes the rows and keeps the categories without a bookmark; the list clears.
  click("VelquorButton3");
  EXPECT_EQ(list->topLevelItemCount(), 0);
  const core::TBookmarkList saved = core::ReadBookmarkFile();
  ASSERT_EQ(saved.rows.size(), 3u);  // the row, and "news" and "empty" kept
  EXPECT_EQ(saved.rows[0], (core::TBookmark{"ftp://", "c.org", "tools", "Renamed"}));
  EXPECT_EQ(saved.rows[1].category, "news");
  EXPECT_EQ(saved.rows[1].title, "-");
  EXPECT_EQ(core::ReadCategoryFile().names, (std::vector<std::string>{"empty", "news", "tools"}));
  // An empty list is not saved: the button goes grey and the file stays.
  click("VelquorButton3");
  EXPECT_FALSE(child<QPushButton>("VelquorButton3")->isEnabled());
  EXPECT_EQ(core::ReadBookmarkFile().rows.size(), 3u);
}

TEST_F(HelperPagesTest, AnOptimisationThatCouldNotBeWrittenIsNamedInsteadOfReported) {
  // A file where the drive folder should be, so the apply cannot write there.
  env.writeFile("drive_c", "a file where the stand-in drive goes");
  open();
  notices_.clear();
  click("btnNetOptimize");
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_FALSE(notices_[0].startsWith(QStringLiteral("优化报告:"))) << notices_[0].toStdString();
  // The notice names the path that failed in place of the report.
  EXPECT_TRUE(notices_[0].contains("drive_c")) << notices_[0].toStdString();
}

TEST_F(HelperPagesTest, ABookmarkFileThatCouldNotBeSavedIsNamedInTheNotice) {
  env.writeFile("URL/hisurl.his", record("http://", "a.org", "news", "A"));
  open();
  click("VelquorButton2");
  // A folder where the category file goes: the bookmarks are written, the categories not.
  env.writeFile("URL/urlkind.knd/x", "in the way");
  notices_.clear();
  click("VelquorButton3");
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_TRUE(notices_[0].contains("urlkind.knd")) << notices_[0].toStdString();
  EXPECT_FALSE(notices_[0].contains("hisurl.his")) << notices_[0].toStdString();
}

TEST_F(HelperPagesTest, ExportsStayInsideTheirTargetsAndReport) {
  TFrmSetting& f = open();
  const std::string target = env.path("windows/Favorites");
  // With no bookmark file there is nothing to export: one notice, and the target folder is not
  // created.
  f.favouritesPage()->ExportFavourites(target);
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_TRUE(notices_[0].contains(QStringLiteral("没有找到地址簿")) || notices_[0].contains("No bookmark"));
  EXPECT_FALSE(std::filesystem::exists(target));
  // Categories "..", "/" and "C:\x" must not lead outside the target: the first two fall back to
  // the target itself and the last keeps only "x".
  env.writeFile("URL/hisurl.his", record("http://", "a.org", "..", "A") + record("http://", "b.org", "/", "B") +
                                      record("http://", "c.org", "C:\\x", "C") + record("http://", "d.org", "", "D"));
  notices_.clear();
  f.favouritesPage()->ExportFavourites(target);
  ASSERT_EQ(notices_.size(), 1);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(env.path("windows")))
    if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), env.path("windows")).string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<std::string>{"Favorites/A.url", "Favorites/B.url", "Favorites/D.url", "Favorites/x/C.url"}));
  // The HTML export writes each bookmark as an anchor of its full address and title.
  EXPECT_TRUE(f.favouritesPage()->ExportBookmarksHtml(QString::fromStdString(env.path("out.html"))));
  EXPECT_NE(env.readFile("out.html").find("<A HREF=\"http://c.org\">C</A>"), std::string::npos);
}

TEST_F(HelperPagesTest, FilterFilesLoadAndAreWrittenOnlyWhenChanged) {
  env.writeFile("setting/ieTITLEs.dat", "casino\r\nlottery\r\n");
  // Entries 1, 2 and 4: the one numbered 4, after the gap at 3, is not listed, as the count of two
  // shows.
  env.writeFile("setting/popups.dat", "[inhebited]\n1=http://a.org/pop|Pop A\n2=b.org|Pop B\n4=d.org|D\n");
  TFrmSetting& f = open();
  EXPECT_EQ(child<QPlainTextEdit>("memTitles")->toPlainText(), "casino\nlottery");
  auto* popups = child<QTreeWidget>("lvPopups");
  ASSERT_EQ(popups->topLevelItemCount(), 2);
  EXPECT_EQ(popups->topLevelItem(0)->text(0), "Pop A");
  // Without a selection nothing moves.
  click("dxButton47");
  EXPECT_EQ(popups->topLevelItemCount(), 2);
  popups->setCurrentItem(popups->topLevelItem(0));
  // The selected popup leaves the list and its address goes to the shown list.
  click("dxButton47");
  EXPECT_EQ(popups->topLevelItemCount(), 1);
  EXPECT_EQ(child<QPlainTextEdit>("memShowPopups")->toPlainText(), "http://a.org/pop");
  child<QPlainTextEdit>("memURLs")->setPlainText("ads.example\ntracker");
  child<QCheckBox>("chkRealTimeIE")->setChecked(true);
  (void)f;
  close();
  // Changed lists are written one entry per line, each line ending in CRLF.
  EXPECT_EQ(env.readFile("setting/ieURLs.dat"), "ads.example\r\ntracker\r\n");
  EXPECT_EQ(env.readFile("setting/iePopups.dat"), "http://a.org/pop\r\n");
  EXPECT_EQ(env.readFile("setting/ieTITLEs.dat"), "casino\r\nlottery\r\n");
  // The contents list was never changed, so its file is not created.
  EXPECT_FALSE(env.exists("setting/ieContents.dat"));
  EXPECT_TRUE(core::ReadFilterSwitches().realWatch);
  // Only Pop B is left in the popup list after Pop A was moved.
  EXPECT_EQ(core::ReadPopupList(), (std::vector<core::PopupEntry>{{"Pop B", "b.org"}}));
}

}  // namespace
}  // namespace tarrivo::config
