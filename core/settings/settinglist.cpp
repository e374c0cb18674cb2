// The listing of the catalogue with the stored values (the console's
// `tarrivo settings`).

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <map>

#include "core/settings/settings.h"
#include "core/text/pub.h"
#include "platform/registry.h"

namespace tarrivo::core::settings {

namespace {

constexpr std::string_view kAccountPlaceholder = "<account>";

// True for a whole path component in angle brackets, such as "<account>"; the size check makes
// "<>" count but a lone "<" or ">" not.
bool isPlaceholder(std::string_view component) {
  return component.size() >= 2 && component.front() == '<' && component.back() == '>';
}

// An account key is named user "[" phone "]".
bool looksLikeAccount(std::string_view name) {
  // An account-looking sub-key has a '[' anywhere and ends in ']': "ann[555]" qualifies, "ann]"
  // and "ann[5]x" do not.
  return name.find('[') != std::string_view::npos && !name.empty() && name.back() == ']';
}

// Splits on backslashes and drops empty components, so "a\\\\b\\" gives {"a", "b"} and "" gives
// nothing; letting `from` reach path.size() lets the last component be taken.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  for (std::size_t from = 0; from <= path.size();) {
    std::size_t sep = path.find('\\', from);
    if (sep == std::string_view::npos) sep = path.size();
    if (sep > from) out.push_back(path.substr(from, sep - from));
    from = sep + 1;
  }
  return out;
}

// An empty base yields the name alone, so a path under a non-suite hive never starts with a
// separator.
std::string join(std::string_view base, std::string_view name) {
  if (base.empty()) return std::string(name);
  return std::string(base) + "\\" + std::string(name);
}

// A key that cannot be opened gives no names, which leaves expandKey with nothing to fill a
// placeholder with at that base.
std::vector<std::string> subKeysOf(Hive hive, const std::string& path) {
  const RegKey key(HiveHandle(hive), path);
  if (!key.isOpen()) return {};
  return platform::RegListSubKeys(key.handle());
}

// The key's path below its hive for every filling of its placeholders. A
// placeholder that nothing fills stays in the path, as do the parts after it.
std::vector<std::string> expandKey(const SettingKey& key, const std::vector<std::string>& accounts) {
  // Suite keys start from kRegRoot, others from the hive itself; each component then multiplies
  // the paths by the names found for it under every base.
  std::vector<std::string> paths{key.hive == Hive::kSuite ? std::string(kRegRoot) : std::string()};
  bool expandable = true;
  for (std::string_view part : components(key.path)) {
    std::vector<std::string> next;
    for (const std::string& base : paths) {
      // After one placeholder found no filling, later placeholders are appended literally instead
      // of being looked up under a template path.
      if (!isPlaceholder(part) || !expandable) {
        next.push_back(join(base, part));
        continue;
      }
      std::vector<std::string> names;
      // Names are deduplicated without case, so an account passed in and also present as a sub-key
      // yields one path, spelled as first added (from `accounts`).
      const auto add = [&names](const std::string& name) {
        for (const std::string& n : names)
          if (SameTextNoCase(n, name)) return;
        names.push_back(name);
      };
      if (part == kAccountPlaceholder) {
        // Accounts that are empty or only blanks after Trim are skipped.
        for (const std::string& a : accounts)
          if (!Trim(a).empty()) add(a);
        for (const std::string& sub : subKeysOf(key.hive, base))
          if (looksLikeAccount(sub)) add(sub);
      } else {
        for (const std::string& sub : subKeysOf(key.hive, base)) add(sub);
      }
      for (const std::string& n : names) next.push_back(join(base, n));
    }
    // `next` is empty only when no base yielded any name; with bases {A, B} where only A has
    // sub-keys, B is dropped rather than kept as a template.
    if (next.empty()) {
      // Nothing to fill the placeholder with: keep the template.
      expandable = false;
      for (const std::string& base : paths) next.push_back(join(base, part));
    }
    paths = std::move(next);
  }
  return paths;
}

