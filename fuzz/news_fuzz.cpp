// The news server's reply (UTF-8 when valid, else the ANSI code page, as the
// fetch hands it over): split, stored, read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzenv.h"
#include "monitor/news/newsstore.h"
#include "platform/codepage.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzHome();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string line = platform::isValidUtf8(bytes) ? std::string(bytes) : platform::ansiToUtf8(bytes, 936);
  const monitor::NewsItem item = monitor::SplitNewsLine(line);
  // The store keeps INI semantics (values trimmed, quotes taken off), so the
  // text read back is not compared.
  monitor::StoreNewsItem(item);
  (void)monitor::LatestNewsText();
  (void)monitor::NewsHistory();
  return 0;
}
