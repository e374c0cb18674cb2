#pragma once
// Mail filter files (".rub"): an INI-like file with the sections "Title",
// "length", "Deliver", "Mid" and "Mail", one line per filter entry, each
// line the entry followed by "=". Entries may hold "=" themselves (the
// length conditions "==5000", ">=5000"), so a line's entry is everything up
// to its last "=", not its first as INI readers take it.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::core {

// The five filter lists, in the order the file writes them.
enum RubList : std::size_t { kRubTitle, kRubLength, kRubDeliver, kRubMid, kRubMail, kRubListCount };

// Section names in that order (compared without case when read).
inline constexpr std::array<std::string_view, kRubListCount> kRubSections = {"Title", "length", "Deliver", "Mid",
                                                                             "Mail"};

struct TRubFilters {
  std::array<std::vector<std::string>, kRubListCount> lists;
  bool operator==(const TRubFilters&) const = default;
};

// Files larger than this are not filter files; they are refused unread.
inline constexpr std::size_t kRubMaxBytes = 1 << 20;

// The entries of a filter file's text (UTF-8, else the ANSI code page):
// each line of a known section that holds "=" gives the trimmed text before
// its last "=", empty entries aside. Lines end at a line feed or a carriage
// return. Lines of other sections, comments
// (";") and lines without "=" are skipped; a section that appears twice
// adds to the same list.
TRubFilters ParseRubText(std::string_view bytes);
// The file's text: the five sections in order, one "entry=" line per entry
// (entries trimmed; empty ones and ones holding a line break left out).
std::string FormatRubText(const TRubFilters& filters);

// False when the file cannot be read, is not a regular file (a FIFO, a
// device) or is larger than kRubMaxBytes; the log says which.
bool ReadRubFile(const std::string& path, TRubFilters* filters);
// Writes the whole file (temporary name + rename).
bool WriteRubFile(const std::string& path, const TRubFilters& filters);

}  // namespace tarrivo::core
