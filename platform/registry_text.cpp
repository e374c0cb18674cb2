// REGEDIT4 text of the emulated registry: import (parsed whole, then applied
// in one transaction) and export.

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/registry_store.h"
#include "platform/textutil.h"

namespace tarrivo::platform {

using namespace regimpl;

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that isHex accepted; anything else falls through to the upper-case branch.
unsigned hexDigit(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  return unsigned(c - 'A' + 10);
}

// Strips spaces and tabs at both ends but a carriage return only at the end, so CRLF text reads
// like LF text; a leading '\r' stays.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One import step, made by the parser and replayed in order by applyImport. kKey and kDeleteKey
// use hive and keyText; kSetValue and kDeleteValue use name, type and data and act on the key
// opened by the latest kKey.
struct ImportOp {
  enum class Kind { kKey, kDeleteKey, kSetValue, kDeleteValue } kind = Kind::kKey;
  // 1-based text line, reported when applying this step fails.
  int line = 0;
  // Hive number from predefinedHive, not an HKEY.
  std::int64_t hive = 0;
  std::string keyText;  // for kKey / kDeleteKey: the path below the hive
  std::string name;     // value name
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
};

// Filled only when parsing fails: a 1-based line and a message.
struct ParseError {
  int line;
  std::string reason;
};

// Reads a quoted text starting at s[pos] == '"'; leaves pos after the closing quote.
bool readQuoted(std::string_view s, std::size_t& pos, std::string* out, std::string* reason) {
  // Skips the opening quote, which the caller has checked. Characters are appended to whatever
  // *out already holds.
  ++pos;
  while (pos < s.size()) {
    const char c = s[pos++];
    if (c == '"') return true;
    // Only a backslash or a quote may follow a backslash, so the quoted text C:\\dir gives C:\dir.
    // A backslash as the last character falls through to the unclosed-quote error.
    if (c == '\\') {
      if (pos >= s.size()) break;
      const char e = s[pos++];
      if (e != '\\' && e != '"') {
        *reason = std::string("unknown escape '\\") + e + "' in a quoted text";
        return false;
      }
      *out += e;
    } else {
      *out += c;
    }
  }
  *reason = "quoted text without closing quote";
  return false;
}

// Parses "xx,xx,..." (blanks allowed around bytes, one trailing comma
// allowed). On error `badOffset` is where the bad byte starts.
bool parseHexBytes(std::string_view s, std::vector<std::uint8_t>* out, std::string* reason, std::size_t* badOffset) {
  // An all-blank string is zero bytes, not an error, so "hex:" with nothing after it gives empty
  // data.
  if (trimBlanks(s).empty()) return true;
  for (std::size_t start = 0;;) {
    const std::size_t comma = s.find(',', start);
    const bool lastToken = comma == std::string_view::npos;
    const std::string_view tok = trimBlanks(s.substr(start, lastToken ? std::string_view::npos : comma - start));
    if (tok.empty()) {
      // An empty token is accepted only as the last one and after at least one byte: "01,02,"
      // gives two bytes, while ",", "01,,02" and "01, ," fail.
      if (lastToken && !out->empty()) return true;  // "01,02,"
      *reason = "empty byte in hex data";
      *badOffset = start;
      return false;
    }
    // A byte is one or two hex digits: "7" gives 0x07, "7f" gives 0x7f, "100" fails. badOffset is
    // where the token starts, blanks included.
    if (tok.size() > 2 || !isHex(tok[0]) || (tok.size() == 2 && !isHex(tok[1]))) {
      *reason = "bad hex byte '" + std::string(tok) + "'";
      *badOffset = start;
      return false;
    }
    out->push_back(
        static_cast<std::uint8_t>(tok.size() == 2 ? hexDigit(tok[0]) * 16 + hexDigit(tok[1]) : hexDigit(tok[0])));
    if (lastToken) return true;
    start = comma + 1;
  }
}

// The text as lines, without a leading byte-order mark.
std::vector<std::string_view> splitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  // The <= makes text ending in "\n" yield a final empty line and empty text yield one empty line;
  // a line's number is its index plus one.
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// A DWORD in 1 to 8 hex digits.
bool parseHexNumber(std::string_view digits, DWORD* out) {
  // More than 8 digits is refused rather than wrapped, so every accepted value fits 32 bits; "1f"
  // gives 31.
  if (digits.empty() || digits.size() > 8) return false;
  DWORD v = 0;
  for (char c : digits) {
    if (!isHex(c)) return false;
    v = v * 16 + hexDigit(c);
  }
  *out = v;
  return true;
}

// Reads a REGEDIT4 text line by line into import steps; stops at the first
// malformed line.
class RegTextParser {
 public:
  // The lines are views into `text`, which must outlive the parser; steps and the error are
  // written through the given pointers.
  RegTextParser(std::string_view text, std::vector<ImportOp>* ops, ParseError* err)
      : lines_(splitLines(text)), ops_(ops), err_(err) {}

