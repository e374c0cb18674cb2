/*
 * Turns a password into its stored form and back. Encoding complements the text and writes it as
 * hex after the "hex:" mark. Decoding accepts that form or plain complemented bytes. A stored
 * value can also be moved to the hex form without being decoded.
 */
#include "core/accounts/storedpassword.h"

#include <optional>

#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

constexpr std::string_view kHexMark = "hex:";

// The complemented bytes of a hex form; nothing for any other text.
std::optional<std::string> hexFormBytes(std::string_view stored) {
  if (!platform::startsWithNoCase(stored, kHexMark)) return std::nullopt;
  return platform::fromHex(stored.substr(kHexMark.size()));
}

}  // namespace

std::string EncodeStoredPassword(std::string_view password) {
  return std::string(kHexMark) + platform::toHex(ComplementText(password));
}

std::string DecodeStoredPassword(std::string_view stored) {
  const std::optional<std::string> hex = hexFormBytes(stored);
  // Text without the mark, or whose hex digits fromHex does not accept, is complemented as it
  // stands, as the plain form.
  std::string password = ComplementBytes(hex ? *hex : stored);
  if (!platform::isValidUtf8(password)) password = platform::ansiToUtf8(password);
  return Trim(password);
}

bool IsHexStoredPassword(std::string_view stored) { return hexFormBytes(stored).has_value(); }

std::string StoredPasswordAsHex(std::string_view stored) {
  if (IsHexStoredPassword(stored)) return std::string(stored);
  return std::string(kHexMark) + platform::toHex(stored);
}

}  // namespace tarrivo::core
