/*
 * Serves the history records grid from a core::HistoryTable, answering Qt's requests for counts,
 * cell text, tooltips, header captions and, through NumberRole, the number behind a cell. The
 * reader's batches arrive through appendRows, which tells views about the new rows only, while
 * clear and sortBy reset the whole model. Every row access goes through the table's display order,
 * so after a sort display row 0 is whatever the table now shows first.
 */
#include "history/gridmodel.h"

namespace tarrivo::history {

using namespace core;

THistoryGridModel::THistoryGridModel(QObject* parent) : QAbstractTableModel(parent) {
  // Until setCaptions is called, each header shows its column key.
  for (int c = 0; c < kHistoryColumnCount; ++c)
    captions_ << QString::fromUtf8(HistoryColumnKey(c).data(), static_cast<int>(HistoryColumnKey(c).size()));
}

int THistoryGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_.size());
}

int THistoryGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kHistoryColumnCount;
}

QVariant THistoryGridModel::data(const QModelIndex& index, int role) const {
  // An index beyond the current rows, as after clear(), yields an empty variant instead of reading
  // past the table.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kHistoryColumnCount) return {};
  // This check comes before the display branch, so a row listed for correction shows the hint as
  // its tooltip in every column instead of the cell text.
  if (role == Qt::ToolTipRole && row(index.row()).needsCorrection) return correctionHint_;
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return QString::fromStdString(cell(index.row(), index.column()));
  if (role != NumberRole) return {};
  const HistoryFigures& f = row(index.row());
  switch (index.column()) {
    case kColStartTag:
      return f.phoneMark;
    case kColStopTag:
      return f.netMark;
    case kColNDelay:
      return static_cast<qlonglong>(f.onlineSeconds);
    case kColPDelay:
      return f.phoneSeconds;
    case kColNetFee:
      return static_cast<double>(f.netFee);
    case kColPhoneFee:
      return static_cast<double>(f.phoneFee);
    case kColTotalFee:
      return static_cast<double>(f.totalFee);
    case kColCountFee:
      // The running columns come from running(), which gives the totals up to this display row
      // rather than the row's own figures.
      return static_cast<double>(running(index.row()).fee);
    case kColPMin:
      return f.phoneMinutes;
    case kColPTimes:
      return f.phoneUnits;
    case kColBytes:
      return static_cast<qlonglong>(f.bytes);
    case kColSpeed:
      return f.lineSpeed;
    case kColTotalByte:
      return static_cast<qlonglong>(running(index.row()).bytes);
    case kColAddupTime:
      return static_cast<qlonglong>(running(index.row()).seconds);
    // Columns holding only text have no number, so NumberRole returns empty for them.
    default:
      return {};
  }
}

QVariant THistoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= captions_.size()) return {};
  return captions_[section];
}

void THistoryGridModel::setCaptions(const QStringList& captions) {
  captions_ = captions;
  while (captions_.size() < kHistoryColumnCount) captions_ << QString();
  emit headerDataChanged(Qt::Horizontal, 0, kHistoryColumnCount - 1);
}

int THistoryGridModel::columnOfCaption(const QString& caption) const {
  const int i = static_cast<int>(captions_.indexOf(caption));
  // indexOf gives -1 when the caption is absent; a match on a caption beyond the column count also
  // gives -1.
  return i < kHistoryColumnCount ? i : -1;
}

void THistoryGridModel::clear() {
  beginResetModel();
  table_.clear();
  endResetModel();
}

void THistoryGridModel::appendRows(HistoryBatch&& batch) {
  // Only a larger expected count reserves, so later batches, whose expectedRows is 0, never shrink
  // the storage.
  if (batch.expectedRows > table_.size()) table_.reserve(batch.expectedRows);
  // A batch without rows can still carry texts that later rows index, so they are stored without
  // any row notification.
  if (batch.rows.empty()) {
    table_.append({}, std::move(batch.texts));
    return;
  }
  const int first = rowCount();
  // With 10 rows shown and a batch of 5, views are told of rows 10 to 14.
  beginInsertRows({}, first, first + static_cast<int>(batch.rows.size()) - 1);
  // Rows come in read order, each shown after the ones before it: only the
  // new rows' running totals are added.
  table_.append(std::move(batch.rows), std::move(batch.texts));
  endInsertRows();
}

void THistoryGridModel::sortBy(int column, bool descending) {
  // An empty table or a column out of range leaves the order and the views untouched.
  if (table_.size() == 0 || column < 0 || column >= kHistoryColumnCount) return;
  beginResetModel();
  table_.sort(column, descending);
  endResetModel();
}

const HistoryFigures& THistoryGridModel::row(int displayRow) const {
  return table_.shown(static_cast<std::size_t>(displayRow));
}

HistoryRunning THistoryGridModel::running(int displayRow) const {
  return table_.running(static_cast<std::size_t>(displayRow));
}

std::string THistoryGridModel::cell(int displayRow, int column) const {
  return table_.cell(static_cast<std::size_t>(displayRow), column);
}

}  // namespace tarrivo::history
