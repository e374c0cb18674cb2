// The settings catalogue: its declarations, their keys and names, the
// listing of `tarrivo settings`, and that every registry access of the
// suite's libraries and of the monitor goes through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/settings/settings.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"
#include "platform/registry.h"

namespace tarrivo::core::settings {
namespace {

namespace fs = std::filesystem;
using testing::TarrivoTest;
using SettingsTest = TarrivoTest;

// Lower-cases ASCII letters. The cast to unsigned char keeps bytes above 127 from reaching
// std::tolower as negative values, which would be undefined behaviour.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// --- The declarations.

bool isWhole(std::string_view t) { return std::regex_match(std::string(t), std::regex(R"(-?[0-9]+)")); }
// A decimal needs digits on both sides of the point, so "2." and ".5" do not fit; a leading minus
// is allowed.
bool isDecimal(std::string_view t) { return std::regex_match(std::string(t), std::regex(R"(-?[0-9]+(\.[0-9]+)?)")); }
// Clock text is hh:mm with an optional :ss and always two digits per field, e.g. "00:30" or
// "21:05:30".
bool isClock(std::string_view t) {
  return std::regex_match(std::string(t), std::regex(R"([0-9]{2}:[0-9]{2}(:[0-9]{2})?)"));
}

// Whether `text` is a value of the declaration's kind, as its reader takes it.
bool fitsKind(Kind kind, std::string_view text) {
  // Binary and multi-text kinds accept only an empty default, and plain text accepts anything. The
  // final return false covers a Kind value outside the listed cases.
  switch (kind) {
    case Kind::kBoolean:
      return text == "true" || text == "false";
    case Kind::kInteger:
    case Kind::kIntText:
      return isWhole(text);
    case Kind::kDouble:
    case Kind::kExtended:
    case Kind::kMoneyText:
    case Kind::kRealText:
      return isDecimal(text);
    case Kind::kMinutesText:
    case Kind::kTimeText:
      return isClock(text);
    case Kind::kBinary:
    case Kind::kMultiText:
      return text.empty();
    case Kind::kText:
      return true;
  }
  return false;
}

TEST(SettingsCatalogueTest, EveryDefaultIsAValueOfItsKind) {
  for (const Setting* s : AllSettings()) {
    EXPECT_TRUE(fitsKind(s->kind, s->def)) << s->id << " default '" << s->def << "'";
    // A no-key value is checked only when the declaration gives one.
    if (!s->noKey.empty()) {
      EXPECT_TRUE(fitsKind(s->kind, s->noKey)) << s->id << " no-key '" << s->noKey << "'";
    }
  }
}

// Each declaration needs an identifier of its own, a hive, key and value name of its own, and a
// control or field it belongs to.
TEST(SettingsCatalogueTest, OneDeclarationPerStoredValue) {
  std::set<std::string> ids, values;
  for (const Setting* s : AllSettings()) {
    EXPECT_TRUE(ids.insert(std::string(s->id)).second) << "identifier twice: " << s->id;
    // Registry key and value names compare without case.
    const std::string where =
        std::to_string(static_cast<int>(s->key->hive)) + "|" + lower(s->key->path) + "|" + lower(s->name);
    EXPECT_TRUE(values.insert(where).second) << "value declared twice: " << s->id;
    EXPECT_FALSE(s->control.empty()) << s->id << " names no control or field";
  }
}

// The compile-time defaults that the records' initialisers use agree with
// what the readers give for an absent value and for an absent key.
TEST_F(SettingsTest, SettingsReadersGiveTheDeclaredDefaults) {
  // A newly created key with no values gives the absent-value case. A null key gives the
  // absent-key case, which must match NoKeyValue.
  platform::HKEY empty = nullptr;
  ASSERT_EQ(platform::RegCreateKeyExA(platform::HKEY_LOCAL_MACHINE, "Software\\Empty", &empty),
            platform::ERROR_SUCCESS);
  for (const Setting* s : AllSettings()) {
    SCOPED_TRACE(std::string(s->id));
    switch (s->kind) {
      case Kind::kBoolean: {
        const auto& b = static_cast<const BooleanSetting&>(*s);
        EXPECT_EQ(Read(empty, b), s->def == "true");
        EXPECT_EQ(Read(nullptr, b), NoKeyValue(b));
        break;
      }
      case Kind::kInteger: {
        const auto& i = static_cast<const IntegerSetting&>(*s);
        // The expected value comes from converting the declared default text with the same text
        // functions. A typed reader's built-in default therefore cannot drift from its
        // declaration.
        EXPECT_EQ(Read(empty, i), StrToIntDef(s->def, -99999));
        EXPECT_EQ(Read(nullptr, i), NoKeyValue(i));
        break;
      }
      case Kind::kIntText: {
        const auto& i = static_cast<const IntTextSetting&>(*s);
        EXPECT_EQ(Read(empty, i), StrToIntDef(s->def, -99999));
        EXPECT_EQ(Read(nullptr, i), NoKeyValue(i));
        break;
      }
      case Kind::kMoneyText: {
        const auto& m = static_cast<const MoneyTextSetting&>(*s);
        EXPECT_EQ(Read(empty, m), MoneyFromText(s->def));
        EXPECT_EQ(Read(nullptr, m), NoKeyValue(m));
        break;
      }
      case Kind::kRealText: {
        const auto& r = static_cast<const RealTextSetting&>(*s);
        EXPECT_EQ(Read(empty, r), StrToExtendedDef(s->def, -99999));
        EXPECT_EQ(Read(nullptr, r), NoKeyValue(r));
        break;
      }
      case Kind::kMinutesText: {
        const auto& m = static_cast<const MinutesTextSetting&>(*s);
        EXPECT_EQ(Read(empty, m), TextToMinutesUp(s->def));
        EXPECT_EQ(Read(nullptr, m), NoKeyValue(m));
        break;
      }
      case Kind::kTimeText: {
        const auto& t = static_cast<const TimeTextSetting&>(*s);
        // Time text that fails to convert would give -1 here rather than a time of day.
        EXPECT_EQ(Read(empty, t), TimeFromText(s->def, -1));
        EXPECT_EQ(Read(nullptr, t), NoKeyValue(t));
        break;
      }
      case Kind::kDouble: {
        const auto& d = static_cast<const DoubleSetting&>(*s);
        EXPECT_EQ(Read(empty, d), static_cast<double>(StrToExtendedDef(s->def, -99999)));
        EXPECT_EQ(Read(nullptr, d), NoKeyValue(d));
        break;
      }
      case Kind::kExtended: {
        const auto& e = static_cast<const ExtendedSetting&>(*s);
        EXPECT_EQ(Read(empty, e), StrToExtendedDef(s->def, -99999));
        EXPECT_EQ(Read(nullptr, e), NoKeyValue(e));
        break;
      }
      // Text settings are checked only for an absent value; binary and multi-text settings are not
      // checked here.
      case Kind::kText:
        EXPECT_EQ(Read(empty, static_cast<const TextSetting&>(*s)), s->def);
        break;
      case Kind::kBinary:
      case Kind::kMultiText:
        break;
    }
  }
  platform::RegCloseKey(empty);
}

// --- Keys and value names.

TEST_F(SettingsTest, SettingKeysAndNamesFillTheirPlaceholders) {
  // KeyPath fills placeholders in order from the list given. ValueName does the same for value
  // names, so meFlux_<index> becomes meFlux_3 and a performance counter name is prefixed with its
  // adapter.
  EXPECT_EQ(KeyPath(root::key), "Software\\Velquor\\Tarrivo");
  EXPECT_EQ(KeyPath(plan::key, {"ann[163]"}), "Software\\Velquor\\Tarrivo\\ann[163]\\plan");
  EXPECT_EQ(KeyPath(enternetadapter::key, {"{guid}"}), "SYSTEM\\ControlSet002\\Control\\Class\\{guid}");
  EXPECT_EQ(KeyPrefix(modem9x::key), "System\\CurrentControlSet\\Services\\Class\\Modem");
  EXPECT_EQ(ValueName(monthflux::meFlux, {"3"}), "meFlux_3");
  EXPECT_EQ(ValueName(perfstats::SendRate, {"Dial-Up Adapter"}), "Dial-Up Adapter\\SendRate");

  // An account key without an account never falls back to the root.
  ASSERT_TRUE(OpenKey(root::key, {}, true).isOpen());
  // Even with true, the plan key of no account stays closed. Once ann[163] is opened with true,
  // ANN[163] opens it as well, so account names match without regard to case.
  EXPECT_FALSE(OpenKey(plan::key).isOpen());
  EXPECT_FALSE(OpenKey(plan::key, {}, true).isOpen());
  EXPECT_TRUE(OpenKey(plan::key, {"ann[163]"}, true).isOpen());
  EXPECT_TRUE(OpenKey(plan::key, {"ANN[163]"}).isOpen());
}

TEST_F(SettingsTest, SettingsWrittenThroughADeclarationAreReadBackByTheLoaders) {
  const std::string account = "ann[163]";
  // pastFee written as the text "12.50" reads back as 12.5. The plan values written through their
  // declarations are picked up by LoadUserSetPlan.
  ASSERT_EQ(WriteValue(account::pastFee, "12.50", {account}), platform::ERROR_SUCCESS);
  ASSERT_EQ(WriteValue(plan::edNowfee, "7.5", {account}), platform::ERROR_SUCCESS);
  ASSERT_EQ(WriteValue(plan::chkNowFee, true, {account}), platform::ERROR_SUCCESS);
  TUserSetPlan p;
  LoadUserSetPlan(account, p, DefaultWeekdayNames());
  EXPECT_TRUE(p.connFeeLimitOn);
  EXPECT_EQ(p.connFeeLimit, 7.5L);
  EXPECT_EQ(Read(OpenKey(account::key, {account}), account::pastFee), 12.5L);
  // A default-constructed RegKey holds no open key, so writing through it yields
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(Write(RegKey(), root::cbisp, 1), platform::ERROR_INVALID_HANDLE);
}

// --- The listing.

class SettingsListTest : public TarrivoTest {
 protected:
  // Rows are looked up by "key|name". A later row with the same key and name would replace an
  // earlier one.
  std::map<std::string, SettingRow> rows(const std::vector<std::string>& accounts = {}, std::string_view under = {}) {
    std::map<std::string, SettingRow> byKeyAndName;
    for (const SettingRow& r : ListSettings(accounts, under)) byKeyAndName[r.key + "|" + r.name] = r;
    return byKeyAndName;
  }
};

TEST_F(SettingsListTest, AbsentValuesSecretsAndStoredValues) {
  // The import covers a secret, a dword, a four-byte binary boolean, a path string, a ten-byte
  // extended value and a cbisp of only two bytes, besides a MultiUser secret and two ISP list
  // entries.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n"
      "\"password\"=\"$argon2id$v=19$secret\"\n\"xpos\"=dword:00000032\n\"OnTop\"=hex:00,00,00,00\n"
      "\"savedir\"=\"d:\\\\temp\"\n\"version\"=hex:00,00,00,00,00,00,00,90,02,40\n"
      "\"cbisp\"=hex:01,02\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\ann[163]\\MultiUser]\n\"bob\"=\"hex:9d9e\"\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\ISP]\n\"163\"=\"ann[163]\"\n\"169\"=\"cy[169]\"\n");
  // The value holds a tab and a newline, which the listing prints as \x09 and \x0a escapes so that
  // each value stays on one line.
  ASSERT_EQ(WriteValue(root::current_value, "a\tb\nc"), platform::ERROR_SUCCESS);
  auto all = rows();
  const std::string root = "HKLM\\Software\\Velquor\\Tarrivo";
  struct Case {
    std::string key, name, type, def, current;
  } cases[] = {
      {root, "password", "text", "", "***"},
      {root, "xpos", "integer", "340", "50"},
      {root, "OnTop", "boolean", "true", "false"},
      {root, "ypos", "integer", "0", "-"},
      {root, "savedir", "text", "", "d:\\temp"},
      {root, "current_value", "text", "", "a\\x09b\\x0ac"},  // one line per value
      {root, "version", "extended", "1.4301", "9"},
      {root, "cbisp", "integer", "0", "bytes:0102"},  // not the 4 bytes of an integer
      {root + "\\ann[163]\\plan", "edNowfee", "text:money", "2", "-"},
      {root + "\\ann[163]\\MultiUser", "bob", "text", "", "***"},
      {root + "\\ISP", "163", "text", "", "ann[163]"},
      {root + "\\ISP", "169", "text", "", "cy[169]"},
      {root + "\\ann[163]\\MonthFlux", "meFlux_<index>", "text", "", "-"},
      {"HKDD\\PerfStats\\StatData", "Dial-Up Adapter\\TotalBytesXmit", "integer", "0", "-"},
  };
  for (const Case& c : cases) {
    const auto it = all.find(c.key + "|" + c.name);
    ASSERT_NE(it, all.end()) << c.key << " " << c.name;
    EXPECT_EQ(it->second.type, c.type) << c.name;
    EXPECT_EQ(it->second.def, c.def) << c.name;
    EXPECT_EQ(it->second.current, c.current) << c.name;
  }
  // The template of a list that holds values is not listed besides them.
  EXPECT_EQ(all.count(root + "\\ISP|<phone number>"), 0u);
}

TEST_F(SettingsListTest, AccountsAreTheGivenOnesAndTheAccountKeysPresent) {
  const std::string root = "HKLM\\Software\\Velquor\\Tarrivo";
  // Without any account the template itself is listed.
  EXPECT_EQ(rows().at(root + "\\<account>\\Phone|Mephone").current, "-");

  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\cy[169]\\Phone]\n\"Mephone\"=\"0.30\"\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Mail]\n\n");
  // The accounts listed are the ones passed in, here ann[163], plus account keys found under the
  // root, here cy[169]. The Mail key is present but is not taken as an account, and once accounts
  // exist the <account> template row disappears.
  auto listed = rows({"ann[163]"});
  EXPECT_EQ(listed.at(root + "\\ann[163]\\Phone|Mephone").current, "-");
  EXPECT_EQ(listed.at(root + "\\cy[169]\\Phone|Mephone").current, "0.30");
  EXPECT_EQ(listed.count(root + "\\Mail\\Phone|Mephone"), 0u);  // not an account key
  EXPECT_EQ(listed.count(root + "\\<account>\\Phone|Mephone"), 0u);
}

