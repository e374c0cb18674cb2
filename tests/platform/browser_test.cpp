// The suite's browser: its profile folder, its command line, finding a
// running one by the port file of the profile, and starting one (a script
// stands in for Chromium and writes the port file as Chromium does).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/loopback.h"
#include "fixtures/testenv.h"
#include "platform/browser.h"
#include "platform/system.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::TarrivoTest;

// A socket listening on a loopback port, as a browser's DevTools would.
class Listener {
 public:
  Listener() { fd_ = tarrivo::testing::ListenOnLoopback(4, &port_); }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class BrowserTest : public TarrivoTest {
 protected:
  void writePortFile(const std::string& text) {
    std::filesystem::create_directories(browserProfileDir());
    std::ofstream(browserProfileDir() + "/DevToolsActivePort") << text;
  }
  ScopedEnv vars;
};

TEST_F(BrowserTest, CommandLine) {
  BrowserOptions o;
  std::vector<std::string> a = browserArguments(o, "/p");
  auto has = [&](const char* s) { return std::find(a.begin(), a.end(), s) != a.end(); };
  EXPECT_TRUE(has("--remote-debugging-address=127.0.0.1"));
  EXPECT_TRUE(has("--remote-debugging-port=0"));
  EXPECT_TRUE(has("--user-data-dir=/p"));
  EXPECT_TRUE(has("--disable-background-networking"));
  EXPECT_FALSE(has("--headless"));
  EXPECT_FALSE(has("--no-sandbox"));
  o.headless = true;
  o.urls = {"http://127.0.0.1/a", "--evil-switch"};
  a = browserArguments(o, "/p");
  EXPECT_TRUE(has("--headless"));
  // Addresses come after "--", so none is read as a switch.
  ASSERT_GE(a.size(), 3u);
  EXPECT_EQ(a[a.size() - 3], "--");
  EXPECT_EQ(a.back(), "--evil-switch");
}

TEST_F(BrowserTest, TheProfileLivesInTheUsersDataFolder) {
  vars.set("XDG_DATA_HOME", env.home() + "/xdg");
  EXPECT_EQ(browserProfileDir(), env.home() + "/xdg/tarrivo/chromium");
  vars.set("XDG_DATA_HOME", "relative/ignored");
  vars.set("HOME", env.home() + "/user");
  EXPECT_EQ(browserProfileDir(), env.home() + "/user/.local/share/tarrivo/chromium");
}

TEST_F(BrowserTest, ARunningBrowserIsOneWhosePortAnswers) {
  EXPECT_EQ(runningBrowserPort(), 0);
  Listener devtools;
  writePortFile(std::to_string(devtools.port()) + "\n/devtools/browser/x\n");
  EXPECT_EQ(runningBrowserPort(), devtools.port());
  // Found running, nothing is started.
  vars.set("TARRIVO_BROWSER", "/nonexistent/chromium");
  const BrowserInstance b = EnsureBrowser({});
  EXPECT_EQ(b.port, devtools.port());
  EXPECT_EQ(b.pid, 0);

  for (const char* bad : {"", "abc\n", "70000\n", "12x\n", "-5\n"}) {
    writePortFile(bad);
    EXPECT_EQ(runningBrowserPort(), 0) << bad;
  }
  const int gone = [] {
    Listener l;
    return l.port();
  }();
  writePortFile(std::to_string(gone) + "\n");
  EXPECT_EQ(runningBrowserPort(), 0);
}

TEST_F(BrowserTest, StartsOneWithAPrivateProfile) {
  Listener devtools;
  const std::string fake = env.home() + "/fake-chromium";
  // Writes the port file into the profile it was given, as Chromium does,
  // and records its arguments.
  tarrivo::testing::writeScript(fake, "for a in \"$@\"; do echo \"$a\" >> '" + env.home() +
                                          "/args'; case \"$a\" in --user-data-dir=*) "
                                          "dir=\"${a#--user-data-dir=}\";; esac; done\n"
                                          "sleep 0.2; printf '" +
                                          std::to_string(devtools.port()) +
                                          "\\n/devtools/browser/y\\n' > \"$dir/DevToolsActivePort\"\n"
                                          "sleep 30\n");
  vars.set("TARRIVO_BROWSER", fake);
  // A stale port file of a browser that is gone is not taken for the new one.
  writePortFile("1\n");
  ::chmod(browserProfileDir().c_str(), 0755);
  BrowserOptions o;
  o.headless = true;
  o.urls = {"http://127.0.0.1/x"};
  o.timeoutMs = 10000;
  const BrowserInstance b = EnsureBrowser(o);
  EXPECT_EQ(b.port, devtools.port());
  EXPECT_GT(b.pid, 0);
  struct stat st {};
  ASSERT_EQ(::stat(browserProfileDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string args = tarrivo::testing::slurp(env.home() + "/args");
  EXPECT_NE(args.find("--user-data-dir=" + browserProfileDir() + "\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--headless\n"), std::string::npos);
  EXPECT_TRUE(TerminateProcess(PROCESS_INFORMATION{b.pid}, 0));
}

TEST_F(BrowserTest, TheWaitForThePortCanBeGivenUp) {
  const std::string fake = env.home() + "/silent-chromium";
  tarrivo::testing::writeScript(fake, "sleep 30\n");  // never says its port
  vars.set("TARRIVO_BROWSER", fake);
  std::atomic<bool> cancel{false};
  BrowserOptions o;
  o.headless = true;
  o.timeoutMs = 60000;
  o.cancel = &cancel;
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  const auto began = std::chrono::steady_clock::now();
  const BrowserInstance b = EnsureBrowser(o);
  closer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << "long before the time-out";
  EXPECT_EQ(b.port, 0);
  ASSERT_GT(b.pid, 0) << "the started browser is still handed back";
  EXPECT_TRUE(TerminateProcess(PROCESS_INFORMATION{b.pid}, 0));
}

TEST_F(BrowserTest, RefusesAProfileThatIsNotAPrivateFolder) {
  vars.set("TARRIVO_BROWSER", "/nonexistent/chromium");
  const std::string profile = browserProfileDir();
  std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
  std::filesystem::create_directories(env.home() + "/elsewhere");
  std::filesystem::create_symlink(env.home() + "/elsewhere", profile);
  EXPECT_EQ(EnsureBrowser({}).port, 0);
  std::filesystem::remove(profile);
  // No program: nothing runs, but the profile is ready.
  EXPECT_EQ(EnsureBrowser({}).port, 0);
  EXPECT_TRUE(std::filesystem::is_directory(profile));
}

}  // namespace
}  // namespace tarrivo::platform
