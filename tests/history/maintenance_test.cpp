// The browser's maintenance offscreen: backup failures and the cancelled
// copy, the correction by its button, and the time supplement of the Editor
// page (its stored texts and its effect on the totals).
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <unistd.h>

#include "browser_fixture.h"
#include "core/records/feefile.h"
#include "core/settings/settings.h"
#include "history/editorpage.h"
#include "history/maintenance.h"
#include "kit/msg.h"
#include "kit/notebook.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace tarrivo::history {
namespace {

namespace acc = core::settings::account;

// The account list passed to open() by most tests here.
const std::vector<std::string> kAlice = {"alice[16300]"};

class MaintenanceTest : public BrowserTest {
 protected:
  // The form with the user's answers scripted: folders chosen from
  // `folders`, questions answered yes, every message kept.
  std::unique_ptr<TfrmDetail> openScripted(const std::vector<std::string>* accounts = &kAlice) {
    // Each hook replaces a dialog of THistoryMaintenance, so these tests never wait for input.
    // Every folder request returns `chosen`, whatever its title, and the title is recorded.
    auto form = open(accounts);
    THistoryMaintenance* m = form->maintenance();
    m->chooseFolder = [this](const QString& title) {
      titles.push_back(title);
      return chosen;
    };
    m->confirm = [this](const QString& q) {
      questions.push_back(q);
      return true;
    };
    // Kept as "caption|text" so a test can check both parts in one string.
    m->notify = [this](const QString& text, const QString& caption) { notes.push_back(caption + "|" + text); };
    m->warn = [this](const QString& text) { warnings.push_back(text); };
    return form;
  }
  // A correction also rereads the view, so idle means the maintenance worker is done and the form
  // has stopped reading; returns the verdict of waitForEvents.
  static bool waitIdle(TfrmDetail& form) {
    return testing::waitForEvents([&] { return !form.maintenance()->busy() && !form.isReading(); });
  }
  // Empty when no message popup is open.
  static QString popupText() { return kit::MessagePopup() ? kit::MessagePopup()->lblWarn->text() : QString(); }

  QString chosen;
  QStringList titles, questions, notes, warnings;
};

TEST_F(MaintenanceTest, BackupFailuresAreShown) {
  env.writeFile("plain", "a file");
  // A directory named like a record file, so the copy of that record file fails even though the
  // folder itself exists.
  ASSERT_TRUE(platform::makeDirectories(env.path("part/fee200312.fic")));
  ASSERT_TRUE(platform::makeDirectories(env.path("readonly")));
  // Read and enter only, with no write bit.
  ASSERT_EQ(chmod(env.path("readonly").c_str(), 0555), 0);
  struct Case {
    const char* folder;
    const char* shown;  // the start of the message
  } const cases[] = {
      {"plain/backup", "不能创建目录"},  // below a file: no such folder can be made
      {"part", "备份失败："},            // one record file cannot be written there
      {"readonly", "备份失败："},        // a folder nobody may write into
  };
  auto form = openScripted();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Root may write into any folder.
    if (std::string(c.folder) == "readonly" && access(env.path("readonly").c_str(), W_OK) == 0) continue;
    warnings.clear();
    notes.clear();
    // Each case clicks Backup anew; each click must give exactly one warning and no notification.
    chosen = QString::fromStdString(env.path(c.folder));
    form->btnBackup->click();
    ASSERT_TRUE(waitIdle(*form));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QString::fromUtf8(c.shown))) << warnings[0].toStdString();
    EXPECT_TRUE(notes.isEmpty());
  }
  // The first folder request used the backup title.
  EXPECT_EQ(titles.value(0), QStringLiteral("请选择要做为备份的磁盘"));
  // After the failures the button is usable again.
  EXPECT_TRUE(form->btnBackup->isEnabled());
  // Gives back the write bit so the folder can be removed afterwards.
  chmod(env.path("readonly").c_str(), 0755);
}

