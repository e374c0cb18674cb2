// The monitor on a desktop without a notification area (the offscreen
// platform has none), its language list and the user guide, rendered in
// both languages into <build>/renders/monitor.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTextBrowser>
#include <QUrl>

#include <string>

#include "core/settings/maker.h"
#include "core/text/language.h"
#include "fixtures/testenv.h"
#include "kit/tray.h"
#include "monitor/mainform.h"
#include "monitor/menus/monitormenus.h"
#include "monitor/monitorface.h"
#include "platform/clock.h"
#include "platform/platform_test_util.h"
#include "platform/ras_fake.h"

namespace tarrivo::monitor {
namespace {

class DesktopRenderTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    // An English system code page: the chosen file alone decides the texts.
    vars.set("TARRIVO_ACP", "1252");
    platform::setClock(&clock);
    ras.addEntry({"Sim", "16300", "alice", "pw"});
    env.copyProgramData();
  }
  void TearDown() override { platform::setClock(nullptr); }
  static QString renderDir() {
    const QString dir = QStringLiteral(TARRIVO_TEST_BUILD_DIR) + QStringLiteral("/renders/monitor");
    QDir().mkpath(dir);
    return dir;
  }
  static void save(QWidget* w, const QString& name) {
    EXPECT_TRUE(w->grab().toImage().save(renderDir() + QLatin1Char('/') + name + QStringLiteral(".png")))
        << name.toStdString();
  }
  tarrivo::testing::ScopedEnv vars;
  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 10, 0, 0)};
  platform::FakeRas ras;
};

QAction* actionNamed(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->data().toString() == text) return a;
  return nullptr;
}

TEST_F(DesktopRenderTest, WithoutATrayTheWindowStaysAndOffersTheTrayCommands) {
  ASSERT_FALSE(kit::trayAvailable());
  for (const char* lang : {"Chinese", "English"}) {
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + lang + "\n");
    TMainForm form(false);
    form.ShowMainWindow();
    QApplication::processEvents();
    // "Hide to tray" only minimises: there is no tray to come back from.
    form.HideToTray();
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible()) << lang;
    form.ShowMainWindow();
    QApplication::processEvents();
    save(&form, QStringLiteral("no_tray_") + QLatin1String(lang));

    // The window's menu holds the tray menu's commands and the language list.
    TMonitorMenus* menus = form.face()->menus();
    QMetaObject::invokeMethod(menus->PopupMenu1, "aboutToShow");
    QMenu* tray = menus->PopupMenu1->findChild<QMenu*>(QStringLiteral("TrayMenu"));
    ASSERT_NE(tray, nullptr) << lang;
    EXPECT_TRUE(tray->menuAction()->isVisible());
    EXPECT_TRUE(menus->muLanguage->menuAction()->isVisible());
    EXPECT_EQ(menus->languageNames(), (std::vector<std::string>{"Chinese", "English"}));
    // No maker's address set: those items are hidden.
    EXPECT_FALSE(menus->homepage1->isVisible());
    EXPECT_FALSE(menus->MailtoAuthor1->isVisible());
    menus->PopupMenu1->adjustSize();
    save(menus->PopupMenu1, QStringLiteral("window_menu_") + QLatin1String(lang));
    menus->muLanguage->adjustSize();
    save(menus->muLanguage, QStringLiteral("language_list_") + QLatin1String(lang));

    // The user guide of the chosen language, as Help opens it.
    const std::string guide = core::UserGuidePath();
    EXPECT_NE(guide.find(std::string(lang) == "Chinese" ? "guide.zh.html" : "guide.en.html"), std::string::npos);
    QTextBrowser browser;
    browser.resize(760, 560);
    browser.setSource(QUrl::fromLocalFile(QString::fromStdString(guide)));
    browser.show();
    QApplication::processEvents();
    save(&browser, QStringLiteral("user_guide_") + QLatin1String(lang));
  }
}

// A switch in the monitor's list is the choice of every program.
TEST_F(DesktopRenderTest, ASwitchInTheLanguageListHoldsForEveryProgram) {
  env.writeFile("setting/language.ini", "[Now]\nlangset=Chinese\n");
  TMainForm form(false);
  EXPECT_TRUE(core::ChineseTexts());
  QAction* english = actionNamed(form.face()->menus()->muLanguage, QStringLiteral("English"));
  ASSERT_NE(english, nullptr);
  english->trigger();
  QApplication::processEvents();
  EXPECT_EQ(core::StoredLanguageChoice(), "English");
  EXPECT_FALSE(core::ChineseTexts());
  core::TLanguage other;  // what the next program loads
  ASSERT_TRUE(other.LoadCurrent("Chinese"));
  EXPECT_EQ(other.Int("Language", "CharSet", -1), 0);
  EXPECT_EQ(form.face()->menus()->exit1->text(), QString::fromStdString(other.Text("Control_main", 10, "")));
}

}  // namespace
}  // namespace tarrivo::monitor
