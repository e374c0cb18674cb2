#pragma once
// The web filter's files below the program directory, read by the outside
// page watcher: four keyword lists (one entry per line), two switches in
// "setting\safekeep.ini" and the list of popups it must not close. Nothing
// else of the system is touched.

#include <string>
#include <string_view>
#include <vector>

#include "core/settings/recordcodec.h"

namespace tarrivo::core {

// Keyword lists.
inline constexpr std::string_view kFilterTitlesFile = "setting\\ieTITLEs.dat";
inline constexpr std::string_view kFilterContentsFile = "setting\\ieContents.dat";
inline constexpr std::string_view kFilterURLsFile = "setting\\ieURLs.dat";
inline constexpr std::string_view kFilterShownPopupsFile = "setting\\iePopups.dat";
// Switches: section "Root", keys `refusePopup` and `RealWatch` (INI booleans, default false).
inline constexpr std::string_view kFilterSwitchFile = "setting\\safekeep.ini";
inline constexpr std::string_view kFilterSwitchSection = "Root";
inline constexpr std::string_view kRefusePopupKey = "refusePopup";
inline constexpr std::string_view kRealWatchKey = "RealWatch";
// Popups: section "inhebited", keys "1", "2", ... each "address|title".
inline constexpr std::string_view kPopupListFile = "setting\\popups.dat";
inline constexpr std::string_view kPopupListSection = "inhebited";

// The lines of a list file (UTF-8, else the ANSI code page; a missing file is
// empty). Line ends "\r\n" and "\n"; a last empty line does not count.
std::vector<std::string> ReadFilterList(std::string_view path);
// Writes the lines whole (temporary name + rename), UTF-8 with "\r\n".
bool WriteFilterList(std::string_view path, const std::vector<std::string>& lines);

struct FilterSwitches {
  bool refusePopup = false;
  bool realWatch = false;
  bool operator==(const FilterSwitches&) const = default;
};
FilterSwitches ReadFilterSwitches();
bool WriteFilterSwitches(const FilterSwitches& s);

struct PopupEntry {
  std::string title;
  std::string address;
  bool operator==(const PopupEntry&) const = default;
};
// Keys "1", "2", ... until the first missing or empty one; the address is
// the text before the first "|", the title the text after it.
std::vector<PopupEntry> ReadPopupList();
// Replaces the section by keys "1" to n in list order, in one write.
bool WritePopupList(const std::vector<PopupEntry>& entries);

// --- The whole filter as its pages edit it.
struct TWebFilterRecord {
  std::vector<std::string> titles, contents, addresses, shownPopups;  // the four keyword lists
  FilterSwitches switches;
  std::vector<PopupEntry> popups;
  bool operator==(const TWebFilterRecord&) const = default;
};

TWebFilterRecord LoadWebFilter();
// Writes the lists, the switches and the popups, each file whole; a file that
// could not be written is named by its path. With `loaded` (what was read),
// only what differs from it is written, and an empty list whose file is
// missing stays missing.
TSaveStatus SaveWebFilter(const TWebFilterRecord& filter, const TWebFilterRecord* loaded = nullptr);

}  // namespace tarrivo::core
