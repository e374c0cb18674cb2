#pragma once
// TfrmDetail: the history browser's window. The tree of record sets, the
// period pickers and display choices on the left, the records grid with its
// summary line on the right; a read runs in TReadGridRec and fills the grid
// in batches. Other programs reach it by its class name (messages 1325 to
// 1331 from the monitor).

#include <QPointer>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/history/historyquery.h"
#include "core/text/language.h"
#include "history/browserhost.h"
#include "history/celldraw.h"
#include "history/tabrec.h"
#include "kit/custform.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarrivo::kit {
class TNotebook;
class TfrmNote;
}  // namespace tarrivo::kit

namespace tarrivo::history {

class TAnalysisPage;
class TEditorPage;
class THistoryGridModel;
class THistoryMaintenance;
class TReadGridRec;
class TReportButtons;

// Tree node kinds (item data).
enum class NodeKind { kRoot, kSet, kAccount, kMonth };

// The directory moves at start: tmp, Fee and URL under the program
// directory; a Fee folder made now takes the "*.fic" files of the program
// directory, a URL folder made now its "*.his", "*.idx", "*.knd", "*.lst".
void PrepareProgramFolders();

class TfrmDetail : public kit::TCustForm, public TBrowserHost {
  Q_OBJECT
 public:
  // The account list is the monitor's (phone book, PPPoE client or LAN).
  explicit TfrmDetail(std::vector<std::string> accountNames, QWidget* parent = nullptr);
  ~TfrmDetail() override;

  // --- Controls (names as the stored settings and texts key them).
  QToolButton* btnReport = nullptr;
  QToolButton* btnAnalyse = nullptr;
  QToolButton* btnTimer = nullptr;
  QToolButton* btnCorrect = nullptr;
  QToolButton* btnPrint = nullptr;
  QToolButton* btnHTML = nullptr;
  QToolButton* btnText = nullptr;
  QToolButton* btnHelp = nullptr;  // the user guide (also F1)
  kit::TNotebook* Notebook1 = nullptr;
  QTreeWidget* TreeView1 = nullptr;
  QLabel* lblFrom = nullptr;
  QLabel* lblTo = nullptr;
  QDateEdit* dtpFrom = nullptr;
  QDateEdit* dtpTo = nullptr;
  QLabel* lblSortType = nullptr;
  QComboBox* cbxSortType = nullptr;
  QPushButton* dxButton2 = nullptr;
  QPushButton* btnBackup = nullptr;
  QPushButton* btnRestore = nullptr;
  QStackedWidget* gridPanel = nullptr;  // the grid, or the text shown while it is hidden
  QLabel* lblRefreshing = nullptr;
  QTableView* StringGrid1 = nullptr;
  QLineEdit* memDetail = nullptr;
  QComboBox* cbxDateShowStyle = nullptr;
  QComboBox* cbxFeeStyle = nullptr;
  QPushButton* dxButton1 = nullptr;
  QCheckBox* chkNote = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* statusPanel0 = nullptr;
  QLabel* statusPanel1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* N1_old = nullptr;
  QAction* menGridLine_old = nullptr;
  TAnalysisPage* analysisPage = nullptr;  // the page "Report"

  THistoryGridModel* gridModel() const { return model_; }
  bool isReading() const override { return reader_ != nullptr; }
  const core::HistoryTotals& totals() const { return totals_; }
  const core::TAccountList& accountTable() const { return accounts_; }
  const core::TLanguage& language() const override { return language_; }
  TReportButtons* reportButtons() const { return reports_; }
  int settlementDay() const { return settlementDay_; }
  QString totalsText() const { return totalsText_; }
  TEditorPage* editorPage() const { return editor_; }
  THistoryMaintenance* maintenance() const { return maintenance_; }
  // --- What the parts ask of the window.
  QWidget* dialogParent() override { return this; }
  void whenIdle(QObject* context, const std::function<void()>& act) override;
  const core::HistoryTable& listedRows() const override;
  void showStatus(const QString& text, int ms) override;
  void RefreshTree() override;
  void rereadRecords() override { dxButton1Click(); }
  // The tree node of a set (0 to 4).
  QTreeWidgetItem* setNode(int set) const;
  // Where each column shows (TabRec.ini order), by column.
  ColumnPositions FindGridColumns() const;
  // The cell texts in display order (columns by position), as a user sees them.
  std::vector<std::vector<std::string>> shownRows() const;
  // The detail popup's text for a display row.
  QString DetailText(int displayRow) const;
  // The summary line for a display row.
  QString SummaryText(int displayRow) const;

  // The answer to a damaged record file, asked on the window's thread; the
  // default asks the user. Tests answer for the user.
  std::function<core::DamagedChoice(const QString& file)> askDamaged;

  // --- Handlers.
  void TreeView1Change();
  void dxButton1Click();
  void dxButton2Click();
  void btnReportClick();
  void btnAnalyseClick();
  void chkNoteClick();
  void N1_oldClick();
  void menGridLine_oldClick();
  void StringGrid1DblClick();
  void StringGrid1ColumnMoved();
  void PopupMenu1Popup();

  // --- Own operations.
  void LoadLanguageTexts();
  void LayoutGridColumns(bool reset);
  void ReadCurrentRecords();
  void ReadMonthFile();
  void ReadPeriod(bool withDates);
  void SortGrid(int column);

 signals:
  void readFinished();

 protected:
  void WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildControls();
  void buildTree();
  void readSettings();
  void writeSettings();
  void applyGridLines(bool on);
  void applyWidths(const std::array<int, core::kHistoryColumnCount>& widths);
  std::array<int, core::kHistoryColumnCount> currentWidths() const;  // by column
  void writeWidths();
  void addColumnMenuEntries();
  void startRead(core::HistoryQuery query);
  void HideGrid();
  void takeRows();
  void FinishReading();
  core::DamagedChoice askUser(const QString& file);
  QString tipsHistory(int key) const;
  QString tipsMessage(int key) const;
  QString caption(int column) const;

  std::vector<std::string> accountNames_;
  core::TAccountList accounts_;
  core::TLanguage language_;
  core::HistoryQuery lastQuery_;
  std::string monthFile_;  // the month file chosen last
  int settlementDay_ = 28;
  bool phoneCharged_ = true;
  bool activated_ = false;
  bool hintsOn_ = true;
  bool positionsApplying_ = false;
  THistoryGridModel* model_ = nullptr;
  TEditorPage* editor_ = nullptr;
  THistoryMaintenance* maintenance_ = nullptr;
  CellDrawContext drawContext_;
  TReadGridRec* reader_ = nullptr;
  // Set when the window goes: a reader waiting for the damaged-file answer
  // stops waiting.
  std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
  core::HistoryTotals totals_;
  QString totalsText_;
  QList<QAction*> columnActions_;
  QPointer<kit::TfrmNote> note_;
  TReportButtons* reports_ = nullptr;  // the text, page and print buttons
};

}  // namespace tarrivo::history
