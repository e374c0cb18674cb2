#pragma once
// Small text helpers shared by the whole suite: ASCII case folding, trims,
// hexadecimal texts. Texts are byte strings (UTF-8 or ANSI); nothing here
// depends on the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarrivo::platform {

// Appends code point `c` as UTF-8 (1 to 4 bytes).
void appendUtf8(std::string& out, char32_t c);

// ASCII-only case folding: names in INI files, phone books, the registry's
// hive names and HTTP tokens compare this way whatever the locale.
char asciiLower(char c);
std::string lowered(std::string_view s);
std::string uppered(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool endsWithNoCase(std::string_view text, std::string_view suffix);

// `s` without blanks and tabs at both ends, as INI files and phone books
// surround names and values.
std::string_view stripBlanks(std::string_view s);
// `s` without blanks and control characters (bytes up to 0x20) at both ends.
std::string_view stripSpace(std::string_view s);

// Every byte as two lowercase hexadecimal digits.
std::string toHex(std::string_view bytes);
// The bytes of a hexadecimal text (digits of either case); nothing when its
// length is odd or it holds any other character.
std::optional<std::string> fromHex(std::string_view hex);

// 64-bit FNV-1a of `text`: stable across runs and machines.
std::uint64_t fnv1a(std::string_view text);
// fnv1a() as 16 lowercase hex digits: a file name for an arbitrary text
// (lock and state files named after a path or an entry).
std::string hashName(std::string_view text);

}  // namespace tarrivo::platform
