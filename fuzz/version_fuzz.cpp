// The upgrade server's version reply.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "monitor/news/versionline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto v = tarrivo::monitor::SplitVersionLine(std::string(reinterpret_cast<const char*>(data), size));
  // A reply accepted as valid must never carry NaN as its version, since NaN compares unequal to
  // everything.
  if (v.valid && std::isnan(v.version)) std::abort();
  return 0;
}
