/*
 * Reads and writes registry values through platform wrappers, in fixed byte layouts: little-endian
 * 4-byte integers and booleans, 8-byte doubles, 10-byte x87 extended reals, and text. Readers
 * return the caller's default for a missing value, a wrong byte size, an over-long text or a
 * non-finite number. Extended reals are copied byte for byte when long double already is the
 * little-endian x87 format, and packed or unpacked by hand otherwise. RegKey owns one open handle
 * and closes it on destruction or move assignment. Its readers return the default, and its setters
 * log a warning, when the key did not open.
 */
#include "core/settings/winreg.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/codepage.h"
#include "platform/log.h"

namespace tarrivo::core {

using platform::DWORD;

namespace {

// Texts longer than this (in the ANSI code page) did not fit the 256-byte
// read buffer with its terminating zero.
constexpr std::size_t kMaxTextBytes = 255;

// These are the x87 exponent bias, the all-ones exponent used for infinity and NaN, and the
// explicit integer bit at the top of the 64-bit mantissa.
constexpr int kExtBias = 16383;
constexpr int kExtMaxExp = 0x7FFF;
constexpr std::uint64_t kIntegerBit = 1ULL << 63;

// long double is the x87 format, stored little-endian in its first 10 bytes.
constexpr bool kNativeExtended = std::numeric_limits<long double>::digits == 64 &&
                                 std::numeric_limits<long double>::max_exponent == 16384 &&
                                 std::endian::native == std::endian::little;

// A null key fails without a call. The value's type is discarded, so the readers check the layout
// by byte count only.
bool queryValue(HKEY key, std::string_view name, std::vector<std::uint8_t>* data) {
  if (!key) return false;
  DWORD type = platform::REG_NONE;
  return platform::RegQueryValueExA(key, name, &type, data) == platform::ERROR_SUCCESS;
}

// Example: v = 0x01020304 with 4 bytes gives 04 03 02 01. getLE reverses this.
void putLE(std::uint64_t v, std::uint8_t* out, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t getLE(const std::uint8_t* in, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}

// A writer on a key that could not be opened: the store already logged why
// the key is missing when creating it failed; this says what was lost.
void notWritten(std::string_view name) {
  platform::logWarning("registry", "value '" + std::string(name) + "' not written: its key is not open");
}

// Bytes 0 to 7 hold the mantissa. Bytes 8 and 9 hold the 15-bit exponent, with the sign in bit 15.
Extended80 packExtended(bool negative, int exponent, std::uint64_t mantissa) {
  Extended80 b{};
  putLE(mantissa, b.data(), 8);
  const unsigned top = static_cast<unsigned>(exponent) | (negative ? 0x8000u : 0u);
  b[8] = static_cast<std::uint8_t>(top & 0xFF);
  b[9] = static_cast<std::uint8_t>(top >> 8);
  return b;
}

}  // namespace

// --- Extended reals.

Extended80 ExtendedToBytesPortable(long double value) {
  // Example: 1.0 gives frexp m = 0.5 and e = 1, so exponent = 1 + 16383 - 1 = 16383. The mantissa
  // becomes 0.5 × 2^64 = 2^63, which is exactly the integer bit.
  const bool negative = std::signbit(value);
  if (std::isnan(value)) return packExtended(negative, kExtMaxExp, 0xC000000000000000ULL);
  if (std::isinf(value)) return packExtended(negative, kExtMaxExp, kIntegerBit);
  const long double mag = std::fabs(value);
  if (mag == 0) return packExtended(negative, 0, 0);
  int e = 0;
  const long double m = std::frexp(mag, &e);  // mag = m * 2^e, m in [0.5, 1)
  int exponent = e + kExtBias - 1;
  long double scaled = 0;
  if (exponent >= 1) {
    scaled = std::nearbyint(std::ldexp(m, 64));
  } else {
    // Below the normal range: the mantissa counts units of 2^-16445.
    scaled = std::nearbyint(std::ldexp(mag, kExtBias - 1 + 63));
    exponent = 0;
  }
  const long double two64 = std::ldexp(1.0L, 64);
  // Example: an m just below 1 can round to 2^64. It becomes 2^63 with the exponent one higher,
  // keeping the same value.
  if (scaled >= two64) {  // rounding carried into the next power of two
    scaled = std::ldexp(1.0L, 63);
    ++exponent;
  }
  // A value below the normal range can round up to 2^63. It then has the integer bit set and must
  // carry exponent 1 to read back as a normal number.
  if (exponent == 0 && scaled >= std::ldexp(1.0L, 63)) exponent = 1;  // rounded up into the normals
  // A value too large for the format is stored as infinity with the same sign.
  if (exponent >= kExtMaxExp) return packExtended(negative, kExtMaxExp, kIntegerBit);
  return packExtended(negative, exponent, static_cast<std::uint64_t>(scaled));
}

long double ExtendedFromBytesPortable(const Extended80& bytes) {
  const std::uint64_t mantissa = getLE(bytes.data(), 8);
  const unsigned top = bytes[8] | (static_cast<unsigned>(bytes[9]) << 8);
  const bool negative = (top & 0x8000u) != 0;
  const int exponent = static_cast<int>(top & 0x7FFFu);
  long double v = 0;
  // Shifting out the integer bit means both 0 and 2^63 in the mantissa decode as infinity. Any
  // other mantissa decodes as NaN.
  if (exponent == kExtMaxExp) {
    v = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                             : std::numeric_limits<long double>::quiet_NaN();
  } else if (exponent == 0) {
    // Zero and numbers below the normal range: the value is mantissa × 2^-16445.
    v = std::ldexp(static_cast<long double>(mantissa), 1 - kExtBias - 63);
  } else if ((mantissa & kIntegerBit) == 0) {
    return std::numeric_limits<long double>::quiet_NaN();  // unnormal: not a number to x87
  } else {
    v = std::ldexp(static_cast<long double>(mantissa), exponent - kExtBias - 63);
  }
  return negative ? -v : v;
}

Extended80 ExtendedToBytes(long double value) {
  if constexpr (kNativeExtended) {
    Extended80 b{};
    // Only the first 10 bytes of the long double are copied; padding beyond them is ignored.
    std::memcpy(b.data(), &value, b.size());
    return b;
  } else {
    return ExtendedToBytesPortable(value);
  }
}

long double ExtendedFromBytes(const Extended80& bytes) {
  if constexpr (kNativeExtended) {
    const unsigned exponent = (bytes[8] | (static_cast<unsigned>(bytes[9]) << 8)) & 0x7FFFu;
    const std::uint64_t mantissa = getLE(bytes.data(), 8);
    // Even on the native path, a nonzero exponent without the integer bit is turned into NaN.
    // Those bytes are not handed to the hardware.
    if (exponent != 0 && (mantissa & kIntegerBit) == 0)
      return std::numeric_limits<long double>::quiet_NaN();  // unnormal / pseudo-infinity
    long double v = 0;
    std::memcpy(&v, bytes.data(), bytes.size());
    return v;
  } else {
    return ExtendedFromBytesPortable(bytes);
  }
}

// --- Keys.

bool OpenRegKey(HKEY parent, std::string_view subKey, HKEY* key, bool create) {
  // A null out-pointer fails without touching the registry. On failure *key is set to null, so
  // callers can test it.
  if (!key) return false;
  HKEY h = nullptr;
  const platform::LONG rc =
      create ? platform::RegCreateKeyExA(parent, subKey, &h) : platform::RegOpenKeyExA(parent, subKey, &h);
  if (rc != platform::ERROR_SUCCESS) {
    *key = nullptr;
    return false;
  }
  *key = h;
  return true;
}

bool EnumRegSubKeys(HKEY parent, std::string_view subKey, std::vector<std::string>& list) {
  HKEY key = nullptr;
  if (OpenRegKey(parent, subKey, &key, false)) {
    std::string name;
    // Sub-keys are enumerated from index 0 until the first call that does not succeed. Names are
    // appended, not replaced.
    for (DWORD i = 0; platform::RegEnumKeyExA(key, i, &name) == platform::ERROR_SUCCESS; ++i) list.push_back(name);
    platform::RegCloseKey(key);
  }
  // The result also counts names that were already in `list` before the call.
  return !list.empty();
}

// --- Readers.

std::string ReadRegText(HKEY key, std::string_view name, std::string_view def) {
  std::vector<std::uint8_t> data;
  if (!queryValue(key, name, &data)) return std::string(def);
  std::size_t len = 0;
  while (len < data.size() && data[len] != 0) ++len;
  std::string text(reinterpret_cast<const char*>(data.data()), len);
  // A character never takes more ANSI bytes than UTF-8 bytes, so only a long
  // text needs converting to be measured.
  if (text.size() > kMaxTextBytes && platform::ansiLength(text) > kMaxTextBytes) return std::string(def);
  return text;
}

int ReadRegInt(HKEY key, std::string_view name, int def) {
  std::vector<std::uint8_t> data;
  if (!queryValue(key, name, &data) || data.size() != 4) return def;
  // Exactly 4 bytes, read as two's complement. Example: FF FF FF FF gives -1.
  return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(getLE(data.data(), 4))));
}

