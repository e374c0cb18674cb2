// The registry store shared by several processes, and the console companion's
// "reg" commands run as a program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/codepage.h"
#include "platform/registry.h"

// Passed unchanged to posix_spawn, so the spawned program sees this process's variables, including
// those set with setenv in the tests.
extern char** environ;

namespace tarrivo::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Waits for a child for up to `seconds`; kills it when it does not end.
int waitChild(pid_t pid, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  // Polls with WNOHANG every 5 ms. Past the deadline the child is killed and reaped, and -1 is
  // returned, the same value as for a child ended by a signal.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes `count` values named "<prefix>NNNN" into a shared key; the exit code
// is the number of failed calls (capped).
[[noreturn]] void writer(int startFd, const std::string& prefix, int count) {
  char go = 0;
  if (read(startFd, &go, 1) != 1) _exit(100);
  int failures = 0;
  HKEY shared = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\Shared", &shared) != ERROR_SUCCESS) _exit(101);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04d", prefix.c_str(), i);
    // The value is the index times 7, e.g. a0003 holds 21, so the parent can check each value
    // exactly.
    const std::int32_t value = i * 7;
    if (RegSetValueExA(shared, name, REG_DWORD, &value, sizeof value) != ERROR_SUCCESS) ++failures;
    // Indices 0, 50, ..., 950 give 20 keys, each created by both writers and given one value named
    // after each writer's prefix.
    if (i % 50 == 0) {
      // Key creation races too: both writers make the same keys.
      HKEY k = nullptr;
      const std::string path = "Software\\Velquor\\Tarrivo\\Made\\K" + std::to_string(i);
      if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, &k) != ERROR_SUCCESS)
        ++failures;
      else if (RegSetValueExA(k, prefix, REG_SZ, prefix.data(), prefix.size()) != ERROR_SUCCESS)
        ++failures;
      RegCloseKey(k);
    }
  }
  RegCloseKey(shared);
  _exit(failures > 99 ? 99 : failures);
}

class RegistryProcessesTest : public tarrivo::testing::TarrivoTest {};

TEST_F(RegistryProcessesTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 1000;
  // The parent has the store open before forking: each child must still get
  // a connection of its own.
  HKEY root = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo", &root), ERROR_SUCCESS);

  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  // writer never returns, so the push_back and the rest of the loop run only in the parent.
  for (const char* prefix : {"a", "b"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      writer(start[0], prefix, kValues);
    }
    children.push_back(pid);
  }
  close(start[0]);
  ASSERT_EQ(write(start[1], "gg", 2), 2);  // both start together
  // With every write end closed, a child whose read finds no byte gets end of file and exits with
  // 100 instead of hanging.
  close(start[1]);

  // The parent reads while they write: readers are never blocked.
  int reads = 0;
  // Every listing taken mid-write must hold only whole 4-byte DWORD values. A failed open is
  // skipped because the writers may not have created the key yet.
  while (reads < 200) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, "Shared", &k) == ERROR_SUCCESS) {
      for (const auto& v : RegListValues(k)) EXPECT_EQ(v.data.size(), 4u);
      RegCloseKey(k);
    }
    ++reads;
  }
  // Each writer exits with its failure count, so 0 means all its calls succeeded; -1 means a
  // timeout or a signal.
  for (pid_t pid : children) EXPECT_EQ(waitChild(pid, 60), 0) << "failed calls in a writer";

  HKEY shared = nullptr;
  ASSERT_EQ(RegOpenKeyExA(root, "Shared", &shared), ERROR_SUCCESS);
  const auto values = RegListValues(shared);
  // The prefixes keep the names apart, so no writer overwrites the other and 2 * 1000 values
  // remain.
  EXPECT_EQ(values.size(), std::size_t{2 * kValues});
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kValues; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%04d", prefix, i);
      DWORD type = 0;
      Bytes data;
      ASSERT_EQ(RegQueryValueExA(shared, name, &type, &data), ERROR_SUCCESS) << name;
      const std::int32_t want = i * 7;
      EXPECT_EQ(type, REG_DWORD);
      // Compares against the raw bytes of the int32 in this machine's byte order, as
      // RegSetValueExA was given them.
      EXPECT_EQ(data,
                Bytes(reinterpret_cast<const std::uint8_t*>(&want), reinterpret_cast<const std::uint8_t*>(&want) + 4));
    }
  }
  HKEY made = nullptr;
  ASSERT_EQ(RegOpenKeyExA(root, "Made", &made), ERROR_SUCCESS);
  const auto keys = RegListSubKeys(made);
  // kValues / 50 = 20 keys, each holding one value from each of the two writers.
  EXPECT_EQ(keys.size(), std::size_t{kValues / 50});
  for (const auto& name : keys) {
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(made, name, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegListValues(k).size(), 2u) << name;
    RegCloseKey(k);
  }
  RegCloseKey(made);
  RegCloseKey(shared);
  RegCloseKey(root);
}

