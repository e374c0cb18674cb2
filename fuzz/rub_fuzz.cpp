// Mail filter files (".rub") from outside: read, written, read again; the
// entries survive unchanged (the writer leaves out nothing a reader gave).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/formats/rubfile.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const core::TRubFilters filters = core::ParseRubText(bytes);
  for (const auto& list : filters.lists)
    for (const std::string& e : list)
      if (e.empty()) std::abort();
  const core::TRubFilters again = core::ParseRubText(core::FormatRubText(filters));
  if (!(again == filters)) std::abort();
  return 0;
}
