// The web filter pages: keyword lists, switches and the popup list, kept in
// their files under setting/ for the outside page watcher.
#include "config/helpers/filterpages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/pages/pagecontainers.h"
#include "core/formats/webfilter.h"
#include "kit/notebook.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

// Reuses the page's layout when it already has one, treating it as a QVBoxLayout, and otherwise
// gives the page a new column. The popup page gets its column before memShowPopups is added, so
// that memo lands below the list and button. No wrapping keeps each stored line on one visible
// line.
QPlainTextEdit* memo(QWidget* page, const char* name) {
  auto* col = page->layout() != nullptr ? static_cast<QVBoxLayout*>(page->layout()) : new QVBoxLayout(page);
  auto* m = new QPlainTextEdit(page);
  m->setObjectName(name);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  col->addWidget(m);
  return m;
}

// Joins with '\n' and no trailing newline: {"a","b"} gives "a\nb", and an empty vector gives an
// empty text.
QString joinLines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const auto& l : lines) out << QString::fromStdString(l);
  return out.join('\n');
}

}  // namespace

// Each memo is paired with the TWebFilterRecord member it shows, so load and save walk memos_
// instead of naming each list. The popup tab holds the popup list, a button that moves the
// selected entry into memShowPopups, and that memo as the fourth pair.
TWebFilterPage::TWebFilterPage(QWidget* parent) : QWidget(parent) {
  setObjectName("webFilterPage");
  kit::TNotebook* book =
      addTabbedNotebook(this, "FlatTabControl3", "nbk_filter", {"title", "content", "address", "popup"}, true);
  memos_.push_back({memo(book->page("title"), "memTitles"), &core::TWebFilterRecord::titles});
  memos_.push_back({memo(book->page("content"), "memContents"), &core::TWebFilterRecord::contents});
  memos_.push_back({memo(book->page("address"), "memURLs"), &core::TWebFilterRecord::addresses});
  QWidget* popup = book->page("popup");
  auto* col = new QVBoxLayout(popup);
  lvPopups = new QTreeWidget(popup);
  lvPopups->setObjectName("lvPopups");
  lvPopups->setColumnCount(2);
  lvPopups->setHeaderLabels({QString(), QString()});
  lvPopups->setRootIsDecorated(false);
  lvPopups->setColumnWidth(0, 220);
  col->addWidget(lvPopups, 2);
  auto* row = new QHBoxLayout;
  dxButton47 = new QPushButton(popup);
  dxButton47->setObjectName("dxButton47");
  row->addWidget(dxButton47);
  row->addStretch();
  col->addLayout(row);
  auto* shown = new QLabel(popup);
  shown->setObjectName("lblShowPopups");
  col->addWidget(shown);
  memShowPopups = memo(popup, "memShowPopups");
  memos_.push_back({memShowPopups, &core::TWebFilterRecord::shownPopups});
  connect(dxButton47, &QPushButton::clicked, this, &TWebFilterPage::dxButton47Click);

  chkIEpopup = new QCheckBox(this);
  chkIEpopup->setObjectName("chkIEpopup");
  chkRealTimeIE = new QCheckBox(this);
  chkRealTimeIE->setObjectName("chkRealTimeIE");
  // The two switches are appended to this page's own layout after the notebook.
  layout()->addWidget(chkIEpopup);
  layout()->addWidget(chkRealTimeIE);
}

// Empty text gives no lines rather than one empty line; otherwise it splits on '\n', so "a\n"
// gives {"a",""}.
std::vector<std::string> TWebFilterPage::linesOf(const QPlainTextEdit* edit) const {
  std::vector<std::string> lines;
  const QString text = edit->toPlainText();
  if (text.isEmpty()) return lines;
  for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
  return lines;
}

void TWebFilterPage::LoadWebFilter() {
  // Kept whole so SaveWebFilter can compare against it and reuse its popups when the list was not
  // touched.
  loaded_ = core::LoadWebFilter();
  for (const Memo& m : memos_) {
    m.edit->setPlainText(joinLines(loaded_.*m.list));
    // What the memo gives back for the loaded file, so only edits write.
    loaded_.*m.list = linesOf(m.edit);
  }
  chkIEpopup->setChecked(loaded_.switches.refusePopup);
  chkRealTimeIE->setChecked(loaded_.switches.realWatch);
  // Cleared first so a second load does not duplicate rows.
  lvPopups->clear();
  for (const core::PopupEntry& e : loaded_.popups)
    new QTreeWidgetItem(lvPopups, {QString::fromStdString(e.title), QString::fromStdString(e.address)});
  popupsEdited_ = false;
}

core::TSaveStatus TWebFilterPage::SaveWebFilter() {
  core::TWebFilterRecord r;
  // The lists are always read back from the memos. The popups are read from the tree only after an
  // edit; otherwise the loaded popups pass through unchanged.
  for (const Memo& m : memos_) r.*m.list = linesOf(m.edit);
  r.switches = {chkIEpopup->isChecked(), chkRealTimeIE->isChecked()};
  if (popupsEdited_) {
    for (int i = 0; i < lvPopups->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* it = lvPopups->topLevelItem(i);
      r.popups.push_back({it->text(0).toStdString(), it->text(1).toStdString()});
    }
  } else {
    r.popups = loaded_.popups;
  }
  // The loaded record goes along with the new one so the store can tell what changed.
  const core::TSaveStatus status = core::SaveWebFilter(r, &loaded_);
  // What was written counts as loaded; what was not is tried again.
  if (status.ok()) {
    loaded_ = r;
    popupsEdited_ = false;
  }
  return status;
}

void TWebFilterPage::dxButton47Click() {
  QTreeWidgetItem* it = lvPopups->currentItem();
  // A current item can remain after its selection is cleared, so a row that is not selected is
  // left alone.
  if (it == nullptr || !it->isSelected()) return;
  // Column 1 holds the address; it is added to the shown popups before the row is deleted.
  memShowPopups->appendPlainText(it->text(1));
  delete it;
  popupsEdited_ = true;
}

}  // namespace tarrivo::config
