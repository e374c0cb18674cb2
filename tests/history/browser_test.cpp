// The history browser offscreen: the tree, the reads of each set, the
// damaged-file question, the column layout and the settings kept over a
// restart, the monitor's messages.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>

#include "browser_fixture.h"
#include "core/settings/settings.h"
#include "fixtures/opener_recorder.h"
#include "history/analysispage.h"
#include "history/maintenance.h"
#include "history/tabrec.h"
#include "kit/msg.h"
#include "kit/notebook.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace tarrivo::history {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace hs = core::settings::browse;

// A single listed account; passing it to open() keeps the tests off the machine's own list, so
// records of other accounts in the files (such as bob's) belong to no listed account.
const std::vector<std::string> kAlice = {"alice[16300]"};

// Collects cell c of every row of the grid model, in the model's row order, as the formatted text
// the grid holds.
std::vector<std::string> column(const TfrmDetail& form, int c) {
  std::vector<std::string> out;
  for (int r = 0; r < form.gridModel()->rowCount(); ++r) out.push_back(form.gridModel()->cell(r, c));
  return out;
}

// Only sets the two date pickers; the tests then select a set so that the read uses the new
// period.
void setPeriod(TfrmDetail& form, int y0, int m0, int d0, int y1, int m1, int d1) {
  form.dtpFrom->setDate(QDate(y0, m0, d0));
  form.dtpTo->setDate(QDate(y1, m1, d1));
}

// Opened with alice alone: the root holds five set nodes, and the current-records set lists that
// one account under it.
TEST_F(BrowserTest, TreeOfSetsAndTheCurrentRecordsAtStart) {
  auto form = open(&kAlice);
  QTreeWidgetItem* root = form->TreeView1->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), QStringLiteral("HISTORY"));
  ASSERT_EQ(root->childCount(), 5);
  EXPECT_EQ(form->setNode(0)->text(0), QStringLiteral("当前记录"));
  EXPECT_EQ(form->setNode(0)->child(0)->text(0), QStringLiteral("alice[16300]"));
  // Three month files sit in the program's Fee folder, and the third holds no records, so its
  // label has no date range.
  ASSERT_EQ(form->setNode(1)->childCount(), 3);
  // A month file's label names its billing month and the dates it holds.
  EXPECT_EQ(form->setNode(1)->child(1)->text(0), QStringLiteral("2003-12[fee200312.fic] 2003-12-25 ~ 2004-01-09"));
  EXPECT_EQ(form->setNode(1)->child(1)->toolTip(0),
            QStringLiteral("记录的日期：2003-12-25 至 2004-01-09（文件以结算月份命名）"));
  EXPECT_EQ(form->setNode(1)->child(2)->text(0), QStringLiteral("2004-01[fee200401.fic]")) << "an empty file";
  EXPECT_EQ(form->setNode(2)->childCount(), 1);
  // Set 2 has one child node while set 3 has none.
  EXPECT_EQ(form->setNode(3)->childCount(), 0);
  // Set 0 is read at start: the open period with the time before metering.
  EXPECT_EQ(form->gridModel()->rowCount(), 2);
  EXPECT_THAT(form->totalsText().toStdString(), HasSubstr("总计(话费+网费):4.04元;"));
  EXPECT_THAT(form->statusPanel0->text().toStdString(), HasSubstr("当前记录;总计(话费+网费):4.04元;"));
  EXPECT_EQ(form->statusPanel1->text(), QStringLiteral("读取完毕"));
  // The plain table, not the analysis, is shown at start.
  EXPECT_EQ(form->gridPanel->currentWidget(), form->StringGrid1);
  EXPECT_EQ(form->Notebook1->ActivePage(), QStringLiteral("Table"));
}

