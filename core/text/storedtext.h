#pragma once
// Money and clock-time texts as the settings store them.

#include <string_view>

#include "core/text/datetime.h"

namespace tarrivo::core {

// A money or rate text as stored ("3.00", " 0.50"): blanks count as zeros;
// 0 when it is no number.
long double MoneyFromText(std::string_view text);
// A clock time "HH:MM" or "HH:MM:SS" as a time of day; an empty text is
// 00:00, a text that is no time gives `def`.
TDateTime TimeFromText(std::string_view text, TDateTime def);

}  // namespace tarrivo::core
