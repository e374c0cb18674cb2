// The IP address list page: address ranges and where they are, the list
// file the monitor reads, and its ".dat" imports and exports.
#include "config/system/iplistpage.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "core/text/pub.h"
#include "kit/maskedit.h"
#include "kit/opendialog.h"
#include "kit/savedialog.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

using namespace widgets;

// The folder both the import and export dialogs open in.
QString settingDir() { return q(platform::resolvePath("setting")); }

}  // namespace

TIPListPage::TIPListPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("ipListPage");
  auto* col = new QVBoxLayout(this);
  // Four columns: start address, end address, area and place. ipRows reads them back in this
  // order.
  lvIP = new QTreeWidget(this);
  lvIP->setObjectName("lvIP");
  lvIP->setColumnCount(4);
  lvIP->setHeaderLabels({QString(), QString(), QString(), QString()});
  lvIP->setRootIsDecorated(false);
  lvIP->header()->setStretchLastSection(true);
  lvIP->setColumnWidth(0, 130);
  lvIP->setColumnWidth(1, 130);
  lvIP->setColumnWidth(2, 110);
  col->addWidget(lvIP, 1);
  auto* fields = new QGridLayout;
  // Both address fields use the IP address mask; IPAddClick normalises their text before a row is
  // added.
  meIPstart = new kit::TMaskEdit(kit::kMaskIPAddress, this);
  meIPstart->setObjectName("meIPstart");
  meIPstop = new kit::TMaskEdit(kit::kMaskIPAddress, this);
  meIPstop->setObjectName("meIPstop");
  edtArea = new QLineEdit(this);
  edtArea->setObjectName("edtArea");
  edtPlace = new QLineEdit(this);
  edtPlace->setObjectName("edtPlace");
  fields->addWidget(label(this, "lblIPstart"), 0, 0);
  fields->addWidget(meIPstart, 0, 1);
  fields->addWidget(label(this, "lblIPstop"), 0, 2);
  fields->addWidget(meIPstop, 0, 3);
  fields->addWidget(label(this, "lblArea"), 1, 0);
  fields->addWidget(edtArea, 1, 1);
  fields->addWidget(label(this, "lblPlace"), 1, 2);
  fields->addWidget(edtPlace, 1, 3);
  col->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  // Each button's object name paired with its slot. The buttons get no text here, only names.
  const std::pair<const char*, void (TIPListPage::*)()> actions[] = {
      {"btnIPAdd", &TIPListPage::IPAddClick},
      {"btnIPRemove", &TIPListPage::IPRemoveClick},
      {"btnIPDelete", &TIPListPage::IPDeleteCheckedClick},
      {"btnIPImport", &TIPListPage::IPImportClick},
      {"btnIPExport", &TIPListPage::IPExportClick},
  };
  for (const auto& [name, slot] : actions) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
  }
  col->addLayout(buttons);
}

// Addresses are normalised and area and place trimmed, so a row reads the same whether it came
// from the file, an import or typing. Every row is checkable and starts unchecked, for
// IPDeleteCheckedClick.
void TIPListPage::addIPRow(const core::TIpRange& row) {
  auto* item =
      new QTreeWidgetItem(lvIP, {q(core::NormalizeNumberText(row.start)), q(core::NormalizeNumberText(row.stop)),
                                 q(core::Trim(row.area)), q(core::Trim(row.place))});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
}

// The tree is cleared first so a reload does not duplicate rows. Any error other than None or
// Unreadable marks the list damaged; an Unreadable file is not damaged, so the next save writes
// over it. The edited flag restarts at false.
void TIPListPage::LoadIPList() {
  lvIP->clear();
  const core::TIpFile file = core::ReadIpUserList();
  ipListDamaged_ = file.error != core::IpFileError::None && file.error != core::IpFileError::Unreadable;
  ipListEdited_ = false;
  for (const auto& r : file.rows) addIPRow(r);
}

// Column texts are taken as shown; addIPRow has already normalised them.
std::vector<core::TIpRange> TIPListPage::ipRows() const {
  std::vector<core::TIpRange> rows;
  rows.reserve(static_cast<std::size_t>(lvIP->topLevelItemCount()));
  for (int i = 0; i < lvIP->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvIP->topLevelItem(i);
    rows.push_back({s(it->text(0)), s(it->text(1)), s(it->text(2)), s(it->text(3))});
  }
  return rows;
}

