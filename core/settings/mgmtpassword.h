#pragma once
// The management password (root value `password`): asked before the exit,
// the configuration program and the history browser are let through. It is
// only ever compared, so it is stored as a salted hash; a clear value left by
// an older store is still accepted and becomes a hash when next written.

#include <string>
#include <string_view>

namespace tarrivo::core {

// The stored form ("" when no password is set).
std::string ReadManagementPassword();
// True when no password is set or `typed` (trimmed) is the password.
bool CheckManagementPassword(std::string_view typed);
// Stores the hash of `clear` (trimmed); an empty text removes the password.
// False when the value could not be written.
bool WriteManagementPassword(std::string_view clear);

}  // namespace tarrivo::core
