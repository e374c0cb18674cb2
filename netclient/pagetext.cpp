/*
 * Turns link addresses and link texts into file names, splits download addresses into host and
 * object, and converts saved pages into plain text files. The file-name functions all rest on
 * ExtractFileExt and the two character-deleting cleaners: MakeFileName derives a name from an
 * address, SaveFileName lets a link text replace it, and NumberedFileName yields the candidates
 * that PageToText tries one after another. Page conversion pushes bytes through LineSplitter into
 * PageTextConverter, whose StripHtmlLine carries an open style or script block from one line to
 * the next, so lines must arrive in page order and one converter serves one page.
 */
#include "netclient/pagetext.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::catcher {

namespace {

using platform::asciiLower;

// Byte limit of one file name; NumberedFileName cuts the stem so that stem, number and extension
// together stay within it.
constexpr std::size_t kMaxNameBytes = 255;
// An extension longer than this is cut, so that a name always has room for
// its stem and number.
constexpr std::size_t kMaxExtBytes = 64;
// Used both for the "<p>" and "<br>" replacements and as the end of every line the converter
// writes.
constexpr std::string_view kLineEnd = "\r\n";

// Trims first, then keeps each byte not listed in `dropped`; the dropped bytes are all ASCII, so
// the bytes of a multi-byte UTF-8 character never match and pass whole.
std::string deleteChars(std::string_view text, std::string_view dropped) {
  std::string out;
  for (const char c : platform::stripSpace(text))
    if (dropped.find(c) == std::string_view::npos) out += c;
  return out;
}

// Position of `needle` (ASCII, any case) in `hay` from `from`, else npos.
std::size_t findNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0) {
  // A start past the end yields npos instead of forming an iterator outside the view.
  if (from > hay.size()) return std::string_view::npos;
  const auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(), needle.end(),
                              [](char a, char b) { return asciiLower(a) == asciiLower(b); });
  return it == hay.end() ? std::string_view::npos : static_cast<std::size_t>(it - hay.begin());
}

// Every occurrence of one of `from` (any case) replaced by `to`, left to
// right without looking at a replacement again.
std::string replaceNoCase(std::string_view text, std::initializer_list<std::string_view> from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool hit = false;
    for (const std::string_view f : from) {
      // The length check comes first so std::equal never reads past the end; the first alternative
      // that matches wins, so with {"<p>", "<br>"} the input "<BR>x" becomes "\r\nx".
      if (text.size() - i >= f.size() && std::equal(f.begin(), f.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                                                    [](char a, char b) { return asciiLower(a) == asciiLower(b); })) {
        out += to;
        i += f.size();
        hit = true;
        break;
      }
    }
    // Bytes that start no match are copied one at a time, so a replacement's own output is never
    // scanned again.
    if (!hit) out += text[i++];
  }
  return out;
}

// `s` cut to at most `max` bytes without splitting a UTF-8 sequence.
std::string cutUtf8(std::string s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
  return s;
}

// Removes style and script blocks from `text`, left to right. An opening
// tag without its closing tag removes the rest and sets `inBlock`.
std::string removeBlocks(std::string_view text, bool& inBlock) {
  std::string out;
  std::size_t pos = 0;
  // Each tag is searched once up front and again only after `pos` has passed it, so later scans
  // start from the current position rather than from the beginning.
  std::size_t nextStyle = findNoCase(text, "<style");
  std::size_t nextScript = findNoCase(text, "<script");
  while (pos < text.size()) {
    if (nextStyle != std::string_view::npos && nextStyle < pos) nextStyle = findNoCase(text, "<style", pos);
    if (nextScript != std::string_view::npos && nextScript < pos) nextScript = findNoCase(text, "<script", pos);
    // npos is the largest size_t, so min picks the block that opens first and is npos only when
    // neither kind is left.
    const std::size_t open = std::min(nextStyle, nextScript);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    const bool style = open == nextStyle;
    const std::string_view closing = style ? "</style>" : "</script>";
    // The search for the closing tag starts after "<style" (6 bytes) or "<script" (7 bytes);
    // everything from the opening tag to the end of the closing one is dropped.
    const std::size_t close = findNoCase(text, closing, open + (style ? 6 : 7));
    // No closing tag on this line: the rest of the line is dropped and `inBlock` tells the next
    // line to look for the end first.
    if (close == std::string_view::npos) {
      inBlock = true;
      break;
    }
    pos = close + closing.size();
  }
  return out;
}

