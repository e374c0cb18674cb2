/*
 * Exercises the INI layer through its Windows-style free functions and the IniFile class, using
 * files in the fixture's program directory. Most tests seed a file with the shared sample, call a
 * reader, writer or deleter, then compare the values returned or the exact bytes left on disk.
 * That pins layout rules, such as where a new key lands, byte for byte. Later tests cover code
 * pages chosen by TARRIVO_ACP, file modes, symbolic links and two threads writing one file.
 */
#include "platform/ini.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;

class IniTest : public TarrivoTest {
 protected:
  // One text covers every parsing rule the tests use: a comment, a key before any section,
  // padding, quoted and half-quoted values, integer forms, an empty value, one key twice in
  // different case, a line without '=', and a second section named like the first but for case.
  const std::string sample =
      "; settings of the clock\n"
      "stray=before any section\n"
      "[General]\n"
      "  Name = Zhang San  \n"
      "Quoted=\"  padded  \"\n"
      "Half=\"open\n"
      "Number=12abc\n"
      "Hex=0x1F\n"
      "Neg=-7\n"
      "NotNum=abc\n"
      "Empty=\n"
      "Dup=first\n"
      "dup=second\n"
      "a line without an equals sign\n"
      "\n"
      "[general]\n"
      "Dup=third\n"
      "OnlyHere=x\n"
      "[ Spaced Name ]\n"
      "k=v\n";
};

TEST_F(IniTest, ReadsAsWindowsDoes) {
  // The file is seeded through a backslash name and read through a slash name, so both spellings
  // must reach the same file.
  env.writeFile("setting\\timer.ini", sample);
  const std::string file = env.path("setting/timer.ini");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // Padding around both key and value is trimmed. A matching pair of quotes is stripped while the
  // spaces inside it stay. '[ Spaced Name ]' is found as 'Spaced Name', without its inner padding.
  const Case cases[] = {
      {"General", "Name", "Zhang San"},
      {"GENERAL", "name", "Zhang San"},  // names compare without case
      {"General", "Quoted", "  padded  "},
      {"General", "Half", "\"open"},  // quotes go only in pairs
      {"General", "Empty", ""},
      {"General", "Dup", "first"},      // first of duplicate keys
      {"General", "OnlyHere", "dflt"},  // the first of duplicate sections is the one read
      {"General", "Missing", "dflt"},
      {"Nowhere", "Name", "dflt"},
      {"", "stray", "dflt"},  // keys before the first section do not count
      {"Spaced Name", "k", "v"},
      {"General", "a line without an equals sign", "dflt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileStringA(c.section, c.key, "dflt", file), c.expected) << c.section << "/" << c.key;
  // Relative names are taken against the program directory, "\" included.
  EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "", "setting\\timer.ini"), "Zhang San");
  EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "dflt", "setting\\missing.ini"), "dflt");
}

TEST_F(IniTest, ReadsIntegersAsWindowsDoes) {
  env.writeFile("a.ini", sample);
  struct Case {
    const char* key;
    int expected;
  };
  // Only leading digits count, so '12abc' gives 12. '0x1F' is read as hex, 16 + 15 = 31. Text, an
  // empty value and a missing key all give the default 99.
  const Case cases[] = {{"Number", 12}, {"Hex", 31}, {"Neg", -7}, {"NotNum", 99}, {"Empty", 99}, {"Missing", 99}};
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileIntA("General", c.key, 99, env.path("a.ini")), c.expected) << c.key;
}

TEST_F(IniTest, EnumeratesInFileOrder) {
  env.writeFile("a.ini", sample);
  EXPECT_EQ(GetPrivateProfileSectionNames(env.path("a.ini")), (std::vector<std::string>{"General", "Spaced Name"}));
  // Keys come from the first matching section only, in file order. 'dup' is dropped as a
  // case-blind repeat of 'Dup', the line without '=' is no key, and OnlyHere from the later
  // section is absent.
  EXPECT_EQ(GetPrivateProfileKeys("general", env.path("a.ini")),
            (std::vector<std::string>{"Name", "Quoted", "Half", "Number", "Hex", "Neg", "NotNum", "Empty", "Dup"}));
  EXPECT_TRUE(GetPrivateProfileKeys("Nowhere", env.path("a.ini")).empty());
  EXPECT_TRUE(GetPrivateProfileSectionNames(env.path("missing.ini")).empty());
}

