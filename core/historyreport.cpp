/*
 * Turns a grid of history cell texts into three reports — tab-separated text, an HTML page and a
 * list of fixed-width lines — and writes a report into its folder. A HistoryReportGrid supplies
 * column keys and a cell callback. RowReader maps the report's columns onto grid positions once,
 * and rowValues turns a row into the shown values, with dashes or "..." where a phone or network
 * part is absent. Builder sums totals when constructed and then emits one format. ReportGridOfRows
 * and ReportTextsOf prepare the grid and localized texts, and ReportSaveDir and WriteReportFile
 * pick the folder and file.
 */
#include "core/historyreport.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "core/account.h"
#include "core/historyquery.h"
#include "core/language.h"
#include "core/pub.h"
#include "core/settings.h"
#include "platform/fileio.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

// The Tips_Message keys a report reads besides 55 to 75.
constexpr std::array<int, 7> kReportTipKeys = {20, 40, 42, 80, 81, 82, 83};

// The grid columns a report reads.
enum ReportColumn {
  // Each enumerator indexes kReportKeys and RowReader's positions, so both lists must keep this
  // order; kReportColumns is their count.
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
// Grid keys are matched to these exactly, case included.
constexpr std::array<std::string_view, kReportColumns> kReportKeys = {
    "start_date",  "stop_date",      "P_Delay",  "N_Delay",    "P_min",   "P_times",  "curTarrivo",  "curNetfee",
    "curTotalFee", "CurNetxMitByte", "curspeed", "curConnect", "localip", "serverip", "CurCountFee", "AddupTime"};

// Missing cells and tips are returned by reference, so the empty text must be a namespace-level
// object that outlives every caller.
const std::string kNoCell;
const std::string kDash = " -";

// Reads the cells of one row by report column.
class RowReader {
 public:
  // Records the first grid position holding each report key. A key the grid lacks gets
  // keys.size(), which cell() treats as absent.
  explicit RowReader(const HistoryReportGrid& grid) : grid_(grid) {
    for (std::size_t c = 0; c < kReportColumns; ++c) {
      positions_[c] = grid.keys.size();
      for (std::size_t p = 0; p < grid.keys.size(); ++p)
        if (grid.keys[p] == kReportKeys[c]) {
          positions_[c] = p;
          break;
        }
    }
  }
  // The reference is the grid callback's own, so it stays valid only as long as that storage does.
  const std::string& cell(std::size_t row, ReportColumn c) const {
    const std::size_t p = positions_[c];
    return p < grid_.keys.size() && grid_.cell ? grid_.cell(row, p) : kNoCell;
  }

 private:
  const HistoryReportGrid& grid_;
  std::array<std::size_t, kReportColumns> positions_{};
};

// Trims the padding and accepts one leading '+', which from_chars refuses. The whole rest must be
// digits, so "12a" fails while "-5" passes.
bool readWhole(std::string_view text, long long* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const char* end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, *out);
  return ec == std::errc() && ptr == end;
}

// Fixed notation only, so "1e3" stops after "1" and fails the end check; "3.50" reads as 3.5.
bool readNumber(std::string_view text, double* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const char* end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, *out, std::chars_format::fixed);
  return ec == std::errc() && ptr == end;
}

// Fixed decimals, whatever locale the program runs in.
std::string fixed2(long double value) {
  char buf[64];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(buf, ptr) : std::string("0.00");
}

// Pads to two digits but never cuts, e.g. 125 stays "125".
std::string twoDigits(long long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", n);
  return buf;
}

// A date cell as a reader sees it: without the grid's day flag ("[0"/"[1"),
// which only tells the drawing whether to repeat the date.
std::string readerDate(const std::string& cell) {
  const std::size_t flag = cell.rfind('[');
  if (flag != std::string::npos && flag + 2 == cell.size() && (cell.back() == '0' || cell.back() == '1'))
    return cell.substr(0, flag);
  return cell;
}

// A telephone call's speed cell holds its line marker (-1000 to -777).
bool isCallSpeed(const std::string& cell) {
  // An unparsable cell is no call.
  long long n = 0;
  return readWhole(cell, &n) && n >= -1000 && n <= -777;
}