// Each case gives a set, a child (-1 for the set node itself), the rows expected for Dec 1 to Jan
// 31, and whether the date pickers are enabled. Month files ignore the period, so their pickers
// are off.
TEST_F(BrowserTest, SetsAndTheirFilters) {
  auto form = open(&kAlice);
  setPeriod(*form, 2003, 12, 1, 2004, 1, 31);
  struct Case {
    int set, child;
    std::size_t rows;
    bool pickers;
  };
  // Worked numbers: the phone set (3) gives 2 rows and the network set (4) gives 7, together the 9
  // of set 2. Set 0's alice child shows 1 of the 2 current records seen at start.
  for (const Case& c : {Case{1, 1, 6, false}, Case{1, 2, 0, false}, Case{2, -1, 9, true}, Case{3, -1, 2, true},
                        Case{4, -1, 7, true}, Case{2, 0, 6, true}, Case{0, 0, 1, false}}) {
    select(*form, c.set, c.child);
    EXPECT_EQ(static_cast<std::size_t>(form->gridModel()->rowCount()), c.rows) << c.set << "/" << c.child;
    EXPECT_EQ(form->dtpFrom->isEnabled(), c.pickers) << c.set << "/" << c.child;
  }
  // Network records carry no phone fee.
  select(*form, 4);
  // The phone-fee cell is right-aligned to eight characters, so zero reads "    0.00".
  for (const std::string& fee : column(*form, core::kColPhoneFee)) EXPECT_EQ(fee, "    0.00");
}

// A new tree node shows its analysis from the top; the tool buttons carry
// their pictures and hints.
TEST_F(BrowserTest, ANewNodeScrollsTheAnalysisToItsTopAndButtonsHaveHints) {
  // Shown at a fixed size so the scroll box is laid out and gets a scroll range; the wait for a
  // nonzero maximum comes before scrolling to the bottom.
  auto form = open(&kAlice);
  form->resize(900, 500);
  form->show();
  form->btnAnalyseClick();
  QScrollBar* bar = form->analysisPage->ScrollBox1->verticalScrollBar();
  ASSERT_TRUE(testing::waitForEvents([&] { return bar->maximum() > 0; }));
  bar->setValue(bar->maximum());
  ASSERT_GT(bar->value(), 0);
  // Set 2 is a different node from the one read at start, so selecting it must put the analysis
  // back at the top.
  select(*form, 2);
  EXPECT_EQ(bar->value(), 0);
  for (const QToolButton* b : {form->btnReport, form->btnAnalyse, form->btnTimer, form->btnCorrect, form->btnPrint,
                               form->btnHTML, form->btnText}) {
    EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    // The report and analyse buttons are checked for a picture only, not for a hint.
    if (b != form->btnReport && b != form->btnAnalyse) {
      EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    }
  }
  // Every node, the root and the month files included, carries an icon.
  for (QTreeWidgetItemIterator it(form->TreeView1); *it; ++it) EXPECT_FALSE((*it)->icon(0).isNull());
}

// Help: the tool bar's button (and F1) opens the user guide of the language.
TEST_F(BrowserTest, HelpButtonOpensTheUserGuide) {
  // The recorder captures what the program asks the platform to open, so the path can be checked
  // without starting a viewer.
  const testing::OpenerRecorder opener(env);
  auto form = open(&kAlice);
  EXPECT_EQ(form->btnHelp->text(), QStringLiteral("帮助"));
  EXPECT_FALSE(form->btnHelp->icon().isNull());
  ASSERT_NE(form->btnHelp->defaultAction(), nullptr);
  EXPECT_EQ(form->btnHelp->defaultAction()->shortcut(), QKeySequence(Qt::Key_F1));
  // The F1 shortcut works only while the action belongs to the window, hence this check beside the
  // shortcut itself.
  EXPECT_TRUE(form->actions().contains(form->btnHelp->defaultAction()));
  form->btnHelp->click();
  EXPECT_TRUE(opener.waitFor(env.path("help/guide.zh.html"))) << opener.log();
}

// Month file fee200312 holds a damaged record. With kSkipRecord only that record goes (6 rows);
// with kSkipFile reading stops there, leaving the 2 before it.
TEST_F(BrowserTest, DamagedFileIsAskedOncePerRead) {
  auto form = open(&kAlice);
  select(*form, 1, 1);
  EXPECT_EQ(damagedAsked, 1);
  EXPECT_EQ(form->gridModel()->rowCount(), 6);
  damagedAnswer = core::DamagedChoice::kSkipFile;
  // The node is already current, so select() reads again through dxButton1Click, and the count
  // shows one question per read.
  select(*form, 1, 1);
  EXPECT_EQ(damagedAsked, 2);
  EXPECT_EQ(form->gridModel()->rowCount(), 2) << "the records before the damaged one";
}