TEST_F(MaintenanceTest, CancelledBackupIsAFailureAndARestoreAsksFirst) {
  auto form = openScripted();
  THistoryMaintenance* m = form->maintenance();
  // With zero delay the progress dialog appears at once instead of after a wait.
  m->progressDelayMs = 0;
  // The worker waits after its first file until the test has pressed cancel.
  CopyGate gate(1);
  m->copiedFile = gate.hook();
  chosen = QString::fromStdString(env.path("backup"));
  form->btnBackup->click();
  // The copy runs in the background, so the click returns with the worker busy and the button
  // disabled.
  ASSERT_TRUE(m->busy());
  EXPECT_FALSE(form->btnBackup->isEnabled());
  ASSERT_TRUE(testing::waitForEvents([&] { return m->progressDialog() && m->progressDialog()->isVisible(); }));
  auto* cancel = m->progressDialog()->findChild<QPushButton*>(QStringLiteral("btnCancelCopy"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
  // Cancel is pressed while the worker is held, and only then is the gate opened. The worker thus
  // sees the cancel after its first file, and the backup ends as a failure.
  cancel->click();
  gate.release();
  ASSERT_TRUE(waitIdle(*form));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("备份失败："))) << warnings[0].toStdString();
  EXPECT_TRUE(notes.isEmpty());

  // A restore the user declines changes nothing.
  m->copiedFile = {};
  m->confirm = [this](const QString& q) {
    questions.push_back(q);
    return false;
  };
  const std::string before = env.readFile("Fee/ThisMon.fic");
  form->btnRestore->click();
  // Declining the question starts no worker, so nothing is busy right after the click.
  EXPECT_FALSE(m->busy());
  // Only the restore asked a question; the backup above asked none.
  EXPECT_EQ(questions.size(), 1);
  EXPECT_EQ(titles.back(), QStringLiteral("请选择存放备份的磁盘"));
  EXPECT_EQ(env.readFile("Fee/ThisMon.fic"), before);
}

TEST_F(MaintenanceTest, CorrectionByTheButtonReportsItsCountAndRefreshes) {
  using testing::historyRecord;
  // Started on the 21st, ended on the 20th: its start date and its phone
  // duration get corrected.
  core::TFeeRecord backwards = testing::pricingRecord(2003, 5, 21, 10, 0, 0, 11, 0, 0, "alice[16300]", 48000);
  // The end date moves back one day: the record starts at 10:00 on the 21st and ends at 11:00 on
  // the 20th.
  backwards.endDate = core::EncodeDate(2003, 5, 20);
  env.writeFile("Fee/fee200305.fic", testing::historyBytes({core::EncodeFeeRecord(backwards)}));
  auto form = openScripted();

  form->btnCorrect->click();
  // Disabled while the correction runs and enabled again once everything is idle.
  EXPECT_FALSE(form->btnCorrect->isEnabled());
  ASSERT_TRUE(waitIdle(*form));
  EXPECT_TRUE(form->btnCorrect->isEnabled());
  const QString shown = popupText();
  ASSERT_TRUE(shown.startsWith(QStringLiteral("记录校正完毕，校正次数："))) << shown.toStdString();
  // The fixed prefix is 12 characters long, so mid(12) is the count. It is at least 2 because both
  // the start date and the phone duration are corrected.
  EXPECT_GE(shown.mid(12).toInt(), 2) << shown.toStdString();
  const auto records = core::ReadFeeFile(env.path("Fee/fee200305.fic"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].record.startDate, core::EncodeDate(2003, 5, 20));
  EXPECT_EQ(records[0].record.endDate, core::EncodeDate(2003, 5, 20));
  EXPECT_FALSE(form->isReading());
  // Rows being present again shows the view was reread after the correction.
  EXPECT_GT(form->gridModel()->rowCount(), 0) << "the view was read again";

  // A second run finds nothing left to correct.
  kit::CloseMessagePopup();
  form->btnCorrect->click();
  ASSERT_TRUE(waitIdle(*form));
  EXPECT_EQ(popupText(), QStringLiteral("没有需要校正的记录。"));
}

