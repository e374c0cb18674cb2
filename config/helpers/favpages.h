#pragma once
// The web favourites page of the configuration window: the bookmark list and
// its category tree, the properties dialog `TfrmURLprop`, the site check (in
// a worker thread, cancellable) and the exports to the favourites folder and
// to a bookmarks page.

#include <QDialog>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/formats/bookmarkfile.h"
#include "core/text/language.h"
#include "kit/langtexts.h"
#include "kit/worker.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarrivo::config {

using FavNotify = std::function<void(const QString& text, const QString& caption)>;

// The bookmark properties: title, address, category and protocol of one
// bookmark, with the texts of `language`. No buttons; closing it (Esc) hands
// the fields back.
class TfrmURLprop : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmURLprop(const core::TLanguage& language, QWidget* parent = nullptr);
  QLineEdit* edtURLName = nullptr;
  QLineEdit* edtURLAddr = nullptr;
  QLineEdit* edtURLKind = nullptr;
  QLineEdit* edtURLhead = nullptr;
};

class TFavouritesPage : public QWidget {
  Q_OBJECT
 public:
  // Its messages come from `language`, which outlives the page; the window
  // puts the texts of its controls.
  TFavouritesPage(const core::TLanguage& language, FavNotify notify, QWidget* parent = nullptr);
  ~TFavouritesPage() override;

  // Column of the check result ("-", "OK", "??").
  static constexpr int kCheckColumn = 4;

  QTreeWidget* list() const { return lvBookMark; }
  QTreeWidget* tree() const { return tvBookMark; }
  bool checking() const { return check_ != nullptr; }
  // The rows of the list as bookmarks, in list order.
  std::vector<core::TBookmark> rows() const;
  // Exports without asking for the place (the buttons ask first).
  void ExportFavourites(const std::string& targetDir);
  bool ExportBookmarksHtml(const QString& path);
  // Opens the properties dialog for the selected row (modal).
  void editSelectedRow();

 public slots:
  void VelquorButton2Click();  // open the bookmark file
  void VelquorButton3Click();  // save it
  void VelquorButton4Click();  // delete ticked and unreachable rows
  void VelquorButton1Click();  // export to the favourites folder
  void btnExportHtmlClick();
  void btnCheckIEsiteClick();  // start the site check
  void btnStopCheckClick();    // cancel it

 signals:
  // Each line the check writes into the hint label, and its end.
  void checkHint(const QString& text);
  void checkFinished();

 private:
  struct CheckRun;
  void addRow(const core::TBookmark& b);
  void addCategory(const QString& name);
  void checkResult(const std::shared_ptr<CheckRun>& run, quint64 rowId, int state, bool valid, const QString& host);
  void endCheck();
  void hint(const QString& text);
  QString word(const kit::WordText& w) const;
  QString damageText(const core::TBookmarkList& file) const;

  const core::TLanguage& language_;
  FavNotify notify_;
  QTreeWidget* lvBookMark = nullptr;
  QTreeWidget* tvBookMark = nullptr;
  QCheckBox* chkAllsite = nullptr;
  QPushButton* VelquorButton1 = nullptr;
  QPushButton* VelquorButton2 = nullptr;
  QPushButton* VelquorButton3 = nullptr;
  QPushButton* VelquorButton4 = nullptr;
  QPushButton* btnCheckIEsite = nullptr;
  QPushButton* btnStopCheck = nullptr;
  QPushButton* btnExportHtml = nullptr;
  QLabel* Label164 = nullptr;
  quint64 nextRowId_ = 1;
  std::shared_ptr<CheckRun> check_;
  // The check jobs: a cancelled run's job may still be ending when the next
  // starts; all are joined when the page goes.
  kit::WorkerGroup workers_;
};

}  // namespace tarrivo::config