// Selecting starts a read without waiting. The sleep lets the reader reach the damaged file while
// no events run, and destroying the window must then return. The question is never shown, since it
// needs the event loop.
TEST_F(BrowserTest, AWindowGoingWhileTheDamagedQuestionWaitsDoesNotHang) {
  auto form = open(&kAlice);
  form->TreeView1->setCurrentItem(form->setNode(1)->child(1));
  ASSERT_TRUE(form->isReading());
  // No events run meanwhile, so the reader comes to the damaged file and
  // waits for the window's answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  form.reset();
  EXPECT_EQ(damagedAsked, 0);
}

// Sort index 1 lists the newest start first, and fee style 1 prints three decimals, so row 2
// (2004-01-05 10:00) reads "   3.100" instead of two places.
TEST_F(BrowserTest, SortOrderFeeStyleAndDayFlags) {
  auto form = open(&kAlice);
  form->cbxSortType->setCurrentIndex(1);
  form->cbxFeeStyle->setCurrentIndex(1);
  select(*form, 1, 1);
  EXPECT_THAT(column(*form, core::kColStartDate),
              ElementsAre("2004-01-09 08:00:00 | 08:00:00[1", "2004-01-08 10:00:00 | 10:00:00[1",
                          "2004-01-05 10:00:00 | 10:00:00[1", "2004-01-05 08:00:00 | 08:00:00[0",
                          "2003-12-31 23:50:00 | 23:50:00[1", "2003-12-25 10:00:00 | 10:00:00[1"));
  EXPECT_EQ(form->gridModel()->cell(2, core::kColTotalFee), "   3.100");
  // The detail popup's text and the summary line of a listed account.
  const QString detail = form->DetailText(2);
  EXPECT_THAT(detail.toStdString(), HasSubstr(" ■"));
  EXPECT_THAT(detail.toStdString(), HasSubstr("   3.100"));
  EXPECT_THAT(detail.toStdString(), HasSubstr("※"));
  // Row 2's summary names its account; row 0's falls back to the grid's totals.
  EXPECT_THAT(form->SummaryText(2).toStdString(), HasSubstr("帐号:alice[16300] "));
  EXPECT_EQ(form->SummaryText(0), form->totalsText()) << "bob is not a listed account";
}

TEST_F(BrowserTest, ColumnsMovedResetAndThePhoneColumns) {
  // Alice pays the line charge here (flag 0), so her phone columns are shown.
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"chkfreephone"=hex:00,00,00,00
)");
  {
    auto form = open(&kAlice);
    form->show();
    QHeaderView* header = form->StringGrid1->horizontalHeader();
    EXPECT_FALSE(form->StringGrid1->isColumnHidden(core::kColPhoneFee)) << "alice pays for the line";
    EXPECT_TRUE(form->StringGrid1->isColumnHidden(core::kColStartTag));
    // StartTag sits at visual position 0, so moving Connect there pushes it to 1.
    header->moveSection(header->visualIndex(core::kColConnect), 0);
    // Read straight after the move, before the window closes, so the positions are written as soon
    // as a column moves.
    const ColumnPositions moved = ReadColumnPositions();
    EXPECT_EQ(moved[core::kColConnect], 0);
    EXPECT_EQ(moved[core::kColStartTag], 1);
    form->StringGrid1->setColumnWidth(core::kColServerIp, 77);
    form->close();
  }
  {
    auto form = open(&kAlice);
    QHeaderView* header = form->StringGrid1->horizontalHeader();
    EXPECT_EQ(header->visualIndex(core::kColConnect), 0) << "the layout comes back from TabRec.ini";
    EXPECT_EQ(form->StringGrid1->columnWidth(core::kColServerIp), 77) << "and the widths from the registry";
    // The reset action restores the default order both on screen and in the saved file, and the
    // server IP column's width goes back to 200.
    form->N1_old->trigger();
    EXPECT_EQ(header->visualIndex(core::kColConnect), core::kColConnect);
    EXPECT_EQ(ReadColumnPositions(), DefaultColumnPositions());
    EXPECT_EQ(form->StringGrid1->columnWidth(core::kColServerIp), 200);
  }
  // Every account free of the line charge: the four phone columns go.
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"chkfreephone"=hex:01,00,00,00
)");
  auto form = open(&kAlice);
  // With the flag at 1 and alice as the only listed account, all four phone columns are hidden
  // while the network fee stays.
  for (int c : {core::kColPDelay, core::kColPMin, core::kColPhoneFee, core::kColPTimes})
    EXPECT_TRUE(form->StringGrid1->isColumnHidden(c)) << c;
  EXPECT_FALSE(form->StringGrid1->isColumnHidden(core::kColNetFee));
}