  // Steps are appended as lines are read, so after a failure ops holds the steps before the bad
  // line; RegImportText applies nothing in that case.
  bool run() {
    if (!header()) return false;
    for (; i_ < lines_.size(); ++i_) {
      const std::string_view line = trimBlanks(lines_[i_]);
      // Blank lines and ';' comment lines are skipped anywhere after the header.
      if (line.empty() || line[0] == ';') continue;
      if (!(line[0] == '[' ? keySection(line) : valueLine(line))) return false;
    }
    return true;
  }

 private:
  std::vector<std::string_view> lines_;
  std::vector<ImportOp>* ops_;
  ParseError* err_;
  // hexData moves i_ itself over continuation lines; the loop's ++i_ then steps past the last of
  // them.
  std::size_t i_ = 0;  // the line being read
  // Whether value lines may follow: kNone before the first section, kDeleted after a [-KEY]
  // section.
  enum { kNone, kOpen, kDeleted } section_ = kNone;

  int lineNo() const { return int(i_ + 1); }

  // Always returns false, so callers can write return fail(...).
  bool fail(int line, std::string reason) {
    err_->line = line;
    err_->reason = std::move(reason);
    return false;
  }

  // Blank lines, then "REGEDIT4"; leaves i_ on the line after it.
  bool header() {
    while (i_ < lines_.size() && trimBlanks(lines_[i_]).empty()) ++i_;
    if (i_ >= lines_.size() || trimBlanks(lines_[i_]) != "REGEDIT4") {
      const int line = i_ < lines_.size() ? lineNo() : 1;
      // A header of the later registry editor format gets its own message, since only REGEDIT4 is
      // parsed.
      if (i_ < lines_.size() && startsWithNoCase(trimBlanks(lines_[i_]), "Windows Registry Editor"))
        return fail(line, "only REGEDIT4 files are understood (save the file in the Win9x/NT4 format)");
      return fail(line, "missing REGEDIT4 header");
    }
    ++i_;
    return true;
  }

  // "[KEY]" or "[-KEY]".
  bool keySection(std::string_view line) {
    // The line is trimmed, so text after ']' other than blanks, a comment included, makes this
    // check fail.
    if (line.back() != ']') return fail(lineNo(), "key section without closing ']'");
    std::string_view inner = line.substr(1, line.size() - 2);
    ImportOp op;
    op.line = lineNo();
    if (!inner.empty() && inner[0] == '-') {
      op.kind = ImportOp::Kind::kDeleteKey;
      inner.remove_prefix(1);
    }
    HKEY hive = nullptr;
    std::string sub;
    // The message names the text before the first backslash: [FOO\Bar] reports unknown hive 'FOO'.
    if (!RegParseKeyName(inner, &hive, &sub)) {
      const std::string_view first = inner.substr(0, inner.find('\\'));
      return fail(lineNo(),
                  first.empty() ? "key section without a key name" : "unknown hive '" + std::string(first) + "'");
    }
    KeyPath key;
    // Which limit splitPath hit is judged by how many names it had gathered before it failed.
    if (splitPath(sub, &key) != ERROR_SUCCESS)
      return fail(lineNo(), key.names.size() >= kMaxKeyDepth
                                ? "key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels"
                                : std::string("key name longer than 255 bytes"));
    // A '\r' can stay inside a line after trimming; such a key could not be exported, since
    // exportTree refuses line breaks.
    if (key.path.find('\r') != std::string::npos) return fail(lineNo(), "key name with a line break");
    if (op.kind == ImportOp::Kind::kDeleteKey && key.names.empty()) return fail(lineNo(), "a hive cannot be deleted");
    op.hive = predefinedHive(hive);
    op.keyText = std::move(sub);
    // After [-KEY], value lines are errors until the next [KEY] section.
    section_ = op.kind == ImportOp::Kind::kKey ? kOpen : kDeleted;
    ops_->push_back(std::move(op));
    return true;
  }

