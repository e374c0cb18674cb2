#pragma once
// Emulated Windows registry persisted in SQLite.
//
// Keys compare without case and keep the spelling they were created with.
// Values keep their type and raw bytes and enumerate in the order they were
// first created. Every call is one short transaction, so several processes
// can share one store. The store is the file named by TARRIVO_REGISTRY, else
// <program dir>/registry.db, created with mode 0600.
//
// Name comparison: ASCII letters and the letters of Latin-1, Latin
// Extended-A, basic Greek, basic Cyrillic and full-width Latin fold to lower
// case; every other character (CJK among them) compares exactly, and a name
// that is not valid UTF-8 folds only its ASCII letters. The folding is fixed
// here, not taken from the locale, so every process agrees on it.
//
// Threads may share handles; every call is serialised inside the process.
// A process that forks gets its own connection to the store in the child.
// TARRIVO_REGISTRY_SYNC=off makes the store skip flushing to disk (for test
// runs that make and drop a store per test; never for real use).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::platform {

using LONG = std::int32_t;
using DWORD = std::uint32_t;

// Result codes (the Win32 values, so callers compare them as Win32 callers do).
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;  // the store's folder does not exist
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;     // the store is damaged or of a newer format
inline constexpr LONG ERROR_CANTREAD = 1012;  // the store could not be read (busy too long)
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;  // the open key was deleted meanwhile

// Value types. Any other type number is kept as raw bytes too.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// An open key. Handles are plain pointers as in the Win32 API; every handle
// obtained from RegOpenKeyExA/RegCreateKeyExA is released with RegCloseKey.
// The predefined hives are never freed (closing them is a no-op).
struct RegKeyObject;
using HKEY = RegKeyObject*;

// The predefined hives are fixed handle values, as on Windows: integers made
// pointers, which the store recognises before it would use one as a key.
// NOLINTBEGIN(performance-no-int-to-ptr): the values are what the API defines
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline const HKEY HKEY_DYN_DATA = reinterpret_cast<HKEY>(std::uintptr_t{0x80000006});
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});
// NOLINTEND(performance-no-int-to-ptr)

