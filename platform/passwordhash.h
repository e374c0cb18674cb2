#pragma once
// Passwords that are only ever compared (the management password) are kept
// as salted hashes (libsodium crypto_pwhash_str). A clear value left by an
// older store is still accepted; it is replaced by a hash when next written.

#include <string>
#include <string_view>

namespace tarrivo::platform {

// The storable hash of `clear`; "" when hashing failed (out of memory).
std::string HashPassword(std::string_view clear);
// True when `stored` is a hash made by HashPassword.
bool IsPasswordHash(std::string_view stored);
// Compares a typed password with the stored one: a hash is verified, a
// clear value from an older store is compared as text.
bool VerifyPassword(std::string_view stored, std::string_view typed);

}  // namespace tarrivo::platform
