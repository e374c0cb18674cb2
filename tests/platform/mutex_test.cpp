#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/exclusivelock.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;

class MutexTest : public TarrivoTest {};

// Creates the mutex in a child process: 1 when it already existed, 0 when
// not, 2 on failure.
int existedInChild(const char* name) {
  const pid_t pid = fork();
  if (pid == 0) {
    auto m = CreateMutexA(name);
    _exit(!m ? 2 : m->alreadyExisted() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST_F(MutexTest, SecondHandleSeesTheFirst) {
  auto first = CreateMutexA("LedGora");
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->alreadyExisted());

  auto second = CreateMutexA("ledgora");  // names compare without case
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->alreadyExisted());
  EXPECT_EQ(existedInChild("LEDGORA"), 1);  // and another process sees it

  auto other = CreateMutexA("Other");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->alreadyExisted());

  // Names that differ only in bytes a file name cannot carry stay apart.
  std::vector<std::unique_ptr<NamedMutex>> held;
  for (const std::string& name : std::vector<std::string>{"工具箱", "浏览器", "a_b", "a b", "a\\b",
                                                          std::string(300, 'x') + "1", std::string(300, 'x') + "2"}) {
    held.push_back(CreateMutexA(name));
    ASSERT_TRUE(held.back()) << name;
    EXPECT_FALSE(held.back()->alreadyExisted()) << name;
  }

  // The name lives while any handle is open, as on Windows.
  first.reset();
  EXPECT_TRUE(CreateMutexA("LedGora")->alreadyExisted());
  second.reset();
  auto fresh = CreateMutexA("LedGora");
  EXPECT_FALSE(fresh->alreadyExisted());
  fresh.reset();
  EXPECT_EQ(existedInChild("LedGora"), 0);
}

TEST_F(MutexTest, ReleasedWhenTheHoldingProcessEnds) {
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    auto m = CreateMutexA("LedGora");
    char c = m ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_TRUE(CreateMutexA("LedGora")->alreadyExisted());
  (void)!write(release[1], "x", 1);
  waitpid(pid, nullptr, 0);
  EXPECT_FALSE(CreateMutexA("LedGora")->alreadyExisted());
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(MutexTest, ProgramDirectoriesDoNotMeet) {
  auto here = CreateMutexA("LedGora");
  ASSERT_TRUE(here);
  ScopedEnv vars;
  vars.set("TARRIVO_HOME", env.home() + "/elsewhere");
  auto there = CreateMutexA("LedGora");
  ASSERT_TRUE(there);
  EXPECT_FALSE(there->alreadyExisted());
}

TEST_F(MutexTest, HostileNamesStayInTheRuntimeDirectory) {
  auto m = CreateMutexA("..\\..\\Global/evil name");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->alreadyExisted());
  EXPECT_TRUE(CreateMutexA("..\\..\\global/EVIL NAME")->alreadyExisted());
  EXPECT_FALSE(env.exists("evil name"));
}

// What another user, or a stray link, can leave where the runtime directory
// goes. The foreign owner needs root to be made.
enum class Planted { kLinkToAFolder, kForeignOpenFolder, kForeignPrivateFolder };

bool plant(const std::string& where, Planted what, const std::string& linkTarget) {
  if (what == Planted::kLinkToAFolder) return symlink(linkTarget.c_str(), where.c_str()) == 0;
  if (geteuid() != 0) return false;
  const passwd* nobody = getpwnam("nobody");
  if (!nobody || mkdir(where.c_str(), 0700) != 0) return false;
  const bool owned = chown(where.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
  return owned && chmod(where.c_str(), what == Planted::kForeignOpenFolder ? 0777 : 0700) == 0;
}

bool isPrivateDirectory(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0;
}

TEST_F(MutexTest, LocksHoldWhenTheRuntimeDirectoryPlaceIsTaken) {
  namespace fs = std::filesystem;
  const std::string decoy = env.home() + "/decoy";
  fs::create_directories(decoy);
  int n = 0;
  for (const bool xdg : {true, false}) {
    for (const Planted what : {Planted::kLinkToAFolder, Planted::kForeignOpenFolder, Planted::kForeignPrivateFolder}) {
      SCOPED_TRACE(::testing::Message() << (xdg ? "XDG_RUNTIME_DIR" : "/tmp") << ", planted kind "
                                        << static_cast<int>(what));
      ScopedEnv vars;
      if (!xdg) vars.unset("XDG_RUNTIME_DIR");
      vars.set("TARRIVO_HOME", env.home() + "/program" + std::to_string(n++));
      const std::string usual = runtimeDir();
      ASSERT_FALSE(usual.empty());
      fs::remove_all(usual);
      if (!plant(usual, what, decoy)) continue;  // a foreign owner needs root

      const std::string dir = runtimeDir();
      ASSERT_FALSE(dir.empty());
      EXPECT_NE(dir, usual);
      EXPECT_TRUE(isPrivateDirectory(dir)) << dir;
      {
        auto first = CreateMutexA("LedGora");
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->alreadyExisted());
        EXPECT_TRUE(CreateMutexA("LedGora")->alreadyExisted());
        EXPECT_EQ(existedInChild("LedGora"), 1);
        EXPECT_TRUE(fs::is_empty(decoy));
        if (what != Planted::kLinkToAFolder) {
          EXPECT_TRUE(fs::is_empty(usual));
        }

        // The other user's folder goes away while the lock is held: programs
        // started now must still meet this one.
        fs::remove(usual);
        EXPECT_EQ(runtimeDir(), dir);
        EXPECT_EQ(existedInChild("LedGora"), 1);
      }
      EXPECT_EQ(existedInChild("LedGora"), 0);
      fs::remove_all(usual);
      fs::remove_all(dir);
    }
  }
}

