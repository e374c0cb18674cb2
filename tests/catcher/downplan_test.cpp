// The catcher's window: capture into the list, the range, "all links" and
// page/type choices, the notice when no page is open, and renders.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "catcher/downplan.h"
#include "fixtures/devtools_fake.h"
#include "fixtures/opener_recorder.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"
#include "kit/notebook.h"
#include "platform/services.h"

namespace tarrivo::catcher {
namespace {

using tarrivo::testing::FakeDevTools;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::waitForEvents;

// Each test gets program data copied into its environment and, through TARRIVO_BROWSER, a browser
// path that cannot run. pages_ holds what each FakeDevTools serves: "p1" has four links, one a
// javascript: address, and "p2" repeats p1's a.html. Capture therefore lists 3 + 2 = 5 rows.
class DownPlanTest : public TarrivoTest {
 protected:
  void SetUp() override {
    env.copyProgramData();
    // No browser is ever started by these tests.
    setenv("TARRIVO_BROWSER", "/nonexistent/chromium", 1);
    // The fields after the document are left empty, false and "page";
    // NoOpenPageGivesTheNoticeAndKeepsTheButtonsOff fills the same shape with a page still
    // loading.
    pages_.append({"p1",
                   "新闻中心",
                   "http://127.0.0.1/news",
                   FakeDevTools::completePage("新闻中心", {{"http://127.0.0.1/news/a.html", "头条"},
                                                           {"http://127.0.0.1/news/b.zip", "下载包"},
                                                           {"http://127.0.0.1/news/c.html", "体育"},
                                                           {"javascript:void(0)", "脚本"}}),
                   {},
                   false,
                   "page"});
    pages_.append({"p2",
                   "Photo gallery",
                   "http://127.0.0.1/photos",
                   FakeDevTools::completePage("Photo gallery", {{"http://127.0.0.1/photos/1.gif", "First"},
                                                                {"http://127.0.0.1/news/a.html", "Shared news"},
                                                                {"http://127.0.0.1/photos/list.html", "All photos"}}),
                   {},
                   false,
                   "page"});
  }
  // Captures the pages through a stand-in browser of this window's own.
  void capture(TfrmDownPlan& form) {
    // The spy is made before CaptureLinks so that a captureFinished sent early is still counted.
    QSignalSpy done(&form, &TfrmDownPlan::captureFinished);
    // A window that is still connected from an earlier capture reuses its pipe, so a second
    // capture sees the same pages. Only an unconnected window gets a new fake.
    if (!form.browser()->isOpen()) {
      // fakes_ keeps every fake alive until the fixture ends, so the window's pipe stays open
      // between captures.
      fakes_.push_back(std::make_unique<FakeDevTools>());
      for (const FakeDevTools::Page& p : pages_) fakes_.back()->addPage(p);
      form.browser()->attach(new DevToolsPipe(fakes_.back()->takeBrowserFd()));
    }
    form.CaptureLinks();
    ASSERT_TRUE(waitForEvents([&] { return done.count() > 0; }));
  }
  // Returns 1-based row numbers, the same numbers as the first column and the cbxFrom/cbxTo texts.
  // For example, ticked rows 0 and 3 give {1, 4}.
  static std::vector<int> ticked(const TfrmDownPlan& form) {
    std::vector<int> rows;
    for (int r = 0; r < form.rowCount(); ++r)
      if (form.rowChecked(r)) rows.push_back(r + 1);
    return rows;
  }
  // SetUp and some tests change TARRIVO_BROWSER; unsetting it here keeps the value from reaching
  // later tests.
  void TearDown() override { unsetenv("TARRIVO_BROWSER"); }
  QList<FakeDevTools::Page> pages_;
  std::vector<std::unique_ptr<FakeDevTools>> fakes_;
};

// Before any capture the list is empty, so the range boxes hold only "0" and options, start and
// stop are off.
TEST_F(DownPlanTest, StartsOnTheDownloadPageWithTheButtonsOff) {
  TfrmDownPlan form;
  EXPECT_EQ(form.Notebook1->ActivePage(), "download");
  EXPECT_FALSE(form.btnOptions->isEnabled());
  EXPECT_FALSE(form.btnStart->isEnabled());
  EXPECT_FALSE(form.btnStop->isEnabled());
  EXPECT_EQ(form.cbxFrom->count(), 1);
  EXPECT_EQ(form.cbxFrom->itemText(0), "0");
  EXPECT_TRUE(form.rbtnthread3->isChecked());
  EXPECT_TRUE(form.chkHtml2Text->isChecked());
  EXPECT_TRUE(form.chkUseInnerText->isChecked());
  // The design's size where the texts and the caption fit; sizeable.
  EXPECT_GE(form.ClientWidth(), 451);  // wider where the caption needs it
  EXPECT_EQ(form.ClientHeight(), 356);
  EXPECT_EQ(form.BorderStyle(), kit::TCustForm::bsSizeable);
  EXPECT_TRUE(form.windowTitle().contains("Tarrivo")) << "the product name of the language";
}

// Help: the button beside the options (and F1) opens the user guide.
TEST_F(DownPlanTest, HelpButtonOpensTheUserGuide) {
  // The recorder logs the paths the program asks the desktop to open, so the click can be checked
  // without a viewer.
  const tarrivo::testing::OpenerRecorder opener(env);
  // English is chosen, so the guide opened must be the ".en" one.
  env.writeFile("setting/language.ini", "[Now]\nlangset=English\n");
  TfrmDownPlan form;
  EXPECT_EQ(form.btnHelp->text(), QStringLiteral("Help"));
  EXPECT_TRUE(form.btnHelp->isEnabled());
  auto* help = form.findChild<QAction*>(QStringLiteral("actHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
  form.btnHelp->click();
  EXPECT_TRUE(opener.waitFor(env.path("help/guide.en.html"))) << opener.log();
}

TEST_F(DownPlanTest, CaptureFillsTheListOnceForEachAddress) {
  TfrmDownPlan form;
  form.btnOptionsClick();
  capture(form);
  EXPECT_EQ(form.Notebook1->ActivePage(), "download");
  ASSERT_EQ(form.rowCount(), 5);
  const char* expected[5][7] = {
      {"1", "新闻中心", "头条", "等待", "", "http://127.0.0.1/news/a.html", "a.html"},
      {"2", "新闻中心", "下载包", "等待", "", "http://127.0.0.1/news/b.zip", "b.zip"},
      {"3", "新闻中心", "体育", "等待", "", "http://127.0.0.1/news/c.html", "c.html"},
      {"4", "Photo gallery", "First", "等待", "", "http://127.0.0.1/photos/1.gif", "1.gif"},
      {"5", "Photo gallery", "All photos", "等待", "", "http://127.0.0.1/photos/list.html", "list.html"},
  };
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < TfrmDownPlan::colCount; ++c)
      EXPECT_EQ(form.cell(r, TfrmDownPlan::Column(c)).toStdString(), expected[r][c]) << r << "," << c;
    // The state shows in the window's language; the row keeps its state word.
    EXPECT_EQ(form.rowState(r), "plan");
    EXPECT_FALSE(form.rowChecked(r));
  }
  // After a capture the range boxes hold "1".."5", one entry per row, and start from the whole
  // range, 1 to 5.
  EXPECT_EQ(form.cbxFrom->count(), 5);
  EXPECT_EQ(form.cbxFrom->currentText(), "1");
  EXPECT_EQ(form.cbxTo->currentText(), "5");
  EXPECT_TRUE(form.btnOptions->isEnabled());
  EXPECT_TRUE(form.btnStart->isEnabled());
  EXPECT_TRUE(form.btnStop->isEnabled());
  ASSERT_EQ(form.chklstTitle->count(), 2);
  EXPECT_EQ(form.chklstTitle->item(0)->text(), "新闻中心");
  EXPECT_EQ(form.chklstTitle->item(0)->checkState(), Qt::Unchecked);
  QStringList types;
  for (int i = 0; i < form.chklstType->count(); ++i) types << form.chklstType->item(i)->text();
  EXPECT_EQ(types, QStringList({".html", ".zip", ".gif"}));
  EXPECT_EQ(form.noPagesBox(), nullptr);

  // A new capture replaces everything and keeps no ticks.
  form.setRowChecked(0, true);
  capture(form);
  EXPECT_EQ(form.rowCount(), 5);
  EXPECT_FALSE(form.rowChecked(0));
  EXPECT_EQ(form.chklstTitle->count(), 2);
}

// From is set to 5 and to is set to 2, a reversed range. It still ticks rows 2..5, so the two ends
// are taken in either order. Clicking the box again with from = to = 3 unticks only that row.
TEST_F(DownPlanTest, RangeAndAllLinks) {
  TfrmDownPlan form;
  capture(form);
  form.cbxFrom->setCurrentIndex(4);  // 5
  form.cbxTo->setCurrentIndex(1);    // 2
  form.chkSelectAll->click();
  EXPECT_EQ(ticked(form), std::vector<int>({2, 3, 4, 5}));
  form.cbxFrom->setCurrentIndex(2);
  form.cbxTo->setCurrentIndex(2);
  form.chkSelectAll->click();  // unticks row 3 only
  EXPECT_EQ(ticked(form), std::vector<int>({2, 4, 5}));

  // FlatCheckBox1 ticks or unticks every row, whatever the range.
  form.FlatCheckBox1->click();
  EXPECT_EQ(ticked(form), std::vector<int>({1, 2, 3, 4, 5}));
  form.FlatCheckBox1->click();
  EXPECT_TRUE(ticked(form).empty());

  // A new capture unticks the range box.
  form.chkSelectAll->setChecked(true);
  // The existing fake answers the first capture. Its pipe is then closed, so btnGraspClick must
  // start a browser at the unrunnable path. That capture still ends in captureFinished, with
  // nothing listed.
  form.btnGrasp->setEnabled(true);
  QSignalSpy done(&form, &TfrmDownPlan::captureFinished);
  form.CaptureLinks();
  ASSERT_TRUE(waitForEvents([&] { return done.count() > 0; }));
  fakes_.back()->closePipe();
  form.btnGraspClick();  // the browser is gone and none can be started: nothing listed
  // Up to 30 s is allowed for the second captureFinished because this capture goes through a
  // browser start that fails.
  ASSERT_TRUE(waitForEvents([&] { return done.count() > 1; }, 30000));
  EXPECT_FALSE(form.chkSelectAll->isChecked());
}

// A row is ticked only when both its page and its type are ticked. Ticking the news page alone
// ticks nothing. Adding .html ticks rows 1 and 3, the photos page adds 5 (list.html) and .gif adds
// 4.
TEST_F(DownPlanTest, PagesAndTypesChooseTheRows) {
  TfrmDownPlan form;
  capture(form);
  auto setTick = [](QListWidget* list, const QString& text, bool on) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == text) list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  };
  setTick(form.chklstTitle, "新闻中心", true);
  EXPECT_TRUE(ticked(form).empty());  // no type ticked yet
  setTick(form.chklstType, ".html", true);
  EXPECT_EQ(ticked(form), std::vector<int>({1, 3}));
  setTick(form.chklstTitle, "Photo gallery", true);
  EXPECT_EQ(ticked(form), std::vector<int>({1, 3, 5}));
  setTick(form.chklstType, ".gif", true);
  EXPECT_EQ(ticked(form), std::vector<int>({1, 3, 4, 5}));
  // Unticking a page unticks all its rows whatever their types.
  form.setRowChecked(1, true);
  setTick(form.chklstTitle, "新闻中心", false);
  EXPECT_EQ(ticked(form), std::vector<int>({4, 5}));
}