// What the text and HTML reports show of one row.
struct RowValues {
  std::string phoneMinutes, phoneUnits, phoneFee, totalFee, netFee, traffic;
  bool negativeSpeed = false;
  std::string account;  // trimmed, less a closing "]" after a negative speed
  std::string start, stop;  // the date cells without the day flag
};

// A phone-times cell of "0" turns every phone and network value into a dash. A net fee of "0.00"
// dashes the fee and traffic again. A call then overrides both with "..." and the note, so the
// order of these steps decides what shows.
RowValues rowValues(const RowReader& r, std::size_t row) {
  RowValues v;
  if (Trim(r.cell(row, kPTimes)) == "0") {
    v.phoneMinutes = v.phoneUnits = v.phoneFee = v.totalFee = v.netFee = v.traffic = kDash;
  } else {
    v.phoneUnits = r.cell(row, kPTimes);
    v.phoneMinutes = r.cell(row, kPMin);
    v.phoneFee = r.cell(row, kPhoneFee);
    v.totalFee = r.cell(row, kTotalFee);
    v.netFee = r.cell(row, kNetFee);
    long long bytes = 0;
    // The padded byte cell reads after trimming; a note or empty cell reads as 0.
    if (!readWhole(r.cell(row, kBytes), &bytes)) bytes = 0;
    v.traffic = AlignRight(std::to_string(bytes), 8);
  }
  if (Trim(r.cell(row, kNetFee)) == "0.00") v.netFee = v.traffic = kDash;
  // Any '-' in the speed cell counts, not only a leading sign.
  v.negativeSpeed = r.cell(row, kSpeed).find('-') != std::string::npos;
  if (isCallSpeed(r.cell(row, kSpeed)) && Trim(r.cell(row, kPTimes)) != "0") {
    // A call has no network part; its traffic cell holds the pricing note.
    v.netFee = "...";
    v.traffic = Trim(r.cell(row, kBytes));
  }
  v.account = Trim(r.cell(row, kConnect));
  // A call's number is kept whole: only a closing "]" goes.
  if (v.negativeSpeed && !v.account.empty() && v.account.back() == ']') v.account.pop_back();
  v.start = readerDate(r.cell(row, kStart));
  v.stop = readerDate(r.cell(row, kStop));
  return v;
}

// The totals over every row; a row whose numbers cannot be read is left out
// (and counted) instead of wiping what was summed before it.
struct Totals {
  long long phoneMinutes = 0;
  long double phoneFee = 0;
  long double netFee = 0;
  std::size_t unreadable = 0;
};

// All three cells must read, or the row is counted unreadable and adds nothing; rows with empty
// phone cells, such as correction rows, fall there.
Totals totalsOf(const RowReader& r, std::size_t rows) {
  Totals t;
  for (std::size_t i = 0; i < rows; ++i) {
    long long minutes = 0;
    double phone = 0, net = 0;
    if (readWhole(r.cell(i, kPMin), &minutes) && readNumber(r.cell(i, kPhoneFee), &phone) &&
        readNumber(r.cell(i, kNetFee), &net)) {
      t.phoneMinutes += minutes;
      t.phoneFee += phone;
      t.netFee += net;
    } else {
      ++t.unreadable;
    }
  }
  return t;
}

// Whole minutes, so the seconds are always "00", e.g. 125 gives "02:05:00"; hours past 99 print
// wider.
std::string minutesText(long long minutes) {
  const long long s = minutes * 60;
  return twoDigits(s / 3600) + ":" + twoDigits(s / 60 % 60) + ":" + twoDigits(s % 60);
}

class Builder {
 public:
  // reader_ is declared before totals_, so it is built first and totalsOf can use it; swapping the
  // members would read through an unbuilt reader.
  Builder(const HistoryReportGrid& grid, const HistoryReportTexts& texts, HistoryReportCounts* counts)
      : grid_(grid), texts_(texts), reader_(grid), totals_(totalsOf(reader_, grid.rowCount)) {
    if (counts) *counts = {grid.rowCount, totals_.unreadable};
  }

  // An absent key gives an empty text, not an error.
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

  // Account and plain names pair by index; an unmatched account shows as itself.
  std::string plainName(const std::string& account) const {
    for (std::size_t i = 0; i < texts_.accountNames.size() && i < texts_.plainNames.size(); ++i)
      if (texts_.accountNames[i] == account) return texts_.plainNames[i];
    return account;
  }

