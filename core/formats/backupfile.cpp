/*
 * Moves a program's settings between the registry and a sectioned key=value backup text. FbkValues
 * is a fixed catalogue pairing each file entry with its setting, a kind of check, the value an
 * absent entry takes, and whether it is imported. TBackup holds one optional text per catalogue
 * entry, by catalogue index, and one optional row list per list section. A file is read by
 * ParseFbkSections and ParseBackup (which checks and normalises), then applied by
 * WriteBackupToRegistry in one transaction. A file is made by ReadBackupFromRegistry and
 * FormatBackup. ChangedBackupPart narrows a backup to what differs from a loaded one or is missing
 * from the store.
 */
#include "core/formats/backupfile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "core/accounts/mailstore.h"
#include "core/accounts/storedpassword.h"
#include "core/settings/listrows.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

namespace s = settings;
namespace r = settings::root;
namespace dom = settings::domestic;
namespace intl = settings::international;
namespace loc = settings::local;
namespace mc = settings::mailcheck;

using K = FbkKind;

// Registry texts hold at most this many bytes in the ANSI code page.
constexpr std::size_t kTextBytes = 255;
// A number text is short; anything longer is no number.
constexpr std::size_t kNumberChars = 32;
// Rows per list section.
constexpr std::size_t kMaxRows = 4096;

// The sections in the order they are written; a list's section by its index.
struct Part {
  std::string_view name;
  int list;  // index into kFbkListSections, -1 for a section of single values
};
// Sections of single values are filled from FbkValues by section name, and list sections from
// TBackup::lists at their index. FormatBackup's output order and ParseBackup's test for a known
// section both come from this table.
constexpr Part kOrder[] = {
    {"System", -1},
    {"AutoDial", kFbkAutoDial},
    {"0086_area", kFbkDomesticArea},
    {"0086_standard", -1},
    {"local", -1},
    {"Country_country", kFbkForeignArea},
    {"Country_standard", -1},
    {"mail_account", kFbkMailAccount},
    {"RMail_addr", kFbkRMailAddr},
    {"RMail_length", kFbkRMailLength},
    {"RMail_msgID", kFbkRMailMsgID},
    {"RMail_title", kFbkRMailTitle},
    {"RMail_deliver", kFbkRMailDeliver},
    {"MailCheck", -1},
};

// The domestic and international standard sections carry the same nine keys; only the settings
// behind them differ. kKeep as the absent value means a missing entry leaves the stored setting
// alone.
std::vector<FbkValue> standardValues(std::string_view section, bool international) {
  auto pick = [international](const s::Setting& d, const s::Setting& i) { return international ? &i : &d; };
  return {
      {section, "Pwhile", K::kNumber, pick(dom::Pwhile, intl::Pwhile), kKeep, true},
      {section, "timeStart1", K::kNumber, pick(dom::timeStart1, intl::timeStart1), kKeep, true},
      {section, "timeStop1", K::kNumber, pick(dom::timeStop1, intl::timeStop1), kKeep, true},
      {section, "everyDayAgio", K::kNumber, pick(dom::everyDayAgio, intl::everyDayAgio), kKeep, true},
      {section, "timeStart2", K::kNumber, pick(dom::timeStart2, intl::timeStart2), kKeep, true},
      {section, "timeStop2", K::kNumber, pick(dom::timeStop2, intl::timeStop2), kKeep, true},
      {section, "SpecialDayAgio", K::kNumber, pick(dom::SpecialDayAgio, intl::SpecialDayAgio), kKeep, true},
      {section, "chkHoliday", K::kBoolean, pick(dom::chkHoliday, intl::chkHoliday), kKeep, true},
      {section, "cbdphour", K::kInteger, pick(dom::cbdphour, intl::cbdphour), kKeep, true},
  };
}

