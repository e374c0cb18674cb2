
/*
 * Chooses, stores and loads the suite's language file. The current name is the stored choice in
 * the language INI. With none, or with "Automatic", the locale's language is used when its file
 * exists, else the caller's default. LanguageFilePath turns a name into a file in the setting
 * directory. TLanguage loads that INI file and answers every lookup with the caller's default when
 * nothing loaded.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "core/text/language.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace fs = std::filesystem;

std::string LocaleLanguageName() {
  // The order in which the C library itself looks for the messages' locale.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value == nullptr || value[0] == '\0') continue;
    const std::string_view v(value);
    // The first non-empty variable decides, even when it is not zh. So LC_ALL="C" gives English
    // although LANG may be "zh_CN". "zh_TW.UTF-8" and "ZH" both give Chinese.
    return v.size() >= 2 && (v[0] == 'z' || v[0] == 'Z') && (v[1] == 'h' || v[1] == 'H') ? "Chinese" : "English";
  }
  return "English";
}

std::string StoredLanguageChoice() {
  return Trim(platform::GetPrivateProfileStringA("Now", "langset", "", platform::resolvePath(kLanguageIni)));
}

std::string CurrentLanguageName(std::string_view def) {
  std::string name = StoredLanguageChoice();
  // "Automatic" is matched without case. Any other stored name is returned even when its file is
  // missing.
  if (!name.empty() && !SameTextNoCase(name, kAutomaticLanguage)) return name;
  std::string locale = LocaleLanguageName();
  if (platform::fileExists(LanguageFilePath(locale))) return locale;
  return std::string(def);
}

bool StoreLanguageChoice(std::string_view name) {
  return platform::WritePrivateProfileStringA("Now", "langset", std::string(name), platform::resolvePath(kLanguageIni));
}

void SettleLanguageChoice() {
  // Any stored choice is left alone, "Automatic" included. The locale's name is written only when
  // its file exists, so with no file nothing is stored and the check runs again on the next start.
  if (!StoredLanguageChoice().empty()) return;
  const std::string locale = LocaleLanguageName();
  if (platform::fileExists(LanguageFilePath(locale))) StoreLanguageChoice(locale);
}

bool ChineseTexts() {
  TLanguage lang;
  // The code page decides when no file loads or when the file has no CharSet. The default of -1
  // marks an absent key.
  if (!lang.LoadCurrent("Chinese")) return platform::GetACP() == 936;
  const int charSet = lang.Int("Language", "CharSet", -1);
  if (charSet < 0) return platform::GetACP() == 936;
  return charSet == 134 || charSet == 136;  // GB2312_CHARSET, CHINESEBIG5_CHARSET
}

std::string LanguageFilePath(std::string_view name) {
  std::string safe = platform::safeFileName(std::string(name) + ".ln");
  // A name that yields no usable file name falls back to the System file.
  if (safe.empty()) safe = "System.ln";
  return platform::resolveIn(platform::resolvePath("setting"), safe);
}

std::vector<std::string> ListLanguageNames() {
  std::vector<std::string> names;
  std::error_code ec;
  const fs::path dir = platform::resolvePath("setting");
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string file = it->path().filename().string();
    if (file.size() < 3) continue;
    if (!SameTextNoCase(std::string_view(file).substr(file.size() - 3), ".ln")) continue;
    // The name runs up to the first dot, so "Chinese.big5.ln" lists as "Chinese".
    std::string name = file.substr(0, file.find('.'));
    if (!name.empty()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  // unique only works on sorted input. Files such as "A.ln" and "A.x.ln" give the same name once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) names.push_back("System");
  return names;
}

bool TLanguage::Load(std::string_view path) {
  // The counter is shared by every TLanguage in the process and is atomic, so each Load, failed
  // ones too, gets a new generation even across threads.
  static std::atomic<std::uint64_t> loads{0};
  generation_ = ++loads;
  const std::string full = platform::resolvePath(path);
  loaded_ = platform::fileExists(full);
  // The old contents are dropped before loading, so a failed load leaves no texts from the
  // previous file.
  ini_ = platform::IniFile();
  // A language file is a few tens of kilobytes; anything but a regular file
  // within kLanguageFileMaxBytes is refused (the log says why).
  if (loaded_) loaded_ = ini_.load(full, kLanguageFileMaxBytes);
  return loaded_;
}

bool TLanguage::LoadCurrent(std::string_view defaultName) {
  return Load(LanguageFilePath(CurrentLanguageName(defaultName)));
}

std::string TLanguage::Text(std::string_view section, std::string_view key, std::string_view def) const {
  if (!loaded_) return std::string(def);
  return ini_.read(section, key, def);
}

std::string TLanguage::Text(std::string_view section, int key, std::string_view def) const {
  return Text(section, std::to_string(key), def);
}

int TLanguage::Int(std::string_view section, std::string_view key, int def) const {
  if (!loaded_) return def;
  return ini_.readInt(section, key, def);
}

std::string ProductName(const TLanguage& language) {
  std::string name = language.Text("Product", 0);
  return name.empty() ? std::string("Tarrivo") : name;
}

std::string ProgramWindowTitle(const TLanguage& language, ProgramTitle program, std::string_view version) {
  std::string part = language.Text("Product", static_cast<int>(program));
  // Only the first "%1" is replaced. For example, "Monitor %1" with version "2.0" becomes "Monitor
  // 2.0 - Tarrivo" when the file has no product name.
  if (const auto at = part.find("%1"); at != std::string::npos) part.replace(at, 2, version);
  const std::string product = ProductName(language);
  return part.empty() ? product : part + " - " + product;
}

}  // namespace tarrivo::core
