// The web favourites page: the bookmark list, its category tree, the
// properties dialog, the site check and the exports.
#include "config/favpages.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "config/pagetexts.h"
#include "core/favexport.h"
#include "core/pub.h"
#include "core/sitecheck.h"
#include "kit/savedialog.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

// Each row gets a number from nextRowId_ under this role, so a site-check result finds its row
// even after rows were deleted or moved.
constexpr int kRowIdRole = Qt::UserRole + 1;
const QString kNotChecked = QStringLiteral("-");
const QString kCheckOk = QStringLiteral("OK");
const QString kCheckBad = QStringLiteral("??");
// The only top-level item of tvBookMark. addCategory puts every category under it and does nothing
// while it is missing.
const QString kTreeRoot = QStringLiteral("ＩＥ收藏夹");
constexpr const char* kHtmlFileName = "bookmarks.html";

// The lvBookMark[n] entries follow the five columns addRow fills, in the same order.
constexpr PageText kTexts[] = {
    {"lvBookMark[0]", "类别", "Category"},
    {"lvBookMark[1]", "标题", "Title"},
    {"lvBookMark[2]", "协议", "Protocol"},
    {"lvBookMark[3]", "地址", "Address"},
    {"lvBookMark[4]", "网址检测", "Check"},
    {"chkAllsite", "全选", "Select all"},
    {"VelquorButton2", "打开书签文件", "Open bookmarks"},
    {"VelquorButton3", "保存书签文件", "Save bookmarks"},
    {"VelquorButton4", "删除书签记录", "Delete bookmarks"},
    {"btnCheckIEsite", "网址有效性检测", "Check sites"},
    {"btnStopCheck", "停止检测", "Stop check"},
    {"VelquorButton1", "导出到IE收藏夹", "Export to favourites"},
    {"btnExportHtml", "导出为书签网页", "Export bookmarks page"},
};

constexpr PageText kPropTexts[] = {
    {"frmURLprop", "书签属性", "Properity"}, {"lblURLName", "标题", "Title"},    {"lblURLAddr", "地址", "URL"},
    {"lblURLKind", "类型", "Type"},          {"lblURLhead", "协议", "Protocol"},
};

QString q(const std::string& s) { return QString::fromStdString(s); }
// Every text read back from the list or tree loses its surrounding spaces through this.
std::string s(const QString& t) { return core::Trim(t.toStdString()); }

QPushButton* button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  return b;
}

// Any state not listed here, Cancelled included, is shown as an access error.
QString hintFor(core::SiteState state, const QString& host) {
  switch (state) {
    case core::SiteState::Reachable:
      return "网站有效:" + host;
    case core::SiteState::ConnectFailed:
      return "网址不存在:" + host;
    case core::SiteState::Failed:
      return "访问失败:" + host;
    case core::SiteState::InvalidHost:
      return "网站无效:" + host;
    default:
      return "访问错误:" + host;
  }
}

}  // namespace

// Shared by the page and one worker thread. The page sets cancel, and the worker reads it and
// passes it to CheckSite. The worker sets done when its loop ends, so the page can join the thread
// without waiting.
struct TFavouritesPage::CheckRun {
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
};

TfrmURLprop::TfrmURLprop(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("frmURLprop");
  // The dialog lives on the stack in editSelectedRow, and its fields are read after exec returns.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* form = new QFormLayout(this);
  auto field = [&](QLineEdit*& edit, const char* name, const char* labelName) {
    edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMinimumWidth(280);
    auto* l = new QLabel(this);
    l->setObjectName(labelName);
    form->addRow(l, edit);
  };
  field(edtURLName, "edtURLName", "lblURLName");
  field(edtURLAddr, "edtURLAddr", "lblURLAddr");
  field(edtURLKind, "edtURLKind", "lblURLKind");
  field(edtURLhead, "edtURLhead", "lblURLhead");
  ApplyPageTexts(this, kPropTexts);
}

