// The texts of the account, tariff and telephone tariff pages, of the
// helper pages (network optimisation, web favourites, web filter) and of the
// phone-book entry and bookmark properties dialogs come from the language
// files: both files carry every key, the Chinese file the built-in texts, and
// in English nothing Chinese is left on the pages, in their messages, on the
// chart or in the dialogs.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTabBar>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>

#include <functional>

#include "config/backup/backupfile.h"
#include "config/helpers/favpages.h"
#include "config/network/netpages.h"
#include "config/pages/helperpagetexts.h"
#include "config/pages/toolboxtexts.h"
#include "config/tariff/tariffchart.h"
#include "config/tariff/tariffpages.h"
#include "config/tariff/tariffpagetexts.h"
#include "config/telephone/phonepages.h"
#include "core/formats/bookmarkfile.h"
#include "core/formats/netoptimise.h"
#include "core/settings/listrows.h"
#include "core/settings/settings.h"
#include "core/text/language.h"
#include "frmsetting_fixture.h"
#include "kit/entrydialog.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "kit/savedialog.h"
#include "platform/ras.h"
#include "platform/services.h"

namespace tarrivo::config {
namespace {

// True for a character in the CJK symbols and punctuation, CJK extension A, CJK unified ideographs
// or halfwidth and fullwidth forms blocks.
bool isChinese(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x3000 && u <= 0x303f) || (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x4e00 && u <= 0x9fff) ||
         (u >= 0xff00 && u <= 0xffef);
}
bool hasChinese(const QString& t) { return std::any_of(t.begin(), t.end(), isChinese); }

// The texts a widget shows or holds ready: captions, titles, items, column
// headers, grey hints and tool tips, and the rows of plain lists (the
// optimisation items). Rows of tables and trees are the user's data.
QStringList shownTexts(const QWidget* w) {
  // Each cast is tried on its own, so a widget that is several of these types contributes every
  // text. The tool tip comes first and may be empty.
  QStringList out{w->toolTip()};
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) out << b->text();
  if (const auto* l = qobject_cast<const QLabel*>(w)) out << l->text();
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) out << g->title();
  if (const auto* e = qobject_cast<const QLineEdit*>(w)) out << e->text() << e->placeholderText();
  if (const auto* c = qobject_cast<const QComboBox*>(w))
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  if (const auto* t = qobject_cast<const QTabBar*>(w))
    for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
  if (const auto* t = qobject_cast<const QTreeWidget*>(w))
    for (int i = 0; i < t->columnCount(); ++i) out << t->headerItem()->text(i);
  if (const auto* l = qobject_cast<const QListWidget*>(w))
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// "name: text" for every Chinese text at or below `root`.
QStringList chineseTexts(const QWidget* root) {
  // The root is added by hand because findChildren returns only descendants, searched at every
  // depth.
  QStringList found;
  QList<const QWidget*> all{root};
  for (const QWidget* w : root->findChildren<QWidget*>()) all << w;
  for (const QWidget* w : all)
    for (const QString& t : shownTexts(w))
      if (hasChinese(t)) found << w->objectName() + ": " + t;
  return found;
}

// A paint device that keeps the texts painted on it.
class TextCapture : public QPaintDevice {
 public:
  QStringList texts() const { return engine_.texts; }
  // The engine is mutable because Qt asks for it through this const method.
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  // A fixed 800 × 200 surface at 96 dpi and a ratio of 1, so the layout does not depend on the
  // machine's screen.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return 800;
      case PdmHeight:
        return 200;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  struct Engine : QPaintEngine {
    QStringList texts;
    // begin returns true, so the painter accepts the device and passes the text items on.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
  };
  mutable Engine engine_;
};

// render paints the widget and its children, so the texts of child widgets are captured too.
QStringList paintedTexts(QWidget* w) {
  TextCapture capture;
  w->render(&capture);
  return capture.texts();
}

std::string joined(const QStringList& l) { return l.join(" | ").toStdString(); }

// --- Both files.