std::vector<FbkValue> buildValues() {
  // Each entry gives, in order: section, key, kind of check, setting, the value an absent entry
  // takes, and whether ParseBackup imports it. DefaultName and language are not imported: they are
  // written to a file but never applied from one.
  std::vector<FbkValue> v = {
      {"System", "DispSpeedMax", K::kInteger, &r::DispSpeedMax, "0", true},
      {"System", "DispSpeedUserMax", K::kInteger, &r::DispSpeedUserMax, "1", true},
      {"System", "DispMsgStat", K::kInteger, &r::DispMsgStat, "0", true},
      {"System", "TempRecTime", K::kInteger, &r::TempRecTime, "120", true},
      {"System", "OnlineHide", K::kBoolean, &r::OnlineHide, "0", true},
      {"System", "PrgExit", K::kBoolean, &r::PrgExit, "0", true},
      {"System", "OfflineShutDown", K::kBoolean, &r::OfflineShutDown, "0", true},
      {"System", "ExitShutDown", K::kBoolean, &r::ExitShutDown, "0", true},
      {"System", "AutoDial", K::kBoolean, &r::AutoDial, "0", true},
      {"System", "OfflineExit", K::kBoolean, &r::OfflineExit, "0", true},
      {"System", "NoRunDial", K::kBoolean, &r::NoRunDial, "0", true},
      {"System", "AutoSaveStatus", K::kBoolean, &r::AutoSaveStatus, "1", true},
      {"System", "OnNetHide", K::kBoolean, &r::OnNetHide, "0", true},
      {"System", "OnlineShow", K::kBoolean, &r::OnlineShow, "0", true},
      {"System", "PhoneStart", K::kNumber, &r::phonestart, "0", true},
      {"System", "NetStart", K::kNumber, &r::netstart, "0", true},
      {"System", "chkPhoneStart", K::kBoolean, &r::chkPhoneStart, "0", true},
      {"System", "chkNetStart", K::kBoolean, &r::chkNetStart, "0", true},
      // The timing of records: a file without them keeps what the loaders
      // compute with when nothing is stored, so bills do not move.
      {"System", "cbxPstart", K::kInteger, &r::cbxPstart, r::cbxPstart.def, true},
      {"System", "cbxNstart", K::kInteger, &r::cbxNstart, r::cbxNstart.def, true},
      {"System", "cbxNetFlag", K::kBoolean, &r::cbxNetFlag, "1", true},
      {"System", "cbxPhoneFlag", K::kBoolean, &r::cbxPhoneFlag, "0", true},
      {"System", "DispWatch", K::kBoolean, &r::DispWatch, "0", true},
      {"System", "DefaultISP", K::kInteger, &r::DefaultISP, "0", true},
      {"System", "DefaultDial", K::kText, &r::DefaultDial, "", true},
      {"System", "DefaultName", K::kText, &r::DefaultName, "", false},
      {"System", "cbisp", K::kInteger, &r::cbisp, "0", true},
      {"System", "LOGdeleted", K::kBoolean, &r::LOGdeleted, "0", true},
      {"System", "savedir", K::kText, &r::savedir, kProgramDirValue, true},
      {"System", "language", K::kInteger, &r::language, "1", false},
      {"System", "MsgDisplayTime", K::kInteger, &r::MsgDisplayTime, "10", true},
  };
  // The order of these additions fixes every entry's index, which TBackup::values and
  // FbkValueIndex follow.
  for (const FbkValue& x : standardValues("0086_standard", false)) v.push_back(x);
  const FbkValue local[] = {
      {"local", "times", K::kNumber, &loc::times, kKeep, true},
      {"local", "fees", K::kNumber, &loc::fees, kKeep, true},
      {"local", "FirstCall", K::kNumber, &loc::FirstCall, kKeep, true},
      {"local", "agioSDelay", K::kNumber, &loc::agioSDelay, kKeep, true},
      {"local", "agioEDelay", K::kNumber, &loc::agioEDelay, kKeep, true},
      {"local", "agioSitem", K::kNumber, &loc::agioSitem, kKeep, true},
      {"local", "agioEitem", K::kNumber, &loc::agioEitem, kKeep, true},
      {"local", "agioRate", K::kNumber, &loc::agioRate, kKeep, true},
      {"local", "chkfirstCall", K::kBoolean, &loc::chkFirstCall, kKeep, true},
      {"local", "agioHoliday", K::kBoolean, &loc::agioHoliday, kKeep, true},
      {"local", "cblphour", K::kInteger, &loc::cblphour, kKeep, true},
      {"local", "day", K::kInteger, &loc::Day, kKeep, true},
      {"local", "balance", K::kBoolean, &loc::canDay, kKeep, true},
  };
  v.insert(v.end(), std::begin(local), std::end(local));
  for (const FbkValue& x : standardValues("Country_standard", true)) v.push_back(x);
  const FbkValue mail[] = {
      {"MailCheck", "autocheck", K::kBoolean, &mc::autocheck, "0", true},
      {"MailCheck", "ClearMoreRub", K::kBoolean, &mc::ClearMoreRub, "0", true},
      {"MailCheck", "checkSummary", K::kBoolean, &mc::CheckSummary, "0", true},
      {"MailCheck", "DeleteRubbish", K::kBoolean, &mc::DeleteRubbish, "0", true},
      {"MailCheck", "checkDeliver", K::kBoolean, &mc::checkDeliver, "0", true},
      {"MailCheck", "checkNomsg", K::kBoolean, &mc::checkNoMsg, "0", true},
      {"MailCheck", "checkTime", K::kNumber, &mc::checkTime, "30", true},
      {"MailCheck", "ClearMoreRubNum", K::kNumber, &mc::ClearMoreRubNum, "1000", true},
      {"MailCheck", "mailprog", K::kText, &mc::MailProg, "", true},
  };
  v.insert(v.end(), std::begin(mail), std::end(mail));
  return v;
}