// Removes every "<...>" span; a "<" without ">" removes the rest, and a ">"
// outside a tag removes everything before it.
std::string removeTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '<') {
      const std::size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
    } else if (c == '>') {
      out.clear();
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Calls `line` for every line of the bytes fed in; lines end at LF, CR LF
// or CR.
class LineSplitter {
 public:
  template <class F>
  void feed(std::string_view chunk, F&& line) {
    // A CR sets afterCr_ and an LF right after it is skipped, so CR LF ends one line, not two;
    // afterCr_ outlives the call, so a CR LF split across two chunks still counts once.
    for (const char c : chunk) {
      if (afterCr_ && c == '\n') {
        afterCr_ = false;
        continue;
      }
      afterCr_ = false;
      if (c == '\n' || c == '\r') {
        // The view points into partial_ and is valid only during the call, since partial_ is
        // cleared right after.
        line(std::string_view(partial_));
        partial_.clear();
        afterCr_ = c == '\r';
      } else {
        partial_ += c;
      }
    }
  }
  template <class F>
  void finish(F&& line) {
    // Reports a last line that had no line end; nothing is reported when the input ended with a
    // line break, so no extra empty line appears.
    if (!partial_.empty()) line(std::string_view(partial_));
    partial_.clear();
  }

 private:
  std::string partial_;
  bool afterCr_ = false;
};

}  // namespace

// --- File names ---------------------------------------------------------------

std::string ExtractFileExt(std::string_view fileName) {
  // Scans from the end: the first "." wins unless a separator or drive colon comes first, so
  // "x.tar.gz" gives ".gz" and "a.b/c" gives "".
  for (std::size_t i = fileName.size(); i-- > 0;) {
    const char c = fileName[i];
    if (c == '.') return std::string(fileName.substr(i));
    if (c == '\\' || c == ':' || c == '/') break;
  }
  return {};
}

std::string CleanFileName(std::string_view text) { return deleteChars(text, "+-\\/:*?\"<>|% =_&"); }

std::string CleanTitle(std::string_view text) { return deleteChars(text, "=-\\/:*?\"<>|%_"); }

std::string MakeFileName(std::string_view address) {
  std::string_view a = platform::stripSpace(address);
  if (platform::startsWithNoCase(a, "http://")) a.remove_prefix(7);
  const std::size_t slash = a.rfind('/');
  std::string name = slash == std::string_view::npos ? std::string("index.htm") : std::string(a.substr(slash + 1));
  // Keeps only what follows the last "?": "get.php?f=a.zip" becomes "f=a.zip", and CleanFileName
  // below drops the "=", giving "fa.zip".
  if (!name.empty() && name.find('?') != std::string::npos) name = name.substr(name.rfind('?') + 1);
  std::replace(name.begin(), name.end(), '%', '_');
  std::string ext = ExtractFileExt(name);
  // "page" becomes "page.htm" and "page." becomes "page.htm".
  if (ext.empty()) {
    name += ".htm";
  } else if (ext == ".") {
    name += "htm";
  }
  ext = platform::lowered(ExtractFileExt(name));
  // A fragment inside the extension: "a.html#top" is cleaned (the "#" stays) and gets ".htm", so
  // its extension is ".htm" from here on.
  if (ext.find("html#") != std::string::npos || ext.find("htm#") != std::string::npos)
    name = CleanFileName(name) + ".htm";
  name = std::string(platform::stripSpace(name));
  // Server pages are saved as pages: "list.asp" becomes "list.asp.htm".
  if (platform::lowered(ExtractFileExt(name)) == ".asp") name = CleanFileName(name) + ".htm";
  if (name == ".htm") name = "index.htm";
  name = CleanFileName(name);
  // An extension longer than 6 bytes with its dot is not trusted as one: "a.longext1" (extension 9
  // bytes) becomes "a_longext1.htm", every dot turned into "_".
  if (ExtractFileExt(name).size() > 6) {
    std::replace(name.begin(), name.end(), '.', '_');
    name += ".htm";
  }
  return name;
}