  // The reserve estimates 200 bytes a row; the string grows past it if needed.
  std::string text() const {
    std::string out;
    out.reserve(grid_.rowCount * 200 + 1024);
    auto line = [&](std::string_view l) {
      out += l;
      out += '\n';
    };
    line(tip(55));
    line("");
    line(dateLine());
    line("");
    out += AlignRight(tip(60), 30) + "\t" + AlignRight(tip(61), 30) + "\t";
    for (int k = 62; k <= 72; ++k) out += tip(k) + "\t";
    line(tip(73));
    for (std::size_t i = 0; i < grid_.rowCount; ++i) {
      const RowValues v = rowValues(reader_, i);
      std::string speed;
      // Negative speeds leave the column empty; an unreadable speed prints as 0, i.e. "     0bps".
      if (!v.negativeSpeed) {
        long long n = 0;
        if (!readWhole(reader_.cell(i, kSpeed), &n)) n = 0;
        speed = AlignRight(std::to_string(n), 6) + "bps";
      }
      for (const std::string* d : {&v.start, &v.stop}) {
        out += AlignRight(*d, 30);
        out += '\t';
      }
      for (const std::string* f : {&reader_.cell(i, kPDelay), &reader_.cell(i, kNDelay), &v.phoneMinutes, &v.phoneUnits,
                                   &v.phoneFee, &v.netFee, &v.totalFee, &v.traffic}) {
        out += *f;
        out += '\t';
      }
      out += speed + "\t" + plainName(v.account) + "\t";
      out += reader_.cell(i, kLocalIp) + "\t" + reader_.cell(i, kServerIp) + "\t";
      out += '\n';
    }
    line(summaryLine());
    line("Orvane reported");
    return out;
  }

  // Each cell goes through EscapeHtml, so account names and notes cannot break the markup.
  std::string html() const {
    std::string out;
    out.reserve(grid_.rowCount * 600 + 4096);
    auto line = [&](std::string_view l) {
      out += l;
      out += '\n';
    };
    auto e = [](std::string_view t) { return EscapeHtml(t); };
    line("<html><HEAD><META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=utf-8\">");
    line("<title>" + e(tip(55)) + "</title></head>");
    line("<BODY aLink=#ff0000 bgColor=#ffffff link=#0066cc text=#000000 topMargin=0 vLink=#800080>");
    line("<STYLE type=text/css> P {FONT-SIZE: 9pt; LINE-HEIGHT: 14pt}");
    line("DIV {FONT-SIZE: 9pt; LINE-HEIGHT: 14pt}");
    line(".calcurday {BACKGROUND-COLOR: #ffcc00; COLOR: #ffffff; FONT-SIZE: 14px}");
    line(".p1 {FONT-SIZE: 9pt; TEXT-DECORATION: none}");
    line(".p2 {FONT-SIZE: 9pt; LINE-HEIGHT: 16pt; TEXT-DECORATION: none}");
    line(".p3 {FONT-SIZE: 10px; LINE-HEIGHT: 15pt}");
    line(".p4 {FONT-SIZE: 10px; LINE-HEIGHT: 18pt}");
    line(".p5 {FONT-SIZE: 10pt}");
    line(".p6 {FONT-SIZE: 10px; TEXT-DECORATION: none}");
    line("A:hover {COLOR: #000099}");
    line("A.t1:visited {COLOR: #ff0000}");
    line("</STYLE>");
    line("<P align=center class=p5><div>");
    line("<center><b>" + e(tip(55)) + "</b></center></div></p>");
    line("<P align=left class=p3><div>");
    line("<p align=right class=p3><font size=\"2\" face=\"Tahoma\">" + e(dateLine()) + "</p>");
    line("</div>");
    line(
        "<center><table border=\"0\" cellpadding=\"0\" cellspacing=\"2\" width=\"1024\" bgcolor=\"#FFFFFF\" "
        "class=p3> ");
    out += "<tr><th>" + e(tip(74)) + "</th>";
    for (int k : {75, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}) out += "<th>" + e(tip(k)) + "</th>";
    line("<th>" + e(tip(73)) + "</th>");
    for (std::size_t i = 0; i < grid_.rowCount; ++i) {
      const RowValues v = rowValues(reader_, i);
      // Rows count from 1: odd rows blue, even rows white.
      const std::string_view b = i % 2 == 0 ? "bgcolor=\"#A2D0FF\"" : "bgcolor=\"#FFFFFA\"";
      // Unlike the text report, the speed cell is used as it stands, padding included.
      const std::string speed = v.negativeSpeed ? std::string() : reader_.cell(i, kSpeed) + "bps";
      out += "<tr>";
      for (const std::string* f :
           {&v.start, &v.stop, &reader_.cell(i, kPDelay), &reader_.cell(i, kNDelay),
            &v.phoneMinutes, &v.phoneUnits, &v.phoneFee, &v.netFee, &v.totalFee, &v.traffic, &speed, &v.account,
            &reader_.cell(i, kLocalIp), &reader_.cell(i, kServerIp)}) {
        out += "<td ";
        out += b;
        out += '>';
        out += EscapeHtml(*f);
        out += "</td>";
      }
      out += '\n';
    }
    line("<tr><td colspan=1>" + e(tip(83)) + "</td>" + "<td colspan=10>" + e(tip(20)) + ":" +
         std::to_string(grid_.rowCount) + e(tip(81)) + ";" + e(tip(82)) + ":" + minutesText(totals_.phoneMinutes) +
         ";" + e(tip(66)) + ":" + fixed2(totals_.phoneFee) + e(tip(40)) + e(tip(67)) + ":" + fixed2(totals_.netFee) +
         e(tip(42)) + "</td>");
    line("</center></table>");
    line("<div><div>");
    line("<p align=right>Orvane Reported</p>");
    line("</div></div>");
    line("</body>");
    line("</html>");
    return out;
  }

