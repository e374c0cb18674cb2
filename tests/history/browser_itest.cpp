// The browser shows the cells the console's `history` prints for the same
// view: a period across the year end whose records sit in the previous
// month's file. Its backup and restore keep what the console lists.
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "browser_fixture.h"
#include "core/cli_run.h"
#include "history/maintenance.h"
#include "kit/dialogs.h"

namespace tarrivo::history {
namespace {

TEST_F(BrowserTest, PeriodGridEqualsTheConsole) {
  const testing::CommandRun run = testing::tarrivo({"history", "--period", "2004-01-01", "2004-01-10", "--totals"});
  ASSERT_EQ(run.rc, 0) << run.out;
  auto table = testing::table(run.out);
  ASSERT_GE(table.size(), 3u);
  const std::string summary = table.back().front();
  table.erase(table.begin());  // the keys
  table.pop_back();            // the totals text

  auto form = open();
  form->dtpFrom->setDate(QDate(2004, 1, 1));
  form->dtpTo->setDate(QDate(2004, 1, 10));
  select(*form, 2);
  EXPECT_EQ(form->shownRows(), table);
  EXPECT_EQ(table.size(), 6u);
  EXPECT_EQ(form->totalsText().toStdString(), summary);
}

// What the grid draws (its display role, in mils) is what the console
// prints for the same view, cell by cell, after sorting by another column:
// both format the same numbers.
TEST_F(BrowserTest, DisplayedCellsEqualTheConsole) {
  auto form = open();
  form->cbxFeeStyle->setCurrentIndex(1);
  form->dtpFrom->setDate(QDate(2003, 12, 1));
  form->dtpTo->setDate(QDate(2004, 1, 31));
  select(*form, 2);
  const testing::CommandRun run =
      testing::tarrivo({"history", "--period", "2003-12-01", "2004-01-31", "--fee-style", "1", "--sort", "asc"});
  ASSERT_EQ(run.rc, 0) << run.out;
  auto table = testing::table(run.out);
  ASSERT_GE(table.size(), 8u);
  const std::vector<std::string> keys = table.front();
  table.erase(table.begin());
  const THistoryGridModel* model = form->gridModel();
  ASSERT_EQ(static_cast<std::size_t>(model->rowCount()), table.size());
  for (int r = 0; r < model->rowCount(); ++r)
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const int c = core::HistoryColumnOfKey(keys[k]);
      ASSERT_GE(c, 0) << keys[k];
      EXPECT_EQ(model->data(model->index(r, c), Qt::DisplayRole).toString().toStdString(), table[r][k])
          << "row " << r << " " << keys[k];
    }
  // Sorted by the total fee, the running fee follows the rows shown.
  form->SortGrid(core::kColTotalFee);
  double previous = -1;
  for (int r = 0; r < model->rowCount(); ++r) {
    const double fee = model->data(model->index(r, core::kColTotalFee), THistoryGridModel::NumberRole).toDouble();
    if (model->row(r).needsCorrection) continue;
    EXPECT_GE(fee, previous);
    previous = fee;
  }
}

// Acts on the first visible top-level window of type T (that `accept`
// takes) once one shows, polling the event loop.
template <typename T>
void answerWhenShown(std::function<void(T*)> act, std::function<bool(T*)> accept = {}) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act, accept] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (!accept || accept(t))) {
        timer->stop();
        timer->deleteLater();
        act(t);
        return;
      }
    }
  });
  timer->start(10);
}

TEST_F(BrowserTest, BackupThenRestoreByTheButtonsKeepsTheRecords) {
  std::vector<std::string> files;
  for (const char* name : {"fee200311.fic", "fee200312.fic", "fee200401.fic", "AutoGet.fic", "ThisMon.fic"})
    files.push_back(env.path(std::string("Fee/") + name));
  std::vector<std::string> args = {"records"};
  args.insert(args.end(), files.begin(), files.end());
  const testing::CommandRun before = testing::tarrivo(args);
  ASSERT_EQ(before.rc, 0) << before.out;
  ASSERT_GT(testing::table(before.out).size(), 8u);

  const QString backup = QString::fromStdString(env.path("backup"));
  ASSERT_TRUE(QDir().mkpath(backup));
  QString chooserTitle, doneCaption, doneText;
  {
    auto form = open();
    answerWhenShown<kit::TfrmOpenDirectory>([&](kit::TfrmOpenDirectory* d) {
      chooserTitle = d->windowTitle();
      d->selectPath(backup);
      d->btnOK->click();
    });
    answerWhenShown<kit::TfrmAbout>([&](kit::TfrmAbout* a) {
      doneCaption = a->windowTitle();
      doneText = a->Label1->text();
      a->Button1->click();
    });
    form->btnBackup->click();
    ASSERT_TRUE(testing::waitForEvents([&] { return !form->maintenance()->busy() && !doneText.isEmpty(); }));
    EXPECT_EQ(chooserTitle, QStringLiteral("请选择要做为备份的磁盘"));
    EXPECT_EQ(doneCaption, QStringLiteral("备份完成!"));
    EXPECT_EQ(doneText, QStringLiteral("数据记录已被成功备份到 ") + backup);
  }

  for (const std::string& f : files) ASSERT_TRUE(std::filesystem::remove(f)) << f;
  auto form = open();
  ASSERT_EQ(form->setNode(1)->childCount(), 0);
  answerWhenShown<kit::TfrmOpenDirectory>([&](kit::TfrmOpenDirectory* d) {
    chooserTitle = d->windowTitle();
    d->selectPath(backup);
    d->btnOK->click();
  });
  answerWhenShown<QMessageBox>([](QMessageBox* box) {
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QStringLiteral("是")) b->click();
  });
  doneText.clear();
  answerWhenShown<kit::TfrmAbout>([&](kit::TfrmAbout* a) {
    doneText = a->Label1->text();
    a->Button1->click();
  });
  form->btnRestore->click();
  ASSERT_TRUE(testing::waitForEvents(
      [&] { return !form->maintenance()->busy() && !doneText.isEmpty() && !form->isReading(); }));
  EXPECT_EQ(chooserTitle, QStringLiteral("请选择存放备份的磁盘"));
  EXPECT_EQ(doneText, QStringLiteral("数据记录已被成功恢复! "));
  const testing::CommandRun after = testing::tarrivo(args);
  EXPECT_EQ(after.rc, 0);
  EXPECT_EQ(after.out, before.out);
  // The tree lists the restored month files and the current records show.
  EXPECT_EQ(form->setNode(1)->childCount(), 3);
  EXPECT_EQ(form->TreeView1->currentItem(), form->setNode(0));
  EXPECT_GT(form->gridModel()->rowCount(), 0);
}

}  // namespace
}  // namespace tarrivo::history