struct TableCase {
  const char* name;
  std::function<std::span<const kit::ControlText>()> texts;
  const char* section;
  bool propertiesDialog = false;  // the table is applied to the bookmark properties dialog
};

// The text a list row is built with when its table names no default.
std::string builtInRow(const QString& control) {
  const int row = control.section('[', 1).chopped(1).toInt();
  if (control.startsWith("clstNetOptimize")) return core::kNetItemTexts.at(static_cast<std::size_t>(row));
  if (control.startsWith("clstStartup")) return core::kStartupItemTexts.at(static_cast<std::size_t>(row));
  return {};
}

// For each language file and table, every entry must reach a control and name exactly one object,
// counting the window itself. Every key must be present. In the Chinese file each text must equal
// the built-in one; in the English file none may hold Chinese.
TEST_F(FrmSettingTest, EveryPageTextNamesOneControlAndBothFilesCarryIt) {
  open();
  const TableCase tables[] = {{"tariff pages", TariffPageTexts, kToolboxTextSection},
                              {"telephone pages", PhonePageTexts, kToolboxTextSection},
                              {"optimisation page", NetOptimisePageTexts, kToolboxTextSection},
                              {"favourites page", FavouritePageTexts, kToolboxTextSection},
                              {"web filter page", WebFilterPageTexts, kToolboxTextSection},
                              {"bookmark properties", UrlPropTexts, kToolboxTextSection, true}};
  for (const char* file : {"Chinese", "English"}) {
    core::TLanguage lang;
    ASSERT_TRUE(lang.Load(std::string("setting/") + file + ".ln")) << file;
    const bool chinese = std::string(file) == "Chinese";
    for (const TableCase& table : tables) {
      SCOPED_TRACE(std::string(file) + ", " + table.name);
      // The properties dialog is made per table, with the language being checked; every other
      // table applies to the main form.
      std::unique_ptr<TfrmURLprop> dialog;
      if (table.propertiesDialog) dialog = std::make_unique<TfrmURLprop>(lang);
      QWidget* window = dialog ? static_cast<QWidget*>(dialog.get()) : form_.get();
      const kit::AppliedTexts applied = kit::ApplyLanguageTexts(window, lang, table.section, table.texts());
      EXPECT_TRUE(applied.missingControls.isEmpty()) << joined(applied.missingControls);
      for (const kit::ControlText& t : table.texts()) {
        const QString name = QString::fromUtf8(t.control.data(), static_cast<qsizetype>(t.control.size()));
        const QString control = name.section('[', 0, 0);
        // A name shared with another control would put the text on the wrong one.
        EXPECT_EQ(window->findChildren<QObject*>(control).size() + (window->objectName() == control ? 1 : 0), 1)
            << name.toStdString();
        // A default no file holds: a key stored with an empty text still counts as present.
        const std::string text = lang.Text(table.section, t.key, "\x01missing");
        EXPECT_NE(text, "\x01missing") << t.key;
        if (chinese)
          EXPECT_EQ(text, t.def ? std::string(t.def) : builtInRow(name)) << t.key << " keeps the built-in text";
        else
          EXPECT_FALSE(hasChinese(QString::fromStdString(text))) << t.key << " " << text;
      }
    }
    // The tariff and helper tool-box words are checked together against the tip section.
    std::vector<const kit::WordText*> words(kTariffWords.begin(), kTariffWords.end());
    words.insert(words.end(), kHelperWords.begin(), kHelperWords.end());
    for (const kit::WordText* w : words) {
      const std::string text = lang.Text(kToolboxTipSection, w->key, "\x01missing");
      if (chinese)
        EXPECT_EQ(text, w->def) << "Tips_ToolBox " << w->key;
      else
        EXPECT_FALSE(hasChinese(QString::fromStdString(text)) || text == "\x01missing") << w->key << " " << text;
      // A text that takes a value must keep its place in both files.
      EXPECT_EQ(QString::fromStdString(text).contains("%1"), QString::fromUtf8(w->def).contains("%1"))
          << file << " " << w->key;
    }
    for (const kit::ControlText& t : kit::EntryDialogTexts()) {
      const std::string text = lang.Text(kit::kEntryDialogSection, t.key, "\x01missing");
      // Exact in both directions: a Chinese text must equal its default, and an English text equal
      // to the Chinese default fails.
      EXPECT_EQ(chinese, text == t.def) << "Control_EntryDialog " << t.key << " " << text;
      EXPECT_NE(text, "\x01missing");
    }
    for (const kit::WordText* w : kit::kEntryDialogWords) {
      const std::string text = lang.Text(kit::kEntryDialogSection, w->key, "\x01missing");
      EXPECT_EQ(chinese, text == w->def) << "Control_EntryDialog " << w->key << " " << text;
      EXPECT_NE(text, "\x01missing");
    }
  }
}