TEST_F(DownPlanTest, NoOpenPageGivesTheNoticeAndKeepsTheButtonsOff) {
  struct Case {
    const char* language;
    const char* notice;
  };
  const Case cases[] = {
      {"Chinese", "抓网页的浏览器里没有打开的网页。请先在这个浏览器里打开网页，然后再获取网页链接。"},
      {"English", "No page is open in the catcher's browser. Open a page in that browser first, then get its links."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + c.language + "\n");
    // The only page reports readyState "loading", so no complete page is found and nothing is
    // listed.
    FakeDevTools empty;
    empty.addPage({"l", "Loading", "http://127.0.0.1/l", QJsonObject{{"readyState", "loading"}}, {}, false, "page"});
    // form is declared after empty, so it is destroyed first, while the fake it is attached to
    // still exists.
    TfrmDownPlan form;
    form.browser()->attach(new DevToolsPipe(empty.takeBrowserFd()));
    QSignalSpy done(&form, &TfrmDownPlan::captureFinished);
    form.CaptureLinks();
    ASSERT_TRUE(waitForEvents([&] { return done.count() > 0; }));
    EXPECT_EQ(form.rowCount(), 0);
    ASSERT_NE(form.noPagesBox(), nullptr);
    EXPECT_EQ(form.noPagesBox()->text(), QString::fromUtf8(c.notice));
    EXPECT_FALSE(form.btnOptions->isEnabled());
    EXPECT_FALSE(form.btnStart->isEnabled());
    // Grasp stays on so that a capture can be tried again, and the progress bar eg stays at 0.
    EXPECT_TRUE(form.btnGrasp->isEnabled());
    EXPECT_EQ(form.eg->value(), 0);
  }
}

