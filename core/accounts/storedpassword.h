#pragma once
// The stored form of a password kept in a registry text or a settings file
// (dial passwords, further users of a dial-up entry): its complemented
// bytes (every byte XOR FF) written as "hex:" followed by those bytes in
// hexadecimal. Complemented bytes are not valid UTF-8, and readers of
// registry texts and INI files may convert or trim them; the hex form
// survives both. Values in the plain complemented form, as older versions
// wrote them, are still read.

#include <string>
#include <string_view>

namespace tarrivo::core {

// "hex:" + the complemented bytes of the trimmed password in hexadecimal.
std::string EncodeStoredPassword(std::string_view password);

// A stored form back to the password: the hex form, or the plain
// complemented bytes. A result that is not UTF-8 is taken in the ANSI code
// page (passwords written by the programs of the Windows era).
std::string DecodeStoredPassword(std::string_view stored);

// Whether `stored` is in the hex form ("hex:" in any case, then hex digits).
bool IsHexStoredPassword(std::string_view stored);

// `stored` in the hex form, its bytes unchanged: the hex form as it is, a
// plain complemented value converted without being decoded.
std::string StoredPasswordAsHex(std::string_view stored);

}  // namespace tarrivo::core
