/*
 * Fills OSVERSIONINFOA as Windows would, reporting 5.1 on the NT platform unless TARRIVO_WINVER
 * holds a well-formed "major.minor.platform". The build number comes from the table when the whole
 * triple matches one entry, else it stays 0; on the 9x platform major and minor are packed above
 * it.
 */
#include <cstdlib>
#include <string_view>

#include "platform/system.h"

namespace tarrivo::platform {
namespace {

struct KnownVersion {
  std::uint32_t major, minor, platform, build;
};

// Build numbers of the releases the suite distinguishes.
constexpr KnownVersion kKnown[] = {
    {4, 0, VER_PLATFORM_WIN32_WINDOWS, 950},    // Windows 95
    {4, 10, VER_PLATFORM_WIN32_WINDOWS, 1998},  // Windows 98
    {4, 90, VER_PLATFORM_WIN32_WINDOWS, 3000},  // Windows ME
    {4, 0, VER_PLATFORM_WIN32_NT, 1381},        // NT 4
    {5, 0, VER_PLATFORM_WIN32_NT, 2195},        // 2000
    {5, 1, VER_PLATFORM_WIN32_NT, 2600},        // XP
};

bool parseNumber(std::string_view& text, std::uint32_t* out) {
  std::uint64_t v = 0;
  std::size_t digits = 0;
  // At most nine digits are taken, so v stays below 10^9 and fits uint32; a tenth digit stays in
  // text and then fails the caller's '.' or end check.
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 9)
    v = v * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
  if (digits == 0) return false;
  text.remove_prefix(digits);
  *out = static_cast<std::uint32_t>(v);
  return true;
}

// "major.minor.platform"; false when the text has another shape.
bool parseWinver(std::string_view text, std::uint32_t* major, std::uint32_t* minor, std::uint32_t* platform) {
  if (!parseNumber(text, major) || text.empty() || text[0] != '.') return false;
  text.remove_prefix(1);
  if (!parseNumber(text, minor) || text.empty() || text[0] != '.') return false;
  text.remove_prefix(1);
  return parseNumber(text, platform) && text.empty();
}

}  // namespace

bool GetVersionExA(OSVERSIONINFOA* info) {
  if (!info) return false;
  std::uint32_t major = 5, minor = 1, platform = VER_PLATFORM_WIN32_NT;
  if (const char* v = std::getenv("TARRIVO_WINVER"); v && *v) {
    std::uint32_t ma, mi, pl;
    // A malformed value is ignored whole, keeping all three defaults rather than mixing them.
    if (parseWinver(v, &ma, &mi, &pl)) major = ma, minor = mi, platform = pl;
  }
  std::uint32_t build = 0;
  // For example 4.10 on VER_PLATFORM_WIN32_WINDOWS finds 1998, which then becomes
  // (4<<24)|(10<<16)|1998.
  for (const auto& k : kKnown)
    if (k.major == major && k.minor == minor && k.platform == platform) build = k.build;
  // The Windows 9x line keeps major and minor in the high word of the build.
  if (platform == VER_PLATFORM_WIN32_WINDOWS) build = (major << 24) | ((minor & 0xFF) << 16) | (build & 0xFFFF);
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = build;
  info->dwPlatformId = platform;
  return true;
}

}  // namespace tarrivo::platform
