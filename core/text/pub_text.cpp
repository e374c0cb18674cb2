// Text helpers and number conversions of the common helper library.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "core/text/pub_text.h"
#include "platform/codepage.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

// ASCII digits only, independent of the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the shape of a decimal real ([+-] digits [. digits] [e [+-] digits],
// at least one digit in the mantissa) and hands back the text without a
// leading "+", which from_chars does not take. Rejects "inf", "nan" and hex.
bool realShape(const std::string& t, std::string* out) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  std::string s;
  // A leading "+" is dropped and a "-" is kept, so "+1.5" is handed on as "1.5".
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') s += '-';
    ++i;
  }
  const std::size_t mantissaStart = i;
  std::size_t digits = 0;
  while (i < n && isDigit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && isDigit(t[i])) ++i, ++digits;
  }
  // Both ".5" and "5." pass, but a lone "." or a bare sign has no digit and fails.
  if (digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && isDigit(t[i])) ++i, ++expDigits;
    // An exponent marker needs digits, so "1e" and "1e+" are rejected.
    if (expDigits == 0) return false;
  }
  // Anything left over fails the whole text, as in "1.5x" or "1 5".
  if (i != n) return false;
  s.append(t, mantissaStart, std::string::npos);
  *out = std::move(s);
  return true;
}

// Trims the text, checks its shape, then parses it with from_chars. An out-of-range or non-finite
// result fails, and *value is written only on success.
template <typename Real>
bool parseReal(std::string_view text, Real* value) {
  std::string shaped;
  if (!realShape(Trim(text), &shaped)) return false;
  Real v{};
  const char* first = shaped.data();
  const char* last = first + shaped.size();
  const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

}  // namespace

bool SameTextNoCase(std::string_view a, std::string_view b) { return platform::equalsNoCase(a, b); }

std::string Trim(std::string_view text) { return std::string(platform::stripSpace(text)); }

// Each backslash becomes a single carriage return, not CR LF.
std::string BackslashToLineBreak(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c == '\\') c = '\r';
  return r;
}

std::string StripFileNameChars(std::string_view text) {
  // These characters are removed, not replaced: "a_b:c" becomes "abc". The dot is kept here, while
  // ReplaceFileNameChars turns it into "_".
  static constexpr std::string_view kStripped = "=-\\/:*?\"<>|%_";
  std::string r;
  for (char c : Trim(text))
    if (kStripped.find(c) == std::string_view::npos) r += c;
  return r;
}

std::string ReplaceFileNameChars(std::string_view text) {
  // "v1.2/x" becomes "v1_2_x".
  static constexpr std::string_view kReplaced = ".-\\/:*?\"<>|%";
  std::string r = Trim(text);
  for (char& c : r)
    if (kReplaced.find(c) != std::string_view::npos) c = '_';
  return r;
}

std::string PadZeros(long long number, int width) {
  // The sign stays in front of the zeros ("-05", not "0-5").
  const bool negative = number < 0;
  // Negating in unsigned arithmetic also handles the most negative long long. Worked example: -5
  // at width 3 gives magnitude "5", then one zero fits before the sign's column, so the result is
  // "-05".
  const unsigned long long mag =
      negative ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
  std::string digits = std::to_string(mag);
  const std::size_t sign = negative ? 1 : 0;
  if (width > 0 && digits.size() + sign < static_cast<std::size_t>(width))
    digits.insert(0, static_cast<std::size_t>(width) - digits.size() - sign, '0');
  return negative ? "-" + digits : digits;
}

std::string PadSpaces(std::string_view text, int width) {
  // Widths count ANSI bytes: a Chinese character takes two columns in the
  // fixed-pitch reports this aligns, just as it takes two GBK bytes.
  std::string r = Trim(text);
  const std::size_t len = platform::ansiLength(r);
  if (width > 0 && len < static_cast<std::size_t>(width)) r.insert(0, static_cast<std::size_t>(width) - len, ' ');
  return r;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string RepeatText(std::string_view text, int count) {
  std::string r;
  if (count <= 0) return r;
  r.reserve(text.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) r.append(text);
  return r;
}

std::string PickOfThree(int selector, std::string_view t1, std::string_view t2, std::string_view t3) {
  switch (selector) {
    case 1:
      return std::string(t1);
    case 2:
      return std::string(t2);
    case 3:
      return std::string(t3);
    default:
      return {};
  }
}

void SwapTexts(std::string& a, std::string& b) {
  if (a != b) std::swap(a, b);
}

// Flips every bit of every byte, so applying it twice gives back the input.
std::string ComplementBytes(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = static_cast<char>(~static_cast<unsigned char>(c));
  return r;
}

std::string ComplementText(std::string_view text) { return ComplementBytes(Trim(text)); }

// Spaces become zeros before trimming, so "  12" gives "0012". An empty text or all zeros gives
// "0".
std::string NormalizeNumberText(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c == ' ') c = '0';
  r = Trim(r);
  if (r.find_first_not_of('0') == std::string::npos) return "0";
  return r;
}

