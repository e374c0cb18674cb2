#pragma once
// The page catcher's text unit: the file names made from link addresses and
// link texts, the parts of an address, and the conversion of a saved page
// into plain text. Plain byte strings (UTF-8 or the page's own encoding) and
// no Qt, so the console and the fuzzing harness use the very same rules.

#include <string>
#include <string_view>

namespace tarrivo::catcher {

// --- File names ---------------------------------------------------------------

// The extension with its dot ("" when none): the part from the last "."
// after the last "\", "/" or ":".
std::string ExtractFileExt(std::string_view fileName);
// Trims and deletes every "+-\/:*?"<>|%" blank "=_&".
std::string CleanFileName(std::string_view text);
// Trims and deletes every "=-\/:*?"<>|%_".
std::string CleanTitle(std::string_view text);
// The file name a link is saved under, made from its address.
std::string MakeFileName(std::string_view address);

// The name a download is saved under before any numbering: a blank file
// name is "index.htm" (and `appendIndex` is set: the address asks for
// "index.htm" too), a name without extension gets ".htm"; a link text that
// is not blank after CleanTitle replaces the name, keeping its extension
// (once: a text that already ends in it is not given it twice).
std::string SaveFileName(std::string_view fileName, std::string_view linkText, bool* appendIndex);
// The name tried for a taken `name`: its part before the first "." followed
// by `number` and its extension ("News.htm", 1 -> "News1.htm"). Number 0 is
// the name itself. The result passes platform::safeFileName and keeps its
// extension and number within 255 bytes, so it always names a file inside
// the folder it is joined to; "" when nothing usable is left.
std::string NumberedFileName(std::string_view name, int number);

// --- Addresses ------------------------------------------------------------------

// The parts of a download address. Without a scheme an address is http.
struct LinkAddress {
  bool supported = false;  // http or https
  bool secure = false;     // https
  std::string host;        // before the first "/" ("host:port" kept)
  std::string object;      // from that "/" on, without a "#fragment"; "/" when empty
};
LinkAddress SplitAddress(std::string_view address);
// Whether `host` ("name", "name:port", "[v6]:port") is this machine's
// loopback ("localhost", 127.x.x.x, ::1).
bool IsLoopbackHost(std::string_view host);
// The host (with its port) of an address: the part after the scheme up to
// the first "/", "?" or "#".
std::string HostOf(std::string_view address);

// --- Page to text ---------------------------------------------------------------

// Whether a saved file with the extension `ext` (with its dot, any case) is
// a web page that the conversion turns into text.
bool IsPageExtension(std::string_view ext);

// One line of a page without its markup. `inBlock` (a style or script block
// left open by an earlier line) carries from line to line; it starts false.
// "<p>" and "<br>" become line breaks (CR LF); style and script blocks and
// every tag go; "&nbsp;" becomes a blank, "&gt", "&lt;" and "&quot" go.
std::string StripHtmlLine(std::string_view line, bool& inBlock);

// Turns the lines of a page into the lines of its text file: every line
// passes StripHtmlLine, a line that is blank after trimming becomes empty,
// and runs of empty lines shrink to one (leading empty lines go).
class PageTextConverter {
 public:
  // Appends the text of one line (without its line end) to `out`, with the
  // text file's line end (CR LF), or nothing when the line is dropped.
  void addLine(std::string_view line, std::string& out);

 private:
  bool inBlock_ = false;
  bool previousEmpty_ = true;
};

// The text of a whole page held in memory (lines end at LF, CR LF or CR).
std::string HtmlToText(std::string_view page);

// The name of a page's text file: the path without its extension (taken
// off the end only) followed by ".txt".
std::string TextFileName(std::string_view path);

// Converts the page at `path` into its text file (TextFileName; a file of
// that name that exists already is kept and the text gets the next free
// numbered name). With `removeOriginal` only pages (IsPageExtension) are
// converted, and the page is deleted once the text file was written and
// closed. Returns the path of the text file, "" when nothing was written
// (the page is then left as it was).
std::string PageToText(const std::string& path, bool removeOriginal);

}  // namespace tarrivo::catcher
