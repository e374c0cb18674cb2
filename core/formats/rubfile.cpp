/*
 * Reads and writes mail filter files. ParseRubText turns file bytes into the five entry lists by
 * section, FormatRubText turns the lists back into text, and ReadRubFile and WriteRubFile add path
 * resolution, a size-limited read and whole-file replacement around them. While parsing, the
 * current section is held as an optional list index that is empty under an unknown header, so that
 * section's lines are dropped until a known header appears.
 */
#include "core/formats/rubfile.h"

#include <optional>

#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

// Gives the index into kRubSections, compared without case, or nullopt for a name that is not one
// of the five.
std::optional<std::size_t> listOfSection(std::string_view name) {
  for (std::size_t i = 0; i < kRubListCount; ++i)
    if (platform::equalsNoCase(name, kRubSections[i])) return i;
  return std::nullopt;
}

// An entry holding a line break would read back as two lines, and an empty one as a bare "=" line
// the parser drops, so neither is written.
bool writable(std::string_view entry) {
  return !entry.empty() && entry.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

TRubFilters ParseRubText(std::string_view bytes) {
  TRubFilters out;
  const std::string text = platform::textFromFile(bytes);
  std::optional<std::size_t> list;
  std::size_t from = 0;
  // A UTF-8 byte-order mark is not part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) from = 3;
  while (from < text.size()) {
    // A lone carriage return ends a line as well.
    std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(std::string_view(text).substr(from, end - from));
    // Stepping one byte past the end character means a "\r\n" pair leaves an empty line between
    // them, which the next check skips.
    from = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      // "[ mail ]" trims to "mail" and matches "Mail". An unknown header resets the list to
      // nullopt, so the lines below it are ignored.
      list = listOfSection(Trim(std::string_view(line).substr(1, line.size() - 2)));
      continue;
    }
    // Taking the last "=" keeps the condition whole: the line "==5000=" has its last "=" at index
    // 6 and gives the entry "==5000".
    const std::size_t eq = line.rfind('=');
    if (!list || eq == std::string::npos) continue;
    std::string entry = Trim(std::string_view(line).substr(0, eq));
    if (!entry.empty()) out.lists[*list].push_back(std::move(entry));
  }
  return out;
}

std::string FormatRubText(const TRubFilters& filters) {
  std::string out;
  for (std::size_t i = 0; i < kRubListCount; ++i) {
    out += '[';
    out += kRubSections[i];
    out += "]\r\n";
    for (const std::string& e : filters.lists[i]) {
      const std::string entry = Trim(e);
      if (!writable(entry)) continue;
      out += entry;
      out += "=\r\n";
    }
    out += "\r\n";
  }
  return out;
}

bool ReadRubFile(const std::string& path, TRubFilters* filters) {
  std::string bytes;
  const std::string full = platform::resolvePath(path);
  const platform::ReadResult read = platform::readRegularFile(full, kRubMaxBytes, &bytes);
  if (read != platform::ReadResult::kOk) {
    platform::logWarning("filter", full + ": " + platform::readResultText(read));
    return false;
  }
  *filters = ParseRubText(bytes);
  return true;
}

bool WriteRubFile(const std::string& path, const TRubFilters& filters) {
  const std::string target = platform::resolvePath(path);
  return platform::writeFileReplacing(target, FormatRubText(filters), platform::fileModeOr(target, 0644), true);
}

}  // namespace tarrivo::core
