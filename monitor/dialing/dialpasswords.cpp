/*
 * Reads and writes dial passwords in the INI file dial.ini, and reads further users' passwords
 * from the registry. Both INI functions use splitLines, which keeps each line's text and marks
 * headers and key lines, so a write can reproduce the file line by line and change only the
 * Account section. The file's encoding is judged once per call: valid UTF-8 is used as is, and
 * anything else is taken as ANSI and converted. The MultiUser functions read the account's sub-key
 * through the settings layer and decode each value from the same stored-password form.
 */
#include "monitor/dialing/dialpasswords.h"

#include "core/accounts/storedpassword.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/textutil.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {

using platform::stripBlanks;

// Matched without regard to case; a write that finds no such section appends one spelled this way.
constexpr std::string_view kSection = "Account";

// One line of the file, split where it is a key line.
struct Line {
  std::string text;  // without its line end
  bool header = false;
  std::string section;  // of a header
  bool keyLine = false;
  std::string key;         // trimmed, as in the file
  std::string_view value;  // into text: after "=", blanks trimmed
};

// Splits on '\n' and drops one trailing '\r' per line, and a file ending in a line end yields no
// empty last line; *crlf becomes true when any line had "\r\n". Example: "  user = 41 " gives key
// "user" and value "41", "[ Account ]" gives section "Account", and a line starting with ';' is
// neither.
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
    const std::string_view t = stripBlanks(l.text);
    if (!t.empty() && t.front() == '[') {
      const std::size_t close = t.find(']');
      // A header without ']' takes the rest of the line as its name.
      l.header = true;
      l.section =
          std::string(stripBlanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    } else if (!t.empty() && t.front() != ';') {
      const std::size_t eq = l.text.find('=');
      if (eq != std::string::npos) {
        l.keyLine = true;
        l.key = std::string(stripBlanks(std::string_view(l.text).substr(0, eq)));
        l.value = stripBlanks(std::string_view(l.text).substr(eq + 1));
      }
    }
  }
  return lines;
}

// A user name an INI key can hold and read back as the same key.
bool usableKey(std::string_view user) {
  // Rejects names that would read back differently: blanks at either end are trimmed by the
  // reader, a leading '[' or ';' makes a header or comment, and '=' or a line end would split the
  // line.
  if (user.empty() || user != stripBlanks(user)) return false;
  if (user.front() == '[' || user.front() == ';') return false;
  for (char c : user)
    if (c == '=' || c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

}  // namespace

std::string DialIniPath() { return platform::resolvePath("setting\\dial.ini"); }

std::string ReadDialPassword(std::string_view user) {
  std::string bytes;
  if (user.empty() || !platform::readWholeFile(DialIniPath(), &bytes)) return {};
  const bool utf8 = platform::isValidUtf8(bytes);
  bool crlf = false;
  bool inSection = false;
  // Every header resets inSection, so every Account section in the file is searched, in order.
  for (const Line& l : splitLines(bytes, &crlf)) {
    if (l.header) {
      inSection = core::SameTextNoCase(utf8 ? l.section : platform::ansiToUtf8(l.section), kSection);
      continue;
    }
    if (!inSection || !l.keyLine) continue;
    // The first key of that name counts, as with every INI reader.
    if (core::SameTextNoCase(utf8 ? l.key : platform::ansiToUtf8(l.key), user))
      return core::DecodeStoredPassword(l.value);
  }
  return {};
}

bool WriteDialPassword(std::string_view user, std::string_view password) {
  if (!usableKey(user)) return false;
  const std::string path = DialIniPath();
  std::string bytes;
  // A missing or unreadable file leaves bytes empty, and the loop below then writes a file holding
  // only the new Account section.
  platform::readWholeFile(path, &bytes);
  // Text outside the complemented values is kept, in UTF-8 from now on.
  const bool utf8 = platform::isValidUtf8(bytes);
  auto text = [utf8](std::string_view s) { return utf8 ? std::string(s) : platform::ansiToUtf8(s); };
  bool crlf = false;
  std::vector<Line> lines = splitLines(bytes, &crlf);

  const std::string entry = std::string(user) + "=" + core::EncodeStoredPassword(password);
  std::vector<std::string> out;
  bool inSection = false, sawSection = false, written = false;
  // Set after the header and after each key line of the section, so a new entry goes after the
  // last key and before any blank or comment lines that end the section.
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
      // Only the first Account section is edited; a later one is copied as plain text.
      inSection = !sawSection && core::SameTextNoCase(text(l.section), kSection);
      if (inSection) sawSection = true;
      out.push_back(text(l.text));
      if (inSection) lastKeyOfSection = out.size();
      continue;
    }
    if (inSection && l.keyLine) {
      const std::string key = text(l.key);
      // Only the first matching key is replaced; later duplicates fall to the else branch and keep
      // their own values.
      if (!written && core::SameTextNoCase(key, user)) {
        // The key keeps the spelling it has in the file.
        out.push_back(key + "=" + core::EncodeStoredPassword(password));
        written = true;
      } else {
        // Every complemented value is kept byte for byte, in the hex form.
        out.push_back(key + "=" + core::StoredPasswordAsHex(l.value));
      }
      lastKeyOfSection = out.size();
      continue;
    }
    out.push_back(text(l.text));
  }
  closeSection();
  // Example: a file holding only "[Other]" becomes "[Other]", an empty line, "[Account]" and the
  // entry.
  if (!sawSection) {
    if (!out.empty() && !out.back().empty()) out.push_back({});
    out.push_back("[" + std::string(kSection) + "]");
    out.push_back(entry);
  }
  std::string file;
  // Each line gets the line end the file used (LF for a new file), so the written file always ends
  // with one.
  for (const std::string& line : out) file += line + (crlf ? "\r\n" : "\n");
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) platform::makeDirectories(path.substr(0, slash));
  return platform::writeSecretFile(path, file);
}

std::vector<std::string> MultiUserNames(const std::string& accountKey) {
  std::vector<std::string> names;
  // The true flag creates the sub-key when it is missing; a value with an empty name is skipped.
  const core::RegKey key = settings::OpenKey(settings::multiuser::key, {accountKey}, true);
  if (!key.isOpen()) return names;
  for (const platform::RegValue& v : platform::RegListValues(key.handle()))
    if (!v.name.empty()) names.push_back(v.name);
  return names;
}

std::string MultiUserPassword(const std::string& accountKey, const std::string& user) {
  if (user.empty()) return {};
  // Opened without the create flag that MultiUserNames passes; an absent key or an empty value
  // gives "".
  const core::RegKey key = settings::OpenKey(settings::multiuser::key, {accountKey});
  if (!key.isOpen()) return {};
  const std::string stored = settings::Read(key, settings::multiuser::password, {user});
  if (stored.empty()) return {};
  return core::DecodeStoredPassword(stored);
}

}  // namespace tarrivo::monitor