TEST_F(DownPlanTest, ABrowserThatCannotStartSaysWhyAtOnce) {
  struct Case {
    const char* language;
    const char* program;  // TARRIVO_BROWSER; "silent": a program that ends at once
    const char* notice;
  };
  // The "silent" script exits 0 at once without answering, so the start fails for a reason other
  // than a missing program.
  const std::string silent = env.home() + "/silent-chromium";
  {
    std::ofstream out(silent);
    out << "#!/bin/sh\nexit 0\n";
  }
  ::chmod(silent.c_str(), 0755);
  const Case cases[] = {
      {"English", "/nonexistent/chromium", "The browser could not be started: no Chromium program was found"},
      {"Chinese", "/nonexistent/chromium", "无法启动浏览器：没有找到 Chromium 浏览器程序"},
      {"English", "silent", "The browser could not be started: the browser did not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.program);
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + c.language + "\n");
    setenv("TARRIVO_BROWSER", std::string(c.program) == "silent" ? silent.c_str() : c.program, 1);
    TfrmDownPlan form;
    QSignalSpy done(&form, &TfrmDownPlan::captureFinished);
    QElapsedTimer took;
    took.start();
    form.CaptureLinks();
    ASSERT_TRUE(waitForEvents([&] { return done.count() > 0; }));
    // At once, not after the wait for a browser's first answer.
    EXPECT_LT(took.elapsed(), CatcherBrowser::kStartTimeoutMs / 2);
    ASSERT_NE(form.noPagesBox(), nullptr);
    EXPECT_EQ(form.noPagesBox()->text(), QString::fromUtf8(c.notice));
    EXPECT_TRUE(form.btnGrasp->isEnabled());
  }
}

