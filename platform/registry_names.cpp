// Names in the emulated registry: case folding, sub-key paths, hive names.

#include "platform/registry_names.h"

#include "platform/codepage.h"
#include "platform/registry_store.h"
#include "platform/textutil.h"

namespace tarrivo::platform {

namespace regimpl {

namespace {

// Lower-cases one code point range by range; anything outside the listed ranges comes back
// unchanged, e.g. U+00C4 gives U+00E4.
char32_t foldCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  // Latin-1 capitals sit 0x20 below their small letters; 0xD7 is the multiplication sign, so it is
  // skipped.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    // The small letter of 0x178 lies back in Latin-1 at 0xFF, not next to it.
    if (c == 0x178) return 0xFF;
    // In these runs capitals have even code points and the small letter follows, e.g. 0x100 gives
    // 0x101; 0x130, 0x131 and 0x138 fall outside and stay.
    if ((c <= 0x12F || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0) return c + 1;
    // Here the pairing shifts to odd capitals, e.g. 0x139 gives 0x13A and 0x17D gives 0x17E.
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) return c + 1;
    return c;
  }
  if (c >= 0x386 && c <= 0x3AB) {
    // 0x3A2 is unassigned in Unicode, so it is left as it is.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    // 0x388 to 0x38A become 0x3AD to 0x3AF (0x388 + 0x25 = 0x3AD).
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    return c;
  }
  // Cyrillic 0x400 to 0x40F fold to 0x450 to 0x45F; the next range folds 0x410 to 0x42F onto 0x430
  // to 0x44F.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

}  // namespace

// Appends the folded form of `s`. Only two- and three-byte sequences can
// hold a folding letter; everything else is copied byte for byte. A name
// that is not UTF-8 folds only its ASCII letters, so that bytes of another
// encoding never pass for letters.
void appendFolded(std::string& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  // Checked once for the whole name, so one bad sequence anywhere makes every non-ASCII byte be
  // copied raw.
  const bool utf8 = isValidUtf8(s);
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 0x20) : static_cast<char>(b);
      ++i;
      continue;
    }
    if (!utf8) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Two-byte forms cover U+0080 to U+07FF: Latin, Greek and Cyrillic. E.g. C3 84 decodes to (3
    // << 6) | 4 = 0xC4.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      const char32_t c = (char32_t(b & 0x1F) << 6) | (p[i + 1] & 0x3F);
      appendUtf8(out, foldCodePoint(c));
      i += 2;
      continue;
    }
    // Of the three-byte forms only lead 0xEF is decoded: it spans U+F000 to U+FFFF, where the
    // full-width letters are.
    if (b == 0xEF && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      const char32_t c = (char32_t(b & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      appendUtf8(out, foldCodePoint(c));
      i += 3;
      continue;
    }
    // Four-byte sequences and the other three-byte ones are copied unchanged.
    out += static_cast<char>(b);
    ++i;
  }
}

std::string folded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendFolded(out, s);
  return out;
}

LONG splitPath(std::string_view subKey, KeyPath* out, std::size_t parentDepth) {
  subKey = cName(subKey);
  std::size_t start = 0;
  // Using <= reads the segment after the last backslash too; start = size + 1 ends the loop.
  while (start <= subKey.size()) {
    std::size_t end = subKey.find('\\', start);
    if (end == std::string_view::npos) end = subKey.size();
    const std::string_view name = subKey.substr(start, end - start);
    if (!name.empty()) {
      if (name.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
      // Refuses the name that would put the key deeper than kMaxKeyDepth below its hive.
      if (parentDepth + out->names.size() >= kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
      if (!out->path.empty()) {
        out->path += '\\';
        out->lpath += '\\';
      }
      out->path += name;
      appendFolded(out->lpath, name);
      out->names.push_back(name);
    }
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

std::string joinKeyPath(std::string_view a, std::string_view b) {
  // An empty side joins without a separator, so joinKeyPath("", "a") is "a".
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string s;
  s.reserve(a.size() + 1 + b.size());
  s.append(a).append(1, '\\').append(b);
  return s;
}

}  // namespace regimpl

using namespace regimpl;

bool RegParseKeyName(std::string_view fullName, HKEY* hive, std::string* subKey) {
  fullName = cName(fullName);
  while (!fullName.empty() && fullName.front() == '\\') fullName.remove_prefix(1);
  const std::size_t sep = fullName.find('\\');
  const std::string_view first = fullName.substr(0, sep);
  static const struct {
    const char* name;
    const char* shortName;
    std::int64_t hive;
  } kHives[] = {{"HKEY_LOCAL_MACHINE", "HKLM", 1},
                {"HKEY_CURRENT_USER", "HKCU", 2},
                {"HKEY_DYN_DATA", "HKDD", 3},
                {"HKEY_USERS", "HKU", 4}};
  for (const auto& h : kHives) {
    if (equalsNoCase(first, h.name) || equalsNoCase(first, h.shortName)) {
      if (hive) *hive = hiveHandle(h.hive);
      // The rest after the first separator is passed on unsplit; nothing after the hive name
      // yields an empty path.
      if (subKey) *subKey = sep == std::string_view::npos ? std::string() : std::string(fullName.substr(sep + 1));
      return true;
    }
  }
  return false;
}

}  // namespace tarrivo::platform
