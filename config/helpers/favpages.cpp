// The web favourites page: the bookmark list, its category tree, the
// properties dialog, the site check and the exports.
#include "config/helpers/favpages.h"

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

#include "config/pages/helperpagetexts.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "core/formats/favexport.h"
#include "core/formats/sitecheck.h"
#include "core/text/pub.h"
#include "kit/qtext.h"
#include "kit/savedialog.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

// Each row's unique id is stored in column 0 under this role. Check results find their row by id,
// so they still land correctly after rows are deleted or moved.
constexpr int kRowIdRole = Qt::UserRole + 1;
const QString kNotChecked = QStringLiteral("-");
const QString kCheckOk = QStringLiteral("OK");
const QString kCheckBad = QStringLiteral("??");
constexpr const char* kHtmlFileName = "bookmarks.html";

using kit::q;
using kit::sTrimmed;

using widgets::button;

// Any state not listed, such as a cancelled check, gives the generic site error hint.
const kit::WordText& hintFor(core::SiteState state) {
  switch (state) {
    case core::SiteState::Reachable:
      return helperwords::SiteReachable;
    case core::SiteState::ConnectFailed:
      return helperwords::SiteMissing;
    case core::SiteState::Failed:
      return helperwords::SiteFailed;
    case core::SiteState::InvalidHost:
      return helperwords::SiteInvalid;
    default:
      return helperwords::SiteError;
  }
}

}  // namespace

// Shared between the page and the worker thread. cancel is atomic because both threads use it, and
// the identity of the object tells the current run from an older one.
struct TFavouritesPage::CheckRun {
  std::atomic<bool> cancel{false};
};

TfrmURLprop::TfrmURLprop(const core::TLanguage& language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("frmURLprop");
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
  kit::ApplyLanguageTexts(this, language, kToolboxTextSection, UrlPropTexts());
}

TFavouritesPage::TFavouritesPage(const core::TLanguage& language, FavNotify notify, QWidget* parent)
    : QWidget(parent), language_(language), notify_(std::move(notify)) {
  setObjectName("favouritesPage");
  auto* col = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  tvBookMark = new QTreeWidget(split);
  tvBookMark->setObjectName("tvBookMark");
  tvBookMark->setHeaderHidden(true);
  lvBookMark = new QTreeWidget(split);
  lvBookMark->setObjectName("lvBookMark");
  // The columns, as addRow fills them, are category, title, protocol, address and check result.
  lvBookMark->setColumnCount(5);
  lvBookMark->setHeaderLabels({QString(), QString(), QString(), QString(), QString()});
  lvBookMark->setRootIsDecorated(false);
  lvBookMark->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows cannot be edited in place; edits go through the properties dialog opened by a double
  // click.
  lvBookMark->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvBookMark->setColumnWidth(0, 80);
  lvBookMark->setColumnWidth(1, 120);
  lvBookMark->setColumnWidth(2, 56);
  lvBookMark->setColumnWidth(3, 160);
  split->setStretchFactor(1, 3);
  split->setSizes({130, 490});
  col->addWidget(split, 1);
  Label164 = new QLabel(this);
  Label164->setObjectName("Label164");
  col->addWidget(Label164);
  auto* row1 = new QHBoxLayout;
  chkAllsite = new QCheckBox(this);
  chkAllsite->setObjectName("chkAllsite");
  row1->addWidget(chkAllsite);
  VelquorButton2 = button(this, "VelquorButton2");
  VelquorButton3 = button(this, "VelquorButton3");
  VelquorButton4 = button(this, "VelquorButton4");
  for (QPushButton* b : {VelquorButton2, VelquorButton3, VelquorButton4}) row1->addWidget(b);
  row1->addStretch();
  col->addLayout(row1);
  auto* row2 = new QHBoxLayout;
  btnCheckIEsite = button(this, "btnCheckIEsite");
  btnStopCheck = button(this, "btnStopCheck");
  // Stop stays disabled until a check is running.
  btnStopCheck->setEnabled(false);
  VelquorButton1 = button(this, "VelquorButton1");
  btnExportHtml = button(this, "btnExportHtml");
  for (QPushButton* b : {btnCheckIEsite, btnStopCheck, VelquorButton1, btnExportHtml}) row2->addWidget(b);
  row2->addStretch();
  col->addLayout(row2);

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
            for (const QModelIndex& i : off.indexes())
              if (i.column() == 0) lvBookMark->topLevelItem(i.row())->setCheckState(0, Qt::Unchecked);
            for (const QModelIndex& i : on.indexes())
              if (i.column() == 0) lvBookMark->topLevelItem(i.row())->setCheckState(0, Qt::Checked);
          });
  // Selecting all ticks every row through the selection handler above.
  connect(chkAllsite, &QCheckBox::clicked, this, [this](bool all) {
    if (all)
      lvBookMark->selectAll();
    else
      lvBookMark->clearSelection();
  });
  connect(lvBookMark, &QTreeWidget::itemDoubleClicked, this, [this] { editSelectedRow(); });
}

