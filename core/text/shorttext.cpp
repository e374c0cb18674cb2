/*
 * Reads and writes length-prefixed ANSI texts in fixed record fields and converts them to and from
 * UTF-8 through the platform code-page helpers. The length byte is checked against the field width
 * before any bytes are read, and the text is cut to the field before it is written.
 */
#include "core/text/shorttext.h"

#include <algorithm>

#include "platform/codepage.h"

namespace tarrivo::core {

ShortTextResult GetShortText(std::string_view record, ShortField field, std::string* utf8) {
  const auto len = static_cast<unsigned char>(record[field.offset]);
  // One byte of the field holds the length, so a field of size 21 holds at most 20 characters.
  if (len >= field.size) return ShortTextResult::BadLength;
  const std::string_view raw = record.substr(field.offset + 1, len);
  for (const char c : raw)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return ShortTextResult::ControlBytes;
  *utf8 = platform::ansiToUtf8(raw);
  return ShortTextResult::Ok;
}

void PutShortText(std::string& record, ShortField field, std::string_view utf8) {
  const std::string ansi = platform::utf8ToAnsi(platform::truncateToAnsiBytes(utf8, field.size - 1));
  const std::size_t len = std::min(ansi.size(), field.size - 1);
  record[field.offset] = static_cast<char>(len);
  // Exactly len bytes are replaced, so the record keeps its size and the bytes after the text stay
  // as they were.
  record.replace(field.offset + 1, len, ansi, 0, len);
}

}  // namespace tarrivo::core