// A list as the configuration pages keep one: rows "Row0".."RowN" whose
// number depends on the generation, each naming its generation and row.
std::vector<RegValue> listOfGeneration(int generation) {
  std::vector<RegValue> rows;
  const int count = 3 + generation % 8;
  for (int i = 0; i < count; ++i) {
    const std::string text = std::to_string(generation) + ":" + std::to_string(i);
    rows.push_back({"Row" + std::to_string(i), REG_SZ, Bytes(text.begin(), text.end())});
  }
  return rows;
}

// True when `got` is exactly one generation's list.
bool wholeList(const std::vector<RegValue>& got) {
  if (got.empty()) return false;
  const std::string first(got[0].data.begin(), got[0].data.end());
  // atoi stops at ':', so "13:0" gives 13. A mixed listing fails either on its row count or on a
  // row whose text names another generation.
  const int generation = std::atoi(first.c_str());
  const auto want = listOfGeneration(generation);
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i].name != want[i].name || got[i].data != want[i].data) return false;
  return true;
}

constexpr const char* kListKey = "Software\\Velquor\\Tarrivo\\List";

TEST_F(RegistryProcessesTest, ReaderNeverSeesAHalfReplacedList) {
  HKEY list = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kListKey, &list), ERROR_SUCCESS);
  // Generation 0 is written first, so the reader has a whole list to find from the start.
  ASSERT_EQ(RegReplaceValues(list, listOfGeneration(0)), ERROR_SUCCESS);

  // The reader, in a process (and connection) of its own, opens and lists
  // the key as any program reading the list does, until the pipe closes.
  // It reports the listings that were not whole, and how many generations it saw.
  int stop[2], report[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(stop[1]);
    close(report[0]);
    // Non-blocking, so each read returns EAGAIN while the parent holds the write end and 0 (end of
    // file) once it closes it, which ends the loop.
    fcntl(stop[0], F_SETFL, O_NONBLOCK);
    int broken = 0, seen = 0;
    std::string last;
    char c = 0;
    while (read(stop[0], &c, 1) < 0 && errno == EAGAIN) {
      HKEY k = nullptr;
      std::vector<RegValue> got;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kListKey, &k) == ERROR_SUCCESS) {
        got = RegListValues(k);
        RegCloseKey(k);
      }
      // A failed open leaves got empty, which wholeList also counts as broken.
      if (!wholeList(got)) {
        ++broken;
      } else if (const std::string g(got[0].data.begin(), got[0].data.end()); g != last) {
        ++seen;
        last = g;
      }
    }
    const std::string text = std::to_string(broken) + " " + std::to_string(seen);
    (void)!write(report[1], text.data(), text.size());
    _exit(0);
  }
  close(stop[0]);
  close(report[1]);
  // Consecutive generations differ in g % 8, so every replacement changes the row count and a
  // half-replaced list would show.
  for (int generation = 1; generation <= 1000; ++generation)
    ASSERT_EQ(RegReplaceValues(list, listOfGeneration(generation)), ERROR_SUCCESS);
  // Closing the write end tells the reader to stop and report.
  close(stop[1]);
  EXPECT_EQ(waitChild(pid, 60), 0);
  char buf[64] = {};
  // The reader wrote its report before exiting and has been reaped, so the whole text is already
  // in the pipe.
  ASSERT_GT(read(report[0], buf, sizeof buf - 1), 0);
  close(report[0]);
  int broken = -1, seen = 0;
  ASSERT_EQ(std::sscanf(buf, "%d %d", &broken, &seen), 2);
  EXPECT_EQ(broken, 0) << "listings that were empty or half";
  // More than one generation seen shows that the reader ran during the replacements, not only
  // before or after them.
  EXPECT_GT(seen, 1) << "the reader ran while the list was replaced";
  EXPECT_TRUE(wholeList(RegListValues(list)));
  RegCloseKey(list);
}

