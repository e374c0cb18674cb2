#pragma once
// The drawing of the records grid: each column's colours, icons and number
// forms over the cell texts the model holds, and the header with the
// sub-captions of the two date columns.

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <vector>

namespace tarrivo::history {

// A colour written as a 0xBBGGRR value (blue in the high byte).
QColor BgrColor(unsigned bgr);

// What the drawing needs from the window besides the cells.
struct CellDrawContext {
  int dateShowStyle = 0;  // 1: only the first record of a day shows its date
  std::vector<std::string> accountNames;
  QString packageText;                                 // Tips_History 4
  QString capText;                                     // Tips_History 5
  QString totalByteNone;                               // Tips_History 67
  QString discountMark = QStringLiteral(" (优惠)");    // after a discounted fee
  QString withinBase = QStringLiteral("基本流量");     // traffic within the tier's base
  QString needsCorrection = QStringLiteral("需校正");  // the net fee of a row the correction repairs
  // Whether the registry holds a key of this account name.
  std::function<bool(const std::string&)> accountKeyExists;
};

// The background of a row listed for the correction (0xBBGGRR).
inline constexpr unsigned kCorrectionBackground = 0xD8D8FF;

// Number forms of the traffic columns (also what a test reads).
QString BytesCellText(double bytes);          // "0.50KB", "3.50MB"
QString KilobytesCellText(double kilobytes);  // "6.83MB", "2.50GB"

class THistoryCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  THistoryCellDelegate(const CellDrawContext* context, QHeaderView* header, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const CellDrawContext* context_;
  QHeaderView* header_;
};

class THistoryHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit THistoryHeader(QWidget* parent = nullptr);
  // The second and third words over the start and stop date columns.
  QString dialWord = QStringLiteral("拨号"), onlineWord = QStringLiteral("上网");
  QString hangupWord = QStringLiteral("挂断"), offlineWord = QStringLiteral("下网");

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace tarrivo::history
