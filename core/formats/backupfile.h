#pragma once
// The configuration backup file (".fbk"): an INI file holding the
// suite-wide settings of the configuration program - the system options,
// the dialing schedule, the ordinary telephone tariffs and the mail
// settings - so that they can be kept or moved to another machine. Account
// tariffs and plans, passwords other than the mailboxes', hot keys, the LAN
// options and the lists of other pages are not in it.
//
// Booleans are "1" and "0"; lists are sections whose keys are "0", "1", ...
// in list order and whose values join the row's columns with ",". A mailbox
// password is written in the "hex:" form of core/accounts/storedpassword.h (the
// plain complemented form is still read), and the file is owner-only.
//
// A file is read whole and checked before anything is taken from it: a
// malformed file gives a reason and no settings. When a list's section is
// absent the list is left as it is; an absent single value takes its
// import value (FbkValue::absent), or is left as it is where that is kKeep.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings/settings.h"

namespace tarrivo::core {

// --- The file's text: sections and their entries in file order.

struct TFbkSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;
};

// Files larger than this are not backup files; they are refused unread.
inline constexpr std::size_t kFbkMaxBytes = 1 << 20;

// The sections of the text (UTF-8, else the ANSI code page). Blank lines and
// ";" comments are skipped; every other line must be "[section]" or
// "key=value" below a section (key and value trimmed, the key non-empty).
// A section named twice, a control character, or a line of any other form
// refuses the text: nothing, with "line N: reason" in `error`.
std::optional<std::vector<TFbkSection>> ParseFbkSections(std::string_view bytes, std::string* error);

// --- What the file carries.

enum class FbkKind : unsigned char {
  kBoolean,  // "1" / "0" (read: any whole number, non-zero is true)
  kInteger,  // a whole number
  kNumber,   // a number text, stored through NormalizeNumberText
  kText,     // a text, stored trimmed
};

// The import value of an absent key that leaves the value as it is.
inline constexpr std::string_view kKeep = "\x01keep";
// The import value that stands for the program directory.
inline constexpr std::string_view kProgramDirValue = "\x01programdir";

// A single value of the file and the registry value it stands for.
struct FbkValue {
  std::string_view section;
  std::string_view key;
  FbkKind kind;
  const settings::Setting* setting;
  std::string_view absent;  // import value of an absent key (file form), or kKeep
  bool imported;            // false: written, never read back
};
const std::vector<FbkValue>& FbkValues();
// The index of (section, key) in FbkValues() (compared without case), or -1.
int FbkValueIndex(std::string_view section, std::string_view key);

enum FbkList : std::size_t {
  kFbkAutoDial,      // dial, hang-up, weekday text, connection
  kFbkDomesticArea,  // code, name, price
  kFbkForeignArea,   // code, name, price
  kFbkMailAccount,   // server, user, password (in clear in memory)
  kFbkRMailAddr,     // entry
  kFbkRMailLength,   // entry
  kFbkRMailMsgID,    // entry
  kFbkRMailTitle,    // entry
  kFbkRMailDeliver,  // entry
  kFbkListCount
};
inline constexpr std::array<std::string_view, kFbkListCount> kFbkListSections = {
    "AutoDial",     "0086_area",   "Country_country", "mail_account", "RMail_addr",
    "RMail_length", "RMail_msgID", "RMail_title",     "RMail_deliver"};
inline constexpr std::array<std::size_t, kFbkListCount> kFbkListColumns = {4, 3, 3, 3, 1, 1, 1, 1, 1};

using FbkRow = std::vector<std::string>;

struct TBackup {
  // One per FbkValues() entry, in the file's form; nothing: not carried.
  std::vector<std::optional<std::string>> values = std::vector<std::optional<std::string>>(FbkValues().size());
  // Rows as their columns; nothing: the section is absent.
  std::array<std::optional<std::vector<FbkRow>>, kFbkListCount> lists;

  const std::optional<std::string>& value(std::string_view section, std::string_view key) const;
  void set(std::string_view section, std::string_view key, std::string text);
  bool operator==(const TBackup&) const = default;
};

// The file's text: the sections in their fixed order, values and rows that
// are carried; the mailbox passwords in the hex form. Texts a line cannot
// hold (line breaks, control characters, bytes that are not UTF-8) are
// written as blanks or "?", so that every file written reads back.
std::string FormatBackup(const TBackup& backup);
// The settings of a file's text, checked: every single value of its kind
// and texts within the registry's 255 bytes; at least one section of a
// backup file. List columns are free text (their readers take what they can
// read, as from the registry). Absent values take their import value;
// values that are not imported are left out.
std::optional<TBackup> ParseBackup(std::string_view bytes, std::string* error);

// --- Files.

// Writes the whole file, owner-only (temporary name + rename).
bool SaveBackupFile(const std::string& path, const TBackup& backup);
// Reads and checks a file; `error` names the reason when it is refused.
std::optional<TBackup> LoadBackupFile(const std::string& path, std::string* error);

// --- The registry.

// The shipped seeds of the telephone code lists (program directory).
inline constexpr std::string_view kDomesticSeed = "feecity.ini";
inline constexpr std::string_view kInternationalSeed = "feecnty.ini";
// A telephone code list (code, name, price) as the pages use it: the stored
// rows, or the shipped seed where nothing is stored.
std::vector<FbkRow> CallCodeRows(bool international);

// Everything the file carries, as the registry holds it now (each kind of
// telephone tariff from its own keys).
TBackup ReadBackupFromRegistry();
// Writes what `backup` carries: the single values of each key in one change
// of that key (other values of the key stay), each list present replacing
// its key's values in one change (an empty code list replaces nothing); all
// of it one registry transaction, kept only when every key was written.
// False (the registry as it was) when a key could not be written.
bool WriteBackupToRegistry(const TBackup& backup);
// What of `now` a write of the changes only carries: each value and list
// that differs from `loaded` (what an editor held after loading), and those
// the registry does not hold yet (a code list without a stored row).
TBackup ChangedBackupPart(const TBackup& now, const TBackup& loaded);
// Whether `backup` carries anything.
bool CarriesAnything(const TBackup& backup);

}  // namespace tarrivo::core
