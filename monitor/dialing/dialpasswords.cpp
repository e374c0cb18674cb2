#include "monitor/dialing/dialpasswords.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "core/pub.h"
#include "core/settings.h"
#include "core/winreg.h"
#include "platform/codepage.h"
#include "platform/filesync.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {

constexpr std::string_view kSection = "Account";
constexpr std::string_view kHexMark = "hex:";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string toHex(std::string_view bytes) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool fromHex(std::string_view hex, std::string* out) {
  if (hex.size() % 2) return false;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  *out = std::move(bytes);
  return true;
}

bool isHexForm(std::string_view value) {
  std::string unused;
  return value.size() >= kHexMark.size() && core::SameTextNoCase(value.substr(0, kHexMark.size()), kHexMark) &&
         fromHex(value.substr(kHexMark.size()), &unused);
}

bool readAll(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// One line of the file, split where it is a key line.
struct Line {
  std::string text;  // without its line end
  bool header = false;
  std::string section;  // of a header
  bool keyLine = false;
  std::string key;        // trimmed, as in the file
  std::string_view value;  // into text: after "=", blanks trimmed
};

std::vector<Line> splitLines(const std::string& bytes, bool* crlf) {
  std::vector<Line> lines;
  *crlf = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    const bool last = nl == std::string::npos;
    if (last) nl = bytes.size();
    std::string text = bytes.substr(pos, nl - pos);
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
      *crlf = true;
    }
    Line line;
    line.text = std::move(text);
    lines.push_back(std::move(line));
    pos = nl + 1;
  }
  for (Line& l : lines) {
    const std::string_view t = trimBlanks(l.text);
    if (!t.empty() && t.front() == '[') {
      const std::size_t close = t.find(']');
      l.header = true;
      l.section = std::string(trimBlanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    } else if (!t.empty() && t.front() != ';') {
      const std::size_t eq = l.text.find('=');
      if (eq != std::string::npos) {
        l.keyLine = true;
        l.key = std::string(trimBlanks(std::string_view(l.text).substr(0, eq)));
        l.value = trimBlanks(std::string_view(l.text).substr(eq + 1));
      }
    }
  }
  return lines;
}

// A user name an INI key can hold and read back as the same key.
bool usableKey(std::string_view user) {
  if (user.empty() || user != trimBlanks(user)) return false;
  if (user.front() == '[' || user.front() == ';') return false;
  for (char c : user)
    if (c == '=' || c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

// Writes `bytes` to `path` through a new owner-only file put in its place.
bool writeOwnerOnly(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  fs::create_directories(target.parent_path(), ec);
  std::random_device rd;
  const fs::path temp = target.parent_path() / (target.filename().string() + ".tmp" + std::to_string(rd()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Tightened before any secret is written into it.
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    if (ec) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  if (!platform::replaceFile(temp.string(), path)) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

std::string DialIniPath() { return platform::resolvePath("setting\\dial.ini"); }

std::string EncodeStoredPassword(std::string_view password) {
  return std::string(kHexMark) + toHex(core::ComplementText(password));
}

std::string DecodeStoredPassword(std::string_view stored) {
  std::string complemented;
  if (!isHexForm(stored) || !fromHex(stored.substr(kHexMark.size()), &complemented))
    complemented = std::string(stored);
  std::string password = core::ComplementBytes(complemented);
  if (!platform::isValidUtf8(password)) password = platform::ansiToUtf8(password);
  return core::Trim(password);
}

std::string ReadDialPassword(std::string_view user) {
  std::string bytes;
  if (user.empty() || !readAll(DialIniPath(), &bytes)) return {};
  const bool utf8 = platform::isValidUtf8(bytes);
  bool crlf = false;
  bool inSection = false;
  for (const Line& l : splitLines(bytes, &crlf)) {
    if (l.header) {
      inSection = core::SameTextNoCase(utf8 ? l.section : platform::ansiToUtf8(l.section), kSection);
      continue;
    }
    if (!inSection || !l.keyLine) continue;
    // The first key of that name counts, as with every INI reader.
    if (core::SameTextNoCase(utf8 ? l.key : platform::ansiToUtf8(l.key), user)) return DecodeStoredPassword(l.value);
  }
  return {};
}

bool WriteDialPassword(std::string_view user, std::string_view password) {
  if (!usableKey(user)) return false;
  const std::string path = DialIniPath();
  std::string bytes;
  readAll(path, &bytes);
  // Text outside the complemented values is kept, in UTF-8 from now on.
  const bool utf8 = platform::isValidUtf8(bytes);
  auto text = [utf8](std::string_view s) { return utf8 ? std::string(s) : platform::ansiToUtf8(s); };
  bool crlf = false;
  std::vector<Line> lines = splitLines(bytes, &crlf);

  const std::string entry = std::string(user) + "=" + EncodeStoredPassword(password);
  std::vector<std::string> out;
  bool inSection = false, sawSection = false, written = false;
  std::size_t lastKeyOfSection = 0;  // insertion point in `out`
  auto closeSection = [&] {
    if (inSection && !written) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(lastKeyOfSection), entry);
      written = true;
    }
  };
  for (const Line& l : lines) {
    if (l.header) {
      closeSection();
      inSection = !sawSection && core::SameTextNoCase(text(l.section), kSection);
      if (inSection) sawSection = true;
      out.push_back(text(l.text));
      if (inSection) lastKeyOfSection = out.size();
      continue;
    }
    if (inSection && l.keyLine) {
      const std::string key = text(l.key);
      if (!written && core::SameTextNoCase(key, user)) {
        // The key keeps the spelling it has in the file.
        out.push_back(key + "=" + EncodeStoredPassword(password));
        written = true;
      } else {
        // Every complemented value is kept byte for byte, in the hex form.
        out.push_back(key + "=" + (isHexForm(l.value) ? std::string(l.value) : std::string(kHexMark) + toHex(l.value)));
      }
      lastKeyOfSection = out.size();
      continue;
    }
    out.push_back(text(l.text));
  }
  closeSection();
  if (!sawSection) {
    if (!out.empty() && !out.back().empty()) out.push_back({});
    out.push_back("[" + std::string(kSection) + "]");
    out.push_back(entry);
  }
  std::string file;
  for (const std::string& line : out) file += line + (crlf ? "\r\n" : "\n");
  return writeOwnerOnly(path, file);
}

std::vector<std::string> MultiUserNames(const std::string& accountKey) {
  std::vector<std::string> names;
  const core::RegKey key = settings::OpenKey(settings::multiuser::key, {accountKey}, true);
  if (!key.isOpen()) return names;
  for (const platform::RegValue& v : platform::RegListValues(key.handle()))
    if (!v.name.empty()) names.push_back(v.name);
  return names;
}

std::string MultiUserPassword(const std::string& accountKey, const std::string& user) {
  if (user.empty()) return {};
  const core::RegKey key = settings::OpenKey(settings::multiuser::key, {accountKey});
  if (!key.isOpen()) return {};
  const std::string stored = settings::Read(key, settings::multiuser::password, {user});
  if (stored.empty()) return {};
  return DecodeStoredPassword(stored);
}

}  // namespace tarrivo::monitor