// Whether `name` fits the template: each placeholder stands for any text,
// the rest compares without case.
bool matchesTemplate(std::string_view pattern, std::string_view name) {
  // Only the first "<...>" is handled here; the rest of the pattern recurses. A '<' without a
  // later '>' makes the whole pattern literal.
  const std::size_t open = pattern.find('<');
  const std::size_t close = open == std::string_view::npos ? open : pattern.find('>', open);
  if (close == std::string_view::npos) return SameTextNoCase(pattern, name);
  const std::string_view head = pattern.substr(0, open);
  if (name.size() < head.size() || !SameTextNoCase(name.substr(0, head.size()), head)) return false;
  const std::string_view rest = pattern.substr(close + 1);
  // Each split point is tried, so a placeholder matches any text, empty and backslashes included:
  // "meFlux_<index>" matches "MEFLUX_3" (skip 7, rest "" against "3" fails; skip 8, "" against ""
  // succeeds).
  for (std::size_t skip = head.size(); skip <= name.size(); ++skip)
    if (matchesTemplate(rest, name.substr(skip))) return true;
  return false;
}

// Control characters as \xHH, so that every value stays on its line (a
// backslash itself is the path separator of the stored texts and stays).
std::string escaped(std::string_view text) {
  std::string out;
  char buf[8];
  for (char c : text) {
    // Bytes below 0x20 and 0x7F become "\\x" and two hex digits (a tab gives "\\x09"); bytes from
    // 0x80 up pass through unchanged.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

template <typename T>
std::string shortest(T value) {
  char buf[64];
  // std::to_chars without a precision writes the shortest text that reads back to the same value,
  // e.g. 0.2 gives "0.2".
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// Assembles the first `bytes` bytes, least significant first: {0x10, 0x27, 0, 0} gives 10000.
// Callers check data.size() first.
std::uint64_t littleEndian(const std::vector<std::uint8_t>& data, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = bytes; i-- > 0;) v = (v << 8) | data[i];
  return v;
}

// A stored value as its kind reads it; bytes of the wrong size as hex.
std::string formatStored(Kind kind, const std::vector<std::uint8_t>& data) {
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  switch (kind) {
    case Kind::kInteger:
      if (data.size() != 4) break;
      // The 32 bits are taken as signed, so {ff, ff, ff, ff} shows as -1.
      return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(littleEndian(data, 4))));
    case Kind::kBoolean:
      if (data.size() != 4) break;
      return littleEndian(data, 4) != 0 ? "true" : "false";
    case Kind::kDouble:
      if (data.size() != 8) break;
      return shortest(std::bit_cast<double>(littleEndian(data, 8)));
    case Kind::kExtended: {
      // A size mismatch in any numeric case breaks out to the hex dump below: a 2-byte integer
      // {01, 02} shows as "bytes:0102". Binary values always take that path.
      if (data.size() != 10) break;
      Extended80 b{};
      std::copy(data.begin(), data.end(), b.begin());
      return shortest(ExtendedFromBytes(b));
    }
    case Kind::kBinary:
      break;
    case Kind::kMultiText: {
      std::string out;
      // Texts are joined with "; " and the list stops at the first empty text, so "a\0b\0\0" shows
      // as "a; b".
      for (std::size_t from = 0; from < bytes.size();) {
        std::size_t nul = bytes.find('\0', from);
        if (nul == std::string_view::npos) nul = bytes.size();
        if (nul == from) break;
        if (!out.empty()) out += "; ";
        out += escaped(bytes.substr(from, nul - from));
        from = nul + 1;
      }
      return out;
    }
    default:  // the text kinds: up to the first zero byte
      // Without a zero byte the whole value is shown.
      return escaped(bytes.substr(0, bytes.find('\0')));
  }
  std::string out = "bytes:";
  char hex[3];
  for (const std::uint8_t b : data) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    out += hex;
  }
  return out;
}

