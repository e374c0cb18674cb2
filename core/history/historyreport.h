#pragma once
// The report of the history browser's listed rows: the tab-separated text
// file (Dial.txt), the HTML page (Dial.htm) and the fixed-width listing that
// is printed. Built from the cell texts as the grid holds them, in the
// grid's order, so the browser's buttons and `tarrivo report` write the same
// files. Pure text work: the caller gives the cells, the language texts and
// the time of the report.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/systemoptions.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

class TLanguage;
struct HistoryRow;
class HistoryTable;

// The listed rows: column keys by position and the cells of a row by
// position. Columns are found by key; a key that is missing reads as "".
struct HistoryReportGrid {
  std::vector<std::string_view> keys;
  std::size_t rowCount = 0;
  // Writes the cells of `row` at the positions `wanted` marks into `cells`
  // (as many as keys), each cleared first so its space is used again.
  std::function<void(std::size_t row, const std::vector<bool>& wanted, std::vector<std::string>& cells)> fill;
};

// The grid of query rows shown in `order` (all columns, by key).
HistoryReportGrid ReportGridOfRows(const std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order);
// The grid of a table's rows in its display order, each cell formatted
// from the numbers as the grid shows it.
HistoryReportGrid ReportGridOfTable(const HistoryTable& table);

// The one writer of every report: texts are appended to its buffer, which
// is handed on in blocks (or kept whole when no one takes the blocks).
class ReportWriter {
 public:
  using Sink = std::function<void(std::string_view block)>;
  // Keeps everything in `whole`.
  explicit ReportWriter(std::string* whole) : out_(*whole) {}
  ReportWriter(Sink sink, std::size_t blockSize) : out_(own_), sink_(std::move(sink)), block_(blockSize) {
    own_.reserve(blockSize + blockSize / 4);
  }
  ~ReportWriter() { flush(); }
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  std::string& buffer() { return out_; }
  ReportWriter& operator<<(std::string_view text) {
    out_ += text;
    return *this;
  }
  void line(std::string_view text) {
    out_ += text;
    out_ += '\n';
  }
  // Hands a full block on (call between rows).
  void next() {
    if (sink_ && out_.size() >= block_) flush();
  }
  void flush() {
    if (!sink_ || out_.empty()) return;
    sink_(out_);
    out_.clear();
  }

 private:
  std::string own_;
  std::string& out_;
  Sink sink_;
  std::size_t block_ = 0;
};

// The texts a report takes from the language file and the moment it is made.
struct HistoryReportTexts {
  std::map<int, std::string> tips;  // Tips_Message 20, 40, 42, 55 to 75, 80 to 83
  std::string weekday;              // today's name from pnl_ISP_Step4
  int year = 0, month = 0, day = 0;
  std::string time;  // "hh:mm:ss"
  // The captions of the printed listing's last two columns.
  std::string countFeeCaption = "网费累计 ";
  std::string addupTimeCaption = "网时累计 ";
  // Account names of the list and their plain names at the same positions.
  std::vector<std::string> accountNames;
  std::vector<std::string> plainNames;
};
HistoryReportTexts ReportTextsOf(const TLanguage& language, TDateTime now);

// What a build counted.
struct HistoryReportCounts {
  std::size_t rows = 0;
  std::size_t unreadable = 0;  // rows left out of the totals: numbers that cannot be read
};

// Each report written through `out`.
void WriteHistoryReportText(ReportWriter& out, const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                            HistoryReportCounts* counts = nullptr);
void WriteHistoryReportHtml(ReportWriter& out, const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                            HistoryReportCounts* counts = nullptr);
void WriteHistoryReportListing(ReportWriter& out, const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                               HistoryReportCounts* counts = nullptr);

std::string HistoryReportText(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                              HistoryReportCounts* counts = nullptr);
std::string HistoryReportHtml(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                              HistoryReportCounts* counts = nullptr);
// The printed listing, one entry per line (lines end with "\n" through a writer).
std::vector<std::string> HistoryReportListing(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                                              HistoryReportCounts* counts = nullptr);

// Whether a character takes two columns of a fixed-pitch page (Chinese,
// Japanese, Korean and full-width forms).
bool IsWideCharacter(char32_t c);
// The columns a UTF-8 text takes on such a page.
std::size_t DisplayColumns(std::string_view text);

// Right-aligns `text` to `width` columns of a fixed-pitch page; a wide
// (Chinese) character takes two columns. Longer texts stay whole.
std::string AlignRight(std::string_view text, std::size_t width);

// The report files; where they go is ReportSaveDir (core/settings/systemoptions.h).
inline constexpr std::string_view kReportTextFile = "Dial.txt";
inline constexpr std::string_view kReportHtmlFile = "Dial.htm";
struct ReportWriteResult {
  bool ok = false;
  std::string path;            // the file (also when it could not be written)
  bool folderMissing = false;  // the folder could not be made
};
// Writes `content` as `fileName` into `dirText` (a stored path; made when
// missing), replacing an older file whole.
ReportWriteResult WriteReportFile(std::string_view dirText, std::string_view fileName, std::string_view content);
// The same with the content made as it is written: `write` fills a writer
// whose blocks go into the new file as they fill; the new file replaces an
// older one only once it is whole (a failed write leaves the old one).
using ReportContent = std::function<void(ReportWriter& out)>;
ReportWriteResult WriteReportFile(std::string_view dirText, std::string_view fileName, const ReportContent& write);
// The report of `grid` written so: Dial.htm with `html`, else Dial.txt.
ReportWriteResult WriteHistoryReportFile(std::string_view dirText, bool html, const HistoryReportGrid& grid,
                                         const HistoryReportTexts& texts, HistoryReportCounts* counts = nullptr);

}  // namespace tarrivo::core
