// End to end: `tarrivo config import|export` on a program directory of its own.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/cli_run.h"
#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

using testing::CommandRun;
using testing::tarrivo;
using testing::TarrivoTest;

// Registry key holding the imported settings; the expected table and the direct queries below
// build their sub-keys by appending to it.
constexpr const char* kRoot = "HKLM\\Software\\Velquor\\Tarrivo";

using ConfigCommandTest = TarrivoTest;

// The file uses CRLF line ends and names only some settings, so the reads below check both the
// values it names and the defaults the import fills in for those it leaves out, such as
// TempRecTime, canDay and ClearMoreRubNum.
TEST_F(ConfigCommandTest, ImportOfAHandWrittenFileSetsWhatItNames) {
  env.writeFile("in.fbk",
                "[System]\r\nDispSpeedMax=2\r\nOnlineHide=1\r\nPhoneStart=07\r\nsavedir=/srv/down\r\n"
                "[AutoDial]\r\n0=08:00,09:30,每周[星期一]拨号,My ISP\r\n"
                "[local]\r\nfees=0.220\r\nday=15\r\nbalance=1\r\n"
                "[0086_area]\r\n0=010,北京,0.30\r\n"
                "[RMail_length]\r\n0=>=5000\r\n"
                "[MailCheck]\r\nautocheck=1\r\ncheckTime=07\r\n");
  const CommandRun run = tarrivo({"config", "import", env.path("in.fbk")});
  ASSERT_EQ(run.rc, 0) << run.out;
  struct Expect {
    std::string key;
    const char* value;
    const char* shown;
  };
  const std::string root = kRoot;
  // Sections can land under other key and value names. For example, [0086_area] row 0=010,北京,0.30
  // becomes value 010 holding 北京[0.30] under 0086\Area. A 1 in a flag setting reads back as four
  // 0xff bytes.
  const Expect expects[] = {
      {root, "DispSpeedMax", "REG_DWORD\t2 (0x00000002)"},
      {root, "OnlineHide", "REG_BINARY\tff ff ff ff"},
      {root, "AutoSaveStatus", "REG_BINARY\tff ff ff ff"},  // absent: the import default
      {root, "TempRecTime", "REG_DWORD\t120 (0x00000078)"},
      {root, "phonestart", "REG_SZ\t07"},
      {root, "savedir", "REG_SZ\t/srv/down"},
      {root + "\\local", "fees", "REG_SZ\t0.220"},
      {root + "\\local", "Day", "REG_DWORD\t15 (0x0000000f)"},
      {root + "\\local", "canDay", "REG_BINARY\tff ff ff ff"},
      {root + "\\0086\\Area", "010", "REG_SZ\t北京[0.30]"},
      {root + "\\Mail\\RMail_Length", ">=5000", "REG_SZ\t"},
      {root + "\\Mail\\Mailcheck", "autocheck", "REG_BINARY\tff ff ff ff"},
      {root + "\\Mail\\Mailcheck", "checkTime", "REG_SZ\t07"},
      {root + "\\Mail\\Mailcheck", "ClearMoreRubNum", "REG_SZ\t1000"},
  };
  for (const Expect& e : expects) {
    const CommandRun get = tarrivo({"reg", "get", e.key, e.value});
    EXPECT_EQ(get.rc, 0) << e.key << " " << e.value;
    // Each failure message names the key and value, so the entry that went wrong can be
    // identified.
    EXPECT_EQ(get.out, std::string(e.shown) + "\n") << e.key << " " << e.value;
  }
  // The AutoDial row is checked as raw bytes: the start of the row, a later part followed by zero
  // padding, and the total size.
  const CommandRun row = tarrivo({"reg", "get", root + "\\AutoDial", "0"});
  // The row text followed by zero bytes up to 256 bytes, as the monitor reads it.
  EXPECT_EQ(row.out.rfind("REG_SZ\t30 38 3a 30 30 7c 30 39 3a 33 30 7c ", 0), 0u) << row.out;
  EXPECT_NE(row.out.find("7c 4d 79 20 49 53 50 00 00"), std::string::npos) << row.out;
  // Each byte prints as two hex digits and a separator, so 256 bytes take 768 characters after the
  // type prefix.
  EXPECT_EQ(row.out.size(), std::string("REG_SZ\t").size() + 256 * 3);
}

// The only bad line comes after a valid one. Exit code 1 and the message naming section and key
// show the refusal, and DispSpeedMax keeps its seeded 4, so no line was applied.
TEST_F(ConfigCommandTest, AMalformedFileIsRefusedAndChangesNothing) {
  env.importRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"DispSpeedMax\"=dword:00000004\n");
  env.writeFile("bad.fbk", "[System]\nDispSpeedMax=1\n[MailCheck]\nautocheck=maybe\n");
  const CommandRun run = tarrivo({"config", "import", env.path("bad.fbk")}, true);
  EXPECT_EQ(run.rc, 1);
  EXPECT_NE(run.out.find("[MailCheck] autocheck: not a whole number; nothing imported"), std::string::npos) << run.out;
  EXPECT_EQ(tarrivo({"reg", "get", kRoot, "DispSpeedMax"}).out, "REG_DWORD\t4 (0x00000004)\n");
  EXPECT_NE(tarrivo({"reg", "get", std::string(kRoot) + "\\Mail\\Mailcheck", "autocheck"}).rc, 0);
}

// The export file must be readable and writable by its owner alone. Importing it and exporting
// again must give byte-identical text. An unknown subcommand exits with 2, unlike the 1 of a
// refused file.
TEST_F(ConfigCommandTest, ExportWritesAnOwnerOnlyFileThatImportsBack) {
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Mail\\Account]\n"
      "\"bob{0}\"=\"pop.example.com[hex:9d9e]\"\n");
  ASSERT_EQ(tarrivo({"config", "export", env.path("out.fbk")}).rc, 0);
  struct stat st {};
  ASSERT_EQ(stat(env.path("out.fbk").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = env.readFile("out.fbk");
  EXPECT_NE(text.find("[mail_account]\r\n0=pop.example.com,bob,hex:9d9e\r\n"), std::string::npos) << text;
  EXPECT_EQ(tarrivo({"config", "import", env.path("out.fbk")}).rc, 0);
  EXPECT_EQ(tarrivo({"config", "export", env.path("again.fbk")}).rc, 0);
  EXPECT_EQ(env.readFile("again.fbk"), text);
  EXPECT_EQ(tarrivo({"config", "frobnicate"}).rc, 2);
}

}  // namespace
}  // namespace tarrivo::core
