#pragma once
// The listed rows of a history read as numbers, and the one place their
// cell texts are made. The grid, the console's `history` and the reports
// all format a cell here when they show or write it, so they agree to the
// character; the rows keep only their figures and indexes into shared
// texts. Sorting compares the figures (texts where a column holds text).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/historyquery.h"

namespace tarrivo::core {

struct TFeeItem;
struct TFeeRecord;

// What a cell takes from the display order: the running totals of the rows
// shown down to it, and whether its dates differ from the row above.
struct HistoryRunning {
  long double fee = 0;
  std::int64_t bytes = 0;
  std::int64_t seconds = 0;
  bool newStartDay = false;
  bool newStopDay = false;
};

// Appends the text of one cell of a row to `out`.
void AppendHistoryCell(std::string& out, const HistoryFigures& row, const HistoryStrings& texts, int column,
                       FeeStyle style, const HistoryRunning& running);
std::string HistoryCellText(const HistoryFigures& row, const HistoryStrings& texts, int column, FeeStyle style,
                            const HistoryRunning& running);

// A fee in the units its cell shows (hundredths or thousandths), exactly as
// the cell's digits read.
std::int64_t FeeUnits(long double fee, FeeStyle style);
// `value` with `decimals` decimals, as printf's "%.*Lf" writes it.
void AppendFixed(std::string& out, long double value, int decimals);

// The figures of a priced record and of a record listed for the correction.
HistoryFigures FiguresOfItem(const TFeeItem& item, std::int64_t onlineSeconds, std::int64_t bytes,
                             HistoryStrings& texts);
HistoryFigures FiguresOfCorrection(const TFeeRecord& record, HistoryStrings& texts);

// The rows in read order as a sort sees them: the figures of row i, the text
// of a text column of row i, and the running totals row i shows now.
struct HistorySortInput {
  std::size_t rows = 0;
  std::function<const HistoryFigures&(std::size_t)> figures;
  std::function<std::string_view(std::size_t, int column)> text;
  std::function<HistoryRunning(std::size_t)> running;
};
// The display order by one column (stable: equal cells keep the read
// order), reversed when descending.
std::vector<std::uint32_t> HistorySortOrder(const HistorySortInput& input, int column, bool descending, FeeStyle style);

// The rows of one read with their display order and running totals.
class HistoryTable {
 public:
  void clear();
  void reserve(std::size_t rows);
  void setStyle(FeeStyle style) { style_ = style; }
  FeeStyle style() const { return style_; }
  HistoryStrings& texts() { return texts_; }
  const HistoryStrings& texts() const { return texts_; }

  // Appends rows in read order, each shown after the rows before it;
  // `newTexts` are the texts their indexes reach beyond the ones held.
  void append(std::vector<HistoryFigures>&& rows, std::vector<std::string>&& newTexts);
  // Appends a row as the query hands it, with the texts it indexes.
  void append(HistoryFigures&& row, const HistoryStrings& texts);

  std::size_t size() const { return order_.size(); }
  // By display position.
  const HistoryFigures& shown(std::size_t displayRow) const { return rows_[order_[displayRow]]; }
  HistoryRunning running(std::size_t displayRow) const;
  void appendCell(std::string& out, std::size_t displayRow, int column) const;
  std::string cell(std::size_t displayRow, int column) const;

  // Sorts by one column and sets the running totals and day changes for
  // the new order.
  void sort(int column, bool descending);

 private:
  void addRunning(std::size_t from);

  FeeStyle style_ = FeeStyle::kCents;
  HistoryStrings texts_;
  std::vector<HistoryFigures> rows_;  // read order
  std::vector<std::uint32_t> order_;  // display position -> read index
  // By display position: the running totals and the day-change bits
  // (1: start date, 2: stop date).
  std::vector<long double> runFee_;
  std::vector<std::int64_t> runBytes_;
  std::vector<std::int64_t> runSeconds_;
  std::vector<std::uint8_t> dayChange_;
};

}  // namespace tarrivo::core
