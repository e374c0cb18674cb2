/*
 * Turns a grid of history cell texts into three kinds of report (tab-separated text, an HTML table
 * and a fixed-width listing) and writes report files. A HistoryReportGrid supplies column keys, a
 * row count and a fill callback. RowReader maps each report column to its grid position and asks
 * the callback for only the cells a report shows. Builder makes one pass over the rows through a
 * ReportWriter while Totals sums minutes and fees, then appends a summary line; its destructor
 * stores the row and unreadable counts. The grid adapters, string builders and file writers only
 * decide where the writer's blocks end up.
 */
#include "core/history/historyreport.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "core/accounts/account.h"
#include "core/history/historyquery.h"
#include "core/history/historytable.h"
#include "core/settings/settings.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

// The Tips_Message keys a report reads besides 55 to 75.
constexpr std::array<int, 7> kReportTipKeys = {20, 40, 42, 80, 81, 82, 83};

// The grid columns a report reads.
enum ReportColumn {
  kStart,
  kStop,
  kPDelay,
  kNDelay,
  kPMin,
  kPTimes,
  kPhoneFee,
  kNetFee,
  kTotalFee,
  kBytes,
  kSpeed,
  kConnect,
  kLocalIp,
  kServerIp,
  kCountFee,
  kAddupTime,
  kReportColumns
};
// Indexed by ReportColumn, so the order here must match the enum exactly; each entry is the grid
// key that column is looked up by.
constexpr std::array<std::string_view, kReportColumns> kReportKeys = {
    "start_date",  "stop_date",      "P_Delay",  "N_Delay",    "P_min",   "P_times",  "curTarrivo",  "curNetfee",
    "curTotalFee", "CurNetxMitByte", "curspeed", "curConnect", "localip", "serverip", "CurCountFee", "AddupTime"};

// Returned by reference for absent cells and tips, so it must live as long as the program.
const std::string kNoCell;

// Reads the cells of one row by report column: the grid writes the row's
// cells into space used again for every row.
class RowReader {
 public:
  // For each report column, takes the first grid position with the same key. A column the grid
  // lacks keeps grid.keys.size() as an out-of-range marker, which cell() answers with "". Example:
  // with keys in kHistoryColumnKeys order, kStart ("start_date") maps to position 1 and kSpeed
  // ("curspeed") to 14.
  explicit RowReader(const HistoryReportGrid& grid)
      : grid_(grid), wanted_(grid.keys.size(), false), cells_(grid.keys.size()) {
    for (std::size_t c = 0; c < kReportColumns; ++c) {
      positions_[c] = grid.keys.size();
      for (std::size_t p = 0; p < grid.keys.size(); ++p)
        if (grid.keys[p] == kReportKeys[c]) {
          positions_[c] = p;
          wanted_[p] = true;
          break;
        }
    }
  }
  // Columns a report does not show are not formatted (they read as "").
  void skip(std::initializer_list<ReportColumn> columns) {
    // Must run before the first load(), because load passes wanted_ to the fill callback and only
    // wanted cells are formatted.
    for (ReportColumn c : columns)
      if (positions_[c] < wanted_.size()) wanted_[positions_[c]] = false;
  }
  void load(std::size_t row) {
    // cells_ is reused for every row, so the callback must overwrite each wanted cell. Without a
    // callback, cell() returns "" for every column.
    if (grid_.fill) grid_.fill(row, wanted_, cells_);
  }
  const std::string& cell(ReportColumn c) const {
    const std::size_t p = positions_[c];
    // A cell counts only when its column exists, a callback exists and the column is still wanted;
    // otherwise the shared empty text is returned.
    return p < cells_.size() && grid_.fill && wanted_[p] ? cells_[p] : kNoCell;
  }

 private:
  const HistoryReportGrid& grid_;
  std::vector<bool> wanted_;
  std::vector<std::string> cells_;
  std::array<std::size_t, kReportColumns> positions_{};
};

// Strips every byte up to and including the space (control characters too) from both ends; bytes
// of 0x80 and above are kept, so UTF-8 text is left whole.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

// from_chars does not accept a leading '+', so one is skipped first. The whole trimmed text must
// be consumed: " 12 " parses, "12 min" fails, and so do empty text and values out of range.
bool readWhole(std::string_view text, long long* out) {
  const std::string_view t = trimmed(text);
  if (t.empty()) return false;
  const char* end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, *out);
  return ec == std::errc() && ptr == end;
}