// Blanks around the number and one leading plus are allowed. Empty text, anything left after the
// digits, or a value outside the 32-bit signed range gives nothing. For example, " +42 " gives 42,
// while "4x" and "3000000000" give nothing.
std::optional<long long> wholeNumber(std::string_view t) {
  t = platform::stripBlanks(t);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  long long n = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
  return n;
}

// Admits digits, blanks, colons, dots and minus signs, up to 32 characters. This lets through
// times such as "08:30" as well as amounts. It does not check that the characters form one number,
// and empty text passes.
bool numberText(std::string_view t) {
  if (t.size() > kNumberChars) return false;
  return std::all_of(t.begin(), t.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ' ' || c == ':' || c == '.' || c == '-'; });
}

// The value in the file's form, or why it is refused.
std::optional<std::string> checkedValue(FbkKind kind, std::string_view text, std::string* why) {
  // Booleans are read as whole numbers, and any non-zero becomes "1": "5" gives "1", and " 0 "
  // gives "0". Integers are rewritten as plain decimal, so "+007" gives "7".
  switch (kind) {
    case K::kBoolean:
    case K::kInteger: {
      const auto n = wholeNumber(text);
      if (!n) {
        *why = "not a whole number";
        return std::nullopt;
      }
      if (kind == K::kBoolean) return std::string(*n != 0 ? "1" : "0");
      return std::to_string(*n);
    }
    case K::kNumber:
      if (!numberText(text)) {
        *why = "not a number";
        return std::nullopt;
      }
      return NormalizeNumberText(text);
    // Length is measured in ANSI code-page bytes, the form the registry holds, not in UTF-8 bytes.
    // The accepted text is trimmed.
    case K::kText:
      if (platform::ansiLength(text) > kTextBytes) {
        *why = "longer than 255 bytes";
        return std::nullopt;
      }
      return Trim(text);
  }
  return std::nullopt;
}

// Whether a checked number lies within the catalogue's range of its
// setting; why not in `why`. Values without a range, and number texts that
// are no plain number (times), pass.
bool withinRange(const s::Setting& setting, FbkKind kind, const std::string& value, std::string* why) {
  // Only integer and number kinds are checked against RangeOf. A text that strtod cannot read to
  // its end, such as "08:30", passes for the number kind.
  if (kind != K::kInteger && kind != K::kNumber) return true;
  const auto range = s::RangeOf(setting);
  if (!range) return true;
  const std::string t(platform::stripBlanks(value));
  char* end = nullptr;
  const double n = std::strtod(t.c_str(), &end);
  if (t.empty() || end != t.c_str() + t.size()) return kind != K::kInteger;
  if (n >= range->lowest && n <= range->highest) return true;
  // The range ends are printed without trailing zeros: 1000.000000 becomes "1000", and 0.500000
  // becomes "0.5".
  auto text = [](double d) {
    std::string s = std::to_string(d);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  *why = t + " is outside " + text(range->lowest) + ".." + text(range->highest);
  return false;
}

// The columns of a list value: split at the first columns - 1 commas, the
// last column taking the rest; columns without a comma of their own stay
// empty (a value without "," is all in the last column).
FbkRow splitRow(std::string_view value, std::size_t columns) {
  // With three columns, "a,b,c,d" gives "a", "b", "c,d", and "a,b" gives "a", "", "b".
  FbkRow row(columns);
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < columns; ++i) {
    const std::size_t comma = value.find(',', from);
    if (comma == std::string_view::npos) break;
    row[i] = std::string(value.substr(from, comma - from));
    from = comma + 1;
  }
  row[columns - 1] = std::string(value.substr(from));
  return row;
}

// A text as a line of the file can hold it: valid UTF-8 (a byte that is
// not becomes "?"), line breaks and other control characters but the tab as
// blanks, so the file always reads back.
std::string fileSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view ch = text.substr(i, len);
    if (len > 1 && ch.size() == len && platform::isValidUtf8(ch)) {
      out += ch;
      i += len;
      continue;
    }
    if (lead >= 0x80)
      out += '?';
    else if ((lead < 0x20 && lead != '\t') || lead == 0x7F)
      out += ' ';
    else
      out += static_cast<char>(lead);
    ++i;
  }
  return out;
}

