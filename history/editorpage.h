#pragma once
// The Editor page of the history browser: the time and fee each account used
// before metering began (its time supplement), one row per account in
// StringGrid2. The values are loaded when the window is made and written back
// when it closes; the reads without a period add them into their totals.

#include <QStyledItemDelegate>
#include <QWidget>

#include <string>
#include <vector>

#include "core/language.h"

class QLabel;
class QTableWidget;

namespace tarrivo::history {

// Text forms of the stored supplement values.
// Time: hours, minutes and seconds, two digits each at least, "- " before a
// negative one. Fee: fixed point with 2 decimals.
std::string SupplementTimeText(long long seconds);
std::string SupplementFeeText(long double amount);
// A cell's text as seconds or as an amount; 0 when it does not read.
long long SupplementTimeSeconds(const std::string& text);
long double SupplementFeeAmount(const std::string& text);

class TEditorPage : public QWidget {
  Q_OBJECT
 public:
  // Columns of StringGrid2; row 0 holds the headers, so account i is row i + 1.
  enum Column { kColAccount = 0, kColFee = 1, kColTime = 2 };

  TEditorPage(std::vector<std::string> accountNames, QWidget* parent);

  QLabel* lblEditorNote = nullptr;      // what the page is for
  QTableWidget* StringGrid2 = nullptr;  // account, fee, time
  QLabel* lblEditorWarning = nullptr;   // leave it empty unless needed

  // The texts of the labels and the grid's headers.
  void LoadLanguageTexts(const core::TLanguage& language);
  // Fills the rows from each account's stored values.
  void LoadSupplement();
  // Writes every row back into its account's stored values (a cell being
  // edited counts with what it holds).
  void SaveSupplement();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::vector<std::string> accountNames_;
};

// StringGrid2's cells: the header row and the account column embossed on a
// pale fill, the values in blue over silver on yellow.
class TEditorCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tarrivo::history