// --- English.

class EnglishPages : public FrmSettingTest {
 protected:
  // The code page is set before the services are reset, so they are rebuilt with it. language.ini
  // picks the English file, and the phone book gives the wizard the same connection as the tariff
  // tests.
  void SetUp() override {
    FrmSettingTest::SetUp();
    setenv("TARRIVO_ACP", "1252", 1);
    platform::resetServices();
    env.writeFile("setting/language.ini", "[Now]\nlangset=English\n");
    env.writeFile("rasphone.pbk", "[Demo ISP]\nPhoneNumber=16900\nUserName=alice\nDevice=sim\n");
  }
  // Removes the code page and rebuilds the services, so later tests do not inherit them.
  void TearDown() override {
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }
};

struct PageCase {
  const char* name;
  const char* book;  // the notebook holding the page
  const char* page;
};

// Makes failure output show the case name instead of raw bytes.
void PrintTo(const PageCase& p, std::ostream* os) { *os << p.name; }

class EnglishPage : public EnglishPages, public ::testing::WithParamInterface<PageCase> {};

TEST_P(EnglishPage, ShowsNoChineseText) {
  TFrmSetting& f = open();
  // The finish page's summary is filled on the way there.
  click("btnStart");
  click("btnBalanceNext");
  // Finds the page by its notebook and page name; a name that changes makes the assert fail, not
  // the check pass.
  const QWidget* page = f.container(GetParam().book)->page(QString::fromLatin1(GetParam().page));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(chineseTexts(page).isEmpty()) << joined(chineseTexts(page));
}

// Each case's name becomes its test suffix.
INSTANTIATE_TEST_SUITE_P(
    Pages, EnglishPage,
    ::testing::Values(
        PageCase{"TariffMenu", "nbk_isp_step2", "menu"}, PageCase{"Balance", "nbk_isp_step2", "balance"},
        PageCase{"PackageKind", "nbk_isp_step2", "monthbag"}, PageCase{"Packages", "nbk_isp_step2", "bag_normal"},
        PageCase{"SpecialPackage", "nbk_isp_step2", "bag_special"}, PageCase{"Cap", "nbk_isp_step2", "monthlimited"},
        PageCase{"TimeTariff", "nbk_isp_step2", "monthNormal"},
        PageCase{"NetDiscounts", "nbk_isp_step2", "normal_ratio"}, PageCase{"OverTime", "nbk_isp_step2", "normal_over"},
        PageCase{"Traffic", "nbk_isp_step2", "flux_standard"}, PageCase{"Finish", "nbk_isp_step2", "finish"},
        PageCase{"PhoneMenu", "nbk_isp_step3", "menu"}, PageCase{"PhoneTariff", "nbk_isp_step3", "a"},
        PageCase{"PhoneFixed", "nbk_isp_step3", "b"}, PageCase{"PhoneDiscounts", "nbk_isp_step3", "phone_ratio"},
        PageCase{"FreeNumbers", "nbk_isp_step3", "freePhoneNumber"}, PageCase{"Holidays", "nbk_isp_step3", "holiday"},
        PageCase{"AccountWithTabs", "nbkNetWork", "1"}, PageCase{"TelecomWithTabs", "nbkTelecom", "1"},
        PageCase{"Favourites", "nbk_sys_step2", "5"}, PageCase{"WebFilterWithTabs", "nbk_sys_step2", "6"},
        PageCase{"WebFilterPopups", "nbk_filter", "popup"}, PageCase{"Optimisation", "nbk_NetOpti", "auto"},
        PageCase{"OptimisationNetList", "nbk_NetOpti", "manu"},
        PageCase{"OptimisationStartupList", "nbk_NetOpti", "startup"}),
    [](const auto& p) { return std::string(p.param.name); });

