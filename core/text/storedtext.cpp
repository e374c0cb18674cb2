// Money and clock-time texts as the settings store them.

#include "core/text/storedtext.h"

#include <string>

#include "core/text/pub.h"

namespace tarrivo::core {

// A text that is no number after normalizing becomes 0, not an error.
long double MoneyFromText(std::string_view text) { return StrToExtendedDef(NormalizeNumberText(text), 0); }

TDateTime TimeFromText(std::string_view text, TDateTime def) {
  const std::string t = Trim(text);
  // An empty text gives 00:00, not def.
  if (t.empty()) return 0;
  int parts[3] = {0, 0, 0};
  int n = 0;
  std::size_t from = 0;
  while (true) {
    // A fourth piece means more than two colons, which is no clock time.
    if (n == 3) return def;
    const std::size_t colon = t.find(':', from);
    const std::string_view piece =
        std::string_view(t).substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    // The default of -1 marks a failed piece, so a negative number or a non-number both give def.
    parts[n] = StrToIntDef(piece, -1);
    if (parts[n] < 0) return def;
    ++n;
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // A single piece such as "8" is refused; "8:30" gives parts 8, 30, 0.
  if (n < 2) return def;
  TDateTime out = 0;
  return TryEncodeTime(parts[0], parts[1], parts[2], 0, &out) ? out : def;
}

}  // namespace tarrivo::core
