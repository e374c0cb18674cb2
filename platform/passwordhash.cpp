/*
 * Hashes passwords into libsodium's Argon2 strings at interactive limits and checks typed
 * passwords against such a hash or a clear legacy value; libsodium is initialised once, on first
 * use.
 */
#include "platform/passwordhash.h"

#include <sodium.h>

#include <string>

namespace tarrivo::platform {

namespace {
bool sodiumReady() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}
}  // namespace

std::string HashPassword(std::string_view clear) {
  if (!sodiumReady()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, clear.data(), clear.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return std::string(out);
}

bool IsPasswordHash(std::string_view stored) {
  return stored.starts_with("$argon2id$") || stored.starts_with("$argon2i$");
}

bool VerifyPassword(std::string_view stored, std::string_view typed) {
  if (!IsPasswordHash(stored)) {
    // A clear value from an older store: constant-time text comparison.
    if (stored.size() != typed.size()) return false;
    // Lengths are compared first, so only the length can show in timing; two empty values match.
    return stored.empty() || sodium_memcmp(stored.data(), typed.data(), stored.size()) == 0;
  }
  // A value too long for the hash buffer is rejected.
  if (!sodiumReady() || stored.size() >= crypto_pwhash_STRBYTES) return false;
  const std::string str(stored);  // NUL-terminated copy
  return crypto_pwhash_str_verify(str.c_str(), typed.data(), typed.size()) == 0;
}

}  // namespace tarrivo::platform
