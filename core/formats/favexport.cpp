/*
 * Turns bookmark rows into export files: one INI-style ".url" shortcut per bookmark that names a
 * page, written below a folder per category, and a Netscape bookmarks page built as one string and
 * written whole. Both exports skip category-only records through BookmarkHasPage and take the
 * address to open from BookmarkURL. Every text placed in the page passes oneLine before it is
 * escaped for HTML.
 */
#include "core/formats/favexport.h"

#include "core/text/pub.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

constexpr std::string_view kFavouritesFolder = "Favorites";
constexpr std::string_view kShortcutSection = "InternetShortcut";
// The shortcut's time stamp, as the export has always written it.
constexpr std::string_view kShortcutModified = "E0295D1AFD9FC101DE";

// A value on one line: line breaks and other control characters go.
std::string oneLine(std::string_view text) {
  std::string out;
  // Bytes from 0x80 up pass, so multibyte UTF-8 characters survive; only ASCII controls and DEL
  // are dropped, e.g. "a\r\nb" becomes "ab".
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  return out;
}

std::string escapeHtml(std::string_view text) { return EscapeHtml(oneLine(text)); }

void appendLink(std::string& out, const TBookmark& b, std::string_view indent) {
  out += indent;
  out += "<DT><A HREF=\"" + escapeHtml(BookmarkURL(b)) + "\">" + escapeHtml(Trim(b.title)) + "</A>\n";
}

}  // namespace

std::string FavouritesDir() { return platform::joinPath(GetWindowsDir(), kFavouritesFolder); }

FavouriteExport ExportFavouriteFiles(const std::vector<TBookmark>& rows, const std::string& dir) {
  FavouriteExport result;
  for (const TBookmark& b : rows) {
    if (!BookmarkHasPage(b)) continue;
    // An empty trimmed category puts the shortcut straight into `dir`.
    const std::string category = platform::safeFileName(Trim(b.category));
    const std::string folder = category.empty() ? dir : platform::joinPath(dir, category);
    // A title that is empty after trimming and cleaning gives no file name, and that bookmark
    // counts as a failure below.
    const std::string name = platform::safeFileName(ReplaceFileNameChars(Trim(b.title)));
    const std::string content = "[" + std::string(kShortcutSection) + "]\r\nURL=" + oneLine(BookmarkURL(b)) +
                                "\r\nModified=" + std::string(kShortcutModified) + "\r\n";
    // A title with no file name, a folder that cannot be made or a failed write all count as one
    // failure, and the loop goes on with the next bookmark.
    if (name.empty() || !platform::makeDirectories(folder) ||
        !platform::writeFileReplacing(platform::joinPath(folder, name + ".url"), content, 0644, false)) {
      platform::logWarning("favourites", "cannot export " + BookmarkURL(b));
      // The failure list holds the trimmed address, while the log line carries the whole URL with
      // its protocol.
      result.failed.push_back(Trim(b.address));
      continue;
    }
    ++result.written;
  }
  return result;
}

std::string BookmarksHtml(const std::vector<TBookmark>& rows) {
  std::string out =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<TITLE>Bookmarks</TITLE>\n"
      "<H1>Bookmarks</H1>\n"
      "<DL><p>\n";
  // Bookmarks without a category come first, in file order, before any folder.
  for (const TBookmark& b : rows)
    if (BookmarkHasPage(b) && Trim(b.category).empty()) appendLink(out, b, "    ");
  // Categories compare without case, so "News" and "news" land in one folder headed by the
  // spelling DistinctCategories returns; a category whose records are all category-only yields no
  // links and so no folder.
  for (const std::string& category : DistinctCategories(rows)) {
    if (category.empty()) continue;
    std::string links;
    for (const TBookmark& b : rows)
      if (BookmarkHasPage(b) && SameTextNoCase(Trim(b.category), category)) appendLink(links, b, "        ");
    if (links.empty()) continue;
    out += "    <DT><H3>" + escapeHtml(category) + "</H3>\n    <DL><p>\n" + links + "    </DL><p>\n";
  }
  out += "</DL><p>\n";
  return out;
}

bool WriteBookmarksHtml(const std::vector<TBookmark>& rows, const std::string& path) {
  if (platform::writeFileReplacing(path, BookmarksHtml(rows), platform::fileModeOr(path, 0644), true)) return true;
  platform::logWarning("favourites", "cannot write " + path);
  return false;
}

}  // namespace tarrivo::core
