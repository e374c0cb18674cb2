/*
 * Tests the language-text helpers. ApplyLanguageTexts walks a table of ControlText entries, each
 * holding a key, a control's object name with an optional [index], a role and an optional default,
 * and sets each control's text from one section of a TLanguage. LanguageWord, ApplyLanguageFont
 * and ApplyProgramTitle are checked the same way, against real or generated language files. load
 * writes a language.ini that selects English plus an English.ln with the given body, then loads
 * it. Window builds one control of each kind, with object names that match kTexts.
 */
#include "kit/langtexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// A window with one control of every kind the texts reach.
struct Window {
  // w is declared first so that it exists when the following initializers pass &w as parent; w
  // then owns and deletes every child.
  QWidget w;
  QPushButton* btnStart = new QPushButton("开始", &w);
  QLabel* Label1 = new QLabel("下载页面", &w);
  QCheckBox* chkProxy = new QCheckBox("使用代理", &w);
  QGroupBox* GroupBox1 = new QGroupBox("选项", &w);
  QComboBox* cbxFrom = new QComboBox(&w);
  QTabBar* FlatTabControl2 = new QTabBar(&w);
  QTreeWidget* lvLinks = new QTreeWidget(&w);
  QMenu* PopupMenu1 = new QMenu(&w);
  // This depends on PopupMenu1 being initialized on the line above, so the member order matters.
  QAction* menGridLine = PopupMenu1->addAction("显示网格");
  QLineEdit* edtSearch = new QLineEdit(&w);

  // Each control gets its object name, because the tables name controls by that name and a name
  // that is not found is reported as missing.
  Window() {
    w.setWindowTitle("Havrel-Sitehaul");
    btnStart->setObjectName("btnStart");
    Label1->setObjectName("Label1");
    chkProxy->setObjectName("chkProxy");
    GroupBox1->setObjectName("GroupBox1");
    cbxFrom->setObjectName("cbxFrom");
    // Only item 0 is named in kTexts, so item 1 must keep its own text.
    cbxFrom->addItems({"第一页", "第二页"});
    FlatTabControl2->setObjectName("FlatTabControl2");
    FlatTabControl2->addTab("配置帐号属性");
    FlatTabControl2->addTab("配置多用户与密码");
    lvLinks->setObjectName("lvLinks");
    // There are three columns, and the table names only columns 0 and 2, leaving column 1
    // untouched.
    lvLinks->setHeaderLabels({"标题", "地址", "状态"});
    PopupMenu1->setObjectName("PopupMenu1");
    menGridLine->setObjectName("menGridLine");
    edtSearch->setObjectName("edtSearch");
  }
};

// The empty control name means the window itself, with the Caption role and a default title. Hint
// sets the tool tip, Placeholder sets the grey hint, and "[n]" picks an item, tab or header
// column. That makes 13 entries in all.
constexpr ControlText kTexts[] = {
    {"0", "", TextRole::Caption, "Havrel-Sitehaul"},
    {"19", "btnStart"},
    {"20", "btnStart", TextRole::Hint},
    {"1", "Label1"},
    {"9", "chkProxy"},
    {"2", "GroupBox1"},
    {"25", "cbxFrom[0]"},
    {"3", "FlatTabControl2[1]"},
    {"27", "lvLinks[0]"},
    {"28", "lvLinks[2]"},
    {"11", "menGridLine"},
    {"12", "PopupMenu1"},
    {"21", "edtSearch", TextRole::Placeholder},
};

class LanguageTexts : public TarrivoTest {
 protected:
  // EXPECT rather than ASSERT is used because the helper returns a value, and a fatal assertion
  // needs a void function.
  core::TLanguage load(const std::string& body) {
    env.writeFile("setting\\language.ini", "[Now]\nlangset=English\n");
    env.writeFile("setting\\English.ln", body);
    core::TLanguage lang;
    EXPECT_TRUE(lang.LoadCurrent("Chinese"));
    return lang;
  }
};