// Provokes the tariff messages in English: a refused fourth package, a refused twin window and the
// save notice, three in all. The manual settlement question is answered no. It then paints the
// chart in its time and traffic forms.
TEST_F(EnglishPages, MessagesAndTheChartAreEnglish) {
  TFrmSetting& f = open();
  TTariffPages& p = *f.tariffPages();
  for (int i = 0; i < 2; ++i) child<QTreeWidget>("lvBags")->topLevelItem(i)->setSelected(false);
  child<kit::TMaskEdit>("meMonth")->setText("0099.00");
  click("btnBagAdd");  // a fourth package
  child<kit::TMaskEdit>("meNrt0")->setText("01:00");
  child<kit::TMaskEdit>("meNrt1")->setText("02:00");
  child<kit::TMaskEdit>("meNrate")->setText("30");
  click("btnNetAgioAdd");
  child<kit::TMaskEdit>("meNrt0")->setText("03:00");
  click("btnNetAgioAdd");  // same end and percent
  p.SaveAccountPages("Demo ISP");
  child<QCheckBox>("chkCanPhone")->setChecked(false);
  QStringList asked;
  // Records caption and text together, so both are checked for Chinese.
  p.ask = [&](const QString& text, const QString& caption) {
    asked << caption + ":" + text;
    return false;
  };
  click("SpeedButton15");
  ASSERT_EQ(notices_.size(), 3) << joined(notices_);
  ASSERT_EQ(asked.size(), 1);
  for (const QString& t : notices_ + asked) EXPECT_FALSE(hasChinese(t)) << t.toStdString();

  // The chart in both of its forms, with the summary above it.
  f.ISP_Step2();
  f.container("nbk_isp_step2")->setActivePage("finish");
  pump();
  for (bool traffic : {false, true}) {
    child<QCheckBox>("chkFlux")->setChecked(traffic);
    const QStringList painted = paintedTexts(p.chart());
    EXPECT_FALSE(painted.isEmpty());
    for (const QString& t : painted) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
  }
}

TEST_F(EnglishPages, HelperPageMessagesAndThePropertiesDialogAreEnglish) {
  TFrmSetting& f = open();
  // Provokes the helper pages' messages: exporting favourites before any bookmark file exists,
  // loading a history file with a damaged tail, and exporting HTML into a path under a file, which
  // fails.
  click("btnNetOptimize");  // no connection kind: both lines
  TFavouritesPage& page = *f.favouritesPage();
  page.ExportFavourites(env.path("windows/Favorites"));  // no bookmark file yet
  core::WriteBookmarkFiles({{"http://", "127.0.0.1:1/", "Tools", "Local"}});
  // Appends seven bytes to the end of the history file, so it reads as damaged.
  env.writeFile("URL/hisurl.his", env.readFile("URL/hisurl.his") + std::string(7, '\x01'));  // a damaged tail
  click("VelquorButton2");
  ASSERT_NE(page.tree()->topLevelItem(0), nullptr);
  EXPECT_FALSE(hasChinese(page.tree()->topLevelItem(0)->text(0)))
      << page.tree()->topLevelItem(0)->text(0).toStdString();
  page.ExportFavourites(env.path("windows/Favorites"));
  EXPECT_TRUE(page.ExportBookmarksHtml(QString::fromStdString(env.path("out.html"))));
  EXPECT_FALSE(page.ExportBookmarksHtml(QString::fromStdString(env.path("out.html/inside.html"))));
  ASSERT_EQ(notices_.size(), 6) << joined(notices_);
  for (const QString& t : notices_) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
  // The hint of a stopped site check.
  click("btnCheckIEsite");
  click("btnStopCheck");
  // After the check is stopped, the label holds a non-empty hint.
  const QString hint = child<QLabel>("Label164")->text();
  EXPECT_FALSE(hint.isEmpty());
  EXPECT_FALSE(hasChinese(hint)) << hint.toStdString();

  TfrmURLprop dialog(f.language(), &f);
  EXPECT_TRUE(chineseTexts(&dialog).isEmpty()) << joined(chineseTexts(&dialog));
  // The English title as the English file spells it.
  EXPECT_EQ(dialog.windowTitle(), "Properity");
}

