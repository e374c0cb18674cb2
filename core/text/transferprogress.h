#pragma once
// The percentage a download shows while its bytes arrive (the monitor's
// upgrade download and the page catcher's downloads).

#include <cstdint>

namespace tarrivo::core {

// Percent shown after `received` bytes: with a known length received/length
// x 100 (rounded, at most 100); without one received/1000 divided by 10
// again and again until it is below 100, a figure that moves while bytes
// arrive.
int DownloadPercent(std::uint64_t received, std::int64_t length);

}  // namespace tarrivo::core