TEST_F(BrowserTest, SettingsSurviveARestart) {
  {
    auto form = open(&kAlice);
    // Five settings are changed, one of them the grid-line toggle, which turns grid lines off.
    form->cbxSortType->setCurrentIndex(1);
    form->cbxDateShowStyle->setCurrentIndex(1);
    form->menGridLine_old->trigger();
    setPeriod(*form, 2003, 12, 20, 2004, 1, 10);
    form->chkNote->setChecked(false);
    form->close();
  }
  auto form = open(&kAlice);
  EXPECT_EQ(form->cbxSortType->currentIndex(), 1);
  EXPECT_EQ(form->cbxDateShowStyle->currentIndex(), 1);
  EXPECT_FALSE(form->menGridLine_old->isChecked());
  EXPECT_FALSE(form->StringGrid1->showGrid());
  EXPECT_EQ(form->dtpFrom->date(), QDate(2003, 12, 20));
  EXPECT_EQ(form->dtpTo->date(), QDate(2004, 1, 10));
  // The hint box comes back checked even though it was unchecked before closing.
  EXPECT_TRUE(form->chkNote->isChecked()) << "hints stay on for the first ten starts";
  // The two windows opened in this test count as two uses.
  EXPECT_EQ(core::settings::Read(core::settings::OpenKey(hs::key), hs::new_use_times), 2);
}

TEST_F(BrowserTest, MonitorMessagesSelectSetsAndPages) {
  auto form = open(&kAlice);
  setPeriod(*form, 2003, 12, 1, 2004, 1, 31);
  struct Case {
    kit::UINT msg;
    int set;
  };
  // Each monitor message id is paired with the set node it must make current. The wait covers both
  // the selection, which arrives through events, and the read it starts.
  for (const Case& c : {Case{1329, 3}, Case{1330, 4}, Case{1327, 1}, Case{1326, 0}}) {
    form->endpoint()->deliver({c.msg, 0, 0});
    ASSERT_TRUE(testing::waitForEvents([&] { return form->TreeView1->currentItem() == form->setNode(c.set); }))
        << c.msg;
    ASSERT_TRUE(waitRead(*form));
  }
  // This message turns the notebook to the Report page.
  form->endpoint()->deliver({1331, 0, 0});
  EXPECT_TRUE(testing::waitForEvents([&] { return form->Notebook1->ActivePage() == QStringLiteral("Report"); }));
}

TEST_F(BrowserTest, FoldersAreMadeAndLooseRecordFilesMovedIn) {
  const std::string fee = env.readFile("Fee/ThisMon.fic");
  // The Fee folder is removed and loose files are left in the program directory, to be sorted by
  // extension: .fic into Fee, .lst into URL. The tmp folder is also made.
  std::filesystem::remove_all(env.path("Fee"));
  env.writeFile("fee200312.fic", fee);
  env.writeFile("links.lst", "x");
  PrepareProgramFolders();
  EXPECT_TRUE(env.exists("Fee/fee200312.fic"));
  EXPECT_FALSE(env.exists("fee200312.fic"));
  EXPECT_TRUE(env.exists("URL/links.lst"));
  EXPECT_TRUE(platform::directoryExists(env.path("tmp")));
}

TEST(BrowserCells, TrafficForms) {
  // Units step by 1000: 2500000 KB is 2.50GB, 6834 KB is 6.83MB, and 500 bytes still shows as
  // 0.50KB.
  EXPECT_EQ(KilobytesCellText(2500000), QStringLiteral("2.50GB"));
  EXPECT_EQ(BytesCellText(500), QStringLiteral("0.50KB"));
  EXPECT_EQ(BytesCellText(3500000), QStringLiteral("3.50MB"));
  EXPECT_EQ(KilobytesCellText(6834), QStringLiteral("6.83MB"));
}

}  // namespace
}  // namespace tarrivo::history

