// Help in every program: the user guide of the chosen language, opened
// through the desktop (a recorder stands in for the opener here).

#include "kit/userguide.h"

#include <QAction>
#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/text/language.h"
#include "fixtures/opener_recorder.h"
#include "fixtures/testenv.h"
#include "kit/msg.h"

namespace tarrivo::kit {
namespace {

class UserGuideTest : public tarrivo::testing::TarrivoTest {
 protected:
  // Copies the program data into the test environment, so the help/guide.*.html files the tests
  // open, read and remove exist there.
  void SetUp() override { env.copyProgramData(); }
  // Closes any message popup so its text cannot carry over into the next test's popupText.
  void TearDown() override { CloseMessagePopup(); }

  // Writes setting/language.ini with a [Now] section whose langset key names the language, e.g.
  // "English" gives langset=English.
  void choose(const char* language) {
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + language + "\n");
  }
  std::string popupText() const {
    TfrmMsg* popup = MessagePopup();
    // Empty when no popup exists or it is hidden, so comparing with "" means no message was shown.
    return popup && popup->isVisible() ? popup->lblWarn->text().toStdString() : "";
  }
};

TEST_F(UserGuideTest, HelpActionOpensTheGuideOfTheChosenLanguage) {
  const tarrivo::testing::OpenerRecorder opener(env);
  struct Case {
    const char* language;
    const char* caption;
    const char* guide;
  } cases[] = {
      {"Chinese", "帮助", "help/guide.zh.html"},
      {"English", "Help", "help/guide.en.html"},
  };
  for (const Case& c : cases) {
    choose(c.language);
    core::TLanguage language;
    // Both rounds pass "Chinese", yet the expected caption and guide follow the language written
    // by choose.
    ASSERT_TRUE(language.LoadCurrent("Chinese"));
    QWidget window;
    QAction* help = AddHelpAction(&window, language);
    EXPECT_EQ(help->text().toStdString(), c.caption);
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(window.actions().contains(help));  // F1 works without a menu or button
    // Triggering the action must hand the guide's full path to the desktop opener; the recorder
    // logs each path it receives.
    help->trigger();
    EXPECT_TRUE(opener.waitFor(env.path(c.guide))) << c.language << ": " << opener.log();
  }
  // Both guides existed, so no opening reported a problem.
  EXPECT_EQ(popupText(), "");
  // A language without its own guide gets the English one.
  std::filesystem::remove(env.path("help/guide.zh.html"));
  choose("Chinese");
  EXPECT_TRUE(OpenUserGuide());
  const std::string english = env.path("help/guide.en.html") + "\n";
  // The loop opened the English guide last and OpenUserGuide opened it again, so the log ends with
  // that path twice; the second English line proves the fallback.
  EXPECT_TRUE(tarrivo::testing::waitForEvents([&] { return opener.log().ends_with(english + english); }))
      << opener.log();
}

TEST_F(UserGuideTest, MissingGuideOrOpenerIsSaid) {
  choose("Chinese");
  tarrivo::testing::ScopedEnv vars;
  // Points the opener at a path under nothing/ that is never created, so opening fails with the
  // not-installed message.
  vars.set("TARRIVO_OPEN_CMD", env.path("nothing/xdg-open"));
  EXPECT_FALSE(OpenUserGuide());
  EXPECT_EQ(popupText(), "没有安装xdg-open。");
  // A link goes through the same opener and gets the same message.
  EXPECT_FALSE(OpenWithDesktop("https://up.test.lan/"));
  EXPECT_EQ(popupText(), "没有安装xdg-open。");
  std::filesystem::remove_all(env.path("help"));
  choose("English");
  EXPECT_FALSE(OpenUserGuide());
  // With the help folder removed, the message names help/guide.html in the chosen English.
  EXPECT_EQ(popupText(), "help/guide.html is not installed.");
}

// What a new user needs, in both languages: what the suite does, the first
// steps, the programs, where records live, backup, pppd, help.
TEST_F(UserGuideTest, GuidesCoverTheSameSections) {
  for (const char* lang : {"en", "zh"}) {
    const std::string html = env.readFile(std::string("help/guide.") + lang + ".html");
    for (const char* needed : {"id=\"first-steps\"",
                               "id=\"programs\"",
                               "id=\"records\"",
                               "id=\"backup\"",
                               "id=\"pppd\"",
                               "id=\"help\"",
                               "id=\"network\"",
                               "tollgauge",
                               "toolbox",
                               "browser",
                               "sitehaul",
                               "clockmend",
                               "tarrivo backup",
                               "Fee/ThisMon.fic",
                               ".local/share/tarrivo",
                               "dip",
                               "/etc/ppp/peers/",
                               "pppd:",
                               "F1",
                               "<meta charset=\"utf-8\">"})
      EXPECT_NE(html.find(needed), std::string::npos) << lang << ": " << needed;
  }
}

}  // namespace
}  // namespace tarrivo::kit
