#pragma once
// Language files: every visible text is looked up by section and key in the
// current language file "setting\<name>.ln" (an INI file, read as UTF-8 when
// it is valid UTF-8, else in the ANSI code page). The current name is kept in
// "setting\language.ini", section "Now", key "langset".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.h"

namespace tarrivo::core {

// "setting\language.ini"
inline constexpr std::string_view kLanguageIni = "setting\\language.ini";
// The largest language file read (the shipped ones are under 30 KB).
inline constexpr std::uint64_t kLanguageFileMaxBytes = std::uint64_t{1} << 20;

// The stored choice meaning "follow the user's locale".
inline constexpr std::string_view kAutomaticLanguage = "Automatic";

// The language of the user's locale (the first set of LC_ALL, LC_MESSAGES,
// LANG): "Chinese" for zh, "English" for anything else, C included.
std::string LocaleLanguageName();
// What "setting\language.ini" holds (section "Now", key "langset"); "" when
// nothing was chosen yet.
std::string StoredLanguageChoice();
// The name of the current language: the stored choice; with none, or with
// "Automatic", the locale's language when its file exists; else `def`.
std::string CurrentLanguageName(std::string_view def);
// Stores `name` (a language file's name or kAutomaticLanguage). False when
// the file cannot be written.
bool StoreLanguageChoice(std::string_view name);
// The first start of any program: with no stored choice, stores the
// locale's language, so every program of the suite agrees from then on.
void SettleLanguageChoice();
// Whether the current language file holds Chinese texts (its "Language"
// section's CharSet is GB2312 or Big5). The chosen file decides every text,
// not the locale; with no file at all the ANSI code page decides.
bool ChineseTexts();
// Path of the language file of `name`: <program dir>/setting/<name>.ln. The
// name is kept inside the setting directory.
std::string LanguageFilePath(std::string_view name);
// Names of the language files "setting\*.ln" (each up to its first "."), in
// name order; {"System"} when there is none.
std::vector<std::string> ListLanguageNames();

// The suite's window titles, section "Product" of the language file: one
// product name per language, and each program's part before it.
enum class ProgramTitle { kMonitor = 1, kToolbox = 2, kBrowser = 3, kCatcher = 4, kClock = 5 };
class TLanguage;
// The product name (key 0); "Tarrivo" when the file has none.
std::string ProductName(const TLanguage& language);
// A program's window title: its part (with "%1" the version) + " - " + the
// product name; the product name alone when the part is empty.
std::string ProgramWindowTitle(const TLanguage& language, ProgramTitle program, std::string_view version = {});

// One loaded language file. A file that is missing leaves every text at its
// default, so a program without language files still runs.
class TLanguage {
 public:
  TLanguage() = default;
  // Loads the file at `path` (a full path or one relative to the program
  // directory). False when it does not exist.
  bool Load(std::string_view path);
  // Loads the current language: CurrentLanguageName(defaultName) + ".ln".
  bool LoadCurrent(std::string_view defaultName);

  bool loaded() const { return loaded_; }
  // Another number for every load (a copy keeps its original's): texts read
  // from one generation can be kept while it is the same.
  std::uint64_t generation() const { return generation_; }
  const std::string& path() const { return ini_.path(); }

  std::string Text(std::string_view section, std::string_view key, std::string_view def = {}) const;
  std::string Text(std::string_view section, int key, std::string_view def = {}) const;
  int Int(std::string_view section, std::string_view key, int def) const;

  // Key n of "Tips_Message" (the monitor's notices, "label n").
  std::string Label(int n) const { return Text("Tips_Message", n); }
  // Key n of "Tips_main" (the monitor's short texts).
  std::string TipsMain(int n) const { return Text("Tips_main", n); }

 private:
  platform::IniFile ini_;
  bool loaded_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace tarrivo::core