  // "name"=data or @=data under the open key section.
  bool valueLine(std::string_view line) {
    // The line is not blank and its first character is not ';' or '[', which run() has already
    // handled.
    if (line[0] != '"' && line[0] != '@') return fail(lineNo(), "line is neither a key section nor a value");
    if (section_ == kNone) return fail(lineNo(), "value before the first key section");
    if (section_ == kDeleted) return fail(lineNo(), "value under a deleted key");

    ImportOp op;
    op.kind = ImportOp::Kind::kSetValue;
    op.line = lineNo();
    std::size_t pos = 0;
    std::string reason;
    // '@' is the default value and leaves op.name empty, the same name exportValue writes back as
    // '@'.
    if (line[0] == '@') {
      pos = 1;
    } else if (!readQuoted(line, pos, &op.name, &reason)) {
      return fail(lineNo(), reason);
    }
    // A NUL can come from quoted text; names longer than kMaxValueName bytes are refused as well.
    if (op.name.find('\0') != std::string::npos || op.name.size() > kMaxValueName)
      return fail(lineNo(), "value name not usable");
    // Export could not write it back.
    if (op.name.find('\r') != std::string::npos) return fail(lineNo(), "value name with a line break");
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    // Blanks are allowed on both sides of '='.
    if (pos >= line.size() || line[pos] != '=') return fail(lineNo(), "expected '=' after the value name");
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    // valueData may turn the step into kDeleteValue and fills type and data; on error it has
    // already recorded the failure.
    if (!valueData(line.substr(pos), op)) return false;
    ops_->push_back(std::move(op));
    return true;
  }

  // The part after "=": "-", a quoted text, dword:, hex: or hex(N):.
  bool valueData(std::string_view data, ImportOp& op) {
    // The line was trimmed, so blanks after '-' are already gone.
    if (data == "-") {
      op.kind = ImportOp::Kind::kDeleteValue;
      return true;
    }
    if (!data.empty() && data[0] == '"') {
      std::size_t p = 0;
      std::string value, reason;
      if (!readQuoted(data, p, &value, &reason)) return fail(lineNo(), reason);
      if (!trimBlanks(data.substr(p)).empty()) return fail(lineNo(), "unexpected text after the quoted text");
      op.type = REG_SZ;
      // The bytes of the text are stored as they are, with no terminating NUL added.
      op.data.assign(value.begin(), value.end());
      return true;
    }
    if (startsWithNoCase(data, "dword:")) {
      DWORD v = 0;
      // "dword:ffffffff" fits; no digits, nine digits or a blank after the colon fail.
      if (!parseHexNumber(data.substr(6), &v)) return fail(lineNo(), "dword needs 1 to 8 hex digits");
      op.type = REG_DWORD;
      // Stored little-endian: dword:00000102 gives the bytes 02 01 00 00.
      op.data = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
      return true;
    }
    // Every word starting with "hex", such as "hexa:", goes to hexData, which rejects it for the
    // missing ':'.
    if (startsWithNoCase(data, "hex")) return hexData(data, op);
    if (data.empty()) return fail(lineNo(), "value without data");
    // The message shows the text up to the first ':' and at most 20 characters.
    const std::string_view word = data.substr(0, std::min(data.find(':'), std::size_t{20}));
    return fail(lineNo(), "unknown value data '" + std::string(word) + "'");
  }