// Inverse of splitRow only while no column but the last holds a comma.
std::string joinRow(const FbkRow& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += ',';
    out += row[i];
  }
  return out;
}

// A row as the file writes it and as the registry stores it (columns trimmed
// or normalised); the password of a mailbox stays in clear here.
FbkRow cleanRow(std::size_t list, FbkRow row) {
  // resize pads a short row with empty columns or drops extra ones, so every later row[n] stays
  // within kFbkListColumns[list]. The schedule's first two columns and the code lists' price
  // column are normalised as numbers.
  row.resize(kFbkListColumns[list]);
  for (std::string& c : row) c = Trim(c);
  if (list == kFbkAutoDial) {
    row[0] = NormalizeNumberText(row[0]);
    row[1] = NormalizeNumberText(row[1]);
  } else if (list == kFbkDomesticArea || list == kFbkForeignArea) {
    row[2] = NormalizeNumberText(row[2]);
  }
  return row;
}

std::string programDir() { return platform::programDir(); }

// The registry form follows the setting's kind. A switch becomes four bytes, all FF for "1" and
// all 00 otherwise. An integer becomes a little-endian DWORD of its 32-bit two's complement ("-1"
// gives FF FF FF FF), and text that does not read as a number writes 0. Anything else becomes a
// text value.
platform::RegValue encodedValue(const FbkValue& f, const std::string& text) {
  platform::RegValue v;
  v.name = std::string(f.setting->name);
  if (f.setting->kind == s::Kind::kBoolean) {
    const std::uint8_t fill = text == "1" ? 0xFF : 0x00;
    v.type = platform::REG_BINARY;
    v.data.assign(4, fill);
  } else if (f.setting->kind == s::Kind::kInteger) {
    const auto n = static_cast<std::uint32_t>(static_cast<std::int32_t>(wholeNumber(text).value_or(0)));
    v.type = platform::REG_DWORD;
    v.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
              static_cast<std::uint8_t>(n >> 24)};
  } else {
    v = TextRegValue(v.name, text);
  }
  return v;
}

// The value as the file writes it, from the open key.
std::string fileText(const FbkValue& f, const RegKey& key) {
  // Switches and integers are read through their typed settings and printed as "1"/"0" or decimal.
  // Texts are read with the setting's no-key text as the fallback.
  switch (f.setting->kind) {
    case s::Kind::kBoolean:
      return s::Read(key, static_cast<const s::BooleanSetting&>(*f.setting)) ? "1" : "0";
    case s::Kind::kInteger:
      return std::to_string(s::Read(key, static_cast<const s::IntegerSetting&>(*f.setting)));
    default: {
      const std::string t = ReadRegText(key.handle(), f.setting->name, s::NoKeyText(*f.setting));
      if (f.kind != K::kNumber) return Trim(t);
      // A stored text that is no number is written as the value the readers
      // take instead.
      return NormalizeNumberText(numberText(t) ? t : s::NoKeyText(*f.setting));
    }
  }
}

// The shipped code list: lines code "=" name "[" price "]".
std::vector<FbkRow> seedRows(std::string_view file) {
  // A missing or unreadable seed file gives no rows. "010=Area[0.30]" gives code "010", name
  // "Area" and the price "0.30" after NormalizeNumberText. A line without "=" is all code, with
  // empty name and price, and a price without "]" runs to the end.
  std::vector<FbkRow> rows;
  std::string bytes;
  if (!platform::readWholeFile(platform::resolvePath(platform::joinPath(platform::programDir(), file)), &bytes))
    return rows;
  const std::string text = platform::textFromFile(bytes);
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(std::string_view(text).substr(from, end - from));
    from = end + 1;
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    const std::string rest = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    const std::size_t open = rest.find('[');
    std::string price;
    if (open != std::string::npos) {
      const std::size_t close = rest.find(']', open + 1);
      price = rest.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    rows.push_back(cleanRow(kFbkDomesticArea, {line.substr(0, eq), rest.substr(0, open), price}));
  }
  return rows;
}

}  // namespace

