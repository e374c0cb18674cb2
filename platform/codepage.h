#pragma once
// The ANSI code page and conversions between it and UTF-8 (glibc iconv).
// Inside the programs text is UTF-8; bytes are converted only where a stored
// format or a peer fixes them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarrivo::platform {

// TARRIVO_ACP when set, else 936 for a zh_CN/zh_SG locale, else 1252.
unsigned GetACP();

// Whether every byte is below 0x80. Such a text is the same bytes in UTF-8
// and in every ANSI code page (they all extend ASCII), so the forms below
// without a code page give it back unchanged without asking GetACP: the
// monitor converts dozens of such texts (addresses, device names, times)
// every second.
bool isAscii(std::string_view text);

// ANSI bytes of code page `cp` (936 = GBK, 1252 = Windows Western) to UTF-8
// and back. Bytes that cannot be converted become "?" (never throws, never
// fails). A trailing half of a two-byte character is dropped.
std::string ansiToUtf8(std::string_view ansi, unsigned cp);
std::string utf8ToAnsi(std::string_view utf8, unsigned cp);
inline std::string ansiToUtf8(std::string_view ansi) {
  return isAscii(ansi) ? std::string(ansi) : ansiToUtf8(ansi, GetACP());
}
inline std::string utf8ToAnsi(std::string_view utf8) {
  return isAscii(utf8) ? std::string(utf8) : utf8ToAnsi(utf8, GetACP());
}

bool isValidUtf8(std::string_view text);
// UTF-8 when valid UTF-8, else the ANSI code page (how language files,
// .reg files and other outside texts are read).
std::string textFromFile(std::string_view bytes);

// Length in bytes of the text in the ANSI code page.
std::size_t ansiLength(std::string_view utf8, unsigned cp);
inline std::size_t ansiLength(std::string_view utf8) {
  return isAscii(utf8) ? utf8.size() : ansiLength(utf8, GetACP());
}
// The longest prefix of `utf8` whose ANSI form fits in `maxBytes`, never
// splitting a character.
std::string truncateToAnsiBytes(std::string_view utf8, std::size_t maxBytes, unsigned cp);
inline std::string truncateToAnsiBytes(std::string_view utf8, std::size_t maxBytes) {
  if (isAscii(utf8)) return std::string(utf8.substr(0, maxBytes));
  return truncateToAnsiBytes(utf8, maxBytes, GetACP());
}

}  // namespace tarrivo::platform