bool readNumber(std::string_view text, double* out) {
  const std::string_view t = trimmed(text);
  if (t.empty()) return false;
  const char* end = t.data() + t.size();
  // Fixed format only, so "1e3" stops at the 'e' and fails the end check.
  const auto [ptr, ec] = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, *out, std::chars_format::fixed);
  return ec == std::errc() && ptr == end;
}

// Fixed decimals, whatever locale the program runs in.
std::string fixed2(long double value) {
  char buf[64];
  // Returns "0.00" if the buffer is too small.
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(buf, ptr) : std::string("0.00");
}

std::string twoDigits(long long n) {
  char buf[32];
  // At least two digits: 5 gives "05", 125 gives "125".
  std::snprintf(buf, sizeof buf, "%02lld", n);
  return buf;
}

// A date cell as a reader sees it: without the grid's day flag ("[0"/"[1"),
// which only tells the drawing whether to repeat the date.
std::string_view readerDate(std::string_view cell) {
  // Cuts only a final "[0" or "[1": "2003-05-01[1" gives "2003-05-01", while "x[2" and "[1x" are
  // left as they are.
  const std::size_t flag = cell.rfind('[');
  if (flag != std::string_view::npos && flag + 2 == cell.size() && (cell.back() == '0' || cell.back() == '1'))
    return cell.substr(0, flag);
  return cell;
}

// A telephone call's speed cell holds its line marker (-1000 to -777).
bool isCallSpeed(std::string_view cell) {
  long long n = 0;
  // Both bounds are inclusive; text that is not a whole number is not a call.
  return readWhole(cell, &n) && n >= -1000 && n <= -777;
}

// Appends `text` right-aligned to `width` columns of a fixed-pitch page.
void appendAligned(std::string& out, std::string_view text, std::size_t width) {
  // Pads by display columns, not bytes, so a wide character counts as two. Text already at or over
  // the width is appended without padding.
  const std::size_t cols = DisplayColumns(text);
  if (cols < width) out.append(width - cols, ' ');
  out += text;
}

// What the text and HTML reports show of one row (space used again for
// every row).
struct RowValues {
  // These views point into the reader's cells or at kDashView, so they are valid only until the
  // next load().
  std::string_view phoneMinutes, phoneUnits, phoneFee, totalFee, netFee;
  std::string traffic;
  bool negativeSpeed = false;
  std::string account;           // trimmed, less a closing "]" after a negative speed
  std::string_view start, stop;  // the date cells without the day flag
};

// A static literal, so views of it outlive every row.
const std::string_view kDashView = " -";

// The order of the overrides matters. A row with P_times "0" gets dashes first. A net fee of
// "0.00" then dashes the net fee and traffic even on phone rows. Last, a call (speed -1000 to
// -777) with a nonzero unit count shows "..." as its net fee and the bytes cell as its traffic.
// Unreadable bytes count as 0, so traffic becomes seven blanks and "0".
void rowValues(const RowReader& r, RowValues& v) {
  v.traffic.clear();
  if (trimmed(r.cell(kPTimes)) == "0") {
    v.phoneMinutes = v.phoneUnits = v.phoneFee = v.totalFee = v.netFee = kDashView;
    v.traffic = kDashView;
  } else {
    v.phoneUnits = r.cell(kPTimes);
    v.phoneMinutes = r.cell(kPMin);
    v.phoneFee = r.cell(kPhoneFee);
    v.totalFee = r.cell(kTotalFee);
    v.netFee = r.cell(kNetFee);
    long long bytes = 0;
    if (!readWhole(r.cell(kBytes), &bytes)) bytes = 0;
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, bytes);
    appendAligned(v.traffic, std::string_view(buf, static_cast<std::size_t>(end - buf)), 8);
  }
  if (trimmed(r.cell(kNetFee)) == "0.00") {
    v.netFee = kDashView;
    v.traffic = kDashView;
  }
  // Any '-' in the speed cell counts, which covers more than the call range isCallSpeed checks.
  v.negativeSpeed = r.cell(kSpeed).find('-') != std::string::npos;
  if (isCallSpeed(r.cell(kSpeed)) && trimmed(r.cell(kPTimes)) != "0") {
    // A call has no network part; its traffic cell holds the pricing note.
    v.netFee = "...";
    v.traffic = trimmed(r.cell(kBytes));
  }
  v.account = trimmed(r.cell(kConnect));
  // A call's number is kept whole: only a closing "]" goes.
  if (v.negativeSpeed && !v.account.empty() && v.account.back() == ']') v.account.pop_back();
  v.start = readerDate(r.cell(kStart));
  v.stop = readerDate(r.cell(kStop));
}

