#pragma once
// TfrmDownPlan: the page catcher's window. Page "download" holds the link
// list of the pages open in the suite's browser and the choice of links by
// range or all at once; page "options" chooses them by page and by file
// type and holds the download options.

#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <memory>

#include "core/text/language.h"
#include "kit/custform.h"
#include "netclient/capture.h"
#include "netclient/downthread.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarrivo::kit {
class TNotebook;
class TRHttpLabel;
}  // namespace tarrivo::kit

namespace tarrivo::catcher {

// The language-file section of the window.
inline constexpr std::string_view kDownplanSection = "Control_Downplan";
// The remembered save folders: one per line, in the order of the box.
inline constexpr std::string_view kDownDirFile = "Downdir.ini";

// The folders of kDownDirFile (blank lines skipped); empty when it is missing.
QStringList ReadSaveDirs();
// Writes kDownDirFile whole; false when it could not be written.
bool WriteSaveDirs(const QStringList& dirs);

class TfrmDownPlan : public kit::TCustForm {
  Q_OBJECT
 public:
  // Columns of lvDownPlan.
  enum Column { colNumber, colTitle, colText, colState, colProgress, colAddress, colFileName, colCount };

  explicit TfrmDownPlan(QWidget* parent = nullptr);
  ~TfrmDownPlan() override;

  // Fills the list from the catcher's browser, started when it does not run
  // yet. The answer arrives later: captureFinished.
  void CaptureLinks();
  // The catcher's browser (closed with the window).
  CatcherBrowser* browser() const { return browser_; }
  bool capturing() const { return capturing_; }

  // The rows as the list shows them: title, text, address per row.
  int rowCount() const;
  bool rowChecked(int row) const;
  void setRowChecked(int row, bool on);
  QString cell(int row, Column column) const;
  // The row's download state (kStatePlan ...); its cell shows the word of
  // the language file.
  QString rowState(int row) const;
  // Whether download threads are running.
  bool downloading() const { return !threads_.isEmpty(); }
  // The options of the "options" page for a start.
  DownloadOptions downloadOptions() const;
  // The notice shown when no page was found or the browser could not be
  // started (null when none is open).
  QMessageBox* noPagesBox() const { return noPagesBox_; }

  // --- Controls (names as the handlers use them).
  kit::TNotebook* Notebook1 = nullptr;
  QLabel* lblHint = nullptr;
  QCheckBox* chkSelectAll = nullptr;
  QComboBox* cbxFrom = nullptr;
  QLabel* lblTo = nullptr;
  QComboBox* cbxTo = nullptr;
  QCheckBox* FlatCheckBox1 = nullptr;
  QPushButton* btnOptions = nullptr;
  QPushButton* btnHelp = nullptr;  // the user guide (also F1)
  QTreeWidget* lvDownPlan = nullptr;
  QPushButton* btnGrasp = nullptr;
  QProgressBar* eg = nullptr;
  QProgressBar* eg2 = nullptr;
  QLabel* lblSaveDir = nullptr;
  QComboBox* cbxSaveDir = nullptr;
  QPushButton* FlatButton1 = nullptr;
  QPushButton* btnStart = nullptr;
  QPushButton* btnStop = nullptr;
  QLabel* lblTitle = nullptr;
  QListWidget* chklstTitle = nullptr;
  QLabel* lblType = nullptr;
  QListWidget* chklstType = nullptr;
  QCheckBox* chkProxy = nullptr;
  QLabel* lblProxySite = nullptr;
  QLineEdit* edtProxySite = nullptr;
  QLabel* lblProxyPort = nullptr;
  QLineEdit* edtProxyPort = nullptr;
  QLabel* lblProxyUser = nullptr;
  QLineEdit* edtProxyUser = nullptr;
  QLabel* lblProxyKey = nullptr;
  QLineEdit* edtProxyKey = nullptr;
  QLabel* lblThread = nullptr;
  QRadioButton* rbtnthread1 = nullptr;
  QRadioButton* rbtnthread2 = nullptr;
  QRadioButton* rbtnthread3 = nullptr;
  QCheckBox* chkHtml2Text = nullptr;
  QCheckBox* chkUseInnerText = nullptr;
  kit::TRHttpLabel* lblHomePage = nullptr;
  QPushButton* FlatButton2 = nullptr;

 public slots:
  void btnGraspClick();
  void btnOptionsClick();
  void FlatButton2Click();
  void chklstTitleClickCheck();
  void chkSelectAllClick();
  void FlatCheckBox1Click();
  void cbxSaveDirDropDown();
  void FlatButton1Click();
  void btnStartClick();
  void btnStopClick();
  // A download thread has ended; after the last one the window is idle again.
  void ThreadFinished();

 signals:
  void captureFinished();
  // The last download thread of a start has ended.
  void downloadsFinished();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void FormCreate();
  void createDownloadPage(QWidget* page);
  void createOptionsPage(QWidget* page);
  void applyTexts();
  void fillList(const LinkCollector& result);
  void afterCapture(const QString& notice);
  void showNotice(const QString& text);
  void setListEditable(bool on);
  void setItemState(QTreeWidgetItem* item, const QString& state);
  void stopThreads();

  core::TLanguage language_;
  LinkCapture* capture_ = nullptr;
  CatcherBrowser* browser_ = nullptr;
  bool capturing_ = false;
  QPointer<QMessageBox> noPagesBox_;
  // The running start: its shared rows and its threads.
  std::shared_ptr<DownloadRun> run_;
  QList<TDownLoadThread*> threads_;
  int threadsEnded_ = 0;
};

}  // namespace tarrivo::catcher