// How a program of the same program directory may be started: from cron
// (no XDG_RUNTIME_DIR, another HOME), with the directory spelt otherwise.
struct Start {
  const char* what;
  bool xdg;
  const char* homeSuffix;  // appended to the program directory's path
  bool throughLink;
};

// The other program: this test program run again with another environment
// (TARRIVO_LOCK_PROBE set), so nothing of this process's lock state is
// inherited. Exits 1 when the settlement mutex already existed, 0 when not,
// 2 when no lock could be had; a record lock that it can take (it must
// wait) makes it 4.
TEST(LockProbe, OtherProgram) {
  if (!std::getenv("TARRIVO_LOCK_PROBE")) GTEST_SKIP() << "run by ProgramsOfOneDirectoryMeetWhateverTheirEnvironment";
  auto m = CreateMutexA("TarrivoSettlement");
  if (!m) _exit(2);
  if (!m->alreadyExisted()) _exit(0);
  // The record files' lock of the same folder, spelt this program's way: it
  // must wait, so the alarm ends the program.
  alarm(1);
  const ExclusiveLock records("records:" + canonicalPath(std::string(std::getenv("TARRIVO_HOME")) + "/Fee"));
  _exit(records.held() ? 4 : 2);
}

int otherProgram(const std::string& home, const std::string& root, const Start& start) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!start.xdg) unsetenv("XDG_RUNTIME_DIR");
    setenv("HOME", (root + "/otherhome").c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    const std::string dir = start.throughLink ? root + "/link" : home;
    setenv("TARRIVO_HOME", (dir + start.homeSuffix).c_str(), 1);
    setenv("TARRIVO_LOCK_PROBE", "1", 1);
    execl("/proc/self/exe", "platform_tests", "--gtest_filter=LockProbe.OtherProgram", static_cast<char*>(nullptr));
    _exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST_F(MutexTest, ProgramsOfOneDirectoryMeetWhateverTheirEnvironment) {
  namespace fs = std::filesystem;
  const std::string root = fs::path(env.home()).parent_path().string();
  fs::create_directories(env.home() + "/Fee");
  ASSERT_EQ(symlink(env.home().c_str(), (root + "/link").c_str()), 0);
  auto held = CreateMutexA("TarrivoSettlement");
  ASSERT_TRUE(held);
  ASSERT_FALSE(held->alreadyExisted());
  const ExclusiveLock records("records:" + canonicalPath(env.home() + "/Fee"));
  ASSERT_TRUE(records.held());
  for (const Start& start :
       {Start{"same environment", true, "", false}, Start{"no XDG_RUNTIME_DIR", false, "", false},
        Start{"home spelt <dir>/.", true, "/.", false}, Start{"cron-style, spelt <dir>/./", false, "/./", false},
        Start{"through a link", false, "", true}}) {
    EXPECT_EQ(otherProgram(env.home(), root, start), 1) << start.what;
  }
}

TEST_F(MutexTest, NoLockWithoutAPrivateRuntimeDirectory) {
  env.blockRuntimeDirectory();
  EXPECT_EQ(runtimeDir(), "");
  EXPECT_FALSE(CreateMutexA("LedGora"));
}

}  // namespace
}  // namespace tarrivo::platform
