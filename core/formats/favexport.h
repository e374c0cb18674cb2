#pragma once
// Exports of the web favourites: one ".url" shortcut file per bookmark in a
// favourites folder (a sub-folder per category), and a bookmarks page in the
// Netscape format that Chromium and Firefox import.

#include <string>
#include <vector>

#include "core/formats/bookmarkfile.h"

namespace tarrivo::core {

// The current user's favourites folder: "Favorites" in the (stand-in)
// Windows directory.
std::string FavouritesDir();

struct FavouriteExport {
  int written = 0;
  std::vector<std::string> failed;  // addresses of the bookmarks that could not be written
};

// Writes "<dir>/<category>/<title>.url" for every bookmark that names a page.
// Category and title pass safeFileName, so every file stays inside `dir`
// whatever the names hold; an empty category writes into `dir` itself.
// Each file is written whole (temporary name + rename).
FavouriteExport ExportFavouriteFiles(const std::vector<TBookmark>& rows, const std::string& dir);

// The bookmarks page: one folder per category (in the order of
// DistinctCategories; bookmarks without a category at the top level), every
// text escaped for HTML. UTF-8.
std::string BookmarksHtml(const std::vector<TBookmark>& rows);
// Writes BookmarksHtml to `path` whole; false when it cannot be written.
bool WriteBookmarksHtml(const std::vector<TBookmark>& rows, const std::string& path);

}  // namespace tarrivo::core
