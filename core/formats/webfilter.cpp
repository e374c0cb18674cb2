/*
 * Reads and writes the web filter's files: four line lists, the switch INI and the popup INI,
 * bundled as one TWebFilterRecord. kListFiles pairs each list member with its file through member
 * pointers, so LoadWebFilter and SaveWebFilter handle the four lists in one loop. Saving compares
 * each part with the loaded record, writes only the changed ones and collects the paths that could
 * not be written in a TSaveStatus. All written text first passes through oneLine, so no value can
 * break the line-based or INI layout.
 */
#include "core/formats/webfilter.h"

#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

// A line never holds a line break of its own, nor any other control character.
std::string oneLine(std::string_view text) {
  // Bytes from 0x80 up, that is UTF-8, are kept; only control bytes other than tab are dropped, so
  // "a\r\nb" becomes "ab".
  std::string out;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
  return out;
}

// Any nonzero integer is true. A missing key reads as 0, so it counts as false.
bool iniBool(const platform::IniFile& ini, std::string_view key) {
  return ini.readInt(kFilterSwitchSection, key, 0) != 0;
}

}  // namespace

std::vector<std::string> ReadFilterList(std::string_view path) {
  std::string bytes;
  if (!platform::readWholeFile(platform::resolvePath(path), &bytes)) return {};
  const std::string text = platform::textFromFile(bytes);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Dropping one trailing "\r" makes "\r\n" and "\n" files read alike. A final "\n" ends the
    // loop, because start then equals the size, so no empty last line is added.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool WriteFilterList(std::string_view path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += oneLine(l) + "\r\n";
  return platform::writeProgramFile(path, text, "webfilter");
}

FilterSwitches ReadFilterSwitches() {
  const platform::IniFile ini(kFilterSwitchFile);
  return {iniBool(ini, kRefusePopupKey), iniBool(ini, kRealWatchKey)};
}

bool WriteFilterSwitches(const FilterSwitches& s) {
  platform::IniFile ini(kFilterSwitchFile);
  ini.write(kFilterSwitchSection, kRefusePopupKey, s.refusePopup ? "1" : "0");
  ini.write(kFilterSwitchSection, kRealWatchKey, s.realWatch ? "1" : "0");
  return ini.save();
}

std::vector<PopupEntry> ReadPopupList() {
  const platform::IniFile ini(kPopupListFile);
  std::vector<PopupEntry> out;
  // Counting stops at the first empty value, so keys after a gap in the numbering are never read.
  for (int i = 1;; ++i) {
    const std::string value = ini.read(kPopupListSection, std::to_string(i));
    if (value.empty()) break;
    // The split is at the first "|", so a title may itself hold "|". A value with no "|" is all
    // address, and its title is empty.
    const auto bar = value.find('|');
    if (bar == std::string::npos)
      out.push_back({std::string(), value});
    else
      out.push_back({value.substr(bar + 1), value.substr(0, bar)});
  }
  return out;
}

bool WritePopupList(const std::vector<PopupEntry>& entries) {
  platform::IniFile ini(kPopupListFile);
  // Removing the section first drops the keys beyond the new count; save() then writes the file
  // once.
  ini.removeSection(kPopupListSection);
  int n = 0;
  for (const auto& e : entries) {
    const std::string value = oneLine(e.address) + "|" + oneLine(e.title);
    ini.write(kPopupListSection, std::to_string(++n), value);
  }
  return ini.save();
}

namespace {

using ListMember = std::vector<std::string> TWebFilterRecord::*;
struct ListFile {
  ListMember member;
  std::string_view path;
};
constexpr ListFile kListFiles[] = {
    {&TWebFilterRecord::titles, kFilterTitlesFile},
    {&TWebFilterRecord::contents, kFilterContentsFile},
    {&TWebFilterRecord::addresses, kFilterURLsFile},
    {&TWebFilterRecord::shownPopups, kFilterShownPopupsFile},
};

// Names the resolved path of a file that was not written, with kListNotWritten as the reason.
void noteFile(TSaveStatus& status, bool written, std::string_view path) {
  if (!written) status.failed.push_back({platform::resolvePath(path), std::string(), kListNotWritten});
}

}  // namespace

TWebFilterRecord LoadWebFilter() {
  TWebFilterRecord r;
  for (const ListFile& f : kListFiles) r.*f.member = ReadFilterList(f.path);
  r.switches = ReadFilterSwitches();
  r.popups = ReadPopupList();
  return r;
}

TSaveStatus SaveWebFilter(const TWebFilterRecord& filter, const TWebFilterRecord* loaded) {
  TSaveStatus status;
  for (const ListFile& f : kListFiles) {
    const std::vector<std::string>& lines = filter.*f.member;
    // An unchanged list is skipped only when it is empty or its file exists. So an unchanged
    // non-empty list whose file has gone is written again, while an unchanged empty list with no
    // file stays absent.
    if (loaded != nullptr && lines == (*loaded).*f.member && (lines.empty() || platform::fileExists(f.path))) continue;
    noteFile(status, WriteFilterList(f.path, lines), f.path);
  }
  // The switches and popups are compared only by value; an equal part is not written even if its
  // file is missing.
  if (loaded == nullptr || filter.switches != loaded->switches)
    noteFile(status, WriteFilterSwitches(filter.switches), kFilterSwitchFile);
  if (loaded == nullptr || filter.popups != loaded->popups)
    noteFile(status, WritePopupList(filter.popups), kPopupListFile);
  return status;
}

}  // namespace tarrivo::core