  // hex:bytes or hex(N):bytes, continued on the next lines after a "\".
  bool hexData(std::string_view data, ImportOp& op) {
    const int firstLine = lineNo();
    std::size_t p = 3;
    op.type = REG_BINARY;
    // hex(N): takes its type from N read as hex, so hex(7): gives type 7; a missing ')' leaves N
    // empty and fails. Plain hex: stays REG_BINARY.
    if (p < data.size() && data[p] == '(') {
      const std::size_t close = data.find(')', p);
      const std::string_view num =
          close == std::string_view::npos ? std::string_view{} : data.substr(p + 1, close - p - 1);
      if (!parseHexNumber(num, &op.type)) return fail(lineNo(), "hex(N) needs a type number of 1 to 8 hex digits");
      p = close + 1;
    }
    if (p >= data.size() || data[p] != ':') return fail(lineNo(), "expected ':' after hex");
    // Gather continuation lines ("...,\" then the rest on the next line).
    std::string bytes(data.substr(p + 1));
    // Each piece pairs the offset in `bytes` where a text line's bytes begin with that line's
    // number, so an error offset can be traced back to its line.
    std::vector<std::pair<std::size_t, int>> pieces{{0, firstLine}};
    // The trailing backslash is removed and the next line is appended trimmed; a continued line
    // may itself end in a backslash. "01,\" followed by "  02" gives "01,02".
    while (!bytes.empty() && bytes.back() == '\\') {
      bytes.pop_back();
      if (i_ + 1 >= lines_.size() || trimBlanks(lines_[i_ + 1]).empty())
        return fail(lineNo(), "hex data ends with '\\' but no line continues it");
      // i_ now points at the continuation line, so run() resumes after it.
      ++i_;
      pieces.emplace_back(bytes.size(), lineNo());
      bytes += trimBlanks(lines_[i_]);
    }
    std::size_t bad = 0;
    std::string reason;
    if (!parseHexBytes(bytes, &op.data, &reason, &bad)) {
      int at = firstLine;
      for (const auto& [offset, l] : pieces)
        if (offset <= bad) at = l;
      return fail(at, reason);
    }
    return true;
  }
};

bool parseRegText(std::string_view text, std::vector<ImportOp>* ops, ParseError* err) {
  return RegTextParser(text, ops, err).run();
}

// Replays the steps in one write transaction and returns before commit at the first failing step.
// *failedLine then holds that step's line; it is 0 after the loop, and stays as the caller set it
// if begin fails.
LONG applyImport(Store& st, const std::vector<ImportOp>& ops, int* failedLine) {
  Transaction t(st);
  LONG rc = t.begin(true);
  if (rc != ERROR_SUCCESS) return rc;
  // Row of the key opened by the latest kKey step; the parser refuses value lines before a [KEY]
  // section, so it is set before any value step.
  std::int64_t current = 0;
  for (const ImportOp& op : ops) {
    *failedLine = op.line;
    KeyPath key;
    switch (op.kind) {
      case ImportOp::Kind::kKey:
        // The same text passed splitPath while parsing, so the result is not checked again.
        splitPath(op.keyText, &key);
        rc = createKeys(st, op.hive, hiveRootRow(op.hive), emptyString(), key, &current);
        break;
      case ImportOp::Kind::kDeleteKey:
        splitPath(op.keyText, &key);
        rc = deleteTree(st, op.hive, key.lpath);
        break;
      case ImportOp::Kind::kSetValue:
        rc = setValue(st, current, op.name, op.type, op.data.data(), op.data.size());
        break;
      case ImportOp::Kind::kDeleteValue: {
        bool existed = false;
        // Whether the value existed is not used; only rc decides.
        rc = deleteValue(st, current, op.name, &existed);
        break;
      }
    }
    if (rc != ERROR_SUCCESS) return rc;
  }
  *failedLine = 0;
  // A failing commit is returned with *failedLine already 0, so no line is named for it.
  return t.commit();
}

// Writes the prefix, then comma-separated lower-case hex pairs; a wrap leaves the comma at the end
// of the line, then a backslash, a line break and two blanks. With no data only the prefix is
// written, which parseHexBytes reads back as zero bytes.
void appendHexLine(std::string& out, std::string_view prefix, const std::vector<std::uint8_t>& data) {
  static const char digits[] = "0123456789abcdef";
  out += prefix;
  std::size_t col = prefix.size();
  for (std::size_t i = 0; i < data.size(); ++i) {
    const bool more = i + 1 < data.size();
    // Lines stay within 80 columns, as regedit wraps them.
    if (col + (more ? 3 : 2) > 77) {
      out += "\\\n  ";
      col = 2;
    }
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
    col += 2;
    if (more) {
      out += ',';
      ++col;
    }
  }
  out += '\n';
}

// Escapes backslash and quote, the inverse of readQuoted. On CR or LF it returns false with `out`
// partly written, since readQuoted has no escape for them.
bool appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '\n' || c == '\r') return false;
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return true;
}

