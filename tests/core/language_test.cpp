#include "core/language.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/codepage.h"

namespace tarrivo::core {
namespace {

using LanguageTest = tarrivo::testing::TarrivoTest;

TEST_F(LanguageTest, NoLanguageFileLeavesDefaultsAndListsSystem) {
  TLanguage lang;
  EXPECT_FALSE(lang.LoadCurrent("Chinese"));
  EXPECT_EQ(lang.Text("control_Exit", 2, "Quit!?"), "Quit!?");
  EXPECT_EQ(lang.Label(50), "");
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
  ASSERT_TRUE(zh.Load(LanguageFilePath("Chinese(GB-T)")));
  EXPECT_EQ(zh.Label(36), "提醒");
  EXPECT_EQ(ListLanguageNames(), (std::vector<std::string>{"Chinese(GB-T)", "English"}));
  unsetenv("TARRIVO_ACP");
}

TEST_F(LanguageTest, LanguageListTakesLnFilesWhateverTheCaseOfTheExtension) {
  env.writeFile("setting/English.LN", "[Tips_Message]\n");
  env.writeFile("setting/Deutsch.Ln", "[Tips_Message]\n");
  env.writeFile("setting/TabRec.ini", "[Cols]\n");
  env.writeFile("setting/notes.lnk", "");
  EXPECT_EQ(ListLanguageNames(), (std::vector<std::string>{"Deutsch", "English"}));
}

TEST_F(LanguageTest, FilesCopiedFromACaseBlindFileSystemAreFoundAndListed) {
  env.writeFile("SETTING/language.ini", "[Now]\nLangSet=English\n");
  env.writeFile("SETTING/english.ln", "[Tips_Message]\n50=Oops\n");
  env.writeFile("SETTING/Deutsch.ln", "[Tips_Message]\n");
  TLanguage lang;
  ASSERT_TRUE(lang.LoadCurrent("Chinese"));
  EXPECT_EQ(lang.Label(50), "Oops");
  EXPECT_EQ(ListLanguageNames(), (std::vector<std::string>{"Deutsch", "english"}));
}

TEST_F(LanguageTest, ALanguageFileThatIsNoRegularFileIsRefusedAtOnce) {
  env.writeFile("setting/language.ini", "[Now]\nLangSet=Zero\n");
  ASSERT_EQ(symlink("/dev/zero", env.path("setting/Zero.ln").c_str()), 0);  // would take all memory
  ASSERT_EQ(mkfifo(env.path("setting/Fifo.ln").c_str(), 0600), 0);          // would block
  env.writeFile("setting/Huge.ln", "[Tips_Message]\n50=x\n" + std::string(kLanguageFileMaxBytes, ';'));
  TLanguage lang;
  EXPECT_FALSE(lang.LoadCurrent("Chinese"));
  EXPECT_EQ(lang.Label(50), "");
  EXPECT_FALSE(lang.Load(LanguageFilePath("Fifo")));
  EXPECT_FALSE(lang.Load(LanguageFilePath("Huge")));
  EXPECT_EQ(lang.Label(50), "");
}

TEST_F(LanguageTest, LanguageNameStaysInsideTheSettingDirectory) {
  EXPECT_EQ(LanguageFilePath("../../etc/passwd"), env.home() + "/setting/passwd.ln");
}

}  // namespace
}  // namespace tarrivo::core