std::vector<FbkRow> CallCodeRows(bool international) {
  // The domestic and international lists differ only in the code setting, and so in the key their
  // values live in.
  const s::TextSetting& entry = international ? s::internationalarea::code : s::domesticarea::code;
  std::vector<FbkRow> rows;
  const RegKey key = s::OpenKey(*entry.key);
  const std::vector<platform::RegValue> values =
      key.isOpen() ? platform::RegListValues(key.handle()) : std::vector<platform::RegValue>{};
  // Nothing stored: the list the pages start from.
  if (values.empty()) return seedRows(international ? kInternationalSeed : kDomesticSeed);
  // Each value name is a code, and its data is name "[" price "]". Data without "[" is all name
  // with an empty price.
  for (const platform::RegValue& v : values) {
    // Data: name "[" price "]".
    const std::string data = s::Read(key, entry, {v.name});
    const std::size_t open = data.find('[');
    std::string price;
    if (open != std::string::npos) {
      const std::size_t close = data.find(']', open + 1);
      price = data.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    rows.push_back(cleanRow(kFbkDomesticArea, {v.name, data.substr(0, open), price}));
  }
  return rows;
}

// --- Text.

std::optional<std::vector<TFbkSection>> ParseFbkSections(std::string_view bytes, std::string* error) {
  // Errors carry the 1-based line number, counted over every line including blank and comment
  // lines.
  auto fail = [error](std::size_t line, const std::string& why) -> std::optional<std::vector<TFbkSection>> {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return std::nullopt;
  };
  if (bytes.size() > kFbkMaxBytes) {
    if (error) *error = "larger than a backup file can be";
    return std::nullopt;
  }
  std::string text = platform::textFromFile(bytes);
  // A UTF-8 byte-order mark at the start is dropped, so it does not become part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<TFbkSection> sections;
  std::size_t from = 0;
  std::size_t number = 0;
  // Lines end at "\n", and a trailing "\r" is removed, so both CRLF and LF files read. A last line
  // without a break is still read.
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string_view raw = std::string_view(text).substr(from, end - from);
    from = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // The c >= 0 test keeps bytes above 0x7F, which are negative where char is signed, from
    // counting as control characters.
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7F; }))
      return fail(number, "control character");
    const std::string_view line = platform::stripBlanks(raw);
    // Blank lines and lines starting with ";" after stripping are skipped.
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail(number, "section name without \"]\"");
      const std::string name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) return fail(number, "empty section name");
      // Section names are compared without regard to case, so "[System]" and "[SYSTEM]" in one
      // file are refused as duplicates.
      for (const TFbkSection& sct : sections)
        if (platform::equalsNoCase(sct.name, name)) return fail(number, "section [" + name + "] appears twice");
      sections.push_back({name, {}});
      continue;
    }
    // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c". Duplicate keys within a
    // section are all kept.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fail(number, "neither a section nor key=value");
    if (sections.empty()) return fail(number, "key=value before the first section");
    const std::string key = Trim(line.substr(0, eq));
    if (key.empty()) return fail(number, "empty key");
    sections.back().entries.emplace_back(key, Trim(line.substr(eq + 1)));
  }
  return sections;
}

// Built once, on first use. An entry's index here is its index in TBackup::values.
const std::vector<FbkValue>& FbkValues() {
  static const std::vector<FbkValue> all = buildValues();
  return all;
}

// A linear search, with section and key compared without regard to case.
int FbkValueIndex(std::string_view section, std::string_view key) {
  const auto& all = FbkValues();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (platform::equalsNoCase(all[i].section, section) && platform::equalsNoCase(all[i].key, key))
      return static_cast<int>(i);
  return -1;
}

// An unknown section or key returns a reference to one shared empty optional, so the result never
// refers to a temporary.
const std::optional<std::string>& TBackup::value(std::string_view section, std::string_view key) const {
  static const std::optional<std::string> none;
  const int i = FbkValueIndex(section, key);
  return i < 0 ? none : values[static_cast<std::size_t>(i)];
}

// An unknown section or key is ignored.
void TBackup::set(std::string_view section, std::string_view key, std::string text) {
  const int i = FbkValueIndex(section, key);
  if (i >= 0) values[static_cast<std::size_t>(i)] = std::move(text);
}

namespace {

// Rows are numbered from 0 as keys. Each row is cleaned, a mailbox password in column 2 is put
// into the stored hex form, and the joined line is made fileSafe.
std::string stringOfRows(const std::vector<FbkRow>& rows, std::size_t list) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FbkRow row = cleanRow(list, rows[i]);
    if (list == kFbkMailAccount) row[2] = EncodeStoredPassword(row[2]);
    out += std::to_string(i) + "=" + fileSafe(joinRow(row)) + "\r\n";
  }
  return out;
}

}  // namespace

