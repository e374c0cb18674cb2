/*
 * Reads and writes the bookmark list as fixed-size records, alongside a category file of
 * fixed-size names. Decoding cuts the bytes into whole records and keeps a record only when every
 * one of its short-text fields reads back Ok. Failed records are counted as bad records, and
 * leftover bytes are counted as tail bytes. Encoding writes each row into a zero-filled record.
 * The category file is never edited directly: it is rebuilt from the bookmarks' own categories
 * whenever they are saved.
 */
#include "core/formats/bookmarkfile.h"

#include <algorithm>
#include <array>

#include "core/text/pub.h"
#include "core/text/shorttext.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

// The address field ends at byte 112 and the category field starts at 133, so bytes 112 to 132 are
// never read and are written as zeros.
constexpr ShortField kProtocol{0, 11};
constexpr ShortField kAddress{11, 101};
constexpr ShortField kCategory{133, 51};
constexpr ShortField kTitle{184, 101};
// The title field must end exactly at the record's end, so moving or resizing any field has to
// keep this sum.
static_assert(184 + 101 == kBookmarkRecordSize);
// A category record is a single field spanning the whole record.
constexpr ShortField kCategoryName{0, kCategoryRecordSize};

// A failure carries the resolved path and an empty text beside kListNotWritten.
void noteFile(TSaveStatus& status, bool written, std::string_view path) {
  if (!written) status.failed.push_back({platform::resolvePath(path), std::string(), kListNotWritten});
}

// Both files, each tried even when the other failed.
TSaveStatus writeFiles(const std::vector<TBookmark>& rows, std::string_view bookmarkPath,
                       std::string_view categoryPath) {
  TSaveStatus status;
  // The category write does not depend on this one succeeding, so one failure can leave the two
  // files out of step.
  noteFile(status, platform::writeProgramFile(bookmarkPath, EncodeBookmarks(rows), "bookmarks"), bookmarkPath);
  noteFile(status, platform::writeProgramFile(categoryPath, EncodeCategories(DistinctCategories(rows)), "bookmarks"),
           categoryPath);
  return status;
}

}  // namespace

bool BookmarkHasPage(const TBookmark& b) {
  const std::string title = Trim(b.title);
  // A title of "-" (after trimming) is treated like an empty one, as an entry with no page.
  return !title.empty() && title != "-";
}

std::string BookmarkURL(const TBookmark& b) {
  const std::string protocol = Trim(b.protocol);
  return (protocol.empty() ? std::string("http://") : protocol) + Trim(b.address);
}

TBookmarkList DecodeBookmarks(std::string_view bytes) {
  TBookmarkList list;
  // With 285-byte records, a 580-byte input gives 2 records and 10 tail bytes.
  const std::size_t count = bytes.size() / kBookmarkRecordSize;
  list.tailBytes = bytes.size() % kBookmarkRecordSize;
  list.rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view rec = bytes.substr(i * kBookmarkRecordSize, kBookmarkRecordSize);
    TBookmark b;
    // The && stops at the first field that fails, and the partly filled bookmark is then dropped.
    const bool ok = GetShortText(rec, kProtocol, &b.protocol) == ShortTextResult::Ok &&
                    GetShortText(rec, kAddress, &b.address) == ShortTextResult::Ok &&
                    GetShortText(rec, kCategory, &b.category) == ShortTextResult::Ok &&
                    GetShortText(rec, kTitle, &b.title) == ShortTextResult::Ok;
    if (ok)
      list.rows.push_back(std::move(b));
    else
      ++list.badRecords;
  }
  return list;
}

std::string EncodeBookmarks(const std::vector<TBookmark>& rows) {
  std::string out;
  out.reserve(rows.size() * kBookmarkRecordSize);
  for (const auto& b : rows) {
    std::string rec(kBookmarkRecordSize, '\0');
    PutShortText(rec, kProtocol, b.protocol);
    PutShortText(rec, kAddress, b.address);
    PutShortText(rec, kCategory, b.category);
    PutShortText(rec, kTitle, b.title);
    out += rec;
  }
  return out;
}