// Cancelling the current run lets CheckSite return early, and joining waits for the worker before
// the widgets it posts to are destroyed.
TFavouritesPage::~TFavouritesPage() {
  // Earlier runs were cancelled when they were stopped.
  if (check_) check_->cancel = true;
  workers_.requestStop();
  workers_.join();
}

// Needs the root item that VelquorButton2Click creates, so before that nothing is added. A name
// equal to an existing child, compared with case, is skipped. An empty name is added like any
// other, and VelquorButton3Click skips it when saving.
void TFavouritesPage::addCategory(const QString& name) {
  QTreeWidgetItem* root = tvBookMark->topLevelItem(0);
  if (root == nullptr) return;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == name) return;
  new QTreeWidgetItem(root, {name});
}

// The category and title are trimmed, while the protocol and address are kept as stored. Every new
// row starts unchecked and unticked, with the next id.
void TFavouritesPage::addRow(const core::TBookmark& b) {
  auto* item = new QTreeWidgetItem(
      lvBookMark, {q(core::Trim(b.category)), q(core::Trim(b.title)), q(b.protocol), q(b.address), kNotChecked});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
  item->setData(0, kRowIdRole, QVariant::fromValue(nextRowId_++));
}

// The aggregate takes the columns in the order 2, 3, 0, 1 (protocol, address, category, title),
// the same field order as the category-only record built in VelquorButton3Click.
std::vector<core::TBookmark> TFavouritesPage::rows() const {
  std::vector<core::TBookmark> out;
  for (int i = 0; i < lvBookMark->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvBookMark->topLevelItem(i);
    out.push_back({sTrimmed(it->text(2)), sTrimmed(it->text(3)), sTrimmed(it->text(0)), sTrimmed(it->text(1))});
  }
  return out;
}

QString TFavouritesPage::word(const kit::WordText& w) const {
  return kit::LanguageWord(language_, kToolboxTipSection, w);
}

// What was skipped of a damaged bookmark file.
QString TFavouritesPage::damageText(const core::TBookmarkList& file) const {
  QStringList parts;
  // Gives an empty text when neither count is set. With both set, the two parts are joined as
  // "<records>; <tail>".
  if (file.badRecords != 0) parts << word(helperwords::DamagedRecords).arg(file.badRecords);
  if (file.tailBytes != 0) parts << word(helperwords::TailBytes).arg(file.tailBytes);
  return parts.join("; ");
}

void TFavouritesPage::hint(const QString& text) {
  Label164->setText(text);
  emit checkHint(text);
}

// The tree's root item is created before loading, because addCategory needs it. Only bookmarks
// that have a page become rows, but every bookmark's category goes into the tree.
void TFavouritesPage::VelquorButton2Click() {
  lvBookMark->clear();
  tvBookMark->clear();
  new QTreeWidgetItem(tvBookMark, {word(helperwords::FavouritesRoot)});
  core::TBookmarkList file;
  const core::TFavourites favourites = core::LoadFavourites(&file);
  for (const core::TBookmark& b : favourites.bookmarks) {
    if (core::BookmarkHasPage(b)) addRow(b);
    addCategory(q(core::Trim(b.category)));
  }
  tvBookMark->expandAll();
  VelquorButton3->setEnabled(true);
  // The damage notice comes after the rows are shown, so the readable part of a damaged file is
  // still listed.
  if (file.damaged())
    notify_(q(std::string(core::kBookmarkFile)) + ": " + damageText(file), word(helperwords::NoticeCaption));
}