// The totals over every row; a row whose numbers cannot be read is left out
// (and counted) instead of wiping what was summed before it.
struct Totals {
  long long phoneMinutes = 0;
  long double phoneFee = 0;
  long double netFee = 0;
  std::size_t unreadable = 0;

  // The minutes, phone fee and net fee must all parse, or none of them is added. These three
  // columns are never skipped, so the row is dropped only when its real text is unreadable.
  void add(const RowReader& r) {
    long long minutes = 0;
    double phone = 0, net = 0;
    if (readWhole(r.cell(kPMin), &minutes) && readNumber(r.cell(kPhoneFee), &phone) &&
        readNumber(r.cell(kNetFee), &net)) {
      phoneMinutes += minutes;
      phoneFee += phone;
      netFee += net;
    } else {
      ++unreadable;
    }
  }
};

// Hours do not wrap: 1500 minutes gives 90000 seconds and "25:00:00". The seconds are always "00".
std::string minutesText(long long minutes) {
  const long long s = minutes * 60;
  return twoDigits(s / 3600) + ":" + twoDigits(s / 60 % 60) + ":" + twoDigits(s % 60);
}

// One report of the grid's rows through a writer: the rows in one pass, the
// totals after them.
class Builder {
 public:
  // One Builder per report; its RowReader is built from the same grid.
  Builder(ReportWriter& out, const HistoryReportGrid& grid, const HistoryReportTexts& texts,
          HistoryReportCounts* counts)
      : out_(out), grid_(grid), texts_(texts), reader_(grid), counts_(counts) {}
  // Runs after the report has been written, so the counts describe the rows just output; counts
  // may be null.
  ~Builder() {
    if (counts_) *counts_ = {grid_.rowCount, totals_.unreadable};
  }

  // A tip key missing from the texts reads as "".
  const std::string& tip(int key) const {
    const auto it = texts_.tips.find(key);
    return it == texts_.tips.end() ? kNoCell : it->second;
  }

  std::string dateLine() const {
    return tip(56) + texts_.weekday + "    " + std::to_string(texts_.year) + tip(57) + twoDigits(texts_.month) +
           tip(58) + twoDigits(texts_.day) + tip(59) + "   " + texts_.time;
  }

  std::string summaryLine() const {
    return tip(80) + std::to_string(grid_.rowCount) + tip(81) + ";" + tip(82) + minutesText(totals_.phoneMinutes) +
           ";" + tip(66) + ":" + fixed2(totals_.phoneFee) + tip(40) + ";" + tip(67) + ":" + fixed2(totals_.netFee) +
           tip(42);
  }

  // accountNames and plainNames are paired by index, up to the shorter list. An account found in
  // neither is shown as given.
  std::string_view plainName(const std::string& account) const {
    for (std::size_t i = 0; i < texts_.accountNames.size() && i < texts_.plainNames.size(); ++i)
      if (texts_.accountNames[i] == account) return texts_.plainNames[i];
    return account;
  }

  // The two running columns are not part of the text report, so they are never formatted.
  void text() {
    reader_.skip({kCountFee, kAddupTime});
    out_.line(tip(55));
    out_.line("");
    out_.line(dateLine());
    out_.line("");
    // The caption cells go straight into the writer's buffer, so the line written with tip 73 ends
    // that same header.
    std::string& o = out_.buffer();
    appendAligned(o, tip(60), 30);
    o += '\t';
    appendAligned(o, tip(61), 30);
    o += '\t';
    for (int k = 62; k <= 72; ++k) {
      o += tip(k);
      o += '\t';
    }
    out_.line(tip(73));
    RowValues v;
    for (std::size_t i = 0; i < grid_.rowCount; ++i) {
      reader_.load(i);
      totals_.add(reader_);
      rowValues(reader_, v);
      std::string& b = out_.buffer();
      for (std::string_view d : {v.start, v.stop}) {
        appendAligned(b, d, 30);
        b += '\t';
      }
      for (std::string_view f :
           {std::string_view(reader_.cell(kPDelay)), std::string_view(reader_.cell(kNDelay)), v.phoneMinutes,
            v.phoneUnits, v.phoneFee, v.netFee, v.totalFee, std::string_view(v.traffic)}) {
        b += f;
        b += '\t';
      }
      // A negative speed leaves the cell empty, but the tab after it is still written so later
      // columns stay in place.
      if (!v.negativeSpeed) {
        long long n = 0;
        if (!readWhole(reader_.cell(kSpeed), &n)) n = 0;
        char buf[24];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
        appendAligned(b, std::string_view(buf, static_cast<std::size_t>(end - buf)), 6);
        b += "bps";
      }
      b += '\t';
      b += plainName(v.account);
      b += '\t';
      b += reader_.cell(kLocalIp);
      b += '\t';
      b += reader_.cell(kServerIp);
      b += "\t\n";
      out_.next();
    }
    out_.line(summaryLine());
    out_.line("Orvane reported");
  }