TFavouritesPage::TFavouritesPage(QWidget* page, FavNotify notify, QObject* parent)
    : QObject(parent), notify_(std::move(notify)), page_(page) {
  auto* col = new QVBoxLayout(page);
  auto* split = new QSplitter(page);
  tvBookMark = new QTreeWidget(split);
  tvBookMark->setObjectName("tvBookMark");
  tvBookMark->setHeaderHidden(true);
  lvBookMark = new QTreeWidget(split);
  lvBookMark->setObjectName("lvBookMark");
  lvBookMark->setColumnCount(5);
  // Five empty header labels give the columns, and ApplyPageTexts sets their words afterwards.
  lvBookMark->setHeaderLabels({QString(), QString(), QString(), QString(), QString()});
  lvBookMark->setRootIsDecorated(false);
  lvBookMark->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows are changed only through the properties dialog opened by a double click.
  lvBookMark->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvBookMark->setColumnWidth(0, 80);
  lvBookMark->setColumnWidth(1, 120);
  lvBookMark->setColumnWidth(2, 56);
  lvBookMark->setColumnWidth(3, 160);
  split->setStretchFactor(1, 3);
  split->setSizes({130, 490});
  col->addWidget(split, 1);
  Label164 = new QLabel(page);
  Label164->setObjectName("Label164");
  col->addWidget(Label164);
  auto* row1 = new QHBoxLayout;
  chkAllsite = new QCheckBox(page);
  chkAllsite->setObjectName("chkAllsite");
  row1->addWidget(chkAllsite);
  VelquorButton2 = button(page, "VelquorButton2");
  VelquorButton3 = button(page, "VelquorButton3");
  VelquorButton4 = button(page, "VelquorButton4");
  for (QPushButton* b : {VelquorButton2, VelquorButton3, VelquorButton4}) row1->addWidget(b);
  row1->addStretch();
  col->addLayout(row1);
  auto* row2 = new QHBoxLayout;
  btnCheckIEsite = button(page, "btnCheckIEsite");
  btnCheckIEsite->setToolTip(PageTextOf("该功能帮助你检测网址地址是否有效.", "Checks whether each address answers."));
  btnStopCheck = button(page, "btnStopCheck");
  // Enabled only while a check runs, by btnCheckIEsiteClick, and disabled again by endCheck.
  btnStopCheck->setEnabled(false);
  VelquorButton1 = button(page, "VelquorButton1");
  btnExportHtml = button(page, "btnExportHtml");
  for (QPushButton* b : {btnCheckIEsite, btnStopCheck, VelquorButton1, btnExportHtml}) row2->addWidget(b);
  row2->addStretch();
  col->addLayout(row2);
  ApplyPageTexts(page, kTexts);

  connect(VelquorButton1, &QPushButton::clicked, this, &TFavouritesPage::VelquorButton1Click);
  connect(VelquorButton2, &QPushButton::clicked, this, &TFavouritesPage::VelquorButton2Click);
  connect(VelquorButton3, &QPushButton::clicked, this, &TFavouritesPage::VelquorButton3Click);
  connect(VelquorButton4, &QPushButton::clicked, this, &TFavouritesPage::VelquorButton4Click);
  connect(btnCheckIEsite, &QPushButton::clicked, this, &TFavouritesPage::btnCheckIEsiteClick);
  connect(btnStopCheck, &QPushButton::clicked, this, &TFavouritesPage::btnStopCheckClick);
  connect(btnExportHtml, &QPushButton::clicked, this, &TFavouritesPage::btnExportHtmlClick);
  // Selecting a row ticks it, deselecting unticks it.
  connect(lvBookMark->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& on, const QItemSelection& off) {
            // The index lists hold one entry per column, so only column 0 is used, once per row.
            for (const QModelIndex& i : off.indexes())
              if (i.column() == 0) lvBookMark->topLevelItem(i.row())->setCheckState(0, Qt::Unchecked);
            for (const QModelIndex& i : on.indexes())
              if (i.column() == 0) lvBookMark->topLevelItem(i.row())->setCheckState(0, Qt::Checked);
          });
  // Selecting all rows lets the selection handler above tick each one.
  connect(chkAllsite, &QCheckBox::clicked, this, [this](bool all) {
    if (all)
      lvBookMark->selectAll();
    else
      lvBookMark->clearSelection();
  });
  connect(lvBookMark, &QTreeWidget::itemDoubleClicked, this, [this] { editSelectedRow(); });
}

// Every started thread, the running one included, is in workers_. Each one is cancelled and joined
// here, so none outlives the page; joining waits for its current CheckSite to return.
TFavouritesPage::~TFavouritesPage() {
  if (check_) check_->cancel = true;
  for (auto& w : workers_) {
    w.first->cancel = true;
    w.second.join();
  }
}

void TFavouritesPage::addCategory(const QString& name) {
  QTreeWidgetItem* root = tvBookMark->topLevelItem(0);
  // Duplicates are found by exact, case-sensitive text.
  if (root == nullptr) return;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == name) return;
  new QTreeWidgetItem(root, {name});
}

void TFavouritesPage::addRow(const core::TBookmark& b) {
  auto* item = new QTreeWidgetItem(
      lvBookMark, {q(core::Trim(b.category)), q(core::Trim(b.title)), q(b.protocol), q(b.address), kNotChecked});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
  item->setData(0, kRowIdRole, QVariant::fromValue(nextRowId_++));
}

std::vector<core::TBookmark> TFavouritesPage::rows() const {
  std::vector<core::TBookmark> out;
  for (int i = 0; i < lvBookMark->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvBookMark->topLevelItem(i);
    out.push_back({s(it->text(2)), s(it->text(3)), s(it->text(0)), s(it->text(1))});
  }
  return out;
}