std::string SaveFileName(std::string_view fileName, std::string_view linkText, bool* appendIndex) {
  if (appendIndex) *appendIndex = false;
  std::string name(platform::stripSpace(fileName));
  if (name.empty()) {
    name = "index.htm";
    if (appendIndex) *appendIndex = true;
  } else if (ExtractFileExt(name).empty()) {
    name += ".htm";
  }
  const std::string title = CleanTitle(linkText);
  if (!title.empty()) {
    // A link text that already ends in the extension ("tool.zip") keeps one.
    const std::string ext = ExtractFileExt(name);
    // Trace: name "file.zip", text "Tool.ZIP": the extension is shorter than the text and ends it
    // in any case, so the name is "Tool.ZIP"; text "Tool" gives "Tool.zip".
    name = ext.size() < title.size() && platform::endsWithNoCase(title, ext) ? title : title + ext;
  }
  return name;
}

std::string NumberedFileName(std::string_view name, int number) {
  std::string ext = ExtractFileExt(name);
  std::string stem;
  // Number 0 keeps everything before the last extension ("a.b.htm" keeps stem "a.b"); a positive
  // number keeps only what precedes the first dot ("a.b.htm", 2 gives "a2.htm").
  if (number <= 0) {
    stem = std::string(name.substr(0, name.size() - ext.size()));
  } else {
    // min covers a name without a dot, where find gives npos.
    stem = std::string(name.substr(0, std::min(name.find('.'), name.size())));
  }
  const std::string suffix = number > 0 ? std::to_string(number) : std::string();
  ext = cutUtf8(std::move(ext), kMaxExtBytes);
  // The extension is at most 64 bytes and a positive int has at most 10 digits, so the limit here
  // is at least 181 and the subtraction cannot wrap.
  stem = cutUtf8(std::move(stem), kMaxNameBytes - suffix.size() - ext.size());
  return platform::safeFileName(stem + suffix + ext);
}

// --- Addresses ------------------------------------------------------------------

LinkAddress SplitAddress(std::string_view address) {
  LinkAddress r;
  std::string_view a = platform::stripSpace(address);
  // Stays true for an address without any scheme, which is taken as http.
  bool known = true;
  if (platform::startsWithNoCase(a, "http://")) {
    a.remove_prefix(7);
  } else if (platform::startsWithNoCase(a, "https://")) {
    a.remove_prefix(8);
    r.secure = true;
  } else if (const std::size_t scheme = a.find("://");
             scheme != std::string_view::npos && a.substr(0, scheme).find_first_of("/?#") == std::string_view::npos) {
    // ftp://, file:// ...: nothing this catcher fetches.
    known = false;
    a.remove_prefix(scheme + 3);
  }
  // A bare host gives npos here, and substr(0, npos) takes the whole rest.
  const std::size_t end = a.find_first_of("/?#");
  r.host = std::string(a.substr(0, end));
  std::string object = end == std::string_view::npos ? std::string() : std::string(a.substr(end));
  if (const std::size_t hash = object.find('#'); hash != std::string::npos) object.resize(hash);
  // "host?q=1" gives object "/?q=1" and a bare "host" gives "/".
  if (object.empty() || object.front() != '/') object.insert(0, "/");
  r.object = std::move(object);
  r.supported = known && !r.host.empty();
  return r;
}

bool IsLoopbackHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    // Only the bracketed form is checked; whatever follows "]" (a port) is ignored.
    return close != std::string_view::npos && host.substr(1, close - 1) == "::1";
  }
  // Without brackets everything from the first ":" is taken as the port and dropped.
  host = host.substr(0, host.find(':'));
  if (platform::equalsNoCase(host, "localhost")) return true;
  // 127.0.0.0/8 in dotted form.
  if (!host.starts_with("127.")) return false;
  int parts = 2;  // "127" and the one after its dot
  for (std::size_t i = 4; i < host.size(); ++i) {
    if (host[i] == '.') {
      if (host[i - 1] == '.') return false;
      ++parts;
    } else if (host[i] < '0' || host[i] > '9') {
      return false;
    }
  }
  return parts == 4 && host.back() != '.';
}

std::string HostOf(std::string_view address) { return SplitAddress(address).host; }

// --- Page to text ---------------------------------------------------------------

bool IsPageExtension(std::string_view ext) {
  static constexpr std::string_view kPages[] = {".htm", ".html", ".shtml", ".pl",    ".cgi",  ".php3", ".php",
                                                ".xml", ".asp",  ".cfm",   ".phtml", ".shtm", ".phtm"};
  const std::string e = platform::lowered(ext);
  return std::find(std::begin(kPages), std::end(kPages), e) != std::end(kPages);
}