  // Uses the same column skips and row values as the text report, but shows the account as the
  // grid has it rather than its plain name.
  void html() {
    reader_.skip({kCountFee, kAddupTime});
    auto e = [](std::string_view t) { return EscapeHtml(t); };
    out_.line("<html><HEAD><META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=utf-8\">");
    out_.line("<title>" + e(tip(55)) + "</title></head>");
    out_.line("<BODY aLink=#ff0000 bgColor=#ffffff link=#0066cc text=#000000 topMargin=0 vLink=#800080>");
    out_.line("<STYLE type=text/css> P {FONT-SIZE: 9pt; LINE-HEIGHT: 14pt}");
    out_.line("DIV {FONT-SIZE: 9pt; LINE-HEIGHT: 14pt}");
    out_.line(".calcurday {BACKGROUND-COLOR: #ffcc00; COLOR: #ffffff; FONT-SIZE: 14px}");
    out_.line(".p1 {FONT-SIZE: 9pt; TEXT-DECORATION: none}");
    out_.line(".p2 {FONT-SIZE: 9pt; LINE-HEIGHT: 16pt; TEXT-DECORATION: none}");
    out_.line(".p3 {FONT-SIZE: 10px; LINE-HEIGHT: 15pt}");
    out_.line(".p4 {FONT-SIZE: 10px; LINE-HEIGHT: 18pt}");
    out_.line(".p5 {FONT-SIZE: 10pt}");
    out_.line(".p6 {FONT-SIZE: 10px; TEXT-DECORATION: none}");
    out_.line("A:hover {COLOR: #000099}");
    out_.line("A.t1:visited {COLOR: #ff0000}");
    out_.line("</STYLE>");
    out_.line("<P align=center class=p5><div>");
    out_.line("<center><b>" + e(tip(55)) + "</b></center></div></p>");
    out_.line("<P align=left class=p3><div>");
    out_.line("<p align=right class=p3><font size=\"2\" face=\"Tahoma\">" + e(dateLine()) + "</p>");
    out_.line("</div>");
    out_.line(
        "<center><table border=\"0\" cellpadding=\"0\" cellspacing=\"2\" width=\"1024\" bgcolor=\"#FFFFFF\" "
        "class=p3> ");
    // Fourteen headers (tip 74, tip 75, tips 62 to 72, tip 73) for the fourteen cells each row
    // writes.
    out_ << "<tr><th>" + e(tip(74)) + "</th>";
    for (int k : {75, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}) out_ << "<th>" + e(tip(k)) + "</th>";
    out_.line("<th>" + e(tip(73)) + "</th>");
    RowValues v;
    std::string speed;
    for (std::size_t i = 0; i < grid_.rowCount; ++i) {
      reader_.load(i);
      totals_.add(reader_);
      rowValues(reader_, v);
      // Rows count from 1: odd rows blue, even rows white.
      const std::string_view bg = i % 2 == 0 ? "<td bgcolor=\"#A2D0FF\">" : "<td bgcolor=\"#FFFFFA\">";
      speed.clear();
      if (!v.negativeSpeed) {
        speed = reader_.cell(kSpeed);
        speed += "bps";
      }
      std::string& b = out_.buffer();
      b += "<tr>";
      for (std::string_view f :
           {v.start, v.stop, std::string_view(reader_.cell(kPDelay)), std::string_view(reader_.cell(kNDelay)),
            v.phoneMinutes, v.phoneUnits, v.phoneFee, v.netFee, v.totalFee, std::string_view(v.traffic),
            std::string_view(speed), std::string_view(v.account), std::string_view(reader_.cell(kLocalIp)),
            std::string_view(reader_.cell(kServerIp))}) {
        b += bg;
        appendEscaped(b, f);
        b += "</td>";
      }
      b += '\n';
      out_.next();
    }
    // The summary row spans one cell for its caption and ten for the totals.
    out_.line("<tr><td colspan=1>" + e(tip(83)) + "</td>" + "<td colspan=10>" + e(tip(20)) + ":" +
              std::to_string(grid_.rowCount) + e(tip(81)) + ";" + e(tip(82)) + ":" + minutesText(totals_.phoneMinutes) +
              ";" + e(tip(66)) + ":" + fixed2(totals_.phoneFee) + e(tip(40)) + e(tip(67)) + ":" +
              fixed2(totals_.netFee) + e(tip(42)) + "</td>");
    out_.line("</center></table>");
    out_.line("<div><div>");
    out_.line("<p align=right>Orvane Reported</p>");
    out_.line("</div></div>");
    out_.line("</body>");
    out_.line("</html>");
  }