void TFavouritesPage::hint(const QString& text) {
  Label164->setText(text);
  emit checkHint(text);
}

void TFavouritesPage::VelquorButton2Click() {
  lvBookMark->clear();
  tvBookMark->clear();
  new QTreeWidgetItem(tvBookMark, {kTreeRoot});
  const core::TBookmarkList file = core::ReadBookmarkFile();
  // Every record's category goes into the tree, but only records with a page get a row. A
  // category-only record therefore shows only in the tree.
  for (const core::TBookmark& b : file.rows) {
    if (core::BookmarkHasPage(b)) addRow(b);
    addCategory(q(core::Trim(b.category)));
  }
  tvBookMark->expandAll();
  VelquorButton3->setEnabled(true);
  // A damaged file still shows what could be read, then warns.
  if (file.damaged())
    notify_(q(std::string(core::kBookmarkFile)) + ": " + q(core::BookmarkDamageText(file)),
            PageTextOf("注意", "Notice"));
}

void TFavouritesPage::VelquorButton3Click() {
  // Nothing is written from an empty list; the save button is only disabled.
  if (lvBookMark->topLevelItemCount() == 0) {
    VelquorButton3->setEnabled(false);
    return;
  }
  std::vector<core::TBookmark> out = rows();
  // Categories shown in the tree without a bookmark keep their own record,
  // so saving never drops a category the file held.
  if (QTreeWidgetItem* root = tvBookMark->topLevelItem(0)) {
    for (int i = 0; i < root->childCount(); ++i) {
      const std::string name = s(root->child(i)->text(0));
      if (name.empty()) continue;
      const bool used = std::any_of(out.begin(), out.end(),
                                    [&](const core::TBookmark& b) { return core::SameTextNoCase(b.category, name); });
      if (!used) out.push_back({"", "", name, "-"});
    }
  }
  if (!core::WriteBookmarkFiles(out)) {
    notify_(PageTextOf("书签文件不能保存！", "The bookmark file could not be saved."), PageTextOf("错误！", "Error"));
    return;
  }
  // After a successful save the list is emptied while the tree keeps its categories.
  lvBookMark->clear();
}

void TFavouritesPage::VelquorButton4Click() {
  // Rows are ticked or failed the check are removed. Going backwards keeps the indexes of the rows
  // still to visit valid.
  for (int i = lvBookMark->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* it = lvBookMark->topLevelItem(i);
    if (it->checkState(0) == Qt::Checked || it->text(kCheckColumn) == kCheckBad) delete lvBookMark->takeTopLevelItem(i);
  }
}

void TFavouritesPage::editSelectedRow() {
  if (lvBookMark->topLevelItemCount() == 0) return;
  QTreeWidgetItem* row = lvBookMark->currentItem();
  // The current item is used only while selected; otherwise the first selected row is used. With
  // none, the dialog opens empty and nothing is written.
  if (row == nullptr || !row->isSelected()) {
    const auto selected = lvBookMark->selectedItems();
    row = selected.isEmpty() ? nullptr : selected.first();
  }
  TfrmURLprop dlg(lvBookMark->window());
  // The dialog is placed near the list's top-left corner by adding the window's position to the
  // list's offset inside it.
  const QPoint at = lvBookMark->mapTo(lvBookMark->window(), QPoint(0, 0)) + lvBookMark->window()->pos();
  dlg.move(at);
  if (row != nullptr) {
    dlg.edtURLName->setText(row->text(1));
    dlg.edtURLAddr->setText(row->text(3));
    dlg.edtURLKind->setText(row->text(0));
    dlg.edtURLhead->setText(row->text(2));
  }
  dlg.exec();
  if (row == nullptr) return;
  // Each trimmed field goes back to the column it was read from.
  row->setText(1, dlg.edtURLName->text().trimmed());
  row->setText(3, dlg.edtURLAddr->text().trimmed());
  row->setText(0, dlg.edtURLKind->text().trimmed());
  row->setText(2, dlg.edtURLhead->text().trimmed());
}

