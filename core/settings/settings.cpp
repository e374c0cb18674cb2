// The settings catalogue's keys, names, typed reads and writes.

#include "core/settings/settings.h"

#include "core/text/pub.h"
#include "core/text/storedtext.h"
#include "platform/registry.h"

namespace tarrivo::core::settings {

namespace {

// `text` with its placeholders filled from `parts` in order. With
// `cutUnfilled`, the text ends before the first placeholder left unfilled
// (and its separator); otherwise such a placeholder stays as it is.
std::string fill(std::string_view text, Parts parts, bool cutUnfilled, bool* complete) {
  // Placeholders are filled in order, and surplus parts are ignored. For "<account>\\plan" with
  // {"ann[5]"} the result is "ann[5]\\plan". With no parts, cutting gives "" (the separators
  // before the placeholder are trimmed), otherwise the placeholder stays literal. A '<' with no
  // later '>' is copied as text.
  std::string out;
  auto part = parts.begin();
  // Stays true for a text without placeholders.
  if (complete) *complete = true;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t open = text.find('<', i);
    const std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
    if (close == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    if (part != parts.end()) {
      out.append(*part++);
    } else {
      if (complete) *complete = false;
      if (cutUnfilled) {
        while (!out.empty() && out.back() == '\\') out.pop_back();
        break;
      }
      out.append(text.substr(open, close + 1 - open));
    }
    i = close + 1;
  }
  return out;
}

std::string fullPath(const SettingKey& key, std::string_view filled) {
  // Paths of other hives are used as filled; a suite path gets kRegRoot in front, and an empty
  // path gives the root itself with no trailing separator.
  if (key.hive != Hive::kSuite) return std::string(filled);
  std::string path(kRegRoot);
  if (!filled.empty()) {
    path += '\\';
    path += filled;
  }
  return path;
}

// Value names never cut an unfilled placeholder; it stays literal in the name queried.
std::string nameOf(const Setting& s, Parts parts) { return fill(s.name, parts, false, nullptr); }

bool query(platform::HKEY key, const Setting& s, Parts parts, std::vector<std::uint8_t>* data) {
  platform::DWORD type = platform::REG_NONE;
  // A null key fails without touching the store; the value type is not checked, so any stored kind
  // counts.
  return key && platform::RegQueryValueExA(key, nameOf(s, parts), &type, data) == platform::ERROR_SUCCESS;
}

}  // namespace

const std::vector<const Setting*>& AllSettings() {
  // settings.def is expanded with only the value and secret macros producing entries, so the list
  // holds every declaration's address in catalogue order, built once on first call.
  static const std::vector<const Setting*> all = {
#define TARRIVO_KEY(group, hive, path)
#define TARRIVO_VALUE(group, id, ...) &group::id,
#define TARRIVO_SECRET(group, id, ...) &group::id,
#define TARRIVO_RANGE(group, id, lowest, highest)
#include "core/settings/settings.def"
#undef TARRIVO_KEY
#undef TARRIVO_VALUE
#undef TARRIVO_SECRET
#undef TARRIVO_RANGE
  };
  return all;
}

std::optional<SettingRange> RangeOf(const Setting& setting) {
  struct Entry {
    const Setting* setting;
    SettingRange range;
  };
  static const Entry ranges[] = {
#define TARRIVO_KEY(group, hive, path)
#define TARRIVO_VALUE(group, id, ...)
#define TARRIVO_SECRET(group, id, ...)
#define TARRIVO_RANGE(group, id, lowest, highest) {&group::id, {lowest, highest}},
#include "core/settings/settings.def"
#undef TARRIVO_KEY
#undef TARRIVO_VALUE
#undef TARRIVO_SECRET
#undef TARRIVO_RANGE
  };
  // Matches by address, so only the catalogue's own declaration objects find their range; a copy
  // of a Setting does not.
  for (const Entry& e : ranges)
    if (e.setting == &setting) return e.range;
  return std::nullopt;
}

// --- Keys and names.

platform::HKEY HiveHandle(Hive hive) {
  // kSuite and kMachine both fall to the default, HKEY_LOCAL_MACHINE.
  switch (hive) {
    case Hive::kDynData:
      return platform::HKEY_DYN_DATA;
    case Hive::kUser:
      return platform::HKEY_CURRENT_USER;
    case Hive::kUsers:
      return platform::HKEY_USERS;
    default:
      return platform::HKEY_LOCAL_MACHINE;
  }
}

std::string_view HiveName(Hive hive) {
  switch (hive) {
    case Hive::kDynData:
      return "HKDD";
    case Hive::kUser:
      return "HKCU";
    case Hive::kUsers:
      return "HKU";
    default:
      return "HKLM";
  }
}

// Unfilled placeholders cut the path, so "<account>\\plan" with no parts gives the suite root
// alone; OpenKey below checks completeness instead of opening such a parent.
std::string KeyPath(const SettingKey& key, Parts parts) { return fullPath(key, fill(key.path, parts, true, nullptr)); }

RegKey OpenKey(const SettingKey& key, Parts parts, bool create) {
  bool complete = false;
  const std::string filled = fill(key.path, parts, true, &complete);
  if (!complete) return RegKey();
  return RegKey(HiveHandle(key.hive), fullPath(key, filled), create);
}

std::string ValueName(const Setting& s, Parts parts) { return nameOf(s, parts); }

// --- Reads.

std::string Read(platform::HKEY key, const TextSetting& s, Parts parts) {
  // The no-key text is `noKey` when set, else `def`; an absent value inside an open key gives
  // `def`.
  if (!key) return std::string(NoKeyText(s));
  return ReadRegText(key, nameOf(s, parts), s.def);
}

int Read(platform::HKEY key, const IntegerSetting& s, Parts parts) {
  if (!key) return NoKeyValue(s);
  // The default is parsed from its text on each call: "5" gives 5.
  return ReadRegInt(key, nameOf(s, parts), static_cast<int>(detail::ParseWhole(s.def)));
}

bool Read(platform::HKEY key, const BooleanSetting& s, Parts parts) {
  if (!key) return NoKeyValue(s);
  return ReadRegBool(key, nameOf(s, parts), detail::ParseBool(s.def));
}

double Read(platform::HKEY key, const DoubleSetting& s, Parts parts) {
  if (!key) return NoKeyValue(s);
  return ReadRegFloat(key, nameOf(s, parts), static_cast<double>(detail::ParseDecimal(s.def)));
}

long double Read(platform::HKEY key, const ExtendedSetting& s, Parts parts) {
  if (!key) return NoKeyValue(s);
  return ReadRegExtended(key, nameOf(s, parts), detail::ParseDecimal(s.def));
}

std::int32_t Read(platform::HKEY key, const IntTextSetting& s, Parts parts) {
  if (!key) return NoKeyValue(s);
  // A stored text that does not convert gives the no-key value, not the parsed default: with def
  // "5", noKey "0" and stored "abc" the result is 0.
  return StrToIntDef(ReadRegText(key, nameOf(s, parts), s.def), NoKeyValue(s));
}

long double Read(platform::HKEY key, const MoneyTextSetting& s, Parts parts) {
  if (!key) return NoKeyValue(s);
  return MoneyFromText(ReadRegText(key, nameOf(s, parts), s.def));
}

long double Read(platform::HKEY key, const RealTextSetting& s, Parts parts) {
  if (!key) return NoKeyValue(s);
  return StrToExtendedDef(ReadRegText(key, nameOf(s, parts), s.def), NoKeyValue(s));
}

std::int32_t Read(platform::HKEY key, const MinutesTextSetting& s, Parts parts) {
  if (!key) return NoKeyValue(s);
  return static_cast<std::int32_t>(TextToMinutesUp(ReadRegText(key, nameOf(s, parts), s.def)));
}

TDateTime Read(platform::HKEY key, const TimeTextSetting& s, Parts parts) {
  // The no-key text and default are parsed as times, each falling back to 0 when they do not
  // convert.
  if (!key) return TimeFromText(NoKeyText(s), 0);
  return TimeFromText(ReadRegText(key, nameOf(s, parts), s.def), TimeFromText(s.def, 0));
}

std::vector<std::uint8_t> Read(platform::HKEY key, const BinarySetting& s, Parts parts) {
  std::vector<std::uint8_t> data;
  // Cleared on failure so a partly filled buffer is never returned.
  if (!query(key, s, parts, &data)) data.clear();
  return data;
}

std::vector<std::string> Read(platform::HKEY key, const MultiTextSetting& s, Parts parts) {
  std::vector<std::string> texts;
  std::vector<std::uint8_t> data;
  if (!query(key, s, parts, &data)) return texts;
  const std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
  for (std::size_t from = 0; from < all.size();) {
    std::size_t nul = all.find('\0', from);
    if (nul == std::string_view::npos) nul = all.size();
    // An empty text ends the list, as the first text of a list may not be one.
    if (nul == from && !texts.empty()) break;
    texts.emplace_back(all.substr(from, nul - from));
    if (nul == from) break;
    from = nul + 1;
  }
  return texts;
}

std::string ReadOr(const RegKey& key, const TextSetting& s, std::string_view def, Parts parts) {
  // A key that is not open gives the caller's `def`, not the declaration's no-key text.
  if (!key.isOpen()) return std::string(def);
  return ReadRegText(key.handle(), nameOf(s, parts), def);
}

bool Has(const RegKey& key, const Setting& s, Parts parts) {
  // Null type and data pointers ask only whether the value exists.
  return key.isOpen() &&
         platform::RegQueryValueExA(key.handle(), nameOf(s, parts), nullptr, nullptr) == platform::ERROR_SUCCESS;
}

// --- Writes.

LONG WriteText(platform::HKEY key, const Setting& s, std::string_view text, Parts parts) {
  if (!key) return platform::ERROR_INVALID_HANDLE;
  return WriteRegText(key, nameOf(s, parts), text);
}

LONG Write(platform::HKEY key, const IntegerSetting& s, int value, Parts parts) {
  if (!key) return platform::ERROR_INVALID_HANDLE;
  return WriteRegInt(key, nameOf(s, parts), value);
}

LONG Write(platform::HKEY key, const BooleanSetting& s, bool value, Parts parts) {
  if (!key) return platform::ERROR_INVALID_HANDLE;
  return WriteRegBool(key, nameOf(s, parts), value);
}

LONG Write(platform::HKEY key, const DoubleSetting& s, double value, Parts parts) {
  if (!key) return platform::ERROR_INVALID_HANDLE;
  return WriteRegFloat(key, nameOf(s, parts), value);
}

LONG Write(platform::HKEY key, const ExtendedSetting& s, long double value, Parts parts) {
  if (!key) return platform::ERROR_INVALID_HANDLE;
  return WriteRegExtended(key, nameOf(s, parts), value);
}

LONG Write(platform::HKEY key, const BinarySetting& s, const std::vector<std::uint8_t>& bytes, Parts parts) {
  if (!key) return platform::ERROR_INVALID_HANDLE;
  // Written as REG_BINARY with the vector's bytes as given; an empty vector writes a zero-length
  // value.
  return platform::RegSetValueExA(key, nameOf(s, parts), platform::REG_BINARY, bytes.data(), bytes.size());
}

}  // namespace tarrivo::core::settings