TEST_F(DownPlanTest, ClosingTheWindowEndsItsBrowser) {
  // A browser that answers nothing and notes when its pipe closes.
  const std::string fake = env.home() + "/mute-chromium";
  {
    std::ofstream out(fake);
    // The script writes its PID, then reads fd 3 until end of file, then writes mute.closed.
    // mute.closed therefore appears only once the window's end of that pipe is closed.
    out << "#!/bin/sh\necho $$ > '" << env.home() << "/mute.pid'\ncat <&3 >/dev/null\necho closed > '" << env.home()
        << "/mute.closed'\n";
  }
  ::chmod(fake.c_str(), 0755);
  setenv("TARRIVO_BROWSER", fake.c_str(), 1);
  {
    // The window lives only in this block. The browser never answers, so the capture is still
    // running when the window is destroyed, and captureFinished has not been sent.
    TfrmDownPlan form;
    QSignalSpy done(&form, &TfrmDownPlan::captureFinished);
    form.CaptureLinks();
    EXPECT_TRUE(waitForEvents([&] { return QFileInfo::exists(QString::fromStdString(env.home() + "/mute.pid")); }));
    EXPECT_EQ(done.count(), 0);
  }
  // The browser's pipe closed with the window: it ends.
  EXPECT_TRUE(waitForEvents([&] { return QFileInfo::exists(QString::fromStdString(env.home() + "/mute.closed")); }));
}