TCategoryList DecodeCategories(std::string_view bytes) {
  TCategoryList list;
  const std::size_t count = bytes.size() / kCategoryRecordSize;
  list.tailBytes = bytes.size() % kCategoryRecordSize;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    if (GetShortText(bytes.substr(i * kCategoryRecordSize, kCategoryRecordSize), kCategoryName, &name) ==
        ShortTextResult::Ok)
      list.names.push_back(std::move(name));
    else
      ++list.badRecords;
  }
  return list;
}

std::string EncodeCategories(const std::vector<std::string>& names) {
  std::string out;
  out.reserve(names.size() * kCategoryRecordSize);
  for (const auto& n : names) {
    std::string rec(kCategoryRecordSize, '\0');
    PutShortText(rec, kCategoryName, n);
    out += rec;
  }
  return out;
}

std::vector<std::string> DistinctCategories(const std::vector<TBookmark>& rows) {
  std::vector<std::string> names;
  for (const auto& b : rows) {
    // Categories are trimmed and compared without case, so the first spelling seen is kept. An
    // empty category is kept too.
    std::string c = Trim(b.category);
    const bool known =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return platform::equalsNoCase(n, c); });
    if (!known) names.push_back(std::move(c));
  }
  // The sort is stable, so names that lower-case alike keep their first-seen order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return platform::lowered(a) < platform::lowered(b);
  });
  return names;
}

TBookmarkList ReadBookmarkFile(std::string_view path) {
  std::string bytes;
  if (!platform::readWholeFile(platform::resolvePath(path), &bytes)) {
    TBookmarkList list;
    list.readable = false;
    return list;
  }
  TBookmarkList list = DecodeBookmarks(bytes);
  // Only the bookmark file logs its damage; ReadCategoryFile returns counts silently.
  if (list.damaged()) platform::logWarning("bookmarks", std::string(path) + ": " + BookmarkDamageText(list));
  return list;
}

TCategoryList ReadCategoryFile(std::string_view path) {
  std::string bytes;
  if (!platform::readWholeFile(platform::resolvePath(path), &bytes)) {
    TCategoryList list;
    list.readable = false;
    return list;
  }
  return DecodeCategories(bytes);
}

bool WriteBookmarkFiles(const std::vector<TBookmark>& rows, std::string_view bookmarkPath,
                        std::string_view categoryPath) {
  return writeFiles(rows, bookmarkPath, categoryPath).ok();
}

TFavourites LoadFavourites(TBookmarkList* file) {
  // An unreadable file gives empty favourites; callers learn of it only through file->readable.
  TBookmarkList read = ReadBookmarkFile();
  TFavourites favourites{read.rows};
  if (file != nullptr) *file = std::move(read);
  return favourites;
}

TSaveStatus SaveFavourites(const TFavourites& favourites, const TFavourites* loaded) {
  // Unchanged favourites are skipped only while both files exist, so a missing file is recreated
  // even with no edits.
  if (loaded != nullptr && favourites == *loaded && platform::fileExists(kBookmarkFile) &&
      platform::fileExists(kCategoryFile))
    return {};
  return writeFiles(favourites.bookmarks, kBookmarkFile, kCategoryFile);
}

std::string BookmarkDamageText(const TBookmarkList& list) {
  std::string text;
  // Both kinds of damage can be reported together, joined by "; ".
  if (list.badRecords != 0)
    text = std::to_string(list.badRecords) +
           " damaged record(s) skipped (a length beyond its field or control characters)";
  if (list.tailBytes != 0) {
    if (!text.empty()) text += "; ";
    text += std::to_string(list.tailBytes) + " byte(s) after the last whole record ignored";
  }
  return text;
}

}  // namespace tarrivo::core