// A record that ends before it starts is no damaged file: it is listed,
// marked for the correction and left out of the totals, the user is told
// that the correction repairs it, and after the correction it is an
// ordinary row.
TEST_F(MaintenanceTest, StartAfterStopRowIsShownMarkedForTheCorrection) {
  // Runs from 10:00 on the 24th to 10:30 on the 23rd.
  core::TFeeRecord backwards = testing::pricingRecord(2004, 1, 24, 10, 0, 0, 10, 30, 0, "alice[16300]", 48000);
  backwards.endDate = core::EncodeDate(2004, 1, 23);
  std::string thisMon = env.readFile("Fee/ThisMon.fic");
  // Totals and row count are taken from the file without the backwards record, to compare against
  // once it is appended.
  const auto before = open(&kAlice);
  const QString totalsBefore = before->totalsText();
  const int rowsBefore = before->gridModel()->rowCount();
  before->close();
  thisMon += testing::historyBytes({core::EncodeFeeRecord(backwards)});
  env.writeFile("Fee/ThisMon.fic", thisMon);
  // Any popup left from the first opening is closed, so popupText below shows the one for the new
  // record.
  kit::CloseMessagePopup();

  auto form = openScripted();
  // damagedAsked counts the fixture's damaged-file questions.
  EXPECT_EQ(damagedAsked, 0) << "not asked as a damaged file";
  ASSERT_EQ(form->gridModel()->rowCount(), rowsBefore + 1);
  int marked = -1;
  for (int r = 0; r < form->gridModel()->rowCount(); ++r)
    if (form->gridModel()->row(r).needsCorrection) marked = r;
  ASSERT_GE(marked, 0);
  // The first ten characters of the start cell are its date.
  EXPECT_EQ(form->gridModel()->cell(marked, core::kColStartDate).substr(0, 10), "2004-01-24");
  EXPECT_EQ(form->gridModel()->cell(marked, core::kColConnect), "alice[16300]");
  EXPECT_EQ(form->gridModel()->cell(marked, core::kColTotalFee), "") << "not priced";
  EXPECT_EQ(form->totalsText(), totalsBefore) << "left out of the totals";
  // The tooltip of the marked row's net fee cell must name the Correct button as it is labelled.
  const QString hint =
      form->gridModel()->data(form->gridModel()->index(marked, core::kColNetFee), Qt::ToolTipRole).toString();
  EXPECT_TRUE(hint.contains(form->btnCorrect->text())) << hint.toStdString();
  // The popup counts the records that end before they start and quotes the Correct button's name.
  EXPECT_TRUE(popupText().startsWith(QStringLiteral("1 条记录的结束早于开始"))) << popupText().toStdString();
  EXPECT_TRUE(popupText().contains(QStringLiteral("“校正”"))) << popupText().toStdString();
  EXPECT_TRUE(form->statusPanel0->text().contains(QStringLiteral("校正")));

  form->btnCorrect->click();
  ASSERT_TRUE(waitIdle(*form));
  // The record is corrected in place: the row count stays the same and no row remains marked.
  ASSERT_EQ(form->gridModel()->rowCount(), rowsBefore + 1);
  for (int r = 0; r < form->gridModel()->rowCount(); ++r) EXPECT_FALSE(form->gridModel()->row(r).needsCorrection);
}

