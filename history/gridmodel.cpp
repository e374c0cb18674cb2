#include "history/gridmodel.h"

namespace tarrivo::history {

THistoryGridModel::THistoryGridModel(QObject* parent) : QAbstractTableModel(parent) {
  for (int c = 0; c < core::kHistoryColumnCount; ++c)
    captions_ << QString::fromUtf8(core::HistoryColumnKey(c).data(),
                                   static_cast<int>(core::HistoryColumnKey(c).size()));
}

int THistoryGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int THistoryGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : core::kHistoryColumnCount;
}

QVariant THistoryGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= core::kHistoryColumnCount) return {};
  if (role == Qt::ToolTipRole && row(index.row()).needsCorrection) return correctionHint_;
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return QString::fromStdString(cell(index.row(), index.column()));
  return {};
}

QVariant THistoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= captions_.size()) return {};
  return captions_[section];
}

void THistoryGridModel::setCaptions(const QStringList& captions) {
  captions_ = captions;
  while (captions_.size() < core::kHistoryColumnCount) captions_ << QString();
  emit headerDataChanged(Qt::Horizontal, 0, core::kHistoryColumnCount - 1);
}

int THistoryGridModel::columnOfCaption(const QString& caption) const {
  const int i = static_cast<int>(captions_.indexOf(caption));
  return i < core::kHistoryColumnCount ? i : -1;
}

void THistoryGridModel::clear() {
  beginResetModel();
  rows_.clear();
  order_.clear();
  endResetModel();
}

void THistoryGridModel::appendRows(std::vector<core::HistoryRow>&& rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.reserve(rows_.size() + rows.size());
  for (core::HistoryRow& r : rows) {
    order_.push_back(static_cast<std::uint32_t>(rows_.size()));
    rows_.push_back(std::move(r));
  }
  // Rows come in read order, each shown after the ones before it.
  core::FillRunningColumns(rows_, order_, feeStyle_);
  endInsertRows();
}

void THistoryGridModel::sortBy(int column, bool descending) {
  if (rows_.empty() || column < 0 || column >= core::kHistoryColumnCount) return;
  beginResetModel();
  order_ = core::SortHistoryRows(rows_, column, descending, feeStyle_);
  endResetModel();
}

const core::HistoryRow& THistoryGridModel::row(int displayRow) const {
  return rows_[order_[static_cast<std::size_t>(displayRow)]];
}

const std::string& THistoryGridModel::cell(int displayRow, int column) const {
  return row(displayRow).cells[static_cast<std::size_t>(column)];
}

}  // namespace tarrivo::history
