/*
 * Turns byte counts into decimal KB, MB or GB texts with two decimals, using whole-number
 * hundredths so there is no floating-point rounding, and turns byte rates into KB/s texts with a
 * precision the caller chooses.
 */
#include "core/text/byteunits.h"

#include <cmath>
#include <cstdio>

namespace tarrivo::core {

std::string AmountInUnit(std::int64_t bytes, std::int64_t unit) {
  // Hundredths of the unit, half up (away from zero), in whole numbers.
  const std::int64_t step = unit / 100;
  const bool negative = bytes < 0;
  const std::int64_t magnitude = negative ? -bytes : bytes;
  // Worked example: 12 345 678 bytes in MB gives step 10 000 and (12 345 678 + 5 000) / 10 000 =
  // 1235, printed as "12.35". The unit must be at least 100, or step is 0.
  const std::int64_t hundredths = (magnitude + step / 2) / step;
  char buf[48];
  // A negative amount that rounds to 0.00 prints without a minus sign.
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", negative && hundredths != 0 ? "-" : "",
                static_cast<long long>(hundredths / 100), static_cast<long long>(hundredths % 100));
  return buf;
}

std::string MegabytesText(std::int64_t bytes) { return AmountInUnit(bytes, kBytesPerMB) + "MB"; }

std::string TrafficAmountText(std::int64_t bytes) {
  // Exactly 1 000 000 bytes still gives "1000.00KB"; 1 000 001 gives "1.00MB".
  return bytes <= kBytesPerMB ? AmountInUnit(bytes, kBytesPerKB) + "KB" : MegabytesText(bytes);
}

std::string LargeTrafficText(std::int64_t bytes) {
  return bytes <= kBytesPerGB ? MegabytesText(bytes) : AmountInUnit(bytes, kBytesPerGB) + "GB";
}

std::string KilobytesPerSecondText(long double bytesPerSecond, int decimals) {
  // Infinite or NaN rates print as zero rather than as "inf" or "nan".
  if (!std::isfinite(bytesPerSecond)) bytesPerSecond = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, bytesPerSecond / kBytesPerKB);
  return buf;
}

}  // namespace tarrivo::core
