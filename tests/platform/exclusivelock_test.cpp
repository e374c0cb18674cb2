// Exclusive locks shared by the programs of a program directory: owned by a
// thread, which may take them again; other threads and processes wait.
#include "platform/exclusivelock.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::TarrivoTest;
using namespace std::chrono_literals;

// Takes the lock in another thread; the future is ready once it holds it,
// and the thread lets go when `release` is set.
std::future<void> takeInThread(const char* key, std::promise<void>& release, std::thread& thread) {
  auto taken = std::make_shared<std::promise<void>>();
  std::future<void> result = taken->get_future();
  std::shared_future<void> go = release.get_future().share();
  thread = std::thread([key, taken, go] {
    const ExclusiveLock lock(key);
    taken->set_value();
    go.wait();
  });
  return result;
}

TEST_F(TarrivoTest, ExclusiveLockIsTheOwningThreadsAndOthersWait) {
  std::promise<void> release;
  std::thread other;
  std::future<void> taken;
  {
    const ExclusiveLock lock("records:/x");
    ASSERT_TRUE(lock.held());
    {
      const ExclusiveLock again("records:/x");  // the owner takes it again
      EXPECT_TRUE(again.held());
    }
    taken = takeInThread("records:/x", release, other);
    EXPECT_EQ(taken.wait_for(200ms), std::future_status::timeout) << "still held by the first hold";
    const ExclusiveLock unrelated("records:/y");
    EXPECT_TRUE(unrelated.held());
  }
  EXPECT_EQ(taken.wait_for(10s), std::future_status::ready) << "free once every hold is released";
  release.set_value();
  other.join();
}

TEST_F(TarrivoTest, ExclusiveLockKeepsOtherProgramsWaiting) {
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // Another program: once this one holds the lock, takes it as soon as it
    // can and says so.
    char go = 0;
    (void)!read(ready[0], &go, 1);
    const ExclusiveLock lock("records:/x");
    const char c = lock.held() ? 'y' : 'n';
    (void)!write(done[1], &c, 1);
    _exit(0);
  }
  {
    const ExclusiveLock lock("records:/x");
    ASSERT_TRUE(lock.held());
    (void)!write(ready[1], "x", 1);
    std::this_thread::sleep_for(200ms);
    char c = 0;
    fcntl(done[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(read(done[0], &c, 1), -1) << "the other program waits while this one holds the lock";
    fcntl(done[0], F_SETFL, 0);
  }
  char c = 0;
  EXPECT_EQ(read(done[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  waitpid(pid, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace tarrivo::platform