bool ReadRegBool(HKEY key, std::string_view name, bool def) {
  std::vector<std::uint8_t> data;
  if (!queryValue(key, name, &data) || data.size() != 4) return def;
  // Any nonzero 4 bytes reads as true. WriteRegBool writes all four bytes as FF or 00.
  return getLE(data.data(), 4) != 0;
}

double ReadRegFloat(HKEY key, std::string_view name, double def) {
  std::vector<std::uint8_t> data;
  if (!queryValue(key, name, &data) || data.size() != 8) return def;
  const double v = std::bit_cast<double>(getLE(data.data(), 8));
  // A stored NaN or infinity is damage, not a setting.
  return std::isfinite(v) ? v : def;
}

long double ReadRegExtended(HKEY key, std::string_view name, long double def) {
  std::vector<std::uint8_t> data;
  if (!queryValue(key, name, &data) || data.size() != 10) return def;
  Extended80 bytes{};
  std::memcpy(bytes.data(), data.data(), bytes.size());
  const long double v = ExtendedFromBytes(bytes);
  return std::isfinite(v) ? v : def;
}

// --- Writers.

LONG WriteRegText(HKEY key, std::string_view name, std::string_view text) {
  // No terminating zero: the stored length is the text's length.
  return platform::RegSetValueExA(key, name, platform::REG_SZ, text.data(), text.size());
}

