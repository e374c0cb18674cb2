#pragma once
// Private-profile (INI) files with the semantics of GetPrivateProfileString /
// WritePrivateProfileString: section and key names compare without case,
// a missing file, section or key gives the default, a write creates what is
// missing and rewrites the whole file.
//
// Text: a file that is valid UTF-8 is read as UTF-8, otherwise in the ANSI
// code page; a write keeps the encoding the file had (new files: UTF-8,
// unless the caller asks for ANSI through IniFile::setAnsi). Values are
// trimmed; a value in double quotes loses the quotes, as on Windows.
//
// Lines are kept as they were: comments (";"), blank lines and lines that
// are not key=value survive a rewrite, as do CRLF line ends and a UTF-8
// byte-order mark. When a section or key appears twice, the first one is
// the one read and written. A key before the first section is ignored.
// File names are taken as resolvePath does (relative to the program
// directory). The free functions lock the file against the other programs
// for the read-modify-write of one change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::platform {

std::string GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                                     std::string_view file);
// The leading number of the value (as Windows: "12abc" gives 12, "0x1F"
// gives 31, "-7" gives -7; 32-bit wrap-around), the default when absent or
// not a number.
int GetPrivateProfileIntA(std::string_view section, std::string_view key, int defaultValue, std::string_view file);
// Writes key=value (creating file and section). True on success. A section
// or key name that could not be read back as written (empty, a line break,
// "=" in a key) is refused; line breaks in a value become blanks so that a
// value can never add lines of its own.
bool WritePrivateProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                                std::string_view file);
bool DeletePrivateProfileKey(std::string_view section, std::string_view key, std::string_view file);
bool DeletePrivateProfileSection(std::string_view section, std::string_view file);
// Names in file order.
std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file);
std::vector<std::string> GetPrivateProfileKeys(std::string_view section, std::string_view file);

// The largest INI file read: far beyond any settings or tariff model file.
inline constexpr std::uint64_t kIniMaxBytes = std::uint64_t{16} << 20;

// An INI file held in memory: load once, read many values, save once.
class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::string_view path);  // loads; a missing file is empty

  // Only a regular file of at most `maxBytes` is read (a FIFO or a device
  // named like the file never blocks or fills the memory); anything else
  // loads as an empty file, false, with the reason in the log.
  bool load(std::string_view path, std::uint64_t maxBytes = kIniMaxBytes);
  // Writes the file atomically (temporary file + rename), with `mode` bits
  // when the file is created (0600 for files holding secrets); an existing
  // file keeps its mode.
  bool save(unsigned mode = 0644) const;
  bool saveAs(std::string_view path, unsigned mode = 0644);
  // Writes a file that holds passwords: owner-only (0600) from the creation
  // of the new content on, whatever bits an older file had.
  bool saveSecret() const;

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  std::string read(std::string_view section, std::string_view key, std::string_view def = {}) const;
  int readInt(std::string_view section, std::string_view key, int def) const;
  // False (and nothing changed) for names WritePrivateProfileStringA refuses.
  bool write(std::string_view section, std::string_view key, std::string_view value);
  void removeKey(std::string_view section, std::string_view key);
  void removeSection(std::string_view section);
  bool hasSection(std::string_view section) const;
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;
  // Key/value pairs of a section in file order.
  std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

  void setAnsi(bool ansi) { ansi_ = ansi; }
  const std::string& path() const { return path_; }

 private:
  struct Entry {
    std::string key;    // empty for a line that is no key=value
    std::string value;  // as in the file (trimmed, quotes kept)
    std::string line;   // the original line, written back while unchanged
    bool verbatim = false;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::string line;  // the original header line
  };
  Section* findSection(std::string_view name);
  const Section* findSection(std::string_view name) const;
  std::string serialize() const;
  // The resolved target of a save (its folder created) and the file's bytes.
  std::string prepareSave(std::string* data) const;

  std::string path_;
  std::vector<Section> sections_;
  std::vector<std::string> preamble_;  // lines before the first section
  bool ansi_ = false;
  unsigned codePage_ = 0;  // of an ANSI file; 0: the current ANSI code page
  bool crlf_ = false;
  bool bom_ = false;
  // The file exists but was not read (not a regular file, too large): a save
  // would replace what was never read, so it is refused.
  bool refused_ = false;
};

}  // namespace tarrivo::platform