// Opens (or creates, with every missing level) `subKey` below `parent`.
// Sub-key paths use "\" as separator; leading, trailing and doubled
// separators are ignored. An empty path opens `parent` again. A key name is
// at most 255 bytes and keys nest at most 512 levels below their hive, as on
// Windows (ERROR_INVALID_PARAMETER otherwise). Calls on a handle whose key was
// deleted meanwhile answer ERROR_KEY_DELETED.
//
// A change that fails (creating a key, writing, replacing or deleting) is
// also written to the log (platform/log.h) with the key and value names;
// value data never is.
LONG RegOpenKeyExA(HKEY parent, std::string_view subKey, HKEY* result);
LONG RegCreateKeyExA(HKEY parent, std::string_view subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// Reads a value. `type` and `data` may be null. An empty name is the key's
// default value.
LONG RegQueryValueExA(HKEY key, std::string_view name, DWORD* type, std::vector<std::uint8_t>* data);
LONG RegSetValueExA(HKEY key, std::string_view name, DWORD type, const void* data, std::size_t size);
LONG RegDeleteValueA(HKEY key, std::string_view name);
// Deletes the key below `parent` together with all its sub-keys and values
// (an empty path deletes `parent` itself; a hive cannot be deleted:
// ERROR_ACCESS_DENIED).
LONG RegDeleteKeyA(HKEY parent, std::string_view subKey);

// Enumeration by index: sub-keys in creation order, values in the order they
// were first created (rewriting a value keeps its place).
LONG RegEnumKeyExA(HKEY key, DWORD index, std::string* name);
LONG RegEnumValueA(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<std::uint8_t>* data);

struct RegValue {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
};
// Whole-key listings in the same orders as the enumerations. Each listing is
// one consistent picture of the key, also while another program changes it.
std::vector<std::string> RegListSubKeys(HKEY key);
std::vector<RegValue> RegListValues(HKEY key);

// Replaces every value of `key` by `values`, which then enumerate in this
// order, in one transaction: another program sees the old list or the new
// one, never an empty or partial list, and a crash keeps the old one. Sub-keys
// are left alone. A name given twice keeps its first place and its last data,
// as two writes would. ERROR_INVALID_PARAMETER, with nothing changed, when a
// name is longer than 16383 bytes.
LONG RegReplaceValues(HKEY key, const std::vector<RegValue>& values);

// The full name of an open key, e.g. "HKEY_LOCAL_MACHINE\Software\Velquor".
std::string RegKeyPath(HKEY key);

// REGEDIT4 text. Import applies the whole file in one transaction or nothing:
// on a malformed file it returns false and fills `error` with
// "line N: reason". Text is UTF-8 (already converted by the caller).
// Understood: "[KEY]" (created even without values), "[-KEY]" (deleted with
// its sub-keys), "name"="text" and @="text" (escapes \\ and \"),
// dword:XXXXXXXX, hex:bytes (REG_BINARY), hex(N):bytes (type N, N in hex),
// "name"=- (deleted), ";" comment lines, hex lines continued with "\".
// Names that export could not write back (a carriage return in a key or
// value name) and keys deeper than 512 levels are refused.
//
// Export writes keys depth first, sub-keys and values in enumeration order,
// so an import of the text rebuilds the same orders. A REG_SZ is written as
// a quoted text only when its bytes are UTF-8 without NUL and line breaks,
// else as hex(1): so that every byte survives; a REG_DWORD that is not 4
// bytes long is written as hex(4):.
bool RegImportText(std::string_view text, std::string* error);
// Exports `keyPath` (a full name starting with a hive name) with all its
// sub-keys; an empty path exports every hive.
bool RegExportText(std::string_view keyPath, std::string* out, std::string* error);
// The same, with the data of each value for which `masked(full key name,
// value name)` answers true written as the text "***".
bool RegExportText(std::string_view keyPath, std::string* out, std::string* error,
                   const std::function<bool(std::string_view, std::string_view)>& masked);

// Where the store stands: two equal stamps mean that nothing was written to
// it in between, by this process or another, so what a reader took from it
// still holds. (A stamp taken while the store cannot be opened equals no
// stamp of an open store.)
struct RegStamp {
  std::uint64_t store = 0;        // which store
  std::uint64_t generation = 0;   // this process's connection to it
  std::uint64_t localWrites = 0;  // write transactions of this process on it
  std::uint64_t dataVersion = 0;  // SQLite's count of other connections' commits
  bool operator==(const RegStamp&) const = default;
};
RegStamp RegChangeStamp();

// Makes the calls of this thread, while it lives, one read transaction: they
// see one consistent picture of the store and the store is not searched
// for and locked again for each of them, so a loader reads a whole key or
// tariff at the cost of one access. Other threads of the process wait for
// its end; keep it short. Writes inside it are part of it (committed at its
// end) and fail when another program wrote since it began. Nests.
class RegReadTransaction {
 public:
  RegReadTransaction();
  ~RegReadTransaction();
  RegReadTransaction(const RegReadTransaction&) = delete;
  RegReadTransaction& operator=(const RegReadTransaction&) = delete;

 private:
  bool owner_ = false;
  bool began_ = false;
  std::uint64_t writesAtBegin_ = 0;
};

// Makes the calls of this thread, while it lives, one write transaction
// that is kept only when commit() is called: a change of many keys (a
// settings import) is seen by other programs whole or not at all, and a
// program killed half way leaves the store as it was. Other programs wait
// to write until it ends (readers see the old state); other threads of the
// process wait for its end. A failed write inside it makes the caller not
// commit, which rolls back every write of it.
class RegWriteTransaction {
 public:
  RegWriteTransaction();
  ~RegWriteTransaction();  // rolls back unless committed
  RegWriteTransaction(const RegWriteTransaction&) = delete;
  RegWriteTransaction& operator=(const RegWriteTransaction&) = delete;
  // False when the transaction could not be begun.
  bool began() const { return began_; }
  // False (and nothing kept) when it could not be committed.
  bool commit();

 private:
  bool owner_ = false;
  bool began_ = false;
  bool done_ = false;
};

// Drops the process's connection to the store so that the next call opens
// the store named by the environment again (tests switch stores this way).
// Handles stay valid when the next store is the same file.
void RegResetStore();

// Splits a full key name ("HKEY_LOCAL_MACHINE\Software\Velquor"; hive names
// compare without case, the abbreviations HKLM, HKCU, HKDD and HKU are accepted)
// into its hive and the path below it. False when no known hive starts it.
bool RegParseKeyName(std::string_view fullName, HKEY* hive, std::string* subKey);

// Why the store could not be opened the last time it failed ("" when it
// opened), e.g. "cannot open /x/registry.db: Permission denied".
std::string RegStoreError();
// A short English text for a result code of these functions.
std::string RegErrorText(LONG code);

}  // namespace tarrivo::platform
