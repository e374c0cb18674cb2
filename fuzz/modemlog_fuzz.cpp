// A modem log: lines in the ANSI code page fed to the line table, each
// completed call encoded as it would be stored.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/records/feefile.h"
#include "core/records/modemlog.h"
#include "platform/codepage.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool writeFlag : {false, true}) {
    core::ModemLogParser parser({}, writeFlag, 45000.0);
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = bytes.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      parser.feed(platform::ansiToUtf8(line, 936));
      start = end + 1;
    }
    for (const core::TFeeRecord& r : parser.calls()) (void)core::EncodeFeeRecord(r, 936);
  }
  return 0;
}