// --- The tarrivo program ---------------------------------------------------------

struct ToolRun {
  int code = -1;
  std::string out, err;
};

// Runs the built program with this process's environment and writes its stdout and stderr to files
// under the test home. It returns both texts with the exit code. The code stays -1 when the spawn
// fails, and waitChild gives -1 on a timeout or signal.
ToolRun runTarrivo(const tarrivo::testing::TestEnv& env, const std::vector<std::string>& args) {
  ToolRun r;
  const std::string program = tarrivo::testing::TestEnv::binDir() + "/tarrivo";
  const std::string outPath = env.path("tool.out"), errPath = env.path("tool.err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv[0] is the program path. posix_spawn takes non-const pointers, hence the casts, and needs
  // the list to end with a null pointer.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Several runs in one test reuse tool.out and tool.err; O_TRUNC leaves only this run's text in
  // them.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  r.code = waitChild(pid, 30);
  r.out = env.readFile("tool.out");
  r.err = env.readFile("tool.err");
  return r;
}

class TarrivoRegCommandTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(tarrivo::testing::TestEnv::binDir() + "/tarrivo"))
        << "build the tarrivo program first";
  }
};

// Written in the exporter's own layout, so the export must give it back byte for byte.
const char kRegFile[] =
    "REGEDIT4\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n"
    "\"DefaultName\"=\"用户[96163]\"\n"
    "@=\"default text\"\n"
    "\"Num\"=dword:0000000a\n"
    "\"Flag\"=hex:ff,ff,ff,ff\n"
    "\"Zeros\"=hex:00,00,01,00\n"
    "\"Raw text\"=hex(1):61,62,00,63\n"
    "\"Not UTF-8\"=hex(1):c9,cf,cd,f8\n"
    "\"Quoted \\\"name\\\"\"=\"C:\\\\dir\\\\file.txt\"\n"
    "\"Multi\"=hex(7):61,00,62,00,00\n"
    "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
    "  16,17,18,19,1a,1b,1c,1d,1e,1f\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\用户[96163]]\n"
    "\"pastFee\"=\"12.50\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\用户[96163]\\Internet]\n"
    "\"Rate\"=\"3.00\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\用户[96163]\\Month]\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\ISP]\n"
    "\"96163\"=\"用户[96163]\"\n"
    "\n";