std::string StripHtmlLine(std::string_view line, bool& inBlock) {
  // Breaks are turned into CR LF before tags are removed, otherwise removeTags would delete them.
  const std::string breaks = replaceNoCase(line, {"<p>", "<br>"}, kLineEnd);
  std::string_view rest = breaks;
  // The end of a block left open by an earlier line ("</style>" first).
  if (inBlock) {
    std::size_t close = findNoCase(rest, "</style>");
    std::size_t length = 8;
    if (close == std::string_view::npos) {
      close = findNoCase(rest, "</script>");
      length = 9;
    }
    if (close == std::string_view::npos) return {};
    rest.remove_prefix(close + length);
    inBlock = false;
  }
  std::string text = removeTags(removeBlocks(rest, inBlock));
  // "&nbsp;" goes before "&nbsp"; the other order would leave the ";" behind.
  text = replaceNoCase(text, {"&nbsp;"}, " ");
  text = replaceNoCase(text, {"&nbsp"}, " ");
  text = replaceNoCase(text, {"&gt", "&lt;", "&quot"}, "");
  return text;
}

void PageTextConverter::addLine(std::string_view line, std::string& out) {
  std::string text = StripHtmlLine(line, inBlock_);
  // previousEmpty_ starts true, so empty lines before the first text vanish and each run of empty
  // lines leaves a single one.
  if (platform::stripSpace(text).empty()) {
    if (previousEmpty_) return;
    previousEmpty_ = true;
    out += kLineEnd;
    return;
  }
  previousEmpty_ = false;
  out += text;
  out += kLineEnd;
}

std::string HtmlToText(std::string_view page) {
  PageTextConverter converter;
  LineSplitter lines;
  std::string out;
  const auto add = [&](std::string_view line) { converter.addLine(line, out); };
  lines.feed(page, add);
  lines.finish(add);
  return out;
}

std::string TextFileName(std::string_view path) {
  const std::string ext = ExtractFileExt(path);
  return std::string(path.substr(0, path.size() - ext.size())) + ".txt";
}

std::string PageToText(const std::string& path, bool removeOriginal) {
  // With removeOriginal a file that is not a page is left alone and nothing is written.
  if (removeOriginal && !IsPageExtension(ExtractFileExt(path))) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};

  // The text file is claimed by exclusive create: a text of the same name
  // (an earlier download, another thread's) is never replaced.
  const std::string textPath = TextFileName(path);
  const std::size_t slash = textPath.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : textPath.substr(0, slash);
  const std::string textName = slash == std::string::npos ? textPath : textPath.substr(slash + 1);
  platform::NewFile out;
  std::string target;
  // Tries "page.txt", "page1.txt", "page2.txt" and so on; a result other than Created or Failed
  // (the name is taken) moves on to the next number.
  for (int n = 0; n < 100000; ++n) {
    const std::string name = NumberedFileName(textName, n);
    if (name.empty()) return {};
    target = platform::joinPath(dir, name);
    const auto result = out.create(target);
    if (result == platform::NewFile::Result::Created) break;
    if (result == platform::NewFile::Result::Failed) {
      platform::logWarning("catcher", "page to text: cannot create " + target);
      return {};
    }
  }
  // All 100000 names taken: the loop ended without an open file.
  if (!out.isOpen()) {
    platform::logWarning("catcher", "page to text: no free name for " + textPath);
    return {};
  }

  PageTextConverter converter;
  LineSplitter lines;
  std::string text;
  bool ok = true;
  const auto add = [&](std::string_view line) { converter.addLine(line, text); };
  std::vector<char> buffer(64 * 1024);
  // The last short read still delivers its bytes through gcount before `in` turns false.
  while (ok && in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    lines.feed(std::string_view(buffer.data(), got), add);
    // Text is written out whenever it reaches the buffer size, so memory stays bounded for large
    // pages.
    if (text.size() >= buffer.size()) {
      ok = out.write(text);
      text.clear();
    }
  }
  // Reaching end of file sets failbit, not badbit; only a real read error counts as failure.
  ok = ok && !in.bad();
  // Flushes a last line without line end, after all bytes were fed.
  lines.finish(add);
  ok = ok && out.write(text);
  // close is called even after a failed write, and its own failure also counts.
  ok = out.close() && ok;
  if (!ok) {
    platform::logWarning("catcher", "page to text: writing " + target + " failed; the page is kept");
    // A partial text file is removed so it does not hold the name.
    platform::removeFile(target);
    return {};
  }
  // Only a text file that was written and closed replaces the page.
  if (removeOriginal) platform::removeFile(path);
  return target;
}

}  // namespace tarrivo::catcher
