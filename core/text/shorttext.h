#pragma once
// Length-prefixed texts in fixed record fields (a length byte followed by
// the characters in the ANSI code page, padded to the field's width), as the
// suite's small list files store them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarrivo::core {

struct ShortField {
  std::size_t offset;
  std::size_t size;  // length byte included
};

enum class ShortTextResult { Ok, BadLength, ControlBytes };

// Reads the field of `record` into `utf8`. A length byte beyond the field
// and control characters in the text are refused (`utf8` untouched).
ShortTextResult GetShortText(std::string_view record, ShortField field, std::string* utf8);
// Writes `utf8` into the field, cut to its width without splitting a character.
void PutShortText(std::string& record, ShortField field, std::string_view utf8);

}  // namespace tarrivo::core