std::string_view typeName(Kind kind) {
  switch (kind) {
    case Kind::kText:
      return "text";
    case Kind::kInteger:
      return "integer";
    case Kind::kBoolean:
      return "boolean";
    case Kind::kDouble:
      return "double";
    case Kind::kExtended:
      return "extended";
    case Kind::kIntText:
      return "text:integer";
    case Kind::kMoneyText:
      return "text:money";
    case Kind::kRealText:
      return "text:number";
    case Kind::kMinutesText:
      return "text:duration";
    case Kind::kTimeText:
      return "text:time";
    case Kind::kBinary:
      return "binary";
    case Kind::kMultiText:
      return "multi-text";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

// The filter as a full key name in the listing's spelling ("" keeps all).
std::string filterName(std::string_view under) {
  // A name the platform parses as a full key is respelled with the short hive name (any other hive
  // it returns becomes "HKCU"); anything else is taken as a path below kRegRoot under HKLM.
  // Trailing backslashes are dropped, so "plan\\" filters like "plan".
  if (under.empty()) return {};
  platform::HKEY hive = nullptr;
  std::string sub;
  std::string full;
  if (platform::RegParseKeyName(under, &hive, &sub))
    full = std::string(hive == platform::HKEY_DYN_DATA        ? "HKDD"
                       : hive == platform::HKEY_LOCAL_MACHINE ? "HKLM"
                       : hive == platform::HKEY_USERS         ? "HKU"
                                                              : "HKCU") +
           "\\" + sub;
  else
    full = "HKLM\\" + join(kRegRoot, under);
  while (!full.empty() && full.back() == '\\') full.pop_back();
  return full;
}

// Prefix match at a component boundary: the filter "HKLM\\X\\plan" keeps "HKLM\\X\\plan" and
// "HKLM\\X\\PLAN\\a" but not "HKLM\\X\\plans".
bool isUnder(std::string_view key, std::string_view filter) {
  if (filter.empty()) return true;
  if (key.size() < filter.size() || !SameTextNoCase(key.substr(0, filter.size()), filter)) return false;
  return key.size() == filter.size() || key[filter.size()] == '\\';
}

}  // namespace

std::vector<SettingRow> ListSettings(const std::vector<std::string>& accounts, std::string_view under) {
  const std::string filter = filterName(under);
  // Expansions are cached per key declaration, so each key's sub-keys are enumerated once and
  // shared by all of its values; the filter is applied afterwards to each expanded full name.
  std::map<const SettingKey*, std::vector<std::string>> expanded;
  std::vector<SettingRow> rows;
  for (const Setting* s : AllSettings()) {
    auto it = expanded.find(s->key);
    if (it == expanded.end()) it = expanded.emplace(s->key, expandKey(*s->key, accounts)).first;
    for (const std::string& path : it->second) {
      const std::string keyName = std::string(HiveName(s->key->hive)) + "\\" + path;
      if (!isUnder(keyName, filter)) continue;
      const RegKey key(HiveHandle(s->key->hive), path);
      const auto row = [&](std::string name, std::string current) {
        rows.push_back({keyName, std::move(name), std::string(typeName(s->kind)), escaped(s->def), std::move(current)});
      };
      // A secret shows "***" only when present; an absent secret still shows "-".
      const auto shown = [&](const std::vector<std::uint8_t>& data) {
        return s->secret ? std::string("***") : formatStored(s->kind, data);
      };
      // A templated value name lists every present value it matches; when none match or the key is
      // not open, a single row holds the template and "-".
      if (s->name.find('<') != std::string_view::npos) {
        bool any = false;
        if (key.isOpen())
          for (const platform::RegValue& v : platform::RegListValues(key.handle()))
            if (matchesTemplate(s->name, v.name)) {
              row(escaped(v.name), shown(v.data));
              any = true;
            }
        if (!any) row(std::string(s->name), "-");
        continue;
      }
      std::vector<std::uint8_t> data;
      platform::DWORD type = platform::REG_NONE;
      const bool present =
          key.isOpen() && platform::RegQueryValueExA(key.handle(), s->name, &type, &data) == platform::ERROR_SUCCESS;
      row(std::string(s->name), present ? shown(data) : "-");
    }
  }
  return rows;
}

// The key spelling is first normalised as a listing filter, then matched against each secret's
// full key template and value-name template, where placeholders match any text.
bool IsSecretValue(std::string_view keyName, std::string_view valueName) {
  const std::string key = filterName(keyName);
  for (const Setting* s : AllSettings()) {
    if (!s->secret) continue;
    // join with an empty suite path leaves a trailing separator, which the loop below removes so
    // the pattern equals the normalised root.
    const std::string path = s->key->hive == Hive::kSuite ? join(kRegRoot, s->key->path) : std::string(s->key->path);
    std::string pattern = std::string(HiveName(s->key->hive)) + "\\" + path;
    while (!pattern.empty() && pattern.back() == '\\') pattern.pop_back();
    if (matchesTemplate(pattern, key) && matchesTemplate(s->name, valueName)) return true;
  }
  return false;
}

}  // namespace tarrivo::core::settings
