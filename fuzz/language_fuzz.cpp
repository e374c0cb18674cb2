// Language files ("setting\*.ln"), UTF-8 or the ANSI code page.
#include <cstddef>
#include <cstdint>

#include "core/text/language.h"
#include "fuzzenv.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("setting/fuzz.ln", data, size);
  core::TLanguage lang;
  // Input the loader refuses is dropped; only a loaded file has its lookups exercised.
  if (!lang.Load(path)) return 0;
  // Indices 0 to 3 give each lookup several keys to read from the same loaded file.
  for (int n = 0; n < 4; ++n) {
    (void)lang.Label(n);
    (void)lang.TipsMain(n);
    (void)lang.Text("control_Exit", n, "default");
  }
  (void)lang.Int("Tips_main", "0", 7);
  return 0;
}