// The Editor page refuses what is no amount or no time, says so, and keeps
// the value it had.
TEST_F(MaintenanceTest, EditorRefusesValuesThatDoNotRead) {
  auto form = open(&kAlice);
  TEditorPage* page = form->editorPage();
  QStringList refused;
  // Collects each refusal instead of showing it.
  page->refuse = [&](const QString& why) { refused << why; };
  QTableWidget* grid = page->StringGrid2;
  // Valid starting values, because a refused entry must leave the cell's previous text in place.
  grid->item(1, TEditorPage::kColFee)->setText(QStringLiteral("2.50"));
  grid->item(1, TEditorPage::kColTime)->setText(QStringLiteral("01:30:00"));
  struct Case {
    int column;
    const char* typed;
    bool accepted;
  } const cases[] = {
      {TEditorPage::kColFee, "abc", false},        {TEditorPage::kColFee, "1,5", false},
      {TEditorPage::kColFee, "12.5", true},        {TEditorPage::kColFee, "", true},
      {TEditorPage::kColTime, "25:99", false},     {TEditorPage::kColTime, "abc", false},
      {TEditorPage::kColTime, "1:60:00", false},   {TEditorPage::kColTime, "100:05:09", true},
      {TEditorPage::kColTime, "- 01:00:00", true},
  };
  // Cases run in order, so a refused case keeps the last accepted text of its column: "abc" and
  // "1,5" keep "2.50", and "25:99" keeps "01:30:00". Fees need a point, not a comma, and may be
  // empty; times may pass 24 hours or carry "- ", but minutes of 60 are refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    refused.clear();
    const QString old = grid->item(1, c.column)->text();
    grid->item(1, c.column)->setText(QString::fromUtf8(c.typed));
    // Setting the text checks it at once: accepted text stays, and refused text is put back.
    EXPECT_EQ(grid->item(1, c.column)->text(), c.accepted ? QString::fromUtf8(c.typed) : old);
    ASSERT_EQ(refused.size(), c.accepted ? 0 : 1);
    if (!c.accepted) {
      // The refusal quotes what was typed.
      EXPECT_TRUE(refused[0].contains(QString::fromUtf8(c.typed))) << refused[0].toStdString();
    }
  }
}

// The reasons of a failed backup are the language's, not English inside
// the Chinese message (nor the other way round).
TEST_F(MaintenanceTest, BackupFailureReasonsFollowTheLanguage) {
  ASSERT_TRUE(platform::makeDirectories(env.path("part/fee200312.fic")));
  struct Case {
    const char* language;
    const char* lead;
    const char* reason;
  } const cases[] = {
      {"Chinese", "备份失败：", "无法写入"},
      {"English", "The backup failed:", "cannot be written"},
  };
  // English words that must not appear in the Chinese message.
  const QRegularExpression latinWords(QStringLiteral("\\b(cannot|the|folder|file)\\b"));
  // CJK punctuation, ideographs and full-width forms, none of which may appear in the English
  // message.
  const QRegularExpression han(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Written before the form opens, so the form starts in that language.
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + c.language + "\n");
    auto form = openScripted();
    warnings.clear();
    // "part" holds the directory named fee200312.fic, so that record file cannot be written there.
    chosen = QString::fromStdString(env.path("part"));
    form->btnBackup->click();
    ASSERT_TRUE(waitIdle(*form));
    ASSERT_EQ(warnings.size(), 1);
    const QString w = warnings[0];
    EXPECT_TRUE(w.startsWith(QString::fromUtf8(c.lead))) << w.toStdString();
    EXPECT_TRUE(w.contains(QString::fromUtf8(c.reason))) << w.toStdString();
    EXPECT_TRUE(w.contains(QStringLiteral("fee200312.fic"))) << w.toStdString();
    // Outside the path, no word of the other language.
    QString words = w;
    // The path may contain either script, so it is cut out before the check.
    words.remove(QString::fromStdString(env.path("part/fee200312.fic")));
    EXPECT_FALSE(words.contains(std::string(c.language) == "Chinese" ? latinWords : han)) << w.toStdString();
  }
}