  // Fixed widths of 20 and 10 separated by '|'; AlignRight counts wide characters as two columns,
  // so translated captions keep the columns lined up.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    out.reserve(grid_.rowCount + 10);
    out.push_back(tip(55));
    out.emplace_back();
    out.push_back(dateLine());
    out.emplace_back();
    std::string head = AlignRight(tip(60), 20) + "|" + AlignRight(tip(61), 20) + "|";
    for (int k = 62; k <= 67; ++k) head += AlignRight(tip(k), 10) + "|";
    head += AlignRight(texts_.countFeeCaption, 10) + "|" + AlignRight(texts_.addupTimeCaption, 10);
    out.push_back(std::move(head));
    // Keeps the date and the first time; a cell without '|' stays whole.
    auto dateTime = [](const std::string& cell) { return cell.substr(0, cell.find('|')); };
    for (std::size_t i = 0; i < grid_.rowCount; ++i) {
      const bool noPhone = Trim(reader_.cell(i, kPTimes)) == "0";
      const std::string& netFee = reader_.cell(i, kNetFee);
      std::string l = AlignRight(dateTime(reader_.cell(i, kStart)), 20) + "|" +
                      AlignRight(dateTime(reader_.cell(i, kStop)), 20) + "|";
      for (const std::string* f : {&reader_.cell(i, kPDelay), &reader_.cell(i, kNDelay)}) l += AlignRight(*f, 10) + "|";
      for (const std::string* f : {&reader_.cell(i, kPMin), &reader_.cell(i, kPTimes), &reader_.cell(i, kPhoneFee)})
        l += AlignRight(noPhone ? kDash : *f, 10) + "|";
      const bool call = isCallSpeed(reader_.cell(i, kSpeed)) && !noPhone;
      // A call shows "...", a net fee of "0.00" a dash, and otherwise the fee cell itself.
      l += AlignRight(call ? std::string("...") : Trim(netFee) == "0.00" ? kDash : netFee, 10) + "|";
      l += AlignRight(reader_.cell(i, kCountFee), 10) + "|";
      l += AlignRight(reader_.cell(i, kAddupTime), 10);
      out.push_back(std::move(l));
    }
    out.emplace_back();
    out.push_back(summaryLine());
    out.emplace_back("Orvane reported");
    return out;
  }

 private:
  const HistoryReportGrid& grid_;
  const HistoryReportTexts& texts_;
  RowReader reader_;
  Totals totals_;
};

}  // namespace