TEST_F(LanguageTexts, KeysReachTheirControls) {
  const core::TLanguage lang = load(
      "[Control_Downplan]\n0=Site Haul\n19=Start\n20=Start the downloads\n1=Pages\n9=Use a proxy\n2=Options\n"
      "25=First page\n3=Users and passwords\n27=Title\n28=State\n11=Show grid\n12=Grid\n21=Type a code\n");
  Window win;
  // applied counts every entry that reached a control, here all 13.
  const AppliedTexts r = ApplyLanguageTexts(&win.w, lang, "Control_Downplan", kTexts);
  EXPECT_EQ(r.applied, static_cast<int>(std::size(kTexts)));
  EXPECT_TRUE(r.missingControls.isEmpty()) << r.missingControls.join(",").toStdString();
  EXPECT_EQ(win.w.windowTitle(), QString("Site Haul"));
  EXPECT_EQ(win.btnStart->text(), QString("Start"));
  EXPECT_EQ(win.btnStart->toolTip(), QString("Start the downloads"));
  EXPECT_EQ(win.Label1->text(), QString("Pages"));
  EXPECT_EQ(win.chkProxy->text(), QString("Use a proxy"));
  EXPECT_EQ(win.GroupBox1->title(), QString("Options"));
  EXPECT_EQ(win.cbxFrom->itemText(0), QString("First page"));
  EXPECT_EQ(win.cbxFrom->itemText(1), QString("第二页"));
  EXPECT_EQ(win.FlatTabControl2->tabText(0), QString("配置帐号属性"));
  EXPECT_EQ(win.FlatTabControl2->tabText(1), QString("Users and passwords"));
  EXPECT_EQ(win.lvLinks->headerItem()->text(0), QString("Title"));
  EXPECT_EQ(win.lvLinks->headerItem()->text(1), QString("地址"));
  EXPECT_EQ(win.lvLinks->headerItem()->text(2), QString("State"));
  EXPECT_EQ(win.menGridLine->text(), QString("Show grid"));
  EXPECT_EQ(win.PopupMenu1->title(), QString("Grid"));
  EXPECT_EQ(win.edtSearch->placeholderText(), QString("Type a code"));
  // The placeholder role must leave the line edit's actual text empty.
  EXPECT_EQ(win.edtSearch->text(), QString()) << "the grey hint is not the text";
}

TEST_F(LanguageTexts, AMissingKeyKeepsTheControlsTextOrGivesItsDefault) {
  // Only key 19 is present, so each other entry falls back as checked below.
  const core::TLanguage lang = load("[Control_Downplan]\n19=Start\n");
  Window win;
  win.w.setWindowTitle("something else");
  ApplyLanguageTexts(&win.w, lang, "Control_Downplan", kTexts);
  EXPECT_EQ(win.btnStart->text(), QString("Start"));
  // With no key and no default in the table, the control keeps whatever text it already had.
  EXPECT_EQ(win.Label1->text(), QString("下载页面")) << "the control's own text";
  EXPECT_EQ(win.btnStart->toolTip(), QString());
  // A table default replaces the current text even when that text differs, as with "something
  // else" here.
  EXPECT_EQ(win.w.windowTitle(), QString("Havrel-Sitehaul")) << "the default named in the table";
}

TEST_F(LanguageTexts, WithoutALanguageFileEveryControlKeepsItsDefault) {
  core::TLanguage none;
  // Load returns false for a file that does not exist, and the TLanguage then has no keys at all.
  ASSERT_FALSE(none.Load("setting\\Missing.ln"));
  Window win;
  win.w.setWindowTitle("");
  const AppliedTexts r = ApplyLanguageTexts(&win.w, none, "Control_Downplan", kTexts);
  // Entries filled from defaults or from the controls' own texts still count, so applied is 13
  // even without a file.
  EXPECT_EQ(r.applied, static_cast<int>(std::size(kTexts)));
  EXPECT_EQ(win.w.windowTitle(), QString("Havrel-Sitehaul"));
  EXPECT_EQ(win.chkProxy->text(), QString("使用代理"));
  EXPECT_EQ(win.lvLinks->headerItem()->text(2), QString("状态"));
}

