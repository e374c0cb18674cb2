/*
 * Tests the Windows process calls emulated on POSIX: splitting and quoting command lines by
 * Windows rules, mapping '.exe' words to executable files in the test's program directory, and
 * starting them through WinExec, CreateProcessA and ShellExecuteA with no shell in between. The
 * children are small shell scripts that write their arguments to a marker file, and the test polls
 * for that file because the children run on their own. URLs and documents go to an opener command
 * taken from the environment. Other tests check that missing programs start nothing and that
 * started children can be terminated and are reaped.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform_test_util.h"

namespace tarrivo::platform {
namespace {

using tarrivo::testing::ScopedEnv;
using tarrivo::testing::slurp;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::waitFor;
using tarrivo::testing::writeScript;

// True while /proc shows the process, zombies included.
bool processListed(std::int64_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

class ProcessTest : public TarrivoTest {
 protected:
  // A program of the program directory that writes its arguments, one per
  // line, to `marker` (written whole, then renamed, so a reader never sees
  // half of it).
  void makeArgWriter(const std::string& name, const std::string& marker = "marker") {
    // Creates any parent directories first, so names with a slash, such as "app/..." or "bin/...",
    // work.
    std::filesystem::create_directories(std::filesystem::path(env.path(name)).parent_path());
    writeScript(env.path(name), "printf '%s\\n' \"$@\" > \"$TARRIVO_HOME/" + marker + ".part\"\nmv \"$TARRIVO_HOME/" +
                                    marker + ".part\" \"$TARRIVO_HOME/" + marker + "\"\n");
  }
  // On a timeout the failure is reported but the file is still read, so the caller compares
  // whatever readFile gives.
  std::string waitForMarker(const std::string& marker = "marker") {
    EXPECT_TRUE(waitFor([&] { return env.exists(marker); })) << marker;
    return env.readFile(marker);
  }
};

TEST_F(ProcessTest, SplitsCommandLinesAsWindows) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  // Backslashes count only before a quote. For example, a\\b keeps both backslashes, "a\\" ends in
  // one backslash, a\"b and "a""b" both give a"b, and "" gives an empty word. In the last case a
  // quoted path that ends in a single backslash keeps it and closes at the quote.
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"\"C:\\Program Files\\EnterNet\\app\\EnterNet.exe\" -d",
       {"C:\\Program Files\\EnterNet\\app\\EnterNet.exe", "-d"}},
      {"toolbox.exe a My Line", {"toolbox.exe", "a", "My", "Line"}},
      {"x.exe \"a b\" c", {"x.exe", "a b", "c"}},
      {"x.exe a\\\"b", {"x.exe", "a\"b"}},
      {"x.exe \"a\"\"b\"", {"x.exe", "a\"b"}},
      {"x.exe \"\"", {"x.exe", ""}},
      {"x.exe a\\\\b", {"x.exe", "a\\\\b"}},
      {"x.exe \"a\\\\\"", {"x.exe", "a\\"}},
      {"x.exe -session=\"my profile]\"", {"x.exe", "-session=my profile]"}},
      {"\"C:\\dir\\\" next", {"C:\\dir\\", "next"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
}

TEST_F(ProcessTest, QuotedArgumentsSplitBackWhole) {
  const std::string args[] = {"Demo ISP", "plain",       "",          "a\"b",
                              "tail\\",   "in \\\" mid", "tab\there", "\\\\server\\x y\\"};
  for (const auto& a : args) {
    // Each argument follows two plain words, so quoting that spills into its neighbours gives a
    // word count other than 3.
    const auto words = splitCommandLine("toolbox.exe a " + quoteCommandArgument(a));
    ASSERT_EQ(words.size(), 3u) << a;
    EXPECT_EQ(words[2], a);
  }
  // An argument with no blank is passed unchanged; one with a blank is wrapped in quotes.
  EXPECT_EQ(quoteCommandArgument("plain"), "plain");
  EXPECT_EQ(quoteCommandArgument("Demo ISP"), "\"Demo ISP\"");
}

TEST_F(ProcessTest, MapsExeNamesToTheProgramDirectory) {
  makeArgWriter("Tool");
  env.writeFile("plain", "not a program");
  struct Case {
    const char* word;
    std::string expected;
  };
  // The lookup keeps only the file name after any Windows directory, ignores case and strips
  // '.exe'. So 'C:\\...\\tool.exe' finds 'Tool'. A word without '.exe', a missing file and a file
  // without execute permission all give an empty path.
  const Case cases[] = {
      {"Tool.exe", env.path("Tool")},
      {"TOOL.EXE", env.path("Tool")},  // found without case, as on Windows
      {"C:\\Program Files\\Tarrivo\\tool.exe", env.path("Tool")},
      {"missing.exe", ""},
      {"Tool", ""},       // not an .exe name
      {"plain.exe", ""},  // not executable
  };
  for (const auto& c : cases) EXPECT_EQ(programPathFor(c.word), c.expected) << c.word;
}

TEST_F(ProcessTest, ProgramsMissingFromTheProgramDirectoryAreFoundBesideTheRunningOne) {
  // Installed programs keep their data elsewhere: a sibling program is the
  // one beside this program, unless the program directory has its own.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(programPathFor(self + ".exe"), executableDir() + "/" + self);
  makeArgWriter(self);
  EXPECT_EQ(programPathFor(self + ".exe"), env.path(self));
}

TEST_F(ProcessTest, WinExecRunsAProgramOfTheProgramDirectoryWithItsArguments) {
  makeArgWriter("X");
  // Single quotes, '$( )' and ';' mean nothing to Windows splitting, so they arrive as literal
  // words.
  ASSERT_TRUE(WinExec("X.exe arg \"two words\" 'single' $(touch pwned);echo", SW_SHOW));
  EXPECT_EQ(waitForMarker(), "arg\ntwo words\n'single'\n$(touch\npwned);echo\n");
  EXPECT_FALSE(env.exists("pwned"));  // no shell ever sees the line
}

TEST_F(ProcessTest, QuotedWindowsPathsWithBlanks) {
  makeArgWriter("app/EnterNet");
  // The backslash path under home, with '.exe', resolves to the script at app/ under home, and the
  // quoted '-session=' value loses its quotes.
  ASSERT_TRUE(WinExec("\"" + env.home() + "\\app\\EnterNet.exe\" -a -session=\"my isp]\""));
  EXPECT_EQ(waitForMarker(), "-a\n-session=my isp]\n");

  // Unquoted, with blanks in the directory: tried word by word.
  std::filesystem::create_directories(env.path("my dir"));
  makeArgWriter("my dir/prog", "marker2");
  PROCESS_INFORMATION pi;
  // Unquoted, the line is tried word by word: '.../my' names nothing, '.../my dir\\prog' names the
  // script, and 'one' is left as its single argument.
  ASSERT_TRUE(CreateProcessA(env.home() + "/my dir\\prog one", &pi));
  EXPECT_EQ(waitForMarker("marker2"), "one\n");
}

TEST_F(ProcessTest, MissingProgramsFailWithoutStartingAnything) {
  env.writeFile("NotExec", "#!/bin/sh\ntouch \"$TARRIVO_HOME/ran\"\n");
  ScopedEnv vars;
  vars.set("PATH", env.home());  // nothing of the system may stand in
  // Blank lines, a file without execute permission, a missing program followed by arguments, and a
  // Windows subpath all fail without running anything.
  const char* lines[] = {"missing.exe", "NotExec.exe", "", "   ", "missing.exe x y", "app\\none.exe"};
  for (const char* line : lines) {
    EXPECT_FALSE(WinExec(line)) << line;
    PROCESS_INFORMATION pi;
    EXPECT_FALSE(CreateProcessA(line, &pi)) << line;
    EXPECT_EQ(pi.pid, 0) << line;
  }
  EXPECT_FALSE(ShellExecuteA("open", "missing.exe", "", "", SW_SHOW));
  EXPECT_FALSE(ShellExecuteA("open", "missing.chm", "", "", SW_SHOW));
  // A short pause gives any script that was started by mistake time to create 'ran' before the
  // check.
  usleep(50 * 1000);
  EXPECT_FALSE(env.exists("ran"));
}

TEST_F(ProcessTest, UrlsAndDocumentsGoToTheOpener) {
  const std::string recorder = env.path("opener");
  // The opener appends its arguments, then a newline, so a newline in 'opened' marks a finished
  // call.
  writeScript(recorder, "printf '%s|' \"$@\" >> \"$TARRIVO_HOME/opened\"\necho >> \"$TARRIVO_HOME/opened\"\n");
  env.writeFile("ledgora.chm", "help");
  ScopedEnv vars;
  // The opener command carries its own argument; each target is appended after it, as every
  // expected '--new-window|...' line shows.
  vars.set("TARRIVO_OPEN_CMD", "\"" + recorder + "\" --new-window");

  struct Case {
    std::function<bool()> call;
    std::string expected;
  };
  // Each call must reach the opener with the target alone. Targets are URLs given directly, URLs
  // after an IEXPLORE.EXE word with or without a Windows path, a mailto link, and a .chm document
  // passed as its absolute path, also when the verb is empty and a directory is given.
  const Case cases[] = {
      {[] { return WinExec("http://example.com/a?b=1&c=2"); }, "--new-window|http://example.com/a?b=1&c=2|"},
      {[] { return WinExec("IEXPLORE.EXE https://example.com/x"); }, "--new-window|https://example.com/x|"},
      {[] {
         return WinExec(
             "C:\\Program Files\\Internet Explorer\\iexplore.exe"
             " ftp://ftp.example.com/");
       },
       "--new-window|ftp://ftp.example.com/|"},
      {[] { return ShellExecuteA("open", "IEXPLORE.EXE", "http://example.com/", "", SW_SHOWNORMAL); },
       "--new-window|http://example.com/|"},
      {[] { return ShellExecuteA("open", "mailto:help@example.com", "", "", SW_SHOWNORMAL); },
       "--new-window|mailto:help@example.com|"},
      {[] { return ShellExecuteA("open", "ledgora.chm", "", "", SW_SHOWNORMAL); },
       "--new-window|" + env.path("ledgora.chm") + "|"},
      {[this] { return ShellExecuteA("", "ledgora.chm", "", env.home(), SW_SHOWNORMAL); },
       "--new-window|" + env.path("ledgora.chm") + "|"},
  };
  for (const auto& c : cases) {
    // Cleared before each call, so the wait below sees only this call's line.
    std::filesystem::remove(env.path("opened"));
    ASSERT_TRUE(c.call()) << c.expected;
    EXPECT_TRUE(waitFor([&] { return env.readFile("opened").find('\n') != std::string::npos; })) << c.expected;
    EXPECT_EQ(env.readFile("opened"), c.expected + "\n");
  }

  // The 'print' verb, IEXPLORE.EXE with no URL, and an opener that does not exist each make the
  // call return false.
  EXPECT_FALSE(ShellExecuteA("print", "ledgora.chm", "", "", SW_SHOW));
  EXPECT_FALSE(WinExec("IEXPLORE.EXE"));
  vars.set("TARRIVO_OPEN_CMD", env.path("no-such-opener"));
  EXPECT_FALSE(WinExec("http://example.com/"));
}

TEST_F(ProcessTest, ShellExecuteRunsProgramsInTheirDirectory) {
  std::filesystem::create_directories(env.path("work"));
  writeScript(env.path("Where"),
              "pwd > \"$TARRIVO_HOME/where.part\"; printf '%s\\n' \"$@\" >> \"$TARRIVO_HOME/where.part\"\n"
              "mv \"$TARRIVO_HOME/where.part\" \"$TARRIVO_HOME/where\"\n");
  // The parameter string is split by Windows rules too, giving 'a b' and 'c', and the fourth
  // argument becomes the child's working directory.
  ASSERT_TRUE(ShellExecuteA("open", "Where.exe", "\"a b\" c", env.path("work"), SW_SHOW));
  EXPECT_EQ(waitForMarker("where"), env.path("work") + "\na b\nc\n");
}

TEST_F(ProcessTest, CreateProcessInADirectoryThenTerminate) {
  std::filesystem::create_directories(env.path("app"));
  // The script records its working directory and where its standard input and output point, then
  // replaces itself with sleep, so the pid stays alive and stays the one to terminate.
  writeScript(env.path("app/Sleeper"),
              "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
              "printf '%s\\n' \"$(pwd)\" \"$in\" \"$out\" > \"$TARRIVO_HOME/cwd\"\nexec sleep 30\n");
  PROCESS_INFORMATION pi;
  // A working directory that does not exist makes the start fail.
  ASSERT_FALSE(CreateProcessA(env.home() + "\\app\\Sleeper", env.path("no-such-dir"), &pi));
  ASSERT_TRUE(CreateProcessA(env.home() + "\\app\\Sleeper", env.path("app"), &pi));
  ASSERT_GT(pi.pid, 0);
  EXPECT_EQ(getpgid(static_cast<pid_t>(pi.pid)), pi.pid);  // a process group of its own
  ASSERT_TRUE(waitFor([&] {
    const std::string text = env.readFile("cwd");
    return std::count(text.begin(), text.end(), '\n') == 3;
  }));
  // The child's standard input and standard output both point at /dev/null.
  EXPECT_EQ(env.readFile("cwd"), env.path("app") + "\n/dev/null\n/dev/null\n");

  EXPECT_TRUE(TerminateProcess(pi, 0));
  // Gone and reaped: no zombie left behind.
  EXPECT_TRUE(waitFor([&] { return !processListed(pi.pid); }));
  // A second terminate fails because the child is already gone and reaped.
  EXPECT_FALSE(TerminateProcess(pi, 0));

  PROCESS_INFORMATION none;
  // An unused PROCESS_INFORMATION and the parent of the test process, which no call here started,
  // both make TerminateProcess return false.
  EXPECT_FALSE(TerminateProcess(none, 0));
  PROCESS_INFORMATION notOurs;
  notOurs.pid = getppid();
  EXPECT_FALSE(TerminateProcess(notOurs, 0));
}

TEST_F(ProcessTest, FinishedChildrenAreReaped) {
  makeArgWriter("Quick");
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA("Quick.exe done", &pi));
  EXPECT_EQ(waitForMarker(), "done\n");
  // The test never waits for the child, so its leaving /proc shows that the library reaps finished
  // children itself. TerminateProcess then refuses the reaped pid.
  EXPECT_TRUE(waitFor([&] { return !processListed(pi.pid); }));
  EXPECT_FALSE(TerminateProcess(pi, 0));
}

TEST_F(ProcessTest, ProgramsAreFoundInPath) {
  const std::string bin = env.path("bin");
  std::filesystem::create_directories(bin);
  makeArgWriter("bin/pathtool");
  ScopedEnv vars;
  vars.set("PATH", bin + ":/usr/bin:/bin");
  // 'pathtool' has no '.exe' and lies outside the program directory, so only the PATH lookup can
  // find it.
  ASSERT_TRUE(WinExec("pathtool x"));
  EXPECT_EQ(waitForMarker(), "x\n");
}

}  // namespace
}  // namespace tarrivo::platform
