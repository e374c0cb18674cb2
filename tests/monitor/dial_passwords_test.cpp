// The passwords of setting\dial.ini and of the MultiUser key: stored
// complemented, in a form that survives the INI reader, owner-only, and the
// plain complemented form of older files still read.
#include <sys/stat.h>

#include <filesystem>

#include "core/accounts/storedpassword.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"
#include "monitor/dialing/dialpasswords.h"
#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/registry.h"
#include "tests/platform/platform_test_util.h"

namespace tarrivo::monitor {
namespace {

using tarrivo::testing::TarrivoTest;

unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

using DialPasswordTest = TarrivoTest;

TEST_F(DialPasswordTest, PasswordsRoundTripAndNeverAppearInTheClear) {
  struct Case {
    const char* user;
    const char* password;
  };
  // Passwords whose complemented bytes are blanks or control characters at
  // an end, or not UTF-8 at all, must come back unchanged.
  const Case cases[] = {
      {"alice", "secret"}, {"张三", "密码x"}, {"bob", "x密码"}, {"eve", "a=b;[c]"}, {"ALICE2", "\xC3\xBF\xC3\xBF"}};
  for (const Case& c : cases) ASSERT_TRUE(WriteDialPassword(c.user, c.password)) << c.user;
  for (const Case& c : cases) EXPECT_EQ(ReadDialPassword(c.user), c.password) << c.user;

  const std::string file = env.readFile("setting/dial.ini");
  EXPECT_TRUE(platform::isValidUtf8(file));
  for (const Case& c : cases) EXPECT_EQ(file.find(c.password), std::string::npos) << c.password;
  EXPECT_EQ(modeOf(env.path("setting/dial.ini")), 0600u);
  // Any INI reader sees the same stored form.
  EXPECT_EQ(platform::GetPrivateProfileStringA("Account", "alice", "", env.path("setting/dial.ini")),
            core::EncodeStoredPassword("secret"));
  EXPECT_EQ(core::EncodeStoredPassword("secret"), "hex:" + std::string("8c9a9c8d9a8b"));

  // Rewriting a key keeps one entry; keys compare without case.
  ASSERT_TRUE(WriteDialPassword("Alice", "other"));
  EXPECT_EQ(ReadDialPassword("ALICE"), "other");
  const std::string again = env.readFile("setting/dial.ini");
  EXPECT_EQ(again.find("Alice="), std::string::npos);
  EXPECT_NE(again.find("alice="), std::string::npos);
  EXPECT_EQ(ReadDialPassword("nobody"), "");
}

TEST_F(DialPasswordTest, OlderFilesInThePlainComplementedFormAreReadAndKept) {
  tarrivo::testing::ScopedEnv vars;
  vars.set("TARRIVO_ACP", "936");
  const std::string gbkPassword = platform::utf8ToAnsi("密码", 936);
  const std::string gbkUser = platform::utf8ToAnsi("张三", 936);
  env.writeFile("setting/dial.ini",
                "; kept\r\n[Other]\r\nk=v\r\n\r\n[Account]\r\nold=" + core::ComplementText("secret") + "\r\n" +
                    gbkUser + "=" + core::ComplementText(gbkPassword) + "\r\n");
  chmod(env.path("setting/dial.ini").c_str(), 0644);
  EXPECT_EQ(ReadDialPassword("old"), "secret");
  EXPECT_EQ(ReadDialPassword("张三"), "密码");

  ASSERT_TRUE(WriteDialPassword("new", "pw"));
  EXPECT_EQ(modeOf(env.path("setting/dial.ini")), 0600u);
  const std::string file = env.readFile("setting/dial.ini");
  EXPECT_TRUE(platform::isValidUtf8(file));
  EXPECT_EQ(file.rfind("; kept\r\n[Other]\r\nk=v\r\n\r\n[Account]\r\n", 0), 0u);
  EXPECT_EQ(ReadDialPassword("old"), "secret");
  EXPECT_EQ(ReadDialPassword("张三"), "密码");
  EXPECT_EQ(ReadDialPassword("new"), "pw");
  EXPECT_EQ(platform::GetPrivateProfileStringA("Other", "k", "", env.path("setting/dial.ini")), "v");
}

TEST_F(DialPasswordTest, DialIniIsOwnerOnlyFromTheCreationOfEveryRewrite) {
  // With no umask to narrow it, a file created with wider bits would show them.
  const mode_t oldMask = ::umask(0);
  std::vector<unsigned> created;
  platform::setTemporaryFileHook([&](const std::string& path) { created.push_back(modeOf(path)); });
  ASSERT_TRUE(WriteDialPassword("alice", "secret"));
  chmod(env.path("setting/dial.ini").c_str(), 0644);
  ASSERT_TRUE(WriteDialPassword("bob", "other"));
  platform::setTemporaryFileHook({});
  ::umask(oldMask);
  EXPECT_EQ(created, (std::vector<unsigned>{0600u, 0600u}));
  EXPECT_EQ(modeOf(env.path("setting/dial.ini")), 0600u);
  EXPECT_EQ(ReadDialPassword("alice"), "secret");
  EXPECT_EQ(ReadDialPassword("bob"), "other");
}

TEST_F(DialPasswordTest, UserNamesAnIniKeyCannotHoldAreRefused) {
  for (const char* user : {"", "a=b", "[x", ";x", " lead", "line\nbreak"}) {
    EXPECT_FALSE(WriteDialPassword(user, "pw")) << user;
  }
  EXPECT_FALSE(env.exists("setting/dial.ini"));
  // The first key of a name is the one read, as with every INI reader.
  env.writeFile("setting/dial.ini", "[Account]\nu=" + core::EncodeStoredPassword("one") +
                                        "\nU=" + core::EncodeStoredPassword("two") +
                                        "\n[account]\nu=" + core::EncodeStoredPassword("3") + "\n");
  EXPECT_EQ(ReadDialPassword("u"), "one");
  ASSERT_TRUE(WriteDialPassword("u", "four"));
  EXPECT_EQ(ReadDialPassword("u"), "four");
}

TEST_F(DialPasswordTest, MultiUserValuesListAndDecode) {
  EXPECT_TRUE(MultiUserNames("a[1]").empty());
  EXPECT_TRUE(core::RegKey::root("a[1]\\MultiUser").isOpen());  // created for the list
  {
    const core::RegKey mu = core::RegKey::root("a[1]\\MultiUser", true);
    const std::string x = core::ComplementText("xpw");
    const std::string y = core::ComplementText("密");
    platform::RegSetValueExA(mu.handle(), "x", platform::REG_SZ, x.data(), x.size());
    platform::RegSetValueExA(mu.handle(), "y", platform::REG_SZ, y.data(), y.size());
  }
  EXPECT_EQ(MultiUserNames("a[1]"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(MultiUserPassword("a[1]", "x"), "xpw");
  EXPECT_EQ(MultiUserPassword("a[1]", "y"), "密");
  EXPECT_EQ(MultiUserPassword("a[1]", "z"), "");
  EXPECT_EQ(MultiUserPassword("b[2]", "x"), "");
}

}  // namespace
}  // namespace tarrivo::monitor
