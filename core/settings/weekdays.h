#pragma once
// Weekday names that are stored - the values of a plan's Week key and the
// weekday column of the dialing schedule - are written in one spelling
// whatever the language of the window that wrote them: the built-in Chinese
// names and words. The readers know the spelling of every language file
// under setting/ as well, so that rows written under another language (or
// before this rule) keep their meaning; the configuration program converts
// them when it reads them.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/listrows.h"
#include "core/settings/winreg.h"

namespace tarrivo::core {

// Built-in weekday names (Sunday first), used when the language gives none.
const std::vector<std::string>& DefaultWeekdayNames();

// The stored names, Sunday first ("星期日" ... "星期六").
const std::array<std::string, 7>& StoredWeekdayNames();
// Every known spelling of each day (Sunday first): the stored name first,
// then the names (Tips_main 1-7) of each language file.
std::array<std::vector<std::string>, 7> WeekdaySpellings();

// The schedule's weekday words as stored (open, close and none words and
// the day names, all built-in Chinese).
ScheduleWeekdayWords StoredScheduleWeekdayWords();
// The days (Sunday first) a schedule weekday column chooses, in any known
// spelling.
std::array<bool, 7> ScheduleWeekdaysChosen(std::string_view weekdays);
// The column in the stored spelling. A column that names no day and is no
// language's "never" text is kept as it is.
std::string StoredScheduleWeekdays(std::string_view weekdays);
// The column as shown with `words` (the current language).
std::string ShownScheduleWeekdays(std::string_view weekdays, const ScheduleWeekdayWords& words);

// Whether the Week key allows day `day` (0 = Sunday): its value under the
// stored name, else under another spelling; the no-key value when none.
bool ReadWeekdayAllowed(const RegKey& week, int day);

}  // namespace tarrivo::core
