// The suite's browser: its profile folder, its command line and its start
// with a DevTools pipe on descriptors 3 and 4 (a script stands in for
// Chromium and answers over the pipe).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/browser.h"
#include "platform/system.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;

class BrowserTest : public TarrivoTest {
 protected:
  ScopedEnv vars;
};

TEST_F(BrowserTest, CommandLine) {
  BrowserOptions o;
  std::vector<std::string> a = browserArguments(o, "/p");
  auto has = [&](const char* s) { return std::find(a.begin(), a.end(), s) != a.end(); };
  // DevTools over the pipe only: no port, no address.
  EXPECT_TRUE(has("--remote-debugging-pipe"));
  for (const std::string& arg : a) {
    EXPECT_EQ(arg.find("--remote-debugging-port"), std::string::npos) << arg;
    EXPECT_EQ(arg.find("--remote-debugging-address"), std::string::npos) << arg;
  }
  EXPECT_TRUE(has("--user-data-dir=/p"));
  EXPECT_TRUE(has("--disable-background-networking"));
  EXPECT_FALSE(has("--headless"));
  EXPECT_FALSE(has("--no-sandbox"));
  o.headless = true;
  o.url = "--evil-switch";
  a = browserArguments(o, "/p");
  EXPECT_TRUE(has("--headless"));
  // The address comes after "--", so it is never read as a switch.
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a[a.size() - 2], "--");
  EXPECT_EQ(a.back(), "--evil-switch");
}

TEST_F(BrowserTest, TheProfileLivesInTheUsersDataFolder) {
  vars.set("XDG_DATA_HOME", env.home() + "/xdg");
  EXPECT_EQ(browserProfileDir(), env.home() + "/xdg/tarrivo/chromium");
  vars.set("XDG_DATA_HOME", "relative/ignored");
  vars.set("HOME", env.home() + "/user");
  EXPECT_EQ(browserProfileDir(), env.home() + "/user/.local/share/tarrivo/chromium");
}

// A stand-in browser that answers one request over descriptors 3 and 4
// with its arguments (as Chromium answers over the pipe) and then waits
// for the pipe to close.
TEST_F(BrowserTest, StartsOneWithAPrivateProfileAndAPipe) {
  const std::string fake = env.home() + "/fake-chromium";
  tarrivo::testing::writeScript(fake, "for a in \"$@\"; do echo \"$a\" >> '" + env.home() +
                                          "/args'; done\n"
                                          "head -c 1 <&3 >/dev/null; printf 'hello\\0' >&4\n"
                                          "cat <&3 >/dev/null; echo closed > '" +
                                          env.home() + "/closed'\n");
  vars.set("TARRIVO_BROWSER", fake);
  std::filesystem::create_directories(browserProfileDir());
  ::chmod(browserProfileDir().c_str(), 0755);
  BrowserOptions o;
  o.headless = true;
  o.url = "http://127.0.0.1/x";
  const BrowserStart b = StartBrowser(o);
  ASSERT_GE(b.fd, 0);
  EXPECT_GT(b.pid, 0);
  EXPECT_EQ(b.failure, BrowserFailure::None);
  ASSERT_EQ(::write(b.fd, "?", 1), 1);
  char answer[6] = {};
  std::size_t got = 0;
  while (got < sizeof answer) {
    const ssize_t n = ::read(b.fd, answer + got, sizeof answer - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(std::string(answer, got), std::string("hello\0", 6));
  struct stat st {};
  ASSERT_EQ(::stat(browserProfileDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string args = tarrivo::testing::slurp(env.home() + "/args");
  EXPECT_NE(args.find("--user-data-dir=" + browserProfileDir() + "\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--headless\n--no-sandbox"), std::string::npos) << args;
  // Closing our end ends the browser's wait.
  ::close(b.fd);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(env.home() + "/closed") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(env.home() + "/closed"));
}

TEST_F(BrowserTest, FailuresSayWhy) {
  vars.set("TARRIVO_BROWSER", "/nonexistent/chromium");
  BrowserStart b = StartBrowser({});
  EXPECT_EQ(b.fd, -1);
  EXPECT_EQ(b.failure, BrowserFailure::NoProgram);
  // No program: nothing runs, but the profile is ready.
  EXPECT_TRUE(std::filesystem::is_directory(browserProfileDir()));

  // A profile held by a live browser on this host: another start would hand
  // its pipe over and end.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  std::filesystem::create_symlink(std::string(host) + "-" + std::to_string(::getpid()),
                                  browserProfileDir() + "/SingletonLock");
  b = StartBrowser({});
  EXPECT_EQ(b.failure, BrowserFailure::ProfileInUse);
  EXPECT_EQ(b.detail, browserProfileDir());
  std::filesystem::remove(browserProfileDir() + "/SingletonLock");

  const std::string profile = browserProfileDir();
  std::filesystem::remove_all(profile);
  std::filesystem::create_directories(env.home() + "/elsewhere");
  std::filesystem::create_symlink(env.home() + "/elsewhere", profile);
  b = StartBrowser({});
  EXPECT_EQ(b.failure, BrowserFailure::ProfileNotPrivate);
  EXPECT_EQ(b.fd, -1);
}

}  // namespace
}  // namespace tarrivo::platform
