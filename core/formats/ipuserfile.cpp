/*
 * Converts the IP range list between fixed 124-byte records and TIpRange rows, and chooses which
 * file on disk is read. DecodeIpList walks whole records field by field through GetShortText and
 * gives up on the first bad field; EncodeIpList fills zeroed records through PutShortText. The
 * read functions prefer the user's file over the shipped one, while every write goes to the user's
 * file, so the shipped list is only ever read.
 */
#include "core/formats/ipuserfile.h"

#include <algorithm>
#include <array>

#include "core/text/shorttext.h"
#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

// Offset and width of each field, length byte included, in the order start, stop, area, place; the
// assert checks that the last field ends exactly at the record's end.
constexpr std::array<ShortField, 4> kFields = {{{0, 16}, {16, 16}, {32, 31}, {63, 61}}};
static_assert(63 + 61 == kIpRecordSize);

// Empty text passes, so an empty start or end address is accepted.
bool isAddressText(std::string_view text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == ' ')) return false;
  return true;
}

std::string absolute(std::string_view path) { return platform::resolvePath(path); }

}  // namespace

TIpFile DecodeIpList(std::string_view bytes) {
  TIpFile file;
  const std::size_t count = bytes.size() / kIpRecordSize;
  // Fewer than 124 bytes is TooShort, but an empty input gives no rows and no error.
  if (count == 0 && !bytes.empty()) {
    file.error = IpFileError::TooShort;
    return file;
  }
  file.rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view rec = bytes.substr(i * kIpRecordSize, kIpRecordSize);
    std::array<std::string, 4> texts;
    for (std::size_t f = 0; f < kFields.size(); ++f) {
      const ShortTextResult got = GetShortText(rec, kFields[f], &texts[f]);
      const bool address = f < 2;
      // Only the first two fields, the addresses, get the digit, dot and space check.
      if (got != ShortTextResult::Ok || (address && !isAddressText(texts[f]))) {
        // An address that fails the character check while GetShortText reported Ok counts as
        // BadText.
        file.error = got == ShortTextResult::BadLength ? IpFileError::BadLength : IpFileError::BadText;
        file.badRecord = i;
        // Rows decoded before the bad record are dropped, so a failed decode never returns part of
        // a list.
        file.rows.clear();
        return file;
      }
    }
    file.rows.push_back({std::move(texts[0]), std::move(texts[1]), std::move(texts[2]), std::move(texts[3])});
  }
  return file;
}

std::string EncodeIpList(const std::vector<TIpRange>& rows) {
  std::string out;
  out.reserve(rows.size() * kIpRecordSize);
  for (const auto& row : rows) {
    std::string rec(kIpRecordSize, '\0');
    const std::array<const std::string*, 4> texts = {&row.start, &row.stop, &row.area, &row.place};
    for (std::size_t f = 0; f < kFields.size(); ++f) PutShortText(rec, kFields[f], *texts[f]);
    out += rec;
  }
  return out;
}

TIpFile ReadIpListFile(std::string_view path) {
  std::string bytes;
  if (!platform::readWholeFile(absolute(path), &bytes)) {
    TIpFile file;
    file.error = IpFileError::Unreadable;
    return file;
  }
  return DecodeIpList(bytes);
}

bool WriteIpListFile(std::string_view path, const std::vector<TIpRange>& rows) {
  return platform::writeProgramFile(path, EncodeIpList(rows), "iplist");
}

TIpFile ReadIpUserList() {
  const bool user = platform::fileExists(absolute(kIpUserFile));
  // The user's file is chosen by existence alone: when it exists but is damaged, the shipped list
  // is not tried.
  TIpFile file = ReadIpListFile(user ? kIpUserFile : kIpShippedFile);
  // Unreadable is not logged, so a missing list is not reported as damage.
  if (file.error != IpFileError::None && file.error != IpFileError::Unreadable)
    platform::logWarning("iplist", std::string(user ? kIpUserFile : kIpShippedFile) + ": " + IpFileErrorText(file));
  return file;
}

std::vector<TIpRange> LoadIpUserList() { return ReadIpUserList().rows; }

bool SaveIpUserList(const std::vector<TIpRange>& rows) { return WriteIpListFile(kIpUserFile, rows); }

std::size_t MergeIpRanges(std::vector<TIpRange>& rows, const std::vector<TIpRange>& incoming) {
  std::size_t added = 0;
  for (const auto& row : incoming) {
    const bool known = std::any_of(rows.begin(), rows.end(),
                                   [&](const TIpRange& r) { return platform::equalsNoCase(r.start, row.start); });
    if (known) continue;
    rows.push_back(row);
    ++added;
  }
  return added;
}

std::string IpFileErrorText(const TIpFile& file) {
  // badRecord is zero-based, so the message counts from one: index 0 reads "(record 1)".
  const std::string where = " (record " + std::to_string(file.badRecord + 1) + ")";
  switch (file.error) {
    case IpFileError::None:
      return {};
    case IpFileError::Unreadable:
      return "the file cannot be read";
    case IpFileError::TooShort:
      return "the file is shorter than one record of 124 bytes";
    case IpFileError::BadLength:
      return "a text length lies beyond its field" + where;
    case IpFileError::BadText:
      return "an address or text holds characters it cannot hold" + where;
  }
  return {};
}

}  // namespace tarrivo::core
