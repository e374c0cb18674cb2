#pragma once
// The settings catalogue: one declaration for every registry value the suite
// stores or reads (its key, value name, kind, default, and the control or
// field it belongs to). Every reader and writer goes through these
// declarations, so a value's name and default are written down once, in
// core/settings/settings.def.
//
// A key path may hold placeholders in angle brackets ("<account>\\plan"),
// filled in order when the key is opened. A value name may hold one too
// ("meFlux_<index>"), or be a placeholder as a whole where a key's value
// names are data ("<phone number>" under ISP).
//
// Reads never fail: an absent or unreadable value gives the declaration's
// default; a key that is not open gives its no-key value (the default unless
// the declaration names another one).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/winreg.h"
#include "core/text/datetime.h"

namespace tarrivo::core::settings {

enum class Hive : std::uint8_t {
  kSuite,    // below HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo
  kMachine,  // below HKEY_LOCAL_MACHINE (other programs' and the system's keys)
  kDynData,  // below HKEY_DYN_DATA (statistics of Windows 9x)
  kUser,     // below HKEY_CURRENT_USER (the system's per-user keys)
  kUsers,    // below HKEY_USERS (the keys of every user, ".DEFAULT")
};

struct SettingKey {
  Hive hive;
  std::string_view path;  // below the suite's root or the hive; "" is the suite's root itself
};

// How a value is stored and read.
enum class Kind : std::uint8_t {
  kText,         // REG_SZ
  kInteger,      // REG_DWORD
  kBoolean,      // 4 bytes, non-zero is true
  kDouble,       // 8 bytes, an IEEE double
  kExtended,     // 10 bytes, an 80-bit extended real
  kIntText,      // text holding a whole number
  kMoneyText,    // text holding an amount or rate (blanks count as zeros)
  kRealText,     // text holding a decimal number, read as it is
  kMinutesText,  // text "HH:MM[:SS]" holding a duration, read as whole minutes rounded up
  kTimeText,     // text "HH:MM[:SS]" holding a time of day
  kBinary,       // raw bytes
  kMultiText,    // REG_MULTI_SZ, a list of texts
};

struct Setting {
  const SettingKey* key;
  std::string_view name;
  Kind kind;
  std::string_view def;      // default when the value is absent, as text ("true", "5", "0.20")
  std::string_view noKey;    // value when the whole key is absent; empty: the default
  std::string_view control;  // the control or field that edits or shows it
  bool secret;               // a password or its hash: never shown
  std::string_view id;       // "group::identifier", as in the source
};

// One type per kind, so that the compiler checks every read and write.
struct TextSetting : Setting {};
struct IntegerSetting : Setting {};
struct BooleanSetting : Setting {};
struct DoubleSetting : Setting {};
struct ExtendedSetting : Setting {};
struct IntTextSetting : Setting {};
struct MoneyTextSetting : Setting {};
struct RealTextSetting : Setting {};
struct MinutesTextSetting : Setting {};
struct TimeTextSetting : Setting {};
struct BinarySetting : Setting {};
struct MultiTextSetting : Setting {};

// Defaults shared by several declarations.
inline constexpr std::string_view kMakerHost = "www.velquor.com";
// The monitor's status styles (root `DispMsgStat`): 0 to this - 1.
inline constexpr int kDispMsgStatCount = 9;

// --- The declarations: namespace `group` holds `key` and its values.
#define TARRIVO_KEY(group, hive, path)               \
  namespace group {                                  \
  inline constexpr SettingKey key{Hive::hive, path}; \
  }
#define TARRIVO_VALUE(group, id, name, kind, def, noKey, control)                                              \
  namespace group {                                                                                            \
  inline constexpr kind##Setting id{{&key, name, Kind::k##kind, def, noKey, control, false, #group "::" #id}}; \
  }
#define TARRIVO_SECRET(group, id, name, kind, def, control)                                                \
  namespace group {                                                                                        \
  inline constexpr kind##Setting id{{&key, name, Kind::k##kind, def, "", control, true, #group "::" #id}}; \
  }
#define TARRIVO_RANGE(group, id, lowest, highest)
#include "core/settings/settings.def"
#undef TARRIVO_KEY
#undef TARRIVO_VALUE
#undef TARRIVO_SECRET
#undef TARRIVO_RANGE

// The numbers a numeric value may take, both ends included, where the
// catalogue gives them (TARRIVO_RANGE); nothing for other values.
struct SettingRange {
  double lowest;
  double highest;
};
std::optional<SettingRange> RangeOf(const Setting& setting);

// Every declaration, in catalogue order.
const std::vector<const Setting*>& AllSettings();

// --- Keys and names.

using Parts = std::initializer_list<std::string_view>;

// The key's path below its hive (a suite key with the suite's root in
// front), its placeholders filled from `parts` in order and the path cut
// before the first placeholder left unfilled.
std::string KeyPath(const SettingKey& key, Parts parts = {});
// Opens (create = true: creates) the key; a placeholder left unfilled gives
// a key that is not open, never one of its parents.
RegKey OpenKey(const SettingKey& key, Parts parts = {}, bool create = false);
// The value name with its placeholders filled from `parts`.
std::string ValueName(const Setting& s, Parts parts = {});
platform::HKEY HiveHandle(Hive hive);
// The short hive name of listings: "HKLM", "HKCU", "HKU" or "HKDD".
std::string_view HiveName(Hive hive);

// The key's path up to its first placeholder (the whole path when it has
// none), without the separator before it.
constexpr std::string_view KeyPrefix(const SettingKey& key) {
  const std::size_t open = key.path.find('<');
  if (open == std::string_view::npos) return key.path;
  const std::size_t sep = key.path.rfind('\\', open);
  return sep == std::string_view::npos ? std::string_view() : key.path.substr(0, sep);
}

// --- Typed defaults, usable in constant expressions (struct initialisers).

constexpr std::string_view NoKeyText(const Setting& s) { return s.noKey.empty() ? s.def : s.noKey; }

namespace detail {
constexpr bool ParseBool(std::string_view t) { return t == "true"; }
constexpr long long ParseWhole(std::string_view t) {
  bool negative = false;
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
  return negative ? -v : v;
}
// A decimal text such as "0.090" or "75.00", exact to the last digit: the
// digits as a whole number divided once by a power of ten gives the same
// long double as the literal.
constexpr long double ParseDecimal(std::string_view t) {
  bool negative = false;
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  unsigned long long digits = 0;
  unsigned long long scale = 1;
  bool fraction = false;
  for (; i < t.size(); ++i) {
    if (t[i] == '.' && !fraction) {
      fraction = true;
      continue;
    }
    if (t[i] < '0' || t[i] > '9') break;
    digits = digits * 10 + static_cast<unsigned>(t[i] - '0');
    if (fraction) scale *= 10;
  }
  const long double v = static_cast<long double>(digits) / static_cast<long double>(scale);
  return negative ? -v : v;
}
// The seconds of "HH:MM[:SS]".
constexpr long long ParseSeconds(std::string_view t) {
  long long parts[3] = {0, 0, 0};
  int n = 0;
  for (std::size_t i = 0; i < t.size() && n < 3; ++i) {
    if (t[i] == ':')
      ++n;
    else if (t[i] >= '0' && t[i] <= '9')
      parts[n] = parts[n] * 10 + (t[i] - '0');
  }
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}
// A duration as minutes rounded up.
constexpr std::int32_t ParseMinutesUp(std::string_view t) {
  return static_cast<std::int32_t>((ParseSeconds(t) + 59) / 60);
}
// A time of day as a fraction of a day, computed as EncodeTime does.
constexpr TDateTime ParseTimeOfDay(std::string_view t) {
  return static_cast<double>(ParseSeconds(t) * 1000) / 86400000.0;
}
}  // namespace detail

// The value a reader gives when the key is absent.
constexpr bool NoKeyValue(const BooleanSetting& s) { return detail::ParseBool(NoKeyText(s)); }
constexpr int NoKeyValue(const IntegerSetting& s) { return static_cast<int>(detail::ParseWhole(NoKeyText(s))); }
constexpr double NoKeyValue(const DoubleSetting& s) { return static_cast<double>(detail::ParseDecimal(NoKeyText(s))); }
constexpr long double NoKeyValue(const ExtendedSetting& s) { return detail::ParseDecimal(NoKeyText(s)); }
constexpr std::int32_t NoKeyValue(const IntTextSetting& s) {
  return static_cast<std::int32_t>(detail::ParseWhole(NoKeyText(s)));
}
constexpr long double NoKeyValue(const MoneyTextSetting& s) { return detail::ParseDecimal(NoKeyText(s)); }
constexpr long double NoKeyValue(const RealTextSetting& s) { return detail::ParseDecimal(NoKeyText(s)); }
constexpr std::int32_t NoKeyValue(const MinutesTextSetting& s) { return detail::ParseMinutesUp(NoKeyText(s)); }
constexpr TDateTime NoKeyValue(const TimeTextSetting& s) { return detail::ParseTimeOfDay(NoKeyText(s)); }

// --- Reads. An HKEY of nullptr, like a RegKey that is not open, is an
// absent key. `parts` fill the placeholders of the value name.

std::string Read(platform::HKEY key, const TextSetting& s, Parts parts = {});
int Read(platform::HKEY key, const IntegerSetting& s, Parts parts = {});
bool Read(platform::HKEY key, const BooleanSetting& s, Parts parts = {});
double Read(platform::HKEY key, const DoubleSetting& s, Parts parts = {});
long double Read(platform::HKEY key, const ExtendedSetting& s, Parts parts = {});
// Text → number: the text's number, or the no-key value when the text is
// not one (an amount that does not convert counts 0).
std::int32_t Read(platform::HKEY key, const IntTextSetting& s, Parts parts = {});
long double Read(platform::HKEY key, const MoneyTextSetting& s, Parts parts = {});
long double Read(platform::HKEY key, const RealTextSetting& s, Parts parts = {});
std::int32_t Read(platform::HKEY key, const MinutesTextSetting& s, Parts parts = {});
TDateTime Read(platform::HKEY key, const TimeTextSetting& s, Parts parts = {});
std::vector<std::uint8_t> Read(platform::HKEY key, const BinarySetting& s, Parts parts = {});
// The texts of the list; one text when the value is a plain text.
std::vector<std::string> Read(platform::HKEY key, const MultiTextSetting& s, Parts parts = {});

template <typename S>
auto Read(const RegKey& key, const S& s, Parts parts = {}) {
  return Read(key.handle(), s, parts);
}

// A text whose default is known only at run time (the selected connection).
std::string ReadOr(const RegKey& key, const TextSetting& s, std::string_view def, Parts parts = {});

// Whether the value exists (of any kind and size).
bool Has(const RegKey& key, const Setting& s, Parts parts = {});

// --- Writes, in the encoding of the kind. They return the store's result
// code (ERROR_INVALID_HANDLE for a key that is not open).

// Every text kind is written as the text given (number texts as the
// configuration pages store them).
template <typename S>
inline constexpr bool kStoredAsText = false;
template <>
inline constexpr bool kStoredAsText<TextSetting> = true;
template <>
inline constexpr bool kStoredAsText<IntTextSetting> = true;
template <>
inline constexpr bool kStoredAsText<MoneyTextSetting> = true;
template <>
inline constexpr bool kStoredAsText<RealTextSetting> = true;
template <>
inline constexpr bool kStoredAsText<MinutesTextSetting> = true;
template <>
inline constexpr bool kStoredAsText<TimeTextSetting> = true;

LONG WriteText(platform::HKEY key, const Setting& s, std::string_view text, Parts parts = {});
template <typename S>
requires kStoredAsText<S> LONG Write(platform::HKEY key, const S& s, std::string_view text, Parts parts = {}) {
  return WriteText(key, s, text, parts);
}
LONG Write(platform::HKEY key, const IntegerSetting& s, int value, Parts parts = {});
LONG Write(platform::HKEY key, const BooleanSetting& s, bool value, Parts parts = {});
LONG Write(platform::HKEY key, const DoubleSetting& s, double value, Parts parts = {});
LONG Write(platform::HKEY key, const ExtendedSetting& s, long double value, Parts parts = {});
LONG Write(platform::HKEY key, const BinarySetting& s, const std::vector<std::uint8_t>& bytes, Parts parts = {});

template <typename S, typename V>
LONG Write(const RegKey& key, const S& s, const V& value, Parts parts = {}) {
  return Write(key.handle(), s, value, parts);
}

// One value read or written on its own: its key (the key's placeholders
// filled from `keyParts`) is opened for this one access, and created when
// missing, as the monitor does with the suite's root.
template <typename S>
auto ReadValue(const S& s, Parts keyParts = {}) {
  return Read(OpenKey(*s.key, keyParts, true), s);
}
template <typename S, typename V>
LONG WriteValue(const S& s, const V& value, Parts keyParts = {}) {
  return Write(OpenKey(*s.key, keyParts, true), s, value);
}

// --- Listing (the console's `tarrivo settings`).

struct SettingRow {
  std::string key;   // full key name, e.g. HKLM\Software\Velquor\Tarrivo\plan
  std::string name;  // value name
  std::string type;  // the kind: text, integer, text:money, ...
  std::string def;   // the default
  // The stored value as its kind reads it; "-" when absent, "***" for a
  // secret, "bytes:" and hex digits when its size does not fit its kind.
  std::string current;
};

// Every catalogued value, one row each, in catalogue order. A key's
// "<account>" stands for each of `accounts` and each other account key
// present; any other placeholder for each sub-key present at that place. A
// value name that is a template lists the present values it matches. What
// cannot be expanded is listed as the template, as absent. `under` (a full
// key name, or a path below the suite's root) keeps only the rows of that
// key and its sub-keys.
std::vector<SettingRow> ListSettings(const std::vector<std::string>& accounts, std::string_view under = {});

// Whether the catalogue declares the value `valueName` of the key `keyName`
// (a full key name, any hive spelling) a secret (a password or its hash).
bool IsSecretValue(std::string_view keyName, std::string_view valueName);

}  // namespace tarrivo::core::settings
