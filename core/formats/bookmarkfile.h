#pragma once
// The web favourites: the bookmark file "URL\hisurl.his" and the category
// file "url\urlkind.knd". Both are fixed records without a header; texts are
// a length byte followed by the characters in the ANSI code page, padded to
// the field's width.
//
//   bookmark record, 285 bytes:
//     offset 0    11 bytes  protocol  ("http://", up to 10 characters)
//     offset 11  101 bytes  address without the protocol (up to 100)
//     offset 112  21 bytes  reserved (written as zeros, ignored on read)
//     offset 133  51 bytes  category (up to 50)
//     offset 184 101 bytes  title (up to 100)
//   category record, 51 bytes: one category (up to 50 characters)
//
// A bookmark whose trimmed title is "-" or empty carries only a category.
// The configuration program edits and exports the list; the monitor opens
// protocol followed by address from it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/recordcodec.h"

namespace tarrivo::core {

inline constexpr std::size_t kBookmarkRecordSize = 285;
inline constexpr std::size_t kCategoryRecordSize = 51;
inline constexpr std::string_view kBookmarkFile = "URL\\hisurl.his";
inline constexpr std::string_view kCategoryFile = "url\\urlkind.knd";

struct TBookmark {
  std::string protocol;  // UTF-8
  std::string address;
  std::string category;
  std::string title;
  bool operator==(const TBookmark&) const = default;
};

// True when the bookmark names a page (its trimmed title is neither "-" nor empty).
bool BookmarkHasPage(const TBookmark& b);
// Protocol and address as one address to open ("http://" when no protocol is stored).
std::string BookmarkURL(const TBookmark& b);

struct TBookmarkList {
  std::vector<TBookmark> rows;  // the good records, in file order
  std::size_t badRecords = 0;   // records skipped: a length byte beyond its field or control characters
  std::size_t tailBytes = 0;    // bytes after the last whole record (ignored)
  bool readable = true;         // false: the file could not be opened
  bool damaged() const { return badRecords != 0 || tailBytes != 0; }
};

// Decodes bookmark records; a damaged record is skipped, the others kept.
TBookmarkList DecodeBookmarks(std::string_view bytes);
// Encodes bookmarks, each text cut to its field without splitting a character.
std::string EncodeBookmarks(const std::vector<TBookmark>& rows);

struct TCategoryList {
  std::vector<std::string> names;
  std::size_t badRecords = 0;
  std::size_t tailBytes = 0;
  bool readable = true;
};
TCategoryList DecodeCategories(std::string_view bytes);
std::string EncodeCategories(const std::vector<std::string>& names);
// The distinct trimmed categories of `rows` ("" included when present),
// sorted without regard to case; equal names but for case count once.
std::vector<std::string> DistinctCategories(const std::vector<TBookmark>& rows);

// Reads a file (a relative path is below the program directory, names compare without case).
TBookmarkList ReadBookmarkFile(std::string_view path = kBookmarkFile);
TCategoryList ReadCategoryFile(std::string_view path = kCategoryFile);
// Writes the bookmark file and the category file made from it, each whole
// (temporary name + rename); false when either could not be written.
bool WriteBookmarkFiles(const std::vector<TBookmark>& rows, std::string_view bookmarkPath = kBookmarkFile,
                        std::string_view categoryPath = kCategoryFile);

// --- The favourites as the configuration page edits them.
struct TFavourites {
  std::vector<TBookmark> bookmarks;  // in file order, category-only records included
  bool operator==(const TFavourites&) const = default;
};

// Reads the bookmark file (none: no bookmarks); `file`, when given, receives
// what was read, with what was skipped of a damaged file.
TFavourites LoadFavourites(TBookmarkList* file = nullptr);
// Writes the bookmark file and the category file made from it, each whole;
// a file that could not be written is named by its path. With `loaded` (what
// was read), nothing is written while the bookmarks are those loaded and both
// files exist.
TSaveStatus SaveFavourites(const TFavourites& favourites, const TFavourites* loaded = nullptr);

// One line for a user: how many records were skipped and why ("" when none).
std::string BookmarkDamageText(const TBookmarkList& list);

}  // namespace tarrivo::core
