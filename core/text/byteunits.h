#pragma once
// The one convention for amounts of data in every program, report and
// console output: decimal units. 1 KB = 1000 bytes, 1 MB = 1000 KB,
// 1 GB = 1000 MB, and speeds in KB/s = 1000 bytes per second. Texts are
// rounded half up from whole bytes, so a figure and the sum it belongs to
// are rounded alike.

#include <cstdint>
#include <string>

namespace tarrivo::core {

inline constexpr std::int64_t kBytesPerKB = 1000;
inline constexpr std::int64_t kBytesPerMB = 1000 * kBytesPerKB;
inline constexpr std::int64_t kBytesPerGB = 1000 * kBytesPerMB;

// "12.35" for 12 345 678 bytes and a unit of kBytesPerMB: the amount in the
// unit with two decimals.
std::string AmountInUnit(std::int64_t bytes, std::int64_t unit);
// "12.35MB".
std::string MegabytesText(std::int64_t bytes);
// Up to 1 000 000 bytes in KB, above in MB: "0.50KB", "2.20MB".
std::string TrafficAmountText(std::int64_t bytes);
// Up to 1 000 000 000 bytes in MB, above in GB.
std::string LargeTrafficText(std::int64_t bytes);
// Kilobytes per second of a byte rate, with `decimals` decimals.
std::string KilobytesPerSecondText(long double bytesPerSecond, int decimals);

}  // namespace tarrivo::core