TEST_F(IniTest, WritesKeepEverythingElseAsItWas) {
  env.writeFile("a.ini", sample);
  const std::string file = env.path("a.ini");
  // Updating rewrites the matching line as Name=value, so the old line's padding goes with it.
  ASSERT_TRUE(WritePrivateProfileStringA("general", "NAME", "Li Si", file));
  // A new key goes right after the section's last key line, ahead of the unkeyed line and the
  // blank line that close the section, as the expected text shows.
  ASSERT_TRUE(WritePrivateProfileStringA("General", "New", "1", file));
  ASSERT_TRUE(WritePrivateProfileStringA("Added", "Key", "v", file));
  const std::string expected =
      "; settings of the clock\n"
      "stray=before any section\n"
      "[General]\n"
      "Name=Li Si\n"  // the key keeps its spelling
      "Quoted=\"  padded  \"\n"
      "Half=\"open\n"
      "Number=12abc\n"
      "Hex=0x1F\n"
      "Neg=-7\n"
      "NotNum=abc\n"
      "Empty=\n"
      "Dup=first\n"
      "dup=second\n"
      "New=1\n"
      "a line without an equals sign\n"
      "\n"
      "[general]\n"
      "Dup=third\n"
      "OnlyHere=x\n"
      "[ Spaced Name ]\n"
      "k=v\n"
      "\n"
      "[Added]\n"
      "Key=v\n";
  EXPECT_EQ(env.readFile("a.ini"), expected);
}

TEST_F(IniTest, CreatesFileSectionAndKey) {
  const std::string file = env.path("tmp\\onhalt.ini");
  // The first write creates the file with its section. Each later section is set off by a blank
  // line, and an empty value is written as 'x='.
  ASSERT_TRUE(WritePrivateProfileStringA("Conn", "Start", "38000.5", file));
  ASSERT_TRUE(WritePrivateProfileStringA("Conn", "Bytes", "1024", file));
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "x", "", file));
  EXPECT_EQ(env.readFile("tmp/onhalt.ini"), "[Conn]\nStart=38000.5\nBytes=1024\n\n[Other]\nx=\n");
  EXPECT_EQ(GetPrivateProfileIntA("Conn", "Bytes", 0, file), 1024);
}

TEST_F(IniTest, RefusesNamesThatWouldNotReadBack) {
  const std::string file = env.path("a.ini");
  struct Case {
    const char* section;
    const char* key;
  };
  const Case refused[] = {{"S", "a=b"},    {"S", ""},    {"S", "a\nb"}, {"", "k"},
                          {"S\n[T]", "k"}, {"S", "[T]"}, {"S", ";k"}};
  // Each name would read back as something else. An '=' would split the key, and a newline or a
  // leading '[' or ';' would make a section or comment line. An empty name could never be looked
  // up.
  for (const auto& c : refused) EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, "v", file)) << c.key;
  EXPECT_FALSE(env.exists("a.ini"));

  // A value cannot add lines of its own.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "one\r\n[Evil]\nx=1", file));
  // Each CR and LF becomes a space: '\r\n' gives two spaces and the lone '\n' one, so the text
  // stays on the key's own line.
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", file), "one  [Evil] x=1");
  EXPECT_TRUE(GetPrivateProfileKeys("Evil", file).empty());
}

TEST_F(IniTest, DeletesKeysAndSections) {
  env.writeFile("a.ini", sample);
  const std::string file = env.path("a.ini");
  ASSERT_TRUE(DeletePrivateProfileKey("GENERAL", "dup", file));
  // Every copy goes, so no older duplicate shows through.
  EXPECT_EQ(GetPrivateProfileStringA("General", "Dup", "gone", file), "gone");
  EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "", file), "Zhang San");
  ASSERT_TRUE(DeletePrivateProfileSection("general", file));
  EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"Spaced Name"}));
  // Deleting the section removes both '[General]' and '[general]' with all their lines, the
  // unkeyed line and blank line included. The lines above the first section stay.
  EXPECT_EQ(env.readFile("a.ini"), "; settings of the clock\nstray=before any section\n[ Spaced Name ]\nk=v\n");
  // Deleting what is not there succeeds and creates nothing.
  EXPECT_TRUE(DeletePrivateProfileKey("S", "k", env.path("none.ini")));
  EXPECT_TRUE(DeletePrivateProfileSection("S", env.path("none.ini")));
  EXPECT_FALSE(env.exists("none.ini"));
}

