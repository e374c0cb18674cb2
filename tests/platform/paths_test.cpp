/*
 * Checks how stored Windows-style names become paths: backslashes become slashes, relative names
 * resolve against TARRIVO_HOME or the executable's folder, and existing files are matched whatever
 * their case. Further tests cover joining, cleaning single file names, making directories, the
 * private per-program runtime directory and its fallbacks, and the per-user program directory. The
 * last tests copy shipped data into a program directory without replacing the user's files, also
 * from several threads at once.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;

class PathsTest : public TarrivoTest {};

TEST_F(PathsTest, ResolvesStoredPathsAgainstTheProgramDirectory) {
  const std::string home = env.home();
  struct Case {
    const char* in;
    std::string expected;
  };
  // A leading '.\' is dropped and an absolute path stays as it is once backslashes become slashes.
  // An empty name or '.' resolves to the program directory itself.
  const Case cases[] = {
      {"setting\\language.ini", home + "/setting/language.ini"},
      {"Fee\\ThisMon.fic", home + "/Fee/ThisMon.fic"},
      {".\\tmp\\onhalt.ini", home + "/tmp/onhalt.ini"},
      {"/var/lib/x.ini", "/var/lib/x.ini"},
      {"\\abs\\x", "/abs/x"},
      {"", home},
      {".", home},
  };
  for (const auto& c : cases) EXPECT_EQ(resolvePath(c.in), c.expected) << c.in;
}

TEST_F(PathsTest, StoredNamesFindFilesWhateverTheirCase) {
  // Each pair of spellings the programs use for one file or folder.
  struct Case {
    const char* onDisk;
    const char* asked;
  };
  const Case cases[] = {
      {"Fee/ThisMon.fic", "fee\\ThisMon.fic"},
      {"fee/ThisMon.fic", "Fee\\ThisMon.fic"},
      {"URL/urlkind.knd", "url\\urlkind.knd"},
      {"url/hisurl.his", "URL\\hisurl.his"},
      {"Rep/Dial.txt", "Rep\\dial.txt"},
      {"Rep/dial.txt", "rep\\Dial.txt"},
      {"setting/IPuser.dat", "setting\\ipuser.dat"},
      {"setting/ipuser.dat", "Setting\\IPuser.dat"},
  };
  ScopedEnv vars;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.onDisk) + " asked as " + c.asked);
    // Every case gets its own program directory, so spellings left on disk by earlier cases cannot
    // be matched.
    const std::string home = env.home() + "/case" + std::to_string(n++);
    vars.set("TARRIVO_HOME", home);
    std::filesystem::create_directories(std::filesystem::path(home + "/" + c.onDisk).parent_path());
    std::ofstream(home + "/" + c.onDisk) << "x";
    EXPECT_EQ(resolvePath(c.asked), home + "/" + c.onDisk);
    EXPECT_TRUE(fileExists(c.asked));
  }

  vars.set("TARRIVO_HOME", env.home());
  const std::string home = env.home();
  // Nothing there yet: the spelling given is the one made.
  EXPECT_EQ(resolvePath("Fee\\ThisMon.fic"), home + "/Fee/ThisMon.fic");
  // An existing folder is found; what is missing below it keeps the spelling given.
  std::filesystem::create_directories(home + "/fee");
  // The existing 'fee' is reused; only the missing '2004/New.fic' keeps the spelling asked.
  EXPECT_EQ(resolvePath("FEE\\2004\\New.fic"), home + "/fee/2004/New.fic");
  // makeDirectories follows the same matching, so it builds inside 'fee' rather than making a
  // 'Fee'.
  EXPECT_TRUE(makeDirectories("Fee\\2004"));
  EXPECT_TRUE(std::filesystem::is_directory(home + "/fee/2004"));
  EXPECT_FALSE(std::filesystem::exists(home + "/Fee"));
  // Two spellings side by side: every spelling leads to the first in name order.
  std::filesystem::create_directories(home + "/Fee");
  // Name order here is byte order: 'F' (0x46) sorts before 'f' (0x66), so 'Fee' wins over 'fee'.
  for (const char* asked : {"fee\\x", "FEE\\x", "Fee\\x"}) EXPECT_EQ(resolvePath(asked), home + "/Fee/x") << asked;
  // Parent and current folder references stay what they are.
  EXPECT_EQ(resolvePath("fee\\..\\fee\\.\\x"), home + "/Fee/../Fee/./x");
}

TEST_F(PathsTest, JoinsWithOneSeparator) {
  struct Case {
    const char* dir;
    const char* name;
    const char* expected;
  };
  // Separators at the join collapse to one and backslashes become slashes. An empty side leaves
  // the other alone, and a drive letter gets no special treatment.
  const Case cases[] = {
      {"/a", "b", "/a/b"}, {"/a/", "/b", "/a/b"}, {"/a\\", "b\\c", "/a/b/c"},           {"/", "x", "/x"},
      {"", "x", "x"},      {"/a", "", "/a"},      {"C:\\dir", "f.txt", "C:/dir/f.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPath(c.dir, c.name), c.expected) << c.dir << " + " << c.name;
}

TEST_F(PathsTest, ProgramDirectoryRegistryAndWindowsDirectory) {
  ScopedEnv vars;
  // The trailing slash of TARRIVO_HOME is dropped.
  vars.set("TARRIVO_HOME", env.home() + "/");
  EXPECT_EQ(programDir(), env.home());
  EXPECT_EQ(registryPath(), env.home() + "/registry.db");  // from the fixture's TARRIVO_REGISTRY
  vars.unset("TARRIVO_REGISTRY");
  EXPECT_EQ(registryPath(), env.home() + "/registry.db");
  // The Windows directory defaults to 'windows' below the program directory; TARRIVO_WINDIR
  // overrides it, again without its trailing slash.
  EXPECT_EQ(windowsDir(), env.home() + "/windows");
  vars.set("TARRIVO_WINDIR", "/srv/win/");
  EXPECT_EQ(windowsDir(), "/srv/win");

  // Without TARRIVO_HOME: the directory of the running program.
  vars.unset("TARRIVO_HOME");
  // readlink adds no terminating zero, so the buffer starts zeroed and one byte is kept free.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_EQ(programDir(), std::filesystem::path(exe).parent_path().string());
}

TEST_F(PathsTest, SafeFileNamesStayInTheirFolder) {
  struct Case {
    std::string in;
    std::string expected;
  };
  // Only the last component after '/' or '\' is kept. Names that are only dots, or end in a
  // separator, become empty. NUL and control bytes are dropped, and surrounding spaces and
  // trailing dots go. Each of ':?<>*|"' becomes '_', while a leading dot and non-ASCII text stay.
  const Case cases[] = {
      {"../../etc/passwd", "passwd"},
      {"a\\..\\b", "b"},
      {"con:", "con_"},
      {"..", ""},
      {"...", ""},
      {"dir/", ""},
      {std::string("na\0me", 5), "name"},
      {"tab\there\x1f.txt", "tabhere.txt"},
      {"  report.txt. ", "report.txt"},
      {"what?<is>*this|\"", "what__is__this__"},
      {"网页 下载.htm", "网页 下载.htm"},
      {".hidden", ".hidden"},
      {std::string(300, 'a'), std::string(255, 'a')},
      {std::string(254, 'a') + "中", std::string(254, 'a')},  // not cut inside a character
  };
  for (const auto& c : cases) {
    // The cap is 255 bytes: 254 'a' plus the three UTF-8 bytes of '中' make 257, and cutting at 255
    // would split the character, so all of it goes.
    const std::string out = safeFileName(c.in);
    EXPECT_EQ(out, c.expected) << c.in;
    EXPECT_EQ(out.find('/'), std::string::npos);
  }
}

TEST_F(PathsTest, FilesAndDirectories) {
  EXPECT_TRUE(makeDirectories("Fee\\2004\\01"));
  EXPECT_TRUE(directoryExists(env.home() + "/Fee/2004/01"));
  EXPECT_TRUE(directoryExists("Fee"));
  // Relative names resolve against the program directory, and each check tells files from folders.
  EXPECT_FALSE(fileExists("Fee"));
  env.writeFile("Fee\\ThisMon.fic", "x");
  EXPECT_TRUE(fileExists("Fee\\ThisMon.fic"));
  EXPECT_FALSE(directoryExists("Fee\\ThisMon.fic"));
  EXPECT_FALSE(fileExists("Fee\\Missing.fic"));
  EXPECT_FALSE(makeDirectories("Fee\\ThisMon.fic\\sub"));  // a file is in the way
  EXPECT_TRUE(makeDirectories("Fee"));                     // already there
}

TEST_F(PathsTest, RuntimeDirectoryIsPrivateAndPerProgramDirectory) {
  const std::string dir = runtimeDir();
  ASSERT_FALSE(dir.empty());
  // The directory sits directly under XDG_RUNTIME_DIR with a 'tarrivo-' prefix and must have mode
  // 0700.
  EXPECT_EQ(dir.rfind(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tarrivo-", 0), 0u) << dir;
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(runtimeDir(), dir);  // stable

  ScopedEnv vars;
  vars.set("TARRIVO_HOME", env.home() + "/other");
  const std::string other = runtimeDir();
  // Another program directory gets its own runtime directory.
  EXPECT_NE(other, dir);

  // Loosened permissions are tightened again.
  chmod(other.c_str(), 0777);
  // The same path comes back, and its mode is reset to 0700.
  EXPECT_EQ(runtimeDir(), other);
  ASSERT_EQ(lstat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A symbolic link planted in its place is not followed: a private
  // directory elsewhere takes over.
  vars.set("TARRIVO_HOME", env.home() + "/planted");
  std::filesystem::remove(other);
  const std::string planted = runtimeDir();
  std::filesystem::remove(planted);
  ASSERT_EQ(symlink(env.home().c_str(), planted.c_str()), 0);
  // With a link in the usual place, a different private directory is returned, one that lies
  // nowhere under the link's target.
  const std::string instead = runtimeDir();
  EXPECT_FALSE(instead.empty());
  EXPECT_NE(instead, planted);
  EXPECT_EQ(instead.find(env.home()), std::string::npos) << instead;
  ASSERT_EQ(lstat(instead.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PathsTest, RuntimeDirectoryFallsBackToTmp) {
  ScopedEnv vars;
  vars.unset("XDG_RUNTIME_DIR");
  const std::string dir = runtimeDir();
  // Without XDG_RUNTIME_DIR the directory goes under /tmp, named with the effective user id.
  const std::string prefix = "/tmp/tarrivo-" + std::to_string(geteuid()) + "-";
  EXPECT_EQ(dir.rfind(prefix, 0), 0u) << dir;
  EXPECT_TRUE(directoryExists(dir));
  std::filesystem::remove_all(dir);
}

TEST_F(PathsTest, TheUsersProgramDirectoryFollowsTheDataFolder) {
  struct Case {
    const char* dataHome;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  // An absolute XDG_DATA_HOME gets 'tarrivo' appended without a doubled slash. An empty, unset or
  // relative one falls back to '.local/share/tarrivo' under HOME, whose trailing slash is dropped
  // too.
  const Case cases[] = {
      {"/srv/data", "/home/a", "/srv/data/tarrivo"},
      {"/srv/data/", "/home/a", "/srv/data/tarrivo"},
      {"relative/data", "/home/a", "/home/a/.local/share/tarrivo"},  // only absolute paths count
      {"", "/home/a/", "/home/a/.local/share/tarrivo"},
      {nullptr, "/home/a", "/home/a/.local/share/tarrivo"},
  };
  ScopedEnv vars;
  for (const auto& c : cases) {
    if (c.dataHome)
      vars.set("XDG_DATA_HOME", c.dataHome);
    else
      vars.unset("XDG_DATA_HOME");
    vars.set("HOME", c.home);
    EXPECT_EQ(userProgramDir(), c.expected) << (c.dataHome ? c.dataHome : "(unset)") << " " << c.home;
  }
}

// Files below `root`, with their contents.
std::map<std::string, std::string> filesBelow(const std::string& root) {
  // Keys are paths relative to root, kept sorted by the map, so two trees compare equal whatever
  // the walk order. Only regular files are listed.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[std::filesystem::relative(e.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST_F(PathsTest, AProgramDirectoryReceivesTheShippedFilesItLacksAndKeepsItsOwn) {
  const std::string shipped = env.home() + "/share";
  const std::string dir = env.home() + "/user";
  env.writeFile("share/setting/language.ini", "shipped list");
  env.writeFile("share/setting/English.ln", "english");
  env.writeFile("share/setting/upgrade.pub", "key");
  env.writeFile("share/sound/ring.wav", "ring");
  chmod((shipped + "/setting/upgrade.pub").c_str(), 0444);
  const auto shippedBefore = filesBelow(shipped);
  // The user's folder has the list under another spelling, changed.
  env.writeFile("user/Setting/Language.ini", "my list");

  // The user's 'Setting/Language.ini' counts as the shipped 'setting/language.ini' despite its
  // case, so it is kept. The other shipped setting files go into that existing 'Setting' folder.
  ASSERT_TRUE(fillFromShippedData(dir, shipped));
  const std::map<std::string, std::string> expected = {
      {"Setting/Language.ini", "my list"},
      {"Setting/English.ln", "english"},
      {"Setting/upgrade.pub", "key"},
      {"sound/ring.wav", "ring"},
  };
  EXPECT_EQ(filesBelow(dir), expected);
  struct stat st {};
  ASSERT_EQ(stat((dir + "/Setting/upgrade.pub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // the user may change their copy

  // Later starts fill in what went missing and replace nothing.
  env.writeFile("user/sound/ring.wav", "my ring");
  std::filesystem::remove(dir + "/Setting/English.ln");
  // Only the removed English.ln is copied again; the changed ring.wav is left as the user made it.
  ASSERT_TRUE(fillFromShippedData(dir, shipped));
  auto again = expected;
  again["sound/ring.wav"] = "my ring";
  EXPECT_EQ(filesBelow(dir), again);
  // The shipped tree is left unchanged.
  EXPECT_EQ(filesBelow(shipped), shippedBefore);
}

TEST_F(PathsTest, ProgramsFillingOneFolderAtOnceLeaveOneCopyOfEachFile) {
  const std::string shipped = env.home() + "/share";
  std::map<std::string, std::string> expected;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "setting/file" + std::to_string(i) + ".ln";
    // Each file differs in length and letter, so a partial or mixed copy would not match.
    expected[name] = std::string(1000 + i, static_cast<char>('a' + i));
    env.writeFile("share/" + name, expected[name]);
  }
  const std::string dir = env.home() + "/user";
  std::filesystem::create_directories(dir);
  std::vector<std::thread> fillers;
  std::atomic<int> failed{0};
  // Four threads fill the same folder at once, and each must report success.
  for (int t = 0; t < 4; ++t)
    fillers.emplace_back([&] {
      if (!fillFromShippedData(dir, shipped)) ++failed;
    });
  for (auto& f : fillers) f.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(filesBelow(dir), expected);  // and no temporary file left
}

}  // namespace
}  // namespace tarrivo::platform
