#pragma once
// The IP address list: ranges of addresses with the area and the place they
// belong to. File "setting\ipuser.dat" (read from the shipped "setting\ip.dat"
// while the user has none): 124-byte records without a header, four
// length-prefixed texts in the ANSI code page.
//
//   offset 0   16 bytes  start address  (length byte + up to 15 characters)
//   offset 16  16 bytes  end address    (length byte + up to 15 characters)
//   offset 32  31 bytes  area           (length byte + up to 30 characters)
//   offset 63  61 bytes  place          (length byte + up to 60 characters)
//
// The configuration program edits the list; the console companion imports
// and exports it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::core {

inline constexpr std::size_t kIpRecordSize = 124;
// The list the programs write, and the shipped list read while it is missing.
inline constexpr std::string_view kIpUserFile = "setting\\ipuser.dat";
inline constexpr std::string_view kIpShippedFile = "setting\\ip.dat";

struct TIpRange {
  std::string start;  // UTF-8, as entered ("202.96.0.1")
  std::string stop;
  std::string area;
  std::string place;
  bool operator==(const TIpRange&) const = default;
};

enum class IpFileError {
  None,
  Unreadable,  // missing or not readable
  TooShort,    // bytes present, but not one whole record
  BadLength,   // a length byte beyond its field
  BadText,     // an address that is no dotted text, or control characters
};

struct TIpFile {
  IpFileError error = IpFileError::None;
  std::size_t badRecord = 0;  // index of the record that failed
  std::vector<TIpRange> rows;
  bool ok() const { return error == IpFileError::None; }
};

// Decodes the bytes of a list. All or nothing: a damaged record fails the
// whole list, so an import never takes half a foreign file. A tail shorter
// than a record is ignored; an empty text is an empty list.
TIpFile DecodeIpList(std::string_view bytes);
// Encodes rows, each text cut to its field in the ANSI code page.
std::string EncodeIpList(const std::vector<TIpRange>& rows);

// Reads the list at `path` (relative paths below the program directory).
TIpFile ReadIpListFile(std::string_view path);
// Writes the list to `path` whole (temporary name + rename); false, with the
// old file untouched, when it cannot be written.
bool WriteIpListFile(std::string_view path, const std::vector<TIpRange>& rows);

// The list the programs show: the user's list when it exists, else the
// shipped one, with what went wrong reading it.
TIpFile ReadIpUserList();
// The same; an unreadable or damaged file gives an empty list.
std::vector<TIpRange> LoadIpUserList();
// Writes the user's list.
bool SaveIpUserList(const std::vector<TIpRange>& rows);

// Appends every row of `incoming` whose start address is not yet the start
// of a row of `rows` (exact text, ASCII case aside); answers how many came.
std::size_t MergeIpRanges(std::vector<TIpRange>& rows, const std::vector<TIpRange>& incoming);

// One line of text per failure, for messages and the console ("" for None).
std::string IpFileErrorText(const TIpFile& file);

}  // namespace tarrivo::core