LONG WriteRegInt(HKEY key, std::string_view name, int value) {
  std::uint8_t b[4];
  putLE(static_cast<std::uint32_t>(value), b, 4);
  // Integers are stored as REG_DWORD, while booleans and reals use REG_BINARY. The readers check
  // only the byte count, not the type.
  return platform::RegSetValueExA(key, name, platform::REG_DWORD, b, sizeof b);
}

LONG WriteRegBool(HKEY key, std::string_view name, bool value) {
  const std::uint8_t fill = value ? 0xFF : 0x00;
  const std::uint8_t b[4] = {fill, fill, fill, fill};
  return platform::RegSetValueExA(key, name, platform::REG_BINARY, b, sizeof b);
}

LONG WriteRegFloat(HKEY key, std::string_view name, double value) {
  std::uint8_t b[8];
  putLE(std::bit_cast<std::uint64_t>(value), b, 8);
  return platform::RegSetValueExA(key, name, platform::REG_BINARY, b, sizeof b);
}

LONG WriteRegExtended(HKEY key, std::string_view name, long double value) {
  const Extended80 b = ExtendedToBytes(value);
  return platform::RegSetValueExA(key, name, platform::REG_BINARY, b.data(), b.size());
}

// Builds a REG_SZ entry for replaceValues. Like WriteRegText, it adds no terminating zero.
platform::RegValue TextRegValue(std::string name, std::string_view data) {
  platform::RegValue v;
  v.name = std::move(name);
  v.type = platform::REG_SZ;
  v.data.assign(data.begin(), data.end());
  return v;
}

// --- RegKey.

RegKey::RegKey(HKEY parent, std::string_view subKey, bool create) {
  HKEY h = nullptr;
  // If opening fails, no handle is stored, and every accessor then takes its fallback path.
  if (OpenRegKey(parent, subKey, &h, create)) key_ = h;
}

RegKey RegKey::root(std::string_view subKey, bool create) {
  // The path is kRegRoot alone for an empty subKey, else kRegRoot + "\" + subKey, always under
  // HKEY_LOCAL_MACHINE.
  std::string path(kRegRoot);
  if (!subKey.empty()) {
    path += '\\';
    path += subKey;
  }
  return RegKey(platform::HKEY_LOCAL_MACHINE, path, create);
}

RegKey::~RegKey() {
  if (key_) platform::RegCloseKey(key_);
}

// The source gives up its handle, so exactly one destructor closes it.
RegKey::RegKey(RegKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  // The self-assignment guard keeps the handle from being closed and then kept.
  if (this != &other) {
    if (key_) platform::RegCloseKey(key_);
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

std::string RegKey::text(std::string_view name, std::string_view def) const {
  return key_ ? ReadRegText(key_, name, def) : std::string(def);
}

int RegKey::integer(std::string_view name, int def) const { return key_ ? ReadRegInt(key_, name, def) : def; }

bool RegKey::boolean(std::string_view name, bool def) const { return key_ ? ReadRegBool(key_, name, def) : def; }

double RegKey::real(std::string_view name, double def) const { return key_ ? ReadRegFloat(key_, name, def) : def; }

long double RegKey::extended(std::string_view name, long double def) const {
  return key_ ? ReadRegExtended(key_, name, def) : def;
}

void RegKey::setText(std::string_view name, std::string_view value) const {
  // The setters drop the platform return code. Callers that need the code use the free Write
  // functions.
  if (key_)
    WriteRegText(key_, name, value);
  else
    notWritten(name);
}

void RegKey::setInteger(std::string_view name, int value) const {
  if (key_)
    WriteRegInt(key_, name, value);
  else
    notWritten(name);
}

void RegKey::setBoolean(std::string_view name, bool value) const {
  if (key_)
    WriteRegBool(key_, name, value);
  else
    notWritten(name);
}

void RegKey::setReal(std::string_view name, double value) const {
  if (key_)
    WriteRegFloat(key_, name, value);
  else
    notWritten(name);
}

void RegKey::setExtended(std::string_view name, long double value) const {
  if (key_)
    WriteRegExtended(key_, name, value);
  else
    notWritten(name);
}

LONG RegKey::replaceValues(const std::vector<platform::RegValue>& values) const {
  if (!key_) {
    platform::logWarning("registry",
                         "list of " + std::to_string(values.size()) + " values not written: its key is not open");
    // Without a handle, nothing is replaced. A warning gives the number of values lost, and
    // ERROR_INVALID_HANDLE is returned.
    return platform::ERROR_INVALID_HANDLE;
  }
  return platform::RegReplaceValues(key_, values);
}

}  // namespace tarrivo::core
