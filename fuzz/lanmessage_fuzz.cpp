// A read from a LAN peer in the GBK code page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "monitor/lan/lanmessage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TARRIVO_ACP", "936", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto m = tarrivo::monitor::SplitLanMessage(std::string_view(reinterpret_cast<const char*>(data), size));
  if (m.name.find('|') != std::string::npos) std::abort();
  return 0;
}
