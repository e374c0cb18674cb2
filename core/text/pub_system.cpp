// OS and file helpers of the common helper library.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/text/pub_system.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace fs = std::filesystem;

namespace {

// "*" any run of characters, "?" any one character, letters without case
// (ASCII), as the file system's own masks match.
bool maskMatches(std::string_view mask, std::string_view name) {
  std::size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || platform::asciiLower(mask[m]) == platform::asciiLower(name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool nameMatches(std::string_view mask, std::string_view name) {
  // "*.*" takes every name, also those without an extension.
  if (mask == "*.*" || mask == "*") return true;
  return maskMatches(mask, name);
}

void moveFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // As a move on Windows does, an existing target is kept and the
  // source stays where it is.
  if (fs::exists(fs::symlink_status(to, ec))) return;
  fs::rename(from, to, ec);
  if (!ec) return;
  // Across file systems a rename cannot work: copy, then remove the source
  // only when the copy is complete.
  std::error_code copyError;
  if (fs::copy_file(from, to, fs::copy_options::none, copyError) && !copyError) {
    fs::remove(from, ec);
  } else {
    fs::remove(to, ec);
  }
}

}  // namespace

void GetOSVersion(int* major, int* minor, std::string* platformText) {
  platform::OSVERSIONINFOA info;
  if (!platform::GetVersionExA(&info)) info = {};
  if (major) *major = static_cast<int>(info.dwMajorVersion);
  if (minor) *minor = static_cast<int>(info.dwMinorVersion);
  if (platformText) {
    std::string& text = *platformText;
    switch (info.dwPlatformId) {
      case 0:
        text = "win3x";
        break;
      case 1:
        text = "win9x";
        break;
      case 2:
        text = "winnt";
        break;
      default:
        text = "win2k";
        break;
    }
  }
}

int GetPlatformLevel() {
  platform::OSVERSIONINFOA info;
  if (!platform::GetVersionExA(&info)) return 0;
  if (info.dwPlatformId == platform::VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 4) return 3;
  return static_cast<int>(info.dwPlatformId);
}

std::string GetWindowsDir() {
  // GetWindowsDirectoryA is called with a 250-character buffer: a longer answer fails.
  std::string dir = platform::windowsDir();
  if (dir.size() >= 250) return {};
  return dir;
}

bool DirectoryExists(std::string_view path) {
  if (path.empty()) return false;
  return platform::directoryExists(platform::resolvePath(path));
}

bool MoveMatchingFiles(std::string_view sourceDir, std::string_view targetDir, std::string_view mask) {
  const fs::path source(platform::resolvePath(sourceDir));
  const fs::path target(platform::resolvePath(targetDir));
  std::vector<fs::path> matched;
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (nameMatches(mask, name)) matched.push_back(it->path());
  }
  // Collected first so that moving does not disturb the directory walk.
  for (const fs::path& from : matched) moveFile(from, target / from.filename());
  return !matched.empty();
}

std::string GetFileVersionText(std::string_view path) { return platform::fileVersionText(path); }

bool IsInternetConnected() { return platform::InternetGetConnectedState(); }

std::string GetLocalIPText() { return platform::localHostIPv4(); }

}  // namespace tarrivo::core
