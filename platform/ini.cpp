/*
 * Parses a private-profile file into an IniFile held in memory and writes it back, and builds the
 * Windows-style profile functions on top of it. load splits the text into preamble lines and
 * sections whose entries keep their source line. Reads search sections and keys by trimmed,
 * case-insensitive name and take the first match. write and the remove calls edit entries, and
 * only an edited entry loses its verbatim flag, so serialize reproduces every other line byte for
 * byte. Saves go through prepareSave, which follows a symbolic link, creates the folder and
 * re-encodes the text as it was read; the write and delete functions hold a FileLock across load,
 * change and save.
 */
#include "platform/ini.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/filelock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::platform {
namespace {

// Both names are trimmed and compared without case, so " Port " and "PORT" name the same key.
bool sameName(std::string_view a, std::string_view b) { return equalsNoCase(stripBlanks(a), stripBlanks(b)); }

std::string unquote(std::string_view value) {
  // Only one pair of quotes goes, and only when both ends hold one: "\"a\"" gives a, "\"a" stays
  // as it is, and a lone "\"" is kept because its size is 1.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A line break in a header would split it over two lines, and the section could never be found
// again under that name.
bool validSectionName(std::string_view s) { return !stripBlanks(s).empty() && !hasLineBreak(s); }

bool validKeyName(std::string_view s) {
  s = stripBlanks(s);
  // A key beginning with "[" would read back as a header and one beginning with ";" as a comment;
  // an "=" inside would move the split point on the next load.
  return !s.empty() && !hasLineBreak(s) && s.find('=') == std::string_view::npos && s.front() != '[' &&
         s.front() != ';';
}

// Each CR or LF becomes one blank, so the length stays: "a\r\nb" becomes "a  b".
std::string oneLine(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// As Windows: optional sign, "0x" for hexadecimal, then the leading digits.
std::optional<int> leadingInt(std::string_view text) {
  // Trace: "-0x10" takes the sign, then the prefix, and gives -16. "0x" alone has size 2, so it
  // stays decimal: the "0" counts as a digit, "x" stops the loop, and the result is 0.
  text = stripBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint32_t value = 0;  // wraps like the 32-bit original
  std::size_t digits = 0;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    value = value * base + d;
    ++digits;
  }
  // No digit at all, as in "abc" or "-", gives nullopt, so the caller's default applies.
  if (digits == 0) return std::nullopt;
  // The negation is done in unsigned arithmetic, then cast: "-7" gives 7, then 0xFFFFFFF9, then
  // -7. "4294967297" wraps to 1.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

// Serialises one read-modify-write of a file among all programs of this
// program directory (the lock directory is per program directory), named by
// the file's real path so that every spelling of it takes the same lock.
class FileLock {
 public:
  // With no lock directory, fd_ stays -1 and the change goes ahead without a lock; the destructor
  // closes only a descriptor that openLocked returned.
  explicit FileLock(const std::string& file) {
    const std::string dir = lockDir();
    if (dir.empty()) return;
    fd_ = openLocked(dir + "/ini-" + hashName(canonicalPath(file)) + ".lock");
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  // Copying is deleted, since two copies would close the same descriptor twice.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

// --- IniFile ---------------------------------------------------------------

IniFile::IniFile(std::string_view path) { load(path); }

// Every per-file field is reset before the read, so a reload keeps nothing of an earlier file,
// except ansi_: a plain-ASCII file leaves it as setAnsi set it.
bool IniFile::load(std::string_view path, std::uint64_t maxBytes) {
  path_ = resolvePath(path);
  sections_.clear();
  preamble_.clear();
  crlf_ = false;
  bom_ = false;
  codePage_ = 0;
  std::string bytes;
  const ReadResult read = readRegularFile(path_, maxBytes, &bytes);
  // A missing file is a new, empty one that a save may create; any other failure marks the file
  // refused, and then save and saveSecret return false.
  refused_ = read != ReadResult::kOk && read != ReadResult::kMissing;
  if (read != ReadResult::kOk) {
    if (read != ReadResult::kMissing) logWarning("ini", path_ + ": " + readResultText(read));
    return false;
  }

  std::string text;
  // Text that is not valid UTF-8 is converted from the current ANSI code page, and codePage_ keeps
  // that page for converting back on save. A BOM is recognised only in the UTF-8 branch.
  if (isValidUtf8(bytes)) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      bom_ = true;
      bytes.erase(0, 3);
    }
    // A plain ASCII file keeps the encoding the caller chose; one with
    // UTF-8 characters is UTF-8.
    for (unsigned char c : bytes)
      if (c >= 0x80) {
        ansi_ = false;
        break;
      }
    text = std::move(bytes);
  } else {
    ansi_ = true;
    codePage_ = GetACP();
    text = ansiToUtf8(bytes, codePage_);
  }
  const auto firstLf = text.find('\n');
  // The line-end style comes from the first line alone: "a\r\nb\n" counts as CRLF, and a save
  // writes every line with CRLF.
  crlf_ = firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r';

  std::size_t pos = 0;
  // A final "\n" yields no empty last line, because pos then equals the size: "a\n" is one line,
  // "a\n\n" is "a" and "".
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Every CR before the line end goes: one kept would come back as part of
    // the line end after a save with LF line ends, and the line would change.
    while (!line.empty() && line.back() == '\r') line.pop_back();

    const std::string_view t = stripBlanks(line);
    // The name runs to the last "]" of the line: "[a]b]" gives "a]b", and "[Main" with no "]"
    // gives "Main". A repeated header becomes a second Section, which findSection never reaches.
    if (!t.empty() && t.front() == '[') {
      const auto close = t.rfind(']');
      const std::string_view name =
          close == std::string_view::npos || close == 0 ? t.substr(1) : t.substr(1, close - 1);
      sections_.push_back(Section{std::string(stripBlanks(name)), {}, line});
      continue;
    }
    Entry entry;
    entry.line = line;
    entry.verbatim = true;
    const auto eq = t.find('=');
    // A line before any section, a comment, or a line without "=" keeps an empty key and is only
    // written back. The value keeps its quotes: "k = \"x\" " stores key k and value "\"x\"", and
    // unquote applies on read.
    if (!sections_.empty() && !t.empty() && t.front() != ';' && eq != std::string_view::npos) {
      entry.key = std::string(stripBlanks(t.substr(0, eq)));
      entry.value = std::string(stripBlanks(t.substr(eq + 1)));
    }
    if (sections_.empty())
      preamble_.push_back(std::move(line));
    else
      sections_.back().entries.push_back(std::move(entry));
  }
  return true;
}

// Every line gets a line end, so a file whose last line had none gains one. A section built by
// write has no header line, and "[name]" is made from its name.
std::string IniFile::serialize() const {
  const char* eol = crlf_ ? "\r\n" : "\n";
  std::string out;
  for (const auto& line : preamble_) out.append(line).append(eol);
  for (const auto& section : sections_) {
    out.append(section.line.empty() ? "[" + section.name + "]" : section.line).append(eol);
    for (const auto& e : section.entries) {
      if (e.verbatim)
        out.append(e.line);
      else
        out.append(e.key).append("=").append(e.value);
      out.append(eol);
    }
  }
  return out;
}

// realpath fails for a file that does not exist yet, and then path_ itself is the target. The
// folder is "/" for "/x.ini" and "." for a bare "x.ini".
std::string IniFile::prepareSave(std::string* data) const {
  // Write through a symbolic link to the file it names.
  std::string target = path_;
  if (char* real = realpath(path_.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  makeDirectories(dir);

  // codePage_ is 0 when the file was not read as ANSI, for example a new file after setAnsi(true),
  // so the current code page is used. The BOM is written back only in the UTF-8 branch.
  if (ansi_) {
    *data = utf8ToAnsi(serialize(), codePage_ ? codePage_ : GetACP());
  } else {
    *data = bom_ ? "\xEF\xBB\xBF" : "";
    *data += serialize();
  }
  return target;
}

bool IniFile::save(unsigned mode) const {
  // path_ is empty for an IniFile that was default-constructed and never loaded.
  if (path_.empty() || refused_) return false;
  std::string data;
  const std::string target = prepareSave(&data);
  return writeFileReplacing(target, data, fileModeOr(target, mode), /*flush=*/true);
}

bool IniFile::saveSecret() const {
  if (path_.empty() || refused_) return false;
  std::string data;
  const std::string target = prepareSave(&data);
  return writeSecretFile(target, data);
}

// The refusal belonged to the old path, so it is cleared. path_ keeps the new name even when the
// save fails.
bool IniFile::saveAs(std::string_view path, unsigned mode) {
  path_ = resolvePath(path);
  refused_ = false;
  return save(mode);
}

// Returns the first section of that name in file order. Later duplicates are reached only by
// removeKey and removeSection, which walk them all.
IniFile::Section* IniFile::findSection(std::string_view name) {
  for (auto& s : sections_)
    if (sameName(s.name, name)) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
  for (const auto& s : sections_)
    if (sameName(s.name, name)) return &s;
  return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  for (const auto& e : s->entries)
    if (!e.key.empty() && sameName(e.key, key)) return unquote(e.value);
  return std::nullopt;
}

std::string IniFile::read(std::string_view section, std::string_view key, std::string_view def) const {
  auto v = value(section, key);
  return v ? *v : std::string(def);
}

int IniFile::readInt(std::string_view section, std::string_view key, int def) const {
  const auto v = value(section, key);
  if (!v) return def;
  // A value that is present but not a number gives def: "abc" gives def, "12abc" gives 12.
  return leadingInt(*v).value_or(def);
}

bool IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
  // Names are checked before anything is touched, so a refused call leaves the file in memory
  // unchanged.
  if (!validSectionName(section) || !validKeyName(key)) return false;
  const std::string v = oneLine(value);
  Section* s = findSection(section);
  if (!s) {
    // A new section goes to the end, set off by a blank line.
    if (!sections_.empty()) {
      auto& last = sections_.back().entries;
      const bool endsBlank =
          !last.empty() && last.back().verbatim && last.back().key.empty() && stripBlanks(last.back().line).empty();
      if (!endsBlank) last.push_back(Entry{{}, {}, {}, true});
    } else if (!preamble_.empty() && !stripBlanks(preamble_.back()).empty()) {
      preamble_.emplace_back();
    }
    sections_.push_back(Section{std::string(stripBlanks(section)), {}, {}});
    s = &sections_.back();
  }
  for (auto& e : s->entries) {
    if (!e.key.empty() && sameName(e.key, key)) {
      // A verbatim line is rebuilt as key=value even when its value is unchanged, so its spacing
      // is lost: "k = 1" written with "1" becomes "k=1". Only an entry already rebuilt with an
      // equal value is left alone.
      if (e.value != v || e.verbatim) {
        e.value = v;
        e.verbatim = false;  // the key keeps the spelling it had in the file
      }
      return true;
    }
  }
  // A new key goes after the last key of the section, before any blank
  // lines or comments that lead into the next section.
  std::size_t at = 0;
  // With entries [k1, ";c", k2, "", ";next"], at becomes 3, so the new key follows k2. In a
  // section without keys, at stays 0 and the key goes before its comments.
  for (std::size_t i = 0; i < s->entries.size(); ++i)
    if (!s->entries[i].key.empty()) at = i + 1;
  s->entries.insert(s->entries.begin() + static_cast<std::ptrdiff_t>(at),
                    Entry{std::string(stripBlanks(key)), v, {}, false});
  return true;
}

void IniFile::removeKey(std::string_view section, std::string_view key) {
  for (auto& s : sections_) {
    // Unlike a write, this clears the key in every section of that name and removes every
    // duplicate of the key.
    if (!sameName(s.name, section)) continue;
    std::erase_if(s.entries, [&](const Entry& e) { return !e.key.empty() && sameName(e.key, key); });
  }
}

void IniFile::removeSection(std::string_view section) {
  // Removes every section of that name with all its comments and blank lines; the preamble stays.
  std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); });
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

std::vector<std::string> IniFile::sections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) {
    bool seen = false;
    // Case-variant duplicates are listed once, spelled as the first occurrence.
    for (const auto& n : names) seen = seen || sameName(n, s.name);
    if (!seen) names.push_back(s.name);
  }
  return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
  std::vector<std::string> names;
  for (const auto& [key, value] : entries(section)) names.push_back(key);
  return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::entries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const Section* s = findSection(section);
  if (!s) return out;
  // The first of keys that differ only in case counts, as a read finds it.
  std::unordered_set<std::string> seen;
  seen.reserve(s->entries.size());
  for (const auto& e : s->entries) {
    if (e.key.empty()) continue;
    // Folding uses ASCII lowering, the same rule sameName applies.
    std::string folded = e.key;  // stored stripped of blanks
    for (char& c : folded) c = asciiLower(c);
    if (seen.insert(std::move(folded)).second) out.emplace_back(e.key, unquote(e.value));
  }
  return out;
}

