#pragma once
// Typed access to the suite's registry tree. Every reader has a default and
// never fails; writers return the store's result code.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace tarrivo::core {

using platform::HKEY;
using platform::LONG;

// Root of the suite's own tree, below HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kRegRoot = "Software\\Velquor\\Tarrivo";

// Opens (create = false) or creates (create = true) `subKey` below `parent`.
bool OpenRegKey(HKEY parent, std::string_view subKey, HKEY* key, bool create);
// Names of the sub-keys of `parent\subKey`, appended to `list` in enumeration
// order; true when `list` then holds at least one name.
bool EnumRegSubKeys(HKEY parent, std::string_view subKey, std::vector<std::string>& list);

// Texts are UTF-8; a text longer than 255 bytes in the ANSI code page reads
// as the default.
std::string ReadRegText(HKEY key, std::string_view name, std::string_view def);
int ReadRegInt(HKEY key, std::string_view name, int def);
bool ReadRegBool(HKEY key, std::string_view name, bool def);
double ReadRegFloat(HKEY key, std::string_view name, double def);
long double ReadRegExtended(HKEY key, std::string_view name, long double def);

LONG WriteRegText(HKEY key, std::string_view name, std::string_view text);
LONG WriteRegInt(HKEY key, std::string_view name, int value);
LONG WriteRegBool(HKEY key, std::string_view name, bool value);
LONG WriteRegFloat(HKEY key, std::string_view name, double value);
LONG WriteRegExtended(HKEY key, std::string_view name, long double value);

// The 10-byte extended real of the stored values: the x87 80-bit format,
// little-endian (64-bit mantissa with explicit integer bit, 15-bit exponent
// biased by 16383, sign). Exact wherever long double is that format; elsewhere
// rounded to long double. A byte pattern that is no valid number (unnormal)
// reads as NaN.
using Extended80 = std::array<std::uint8_t, 10>;
Extended80 ExtendedToBytes(long double value);
long double ExtendedFromBytes(const Extended80& bytes);
// The same conversions done arithmetically, for platforms whose long double
// is not the 80-bit format (the two above use them there).
Extended80 ExtendedToBytesPortable(long double value);
long double ExtendedFromBytesPortable(const Extended80& bytes);

// A REG_SZ value named `name` holding `data` as it is, for the whole-key
// writes (RegKey::replaceValues).
platform::RegValue TextRegValue(std::string name, std::string_view data);

// An open key closed on scope exit: the usual "open, read, close" pattern.
class RegKey {
 public:
  RegKey() = default;
  // Opens `subKey` below `parent` (creating it when `create`).
  RegKey(HKEY parent, std::string_view subKey, bool create = false);
  // Opens `subKey` below the suite's root (the root itself when empty).
  static RegKey root(std::string_view subKey = {}, bool create = false);
  ~RegKey();
  RegKey(RegKey&& other) noexcept;
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  bool isOpen() const { return key_ != nullptr; }
  HKEY handle() const { return key_; }

  // Readers return the default when the key is not open.
  std::string text(std::string_view name, std::string_view def = {}) const;
  int integer(std::string_view name, int def = 0) const;
  bool boolean(std::string_view name, bool def = false) const;
  double real(std::string_view name, double def = 0.0) const;
  long double extended(std::string_view name, long double def = 0.0L) const;
  // Writers do nothing when the key is not open. A write that did not happen
  // is in the log (platform/log.h), with the value's name.
  void setText(std::string_view name, std::string_view value) const;
  void setInteger(std::string_view name, int value) const;
  void setBoolean(std::string_view name, bool value) const;
  void setReal(std::string_view name, double value) const;
  void setExtended(std::string_view name, long double value) const;
  // Replaces every value of the key by `values` in one change, so that no
  // reader ever sees an empty or half list and a crash keeps the old one
  // (platform::RegReplaceValues). Sub-keys stay. ERROR_INVALID_HANDLE when
  // the key is not open.
  LONG replaceValues(const std::vector<platform::RegValue>& values) const;

 private:
  HKEY key_ = nullptr;
};

}  // namespace tarrivo::core
