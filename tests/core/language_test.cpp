/*
 * Checks how language files under setting/ are found, read and listed. The LangSet choice in
 * language.ini picks a .ln file, which is read as UTF-8 or else in the ANSI code page, and a file
 * that is not a regular file or is too large is refused. Names are looked up case-blind and kept
 * inside the setting directory. On a first start the locale variables pick the language, and
 * SettleLanguageChoice stores the result. Tests that change TARRIVO_ACP or the locale variables
 * restore them before they return.
 */
#include "core/text/language.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/testenv.h"
#include "platform/codepage.h"
#include "platform/services.h"

namespace tarrivo::core {
namespace {

using LanguageTest = tarrivo::testing::TarrivoTest;

TEST_F(LanguageTest, NoLanguageFileLeavesDefaultsAndListsSystem) {
  TLanguage lang;
  EXPECT_FALSE(lang.LoadCurrent("Chinese"));
  // With nothing loaded, Text returns the default it is given and Label returns an empty string.
  EXPECT_EQ(lang.Text("control_Exit", 2, "Quit!?"), "Quit!?");
  EXPECT_EQ(lang.Label(50), "");
  // With no .ln file present, "System" is the only name offered.
  EXPECT_EQ(ListLanguageNames(), std::vector<std::string>{"System"});
}

TEST_F(LanguageTest, LoadsTheCurrentFileInUtf8OrAnsi) {
  env.writeFile("setting/language.ini", "[Now]\nLangSet=English\n");
  env.writeFile("setting/English.ln", "[Tips_Message]\n50=Oops\n[Tips_main]\n27=Outside the plan\n");
  // A GBK file (not valid UTF-8) is read in the ANSI code page 936.
  setenv("TARRIVO_ACP", "936", 1);
  env.writeFile("setting/Chinese(GB-T).ln", platform::utf8ToAnsi("[tips_message]\n36=提醒\n", 936));
  EXPECT_EQ(CurrentLanguageName("Chinese"), "English");
  TLanguage en;
  ASSERT_TRUE(en.LoadCurrent("Chinese"));
  EXPECT_EQ(en.Label(50), "Oops");
  EXPECT_EQ(en.TipsMain(27), "Outside the plan");
  TLanguage zh;
  // Load takes a path directly and ignores the choice in language.ini.
  ASSERT_TRUE(zh.Load(LanguageFilePath("Chinese(GB-T)")));
  // The section is spelled "tips_message" in lower case and is still read.
  EXPECT_EQ(zh.Label(36), "提醒");
  // Once .ln files exist, "System" is no longer listed.
  EXPECT_EQ(ListLanguageNames(), (std::vector<std::string>{"Chinese(GB-T)", "English"}));
  unsetenv("TARRIVO_ACP");
}

TEST_F(LanguageTest, LanguageListTakesLnFilesWhateverTheCaseOfTheExtension) {
  env.writeFile("setting/English.LN", "[Tips_Message]\n");
  env.writeFile("setting/Deutsch.Ln", "[Tips_Message]\n");
  // Files with the .ini or .lnk extension are not languages.
  env.writeFile("setting/TabRec.ini", "[Cols]\n");
  env.writeFile("setting/notes.lnk", "");
  EXPECT_EQ(ListLanguageNames(), (std::vector<std::string>{"Deutsch", "English"}));
}

TEST_F(LanguageTest, FilesCopiedFromACaseBlindFileSystemAreFoundAndListed) {
  // Here even the directory name is upper case.
  env.writeFile("SETTING/language.ini", "[Now]\nLangSet=English\n");
  env.writeFile("SETTING/english.ln", "[Tips_Message]\n50=Oops\n");
  env.writeFile("SETTING/Deutsch.ln", "[Tips_Message]\n");
  TLanguage lang;
  ASSERT_TRUE(lang.LoadCurrent("Chinese"));
  EXPECT_EQ(lang.Label(50), "Oops");
  // Names keep the spelling they have on disk, such as "english".
  EXPECT_EQ(ListLanguageNames(), (std::vector<std::string>{"Deutsch", "english"}));
}

TEST_F(LanguageTest, ALanguageFileThatIsNoRegularFileIsRefusedAtOnce) {
  env.writeFile("setting/language.ini", "[Now]\nLangSet=Zero\n");
  ASSERT_EQ(symlink("/dev/zero", env.path("setting/Zero.ln").c_str()), 0);  // would take all memory
  ASSERT_EQ(mkfifo(env.path("setting/Fifo.ln").c_str(), 0600), 0);          // would block
  // The text alone is already longer than kLanguageFileMaxBytes.
  env.writeFile("setting/Huge.ln", "[Tips_Message]\n50=x\n" + std::string(kLanguageFileMaxBytes, ';'));
  TLanguage lang;
  // The stored choice names the /dev/zero link, so LoadCurrent fails and no label is set.
  EXPECT_FALSE(lang.LoadCurrent("Chinese"));
  EXPECT_EQ(lang.Label(50), "");
  EXPECT_FALSE(lang.Load(LanguageFilePath("Fifo")));
  EXPECT_FALSE(lang.Load(LanguageFilePath("Huge")));
  EXPECT_EQ(lang.Label(50), "");
}

TEST_F(LanguageTest, LanguageNameStaysInsideTheSettingDirectory) {
  // Only the final name is kept, with .ln appended, so the path stays under setting/.
  EXPECT_EQ(LanguageFilePath("../../etc/passwd"), env.home() + "/setting/passwd.ln");
}

// The first start: no stored choice; the locale decides, and is stored so
// that every program agrees from then on.
TEST_F(LanguageTest, FirstStartTakesTheLanguageOfTheLocale) {
  // The locale of the test run is put back afterwards.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    saved.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
  }
  env.writeFile("setting/Chinese.ln", "[Language]\nCharSet=134\n");
  env.writeFile("setting/English.ln", "[Language]\nCharSet=0\n");
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {"", "", "en_US.UTF-8", "English"},
      {"", "", "zh_CN.UTF-8", "Chinese"},
      {"", "", "C.UTF-8", "English"},
      {"", "", "", "English"},
      {"", "zh_TW.UTF-8", "en_US.UTF-8", "Chinese"},
      {"en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", "English"},
  };
  for (const Case& c : cases) {
    // The variables are set to empty rather than removed; an empty value does not decide. LC_ALL
    // wins over LC_MESSAGES, which wins over LANG, and C or nothing at all gives English.
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LC_MESSAGES", c.lcMessages, 1);
    setenv("LANG", c.lang, 1);
    // language.ini is reset to an empty [Now] section for each case, so that no earlier choice
    // remains.
    env.writeFile("setting/language.ini", "[Now]\n");
    EXPECT_EQ(StoredLanguageChoice(), "");
    EXPECT_EQ(CurrentLanguageName("Chinese(GB-T)"), c.expected) << c.lang;
    SettleLanguageChoice();
    EXPECT_EQ(StoredLanguageChoice(), c.expected) << c.lang;
    // ChineseTexts is true exactly when the settled choice is Chinese.
    EXPECT_EQ(ChineseTexts(), std::string(c.expected) == "Chinese") << c.lang;
  }
  // A stored choice holds whatever the locale; "Automatic" follows it.
  setenv("LANG", "en_US.UTF-8", 1);
  setenv("LC_ALL", "", 1);
  setenv("LC_MESSAGES", "", 1);
  ASSERT_TRUE(StoreLanguageChoice("Chinese"));
  SettleLanguageChoice();
  // The stored Chinese holds although LANG asks for English.
  EXPECT_EQ(CurrentLanguageName("English"), "Chinese");
  EXPECT_TRUE(ChineseTexts());
  ASSERT_TRUE(StoreLanguageChoice(kAutomaticLanguage));
  // "Automatic" follows the locale, which here is en_US.
  EXPECT_EQ(CurrentLanguageName("Chinese"), "English");
  EXPECT_FALSE(ChineseTexts());
  // Variables that were unset before the test are unset again, not left empty.
  for (const auto& [var, value] : saved) value ? setenv(var, value->c_str(), 1) : unsetenv(var);
}

// The chosen file decides the built-in texts, not the locale's code page.
TEST_F(LanguageTest, TheChosenFileDecidesChineseTexts) {
  env.writeFile("setting/Chinese.ln", "[Language]\nCharSet=134\n");
  env.writeFile("setting/language.ini", "[Now]\nlangset=Chinese\n");
  setenv("TARRIVO_ACP", "1252", 1);  // C.UTF-8 or en_US
  platform::resetServices();
  // Code page 1252 is not Chinese, yet the chosen Chinese file turns the Chinese texts on; the key
  // "langset" is read in lower case as well.
  EXPECT_TRUE(ChineseTexts());
  unsetenv("TARRIVO_ACP");
  platform::resetServices();
}

}  // namespace
}  // namespace tarrivo::core