// The change stamp stays while nothing is written and moves with every
// write, of this process or of another program (which leaves this
// process's connection to the store as it was).
TEST_F(TarrivoRegCommandTest, ChangeStampMovesWithEveryWriteOfAnyProgram) {
  HKEY root = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo", &root), ERROR_SUCCESS);
  const RegStamp first = RegChangeStamp();
  EXPECT_NE(first.generation, 0u);
  RegListValues(root);
  EXPECT_EQ(RegChangeStamp(), first);  // reads change nothing

  const std::int32_t one = 1;
  ASSERT_EQ(RegSetValueExA(root, "Mine", REG_DWORD, &one, sizeof one), ERROR_SUCCESS);
  const RegStamp mine = RegChangeStamp();
  EXPECT_NE(mine, first);

  env.writeFile("theirs.reg",
                "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"Theirs\"=dword:00000002\n");
  // The import runs in another process, so any change to the stamp after it comes from outside
  // this connection.
  const ToolRun imported = runTarrivo(env, {"reg", "import", env.path("theirs.reg")});
  ASSERT_EQ(imported.code, 0) << imported.err;
  const RegStamp theirs = RegChangeStamp();
  // The generation is unchanged while the stamp as a whole differs: another program's write moves
  // the stamp without giving this process a new connection.
  EXPECT_EQ(theirs.generation, mine.generation);  // the same connection saw it
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(RegChangeStamp(), theirs);
  RegCloseKey(root);
}