TEST_F(SettingsListTest, KeyKeepsThatKeyAndItsSubKeys) {
  const std::string root = "HKLM\\Software\\Velquor\\Tarrivo";
  // A bare account path, the short-hive path in another case, and the long hive name with a
  // trailing backslash must all select the same subtree.
  for (const std::string under : {"ann[163]", "HKLM\\Software\\Velquor\\Tarrivo\\ANN[163]",
                                  "HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\ann[163]\\"}) {
    const std::vector<SettingRow> listed = ListSettings({"ann[163]", "ann[1634]"}, under);
    ASSERT_FALSE(listed.empty()) << under;
    std::set<std::string> keys;
    for (const SettingRow& r : listed) keys.insert(r.key);
    EXPECT_TRUE(keys.count(root + "\\ann[163]")) << under;  // pastTime, pastFee
    EXPECT_TRUE(keys.count(root + "\\ann[163]\\plan")) << under;
    for (const std::string& k : keys) EXPECT_EQ(k.rfind(root + "\\ann[163]", 0), 0u) << k;
    // ann[1634] is given as an account, but it lies outside the chosen subtree and must be left
    // out.
    EXPECT_FALSE(keys.count(root + "\\ann[1634]")) << under;
  }
  // A key that matches nothing gives an empty list, not an error.
  EXPECT_TRUE(ListSettings({}, "NoSuchKey").empty());
}