  // Shows the running fee and running time columns instead of total fee, traffic, account and
  // addresses, so those five are not formatted.
  void listing() {
    reader_.skip({kTotalFee, kBytes, kConnect, kLocalIp, kServerIp});
    out_.line(tip(55));
    out_.line("");
    out_.line(dateLine());
    out_.line("");
    std::string head = AlignRight(tip(60), 20) + "|" + AlignRight(tip(61), 20) + "|";
    for (int k = 62; k <= 67; ++k) head += AlignRight(tip(k), 10) + "|";
    head += AlignRight(texts_.countFeeCaption, 10) + "|" + AlignRight(texts_.addupTimeCaption, 10);
    out_.line(head);
    // Keeps the text before the first '|', or the whole cell when there is none.
    auto dateTime = [](std::string_view cell) { return cell.substr(0, cell.find('|')); };
    for (std::size_t i = 0; i < grid_.rowCount; ++i) {
      reader_.load(i);
      totals_.add(reader_);
      const bool noPhone = trimmed(reader_.cell(kPTimes)) == "0";
      const std::string& netFee = reader_.cell(kNetFee);
      std::string& l = out_.buffer();
      appendAligned(l, dateTime(reader_.cell(kStart)), 20);
      l += '|';
      appendAligned(l, dateTime(reader_.cell(kStop)), 20);
      l += '|';
      for (ReportColumn c : {kPDelay, kNDelay}) {
        appendAligned(l, reader_.cell(c), 10);
        l += '|';
      }
      for (ReportColumn c : {kPMin, kPTimes, kPhoneFee}) {
        // Only the three phone columns are dashed for a row without units; its net fee follows the
        // call and "0.00" rules below.
        appendAligned(l, noPhone ? kDashView : std::string_view(reader_.cell(c)), 10);
        l += '|';
      }
      const bool call = isCallSpeed(reader_.cell(kSpeed)) && !noPhone;
      appendAligned(l,
                    call                        ? std::string_view("...")
                    : trimmed(netFee) == "0.00" ? kDashView
                                                : std::string_view(netFee),
                    10);
      l += '|';
      appendAligned(l, reader_.cell(kCountFee), 10);
      l += '|';
      appendAligned(l, reader_.cell(kAddupTime), 10);
      l += '\n';
      out_.next();
    }
    out_.line("");
    out_.line(summaryLine());
    out_.line("Orvane reported");
  }

 private:
  // Copies the prefix before the first character that needs escaping as it is, and escapes the
  // rest. "a<b" gives "a" plus EscapeHtml("<b"), and text without such characters is never passed
  // to EscapeHtml.
  static void appendEscaped(std::string& out, std::string_view text) {
    std::size_t plain = 0;
    for (const char c : text) {
      if (c == '<' || c == '>' || c == '&' || c == '"' || c == '\'') break;
      ++plain;
    }
    out.append(text.substr(0, plain));
    if (plain < text.size()) out += EscapeHtml(text.substr(plain));
  }

  ReportWriter& out_;
  const HistoryReportGrid& grid_;
  const HistoryReportTexts& texts_;
  RowReader reader_;
  HistoryReportCounts* counts_;
  Totals totals_;
};

}  // namespace