TEST_F(IniTest, KeepsEncodingAndLineEnds) {
  ScopedEnv vars;
  vars.set("TARRIVO_ACP", "936");
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      // GBK stays GBK.
      {"gbk.ini", "[\xD6\xD0]\r\nk=\xCE\xC4\r\n", "[\xD6\xD0]\r\nk=\xCE\xC4\r\nn=\xB7\xD6\r\n"},
      // UTF-8 with a byte-order mark keeps it.
      {"bom.ini", "\xEF\xBB\xBF[中]\nk=文\n", "\xEF\xBB\xBF[中]\nk=文\nn=分\n"},
      // CRLF stays CRLF.
      {"crlf.ini", "[中]\r\nk=1\r\n", "[中]\r\nk=1\r\nn=分\r\n"},
      // No final line end: one is added.
      {"noeol.ini", "[中]\nk=1", "[中]\nk=1\nn=分\n"},
      // Stray CRs before a line end in an LF file go: kept, the first save
      // would turn the last into a CRLF and the next read would lose it, so
      // "[x\r" would read back as "[x".
      {"straycr.ini", "[中]\nk=1\r\r\n[x\r\r\nj=2\n", "[中]\nk=1\nn=分\n[x\nj=2\n"},
  };
  for (const auto& c : cases) {
    env.writeFile(c.name, c.before);
    EXPECT_EQ(GetPrivateProfileStringA("中", "k", "", env.path(c.name)).empty(), false) << c.name;
    ASSERT_TRUE(WritePrivateProfileStringA("中", "n", "分", env.path(c.name))) << c.name;
    EXPECT_EQ(env.readFile(c.name), c.after) << c.name;
  }
  EXPECT_EQ(GetPrivateProfileStringA("中", "k", "", env.path("gbk.ini")), "文");
}

TEST_F(IniTest, AnsiFilesOnRequestAndModes) {
  ScopedEnv vars;
  vars.set("TARRIVO_ACP", "936");
  IniFile ini;
  // For a file that does not exist yet, setAnsi makes save write code page 936 bytes rather than
  // UTF-8, as the expected bytes show.
  ini.setAnsi(true);
  ini.load(env.path("setting/dial.ini"));
  ini.write("Account", "user", "张三");
  ASSERT_TRUE(ini.save(0600));
  EXPECT_EQ(env.readFile("setting/dial.ini"), "[Account]\nuser=\xD5\xC5\xC8\xFD\n");
  struct stat st {};
  ASSERT_EQ(stat(env.path("setting/dial.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An existing file keeps its mode on rewrite.
  chmod(env.path("setting/dial.ini").c_str(), 0640);
  // Rewriting the existing file through the free function keeps its 0640 mode. It also keeps the
  // file in code page 936 without any setAnsi call.
  ASSERT_TRUE(WritePrivateProfileStringA("Account", "user", "李四", env.path("setting/dial.ini")));
  ASSERT_EQ(stat(env.path("setting/dial.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(env.readFile("setting/dial.ini"), "[Account]\nuser=\xC0\xEE\xCB\xC4\n");
}

TEST_F(IniTest, InMemoryFileReadsWhatItWrites) {
  IniFile ini(env.path("grid.ini"));
  EXPECT_FALSE(ini.hasSection("Cols"));
  ini.write("Cols", "Width1", "80");
  // The stored value carries the quotes, but read and entries return it without them, as the file
  // reader would.
  ini.write("Cols", "Width2", "\"quoted\"");
  // A write that differs only in case updates the existing key and keeps the first spelling,
  // Width1, as entries shows.
  ini.write("cols", "width1", "90");
  EXPECT_EQ(ini.readInt("COLS", "WIDTH1", 0), 90);
  EXPECT_EQ(ini.read("Cols", "Width2"), "quoted");
  EXPECT_EQ(ini.read("Cols", "Width3", "d"), "d");
  EXPECT_FALSE(ini.value("Cols", "Width3").has_value());
  EXPECT_EQ(ini.entries("Cols"),
            (std::vector<std::pair<std::string, std::string>>{{"Width1", "90"}, {"Width2", "quoted"}}));
  ini.removeKey("cols", "width1");
  EXPECT_EQ(ini.keys("Cols"), (std::vector<std::string>{"Width2"}));
  ASSERT_TRUE(ini.save());
  IniFile again(env.path("grid.ini"));
  EXPECT_EQ(again.read("Cols", "Width2"), "quoted");
  ini.removeSection("COLS");
  EXPECT_TRUE(ini.sections().empty());
}

TEST_F(IniTest, AWriteGoesThroughASymbolicLink) {
  env.writeFile("real.ini", "[S]\nk=1\n");
  ASSERT_EQ(symlink(env.path("real.ini").c_str(), env.path("link.ini").c_str()), 0);
  // The write must change the file behind the link while the link itself stays a link, as the
  // lstat check below confirms.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", env.path("link.ini")));
  EXPECT_EQ(env.readFile("real.ini"), "[S]\nk=2\n");
  struct stat st {};
  ASSERT_EQ(lstat(env.path("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(IniTest, ConcurrentWritersLoseNothing) {
  const std::string file = env.path("shared.ini");
  auto writer = [&file](const std::string& prefix) {
    // Each thread adds 25 keys with its own prefix. Ending with 50 keys means no write loaded the
    // file before the other's save and then overwrote it.
    for (int i = 0; i < 25; ++i) WritePrivateProfileStringA("S", prefix + std::to_string(i), "v", file);
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  EXPECT_EQ(GetPrivateProfileKeys("S", file).size(), 50u);
}

}  // namespace
}  // namespace tarrivo::platform
