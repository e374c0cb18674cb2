#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/textutil.h"

namespace tarrivo::platform {
namespace {

// The iconv name for a Windows code page. 936 is Windows' GBK (glibc's CP936
// includes the euro sign at 0x80 as Windows does).
std::string iconvName(unsigned cp) {
  switch (cp) {
    case 936:
      return "CP936";
    case 1252:
      return "CP1252";
    case 65001:
      return "UTF-8";
    default:
      return "CP" + std::to_string(cp);
  }
}

// What iconv_open answers when it cannot convert: (iconv_t)-1, an integer
// made a pointer as the API defines it.
iconv_t noConversion() { return reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)

// iconv descriptors are not thread-safe and costly to open: one cache per
// thread, closed when the thread ends.
class IconvCache {
 public:
  ~IconvCache() {
    for (auto& [key, cd] : cds_)
      if (cd != noConversion()) iconv_close(cd);
  }
  // (iconv_t)-1 when the conversion is not available.
  iconv_t get(const std::string& to, const std::string& from) {
    auto key = std::make_pair(to, from);
    auto it = cds_.find(key);
    if (it == cds_.end()) it = cds_.emplace(key, iconv_open(to.c_str(), from.c_str())).first;
    iconv_t cd = it->second;
    if (cd != noConversion()) iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset state
    return cd;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> cds_;
};

iconv_t descriptor(const std::string& to, const std::string& from) {
  thread_local IconvCache cache;
  return cache.get(to, from);
}

// A code page iconv cannot open falls back to 1252, so conversions never fail.
unsigned usableCodePage(unsigned cp) {
  if (cp == 936 || cp == 1252 || cp == 65001) return cp;
  if (descriptor("UTF-8", iconvName(cp)) == noConversion()) return 1252;
  return cp;
}

// CP1252 leaves five bytes undefined; Windows maps them to the C1 controls of
// the same value so that every byte survives a round trip.
bool cp1252Undefined(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 when the
// bytes there are not one.
std::size_t utf8SequenceLength(std::string_view s, char32_t* cp = nullptr) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    if (cp) *cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t c;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if (cp) *cp = c;
  return len;
}

// Runs iconv over `in`, calling `onInvalid` at every position iconv cannot
// convert; it appends a replacement and returns how many input bytes to skip.
// An incomplete sequence at the end is dropped.
template <typename OnInvalid>
std::string convert(iconv_t cd, std::string_view in, OnInvalid onInvalid) {
  std::string out;
  out.reserve(in.size() * 3 / 2 + 8);
  char buffer[1024];
  std::size_t pos = 0;
  while (pos < in.size()) {
    char* inPtr = const_cast<char*>(in.data() + pos);
    std::size_t inLeft = in.size() - pos;
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const int err = errno;
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    pos = in.size() - inLeft;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (err == E2BIG) continue;
    if (err == EINVAL) {
      // Incomplete sequence at the end of the input.
      onInvalid(out, in.substr(pos), true);
      break;
    }
    // EILSEQ (or anything else): replace and go on.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::size_t skip = onInvalid(out, in.substr(pos), false);
    pos += skip == 0 ? 1 : skip;
  }
  return out;
}

}  // namespace

unsigned GetACP() {
  if (const char* acp = std::getenv("TARRIVO_ACP"); acp && *acp) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(acp, &end, 10);
    if (end && *end == '\0' && v > 0 && v < 100000) return static_cast<unsigned>(v);
  }
  // POSIX precedence: the first of these that is set decides.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    const std::string_view v(value);
    return (v.starts_with("zh_CN") || v.starts_with("zh_SG")) ? 936 : 1252;
  }
  return 1252;
}

bool isAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Fast path for ASCII runs.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8SequenceLength(text.substr(i));
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string ansiToUtf8(std::string_view ansi, unsigned cp) {
  cp = usableCodePage(cp);
  if (cp == 65001) {
    // Already UTF-8: keep valid sequences, replace broken bytes.
    std::string out;
    for (std::size_t i = 0; i < ansi.size();) {
      const std::size_t len = utf8SequenceLength(ansi.substr(i));
      if (len == 0) {
        out += '?';
        ++i;
      } else {
        out.append(ansi.substr(i, len));
        i += len;
      }
    }
    return out;
  }
  iconv_t cd = descriptor("UTF-8", iconvName(cp));
  if (cd == noConversion()) return std::string(ansi);  // not reached: 1252 always opens
  return convert(cd, ansi, [cp](std::string& out, std::string_view rest, bool atEnd) -> std::size_t {
    if (atEnd) return 0;  // trailing half of a two-byte character: dropped
    const auto b = static_cast<unsigned char>(rest[0]);
    if (cp == 1252 && cp1252Undefined(b)) {
      appendUtf8(out, b);
      return 1;
    }
    out += '?';
    // A lead byte with a trail byte that forms no character: both bytes are
    // one unknown character, unless the trail byte is plain ASCII.
    if (cp == 936 && b >= 0x81 && b <= 0xFE && rest.size() >= 2 && static_cast<unsigned char>(rest[1]) >= 0x40)
      return 2;
    return 1;
  });
}

std::string utf8ToAnsi(std::string_view utf8, unsigned cp) {
  cp = usableCodePage(cp);
  if (cp == 65001) return ansiToUtf8(utf8, 65001);
  iconv_t cd = descriptor(iconvName(cp), "UTF-8");
  if (cd == noConversion()) return std::string(utf8);
  return convert(cd, utf8, [cp](std::string& out, std::string_view rest, bool atEnd) -> std::size_t {
    if (atEnd) {  // a character cut off at the end
      out += '?';
      return rest.size();
    }
    char32_t c = 0;
    const std::size_t len = utf8SequenceLength(rest, &c);
    if (len == 0) {  // a broken UTF-8 byte
      out += '?';
      return 1;
    }
    if (cp == 1252 && c < 0x100 && cp1252Undefined(static_cast<unsigned char>(c))) {
      out += static_cast<char>(c);
      return len;
    }
    out += '?';  // a character the code page does not have
    return len;
  });
}

std::string textFromFile(std::string_view bytes) {
  if (isValidUtf8(bytes)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // byte-order mark
    return std::string(bytes);
  }
  return ansiToUtf8(bytes);
}

std::size_t ansiLength(std::string_view utf8, unsigned cp) { return utf8ToAnsi(utf8, cp).size(); }

std::string truncateToAnsiBytes(std::string_view utf8, std::size_t maxBytes, unsigned cp) {
  if (ansiLength(utf8, cp) <= maxBytes) return std::string(utf8);
  // Walk character by character; a broken byte counts as one "?".
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t len = utf8SequenceLength(utf8.substr(i));
    if (len == 0) len = 1;
    const std::size_t bytes = len == 1 ? 1 : ansiLength(utf8.substr(i, len), cp);
    if (used + bytes > maxBytes) break;
    used += bytes;
    i += len;
  }
  return std::string(utf8.substr(0, i));
}

}  // namespace tarrivo::platform