// --- Every registry access goes through the catalogue.

// The source without comments; string and character literals kept.
std::string withoutComments(const std::string& src) {
  // Quoted literals are copied whole, and a backslash skips the next character, so an escaped
  // quote does not end the literal. Line comments are dropped up to the newline. Block comments
  // keep their newlines, so each report still names the file's own line.
  std::string out;
  for (std::size_t i = 0; i < src.size();) {
    const char c = src[i];
    if (c == '"' || c == '\'') {
      const std::size_t start = i++;
      while (i < src.size() && src[i] != c) i += src[i] == '\\' ? 2 : 1;
      out.append(src, start, ++i - start);
    } else if (src.compare(i, 2, "//") == 0) {
      while (i < src.size() && src[i] != '\n') ++i;
    } else if (src.compare(i, 2, "/*") == 0) {
      const std::size_t end = src.find("*/", i + 2);
      for (std::size_t j = i; j < std::min(end, src.size()); ++j)
        if (src[j] == '\n') out += '\n';
      i = end == std::string::npos ? src.size() : end + 2;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// The direct pattern catches calls that pass a string literal as key or value name: the typed
// accessors, the ReadReg and WriteReg helpers, the Win32-style registry calls, RegKey construction
// with a literal, and RegKey::root.
TEST(SettingsSourceScanTest, EveryRegistryValueIsReadThroughTheCatalogue) {
  // Direct accesses that name a value or a key by a literal.
  const std::regex direct(
      R"(\.(text|integer|boolean|real|extended|setText|setInteger|setBoolean|setReal|setExtended)\(\s*")"
      R"(|\b(ReadReg\w+|WriteReg\w+|RegQueryValueExA|RegSetValueExA|RegDeleteValueA)\([^,;()]*,\s*")"
      R"(|\b(RegOpenKeyExA|RegCreateKeyExA|RegDeleteKeyA|OpenRegKey|EnumRegSubKeys)\([^,;()]*,\s*")"
      R"(|\bRegKey\s*\w*\s*[({]\s*[\w:]+\s*,\s*")"
      R"(|\bRegKey::root\()");
  // References to declarations: group::identifier.
  std::set<std::string> groups, ids;
  for (const Setting* s : AllSettings()) {
    ids.insert(std::string(s->id));
    // The group is the part of an identifier before "::", e.g. "root" for "root::xpos".
    groups.insert(std::string(s->id.substr(0, s->id.find("::"))));
  }
  // "group::identifier", also through a namespace alias of a group; the
  // lookahead lets "settings::root::xpos" yield "root::xpos".
  const std::regex reference(R"(\b([A-Za-z_]\w*)::(?=(\w+)))");
  // Matches `namespace p = settings::plan;`, with an optional core:: prefix, so that references
  // through p map back to plan.
  const std::regex alias(R"(namespace\s+(\w+)\s*=\s*(?:core::)?settings::(\w+)\s*;)");

  std::vector<std::string> leftovers, unknown;
  std::map<std::string, int> referencesPerFolder;
  // The clock and the page catcher keep their options in INI files; they are
  // scanned so that a registry access added there is caught too.
  for (const char* folder : {"core", "connection", "monitor", "config", "history", "clock", "catcher"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TARRIVO_SOURCE_DIR) / folder)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      // Only .cpp and .h files are read.
      const std::string name = e.path().filename().string();
      // The catalogue itself and the typed registry access beneath it.
      if (std::string(folder) == "core" &&
          (name.rfind("settings.", 0) == 0 || name == "settinglist.cpp" || name.rfind("winreg.", 0) == 0))
        continue;
      std::ifstream in(e.path());
      std::stringstream buffer;
      buffer << in.rdbuf();
      const std::string source = withoutComments(buffer.str());
      std::map<std::string, std::string> aliases;
      for (auto a = std::sregex_iterator(source.begin(), source.end(), alias); a != std::sregex_iterator(); ++a)
        aliases[(*a)[1]] = (*a)[2];
      std::istringstream lines(source);
      std::string line;
      // The count starts at 1, so each report names the file's own line, which withoutComments
      // keeps in place.
      for (int n = 1; std::getline(lines, line); ++n) {
        const std::string where = std::string(folder) + "/" +
                                  fs::relative(e.path(), fs::path(TARRIVO_SOURCE_DIR) / folder).string() + ":" +
                                  std::to_string(n);
        if (std::regex_search(line, direct)) leftovers.push_back(where + ": " + line);
        for (auto m = std::sregex_iterator(line.begin(), line.end(), reference); m != std::sregex_iterator(); ++m) {
          std::string group = (*m)[1];
          const std::string id = (*m)[2];
          // The alias is resolved before the group check, so p::edNowfee counts as plan::edNowfee.
          if (aliases.count(group)) group = aliases[group];
          // Qualified names whose first part is not a catalogue group, such as std:: ones, are
          // ignored.
          if (!groups.count(group)) continue;
          ++referencesPerFolder[folder];
          // "key" names a group's key declaration rather than a setting, so it is exempt from the
          // identifier check.
          if (id != "key" && !ids.count(group + "::" + id)) unknown.push_back(where + ": " + group + "::" + id);
        }
      }
    }
  }
  // Both lists name each offending file and line, with the text of the line.
  EXPECT_TRUE(leftovers.empty()) << "registry accesses by literal name:\n" << ::testing::PrintToString(leftovers);
  EXPECT_TRUE(unknown.empty()) << "not in the catalogue:\n" << ::testing::PrintToString(unknown);
  // The scan found the readers it is about.
  for (const char* folder : {"core", "connection", "monitor", "config"})
    EXPECT_GT(referencesPerFolder[folder], 0) << folder;
}

}  // namespace
}  // namespace tarrivo::core::settings