// A list section is written whenever its list is set, even if empty, giving a header with no rows.
// A value section is written only when at least one of its values is set. Every section ends with
// a blank line.
std::string FormatBackup(const TBackup& backup) {
  std::string out;
  const auto& all = FbkValues();
  for (const Part& part : kOrder) {
    std::string body;
    if (part.list >= 0) {
      const auto& rows = backup.lists[static_cast<std::size_t>(part.list)];
      if (!rows) continue;
      body = stringOfRows(*rows, static_cast<std::size_t>(part.list));
    } else {
      bool any = false;
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].section != part.name || !backup.values[i]) continue;
        any = true;
        body += std::string(all[i].key) + "=" + fileSafe(*backup.values[i]) + "\r\n";
      }
      if (!any) continue;
    }
    out += "[" + std::string(part.name) + "]\r\n" + body + "\r\n";
  }
  return out;
}

std::optional<TBackup> ParseBackup(std::string_view bytes, std::string* error) {
  std::string why;
  const auto sections = ParseFbkSections(bytes, &why);
  auto fail = [error](const std::string& text) -> std::optional<TBackup> {
    if (error) *error = text;
    return std::nullopt;
  };
  if (!sections) return fail(why);
  auto find = [&sections](std::string_view name) -> const TFbkSection* {
    for (const TFbkSection& sct : *sections)
      if (platform::equalsNoCase(sct.name, name)) return &sct;
    return nullptr;
  };
  // A text with none of the known section names is refused outright. Otherwise an unrelated file
  // would be accepted, and every absent entry with an absent value would be reset to it.
  bool known = false;
  for (const Part& part : kOrder) known = known || find(part.name) != nullptr;
  if (!known) return fail("no section of a backup file in it");

  TBackup b;
  const auto& all = FbkValues();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const FbkValue& f = all[i];
    // Entries that are not imported stay empty, so WriteBackupToRegistry never writes them.
    if (!f.imported) continue;
    const TFbkSection* sct = find(f.section);
    const std::string* text = nullptr;
    if (sct != nullptr)
      for (const auto& [k, v] : sct->entries)
        if (platform::equalsNoCase(k, f.key)) {
          text = &v;
          break;
        }
    // A missing entry either keeps the stored value (kKeep, left empty) or takes the catalogue's
    // absent value, which for savedir is the program directory at parse time. Absent values skip
    // the checks below.
    if (text == nullptr) {
      if (f.absent == kKeep) continue;
      b.values[i] = f.absent == kProgramDirValue ? programDir() : std::string(f.absent);
      continue;
    }
    // The first bad entry ends the parse with section, key and reason, for example "[System]
    // TempRecTime: not a whole number".
    const auto checked = checkedValue(f.kind, *text, &why);
    if (!checked) return fail("[" + std::string(f.section) + "] " + std::string(f.key) + ": " + why);
    // The file's own value for an absent entry reads back, in or out of the
    // range the page allows (the mail's surplus count: 1000).
    if (*checked != f.absent && !withinRange(*f.setting, f.kind, *checked, &why))
      return fail("[" + std::string(f.section) + "] " + std::string(f.key) + ": " + why);
    b.values[i] = *checked;
  }
  for (std::size_t list = 0; list < kFbkListCount; ++list) {
    const TFbkSection* sct = find(kFbkListSections[list]);
    if (sct == nullptr) continue;
    // More than kMaxRows (4096) entries in one list section refuse the whole file.
    if (sct->entries.size() > kMaxRows) return fail("[" + sct->name + "]: too many rows");
    std::vector<FbkRow> rows;
    // In list sections the keys are not used; each entry becomes a row in file order.
    for (const auto& entry : sct->entries) {
      // Rows are split and cleaned the way FormatBackup wrote them. A mailbox password is turned
      // back from its stored form, and both the hex and plain complemented forms are accepted.
      FbkRow row = cleanRow(list, splitRow(entry.second, kFbkListColumns[list]));
      if (list == kFbkMailAccount) row[2] = DecodeStoredPassword(row[2]);
      // A list entry is a value name in the registry; an empty one is no entry.
      if (kFbkListColumns[list] == 1 && row[0].empty()) continue;
      rows.push_back(std::move(row));
    }
    // An empty code list is no list: it never replaces one (the pages would
    // have nothing to price calls with).
    if (rows.empty() && (list == kFbkDomesticArea || list == kFbkForeignArea)) continue;
    // A present section yields a set list even when every row was dropped, and writing it replaces
    // the stored list with an empty one. An absent section leaves the list unset.
    b.lists[list] = std::move(rows);
  }
  return b;
}