void TFavouritesPage::btnCheckIEsiteClick() {
  // Only one check runs at a time. A stopped check has already cleared check_, so a new one can
  // start while its thread is still ending.
  if (check_) return;
  // Threads of cancelled checks that have ended meanwhile.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (!it->first->done) {
      ++it;
      continue;
    }
    it->second.join();
    it = workers_.erase(it);
  }
  // Row ids and addresses are copied here in the GUI thread, so the worker never touches a widget.
  std::vector<std::pair<quint64, std::string>> jobs;
  for (int i = 0; i < lvBookMark->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvBookMark->topLevelItem(i);
    jobs.emplace_back(it->data(0, kRowIdRole).toULongLong(), s(it->text(3)));
  }
  auto run = std::make_shared<CheckRun>();
  check_ = run;
  btnCheckIEsite->setEnabled(false);
  btnStopCheck->setEnabled(true);
  std::thread worker([this, run, jobs = std::move(jobs)] {
    for (const auto& [id, address] : jobs) {
      // Cancellation is tested before each site and after its answer; a site answered after Stop
      // posts nothing.
      if (run->cancel) break;
      const core::SiteTarget target = core::ParseSiteAddress(address);
      const core::SiteCheck c = core::CheckSite(target, &run->cancel);
      if (c.state == core::SiteState::Cancelled || run->cancel) break;
      const QString host = q(target.valid ? target.host : address);
      const int state = static_cast<int>(c.state);
      const bool valid = c.valid();
      // Results are queued to the page's thread, where checkResult drops them unless this run is
      // still check_.
      QMetaObject::invokeMethod(
          this, [this, run, id = id, state, valid, host] { checkResult(run, id, state, valid, host); },
          Qt::QueuedConnection);
    }
    // done is set before the end is posted. A stopped run has already been ended by
    // btnStopCheckClick, so the check_ == run test keeps it from ending a newer run.
    run->done = true;
    QMetaObject::invokeMethod(
        this,
        [this, run] {
          if (check_ == run) endCheck();
        },
        Qt::QueuedConnection);
  });
  // Kept until it is joined, either by a later start once done is set or by the destructor.
  workers_.emplace_back(run, std::move(worker));
}

void TFavouritesPage::checkResult(const std::shared_ptr<CheckRun>& run, quint64 rowId, int state, bool valid,
                                  const QString& host) {
  if (check_ != run) return;  // a cancelled check answers no more
  hint(hintFor(static_cast<core::SiteState>(state), host));
  // A row deleted meanwhile is not found, and only the hint changes.
  for (int i = 0; i < lvBookMark->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = lvBookMark->topLevelItem(i);
    if (it->data(0, kRowIdRole).toULongLong() == rowId) {
      it->setText(kCheckColumn, valid ? kCheckOk : kCheckBad);
      break;
    }
  }
}

void TFavouritesPage::endCheck() {
  check_.reset();
  btnCheckIEsite->setEnabled(true);
  btnStopCheck->setEnabled(false);
  emit checkFinished();
}

void TFavouritesPage::btnStopCheckClick() {
  if (!check_) return;
  // The check ends at once without waiting for the thread, which keeps running until it sees
  // cancel and is joined later.
  check_->cancel = true;
  hint(PageTextOf("网址检测已停止", "Site check stopped"));
  endCheck();
}

void TFavouritesPage::ExportFavourites(const std::string& targetDir) {
  if (!platform::fileExists(core::kBookmarkFile)) {
    notify_(PageTextOf("没有找到地址簿，不能导出！", "No bookmark file was found; nothing to export."),
            PageTextOf("导出失败", "Export failed"));
    return;
  }
  const core::TBookmarkList file = core::ReadBookmarkFile();
  // An unreadable file returns without any notice.
  if (!file.readable) return;
  const core::FavouriteExport result = core::ExportFavouriteFiles(file.rows, targetDir);
  // Each address that could not be written gets its own notice before the closing notice.
  for (const std::string& address : result.failed)
    notify_(PageTextOf("收藏夹记录不能识别", "Cannot write the favourite ") + q(address),
            PageTextOf("错误！", "Error"));
  notify_(PageTextOf("地址簿所有文件均已导出到IE浏览器收藏夹中！", "Every bookmark was exported to the favourites."),
          PageTextOf("导出成功", "Export done"));
}

void TFavouritesPage::VelquorButton1Click() { ExportFavourites(core::FavouritesDir()); }

bool TFavouritesPage::ExportBookmarksHtml(const QString& path) {
  const core::TBookmarkList file = core::ReadBookmarkFile();
  if (!file.readable) {
    notify_(PageTextOf("没有找到地址簿，不能导出！", "No bookmark file was found; nothing to export."),
            PageTextOf("导出失败", "Export failed"));
    return false;
  }
  if (!core::WriteBookmarksHtml(file.rows, path.toStdString())) {
    notify_(PageTextOf("书签网页不能写入：", "Cannot write the bookmarks page: ") + path,
            PageTextOf("导出失败", "Export failed"));
    return false;
  }
  notify_(PageTextOf("书签网页已导出：", "Bookmarks page written: ") + path, PageTextOf("导出成功", "Export done"));
  return true;
}

void TFavouritesPage::btnExportHtmlClick() {
  // Starts in the home folder with bookmarks.html suggested; a cancelled dialog gives an empty
  // path and nothing is written.
  const QString path = kit::SaveFileDialog(QDir::homePath(), "HTML (*.html)|*.html", kHtmlFileName, page_);
  if (!path.isEmpty()) ExportBookmarksHtml(path);
}

}  // namespace tarrivo::config