void TFavouritesPage::VelquorButton3Click() {
  // An empty list writes nothing and disables the button until the next load.
  if (lvBookMark->topLevelItemCount() == 0) {
    VelquorButton3->setEnabled(false);
    return;
  }
  std::vector<core::TBookmark> out = rows();
  // Categories shown in the tree without a bookmark keep their own record,
  // so saving never drops a category the file held.
  if (QTreeWidgetItem* root = tvBookMark->topLevelItem(0)) {
    for (int i = 0; i < root->childCount(); ++i) {
      const std::string name = sTrimmed(root->child(i)->text(0));
      if (name.empty()) continue;
      const bool used = std::any_of(out.begin(), out.end(),
                                    [&](const core::TBookmark& b) { return core::SameTextNoCase(b.category, name); });
      // A category-only record has an empty protocol and address and the title "-".
      if (!used) out.push_back({"", "", name, "-"});
    }
  }
  // The button saves the list whole, as shown: a damaged file is written clean.
  const core::TSaveStatus status = core::SaveFavourites({out});
  if (!status.ok()) {
    notify_(word(helperwords::SaveFailed) + "\n" + q(status.describe()), word(helperwords::ErrorCaption));
    return;
  }
  // The rows are cleared only after a successful save, so a failed save keeps them for another
  // try.
  lvBookMark->clear();
}

void TFavouritesPage::VelquorButton4Click() {
  // Walks backwards so that taking a row does not shift the rows still to be visited.
  for (int i = lvBookMark->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* it = lvBookMark->topLevelItem(i);
    if (it->checkState(0) == Qt::Checked || it->text(kCheckColumn) == kCheckBad) delete lvBookMark->takeTopLevelItem(i);
  }
}

void TFavouritesPage::editSelectedRow() {
  if (lvBookMark->topLevelItemCount() == 0) return;
  QTreeWidgetItem* row = lvBookMark->currentItem();
  // Prefers the current item when it is selected; otherwise the first selected row is used. With
  // no selection the dialog still opens, but nothing is written back.
  if (row == nullptr || !row->isSelected()) {
    const auto selected = lvBookMark->selectedItems();
    row = selected.isEmpty() ? nullptr : selected.first();
  }
  TfrmURLprop dlg(language_, lvBookMark->window());
  // The list's top-left corner, mapped into its window and offset by the window's position, places
  // the dialog over the list.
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
  row->setText(1, dlg.edtURLName->text().trimmed());
  row->setText(3, dlg.edtURLAddr->text().trimmed());
  row->setText(0, dlg.edtURLKind->text().trimmed());
  row->setText(2, dlg.edtURLhead->text().trimmed());
}

void TFavouritesPage::btnCheckIEsiteClick() {
  // Only one check runs at a time.
  if (check_) return;
  // The row ids and trimmed addresses are copied on the UI thread, so the worker never touches the
  // widgets.
  std::vector<std::pair<quint64, std::string>> jobs;
  for (int i = 0; i < lvBookMark->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvBookMark->topLevelItem(i);
    jobs.emplace_back(it->data(0, kRowIdRole).toULongLong(), sTrimmed(it->text(3)));
  }
  auto run = std::make_shared<CheckRun>();
  check_ = run;
  btnCheckIEsite->setEnabled(false);
  btnStopCheck->setEnabled(true);
  // Cancellation is tested before each site and also passed into CheckSite, so a stop can
  // interrupt a site that is being checked.
  workers_.start([this, run, jobs = std::move(jobs)](const kit::StopFlag&) {
    for (const auto& [id, address] : jobs) {
      if (run->cancel) break;
      const core::SiteTarget target = core::ParseSiteAddress(address);
      const core::SiteCheck c = core::CheckSite(target, &run->cancel);
      if (c.state == core::SiteState::Cancelled || run->cancel) break;
      // Shows the parsed host when the address parses; otherwise the raw address.
      const QString host = q(target.valid ? target.host : address);
      const int state = static_cast<int>(c.state);
      const bool valid = c.valid();
      // Queued to the page's thread; rows are updated only there.
      QMetaObject::invokeMethod(
          this, [this, run, id = id, state, valid, host] { checkResult(run, id, state, valid, host); },
          Qt::QueuedConnection);
    }
    // Posted even after a break, so the buttons come back. It ends the run only if that run is
    // still current.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
          if (check_ == run) endCheck();
        },
        Qt::QueuedConnection);
  });
}

