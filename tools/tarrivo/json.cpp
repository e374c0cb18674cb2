// The --json writer of the listings.
#include "tools/tarrivo/json.h"

#include <cstdio>
#include <ctime>

namespace tarrivo::cli {

// A comma goes before every value except the first in its container and a value that directly
// follows a key. For example, key("a"), integer(1), key("b") writes "a":1,"b".
void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::beginObject() {
  separate();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  out_ += '}';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  separate();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

// The name goes through string(), which places any comma. afterKey_ then keeps the following value
// from getting another one.
JsonWriter& JsonWriter::key(std::string_view name) {
  string(name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

namespace {

// Length of the valid UTF-8 sequence at s[i] (0 when invalid).
std::size_t utf8Length(std::string_view s, std::size_t i) {
  // The lead byte gives the length: 0xxxxxxx is 1 byte, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
  // is 4. Any other lead byte is invalid.
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  // Lead bytes C0 and C1 could only encode overlong two-byte forms.
  if (n == 2 && b < 0xC2) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1 < s.size() ? i + 1 : i]);
  // The second byte rejects overlong three- and four-byte forms, the UTF-16 surrogate range (ED A0
  // and above), and code points above U+10FFFF.
  if (n == 3 && ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0))) return 0;
  if (n == 4 && ((b == 0xF0 && b1 < 0x90) || b > 0xF4 || (b == 0xF4 && b1 >= 0x90))) return 0;
  return n;
}

}  // namespace

JsonWriter& JsonWriter::string(std::string_view text) {
  separate();
  out_ += '"';
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t n = utf8Length(text, i);
    if (n == 0) {
      // Each invalid byte becomes one U+FFFD, and decoding resumes at the next byte. For example,
      // "a\xFFb" gives "a" U+FFFD "b".
      out_ += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (n > 1) {
      out_.append(text.substr(i, n));
      i += n;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out_ += buf;
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
  return *this;
}

bool IsJsonNumber(std::string_view t) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
  };
  // This follows JSON's number grammar: an optional minus, then a lone 0 or digits, then an
  // optional fraction and exponent, each with at least one digit, and nothing after. So "012",
  // "1.", ".5" and "-" are all rejected.
  if (i < t.size() && t[i] == '-') ++i;
  if (i >= t.size()) return false;
  if (t[i] == '0')
    ++i;
  else if (!digits())
    return false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

JsonWriter& JsonWriter::number(std::string_view text) {
  separate();
  out_ += IsJsonNumber(text) ? std::string(text) : std::string("null");
  return *this;
}

JsonWriter& JsonWriter::integer(long long value) {
  separate();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

namespace {

std::string isoOf(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  long offset = 0;
  // With tm_isdst at -1, mktime decides daylight time itself and fills tm_gmtoff with the offset
  // of that local moment. If mktime fails, the offset stays +00:00. For example, an offset of
  // 19800 prints "+05:30". The printed fields are the given ones, not the normalized ones.
  if (std::mktime(&tm) != static_cast<std::time_t>(-1)) offset = tm.tm_gmtoff;
  const char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", y, mo, d, h, mi, s, sign, offset / 3600,
                offset % 3600 / 60);
  return buf;
}

}  // namespace

std::string IsoLocalTime(core::TDateTime moment) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  core::DecodeDate(moment, &y, &mo, &d);
  core::DecodeTime(moment, &h, &mi, &s, &ms);
  return isoOf(y, mo, d, h, mi, s);
}

std::string IsoOfLocalText(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  const std::string t(text);
  const int n = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
  // sscanf returns 3 for a date alone and 6 for a date with time. A character after the seconds
  // makes 7, which is rejected, as is a partial time such as "2004-03-11 20".
  if (n != 3 && n != 6) return {};
  // A date alone must be exactly 10 characters. Its time fields stay 0, which means midnight.
  if (n == 3 && t.size() != 10) return {};
  return isoOf(y, mo, d, h, mi, s);
}

}  // namespace tarrivo::cli
