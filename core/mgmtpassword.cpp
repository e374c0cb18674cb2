/*
 * Keeps the management password as a hash in the root registry key's "password" value. An empty
 * stored value lets any typed text pass, and writing blank text clears the password.
 */
#include "core/mgmtpassword.h"

#include "core/pub.h"
#include "core/winreg.h"
#include "platform/passwordhash.h"

namespace tarrivo::core {

std::string ReadManagementPassword() { return RegKey::root({}, true).text("password", ""); }

bool CheckManagementPassword(std::string_view typed) {
  const std::string stored = ReadManagementPassword();
  // The typed text is trimmed before checking, just as WriteManagementPassword trims before
  // hashing.
  return stored.empty() || platform::VerifyPassword(stored, Trim(typed));
}

bool WriteManagementPassword(std::string_view clear) {
  RegKey root = RegKey::root({}, true);
  if (!root.isOpen()) return false;
  const std::string text = Trim(clear);
  if (text.empty()) return WriteRegText(root.handle(), "password", "") == platform::ERROR_SUCCESS;
  const std::string hash = platform::HashPassword(text);
  // A failed hash writes nothing, so the old password stays.
  if (hash.empty()) return false;
  return WriteRegText(root.handle(), "password", hash) == platform::ERROR_SUCCESS;
}

}  // namespace tarrivo::core
