/*
 * Turns a received byte count into the percent a download shows.
 */
#include "core/text/transferprogress.h"

#include <algorithm>
#include <cmath>

namespace tarrivo::core {

int DownloadPercent(std::uint64_t received, std::int64_t length) {
  if (length > 0) {
    const double p = static_cast<double>(received) / static_cast<double>(length) * 100.0;
    return static_cast<int>(std::lround(std::min(p, 100.0)));
  }
  // Example: 2,345,678 bytes give 2345, then 234, then 23.
  std::uint64_t p = received / 1000;
  while (p >= 100) p /= 10;
  return static_cast<int>(p);
}

}  // namespace tarrivo::core