// --- Files.

bool SaveBackupFile(const std::string& path, const TBackup& backup) {
  // Written with writeSecretFile, since the text holds the mailbox passwords in their stored form.
  return platform::writeSecretFile(platform::resolvePath(path), FormatBackup(backup));
}

std::optional<TBackup> LoadBackupFile(const std::string& path, std::string* error) {
  std::string bytes;
  // Checked before it is read: a FIFO or a device never blocks the reader
  // or fills its memory.
  const platform::ReadResult read = platform::readRegularFile(platform::resolvePath(path), kFbkMaxBytes, &bytes);
  // The MiB figure in the message is kFbkMaxBytes shifted right by 20 bits.
  if (read != platform::ReadResult::kOk) {
    if (error)
      *error = read == platform::ReadResult::kTooLarge
                   ? "larger than " + std::to_string(kFbkMaxBytes >> 20) + " MiB, which no backup file is"
                   : platform::readResultText(read);
    return std::nullopt;
  }
  return ParseBackup(bytes, error);
}

// --- The registry.

TBackup ReadBackupFromRegistry() {
  // Every catalogue entry is filled, imported or not, so a file made from here also carries
  // DefaultName and language.
  TBackup b;
  const auto& all = FbkValues();
  // Each settings key is opened once and reused for all its entries. The map keeps each key open
  // until the function returns.
  std::map<const s::SettingKey*, RegKey> keys;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const s::SettingKey* k = all[i].setting->key;
    if (!keys.contains(k)) keys.emplace(k, s::OpenKey(*k));
    b.values[i] = fileText(all[i], keys.at(k));
  }
  std::vector<FbkRow> schedule;
  // A failed list read gives an empty but set list, so the file still gets that section's header.
  for (const std::string& text : ReadListRows(s::autodial::entry).value_or(std::vector<std::string>{})) {
    const ScheduleRow row = SplitScheduleRow(text);
    schedule.push_back(cleanRow(kFbkAutoDial, {row.dialTime, row.hangupTime, row.weekdays, row.connection}));
  }
  b.lists[kFbkAutoDial] = std::move(schedule);
  b.lists[kFbkDomesticArea] = CallCodeRows(false);
  b.lists[kFbkForeignArea] = CallCodeRows(true);
  std::vector<FbkRow> mail;
  // Mailbox passwords are taken in clear here; stringOfRows encodes them when the file is written.
  for (const MailAccountRow& m : ReadMailAccounts().value_or(std::vector<MailAccountRow>{}))
    mail.push_back({m.server, m.user, m.password});
  b.lists[kFbkMailAccount] = std::move(mail);
  const MailFilter filters[] = {kFilterAddr, kFilterLength, kFilterMsgID, kFilterTitle, kFilterDeliver};
  // Filter i goes to list kFbkRMailAddr + i, so the filters array must follow the order of those
  // list indexes.
  for (std::size_t i = 0; i < std::size(filters); ++i) {
    std::vector<FbkRow> rows;
    for (std::string& e : ReadMailFilter(filters[i]).value_or(std::vector<std::string>{})) rows.push_back({e});
    b.lists[kFbkRMailAddr + i] = std::move(rows);
  }
  return b;
}

// A value is kept when it differs from the loaded one, or when the store lacks it. A value that
// matches only because it was read as a default therefore still gets written.
TBackup ChangedBackupPart(const TBackup& now, const TBackup& loaded) {
  TBackup part;
  const auto& all = FbkValues();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!now.values[i]) continue;
    if (now.values[i] != loaded.values[i] || !s::Has(s::OpenKey(*all[i].setting->key), *all[i].setting))
      part.values[i] = now.values[i];
  }
  for (std::size_t l = 0; l < kFbkListCount; ++l) {
    if (!now.lists[l]) continue;
    // Lists are compared whole. An equal code list is still kept when its key is missing or empty,
    // because the loaded rows then came from the seed file rather than the store.
    bool held = now.lists[l] == loaded.lists[l];
    if (held && (l == kFbkDomesticArea || l == kFbkForeignArea)) {
      const s::TextSetting& entry = l == kFbkForeignArea ? s::internationalarea::code : s::domesticarea::code;
      const RegKey key = s::OpenKey(*entry.key);
      held = key.isOpen() && !platform::RegListValues(key.handle()).empty();
    }
    if (!held) part.lists[l] = now.lists[l];
  }
  return part;
}