bool exportValue(std::string& out, const RegValue& v) {
  std::string prefix;
  if (v.name.empty()) {
    prefix = "@";
  } else if (!appendQuoted(prefix, v.name)) {
    return false;
  }
  prefix += '=';
  const std::string_view bytes(reinterpret_cast<const char*>(v.data.data()), v.data.size());
  // REG_SZ is written as quoted text only when it is valid UTF-8 with no NUL, CR or LF; otherwise
  // it falls through to the hex(N): form with its type number.
  if (v.type == REG_SZ && isValidUtf8(bytes) &&
      bytes.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos) {
    out += prefix;
    // The bytes were checked for line breaks above, so the result can be ignored.
    appendQuoted(out, bytes);
    out += '\n';
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    char buf[16];
    const std::uint32_t x = std::uint32_t(v.data[0]) | std::uint32_t(v.data[1]) << 8 | std::uint32_t(v.data[2]) << 16 |
                            std::uint32_t(v.data[3]) << 24;
    // %08x pads to eight digits: 258 gives dword:00000102, which valueData reads back to the same
    // bytes.
    std::snprintf(buf, sizeof buf, "dword:%08x\n", x);
    out += prefix;
    out += buf;
  } else if (v.type == REG_BINARY) {
    appendHexLine(out, prefix + "hex:", v.data);
  } else {
    char buf[24];
    // Any other type keeps its number in hex, so type 7 gives hex(7):, which hexData parses back
    // to type 7.
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    appendHexLine(out, prefix + buf, v.data);
  }
  return true;
}

struct TreeRow {
  std::int64_t id, parent;
  std::string path;
};

// Inside a read transaction: appends the sections of the key `lpath` of `hive` and below.
using ValueMask = std::function<bool(std::string_view, std::string_view)>;

LONG exportTree(Store& st, std::int64_t hive, const std::string& lpath, std::string& out, std::string* error,
                const ValueMask& masked) {
  std::vector<TreeRow> rows;
  {
    // An empty lpath selects every key of the hive; otherwise the key itself and the range lo to
    // hi are bound as well.
    Query q(st, lpath.empty() ? kHiveKeys : kTreeKeys);
    q.bind(1, hive);
    const std::string lo = lpath + '\\', hi = lpath + char('\\' + 1);
    if (!lpath.empty()) q.bind(2, lpath).bind(3, lo).bind(4, hi);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) rows.push_back({q.integer(0), q.integer(1), q.text(2)});
    if (rc != SQLITE_DONE) return fromSqlite(rc, false);
  }
  // No rows means the key is not in the store, reported by RegExportText as "key not found".
  if (rows.empty()) return ERROR_FILE_NOT_FOUND;
  // Rows come in id order, which is creation order; a parent is always older
  // than its children, so the first row is the top of the tree.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> children;
  // Row 0 is the top key, so only the rows after it are grouped under their parents.
  for (std::size_t k = 1; k < rows.size(); ++k) children[rows[k].parent].push_back(k);
  // Depth-first walk with an explicit stack; children are pushed in reverse so they pop in id
  // order, and each key's section comes before its subkeys' sections.
  std::vector<std::size_t> todo{0};
  while (!todo.empty()) {
    const TreeRow& row = rows[todo.back()];
    todo.pop_back();
    const std::string name = joinKeyPath(kHiveNames[hive], row.path);
    if (name.find_first_of("\r\n") != std::string::npos) {
      *error = "key name with a line break cannot be exported: " + name;
      return ERROR_INVALID_PARAMETER;
    }
    out += '[';
    out += name;
    out += "]\n";
    Query q(st, kListValues);
    q.bind(1, row.id);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      RegValue v{q.text(0), static_cast<DWORD>(q.integer(1)), q.blob(2)};
      // A masked value is written as the REG_SZ text *** instead of its data, so importing the
      // text would store *** under that name.
      if (masked && masked(name, v.name)) {
        v.type = REG_SZ;
        v.data = {'*', '*', '*'};
      }
      if (!exportValue(out, v)) {
        *error = "value name with a line break cannot be exported in " + name;
        return ERROR_INVALID_PARAMETER;
      }
    }
    if (rc != SQLITE_DONE) return fromSqlite(rc, false);
    // A blank line ends each section, as regedit writes them.
    out += '\n';
    const auto it = children.find(row.id);
    if (it != children.end()) todo.insert(todo.end(), it->second.rbegin(), it->second.rend());
  }
  return ERROR_SUCCESS;
}

