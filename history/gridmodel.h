#pragma once
// The records grid as a model: the rows of the last read (filled in batches
// while the reader runs), the display order after sorting, and the captions.
// Model columns are the column keys in their default order; where a column
// shows is the view's business (its header's visual order).

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "core/historyquery.h"

namespace tarrivo::history {

class THistoryGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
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

  // The fee style the running fee is written with (that of the read).
  void setFeeStyle(core::FeeStyle style) { feeStyle_ = style; }

  void clear();
  // Appends rows in read order (shown at the end until the next sort).
  void appendRows(std::vector<core::HistoryRow>&& rows);
  // Sorts the rows by one column (ordinal text order, reversed when
  // descending) and sets the day flags and running columns for the new order.
  void sortBy(int column, bool descending);

  // The row shown at `displayRow`.
  const core::HistoryRow& row(int displayRow) const;
  // The cell text as held, by display row and column.
  const std::string& cell(int displayRow, int column) const;

 private:
  std::vector<core::HistoryRow> rows_;
  std::vector<std::uint32_t> order_;
  QStringList captions_;
  QString correctionHint_;
  core::FeeStyle feeStyle_ = core::FeeStyle::kCents;
};

}  // namespace tarrivo::history