bool TIPListPage::SaveIPList() {
  // A damaged list that the user has not touched is not written, so the damaged file stays as it
  // is, and this still counts as success.
  if (ipListDamaged_ && !ipListEdited_) return true;
  if (core::SaveIpUserList(ipRows())) return true;
  // On a failed write the notice is shown and the caller gets false.
  host_.notice(host_.Tip(66), host_.Word(toolboxwords::InfoCaption));
  return false;
}

// A row is added even when every field is empty. The fields are cleared afterwards for the next
// entry.
void TIPListPage::IPAddClick() {
  ipListEdited_ = true;
  addIPRow({core::NormalizeNumberText(s(meIPstart->Text())), core::NormalizeNumberText(s(meIPstop->Text())),
            core::Trim(s(edtArea->text())), core::Trim(s(edtPlace->text()))});
  meIPstart->setText({});
  meIPstop->setText({});
  edtArea->clear();
  edtPlace->clear();
}

// An empty list does nothing and leaves the edited flag alone. Otherwise the current row is
// removed, or the first row when none is current. Its values go back into the fields so it can be
// corrected and added again.
void TIPListPage::IPRemoveClick() {
  if (lvIP->topLevelItemCount() == 0) return;
  ipListEdited_ = true;
  QTreeWidgetItem* it = lvIP->currentItem();
  if (it == nullptr) it = lvIP->topLevelItem(0);
  meIPstart->setText(it->text(0));
  meIPstop->setText(it->text(1));
  edtArea->setText(it->text(2));
  edtPlace->setText(it->text(3));
  // Deleting a QTreeWidgetItem also removes it from its tree.
  delete it;
}

// Walks from the end so that taking an item does not shift the indexes still to visit. The list
// counts as edited even when no row is checked.
void TIPListPage::IPDeleteCheckedClick() {
  ipListEdited_ = true;
  for (int i = lvIP->topLevelItemCount() - 1; i >= 0; --i)
    if (lvIP->topLevelItem(i)->checkState(0) == Qt::Checked) delete lvIP->takeTopLevelItem(i);
}

bool TIPListPage::ImportIPFile(const QString& path) {
  const core::TIpFile file = core::ReadIpListFile(s(path));
  if (!file.ok()) {
    host_.notice(host_.Tip(66) + "\n" + QFileInfo(path).fileName() + ": " + q(core::IpFileErrorText(file)),
                 host_.Word(toolboxwords::NoteCaption));
    return false;
  }
  // MergeIpRanges works on a copy of the shown rows. Only rows it leaves after the first `before`
  // entries are added to the tree: with 5 rows shown and 8 after the merge, rows 5 to 7 are added.
  std::vector<core::TIpRange> rows = ipRows();
  const std::size_t before = rows.size();
  core::MergeIpRanges(rows, file.rows);
  for (std::size_t i = before; i < rows.size(); ++i) addIPRow(rows[i]);
  // An import counts as an edit, so a save replaces even a damaged file.
  ipListEdited_ = true;
  host_.notice(host_.Tip(67), host_.Word(toolboxwords::NoteCaption));
  return true;
}

// Writes the rows as shown. A failed write gives the notice and false.
bool TIPListPage::ExportIPFile(const QString& path) {
  if (!core::WriteIpListFile(s(path), ipRows())) {
    host_.notice(host_.Tip(66), host_.Word(toolboxwords::NoteCaption));
    return false;
  }
  host_.notice(host_.Tip(69), host_.Word(toolboxwords::NoteCaption));
  return true;
}

void TIPListPage::IPImportClick() {
  // An empty path means the dialog was cancelled.
  const QString path = kit::OpenFileDialog(settingDir(), host_.Tip(68) + "(*.dat)|*.dat", host_.hostWindow());
  if (!path.isEmpty()) ImportIPFile(path);
}

void TIPListPage::IPExportClick() {
  // "IpSeek.dat" is the name the save dialog proposes.
  const QString path =
      kit::SaveFileDialog(settingDir(), host_.Tip(68) + "(*.dat)|*.dat", "IpSeek.dat", host_.hostWindow());
  if (!path.isEmpty()) ExportIPFile(path);
}

}  // namespace tarrivo::config