// True when at least one value or list is set; an empty list counts as set.
bool CarriesAnything(const TBackup& backup) {
  return std::any_of(backup.values.begin(), backup.values.end(), [](const auto& v) { return v.has_value(); }) ||
         std::any_of(backup.lists.begin(), backup.lists.end(), [](const auto& l) { return l.has_value(); });
}

bool WriteBackupToRegistry(const TBackup& backup) {
  // One transaction for the whole file: killed or failed half way, the
  // registry keeps every old setting.
  platform::RegWriteTransaction transaction;
  if (!transaction.began()) return false;
  bool ok = true;
  const auto& all = FbkValues();
  // The single values, grouped by key, each key in one change.
  std::vector<const s::SettingKey*> order;
  std::map<const s::SettingKey*, std::vector<platform::RegValue>> changes;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!backup.values[i] || !all[i].imported) continue;
    const s::SettingKey* k = all[i].setting->key;
    if (!changes.contains(k)) order.push_back(k);
    changes[k].push_back(encodedValue(all[i], *backup.values[i]));
  }
  for (const s::SettingKey* k : order) {
    const RegKey key = s::OpenKey(*k, {}, true);
    // The key's current values are merged with the new ones. A name matching without regard to
    // case has its type and data replaced in place. The merged set then replaces the key's values,
    // so values not in the backup survive.
    std::vector<platform::RegValue> merged = platform::RegListValues(key.handle());
    for (platform::RegValue& v : changes[k]) {
      auto same = std::find_if(merged.begin(), merged.end(),
                               [&v](const platform::RegValue& m) { return platform::equalsNoCase(m.name, v.name); });
      if (same != merged.end()) {
        same->type = v.type;
        same->data = std::move(v.data);
      } else {
        merged.push_back(std::move(v));
      }
    }
    // A failed step clears ok, but later steps still run. commit is called only when every step
    // succeeded.
    ok = key.replaceValues(merged) == platform::ERROR_SUCCESS && ok;
  }
  // The lists.
  if (const auto& rows = backup.lists[kFbkAutoDial]) {
    std::vector<platform::RegValue> values;
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const FbkRow row = cleanRow(kFbkAutoDial, (*rows)[i]);
      // Schedule rows become numbered list values, named by ListRowName(i), with ListRowData of
      // the joined row as data.
      values.push_back(TextRegValue(ListRowName(i), ListRowData(JoinScheduleRow({row[0], row[1], row[2], row[3]}))));
    }
    ok = s::OpenKey(s::autodial::key, {}, true).replaceValues(values) == platform::ERROR_SUCCESS && ok;
  }
  const std::pair<std::size_t, const s::TextSetting*> areas[] = {{kFbkDomesticArea, &s::domesticarea::code},
                                                                 {kFbkForeignArea, &s::internationalarea::code}};
  for (const auto& [list, entry] : areas) {
    const auto& rows = backup.lists[list];
    // An unset or empty code list leaves the stored codes alone. A row with an empty code is
    // skipped because the code is the value name. The data is name "[" price "]", the form
    // CallCodeRows reads.
    if (!rows || rows->empty()) continue;
    std::vector<platform::RegValue> values;
    for (const FbkRow& r0 : *rows) {
      const FbkRow row = cleanRow(list, r0);
      if (row[0].empty()) continue;
      values.push_back(TextRegValue(row[0], row[1] + "[" + row[2] + "]"));
    }
    ok = s::OpenKey(*entry->key, {}, true).replaceValues(values) == platform::ERROR_SUCCESS && ok;
  }
  if (const auto& rows = backup.lists[kFbkMailAccount]) {
    std::vector<MailAccountRow> mail;
    for (const FbkRow& r0 : *rows) {
      const FbkRow row = cleanRow(kFbkMailAccount, r0);
      // Passwords go to WriteMailAccounts as decoded by ParseBackup, in clear.
      mail.push_back({row[0], row[1], row[2]});
    }
    ok = WriteMailAccounts(mail) && ok;
  }
  const MailFilter filters[] = {kFilterAddr, kFilterLength, kFilterMsgID, kFilterTitle, kFilterDeliver};
  for (std::size_t i = 0; i < std::size(filters); ++i) {
    const auto& rows = backup.lists[kFbkRMailAddr + i];
    if (!rows) continue;
    std::vector<std::string> entries;
    // Only the first column of each filter row is written, and empty rows are skipped.
    for (const FbkRow& row : *rows)
      if (!row.empty()) entries.push_back(row[0]);
    ok = WriteMailFilter(filters[i], entries) && ok;
  }
  return ok && transaction.commit();
}

}  // namespace tarrivo::core
