#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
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

}  // namespace
}  // namespace tarrivo::platform
