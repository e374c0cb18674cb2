// End to end: `tarrivo settings` on a program directory of its own.
#include <map>
#include <string>
#include <vector>

#include "core/cli_run.h"
#include "core/settings/settings.h"
#include "fixtures/testenv.h"

namespace tarrivo::core::settings {
namespace {

using testing::CommandRun;
using testing::table;
using testing::tarrivo;
using testing::TarrivoTest;

constexpr const char* kRoot = "HKLM\\Software\\Velquor\\Tarrivo";
constexpr const char* kAccount = "alice[16300]";

// The imported registry holds two secret values, an xpos stored as 0x32 (50) and an account fee.
// The listing thus shows masked, stored and absent values side by side.
class SettingsCommandTest : public TarrivoTest {
 protected:
  void SetUp() override {
    env.importRegistry(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n"
        "\"password\"=\"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\"\n\"xpos\"=dword:00000032\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\plan]\n\"edNowfee\"=\"3.00\"\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\MultiUser]\n\"bob\"=\"hex:9d9e\"\n");
  }
  // key|name -> {type, default, current}
  static std::map<std::string, std::vector<std::string>> byKeyAndName(const CommandRun& run) {
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& cells : table(run.out)) {
      // Every row, the header included, must have five cells. Shorter rows are reported and left
      // out instead of being indexed past their end.
      EXPECT_EQ(cells.size(), 5u) << cells[0];
      if (cells.size() == 5) rows[cells[0] + "|" + cells[1]] = {cells[2], cells[3], cells[4]};
    }
    return rows;
  }
};

// Secret values print as *** instead of their stored text, and values that are not stored print
// "-".
TEST_F(SettingsCommandTest, ListsEveryCatalogedValueWithItsDefaultAndStoredValue) {
  const CommandRun run = tarrivo({"settings"});
  ASSERT_EQ(run.rc, 0) << run.out;
  const auto rows = byKeyAndName(run);
  const std::string root = kRoot;
  const std::string account = root + "\\" + kAccount;
  EXPECT_EQ(rows.at(root + "|password"), (std::vector<std::string>{"text", "", "***"}));
  EXPECT_EQ(rows.at(root + "|xpos"), (std::vector<std::string>{"integer", "340", "50"}));
  EXPECT_EQ(rows.at(root + "|ypos"), (std::vector<std::string>{"integer", "0", "-"}));
  EXPECT_EQ(rows.at(account + "\\plan|edNowfee"), (std::vector<std::string>{"text:money", "2", "3.00"}));
  EXPECT_EQ(rows.at(account + "\\plan|edNowtime"), (std::vector<std::string>{"text:duration", "00:30", "-"}));
  EXPECT_EQ(rows.at(account + "\\MultiUser|bob"), (std::vector<std::string>{"text", "", "***"}));

  // Every value of a fixed key and every value of the account's keys, with
  // the default its reader uses.
  for (const Setting* s : AllSettings()) {
    // Settings whose name is a template, and keys with placeholders other than <account>, have no
    // single row to find, so they are passed over. Every other declaration must be listed with the
    // catalogue's default.
    if (s->name.find('<') != std::string_view::npos) continue;
    // Keys of a modem or an adapter that this machine does not have.
    const std::string_view path = s->key->path;
    if (path.find('<') != std::string_view::npos && path.find("<account>") == std::string_view::npos) continue;
    // The expected key is built as the listing prints it: the hive's short name, then the path
    // with <account> filled in by alice[16300].
    const std::string key = std::string(HiveName(s->key->hive)) + "\\" + KeyPath(*s->key, {kAccount});
    const auto it = rows.find(key + "|" + std::string(s->name));
    ASSERT_NE(it, rows.end()) << s->id << " not listed";
    EXPECT_EQ(it->second[1], s->def) << s->id;
  }
}

// Naming the account's plan key keeps only rows of that key. An unknown key fails with 1, and two
// key arguments are a usage error with 2.
TEST_F(SettingsCommandTest, KeyKeepsThatKeyAndItsSubKeys) {
  const CommandRun run = tarrivo({"settings", std::string(kAccount) + "\\plan"});
  ASSERT_EQ(run.rc, 0) << run.out;
  auto rows = table(run.out);
  ASSERT_GT(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"key", "name", "type", "default", "stored"}));
  rows.erase(rows.begin());
  for (const auto& cells : rows) EXPECT_EQ(cells[0], std::string(kRoot) + "\\" + kAccount + "\\plan");

  EXPECT_EQ(tarrivo({"settings", "NoSuchKey"}).rc, 1);
  EXPECT_EQ(tarrivo({"settings", "Mail", "plan"}).rc, 2);
}

}  // namespace
}  // namespace tarrivo::core::settings
