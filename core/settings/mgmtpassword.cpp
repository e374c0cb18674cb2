/*
 * Reads, checks and writes the management password kept in the root key. A check passes when
 * nothing is stored and otherwise defers to platform::VerifyPassword. Writing stores
 * platform::HashPassword's result, or an empty value.
 */
#include "core/settings/mgmtpassword.h"

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/passwordhash.h"

namespace tarrivo::core {

std::string ReadManagementPassword() {
  return settings::Read(settings::OpenKey(settings::root::key, {}, true), settings::root::password);
}

bool CheckManagementPassword(std::string_view typed) {
  const std::string stored = ReadManagementPassword();
  return stored.empty() || platform::VerifyPassword(stored, Trim(typed));
}

bool WriteManagementPassword(std::string_view clear) {
  RegKey root = settings::OpenKey(settings::root::key, {}, true);
  if (!root.isOpen()) return false;
  const std::string text = Trim(clear);
  // An empty text is stored as an empty value, which CheckManagementPassword treats as no password
  // at all.
  if (text.empty()) return settings::Write(root, settings::root::password, "") == platform::ERROR_SUCCESS;
  const std::string hash = platform::HashPassword(text);
  if (hash.empty()) return false;
  return settings::Write(root, settings::root::password, hash) == platform::ERROR_SUCCESS;
}

}  // namespace tarrivo::core