TEST_F(MaintenanceTest, SupplementTextsRoundTrip) {
  struct Case {
    const char* storedTime;  // nullptr: none stored
    const char* storedFee;
    const char* shownTime;
    const char* shownFee;
    const char* enteredTime;
    const char* enteredFee;
    const char* savedTime;
    const char* savedFee;
  } const cases[] = {
      {"01:30:00", "2.5", "01:30:00", "2.50", "01:30:00", "2.5", "01:30:00", "2.50"},
      {"- 01:00:00", "-1.25", "- 01:00:00", "-1.25", "- 01:00:00", "-1.25", "- 01:00:00", "-1.25"},
      {"-02:03:04", "0", "- 02:03:04", "0.00", "1:2:3", "3.456", "01:02:03", "3.46"},
      {"ab:cd", "x", "00:00:00", "0.00", "later", "lots", "00:00:00", "0.00"},
      {nullptr, nullptr, "00:00:00", "0.00", "100:00:00", "12", "100:00:00", "12.00"},
  };
  // Stored texts are shown and saved in a normalised form. For example, "-02:03:04" shows as "-
  // 02:03:04" and "0" as "0.00", while typing "1:2:3" saves "01:02:03" and "3.456" saves "3.46".
  // Unreadable stored values show as zero; unreadable input is refused, so zeros are saved.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enteredTime);
    {
      // The key is opened with creation allowed, and both values are deleted first, so a case with
      // nothing stored truly has none.
      core::RegKey key = core::settings::OpenKey(acc::key, {"alice[16300]"}, true);
      platform::RegDeleteValueA(key.handle(), "pastTime");
      platform::RegDeleteValueA(key.handle(), "pastFee");
      if (c.storedTime) core::settings::Write(key, acc::pastTime, std::string(c.storedTime));
      if (c.storedFee) core::settings::Write(key, acc::pastFee, std::string(c.storedFee));
    }
    auto form = open(&kAlice);
    QTableWidget* grid = form->editorPage()->StringGrid2;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, TEditorPage::kColAccount)->text(), QStringLiteral("alice[16300]"));
    EXPECT_EQ(grid->item(1, TEditorPage::kColTime)->text(), QString::fromUtf8(c.shownTime));
    EXPECT_EQ(grid->item(1, TEditorPage::kColFee)->text(), QString::fromUtf8(c.shownFee));
    grid->item(1, TEditorPage::kColTime)->setText(QString::fromUtf8(c.enteredTime));
    grid->item(1, TEditorPage::kColFee)->setText(QString::fromUtf8(c.enteredFee));
    // Closing the form is what writes the page's values back.
    ASSERT_TRUE(form->close());
    const core::RegKey key = core::settings::OpenKey(acc::key, {"alice[16300]"});
    EXPECT_EQ(core::settings::Read(key, acc::pastTime), c.savedTime);
    EXPECT_EQ(key.text("pastfee"), c.savedFee);  // value names compare without case
  }
}

TEST_F(MaintenanceTest, SupplementAddsIntoTheCurrentTotals) {
  auto form = open(&kAlice);
  // The supplement is zeroed and saved first, so the baseline totals carry none.
  form->editorPage()->StringGrid2->item(1, TEditorPage::kColTime)->setText(QStringLiteral("00:00:00"));
  form->editorPage()->StringGrid2->item(1, TEditorPage::kColFee)->setText(QStringLiteral("0"));
  ASSERT_TRUE(form->close());
  form = open(&kAlice);
  // Set 0 is the current view, whose totals include the supplement.
  select(*form, 0);
  const core::HistoryTotals before = form->totals();
  EXPECT_EQ(before.accounts[0].extraSeconds, 0);

  // The Timer button turns the notebook to the Editor page.
  form->btnTimer->click();
  EXPECT_EQ(form->Notebook1->currentWidget(), form->editorPage()->parentWidget());
  QTableWidget* grid = form->editorPage()->StringGrid2;
  grid->item(1, TEditorPage::kColFee)->setText(QStringLiteral("2.25"));
  // The time typed into the cell a click opened, still open at the close.
  form->show();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(1, TEditorPage::kColTime)).center());
  // This is the line edit the click opened. Its text is not yet committed to the item, and the
  // close must still save it.
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("01:30:00"));
  ASSERT_TRUE(form->close());
  form = open(&kAlice);
  select(*form, 0);
  // 01:30:00 is 1.5 × 3600 = 5400 seconds, added both to the net time and to alice's extra
  // seconds; the fee grows by the 2.25 typed.
  EXPECT_EQ(form->totals().netSeconds - before.netSeconds, 5400);
  EXPECT_EQ(form->totals().accounts[0].extraSeconds, 5400);
  EXPECT_NEAR(static_cast<double>(form->totals().totalFee - before.totalFee), 2.25, 1e-9);

  // A period read leaves the supplement out.
  select(*form, 2);
  EXPECT_EQ(form->totals().accounts[0].extraSeconds, 0);
}

}  // namespace
}  // namespace tarrivo::history