// True for code points drawn two columns wide on a fixed-pitch page.
bool IsWideCharacter(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Reads UTF-8 by lead byte (two, three or four bytes). A sequence cut off by the end of the text,
// or a stray continuation byte, counts as one column of its own. Example: "中a" decodes U+4E2D as
// wide (2 columns) plus 'a' (1), giving 3.
std::size_t DisplayColumns(std::string_view text) {
  std::size_t cols = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++cols;
      ++i;
      continue;
    }
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + len > text.size()) len = 1;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    cols += IsWideCharacter(cp) ? 2 : 1;
    i += len;
  }
  return cols;
}

std::string AlignRight(std::string_view text, std::size_t width) {
  const std::size_t cols = DisplayColumns(text);
  std::string out;
  if (cols < width) out.assign(width - cols, ' ');
  out += text;
  return out;
}

// Grid row i is rows[order[i]], so the report follows the display order. The callback holds
// references, so rows and order must outlive every use of the grid. Only wanted cells are copied.
HistoryReportGrid ReportGridOfRows(const std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order) {
  HistoryReportGrid grid;
  grid.keys.assign(kHistoryColumnKeys.begin(), kHistoryColumnKeys.end());
  grid.rowCount = order.size();
  grid.fill = [&rows, &order](std::size_t row, const std::vector<bool>& wanted, std::vector<std::string>& cells) {
    const HistoryRow& r = rows[order[row]];
    for (std::size_t c = 0; c < cells.size() && c < r.cells.size(); ++c)
      if (wanted[c]) cells[c] = r.cells[c];
  };
  return grid;
}

// Each row's cells are formatted when asked for, from the table's shown figures and running values
// for that display row. The table must outlive the grid.
HistoryReportGrid ReportGridOfTable(const HistoryTable& table) {
  HistoryReportGrid grid;
  grid.keys.assign(kHistoryColumnKeys.begin(), kHistoryColumnKeys.end());
  grid.rowCount = table.size();
  grid.fill = [&table](std::size_t row, const std::vector<bool>& wanted, std::vector<std::string>& cells) {
    const HistoryFigures& figures = table.shown(row);
    const HistoryRunning running = table.running(row);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (!wanted[c]) continue;
      cells[c].clear();
      AppendHistoryCell(cells[c], figures, table.texts(), static_cast<int>(c), table.style(), running);
    }
  };
  return grid;
}

// DayOfWeek gives 1 for Sunday, so weekday names come from keys 11 to 17, with the default names
// as fallback. A value outside 1 to 7 leaves the weekday empty.
HistoryReportTexts ReportTextsOf(const TLanguage& language, TDateTime now) {
  HistoryReportTexts t;
  for (int k : kReportTipKeys) t.tips[k] = language.Text("Tips_Message", k);
  for (int k = 55; k <= 75; ++k) t.tips[k] = language.Text("Tips_Message", k);
  const int dow = DayOfWeek(now);  // 1 = Sunday
  if (dow >= 1 && dow <= 7)
    t.weekday = language.Text("pnl_ISP_Step4", 10 + dow, DefaultWeekdayNames()[static_cast<std::size_t>(dow - 1)]);
  DecodeDate(now, &t.year, &t.month, &t.day);
  t.time = TimeToHMSText(now);
  // The grid's captions of the two running columns, with the blank the
  // listing's header gives them.
  t.countFeeCaption = language.Text("Tips_History", 180, "网费累计") + " ";
  t.addupTimeCaption = language.Text("Tips_History", 151, "网时累计") + " ";
  return t;
}

// Each call uses a fresh Builder, so totals and counts cover that report only; the counts are
// stored when the temporary is destroyed at the end of the statement.
void WriteHistoryReportText(ReportWriter& out, const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                            HistoryReportCounts* counts) {
  Builder(out, grid, texts, counts).text();
}

void WriteHistoryReportHtml(ReportWriter& out, const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                            HistoryReportCounts* counts) {
  Builder(out, grid, texts, counts).html();
}

void WriteHistoryReportListing(ReportWriter& out, const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                               HistoryReportCounts* counts) {
  Builder(out, grid, texts, counts).listing();
}

