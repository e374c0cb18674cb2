/*
 * Tests an emulated registry API that keeps keys and typed values in an SQLite file, whose path
 * comes from the TARRIVO_REGISTRY environment variable. The Key helper creates or opens a handle
 * and closes it at scope exit, and small helpers write values and list names. The tests cover raw
 * value bytes and types, case-insensitive names that keep the spelling they were created with,
 * enumeration in creation order, recursive deletion and stale handles, separate hives, file modes,
 * switching stores, read transactions, threads, and REGEDIT4 export and import. Several tests
 * depend on the order of calls: they switch stores with setenv, close the connection with
 * RegResetStore, or edit the file directly with SQLite between API calls.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "fixtures/testenv.h"

namespace tarrivo::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the string's bytes without a terminating NUL, so it matches what setText stores for the
// same text.
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// An open key closed at scope exit.
class Key {
 public:
  // A default Key holds no handle and reports success.
  Key() = default;
  // Creates the key below parent, or only opens it when create is false; rc keeps the result and h
  // keeps whatever the call left in it, which is null on failure.
  Key(HKEY parent, std::string_view path, bool create = true) {
    rc = create ? RegCreateKeyExA(parent, path, &h) : RegOpenKeyExA(parent, path, &h);
  }
  // Closes only a non-null handle, so a failed create or open needs no cleanup.
  ~Key() {
    if (h) RegCloseKey(h);
  }
  // Copying is refused so that two objects never close the same handle; a second close is expected
  // to return ERROR_INVALID_HANDLE.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY h = nullptr;
  LONG rc = ERROR_SUCCESS;
};

// Writes data of any type with its exact size; an empty vector gives size zero, which the API
// accepts.
LONG setBytes(HKEY key, std::string_view name, DWORD type, const Bytes& data) {
  return RegSetValueExA(key, name, type, data.data(), data.size());
}

// Stores the text as REG_SZ with its length and no terminating NUL, so a later query gives back
// exactly bytesOf(text).
LONG setText(HKEY key, std::string_view name, std::string_view text) {
  return RegSetValueExA(key, name, REG_SZ, text.data(), text.size());
}

// Keeps the order of RegListValues, which other tests expect to be creation order.
std::vector<std::string> valueNames(HKEY key) {
  std::vector<std::string> names;
  for (const auto& v : RegListValues(key)) names.push_back(v.name);
  return names;
}

// Probes only the local-machine hive and closes the probe handle, so a check never leaves a handle
// open.
bool keyExists(std::string_view path) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// The base fixture supplies env, which gives the file paths, file writes and log reads used below.
class RegistryTest : public tarrivo::testing::TarrivoTest {};

// "\k\k...": `levels` levels of one-letter keys, to append to a hive name.
std::string deepPath(std::size_t levels) {
  std::string path;
  // Two characters per level: three levels give "\k\k\k", six characters.
  path.reserve(levels * 2);
  for (std::size_t i = 0; i < levels; ++i) path += "\\k";
  return path;
}

// --- Values --------------------------------------------------------------------

struct ValueCase {
  // An empty name addresses the key's default value, which the export writes as @.
  const char* name;
  // Kept exactly as given, even a number outside the named constants.
  DWORD type;
  Bytes data;
};

// Built once and shared by the round-trip and export tests. The set mixes empty data, embedded and
// trailing NULs, bytes that are not UTF-8, a two-byte REG_DWORD and an unnamed type number, so the
// store must keep bytes and type exactly as written and must not check them.
const std::vector<ValueCase>& valueCases() {
  static const std::vector<ValueCase> cases = {
      {"Text", REG_SZ, bytesOf("hello")},
      {"Empty text", REG_SZ, {}},
      {"Chinese", REG_SZ, bytesOf("上网费用 3.00元")},
      {"Text with NUL", REG_SZ, Bytes{'a', 0, 'b'}},
      {"Terminated text", REG_SZ, Bytes{'a', 'b', 0}},
      {"Line breaks", REG_SZ, bytesOf("line 1\r\nline 2")},
      {"Not UTF-8", REG_SZ, Bytes{0xC9, 0xCF, 0xCD, 0xF8}},
      {"Quotes \"and\" \\slashes\\", REG_SZ, bytesOf("say \"hi\" C:\\dir\\")},
      {"Dword", REG_DWORD, Bytes{0x0A, 0, 0, 0}},
      {"Negative", REG_DWORD, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
      {"Short dword", REG_DWORD, Bytes{1, 2}},
      {"Bool true", REG_BINARY, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
      {"Zeros", REG_BINARY, Bytes{0, 0, 1, 0, 0}},
      {"Empty binary", REG_BINARY, {}},
      {"Multi", REG_MULTI_SZ, Bytes{'a', 0, 'b', 0, 0}},
      {"None", REG_NONE, Bytes{1}},
      {"Odd type", 0x12345, Bytes{9, 8, 7}},
      {"", REG_SZ, bytesOf("the default value")},
  };
  return cases;
}

// Has 300 bytes, enough that its hex export has to wrap. Each byte is i*7 modulo 256: byte 40 is
// 280 - 256 = 24.
Bytes longBinary() {
  Bytes b(300);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
  return b;
}

TEST_F(RegistryTest, ValuesKeepTypeAndRawBytesAcrossStoreReopen) {
  {
    // The enclosing block closes this handle before the checks, so the reads go through a fresh
    // open.
    Key k(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo");
    ASSERT_EQ(k.rc, ERROR_SUCCESS);
    for (const auto& c : valueCases()) ASSERT_EQ(setBytes(k.h, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
  }
  // The first pass reads through the live connection. The second reads after RegResetStore, so the
  // values must come back from the file.
  for (bool reopened : {false, true}) {
    if (reopened) RegResetStore();  // as another process would see it
    Key k(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo", false);
    ASSERT_EQ(k.rc, ERROR_SUCCESS);
    for (const auto& c : valueCases()) {
      // Sentinel values: the query must overwrite both the type and the one-byte buffer, including
      // with empty data.
      DWORD type = 99;
      Bytes data{0xEE};
      ASSERT_EQ(RegQueryValueExA(k.h, c.name, &type, &data), ERROR_SUCCESS) << c.name;
      EXPECT_EQ(type, c.type) << c.name;
      EXPECT_EQ(data, c.data) << c.name;
    }
    // Both outputs may be null, which makes this a pure existence check.
    EXPECT_EQ(RegQueryValueExA(k.h, "Missing", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(RegistryTest, RewritingChangesTypeAndBytes) {
  Key k(HKEY_CURRENT_USER, "Test");
  ASSERT_EQ(setText(k.h, "v", "a long first text"), ERROR_SUCCESS);
  const Bytes four{1, 0, 0, 0};
  // "V" differs from "v" only in case, so this rewrites the same value, replacing a longer REG_SZ
  // with four DWORD bytes.
  ASSERT_EQ(setBytes(k.h, "V", REG_DWORD, four), ERROR_SUCCESS);
  DWORD type = 0;
  Bytes data;
  ASSERT_EQ(RegQueryValueExA(k.h, "v", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, four);
  // The rewrite replaced the value and added no second one.
  EXPECT_EQ(RegListValues(k.h).size(), 1u);
}

TEST_F(RegistryTest, InvalidArgumentsAreRefused) {
  Key k(HKEY_LOCAL_MACHINE, "Args");
  // A null data pointer is refused when a size is given, but it is accepted for zero bytes.
  EXPECT_EQ(RegSetValueExA(k.h, "x", REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(k.h, "x", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // Any address the API did not hand out is rejected as a handle.
  HKEY h = reinterpret_cast<HKEY>(&k);  // not a handle of ours
  EXPECT_EQ(RegSetValueExA(h, "x", REG_BINARY, nullptr, 0), ERROR_INVALID_HANDLE);
  // A null output slot is refused even though the key exists.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Args", nullptr), ERROR_INVALID_PARAMETER);
  HKEY out = reinterpret_cast<HKEY>(&k);
  // A path component may hold at most 255 characters. With 256 the call fails and resets the
  // output to null; with 255 it succeeds.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Args\\" + std::string(256, 'n'), &out), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Args\\" + std::string(255, 'n'), &out), ERROR_SUCCESS);
  RegCloseKey(out);
}

// --- Names -------------------------------------------------------------------------

TEST_F(RegistryTest, KeyNamesCompareWithoutCaseAndKeepTheirSpelling) {
  struct Case {
    const char* created;
    const char* openedAs;
    bool same;
  };
  const Case cases[] = {
      {"Tarrivo", "tARRIVO", true},
      {"ÄÖÜÉ", "äöüé", true},
      {"ŁĄŽ", "łąž", true},
      {"ΑΒΓΆ", "αβγά", true},
      {"ПРИВЕТ Ёж", "привет ёж", true},
      {"ＡＢＣ", "ａｂｃ", true},
      {"用户[163]", "用户[163]", true},
      {"用户[163]", "用戶[163]", false},
      {"Abc", "Abd", false},
      {"a", "a ", false},
      // Not UTF-8 (e.g. GBK bytes): only ASCII letters fold.
      {"AB\xC3\x80\xFF", "ab\xC3\x80\xFF", true},
      {"\xC3\x80\xFF", "\xC3\xA0\xFF", false},
  };
  // Each case starts from a deleted Names key, so subkeys from earlier cases do not count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.created);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Names");
    ASSERT_FALSE(keyExists("Names"));
    Key made(HKEY_LOCAL_MACHINE, std::string("Names\\") + c.created);
    ASSERT_EQ(made.rc, ERROR_SUCCESS);
    // The parent is asked for as NAMES, so case folding applies to every component, not only the
    // last one.
    Key opened(HKEY_LOCAL_MACHINE, std::string("NAMES\\") + c.openedAs, false);
    EXPECT_EQ(opened.rc == ERROR_SUCCESS, c.same);
    if (c.same) {
      // The reported path uses the spelling from creation, not the one used to open.
      EXPECT_EQ(RegKeyPath(opened.h), std::string("HKEY_LOCAL_MACHINE\\Names\\") + c.created);
    }
    // Creating with the other spelling finds the same key instead of adding one.
    Key again(HKEY_LOCAL_MACHINE, std::string("names\\") + c.openedAs);
    Key names(HKEY_LOCAL_MACHINE, "Names", false);
    // When the two spellings fold together, only one child exists. Otherwise the create under the
    // other spelling added a second child.
    EXPECT_EQ(RegListSubKeys(names.h).size(), c.same ? 1u : 2u);
    // The first child listed is the one created first, spelled as it was created.
    EXPECT_EQ(RegListSubKeys(names.h).front(), c.created);
  }
}

TEST_F(RegistryTest, ValueNamesCompareWithoutCaseAndKeepTheirSpelling) {
  Key k(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo");
  ASSERT_EQ(setText(k.h, "DefaultName", "first"), ERROR_SUCCESS);
  // Hits the same value as the line before, changing its data but keeping the spelling
  // DefaultName.
  ASSERT_EQ(setText(k.h, "DEFAULTNAME", "second"), ERROR_SUCCESS);
  ASSERT_EQ(setText(k.h, "Größe", "x"), ERROR_SUCCESS);
  Bytes data;
  ASSERT_EQ(RegQueryValueExA(k.h, "defaultname", nullptr, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, bytesOf("second"));
  EXPECT_EQ(RegQueryValueExA(k.h, "GRÖSSE", nullptr, &data), ERROR_FILE_NOT_FOUND);  // ß has no one-letter upper case
  // Ö and ö fold to each other, while ß stays as it is, so this spelling finds the value.
  EXPECT_EQ(RegQueryValueExA(k.h, "GRÖßE", nullptr, &data), ERROR_SUCCESS);
  // Only two names remain, because DEFAULTNAME updated the existing value in place.
  EXPECT_EQ(valueNames(k.h), (std::vector<std::string>{"DefaultName", "Größe"}));
}

TEST_F(RegistryTest, PathSeparatorsAreToleratedAsWindowsDoes) {
  Key made(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo");
  ASSERT_EQ(setText(made.h, "x", "1"), ERROR_SUCCESS);
  // Leading, doubled and trailing backslashes, and a different case, all reach the same key, and
  // each reports one normalized path.
  for (const char* path :
       {"\\Software\\Velquor\\Tarrivo", "Software\\\\Velquor\\Tarrivo\\", "\\\\software\\velquor\\\\\\tarrivo\\\\"}) {
    Key k(HKEY_LOCAL_MACHINE, path, false);
    EXPECT_EQ(k.rc, ERROR_SUCCESS) << path;
    EXPECT_EQ(RegKeyPath(k.h), "HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo") << path;
  }
  Key software(HKEY_LOCAL_MACHINE, "Software", false);
  // A relative path may also start and end with a separator.
  Key relative(software.h, "\\Velquor\\Tarrivo\\", false);
  EXPECT_EQ(relative.rc, ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(relative.h, "X", nullptr, nullptr), ERROR_SUCCESS);
  // An empty relative path opens the key itself.
  Key self(relative.h, "", false);
  EXPECT_EQ(self.rc, ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(self.h, "x", nullptr, nullptr), ERROR_SUCCESS);
  // None of the tolerant paths created anything: only the child made above exists.
  EXPECT_EQ(RegListSubKeys(software.h), std::vector<std::string>{"Velquor"});
}

// --- Enumeration order ----------------------------------------------------------

TEST_F(RegistryTest, EnumerationFollowsCreationOrder) {
  Key k(HKEY_LOCAL_MACHINE, "Order");
  // Each temporary creates a subkey and closes it at the end of the statement.
  for (const char* sub : {"zeta", "Alpha", "mid"}) Key(k.h, sub);
  for (const char* v : {"c", "A", "b"}) ASSERT_EQ(setText(k.h, v, "1"), ERROR_SUCCESS);

  // Rewrites "c" under another case, so it keeps both its position and its first spelling.
  ASSERT_EQ(setText(k.h, "C", "rewritten"), ERROR_SUCCESS);  // keeps its place
  ASSERT_EQ(RegDeleteValueA(k.h, "a"), ERROR_SUCCESS);
  ASSERT_EQ(setText(k.h, "a", "recreated"), ERROR_SUCCESS);  // goes last, new spelling
  // Deleting and then recreating "zeta" as "Zeta" makes it a new key with a new spelling.
  ASSERT_EQ(RegDeleteKeyA(k.h, "ZETA"), ERROR_SUCCESS);
  Key(k.h, "Zeta");

  std::vector<std::string> keys, values;
  std::string name;
  // The post-increment also runs for the failing call, so after the loop i is one past the first
  // missing index: with three subkeys it ends at 4.
  DWORD i = 0;
  while (RegEnumKeyExA(k.h, i++, &name) == ERROR_SUCCESS) keys.push_back(name);
  // Indexes beyond the end also give ERROR_NO_MORE_ITEMS.
  EXPECT_EQ(RegEnumKeyExA(k.h, i + 5, &name), ERROR_NO_MORE_ITEMS);
  i = 0;
  DWORD type = 0;
  Bytes data;
  while (RegEnumValueA(k.h, i++, &name, &type, &data) == ERROR_SUCCESS) values.push_back(name);
  EXPECT_EQ(RegEnumValueA(k.h, i, &name, &type, &data), ERROR_NO_MORE_ITEMS);

  // Zeta was recreated, so it moves from first place to last.
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "mid", "Zeta"}));
  // Values in order c, b, a: "c" was only rewritten, while "A" was deleted and came back as "a" at
  // the end.
  EXPECT_EQ(values, (std::vector<std::string>{"c", "b", "a"}));
  // The list helpers and enumeration by index agree.
  EXPECT_EQ(RegListSubKeys(k.h), keys);
  EXPECT_EQ(valueNames(k.h), values);
  // Index 0 is still "c", now holding the rewritten text.
  ASSERT_EQ(RegEnumValueA(k.h, 0, &name, &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, bytesOf("rewritten"));
}

// --- Deleting ----------------------------------------------------------------------

TEST_F(RegistryTest, DeleteValue) {
  Key k(HKEY_LOCAL_MACHINE, "Del");
  ASSERT_EQ(setText(k.h, "Keep", "1"), ERROR_SUCCESS);
  ASSERT_EQ(setText(k.h, "Gone", "1"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k.h, "GONE"), ERROR_SUCCESS);
  // Deletion ignores case, so the first call removed the value and the second finds nothing.
  EXPECT_EQ(RegDeleteValueA(k.h, "Gone"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(valueNames(k.h), std::vector<std::string>{"Keep"});
}

TEST_F(RegistryTest, DeleteKeyTakesEverythingBelowAndNothingBeside) {
  // Creates all three levels at once and holds the deepest one.
  Key a(HKEY_LOCAL_MACHINE, "Tree\\A\\B\\C");
  ASSERT_EQ(setText(a.h, "deep", "1"), ERROR_SUCCESS);
  // Siblings whose names start like the deleted key must stay.
  const char* siblings[] = {"Tree\\A B", "Tree\\A]x", "Tree\\A_", "Tree\\AB", "Tree\\B\\A"};
  for (const char* s : siblings) {
    Key k(HKEY_LOCAL_MACHINE, s);
    ASSERT_EQ(setText(k.h, "v", s), ERROR_SUCCESS);
  }
  // A lowercase path still matches, and the whole subtree below A goes with it.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "tree\\a"), ERROR_SUCCESS);
  EXPECT_FALSE(keyExists("Tree\\A"));
  EXPECT_FALSE(keyExists("Tree\\A\\B\\C"));
  // Each sibling must still hold its own path as data, proving the delete matched whole components
  // and not name prefixes.
  for (const char* s : siblings) {
    Key k(HKEY_LOCAL_MACHINE, s, false);
    Bytes data;
    EXPECT_EQ(RegQueryValueExA(k.h, "v", nullptr, &data), ERROR_SUCCESS) << s;
    EXPECT_EQ(data, bytesOf(s));
  }
  // Recreated, it is a new, empty key: the old values do not come back.
  Key again(HKEY_LOCAL_MACHINE, "Tree\\A\\B\\C");
  EXPECT_TRUE(RegListValues(again.h).empty());
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Tree\\Missing"), ERROR_FILE_NOT_FOUND);
  // An empty path under a hive would address the hive itself, which cannot be deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
  Key tree(HKEY_LOCAL_MACHINE, "Tree", false);
  EXPECT_EQ(RegDeleteKeyA(tree.h, ""), ERROR_SUCCESS);  // the key itself
  EXPECT_FALSE(keyExists("Tree"));
}

TEST_F(RegistryTest, HandleOfADeletedKeyAnswersWithoutCrashing) {
  // This handle stays open while the key it names is deleted.
  Key held(HKEY_LOCAL_MACHINE, "Doomed\\Inner");
  ASSERT_EQ(setText(held.h, "v", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Doomed"), ERROR_SUCCESS);
  // The temporary creates a new key under the old path and closes it at once.
  Key(HKEY_LOCAL_MACHINE, "Doomed\\Inner");  // a new key under the same name

  std::string name;
  HKEY sub = nullptr;
  // The held handle stays tied to the deleted key and does not reach the new one, so every
  // operation through it reports ERROR_KEY_DELETED.
  EXPECT_EQ(RegQueryValueExA(held.h, "v", nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(setText(held.h, "v", "2"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValueA(held.h, "v"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyExA(held.h, 0, &name), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValueA(held.h, 0, &name, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExA(held.h, "x", &sub), ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyExA(held.h, "", &sub), ERROR_KEY_DELETED);
  // The list helper gives an empty result instead of an error.
  EXPECT_TRUE(RegListValues(held.h).empty());
  // The stale handle still reports the path it was opened with.
  EXPECT_EQ(RegKeyPath(held.h), "HKEY_LOCAL_MACHINE\\Doomed\\Inner");
  Key fresh(HKEY_LOCAL_MACHINE, "Doomed\\Inner", false);
  // The new key starts empty and did not inherit the old value.
  EXPECT_TRUE(RegListValues(fresh.h).empty());
}

TEST_F(RegistryTest, ClosingHandles) {
  // Closing a predefined hive succeeds and leaves it usable, as the open of HKEY_DYN_DATA below
  // shows.
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_DYN_DATA}) EXPECT_EQ(RegCloseKey(hive), ERROR_SUCCESS);
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Close", &h), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  // A handle that is already closed is no longer valid.
  EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  HKEY missing = reinterpret_cast<HKEY>(&h);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Nowhere", &missing), ERROR_FILE_NOT_FOUND);
  // A failed open resets the output to null.
  EXPECT_EQ(missing, nullptr);
  HKEY hive = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_DYN_DATA, "", &hive), ERROR_SUCCESS);
  // An empty path under a hive returns the hive handle itself.
  EXPECT_EQ(hive, HKEY_DYN_DATA);
}

TEST_F(RegistryTest, HivesAreSeparate) {
  Key lm(HKEY_LOCAL_MACHINE, "Same\\Path");
  ASSERT_EQ(setText(lm.h, "v", "machine"), ERROR_SUCCESS);
  // The same path under the current user's hive does not exist.
  EXPECT_FALSE(Key(HKEY_CURRENT_USER, "Same\\Path", false).rc == ERROR_SUCCESS);
  Key dyn(HKEY_DYN_DATA, "PerfStats\\StatData");
  ASSERT_EQ(setText(dyn.h, "v", "dyn"), ERROR_SUCCESS);
  EXPECT_EQ(RegKeyPath(dyn.h), "HKEY_DYN_DATA\\PerfStats\\StatData");
  // The machine hive lists only this test's key, so the dyn-data key did not land there.
  EXPECT_EQ(RegListSubKeys(HKEY_LOCAL_MACHINE), std::vector<std::string>{"Same"});
}

// --- The store ----------------------------------------------------------------------

TEST_F(RegistryTest, StoreFileIsPrivateEvenWhenItExistedWithWiderMode) {
  const std::string path = env.path("registry.db");
  {
    Key k(HKEY_LOCAL_MACHINE, "Secret");
    ASSERT_EQ(setText(k.h, "Password", "x"), ERROR_SUCCESS);
  }
  // SQLite may keep -wal and -shm files beside the store. Each one that exists must have mode
  // 0600, and missing ones are skipped.
  for (const std::string& p : {path, path + "-wal", path + "-shm"}) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) continue;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
  }
  // Closes the connection so the mode is widened while the store is closed.
  RegResetStore();
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // Reopening must narrow the file back to 0600, even though it already existed with mode 0644.
  Key k(HKEY_LOCAL_MACHINE, "Secret", false);
  ASSERT_EQ(k.rc, ERROR_SUCCESS);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, SwitchingStoresFollowsTheEnvironment) {
  Key first(HKEY_LOCAL_MACHINE, "Which");
  ASSERT_EQ(setText(first.h, "store", "first"), ERROR_SUCCESS);
  const std::string other = env.path("other.db");
  // Makes a second, not yet created store the current one.
  setenv("TARRIVO_REGISTRY", other.c_str(), 1);
  // No reset needed: a changed TARRIVO_REGISTRY opens the other store.
  EXPECT_FALSE(keyExists("Which"));
  // A handle from the first store is not valid while the second store is current.
  EXPECT_EQ(RegQueryValueExA(first.h, "store", nullptr, nullptr), ERROR_INVALID_HANDLE);
  {
    Key second(HKEY_LOCAL_MACHINE, "Which");
    ASSERT_EQ(setText(second.h, "store", "second"), ERROR_SUCCESS);
  }
  // Switches back to the first store without closing any handle.
  setenv("TARRIVO_REGISTRY", env.path("registry.db").c_str(), 1);
  Bytes data;
  ASSERT_EQ(RegQueryValueExA(first.h, "store", nullptr, &data), ERROR_SUCCESS);  // valid again on its own store
  EXPECT_EQ(data, bytesOf("first"));
}

TEST_F(RegistryTest, UnopenableStoreIsReportedNotCrashed) {
  // The directory does not exist, so the store cannot be opened.
  setenv("TARRIVO_REGISTRY", env.path("no-such-dir/registry.db").c_str(), 1);
  HKEY h = nullptr;
  EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "X", &h), ERROR_SUCCESS);
  // The failed create leaves no handle behind.
  EXPECT_EQ(h, nullptr);
  // The stored error text includes the path that failed.
  EXPECT_NE(RegStoreError().find("no-such-dir"), std::string::npos) << RegStoreError();
  std::string text, error;
  // Export and import also fail, and they fill in the error text.
  EXPECT_FALSE(RegExportText("", &text, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(RegImportText("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\X]\n", &error));

  // 8192 bytes of 'x' are not an SQLite database, so opening the store must fail without crashing.
  env.writeFile("garbage.db", std::string(8192, 'x'));
  setenv("TARRIVO_REGISTRY", env.path("garbage.db").c_str(), 1);
  EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "X", &h), ERROR_SUCCESS);
}

// A read transaction: the thread's reads see one picture while another
// thread's write waits for its end; its own writes (a created key) are kept.
TEST_F(RegistryTest, AReadTransactionSeesOnePictureAndKeepsItsOwnWrites) {
  Key k(HKEY_LOCAL_MACHINE, "Tariff");
  ASSERT_EQ(setText(k.h, "rate", "1"), ERROR_SUCCESS);
  std::thread writer;
  std::atomic<bool> written{false};
  {
    RegReadTransaction transaction;
    RegReadTransaction nested;  // joins the one open
    Bytes data;
    ASSERT_EQ(RegQueryValueExA(k.h, "rate", nullptr, &data), ERROR_SUCCESS);
    // The writer opens its own handle on another thread.
    writer = std::thread([&] {
      Key w(HKEY_LOCAL_MACHINE, "Tariff");
      EXPECT_EQ(setText(w.h, "rate", "2"), ERROR_SUCCESS);
      written = true;
    });
    // Gives the writer time to reach its write, so a false flag after the wait shows that it is
    // blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written) << "the writer waits for the transaction";
    // The same read still sees "1" while the write is waiting.
    ASSERT_EQ(RegQueryValueExA(k.h, "rate", nullptr, &data), ERROR_SUCCESS);
    EXPECT_EQ(data, bytesOf("1"));
    EXPECT_EQ(RegQueryValueExA(k.h, "missing", nullptr, &data), ERROR_FILE_NOT_FOUND);
    // A create and a write inside the read transaction succeed, and they are kept when the
    // transaction ends.
    Key created(HKEY_LOCAL_MACHINE, "Tariff\\Created");
    EXPECT_EQ(created.rc, ERROR_SUCCESS);
    EXPECT_EQ(setText(created.h, "v", "x"), ERROR_SUCCESS);
  }
  // Leaving the block ended both the nested and the outer transaction, which lets the writer
  // finish.
  writer.join();
  EXPECT_TRUE(written);
  Bytes data;
  ASSERT_EQ(RegQueryValueExA(k.h, "rate", nullptr, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, bytesOf("2"));
  EXPECT_TRUE(keyExists("Tariff\\Created"));
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Tariff"), ERROR_SUCCESS);
  // Deleting Tariff takes the whole subtree, so the handle on it now reports ERROR_KEY_DELETED.
  EXPECT_EQ(RegQueryValueExA(k.h, "rate", nullptr, &data), ERROR_KEY_DELETED);
}

TEST_F(RegistryTest, ThreadsShareTheProcessConnection) {
  // Four threads write 150 values each into their own key, 600 values in all.
  constexpr int kThreads = 4, kValues = 150;
  std::vector<std::thread> threads;
  // Each thread counts only in its own slot, so no two threads write to the same int.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kValues; ++i) {
        // The key is reopened on every pass, so creating an existing key runs from several threads
        // at once.
        Key k(HKEY_LOCAL_MACHINE, "Threads\\T" + std::to_string(t));
        const std::string name = "v" + std::to_string(i);
        if (k.rc != ERROR_SUCCESS || setText(k.h, name, name) != ERROR_SUCCESS) ++failures[t];
        Bytes data;
        if (RegQueryValueExA(k.h, name, nullptr, &data) != ERROR_SUCCESS || data != bytesOf(name)) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0);
    Key k(HKEY_LOCAL_MACHINE, "Threads\\T" + std::to_string(t), false);
    // Each key ends with exactly 150 values, so no write was lost.
    EXPECT_EQ(RegListValues(k.h).size(), std::size_t{kValues});
  }
}

// RegParseKeyName splits a full key name into a hive handle and the path below it.
TEST(RegistryKeyNames, ParseFullNames) {
  struct Case {
    const char* full;
    HKEY hive;
    const char* sub;
  };
  // Hive names match in any case, short forms are accepted, a leading backslash is dropped, and a
  // bare hive gives an empty subpath.
  const Case good[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\Velquor", HKEY_LOCAL_MACHINE, "Software\\Velquor"},
      {"hkey_current_user\\x", HKEY_CURRENT_USER, "x"},
      {"HKLM\\Software", HKEY_LOCAL_MACHINE, "Software"},
      {"HKCU", HKEY_CURRENT_USER, ""},
      {"HKEY_DYN_DATA\\PerfStats\\StatData", HKEY_DYN_DATA, "PerfStats\\StatData"},
      {"\\HKDD\\a", HKEY_DYN_DATA, "a"},
  };
  for (const auto& c : good) {
    HKEY hive = nullptr;
    std::string sub;
    ASSERT_TRUE(RegParseKeyName(c.full, &hive, &sub)) << c.full;
    EXPECT_EQ(hive, c.hive) << c.full;
    EXPECT_EQ(sub, c.sub) << c.full;
  }
  // Refused inputs: an empty name, a hive the API does not know, a path with no hive, and a short
  // form followed by more letters. A failing parse accepts null outputs.
  for (const char* bad : {"", "HKEY_CLASSES_ROOT\\x", "Software\\Velquor", "HKLMX\\a"}) {
    EXPECT_FALSE(RegParseKeyName(bad, nullptr, nullptr)) << bad;
  }
}

// --- REGEDIT4 ------------------------------------------------------------------------

TEST_F(RegistryTest, ExportThenImportGivesBackEveryValueInOrder) {
  {
    Key k(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo");
    for (const auto& c : valueCases()) ASSERT_EQ(setBytes(k.h, c.name, c.type, c.data), ERROR_SUCCESS);
    // 300 bytes of binary data, long enough to force wrapped export lines.
    ASSERT_EQ(setBytes(k.h, "Long", REG_BINARY, longBinary()), ERROR_SUCCESS);
    // The same 300 bytes under another type number check long data that is not binary.
    ASSERT_EQ(setBytes(k.h, "Long text", 7, longBinary()), ERROR_SUCCESS);
    // The names include brackets and non-ASCII text. Two paths share a parent that is created on
    // the way.
    for (const char* sub : {"用户[163]", "Empty", "user[96163]\\Internet", "user[96163]\\Month"}) {
      Key s(k.h, sub);
      ASSERT_EQ(setText(s.h, "Name", sub), ERROR_SUCCESS);
    }
    // The temporary creates a key with no values below Empty.
    Key(k.h, "Empty\\Deeper");
  }
  std::string text, error;
  ASSERT_TRUE(RegExportText("HKEY_LOCAL_MACHINE\\Software\\Velquor", &text, &error)) << error;
  // The text must start with the header, a blank line and the section for the requested key.
  EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor]\n", 0), 0u) << text;
  // The expected forms: REG_SZ as quoted text, a DWORD as eight hex digits (bytes 0A 00 00 00 give
  // 0000000a), binary as hex:, text with a trailing NUL as hex(1) so the NUL survives, other types
  // as hex(number), the default value as @, and quotes and backslashes escaped.
  for (const auto& line : {"\"Text\"=\"hello\"\n", "\"Chinese\"=\"上网费用 3.00元\"\n", "\"Dword\"=dword:0000000a\n",
                           "\"Bool true\"=hex:ff,ff,ff,ff\n", "\"Terminated text\"=hex(1):61,62,00\n",
                           "\"Odd type\"=hex(12345):09,08,07\n", "@=\"the default value\"\n",
                           "\"Quotes \\\"and\\\" \\\\slashes\\\\\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
  }
  // Every line, including the wrapped hex of the 300-byte values, must fit in 80 characters.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
  }

  // Import into a second store and compare key by key.
  setenv("TARRIVO_REGISTRY", env.path("copy.db").c_str(), 1);
  ASSERT_TRUE(RegImportText(text, &error)) << error;
  std::string again;
  // The short hive name and a different case must give the same text.
  ASSERT_TRUE(RegExportText("HKLM\\software\\velquor", &again, &error)) << error;
  EXPECT_EQ(again, text);

  // The loop switches TARRIVO_REGISTRY before each call, so each handle is used only while its own
  // store is current.
  for (const char* path : {"Software\\Velquor\\Tarrivo", "Software\\Velquor\\Tarrivo\\user[96163]\\Month"}) {
    setenv("TARRIVO_REGISTRY", env.path("copy.db").c_str(), 1);
    Key copy(HKEY_LOCAL_MACHINE, path, false);
    setenv("TARRIVO_REGISTRY", env.path("registry.db").c_str(), 1);
    Key original(HKEY_LOCAL_MACHINE, path, false);
    // Both handles stay usable: each belongs to its own store.
    ASSERT_EQ(copy.rc, ERROR_SUCCESS);
    const auto want = RegListValues(original.h);
    setenv("TARRIVO_REGISTRY", env.path("copy.db").c_str(), 1);
    const auto got = RegListValues(copy.h);
    ASSERT_EQ(got.size(), want.size()) << path;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, want[i].name);
      EXPECT_EQ(got[i].type, want[i].type) << want[i].name;
      EXPECT_EQ(got[i].data, want[i].data) << want[i].name;
    }
    setenv("TARRIVO_REGISTRY", env.path("registry.db").c_str(), 1);
  }
  setenv("TARRIVO_REGISTRY", env.path("copy.db").c_str(), 1);
  Key copyRoot(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo", false);
  // Subkeys keep creation order, and user[96163] appears once even though two paths went through
  // it.
  EXPECT_EQ(RegListSubKeys(copyRoot.h), (std::vector<std::string>{"用户[163]", "Empty", "user[96163]"}));
  EXPECT_TRUE(keyExists("Software\\Velquor\\Tarrivo\\Empty\\Deeper"));
}

TEST_F(RegistryTest, ExportOfEverythingAndOfMissingKeys) {
  Key a(HKEY_CURRENT_USER, "Only\\Here");
  ASSERT_EQ(setText(a.h, "x", "1"), ERROR_SUCCESS);
  std::string text, error;
  ASSERT_TRUE(RegExportText("", &text, &error)) << error;
  // Every hive gets a section even when it is empty, in the order machine, current user, dyn data,
  // users. The intermediate key Only gets an empty section of its own.
  EXPECT_EQ(text,
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE]\n\n[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\Only]\n\n"
            "[HKEY_CURRENT_USER\\Only\\Here]\n\"x\"=\"1\"\n\n[HKEY_DYN_DATA]\n\n[HKEY_USERS]\n\n");
  EXPECT_FALSE(RegExportText("HKEY_CURRENT_USER\\Nothing", &text, &error));
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
  // A missing key in the users' hive fails just like one in any other hive.
  EXPECT_FALSE(RegExportText("HKEY_USERS\\x", &text, &error));
  EXPECT_FALSE(RegExportText("HKEY_CLASSES_ROOT\\x", &text, &error));
}

// The users' hive holds keys of its own: nothing leaks into or out of the
// other hives, and export and import name it.
TEST_F(RegistryTest, UsersHiveKeepsItsOwnKeys) {
  Key desk(HKEY_USERS, ".DEFAULT\\Control Panel\\Desktop");
  ASSERT_EQ(setText(desk.h, "AutoEndTasks", "1"), ERROR_SUCCESS);
  EXPECT_EQ(RegKeyPath(desk.h), "HKEY_USERS\\.DEFAULT\\Control Panel\\Desktop");
  // The users' hive key does not appear under the machine hive.
  EXPECT_FALSE(keyExists(".DEFAULT"));
  EXPECT_EQ(RegListSubKeys(HKEY_USERS), (std::vector<std::string>{".DEFAULT"}));
  EXPECT_TRUE(RegListSubKeys(HKEY_DYN_DATA).empty());
  std::string text, error;
  ASSERT_TRUE(RegExportText("HKU\\.DEFAULT", &text, &error)) << error;
  EXPECT_EQ(text,
            "REGEDIT4\n\n[HKEY_USERS\\.DEFAULT]\n\n[HKEY_USERS\\.DEFAULT\\Control Panel]\n\n"
            "[HKEY_USERS\\.DEFAULT\\Control Panel\\Desktop]\n\"AutoEndTasks\"=\"1\"\n\n");
  // The [-...] line removes .DEFAULT and its subtree before S-1 is created.
  ASSERT_TRUE(RegImportText("REGEDIT4\n\n[-HKEY_USERS\\.DEFAULT]\n[HKEY_USERS\\S-1]\n\"v\"=dword:00000002\n", &error))
      << error;
  EXPECT_EQ(RegListSubKeys(HKEY_USERS), (std::vector<std::string>{"S-1"}));
}

// A store written before the users' hive existed gets it on the next open,
// and its own keys stay as they were.
TEST_F(RegistryTest, AnOlderStoreGainsTheUsersHive) {
  {
    Key a(HKEY_LOCAL_MACHINE, "Older\\Key");
    ASSERT_EQ(setText(a.h, "v", "kept"), ERROR_SUCCESS);
  }
  // Closes the connection so the file can be edited directly with SQLite.
  RegResetStore();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(env.path("registry.db").c_str(), &db), SQLITE_OK);
  // Removes one hive's rows and lowers user_version, so the file looks like an older store.
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM keys WHERE hive=4; PRAGMA user_version=1;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // The users' hive must work again on the next open.
  Key desk(HKEY_USERS, ".DEFAULT\\Control Panel");
  ASSERT_NE(desk.h, nullptr);
  EXPECT_EQ(RegListSubKeys(HKEY_USERS), (std::vector<std::string>{".DEFAULT"}));
  std::string text, error;
  ASSERT_TRUE(RegExportText("HKLM\\Older", &text, &error)) << error;
  // The machine keys are unchanged by that upgrade.
  EXPECT_EQ(text, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Older]\n\n[HKEY_LOCAL_MACHINE\\Older\\Key]\n\"v\"=\"kept\"\n\n");
}

TEST_F(RegistryTest, ImportUnderstandsTheRegedit4Forms) {
  Key pre(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\Old\\Sub");
  ASSERT_EQ(setText(pre.h, "x", "old"), ERROR_SUCCESS);
  Key keep(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo");
  ASSERT_EQ(setText(keep.h, "Drop", "x"), ERROR_SUCCESS);
  ASSERT_EQ(setText(keep.h, "First", "old"), ERROR_SUCCESS);

  // One text uses CRLF line ends, a comment line, a key deletion, a section name in another case,
  // "=-" to delete a value, @ for the default, spaces around '=', an uppercase DWORD, a short
  // dword, hex continued with backslashes, empty hex, and a hex type given in letters.
  const std::string text =
      "\xEF\xBB\xBFREGEDIT4\r\n"
      "\r\n"
      "; a comment\r\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Old]\r\n"
      "\r\n"
      "[hkey_local_machine\\SOFTWARE\\Velquor\\Tarrivo]\r\n"
      "\"First\"=\"new\"\r\n"
      "\"drop\"=-\r\n"
      "@=\"default\"\r\n"
      "\"Num\" = DWORD:FFFFFFFE\r\n"
      "\"Small\"=dword:a\r\n"
      "\"Bin\"=hex:01,02,\\\r\n"
      "  03,04,\\\r\n"
      "    05\r\n"
      "\"Expand\"=hex(2):25,00\r\n"
      "\"Nothing\"=hex:\r\n"
      "\"Wide\"=hex(b):1,2,3,4,5,6,7,8\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Empty\\Key]\r\n";
  std::string error;
  ASSERT_TRUE(RegImportText(text, &error)) << error;

  EXPECT_FALSE(keyExists("Software\\Velquor\\Tarrivo\\Old"));
  EXPECT_EQ(RegKeyPath(keep.h), "HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo");  // spelling of creation kept
  // First keeps the place it had after Drop is deleted, and new values follow in file order.
  // dword:a is padded to four little-endian bytes 0A 00 00 00, and FFFFFFFE becomes FE FF FF FF.
  const std::vector<RegValue> want = {
      {"First", REG_SZ, bytesOf("new")},
      {"", REG_SZ, bytesOf("default")},
      {"Num", REG_DWORD, Bytes{0xFE, 0xFF, 0xFF, 0xFF}},
      {"Small", REG_DWORD, Bytes{0x0A, 0, 0, 0}},
      {"Bin", REG_BINARY, Bytes{1, 2, 3, 4, 5}},
      {"Expand", REG_EXPAND_SZ, Bytes{0x25, 0}},
      {"Nothing", REG_BINARY, {}},
      {"Wide", REG_QWORD, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
  };
  const auto got = RegListValues(keep.h);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_EQ(got[i].type, want[i].type) << want[i].name;
    EXPECT_EQ(got[i].data, want[i].data) << want[i].name;
  }
  // A section with no values still creates its key.
  Key empty(HKEY_CURRENT_USER, "Empty\\Key", false);
  EXPECT_EQ(empty.rc, ERROR_SUCCESS);
}

TEST_F(RegistryTest, KeysNestAsDeepAsWindowsAllows) {
  // 512 levels below the hive: made, read and carried through a text.
  std::string error;
  // Imports a value 512 levels below the hive, the deepest level allowed.
  ASSERT_TRUE(RegImportText("REGEDIT4\n\n[HKEY_LOCAL_MACHINE" + deepPath(512) + "]\n\"v\"=\"deep\"\n", &error))
      << error;
  Key deepest(HKEY_LOCAL_MACHINE, deepPath(512), false);
  ASSERT_EQ(deepest.rc, ERROR_SUCCESS);
  std::vector<std::uint8_t> data;
  EXPECT_EQ(RegQueryValueExA(deepest.h, "v", nullptr, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, bytesOf("deep"));
  std::string text;
  ASSERT_TRUE(RegExportText("HKEY_LOCAL_MACHINE\\k", &text, &error)) << error;
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE" + deepPath(512) + "]\n\"v\"=\"deep\"\n"), std::string::npos);
  // Deletes the whole tree and rebuilds it from the exported text, which must export unchanged.
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "k"), ERROR_SUCCESS);
  ASSERT_TRUE(RegImportText(text, &error)) << error;
  std::string again;
  ASSERT_TRUE(RegExportText("HKEY_LOCAL_MACHINE\\k", &again, &error)) << error;
  EXPECT_EQ(again, text);

  // One level more is refused, however it is asked for, and nothing is made.
  HKEY h = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, deepPath(513), &h), ERROR_INVALID_PARAMETER);
  // deepest is already 512 levels down, so one more level would make 513.
  EXPECT_EQ(RegCreateKeyExA(deepest.h, "more", &h), ERROR_INVALID_PARAMETER);
  Key half(HKEY_LOCAL_MACHINE, deepPath(300), false);
  // 300 + 213 = 513 levels, which is refused.
  EXPECT_EQ(RegCreateKeyExA(half.h, deepPath(213), &h), ERROR_INVALID_PARAMETER);
  // 300 + 211 + 1 = 512 levels, which is allowed.
  EXPECT_EQ(RegCreateKeyExA(half.h, deepPath(211) + "\\last", &h), ERROR_SUCCESS);
  RegCloseKey(h);
  // The refused creates made nothing below the deepest key.
  EXPECT_TRUE(RegListSubKeys(deepest.h).empty());

  // A path of 200 000 levels is refused as soon as it is read, without
  // building anything first.
  const std::string huge = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE" + deepPath(200000) + "]\n";
  EXPECT_FALSE(RegImportText(huge, &error));
  EXPECT_NE(error.find("line 3: key nested deeper than 512 levels"), std::string::npos) << error;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, deepPath(200000), &h), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, deepPath(200000), &h), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(RegExportText("HKEY_LOCAL_MACHINE" + deepPath(200000), &text, &error));
}

TEST_F(RegistryTest, ReplacingAllValuesOfAKey) {
  Key k(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\List");
  ASSERT_EQ(setText(k.h, "Row0", "old 0"), ERROR_SUCCESS);
  ASSERT_EQ(setText(k.h, "Row1", "old 1"), ERROR_SUCCESS);
  ASSERT_EQ(setText(k.h, "Stale", "gone afterwards"), ERROR_SUCCESS);
  Key sub(k.h, "Kept");

  // ROW1 matches Row1, so the merged value keeps the first position and spelling but takes the
  // last data.
  const std::vector<RegValue> rows = {
      {"Row1", REG_SZ, bytesOf("new 1")},
      {"Row0", REG_DWORD, Bytes{7, 0, 0, 0}},
      {"", REG_SZ, bytesOf("default")},
      {"ROW1", REG_BINARY, Bytes{1, 2}},  // same name again: first place, last data
  };
  ASSERT_EQ(RegReplaceValues(k.h, rows), ERROR_SUCCESS);
  const auto got = RegListValues(k.h);
  // Stale is gone and ROW1 merged into Row1, which leaves three values.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].name, "Row1");
  EXPECT_EQ(got[0].type, REG_BINARY);
  EXPECT_EQ(got[0].data, (Bytes{1, 2}));
  EXPECT_EQ(got[1].name, "Row0");
  EXPECT_EQ(got[1].data, (Bytes{7, 0, 0, 0}));
  EXPECT_EQ(got[2].name, "");
  // Replacing values leaves subkeys alone.
  EXPECT_EQ(RegListSubKeys(k.h), std::vector<std::string>{"Kept"});

  // A bad row changes nothing; an empty list empties the key.
  EXPECT_EQ(RegReplaceValues(k.h, {{"ok", REG_SZ, {}}, {std::string(16384, 'n'), REG_SZ, {}}}),
            ERROR_INVALID_PARAMETER);
  // The 16384-character name fails the whole call, so the earlier ok row was not written and the
  // three values remain.
  EXPECT_EQ(RegListValues(k.h).size(), 3u);
  // An empty list deletes every value.
  ASSERT_EQ(RegReplaceValues(k.h, {}), ERROR_SUCCESS);
  EXPECT_TRUE(RegListValues(k.h).empty());

  ASSERT_EQ(RegDeleteKeyA(k.h, ""), ERROR_SUCCESS);
  // Replacing values through a handle to a deleted key is refused.
  EXPECT_EQ(RegReplaceValues(k.h, rows), ERROR_KEY_DELETED);
}

TEST_F(RegistryTest, FailedChangesAreLoggedWithoutTheirData) {
  Key k(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\Gone");
  ASSERT_EQ(RegDeleteKeyA(k.h, ""), ERROR_SUCCESS);
  EXPECT_EQ(setText(k.h, "Password", "s3cret-Pw"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegReplaceValues(k.h, {{"Row", REG_SZ, bytesOf("s3cret-Row")}}), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValueA(k.h, "Password"), ERROR_KEY_DELETED);
  HKEY h = nullptr;
  // A component of 300 characters is over the 255 limit.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\" + std::string(300, 'x'), &h), ERROR_INVALID_PARAMETER);
  // Expected outcomes are no failures.
  Key present(HKEY_LOCAL_MACHINE, "Software\\Velquor");
  EXPECT_EQ(RegDeleteValueA(present.h, "Never"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(present.h, "Never"), ERROR_FILE_NOT_FOUND);

  const std::string log = env.readFile("tarrivo.log");
  // Each log line names the operation, the value, the key's full path and the cause.
  for (const char* line :
       {"registry: cannot write value 'Password' in HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Gone: the key "
        "was deleted\n",
        "registry: cannot replace the values of HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Gone: the key was "
        "deleted\n",
        "registry: cannot delete value 'Password' in HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Gone: the key "
        "was deleted\n",
        "registry: cannot create key HKEY_LOCAL_MACHINE\\Software\\xxx"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
  }
  // The data that was to be written never reaches the log.
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  // Expected outcomes such as not-found are not logged at all.
  EXPECT_EQ(log.find("Never"), std::string::npos) << log;
}

TEST_F(RegistryTest, MalformedFilesAreRefusedWithTheirLineAndWriteNothing) {
  Key existing(HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo");
  ASSERT_EQ(setText(existing.h, "Keep", "old"), ERROR_SUCCESS);
  // Every file first makes valid changes; the bad line must undo them all.
  const std::string valid =
      "REGEDIT4\n\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\New]\n"
      "\"Keep\"=\"new\"\n";  // lines 1-5
  struct Case {
    std::string text;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"", 1, "missing REGEDIT4 header"},
      {"REGEDIT5\n\n[HKEY_LOCAL_MACHINE\\A]\n", 1, "missing REGEDIT4 header"},
      {"Windows Registry Editor Version 5.00\n", 1, "only REGEDIT4"},
      {"\n\nREGEDIT4\n\n\"x\"=\"1\"\n", 5, "before the first key section"},
      {valid + "[HKEY_LOCAL_MACHINE\\A\n", 6, "without closing ']'"},
      {valid + "[HKEY_CLASSES_ROOT\\A]\n", 6, "unknown hive 'HKEY_CLASSES_ROOT'"},
      {valid + "[]\n", 6, "without a key name"},
      {valid + "[-HKEY_LOCAL_MACHINE]\n", 6, "a hive cannot be deleted"},
      {valid + "[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n", 6, "longer than 255"},
      {valid + "[HKEY_LOCAL_MACHINE" + deepPath(513) + "]\n", 6, "deeper than 512 levels"},
      {valid + "[HKEY_LOCAL_MACHINE\\A\rB]\n", 6, "key name with a line break"},
      {valid + "[HKEY_LOCAL_MACHINE\\A\r]\n", 6, "key name with a line break"},
      {valid + "\"x\ry\"=\"1\"\n", 6, "value name with a line break"},
      {valid + "\"x\"=\"1\n", 6, "without closing quote"},
      {valid + "\"x=\"1\"\n", 6, "expected '='"},
      {valid + "\"x\"\"1\"\n", 6, "expected '='"},
      {valid + "\"x\"=\"a\\tb\"\n", 6, "unknown escape"},
      {valid + "\"x\"=\"1\" junk\n", 6, "after the quoted text"},
      {valid + "\"x\"=dword:123456789\n", 6, "dword"},
      {valid + "\"x\"=dword:\n", 6, "dword"},
      {valid + "\"x\"=dword:12g4\n", 6, "dword"},
      {valid + "\"x\"=hex:01,zz\n", 6, "bad hex byte 'zz'"},
      {valid + "\"x\"=hex:01,,02\n", 6, "empty byte"},
      {valid + "\"x\"=hex:123\n", 6, "bad hex byte '123'"},
      {valid + "\"x\"=hex:01,\\\n  02,\\\n  0x\n", 8, "bad hex byte '0x'"},
      {valid + "\"x\"=hex:01,\\\n", 6, "no line continues it"},
      {valid + "\"x\"=hex(zz):01\n", 6, "type number"},
      {valid + "\"x\"=hex(1:01\n", 6, "type number"},
      {valid + "\"x\"=hex;01\n", 6, "expected ':'"},
      {valid + "\"x\"=qword:01\n", 6, "unknown value data 'qword'"},
      {valid + "\"x\"=\n", 6, "without data"},
      {valid + "x=1\n", 6, "neither a key section nor a value"},
      {valid + "[-HKEY_LOCAL_MACHINE\\Gone]\n\"x\"=\"1\"\n", 7, "under a deleted key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(RegImportText(c.text, &error));
    // Each error must begin with "line N: " for the case's line.
    const std::string prefix = "line " + std::to_string(c.line) + ": ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The valid lines were undone: New is absent and Keep is still "old", so the section that
    // deleted the key was rolled back too.
    EXPECT_FALSE(keyExists("Software\\Velquor\\New"));
    Bytes data;
    EXPECT_EQ(RegQueryValueExA(existing.h, "Keep", nullptr, &data), ERROR_SUCCESS);
    EXPECT_EQ(data, bytesOf("old"));
    std::string text;
    // The store stays readable after every refused import.
    EXPECT_TRUE(RegExportText("", &text, &error)) << error;
  }
  std::string error;
  // The valid part alone deletes the key, so the held handle now reports ERROR_KEY_DELETED.
  EXPECT_TRUE(RegImportText(valid, &error)) << error;  // the valid part alone is fine
  EXPECT_EQ(RegQueryValueExA(existing.h, "Keep", nullptr, nullptr), ERROR_KEY_DELETED);
}

}  // namespace
}  // namespace tarrivo::platform
