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

#include "core/datetime.h"

namespace tarrivo::core {

class TLanguage;
struct HistoryRow;

// The listed rows: column keys by position and the cell of a row at a
// position. Columns are found by key; a key that is missing reads as "".
struct HistoryReportGrid {
  std::vector<std::string_view> keys;
  std::size_t rowCount = 0;
  std::function<const std::string&(std::size_t row, std::size_t column)> cell;
};

// The grid of query rows shown in `order` (all columns, by key).
HistoryReportGrid ReportGridOfRows(const std::vector<HistoryRow>& rows, const std::vector<std::uint32_t>& order);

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

std::string HistoryReportText(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                              HistoryReportCounts* counts = nullptr);
std::string HistoryReportHtml(const HistoryReportGrid& grid, const HistoryReportTexts& texts,
                              HistoryReportCounts* counts = nullptr);
// The printed listing, one entry per line.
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

// The report files and where they go.
inline constexpr std::string_view kReportTextFile = "Dial.txt";
inline constexpr std::string_view kReportHtmlFile = "Dial.htm";
// The stored save folder ("savedir"), the program directory when none, a
// blank one or a Windows drive path ("c:\download\") is stored.
std::string ReportSaveDir();

struct ReportWriteResult {
  bool ok = false;
  std::string path;            // the file (also when it could not be written)
  bool folderMissing = false;  // the folder could not be made
};
// Writes `content` as `fileName` into `dirText` (a stored path; made when
// missing), replacing an older file whole.
ReportWriteResult WriteReportFile(std::string_view dirText, std::string_view fileName, std::string_view content);

}  // namespace tarrivo::core