TEST_F(LanguageTexts, ControlsThatDoNotExistAreReported) {
  // Keys 1 to 4 all exist, so every failure below comes from the control side.
  const core::TLanguage lang = load("[S]\n1=x\n2=y\n3=z\n4=w\n");
  Window win;
  constexpr ControlText texts[] = {
      {"1", "btnStop"},                          // no such control
      {"2", "cbxFrom[5]"},                       // no such item
      {"3", "cbxFrom[x]"},                       // not an index
      {"4", "PopupMenu1[0]"},                    // a menu has no items by index
      {"2", "btnStart", TextRole::Placeholder},  // a button has no grey hint
      {"1", "btnStart"},
  };
  // Only the last entry applies. Missing names are listed in table order, exactly as written with
  // their index. btnStart appears once, for the Placeholder entry, since a button has no grey
  // hint.
  const AppliedTexts r = ApplyLanguageTexts(&win.w, lang, "S", texts);
  EXPECT_EQ(r.applied, 1);
  EXPECT_EQ(r.missingControls, QStringList({"btnStop", "cbxFrom[5]", "cbxFrom[x]", "PopupMenu1[0]", "btnStart"}));
  EXPECT_EQ(win.btnStart->text(), QString("x"));
}

TEST_F(LanguageTexts, WordsComeFromTheFileOrTheirBuiltInText) {
  const core::TLanguage lang = load("[Tips]\n1=Saved\n");
  // The second member of the pair is the built-in text, returned when the key or the file is
  // absent.
  EXPECT_EQ(LanguageWord(lang, "Tips", {"1", "已保存"}), QString("Saved"));
  EXPECT_EQ(LanguageWord(lang, "Tips", {"3", "注意！"}), QString("注意！")) << "a key the file lacks";
  EXPECT_EQ(LanguageWord(core::TLanguage{}, "Tips", {"1", "已保存"}), QString("已保存")) << "no file";
}

TEST_F(LanguageTexts, TheFontNameComesFirst) {
  Window win;
  QFont f = win.w.font();
  // A family is set first to show that FontName is put in front of it rather than replacing it.
  f.setFamilies({"WenQuanYi Micro Hei"});
  win.w.setFont(f);
  ApplyLanguageFont(&win.w, load("[language]\nFontName=宋体\n"));
  EXPECT_EQ(win.w.font().families(), QStringList({"宋体", "WenQuanYi Micro Hei"}));

  // A [Language] section with CharSet but no FontName puts Arial first. The two sections differ
  // only in letter case, and the test expects both to be read.
  ApplyLanguageFont(&win.w, load("[Language]\nCharSet=134\n"));
  EXPECT_EQ(win.w.font().families().front(), QString("Arial")) << "the default face";
}

// Every program's title ends in the one product name of its language; in
// English no title holds a Chinese character, and the desktop's task list
// (the display name) names the product in the same language.
TEST_F(LanguageTexts, ProgramTitlesShareOneProductNamePerLanguage) {
  // The program's real language files are copied so that both Chinese and English are loaded from
  // disk.
  env.copyProgramData();
  // These Unicode ranges count as Chinese text; no English title may contain them.
  const QRegularExpression han(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
  for (const char* name : {"Chinese", "English"}) {
    core::TLanguage lang;
    ASSERT_TRUE(lang.Load(core::LanguageFilePath(name)));
    const QString product = QString::fromStdString(core::ProductName(lang));
    EXPECT_TRUE(product.startsWith("Tarrivo")) << name;
    for (const auto program : {core::ProgramTitle::kMonitor, core::ProgramTitle::kToolbox, core::ProgramTitle::kBrowser,
                               core::ProgramTitle::kCatcher, core::ProgramTitle::kClock}) {
      QWidget w;
      // The version string must be filled into the title, so no "%1" may remain.
      ApplyProgramTitle(&w, lang, program, "1.4.0.0");
      const QString title = w.windowTitle();
      EXPECT_TRUE(title.endsWith(product)) << name << " " << title.toStdString();
      // ApplyProgramTitle also sets the application display name to the product name.
      EXPECT_EQ(QGuiApplication::applicationDisplayName(), product);
      // This word must not appear in any title, in either language.
      EXPECT_FALSE(title.contains(QStringLiteral("豪华"))) << title.toStdString();
      EXPECT_FALSE(title.contains("%1")) << title.toStdString();
      if (std::string(name) == "English") {
        EXPECT_FALSE(title.contains(han)) << title.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace tarrivo::kit
