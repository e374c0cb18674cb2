/*
 * Tests TNotebook, a stack of named pages looked up without regard to case, and TTabStrip, which
 * keeps its selected tab and the notebook's shown page in step once bound. Tab i shows page "i"
 * unless the binding names the pages. A page with no tab leaves the selection alone. Rebinding the
 * strip, or destroying its notebook, ends the link in both directions.
 */
#include "kit/notebook.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

class Notebook : public TarrivoTest {};

TEST_F(Notebook, PagesAreFoundAndShownByName) {
  TNotebook nbk({"Table", "Report", "Editor"});
  EXPECT_EQ(nbk.Pages(), QStringList({"Table", "Report", "Editor"}));
  EXPECT_EQ(nbk.ActivePage(), QString("Table")) << "the first page shows at the start";
  // pageChanged carries the new index and the page's stored name, and is counted only on a real
  // change.
  QSignalSpy changed(&nbk, &TNotebook::pageChanged);

  EXPECT_TRUE(nbk.setActivePage("report")) << "names compare without case";
  EXPECT_EQ(nbk.ActivePage(), QString("Report"));
  EXPECT_EQ(nbk.PageIndex(), 1);
  EXPECT_EQ(nbk.currentWidget(), nbk.page("REPORT"));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toInt(), 1);
  EXPECT_EQ(changed[0][1].toString(), QString("Report"));

  // An unknown name and an out-of-range index both return false, keep the shown page and emit
  // nothing.
  EXPECT_FALSE(nbk.setActivePage("Chart"));
  EXPECT_FALSE(nbk.setPageIndex(3));
  EXPECT_FALSE(nbk.setPageIndex(-1));
  EXPECT_EQ(nbk.ActivePage(), QString("Report")) << "an unknown page changes nothing";
  EXPECT_EQ(changed.count(), 1);

  EXPECT_TRUE(nbk.setPageIndex(2));
  EXPECT_EQ(nbk.ActivePage(), QString("Editor"));
  EXPECT_EQ(nbk.page("Chart"), nullptr);
  EXPECT_EQ(nbk.pageIndex("editor"), 2);
}

TEST_F(Notebook, PagesHoldTheirControls) {
  TNotebook nbk;
  QWidget* menu = nbk.addPage("menu");
  QWidget* finish = nbk.addPage("finish");
  // Adding a name that already exists, in any case, returns the existing page. The page keeps the
  // object name of its first spelling.
  EXPECT_EQ(nbk.addPage("MENU"), menu) << "a name is added once";
  EXPECT_EQ(nbk.count(), 2);
  EXPECT_EQ(menu->objectName(), QString("menu"));
  auto* child = new QWidget(finish);
  child->setObjectName("PaintBox1");
  EXPECT_EQ(nbk.page("finish")->findChild<QWidget*>("PaintBox1"), child);
  EXPECT_EQ(nbk.ActivePage(), QString("menu"));
}

// Tabs named by their index show the pages "0", "1", ...; the web filter's
// strip names its pages itself.
TEST_F(Notebook, ATabStripShowsThePageOfItsTab) {
  // An empty binding means tabs map to pages by index. Otherwise each tab maps to the page named
  // at its position.
  struct Case {
    QStringList pages;
    QStringList binding;
  } cases[] = {
      {{"0", "1", "2", "3"}, {}},
      {{"title", "content", "address", "popup"}, {"title", "content", "address", "popup"}},
  };
  for (const Case& c : cases) {
    TNotebook nbk(c.pages);
    TTabStrip tabs({"a", "b", "c", "d"});
    tabs.bindNotebook(&nbk, c.binding);
    tabs.resize(400, 30);
    tabs.show();

    // A click at the middle of tab 2 needs the strip shown and sized, so that tabRect gives a real
    // place.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center());
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_EQ(nbk.ActivePage(), c.pages[2]) << "a click shows its page";

    tabs.setCurrentIndex(3);
    EXPECT_EQ(nbk.ActivePage(), c.pages[3]);

    nbk.setActivePage(c.pages[1]);
    EXPECT_EQ(tabs.currentIndex(), 1) << "showing a page selects its tab";
    nbk.setPageIndex(0);
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(tabs.pageNameOfTab(1), c.pages[1]);
    EXPECT_EQ(tabs.tabOfPage(c.pages[3]), 3);
  }
}

// Page "menu" has no tab, so showing it leaves tab 1 selected.
TEST_F(Notebook, APageWithoutATabLeavesTheSelection) {
  TNotebook nbk({"0", "1", "menu"});
  TTabStrip tabs({"配置帐号属性", "配置多用户与密码"});
  tabs.bindNotebook(&nbk);
  tabs.setCurrentIndex(1);
  nbk.setActivePage("menu");
  EXPECT_EQ(tabs.currentIndex(), 1);
  EXPECT_EQ(nbk.ActivePage(), QString("menu"));

  // Showing the first tab shows its page even when the tab is selected.
  tabs.setCurrentIndex(0);
  nbk.setActivePage("menu");
  // Tab 0 is already current, so setting the index again would change nothing. showTab shows the
  // tab's page even so.
  tabs.showTab(0);
  EXPECT_EQ(nbk.ActivePage(), QString("0"));
}

TEST_F(Notebook, BindingShowsTheSelectedTabsPageAndRebindingLetsTheOldNotebookGo) {
  TNotebook first({"0", "1"});
  TNotebook second({"0", "1"});
  TTabStrip tabs({"x", "y"});
  tabs.setCurrentIndex(1);
  // Binding shows the page of the tab already selected.
  tabs.bindNotebook(&first);
  EXPECT_EQ(first.ActivePage(), QString("1"));

  tabs.bindNotebook(&second);
  EXPECT_EQ(second.ActivePage(), QString("1"));
  // After rebinding, changes to the first notebook no longer reach the strip.
  first.setActivePage("0");
  EXPECT_EQ(tabs.currentIndex(), 1) << "the old notebook no longer moves the tabs";
  first.setActivePage("1");
  tabs.setCurrentIndex(0);
  EXPECT_EQ(second.ActivePage(), QString("0"));
  EXPECT_EQ(first.ActivePage(), QString("1")) << "nor do the tabs move it";

  {
    TNotebook gone({"0", "1"});
    tabs.bindNotebook(&gone);
  }
  // Leaving the scope destroyed the notebook. The strip drops it, so this selection change touches
  // nothing.
  tabs.setCurrentIndex(1);  // a notebook that is gone is not touched
  EXPECT_EQ(tabs.notebook(), nullptr);
}

}  // namespace
}  // namespace tarrivo::kit