// Results from a stopped or finished run are ignored. A row deleted since the check started is
// simply not found.
void TFavouritesPage::checkResult(const std::shared_ptr<CheckRun>& run, quint64 rowId, int state, bool valid,
                                  const QString& host) {
  if (check_ != run) return;  // a cancelled check answers no more
  hint(word(hintFor(static_cast<core::SiteState>(state))).arg(host));
  for (int i = 0; i < lvBookMark->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = lvBookMark->topLevelItem(i);
    if (it->data(0, kRowIdRole).toULongLong() == rowId) {
      it->setText(kCheckColumn, valid ? kCheckOk : kCheckBad);
      break;
    }
  }
}

void TFavouritesPage::endCheck() {
  // Resetting check_ is what allows btnCheckIEsiteClick to start a new run.
  check_.reset();
  btnCheckIEsite->setEnabled(true);
  btnStopCheck->setEnabled(false);
  emit checkFinished();
}

// Ends at once without waiting for the worker; any results the worker posts later fail the check_
// != run tests.
void TFavouritesPage::btnStopCheckClick() {
  if (!check_) return;
  check_->cancel = true;
  hint(word(helperwords::CheckStopped));
  endCheck();
}

// A missing bookmark file gives a notice, while an unreadable one returns silently. Each failed
// address gets its own notice, and the completion notice follows either way.
void TFavouritesPage::ExportFavourites(const std::string& targetDir) {
  if (!platform::fileExists(core::kBookmarkFile)) {
    notify_(word(helperwords::NoBookmarkFile), word(helperwords::ExportFailedCaption));
    return;
  }
  const core::TBookmarkList file = core::ReadBookmarkFile();
  if (!file.readable) return;
  const core::FavouriteExport result = core::ExportFavouriteFiles(file.rows, targetDir);
  for (const std::string& address : result.failed)
    notify_(word(helperwords::FavouriteFailed).arg(q(address)), word(helperwords::ErrorCaption));
  notify_(word(helperwords::FavouritesExported), word(helperwords::ExportDoneCaption));
}

void TFavouritesPage::VelquorButton1Click() { ExportFavourites(core::FavouritesDir()); }

// Returns true only when the HTML file was written. Every outcome is reported through notify_.
bool TFavouritesPage::ExportBookmarksHtml(const QString& path) {
  const core::TBookmarkList file = core::ReadBookmarkFile();
  if (!file.readable) {
    notify_(word(helperwords::NoBookmarkFile), word(helperwords::ExportFailedCaption));
    return false;
  }
  if (!core::WriteBookmarksHtml(file.rows, path.toStdString())) {
    notify_(word(helperwords::HtmlFailed).arg(path), word(helperwords::ExportFailedCaption));
    return false;
  }
  notify_(word(helperwords::HtmlWritten).arg(path), word(helperwords::ExportDoneCaption));
  return true;
}

void TFavouritesPage::btnExportHtmlClick() {
  // The dialog starts in the home directory with the default file name. An empty path means the
  // dialog was cancelled.
  const QString path = kit::SaveFileDialog(QDir::homePath(), "HTML (*.html)|*.html", kHtmlFileName, this);
  if (!path.isEmpty()) ExportBookmarksHtml(path);
}

}  // namespace tarrivo::config