// Code points in these ranges take two display columns; everything else is counted as one.
bool IsWideCharacter(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Reads the sequence length from each UTF-8 lead byte. A sequence cut off at the end, or a stray
// continuation byte, counts one column per byte. For example, "中a" is three bytes for U+4E2D,
// which falls in 0x2E80..0xA4CF and gives 2, plus 1 for "a", so 3.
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
    // The mask keeps the lead byte's payload bits, e.g. 0xFF >> 4 = 0x0F for a three-byte
    // sequence.
    char32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    cols += IsWideCharacter(cp) ? 2 : 1;
    i += len;
  }
  return cols;
}

// Never cuts a text wider than `width`; e.g. "中" at width 4 gets two blanks.
std::string AlignRight(std::string_view text, std::size_t width) {
  const std::size_t cols = DisplayColumns(text);
  std::string out;
  if (cols < width) out.assign(width - cols, ' ');
  out += text;
  return out;
}

// Grid row r is display position r. The callback holds references to `rows` and `order`, so the
// grid may be used only while both live unchanged.
HistoryReportGrid ReportGridOfRows(const std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order) {
  HistoryReportGrid grid;
  grid.keys.assign(kHistoryColumnKeys.begin(), kHistoryColumnKeys.end());
  grid.rowCount = order.size();
  grid.cell = [&rows, &order](std::size_t row, std::size_t column) -> const std::string& {
    return rows[order[row]].cells[column];
  };
  return grid;
}

// The tips cover the extra keys and 55 to 75. The weekday comes from keys 11 to 17, with the
// built-in name as fallback.
HistoryReportTexts ReportTextsOf(const TLanguage& language, TDateTime now) {
  HistoryReportTexts t;
  for (int k : kReportTipKeys) t.tips[k] = language.Text("Tips_Message", k);
  for (int k = 55; k <= 75; ++k) t.tips[k] = language.Text("Tips_Message", k);
  const int dow = DayOfWeek(now);  // 1 = Sunday
  // A day of week outside 1 to 7 leaves the weekday empty.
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

std::string HistoryReportText(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                              HistoryReportCounts* counts) {
  return Builder(grid, texts, counts).text();
}

std::string HistoryReportHtml(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                              HistoryReportCounts* counts) {
  return Builder(grid, texts, counts).html();
}

std::vector<std::string> HistoryReportListing(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                                              HistoryReportCounts* counts) {
  return Builder(grid, texts, counts).listing();
}

namespace {

// "c:\download\", "D:": a folder of the system the settings came from; here it
// would become a folder named "c:" below the program directory.
bool windowsDrivePath(std::string_view dir) {
  // "c:", "D:\x" and "d:/x" match; "c:x" and "1:" do not.
  return dir.size() >= 2 && dir[1] == ':' && ((dir[0] >= 'a' && dir[0] <= 'z') || (dir[0] >= 'A' && dir[0] <= 'Z')) &&
         (dir.size() == 2 || dir[2] == '\\' || dir[2] == '/');
}

}  // namespace

std::string ReportSaveDir() {
  const std::string dir =
      Trim(settings::ReadOr(settings::OpenKey(settings::root::key), settings::root::savedir, platform::programDir()));
  // An empty setting or a drive-letter path falls back to the program directory.
  return dir.empty() || windowsDrivePath(dir) ? platform::programDir() : dir;
}

ReportWriteResult WriteReportFile(std::string_view dirText, std::string_view fileName, std::string_view content) {
  // "C:\Rep" and "C:\Rep\" name one folder: the name is joined with one separator.
  ReportWriteResult r;
  const std::string dir = platform::resolvePath(Trim(dirText));
  // The path is set before anything can fail, so a caller reporting a failure can still show where
  // the file was meant to go.
  r.path = platform::joinPath(dir, fileName);
  if (!platform::makeDirectories(dir)) {
    r.folderMissing = true;
    return r;
  }
  // An older "dial.txt" is the same file, as where the names come from.
  std::error_code ec;
  std::string found;
  // Picks the ordinally smallest existing name equal to `fileName` ignoring case. A directory
  // error leaves `found` empty, and the given name is written.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (SameTextNoCase(name, fileName) && (found.empty() || name < found)) found = name;
  }
  if (!found.empty()) r.path = platform::joinPath(dir, found);
  // `ok` is the write's own result; `folderMissing` stays false here even when the write fails.
  r.ok = platform::writeProgramFile(r.path, content, "report");
  return r;
}

}  // namespace tarrivo::core
