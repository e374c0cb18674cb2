// A whole record file (restored from a backup, cut short, damaged): the
// tolerant reader and the block reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/records/feefile.h"
#include "fuzzenv.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("Fee.fic", data, size);
  bool opened = false;
  const auto all = core::ReadFeeFile(path, &opened);
  if (!opened || all.size() != size / core::kFeeRecordSize) std::abort();
  core::FeeFileReader reader(path);
  core::TFeeRecord record;
  bool readable = false;
  std::size_t n = 0;
  while (reader.next(&record, &readable)) {
    if (readable != all[n].readable) std::abort();
    ++n;
  }
  if (n != all.size() || core::FeeRecordCount(path) != n) std::abort();
  return 0;
}