// Opens the store for a text import or export; the reason in `error` when not.
bool openForText(Store& st, std::string* error) {
  const LONG rc = st.ensureOpen();
  if (rc == ERROR_SUCCESS) return true;
  // The store's own lastError, when set, is used in place of the generic text for the code.
  if (error) *error = st.lastError.empty() ? RegErrorText(rc) : st.lastError;
  return false;
}

}  // namespace

// Parsing ends before the store lock is taken, so a text with any bad line changes nothing.
bool RegImportText(std::string_view text, std::string* error) {
  std::vector<ImportOp> ops;
  ParseError perr;
  if (!parseRegText(text, &ops, &perr)) {
    if (error) *error = "line " + std::to_string(perr.line) + ": " + perr.reason;
    return false;
  }
  // The store lock is held until the function returns, across opening and the whole transaction.
  auto lock = lockStore();
  Store& st = store();
  if (!openForText(st, error)) return false;
  int line = 0;
  const LONG rc = applyImport(st, ops, &line);
  if (rc != ERROR_SUCCESS) {
    if (error) {
      *error = (line ? "line " + std::to_string(line) + ": " : std::string()) + RegErrorText(rc);
    }
    return false;
  }
  return true;
}

bool RegExportText(std::string_view keyPath, std::string* out, std::string* error) {
  return RegExportText(keyPath, out, error, {});
}

bool RegExportText(std::string_view keyPath, std::string* out, std::string* error, const ValueMask& masked) {
  // A null `out` fails without setting an error text.
  if (!out) return false;
  // Header and blank line that the parser expects, so the result can be imported again.
  std::string text = "REGEDIT4\n\n";
  std::int64_t hive = 0;
  KeyPath sub;
  // A blank path exports every hive, numbered 1 to kHiveCount.
  const bool all = trimBlanks(keyPath).empty();
  if (!all) {
    HKEY h = nullptr;
    std::string subText;
    if (!RegParseKeyName(keyPath, &h, &subText)) {
      if (error) *error = "unknown hive in '" + std::string(keyPath) + "'";
      return false;
    }
    if (splitPath(subText, &sub) != ERROR_SUCCESS) {
      if (error) *error = "key name longer than 255 bytes, or nested too deep";
      return false;
    }
    hive = predefinedHive(h);
  }
  auto lock = lockStore();
  Store& st = store();
  if (!openForText(st, error)) return false;
  // One read transaction, so the text is one consistent picture of the store.
  Transaction t(st);
  LONG rc = t.begin(false);
  if (rc != ERROR_SUCCESS) {
    if (error) *error = RegErrorText(rc);
    return false;
  }
  std::string why;
  if (all) {
    // The loop stops at the first hive whose export fails, and the text gathered from earlier
    // hives is dropped.
    for (std::int64_t h = 1; h <= kHiveCount && rc == ERROR_SUCCESS; ++h)
      rc = exportTree(st, h, std::string(), text, &why, masked);
  } else {
    rc = exportTree(st, hive, sub.lpath, text, &why, masked);
  }
  if (rc != ERROR_SUCCESS) {
    if (error) {
      // `why` is set only when a key or value name holds a line break; other failures get a
      // generic text.
      if (!why.empty())
        *error = why;
      else if (rc == ERROR_FILE_NOT_FOUND)
        *error = "key not found: " + std::string(keyPath);
      else
        *error = RegErrorText(rc);
    }
    return false;
  }
  t.commit();
  *out = std::move(text);
  return true;
}

}  // namespace tarrivo::platform