TEST_F(DownPlanTest, SaveFoldersAreRememberedInDowndirIni) {
  {
    // With no Downdir.ini the list is empty and the edit text falls back to the environment's home
    // plus "/download/". Closing then leaves the file empty.
    TfrmDownPlan form;
    EXPECT_EQ(form.cbxSaveDir->count(), 0);
    EXPECT_EQ(form.cbxSaveDir->currentText().toStdString(), env.home() + "/download/");
    form.show();
    form.close();
  }
  EXPECT_EQ(env.readFile("Downdir.ini"), "");

  // CRLF line ends, a blank line and surrounding spaces are read as two trimmed entries.
  env.writeFile("Downdir.ini", "/data/pages\r\n\r\n  /data/下载  \r\n");
  TfrmDownPlan form;
  ASSERT_EQ(form.cbxSaveDir->count(), 2);
  EXPECT_EQ(form.cbxSaveDir->currentText(), "/data/pages");
  EXPECT_EQ(form.cbxSaveDir->itemText(1), "/data/下载");
  // The drop-down adds the trimmed edit text when it is not already listed, so "/data/new" is
  // added once and "/data/pages" is not added again. The list is written back on close with LF
  // line ends.
  form.cbxSaveDir->setEditText("  /data/new  ");
  form.cbxSaveDirDropDown();
  form.cbxSaveDir->setEditText("/data/pages");
  form.cbxSaveDirDropDown();  // already there
  ASSERT_EQ(form.cbxSaveDir->count(), 3);
  EXPECT_EQ(form.cbxSaveDir->itemText(2), "/data/new");
  form.show();
  form.close();
  EXPECT_EQ(env.readFile("Downdir.ini"), "/data/pages\n/data/下载\n/data/new\n");
}

// The range box's "0" stays unchanged under the English file.
TEST_F(DownPlanTest, LanguageTexts) {
  env.writeFile("setting\\language.ini", "[Now]\nlangset=English\n");
  TfrmDownPlan form;
  EXPECT_EQ(form.btnGrasp->text(), "Get Page Links");
  EXPECT_EQ(form.FlatButton2->text(), "Back");
  EXPECT_EQ(form.lvDownPlan->headerItem()->text(TfrmDownPlan::colAddress), "Address");
  EXPECT_EQ(form.cbxTo->itemText(0), "0");

  // Without a language file every control keeps its own text.
  env.writeFile("setting\\language.ini", "[Now]\nlangset=Missing\n");
  TfrmDownPlan plain;
  EXPECT_EQ(plain.btnGrasp->text(), "获取网页链接");
  EXPECT_EQ(plain.lvDownPlan->headerItem()->text(TfrmDownPlan::colNumber), "序号");
}

// For each language the code page is set through TARRIVO_ACP, and resetServices makes the platform
// services read it again before the window is built. The window is then grabbed in normal and
// maximized size, on the download page and on the options page.
TEST_F(DownPlanTest, Renders) {
  const QString dir = QStringLiteral(CATCHER_RENDER_DIR);
  QDir().mkpath(dir);
  for (const char* lang : {"Chinese", "English"}) {
    env.writeFile("setting\\language.ini", std::string("[Now]\nlangset=") + lang + "\n");
    setenv("TARRIVO_ACP", std::string(lang) == "Chinese" ? "936" : "1252", 1);
    platform::resetServices();
    TfrmDownPlan form;
    form.show();
    capture(form);
    form.setRowChecked(0, true);
    form.setRowChecked(3, true);
    const auto save = [&](const char* page) {
      // The predicate is never true, so this only runs events for 50 ms to let layout and painting
      // finish before the grab.
      waitForEvents([] { return false; }, 50);
      const QString path = dir + QStringLiteral("/downplan_%1_%2.png").arg(QString::fromLatin1(lang).toLower(), page);
      ASSERT_TRUE(form.grab().save(path)) << path.toStdString();
      // Each saved image must be over 2000 bytes.
      EXPECT_GT(QFileInfo(path).size(), 2000);
    };
    save("download");
    form.showMaximized();
    save("download_max");
    form.chklstTitle->item(0)->setCheckState(Qt::Checked);
    form.chklstType->item(0)->setCheckState(Qt::Checked);
    form.btnOptionsClick();
    save("options_max");
    form.showNormal();
    save("options");
  }
  // The variable is cleared and the services reset again, so later tests start without it.
  unsetenv("TARRIVO_ACP");
  platform::resetServices();
}

}  // namespace
}  // namespace tarrivo::catcher