TEST_F(TarrivoRegCommandTest, ImportThenExportGivesBackEveryValue) {
  env.writeFile("in.reg", kRegFile);
  const ToolRun imported = runTarrivo(env, {"reg", "import", env.path("in.reg")});
  ASSERT_EQ(imported.code, 0) << imported.err;

  const ToolRun exported = runTarrivo(env, {"reg", "export", "HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // Byte-for-byte equality also checks the layout: values in the file's order, hex(1) for string
  // data that is not plain text, and the long hex line wrapped with a trailing backslash.
  EXPECT_EQ(exported.out, kRegFile);

  // The values are really in the store this process reads too.
  HKEY k = nullptr;
  // Key and value names match without regard to case, as the lower-case path and 'raw text' show.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\velquor\\tarrivo", &k), ERROR_SUCCESS);
  DWORD type = 0;
  Bytes data;
  ASSERT_EQ(RegQueryValueExA(k, "raw text", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // hex(1) data is stored as a REG_SZ of raw bytes, embedded NUL included.
  EXPECT_EQ(data, (Bytes{'a', 'b', 0, 'c'}));
  RegCloseKey(k);

  const ToolRun all = runTarrivo(env, {"reg", "export"});
  ASSERT_EQ(all.code, 0) << all.err;
  // substr(10) drops the "REGEDIT4\n\n" header, so the imported key blocks must appear unchanged
  // inside the full export.
  EXPECT_NE(all.out.find(std::string(kRegFile).substr(10)), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("[HKEY_DYN_DATA]\n"), std::string::npos);
}

TEST_F(TarrivoRegCommandTest, GetPrintsTypeAndValue) {
  env.writeFile("in.reg", kRegFile);
  ASSERT_EQ(runTarrivo(env, {"reg", "import", env.path("in.reg")}).code, 0);
  struct Case {
    const char* key;
    const char* value;
    const char* printed;
  };
  // HKLM and the full root name both work, and key and value names ignore case. REG_DWORD prints
  // in decimal, then hex. Binary data and non-text strings print as spaced hex bytes. The empty
  // name reads the '@' value.
  const Case cases[] = {
      {"HKLM\\Software\\Velquor\\Tarrivo", "DefaultName", "REG_SZ\t用户[96163]\n"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velquor\\Tarrivo", "num", "REG_DWORD\t10 (0x0000000a)\n"},
      {"HKLM\\Software\\Velquor\\Tarrivo", "Flag", "REG_BINARY\tff ff ff ff\n"},
      {"HKLM\\Software\\Velquor\\Tarrivo", "Raw text", "REG_SZ\t61 62 00 63\n"},
      {"HKLM\\Software\\Velquor\\Tarrivo", "Multi", "REG_MULTI_SZ\t61 00 62 00 00\n"},
      {"HKLM\\Software\\Velquor\\Tarrivo", "", "REG_SZ\tdefault text\n"},
      {"HKLM\\Software\\Velquor\\Tarrivo\\用户[96163]\\Internet", "Rate", "REG_SZ\t3.00\n"},
  };
  for (const auto& c : cases) {
    const ToolRun r = runTarrivo(env, {"reg", "get", c.key, c.value});
    EXPECT_EQ(r.code, 0) << c.value << ": " << r.err;
    EXPECT_EQ(r.out, c.printed) << c.value;
  }
  // A missing value, a missing key and a key under HKEY_USERS each give exit code 1, no standard
  // output and a message on stderr.
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"HKLM\\Software\\Velquor\\Tarrivo", "Missing"},
                                                        {"HKLM\\Software\\Velquor\\Nothing", "Num"},
                                                        {"HKEY_USERS\\x", "Num"}}) {
    const ToolRun r = runTarrivo(env, {"reg", "get", key, value});
    EXPECT_EQ(r.code, 1) << key << " " << value;
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(TarrivoRegCommandTest, MalformedFileIsRefusedWithItsLineAndChangesNothing) {
  env.writeFile("in.reg", kRegFile);
  ASSERT_EQ(runTarrivo(env, {"reg", "import", env.path("in.reg")}).code, 0);
  const std::string before = runTarrivo(env, {"reg", "export"}).out;

  env.writeFile("bad.reg",
                "REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"Num\"=dword:1\n\"Bad\"=hex:01,0g\n");
  const ToolRun r = runTarrivo(env, {"reg", "import", env.path("bad.reg")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, env.path("bad.reg") + ": line 7: bad hex byte '0g'\n");
  EXPECT_EQ(runTarrivo(env, {"reg", "export"}).out, before);

  const ToolRun missing = runTarrivo(env, {"reg", "import", env.path("none.reg")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none.reg"), std::string::npos);
}

TEST_F(TarrivoRegCommandTest, FileInTheAnsiCodePageIsConverted) {
  // The spawned program inherits this variable and reads the file in code page 936; the file also
  // uses CRLF line ends.
  setenv("TARRIVO_ACP", "936", 1);
  const std::string utf8 =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\用户[163]]\r\n\"Name\"=\"中文名称\"\r\n";
  const std::string gbk = utf8ToAnsi(utf8, 936);
  // The converted bytes must not be valid UTF-8, or the test could pass by reading the file as
  // UTF-8.
  ASSERT_FALSE(isValidUtf8(gbk));
  env.writeFile("gbk.reg", gbk);
  const ToolRun r = runTarrivo(env, {"reg", "import", env.path("gbk.reg")});
  ASSERT_EQ(r.code, 0) << r.err;
  const ToolRun got = runTarrivo(env, {"reg", "get", "HKLM\\Software\\Velquor\\Tarrivo\\用户[163]", "name"});
  // Read back as UTF-8, with the value name matched regardless of case.
  EXPECT_EQ(got.out, "REG_SZ\t中文名称\n");
}

TEST_F(TarrivoRegCommandTest, UnusableStoreIsNamedNotTakenForAMissingKey) {
  // The store file cannot be created in a directory that does not exist. Both a get and an export
  // must fail with a message naming the path.
  setenv("TARRIVO_REGISTRY", env.path("no-such-dir/registry.db").c_str(), 1);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"reg", "get", "HKLM\\Software", "x"}, {"reg", "export"}}) {
    const ToolRun r = runTarrivo(env, args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot open " + env.path("no-such-dir/registry.db")), std::string::npos) << r.err;
  }
}

TEST_F(TarrivoRegCommandTest, HelpListsTheRegCommands) {
  const ToolRun r = runTarrivo(env, {"--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* usage : {"reg import FILE.reg", "reg export [KEY]", "reg get KEY VALUE"})
    EXPECT_NE(r.out.find(usage), std::string::npos) << usage;
}

}  // namespace
}  // namespace tarrivo::platform
