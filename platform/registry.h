#pragma once
// Emulated Windows registry persisted in SQLite.
//
// Keys compare without case and keep the spelling they were created with.
// Values keep their type and raw bytes and enumerate in the order they were
// first created. Every call is one short transaction, so several processes
// can share one store. The store is the file named by TARRIVO_REGISTRY, else
// <program dir>/registry.db, created with mode 0600.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::platform {

using LONG = std::int32_t;
using DWORD = std::uint32_t;

// Result codes (the Win32 values, so callers can compare them as the design does).
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_CANTWRITE = 1013;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// An open key. Handles are plain pointers as in the Win32 API; every handle
// obtained from RegOpenKeyExA/RegCreateKeyExA is released with RegCloseKey.
// The three predefined hives are never freed (closing them is a no-op).
struct RegKeyObject;
using HKEY = RegKeyObject*;

// The predefined hives are fixed handle values, as on Windows.
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline const HKEY HKEY_DYN_DATA = reinterpret_cast<HKEY>(std::uintptr_t{0x80000006});

// Opens (or creates, with every missing level) `subKey` below `parent`.
// Sub-key paths use "\" as separator; an empty path opens `parent` again.
LONG RegOpenKeyExA(HKEY parent, std::string_view subKey, HKEY* result);
LONG RegCreateKeyExA(HKEY parent, std::string_view subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// Reads a value. `type` and `data` may be null. An empty name is the key's
// default value.
LONG RegQueryValueExA(HKEY key, std::string_view name, DWORD* type, std::vector<std::uint8_t>* data);
LONG RegSetValueExA(HKEY key, std::string_view name, DWORD type, const void* data, std::size_t size);
LONG RegDeleteValueA(HKEY key, std::string_view name);
// Deletes the key below `parent` together with all its sub-keys and values.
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
// Whole-key listings in the same orders as the enumerations.
std::vector<std::string> RegListSubKeys(HKEY key);
std::vector<RegValue> RegListValues(HKEY key);

// The full name of an open key, e.g. "HKEY_LOCAL_MACHINE\Software\Velquor".
std::string RegKeyPath(HKEY key);

// REGEDIT4 text. Import applies the whole file in one transaction or nothing:
// on a malformed file it returns false and fills `error` with
// "line N: reason". Text is UTF-8 (already converted by the caller).
bool RegImportText(std::string_view text, std::string* error);
// Exports `keyPath` (a full name starting with a hive name) with all its
// sub-keys; an empty path exports every hive.
bool RegExportText(std::string_view keyPath, std::string* out, std::string* error);

// Drops the process's connection to the store so that the next call opens
// the store named by the environment again (tests switch stores this way).
void RegResetStore();

}  // namespace tarrivo::platform
