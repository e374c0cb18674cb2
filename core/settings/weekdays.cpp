/*
 * Converts weekday text between the stored spelling, which is the built-in Chinese names and
 * words, and the spelling of every language file the program can load. The words of each loadable
 * language file are cached under a mutex per program directory. WeekdaySpellings merges them with
 * the stored names. ScheduleWeekdaysChosen tests every spelling of a day against a schedule
 * column. StoredScheduleWeekdays and ShownScheduleWeekdays rebuild the column from the chosen days
 * with the stored or the given words, and pass text they don't recognise through unchanged.
 * ReadWeekdayAllowed looks a day up in a Week key under each of its spellings in turn.
 */
#include "core/settings/weekdays.h"

#include <algorithm>
#include <mutex>

#include "core/settings/settings.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

namespace s = settings;

// The schedule's words as the built-in Chinese texts (Tips_ToolBox 55-57).
constexpr const char* kStoredOpen = "每周";
constexpr const char* kStoredClose = "拨号";
constexpr const char* kStoredNone = "不拨号";

struct LanguageWords {
  std::array<std::string, 7> names;
  std::string none;
};

// A language file that fails to load is skipped. TipsMain is numbered 1 to 7, so day d is kept at
// index d - 1.
std::vector<LanguageWords> readLanguageWords() {
  std::vector<LanguageWords> out;
  for (const std::string& name : ListLanguageNames()) {
    TLanguage lang;
    if (!lang.Load(LanguageFilePath(name))) continue;
    LanguageWords w;
    for (int d = 1; d <= 7; ++d) w.names[static_cast<std::size_t>(d - 1)] = lang.TipsMain(d);
    w.none = lang.Text("Tips_ToolBox", 57);
    out.push_back(std::move(w));
  }
  return out;
}

// The shipped language files do not change while a program runs; the words
// are read once per program directory (the schedule asks every second).
std::vector<LanguageWords> languageWords() {
  // The mutex covers all three statics for concurrent callers. The words are reread when the
  // program directory changes, and also while the list is empty. When no language file loads,
  // every call reads the files again. Callers get a copy.
  static std::mutex mutex;
  static std::string dir;
  static std::vector<LanguageWords> words;
  const std::lock_guard lock(mutex);
  if (dir != platform::programDir() || words.empty()) {
    dir = platform::programDir();
    words = readLanguageWords();
  }
  return words;
}

// Blank names (after trimming) and exact duplicates are skipped. A kept name is stored untrimmed.
void addOnce(std::vector<std::string>& list, const std::string& name) {
  if (Trim(name).empty()) return;
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

}  // namespace

const std::vector<std::string>& DefaultWeekdayNames() {
  static const std::vector<std::string> names{"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  return names;
}

const std::array<std::string, 7>& StoredWeekdayNames() {
  static const std::array<std::string, 7> names = [] {
    std::array<std::string, 7> n;
    const std::vector<std::string>& d = DefaultWeekdayNames();
    // Only the first 7 entries of the default list are copied. The lambda runs once, on first use.
    std::copy(d.begin(), d.begin() + 7, n.begin());
    return n;
  }();
  return names;
}

std::array<std::vector<std::string>, 7> WeekdaySpellings() {
  std::array<std::vector<std::string>, 7> out;
  // The stored name comes first for each day. Example: Sunday starts with "星期日", and each
  // language's Sunday name is then added unless it is blank or already present.
  for (std::size_t d = 0; d < 7; ++d) out[d].push_back(StoredWeekdayNames()[d]);
  for (const LanguageWords& w : languageWords())
    for (std::size_t d = 0; d < 7; ++d) addOnce(out[d], w.names[d]);
  return out;
}

ScheduleWeekdayWords StoredScheduleWeekdayWords() {
  ScheduleWeekdayWords w;
  w.open = kStoredOpen;
  w.close = kStoredClose;
  w.none = kStoredNone;
  w.names = StoredWeekdayNames();
  return w;
}

std::array<bool, 7> ScheduleWeekdaysChosen(std::string_view weekdays) {
  const auto spellings = WeekdaySpellings();
  std::array<bool, 7> days{};
  // A day counts as chosen when any one of its spellings matches the column.
  for (std::size_t d = 0; d < 7; ++d)
    for (const std::string& name : spellings[d])
      if (ScheduleWeekdayChosen(weekdays, name)) days[d] = true;
  return days;
}

namespace {

// The column is compared trimmed against the stored none word and against each language's
// non-blank none word, also trimmed.
bool neverText(std::string_view weekdays) {
  const std::string t = Trim(weekdays);
  if (t == kStoredNone) return true;
  for (const LanguageWords& w : languageWords())
    if (!Trim(w.none).empty() && t == Trim(w.none)) return true;
  return false;
}

}  // namespace

std::string StoredScheduleWeekdays(std::string_view weekdays) {
  const std::array<bool, 7> days = ScheduleWeekdaysChosen(weekdays);
  // Unrecognised text is returned as is. Text that chooses a day, or is a "never" text, is rebuilt
  // from the day flags with the stored words.
  if (std::none_of(days.begin(), days.end(), [](bool b) { return b; }) && !neverText(weekdays))
    return std::string(weekdays);
  return ScheduleWeekdayText(StoredScheduleWeekdayWords(), days);
}

std::string ShownScheduleWeekdays(std::string_view weekdays, const ScheduleWeekdayWords& words) {
  const std::array<bool, 7> days = ScheduleWeekdaysChosen(weekdays);
  // The same rule as StoredScheduleWeekdays, but rebuilt with the caller's `words`.
  if (std::none_of(days.begin(), days.end(), [](bool b) { return b; }) && !neverText(weekdays))
    return std::string(weekdays);
  return ScheduleWeekdayText(words, days);
}

bool ReadWeekdayAllowed(const RegKey& week, int day) {
  // A day outside 0 to 6 gets the no-key value.
  if (day < 0 || day > 6) return s::NoKeyValue(s::week::day);
  const auto spellings = WeekdaySpellings();
  // spellings[day] begins with the stored name, so that name is tried first. The first spelling
  // present in the key decides the result.
  for (const std::string& name : spellings[static_cast<std::size_t>(day)])
    if (s::Has(week, s::week::day, {name})) return s::Read(week, s::week::day, {name});
  return s::NoKeyValue(s::week::day);
}

}  // namespace tarrivo::core