// Stores dial parameters for "Demo ISP", so the second dialog opens an existing entry and the
// first a new one. Each must refuse an empty name in English; with a name and device, apply's
// result is only checked for Chinese.
TEST_F(EnglishPages, EntryDialogIsEnglish) {
  platform::RASDIALPARAMSA params;
  params.szEntryName = "Demo ISP";
  params.szUserName = "alice";
  params.szPassword = "secret";
  ASSERT_EQ(platform::RasSetEntryDialParamsA("", params, false), 0u);
  for (const std::string entry : {"", "Demo ISP"}) {
    kit::TEntryDialog d("", entry);
    EXPECT_TRUE(chineseTexts(&d).isEmpty()) << joined(chineseTexts(&d));
    EXPECT_FALSE(d.windowTitle().isEmpty());
    EXPECT_FALSE(hasChinese(d.windowTitle())) << d.windowTitle().toStdString();
    // Clearing the name makes apply refuse and return its message.
    d.edtEntryName->clear();
    const QString refused = d.apply();
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_FALSE(hasChinese(refused)) << refused.toStdString();
    d.edtEntryName->setText("Other");
    d.cbxDevice->setCurrentText("pppd:/etc/x");
    EXPECT_FALSE(hasChinese(d.apply()));
  }
}

// The whole window, every page and every navigation button, under the
// English file: not one Chinese text; nor in its title, nor in the notices
// of the pages' refusals and the backup file.
TEST_F(EnglishPages, TheWholeWindowShowsNoChineseText) {
  TFrmSetting& f = open();
  for (QAbstractButton* b : f.navigationBar()->findChildren<QAbstractButton*>()) b->click();
  EXPECT_FALSE(hasChinese(f.windowTitle())) << f.windowTitle().toStdString();
  for (int i = 0; i < f.navigationBar()->count(); ++i)
    EXPECT_FALSE(hasChinese(f.navigationBar()->itemText(i))) << f.navigationBar()->itemText(i).toStdString();
  const QStringList found = chineseTexts(&f);
  EXPECT_TRUE(found.isEmpty()) << joined(found);

  click("SpeedButton11");  // a program row without a program
  f.OpenPlanMenu(3);
  // Adding the same time window twice makes the second add a refusal.
  for (int i = 0; i < 2; ++i) {  // the same window twice
    child<QLineEdit>("edtTime0")->setText("08:00");
    child<QLineEdit>("edtTime1")->setText("09:00");
    click("btnTimeAdd");
  }
  env.writeFile("setting/bad.fbk", "[System]\nnot a line\n");
  EXPECT_FALSE(f.backupFile()->ImportBackupFile(QString::fromStdString(env.path("setting/bad.fbk"))));
  EXPECT_TRUE(f.backupFile()->ExportBackupFile(QString::fromStdString(env.path("setting/out.fbk"))));
  // An unreadable field value makes the next export fail with a notice.
  child<QLineEdit>("speTempTime")->setText("x");
  EXPECT_FALSE(f.backupFile()->ExportBackupFile(QString::fromStdString(env.path("setting/out2.fbk"))));
  ASSERT_EQ(notices_.size(), 5) << joined(notices_);
  for (const QString& n : notices_) EXPECT_FALSE(hasChinese(n)) << n.toStdString();
  EXPECT_TRUE(notices_[2].contains("line 2")) << notices_[2].toStdString();
  EXPECT_TRUE(notices_[3].contains(QString::fromStdString(env.path("setting/out.fbk")))) << notices_[3].toStdString();
}