// --- Private-profile functions ---------------------------------------------

std::string GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                                     std::string_view file) {
  // Each read loads the whole file afresh, without taking the lock.
  return IniFile(file).read(section, key, defaultValue);
}

int GetPrivateProfileIntA(std::string_view section, std::string_view key, int defaultValue, std::string_view file) {
  return IniFile(file).readInt(section, key, defaultValue);
}

bool WritePrivateProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                                std::string_view file) {
  if (!validSectionName(section) || !validKeyName(key)) return false;
  const std::string path = resolvePath(file);
  FileLock lock(path);
  IniFile ini(path);
  // A value that reads back the same already is left alone: no rewrite.
  if (ini.value(section, key) == std::optional<std::string>(unquote(stripBlanks(oneLine(value))))) return true;
  return ini.write(section, key, value) && ini.save();
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key, std::string_view file) {
  const std::string path = resolvePath(file);
  FileLock lock(path);
  IniFile ini;
  // load also returns false for a file that exists but was not read, such as one that is too
  // large; that case too reports success and changes nothing.
  if (!ini.load(path)) return true;  // nothing to delete
  // An absent key needs no save, so the file is not rewritten.
  if (!ini.value(section, key)) return true;
  ini.removeKey(section, key);
  return ini.save();
}

bool DeletePrivateProfileSection(std::string_view section, std::string_view file) {
  const std::string path = resolvePath(file);
  FileLock lock(path);
  IniFile ini;
  if (!ini.load(path)) return true;
  if (!ini.hasSection(section)) return true;
  ini.removeSection(section);
  return ini.save();
}

std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file) { return IniFile(file).sections(); }

std::vector<std::string> GetPrivateProfileKeys(std::string_view section, std::string_view file) {
  return IniFile(file).keys(section);
}

}  // namespace tarrivo::platform