std::string HistoryReportText(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                              HistoryReportCounts* counts) {
  std::string whole;
  // Only a capacity estimate; the text grows past it as needed.
  whole.reserve(grid.rowCount * 200 + 1024);
  ReportWriter out(&whole);
  WriteHistoryReportText(out, grid, texts, counts);
  return whole;
}

std::string HistoryReportHtml(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                              HistoryReportCounts* counts) {
  std::string whole;
  whole.reserve(grid.rowCount * 600 + 4096);
  ReportWriter out(&whole);
  WriteHistoryReportHtml(out, grid, texts, counts);
  return whole;
}

// Splits the writer's blocks at '\n' into lines. A line that crosses a block boundary is collected
// in partial until its newline arrives.
std::vector<std::string> HistoryReportListing(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                                              HistoryReportCounts* counts) {
  std::vector<std::string> lines;
  lines.reserve(grid.rowCount + 10);
  std::string partial;
  {
    // Lines as the blocks come.
    ReportWriter out(
        [&](std::string_view block) {
          for (std::size_t start = 0; start < block.size();) {
            const std::size_t end = block.find('\n', start);
            if (end == std::string_view::npos) {
              partial += block.substr(start);
              break;
            }
            partial += block.substr(start, end - start);
            // A moved-from string is in an unspecified state, so clear() makes the next line start
            // empty.
            lines.push_back(std::move(partial));
            partial.clear();
            start = end + 1;
          }
        },
        1 << 16);
    WriteHistoryReportListing(out, grid, texts, counts);
  }
  if (!partial.empty()) lines.push_back(std::move(partial));
  return lines;
}

namespace {

// The blocks a report is written in.
constexpr std::size_t kReportBlock = 1 << 16;

// Writes the report file through `put`: the path found (an older
// "dial.txt" is the same file, as where the names come from), the folder
// made, the new file in the old one's place once `put` has written it whole.
ReportWriteResult writeReport(std::string_view dirText, std::string_view fileName,
                              const std::function<void(platform::ReplacingFile& file)>& put) {
  // "C:\Rep" and "C:\Rep\" name one folder: the name is joined with one separator.
  ReportWriteResult r;
  // The folder text is trimmed and resolved before the file name is joined to it.
  const std::string dir = platform::resolvePath(Trim(dirText));
  r.path = platform::joinPath(dir, fileName);
  // Nothing is opened when the folder cannot be made.
  if (!platform::makeDirectories(dir)) {
    r.folderMissing = true;
    return r;
  }
  std::error_code ec;
  std::string found;
  // A listing error just ends the loop, and the joined name is used. Among several names that
  // match without case, the smallest by byte order wins, so the choice does not depend on listing
  // order: with "DIAL.TXT" and "dial.txt" present, "DIAL.TXT" is used.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (SameTextNoCase(name, fileName) && (found.empty() || name < found)) found = name;
  }
  if (!found.empty()) r.path = platform::joinPath(dir, found);
  platform::ReplacingFile file;
  // The file replaces the old one only through commit(), after put has written everything; its
  // result becomes ok.
  if (platform::openProgramFile(file, r.path)) {
    put(file);
    r.ok = file.commit();
  }
  if (!r.ok) platform::logWarning("report", "cannot write " + r.path);
  return r;
}

}  // namespace

ReportWriteResult WriteReportFile(std::string_view dirText, std::string_view fileName, std::string_view content) {
  // content is captured as a view, which is enough because put runs before this call returns.
  return writeReport(dirText, fileName, [content](platform::ReplacingFile& file) { file.write(content); });
}

ReportWriteResult WriteReportFile(std::string_view dirText, std::string_view fileName, const ReportContent& write) {
  return writeReport(dirText, fileName, [&write](platform::ReplacingFile& file) {
    ReportWriter out([&file](std::string_view block) { file.write(block); }, kReportBlock);
    write(out);
    // Flushed inside put, so commit() sees the last partial block.
    out.flush();
  });
}

ReportWriteResult WriteHistoryReportFile(std::string_view dirText, bool html, const HistoryReportGrid& grid,
                                         const HistoryReportTexts& texts, HistoryReportCounts* counts) {
  // The flag chooses both the file name and the format.
  return WriteReportFile(dirText, html ? kReportHtmlFile : kReportTextFile, [&](ReportWriter& out) {
    if (html)
      WriteHistoryReportHtml(out, grid, texts, counts);
    else
      WriteHistoryReportText(out, grid, texts, counts);
  });
}

}  // namespace tarrivo::core