namespace tarrivo::history {
namespace {

// In English nothing the browser shows stays Chinese: the window title,
// controls and their hints, list items and tree nodes, column captions and
// the summary line.
TEST_F(BrowserTest, EnglishLeavesNoChineseText) {
  // A code page in the environment and an English language file; the services are reset so that
  // both take effect before the window opens.
  setenv("TARRIVO_ACP", "1252", 1);
  platform::resetServices();
  env.writeFile("setting/language.ini", "[Now]\nlangset=English\n");
  const std::vector<std::string> accounts = {"alice[16300]"};
  auto form = open(&accounts);
  select(*form, 2);
  // Matches CJK symbols, kana and ideographs, plus fullwidth forms; any of these left in a
  // collected text fails the test.
  const QRegularExpression han(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
  std::vector<QString> shown;
  for (const auto* w : form->findChildren<QLabel*>()) shown.push_back(w->text());
  for (const auto* w : form->findChildren<QAbstractButton*>()) {
    shown.push_back(w->text());
    shown.push_back(w->toolTip());
  }
  shown.push_back(form->windowTitle());
  EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Records (Build "))) << form->windowTitle().toStdString();
  for (QTreeWidgetItemIterator it(form->TreeView1); *it; ++it) {
    shown.push_back((*it)->text(0));
    shown.push_back((*it)->toolTip(0));
  }
  for (const auto* w : form->findChildren<QLineEdit*>()) shown.push_back(w->text());
  for (const auto* w : form->findChildren<QComboBox*>())
    for (int i = 0; i < w->count(); ++i) shown.push_back(w->itemText(i));
  for (const auto* a : form->findChildren<QAction*>()) shown.push_back(a->text());
  for (int c = 0; c < form->gridModel()->columnCount(); ++c)
    shown.push_back(form->gridModel()->headerData(c, Qt::Horizontal).toString());
  // The Report page: the analysis, the pies' texts and every chart's title and labels.
  const TAnalysisPage& page = *form->analysisPage;
  ASSERT_FALSE(page.analysisText().isEmpty());
  shown.push_back(page.analysisText());
  shown.push_back(page.pies().text);
  for (const AnalysisPie& pie : page.pies().pies) {
    shown.push_back(pie.title);
    for (const PieSlice& s : pie.slices) shown.push_back(s.label);
  }
  // Each chart mode is drawn in turn so that every series title and label gets collected.
  for (int m = 0; m < kChartModeCount; ++m) {
    form->analysisPage->chartButtonClick(static_cast<ChartMode>(m));
    const BarSeries series = page.currentSeries();
    EXPECT_FALSE(series.title.isEmpty()) << m;
    shown.push_back(series.title);
    for (const QString& label : series.labels) shown.push_back(label);
  }
  // The words the page draws itself (table captions, pie sentences).
  core::TLanguage english;
  // The check on key 44 shows that the English table is the one loaded.
  english.LoadCurrent("Chinese");
  EXPECT_EQ(english.Text("Tips_History", 44), "Analysis of the records");
  // Every Tips_History entry from 27 to 243 is collected, covering words the page draws itself and
  // that no widget holds.
  for (int key = 27; key <= 243; ++key) shown.push_back(QString::fromStdString(english.Text("Tips_History", key)));
  // The Editor page's grid, and what backup, restore and correction say.
  for (const auto* grid : form->findChildren<QTableWidget*>())
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c) shown.push_back(grid->item(r, c)->text());
  THistoryMaintenance* m = form->maintenance();
  // The hooks stand in for the dialogs. The chosen folder lies under "plain", which is written as
  // an ordinary file below, so no folder can be made there. Confirm always declines.
  m->chooseFolder = [&](const QString& title) {
    shown.push_back(title);
    return QString::fromStdString(env.path("plain/backup"));
  };
  m->warn = [&](const QString& text) { shown.push_back(text); };
  m->confirm = [&](const QString& text) {
    shown.push_back(text);
    return false;
  };
  env.writeFile("plain", "a file");
  form->btnBackup->click();
  form->btnRestore->click();
  form->btnCorrect->click();
  ASSERT_TRUE(testing::waitForEvents([&] { return !m->busy() && !form->isReading(); }));
  // The warning popup's text is collected too.
  ASSERT_NE(kit::MessagePopup(), nullptr);
  shown.push_back(kit::MessagePopup()->lblWarn->text());
  for (const QString& text : shown) EXPECT_FALSE(text.contains(han)) << text.toStdString();
  // Guards against the checks passing on an almost empty collection.
  EXPECT_GE(shown.size(), 4u);
  // Put back so that later tests read with the default code page.
  unsetenv("TARRIVO_ACP");
  platform::resetServices();
}

}  // namespace
}  // namespace tarrivo::history
