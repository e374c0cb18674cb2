#pragma once
// The Editor page of the history browser: the time and fee each account used
// before metering began (its time supplement), one row per account in
// StringGrid2. The values are loaded when the window is made and written back
// when it closes; the reads without a period add them into their totals.

#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/text/language.h"

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace tarrivo::history {

// Text forms of the stored supplement values.
// Time: hours, minutes and seconds, two digits each at least, "- " before a
// negative one. Fee: fixed point with 2 decimals.
std::string SupplementTimeText(long long seconds);
std::string SupplementFeeText(long double amount);
// A cell's text as seconds or as an amount; 0 when it does not read.
long long SupplementTimeSeconds(const std::string& text);
long double SupplementFeeAmount(const std::string& text);
// Whether a text the user typed is a time (hours:minutes:seconds, minutes
// and seconds below 60, "-" before a negative one) or an amount; an empty
// cell counts as 0.
bool SupplementTimeAcceptable(const QString& text);
bool SupplementFeeAcceptable(const QString& text);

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

  // Says why a typed value was refused (the old value stays); the default
  // shows it in the message popup. Tests listen here.
  std::function<void(const QString&)> refuse;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void cellChanged(QTableWidgetItem* item);

  std::vector<std::string> accountNames_;
  // The accepted text of each value cell (row, column), put back when a
  // typed text is refused.
  std::vector<std::array<QString, 3>> accepted_;
  QString feeRefused_, timeRefused_;
  bool restoring_ = false;
};

// StringGrid2's cells: the header row and the account column embossed on a
// pale fill, the values in blue over silver on yellow.
class TEditorCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tarrivo::history
