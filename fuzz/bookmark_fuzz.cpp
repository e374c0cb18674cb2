// The bookmark and category files as they come from disk: every input is
// decoded as both; what decodes must encode to whole records and decode to
// the same rows again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/formats/bookmarkfile.h"

using namespace tarrivo::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TBookmarkList marks = DecodeBookmarks(bytes);
  if (marks.rows.size() + marks.badRecords != size / kBookmarkRecordSize) std::abort();
  const std::string again = EncodeBookmarks(marks.rows);
  if (again.size() != marks.rows.size() * kBookmarkRecordSize) std::abort();
  const TBookmarkList back = DecodeBookmarks(again);
  if (back.damaged() || back.rows.size() != marks.rows.size()) std::abort();
  for (const auto& b : back.rows) (void)BookmarkURL(b);
  (void)DistinctCategories(marks.rows);
  const TCategoryList kinds = DecodeCategories(bytes);
  const TCategoryList kindsBack = DecodeCategories(EncodeCategories(kinds.names));
  if (kindsBack.badRecords != 0 || kindsBack.names.size() != kinds.names.size()) std::abort();
  return 0;
}
