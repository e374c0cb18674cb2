/*
 * Checks the logger's line format, level filtering, file placement and size bound by reading back
 * the log file in the program directory. Each message must become exactly one line of timestamp,
 * padded level, program name, pid, tag and text, which the shared pattern kLine describes. The
 * level and the file come from environment variables, whose changes take effect between calls in
 * these tests. Rotation leaves one older file.
 */
#include "platform/log.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::slurp;
using tarrivo::testing::TarrivoTest;

class LogTest : public TarrivoTest {
 protected:
  std::string logPath() const { return env.home() + "/tarrivo.log"; }
  std::vector<std::string> lines(const std::string& path) const {
    std::vector<std::string> out;
    std::istringstream in(slurp(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

// The level word is padded to five characters, so 'INFO ' and 'WARN ' keep the columns aligned
// with 'DEBUG' and 'ERROR'.
const std::regex kLine(
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (DEBUG|INFO |WARN |ERROR) platform_tests\[\d+\] [^:]+: .*)");

TEST_F(LogTest, OneLinePerMessageInTheProgramDirectory) {
  EXPECT_EQ(logFilePath(), logPath());
  logError("registry", "value 'Fee' not written: access denied");
  // The newline and CR are turned into spaces, so the forged text stays inside the warning's line
  // and the file holds exactly two lines.
  logWarning("monitor", "first\nforged 2024-01-01 00:00:00.000 ERROR x[1] y: z\r");
  const auto got = lines(logPath());
  ASSERT_EQ(got.size(), 2u);
  for (const auto& line : got) EXPECT_TRUE(std::regex_match(line, kLine)) << line;
  EXPECT_NE(got[0].find(" ERROR platform_tests[" + std::to_string(getpid()) + "] registry: value 'Fee' not written"),
            std::string::npos)
      << got[0];
  EXPECT_NE(got[1].find("WARN  platform_tests"), std::string::npos) << got[1];
  EXPECT_NE(got[1].find("monitor: first forged"), std::string::npos) << got[1];

  struct stat st {};
  ASSERT_EQ(stat(logPath().c_str(), &st), 0);
  // The log is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogTest, LevelAndPlaceFollowTheEnvironment) {
  ScopedEnv vars;
  struct Case {
    const char* level;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"debug", {"d", "i", "w", "e"}}, {"info", {"i", "w", "e"}}, {"", {"i", "w", "e"}},
      {"WARNING", {"w", "e"}},         {"error", {"e"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    vars.set("TARRIVO_LOG_LEVEL", c.level);
    std::filesystem::remove(logPath());
    logDebug("t", "d");
    logInfo("t", "i");
    logWarning("t", "w");
    logError("t", "e");
    std::vector<std::string> texts;
    // Each message is one word, so the text after the last space is the message itself.
    for (const auto& line : lines(logPath())) texts.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(texts, c.kept);
  }

  // A relative TARRIVO_LOG is taken against the program directory, with backslashes turned into
  // slashes.
  vars.set("TARRIVO_LOG", "logs\\suite.log");
  std::filesystem::create_directories(env.home() + "/logs");
  EXPECT_EQ(logFilePath(), env.home() + "/logs/suite.log");
  logError("t", "elsewhere");
  EXPECT_EQ(lines(env.home() + "/logs/suite.log").size(), 1u);

  // 'off' turns logging off: no path is returned and no file is made.
  vars.set("TARRIVO_LOG", "off");
  EXPECT_EQ(logFilePath(), "");
  std::filesystem::remove(logPath());
  logError("t", "nowhere");
  EXPECT_FALSE(std::filesystem::exists(logPath()));
}

// Where the log goes without TARRIVO_LOG: beside the data of a build, in the
// user's state folder for an installed copy.
TEST(LogPlaceTest, InstalledCopiesLogIntoTheStateFolderBuildsIntoTheProgramDirectory) {
  struct Case {
    bool installed;
    const char* stateHome;
    const char* home;
    const char* file;
  };
  // A build always logs into the program directory. An installed copy uses an absolute state
  // folder, trailing slash dropped, and falls back to .local/state under home when that folder is
  // empty or relative. It uses the program directory when neither is usable.
  const Case cases[] = {
      {false, "", "/home/u", "/prog/tarrivo.log"},
      {false, "/home/u/state", "/home/u", "/prog/tarrivo.log"},
      {true, "", "/home/u", "/home/u/.local/state/tarrivo/tarrivo.log"},
      {true, "/var/state/", "/home/u", "/var/state/tarrivo/tarrivo.log"},
      {true, "relative/state", "/home/u", "/home/u/.local/state/tarrivo/tarrivo.log"},
      {true, "/var/state", "", "/var/state/tarrivo/tarrivo.log"},
      {true, "", "", "/prog/tarrivo.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed ? "installed" : "build") + " state=" + c.stateHome + " home=" + c.home);
    EXPECT_EQ(
        defaultLogFile({.installed = c.installed, .programDir = "/prog", .stateHome = c.stateHome, .home = c.home}),
        c.file);
  }
}

TEST_F(LogTest, SizeIsBoundedAndLinesStayWholeAcrossProcesses) {
  const std::string text(300, 'x');
  constexpr int kPerProcess = 4000;  // two processes write about 2.5 times the bound
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kPerProcess; ++i) logInfo("writer" + std::to_string(p), text);
      // _exit skips the exit handlers and test-framework teardown the child inherited from the
      // parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string old = logPath() + ".1";
  ASSERT_TRUE(std::filesystem::exists(old));
  const std::uint64_t slack = 2 * 4096;  // lines written while another process moved the file
  EXPECT_LE(std::filesystem::file_size(logPath()), kLogMaxBytes + slack);
  EXPECT_LE(std::filesystem::file_size(old), kLogMaxBytes + slack);
  EXPECT_FALSE(std::filesystem::exists(logPath() + ".2"));
  for (const std::string& path : {logPath(), old}) {
    for (const auto& line : lines(path)) {
      ASSERT_TRUE(std::regex_match(line, kLine)) << line.substr(0, 120);
      // No line may be cut or interleaved: each one ends in the full 300-character text after its
      // ': '.
      ASSERT_EQ(line.substr(line.size() - text.size() - 2), ": " + text);
    }
  }
}

}  // namespace
}  // namespace tarrivo::platform
