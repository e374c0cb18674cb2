#pragma once
// The records grid as a model: the rows of the last read as numbers (filled
// in batches while the reader runs), the display order after sorting, and
// the captions. A cell's text is made when it is shown (display role), by
// the same formatting the console and the reports use. Model columns are
// the column keys in their default order; where a column shows is the
// view's business (its header's visual order).

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "core/history/historyquery.h"
#include "core/history/historytable.h"

namespace tarrivo::history {

// Rows handed from the reader to the grid at once: their figures, the texts
// their indexes reach beyond those handed before, and (in the first batch)
// how many rows the read lists at most.
struct HistoryBatch {
  std::vector<core::HistoryFigures> rows;
  std::vector<std::string> texts;
  std::size_t expectedRows = 0;
};

class THistoryGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The number behind a cell (a fee, a count, a duration in seconds, bytes);
  // empty for cells of text.
  static constexpr int NumberRole = Qt::UserRole + 1;

  explicit THistoryGridModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  void setCaptions(const QStringList& captions);  // by column
  // The hint of a row listed for the correction.
  void setCorrectionHint(const QString& hint) { correctionHint_ = hint; }
  const QStringList& captions() const { return captions_; }
  int columnOfCaption(const QString& caption) const;  // -1 when absent

  // The fee style the fee cells are written with (that of the read).
  void setFeeStyle(core::FeeStyle style) { table_.setStyle(style); }

  void clear();
  // Appends rows in read order (shown at the end until the next sort).
  void appendRows(HistoryBatch&& batch);
  // Sorts the rows by one column (its numbers, reversed when descending)
  // and sets the day flags and running columns for the new order.
  void sortBy(int column, bool descending);

  // The row shown at `displayRow`, and the running totals it shows.
  const core::HistoryFigures& row(int displayRow) const;
  core::HistoryRunning running(int displayRow) const;
  // The cell text as shown, by display row and column.
  std::string cell(int displayRow, int column) const;
  // The rows with their display order, for writing them out.
  const core::HistoryTable& table() const { return table_; }

 private:
  core::HistoryTable table_;
  QStringList captions_;
  QString correctionHint_;
};

}  // namespace tarrivo::history
