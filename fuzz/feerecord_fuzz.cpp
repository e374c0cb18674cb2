// One stored record as it comes from a record file: every 184-byte record
// in the input is decoded in both code pages; a record that decodes must
// encode and decode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/records/feefile.h"

using namespace tarrivo::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + kFeeRecordSize <= size; at += kFeeRecordSize) {
    for (unsigned cp : {936u, 1252u}) {
      TFeeRecord record;
      if (!DecodeFeeRecord(data + at, &record, cp)) continue;
      const FeeRecordBytes again = EncodeFeeRecord(record, cp);
      TFeeRecord back;
      if (!DecodeFeeRecord(again.data(), &back, cp)) std::abort();
    }
  }
  return 0;
}
