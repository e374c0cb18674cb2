// The browser shows the cells the console's `history` prints for the same
// view: a period across the year end whose records sit in the previous
// month's file.
#include <QDate>
#include <QDateEdit>

#include "browser_fixture.h"
#include "core/cli_run.h"

namespace tarrivo::history {
namespace {

TEST_F(BrowserTest, PeriodGridEqualsTheConsole) {
  const testing::CommandRun run = testing::tarrivo({"history", "--period", "2004-01-01", "2004-01-10"});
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

}  // namespace
}  // namespace tarrivo::history