// "所有连接" is stored as it is in every language and shown translated.
TEST_F(EnglishPages, AllConnectionsIsStoredInChineseAndShownInEnglish) {
  TFrmSetting& f = open();
  f.SYS_Step2("3");
  child<QLineEdit>("edtRun")->setText("/usr/bin/xclock");
  QComboBox* box = child<QComboBox>("cbxDialAccount");
  box->setCurrentIndex(box->count() - 1);
  EXPECT_EQ(box->currentText(), "All connections");
  click("SpeedButton11");
  EXPECT_EQ(child<QTreeWidget>("lvProg")->topLevelItem(0)->text(3), "All connections");
  close();
  const auto rows = core::ReadListRows(core::settings::program::entry);
  ASSERT_TRUE(rows && rows->size() == 1u);
  EXPECT_EQ(core::SplitProgramRow(rows->at(0)).connection, "所有连接");
}

// Under the default Chinese file, the backup notices give the line number in Chinese and the
// export notice names the file's path.
TEST_F(FrmSettingTest, BackupFileNoticesAreInTheWindowsLanguageAndSayWhere) {
  TFrmSetting& f = open();
  env.writeFile("setting/bad.fbk", "[System]\nnot a line\n");
  EXPECT_FALSE(f.backupFile()->ImportBackupFile(QString::fromStdString(env.path("setting/bad.fbk"))));
  EXPECT_TRUE(f.backupFile()->ExportBackupFile(QString::fromStdString(env.path("setting/out.fbk"))));
  ASSERT_EQ(notices_.size(), 2) << joined(notices_);
  EXPECT_TRUE(notices_[0].contains(QStringLiteral("第2行"))) << notices_[0].toStdString();
  EXPECT_FALSE(notices_[0].contains("neither")) << notices_[0].toStdString();
  EXPECT_TRUE(notices_[1].contains(QString::fromStdString(env.path("setting/out.fbk")))) << notices_[1].toStdString();
  // The file dialogs show the pattern once; Qt's own texts follow the
  // window's language.
  for (const char* button : {"sbtn2", "sbtn3"}) {
    QStringList filters;
    // Catches the modal file dialog 100 ms after the click opens it, then keeps its filters and
    // closes it. With no dialog the filters stay empty and the check fails.
    QTimer::singleShot(100, [&] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        filters = d->nameFilters();
        d->reject();
      }
    });
    click(button);
    EXPECT_EQ(filters, QStringList{QStringLiteral("备份文件 (*.fbk)")}) << button;
  }
  // Qt's own texts follow the stored language choice, so the choice is set back to Chinese at the
  // end for the tests that follow.
  kit::InstallQtTranslations();  // the chosen language: Chinese
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "&Open"), "&Open");
  ASSERT_TRUE(core::StoreLanguageChoice("English"));
  kit::InstallQtTranslations();
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), "&Open");
  ASSERT_TRUE(core::StoreLanguageChoice("Chinese"));
  kit::InstallQtTranslations();
}

// The chart reads its texts again before each paint: a language loaded
// after it was made shows at the next paint.
TEST_F(FrmSettingTest, TheChartReadsItsTextsBeforeEachPaint) {
  core::TLanguage lang;
  ASSERT_TRUE(lang.Load("setting/Chinese.ln"));
  TTariffChart chart;
  chart.resize(600, 200);
  chart.loadTexts(lang);
  const QStringList chinese = paintedTexts(&chart);
  EXPECT_TRUE(std::any_of(chinese.begin(), chinese.end(), hasChinese)) << joined(chinese);
  ASSERT_TRUE(lang.Load("setting/English.ln"));
  const QStringList english = paintedTexts(&chart);
  EXPECT_FALSE(english.isEmpty());
  for (const QString& t : english) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
}

}  // namespace
}  // namespace tarrivo::config