// "0012.5" becomes "12.5", "000.5" becomes "0.5" and "12." becomes "12.00". An all-zero text gives
// "", because NormalizeNumberText's "0" is stripped too.
std::string FormatMoneyText(std::string_view text) {
  std::string r = NormalizeNumberText(text);
  r.erase(0, r.find_first_not_of('0') == std::string::npos ? r.size() : r.find_first_not_of('0'));
  if (!r.empty() && r.front() == '.') r.insert(0, "0");
  if (!r.empty() && r.back() == '.') r += "00";
  return r;
}

// Only the leading zeros are blanked: "007" becomes "7", "0.5" becomes ".5" and "000" becomes "".
std::string ZerosToBlanks(std::string_view text) {
  std::string r(text);
  for (char& c : r) {
    if (c != '0') break;
    c = ' ';
  }
  return Trim(r);
}

std::string NormalizeIPText(std::string_view text) {
  std::string r;
  std::string_view rest = text;
  for (int part = 0; part < 4; ++part) {
    std::string_view piece;
    if (part < 3) {
      const std::size_t dot = rest.find('.');
      piece = rest.substr(0, dot);
      rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    } else {
      piece = rest;  // whatever follows the third dot
    }
    if (part > 0) r += '.';
    r += std::to_string(StrToIntDef(piece, 0));
  }
  return r;
}

std::string HostOfURL(std::string_view url) {
  std::string r = Trim(url);
  static constexpr std::string_view kScheme = "http://";
  if (platform::startsWithNoCase(r, kScheme)) r.erase(0, kScheme.size());
  const std::size_t slash = r.find('/');
  if (slash != std::string::npos) r.erase(slash);
  return r;
}

// Expects "MM/DD/YYYY" at fixed positions; the separators are not checked. Another length gives
// today. Unparsable parts default to month 1, day 1, year 1001, and an invalid combination such as
// "02/30/2020" gives 1001-01-01.
TDateTime ParseDateMDY(std::string_view text) {
  if (text.size() != 10) return Today();
  const int month = StrToIntDef(text.substr(0, 2), 1);
  const int day = StrToIntDef(text.substr(3, 2), 1);
  const int year = StrToIntDef(text.substr(6, 4), 1001);
  TDateTime d = 0;
  if (TryEncodeDate(year, month, day, &d)) return d;
  return EncodeDate(1001, 1, 1);
}

std::string DateToYMDText(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, &y, &m, &d);
  // An undecodable value prints as "0000-00-00".
  return PadZeros(y, 4) + "-" + PadZeros(m, 2) + "-" + PadZeros(d, 2);
}

std::string TimeToHMSText(TDateTime time) {
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(time, &h, &m, &s, &ms);
  return PadZeros(h, 2) + ":" + PadZeros(m, 2) + ":" + PadZeros(s, 2);
}

double StrToFloatDef(std::string_view text, double def) {
  double v = 0;
  return parseReal(text, &v) ? v : def;
}

long double StrToExtendedDef(std::string_view text, long double def) {
  long double v = 0;
  return parseReal(text, &v) ? v : def;
}

int StrToIntDef(std::string_view text, int def) {
  const std::string t = Trim(text);
  const char* first = t.data();
  const char* last = first + t.size();
  // from_chars refuses a leading "+", so it is skipped here. "+-5" must then be refused
  // explicitly, or from_chars would read -5.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return def;  // "+-5"
  }
  if (first == last) return def;
  int v = 0;
  const auto [ptr, ec] = std::from_chars(first, last, v, 10);
  // Overflow and trailing characters both give def, so "12abc" and "99999999999" return def.
  if (ec != std::errc() || ptr != last) return def;
  return v;
}

}  // namespace tarrivo::core
