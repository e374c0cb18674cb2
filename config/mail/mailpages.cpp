// The mail pages: mailboxes, options and filter lists.
#include "config/mail/mailpages.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "kit/notebook.h"
#include "kit/opendialog.h"
#include "kit/savedialog.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

using namespace widgets;
namespace settings = core::settings;
namespace mc = core::settings::mailcheck;

// The controls of the filter lists in MailFilter order: list, entry field,
// tab page.
struct FilterControls {
  const char* list;
  const char* field;
  const char* page;
};
// Indexed by MailFilter value, so its order must follow that enum; each entry gives the object
// names of the list, the entry field and the tab page.
constexpr FilterControls kFilters[core::kMailFilterCount] = {
    {"lvRmail", "edtRmail", "addr"},    {"lvRlen", "edtRLen", "length"},          {"lvRmid", "edtRMID", "msgid"},
    {"lvRtitle", "edtRtitle", "title"}, {"lvRdeliver", "edtRdeliver", "deliver"},
};
// The tabs of FlatTabControl8 in their order.
constexpr core::MailFilter kTabOrder[] = {core::kFilterTitle, core::kFilterAddr, core::kFilterLength,
                                          core::kFilterMsgID, core::kFilterDeliver};
// The order the add button takes the fields in.
constexpr core::MailFilter kAddOrder[] = {core::kFilterAddr, core::kFilterLength, core::kFilterMsgID,
                                          core::kFilterTitle, core::kFilterDeliver};
// A file section's list, in the order an import takes the sections.
constexpr std::pair<core::RubList, core::MailFilter> kImportOrder[] = {
    {core::kRubTitle, core::kFilterTitle},   {core::kRubDeliver, core::kFilterDeliver},
    {core::kRubLength, core::kFilterLength}, {core::kRubMid, core::kFilterMsgID},
    {core::kRubMail, core::kFilterAddr},
};

// The member of the mail settings that a switch of the page edits.
bool core::TMailSettings::*switchOf(const settings::BooleanSetting& value) {
  // Matches by the setting's address, not its value. Anything unmatched, autocheck included, maps
  // to autoCheck, so a new switch on the page needs its own case here or it would edit autoCheck.
  if (&value == &mc::CheckSummary) return &core::TMailSettings::summary;
  if (&value == &mc::DeleteRubbish) return &core::TMailSettings::deleteRubbish;
  if (&value == &mc::checkDeliver) return &core::TMailSettings::checkDeliver;
  if (&value == &mc::checkNoMsg) return &core::TMailSettings::checkNoMessage;
  if (&value == &mc::ClearMoreRub) return &core::TMailSettings::clearSurplus;
  return &core::TMailSettings::autoCheck;
}

}  // namespace

// --- Mailboxes.

TMailboxesPage::TMailboxesPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("mailboxesPage");
  auto* col = new QVBoxLayout(this);
  // Columns are server, user, and a password column left blank.
  lvmail = listView(this, "lvmail", 3);
  col->addWidget(lvmail, 1);
  auto* form = new QFormLayout;
  edtMuser = lineEdit(this, "edtMuser");
  edtMkey = lineEdit(this, "edtMkey");
  edtMkey->setEchoMode(QLineEdit::Password);
  edtMpop = lineEdit(this, "edtMpop");
  form->addRow(label(this, "lblMuser"), edtMuser);
  form->addRow(label(this, "lblMkey"), edtMkey);
  form->addRow(label(this, "lblMpop"), edtMpop);
  col->addLayout(form);
  const auto b = buttonRow(this, col, {"SpeedButton12", "SpeedButton45"});
  QPushButton* add = b[0];
  QPushButton* remove = b[1];
  connect(add, &QPushButton::clicked, this, &TMailboxesPage::SpeedButton12Click);
  connect(remove, &QPushButton::clicked, this, &TMailboxesPage::SpeedButton45Click);
}

// Column order is server, user, then the password kept only as UserRole data.
void TMailboxesPage::addMailbox(const core::MailAccountRow& row) {
  // The password column is never drawn: the row keeps the password as data.
  auto* item = new QTreeWidgetItem(lvmail, {q(row.server), q(row.user), QString()});
  item->setData(2, Qt::UserRole, q(row.password));
}

std::vector<core::MailAccountRow> TMailboxesPage::mailboxes() const {
  std::vector<core::MailAccountRow> rows;
  for (int i = 0; i < lvmail->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvmail->topLevelItem(i);
    // The password comes from the row data, not from the blank column text.
    rows.push_back({s(it->text(0)), s(it->text(1)), s(it->data(2, Qt::UserRole).toString())});
  }
  return rows;
}

void TMailboxesPage::setMailboxes(const std::vector<core::MailAccountRow>& rows) {
  lvmail->clear();
  for (const auto& r : rows) addMailbox(r);
}

// --- Options.

TMailOptionsPage::TMailOptionsPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("mailOptionsPage");
  auto* col = new QVBoxLayout(this);
  // Records each checkbox with its setting in creation order; option, setOption, showOptions and
  // takeOptions all walk switches_.
  auto addSwitch = [this](const settings::BooleanSetting& value, const char* name) {
    auto* box = checkBox(this, name);
    switches_.emplace_back(&value, box);
    return box;
  };
  chkSummary = addSwitch(mc::CheckSummary, "chkSummary");
  chkDeleteMail = addSwitch(mc::DeleteRubbish, "chkDeleteMail");
  col->addWidget(chkSummary);
  col->addWidget(chkDeleteMail);
  col->addWidget(addSwitch(mc::checkDeliver, "chkRdeliver"));
  col->addWidget(addSwitch(mc::checkNoMsg, "chkRnoMsg"));
  auto* more = new QHBoxLayout;
  more->addWidget(addSwitch(mc::ClearMoreRub, "chkMmoreRub"));
  // Four places: the backup file's default surplus count is 1000.
  meMoreRub = maskEdit(this, "meMoreRub", kit::kMaskDigits4);
  more->addWidget(meMoreRub);
  more->addWidget(label(this, "lblMoreRub"), 1);
  col->addLayout(more);
  auto* prog = new QHBoxLayout;
  edtMailprog = lineEdit(this, "edtMailprog");
  auto* choose = button(this, "SpeedButton46");
  prog->addWidget(label(this, "lblMailprog"));
  prog->addWidget(edtMailprog, 1);
  prog->addWidget(choose);
  col->addLayout(prog);
  auto* autoRow = new QHBoxLayout;
  autoRow->addWidget(addSwitch(mc::autocheck, "chkMauto"));
  // Two digits for the check interval in minutes.
  meMmin = maskEdit(this, "meMmin", kit::kMaskDigits2);
  autoRow->addWidget(meMmin);
  autoRow->addWidget(label(this, "lblMmin"), 1);
  col->addLayout(autoRow);
  col->addStretch();
  connect(choose, &QPushButton::clicked, this, &TMailOptionsPage::SpeedButton46Click);
}

// --- Filters.

TMailFiltersPage::TMailFiltersPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("mailFiltersPage");
  auto* col = new QVBoxLayout(this);
  auto* strip = named(new kit::TTabStrip(this), "FlatTabControl8");
  // Captions start empty; their count follows kTabOrder.
  strip->setCaptions(QStringList(static_cast<int>(std::size(kTabOrder)), QString()));
  QStringList pageNames;
  for (core::MailFilter f : kTabOrder) pageNames << kFilters[f].page;
  auto* book = named(new kit::TNotebook(pageNames, this), "nbk_mailfilter");
  col->addWidget(strip);
  col->addWidget(book, 1);
  // The strip and notebook are bound by the same page names, so tab n shows page kTabOrder[n].
  strip->bindNotebook(book, pageNames);
  for (core::MailFilter f : kTabOrder) {
    QWidget* p = book->page(kFilters[f].page);
    auto* c = new QVBoxLayout(p);
    // lists_ and fields_ are indexed by MailFilter, not by tab position.
    lists_[f] = listView(p, kFilters[f].list, 1);
    c->addWidget(lists_[f], 1);
    auto* row = new QHBoxLayout;
    row->addWidget(label(p, QString("lbl%1").arg(kFilters[f].field)));
    // Only the length page has an operator selector, a seven-digit masked field and a unit label;
    // the others have a plain line edit.
    if (f == core::kFilterLength) {
      cbxRlenOpr = named(new QComboBox(p), "cbxRlenOpr");
      for (std::string_view op : core::kLengthOperators) cbxRlenOpr->addItem(q(std::string(op)));
      cbxRlenOpr->setCurrentIndex(0);
      row->addWidget(cbxRlenOpr);
      fields_[f] = maskEdit(p, kFilters[f].field, kit::kMaskLength7);
      row->addWidget(fields_[f]);
      row->addWidget(label(p, "lbledtRLenUnit"));
      row->addStretch();
    } else {
      fields_[f] = lineEdit(p, kFilters[f].field);
      row->addWidget(fields_[f], 1);
    }
    c->addLayout(row);
  }
  const auto b = buttonRow(this, col, {"btnFilterAdd", "btnFilterDelete", "SpeedButton48", "SpeedButton49"});
  QPushButton* add = b[0];
  QPushButton* remove = b[1];
  QPushButton* exportButton = b[2];
  QPushButton* importButton = b[3];
  connect(add, &QPushButton::clicked, this, &TMailFiltersPage::FilterAddClick);
  connect(remove, &QPushButton::clicked, this, &TMailFiltersPage::FilterDeleteClick);
  connect(exportButton, &QPushButton::clicked, this, &TMailFiltersPage::SpeedButton48Click);
  connect(importButton, &QPushButton::clicked, this, &TMailFiltersPage::SpeedButton49Click);
  // Opens on the first tab, the title list.
  strip->showTab(0);
}

std::vector<std::string> TMailFiltersPage::filterEntries(core::MailFilter list) const {
  std::vector<std::string> out;
  for (int i = 0; i < lists_[list]->topLevelItemCount(); ++i) out.push_back(s(lists_[list]->topLevelItem(i)->text(0)));
  return out;
}

void TMailFiltersPage::setFilterEntries(core::MailFilter list, const std::vector<std::string>& entries) {
  lists_[list]->clear();
  // Each entry is trimmed; the list is cleared first, so an empty vector empties it.
  for (const std::string& e : entries) new QTreeWidgetItem(lists_[list], {q(core::Trim(e))});
}

// Switches give "1" or "0", the two numbers are normalized, and the program path is trimmed. A
// setting this page does not hold gives an empty string.
std::string TMailOptionsPage::option(const settings::Setting& value) const {
  for (const auto& [v, box] : switches_)
    if (v == &value) return box->isChecked() ? "1" : "0";
  if (&value == &mc::checkTime) return core::NormalizeNumberText(s(meMmin->Text()));
  if (&value == &mc::ClearMoreRubNum) return core::NormalizeNumberText(s(meMoreRub->Text()));
  if (&value == &mc::MailProg) return core::Trim(s(edtMailprog->text()));
  return {};
}

// A switch is checked only on exactly "1"; any other text unchecks it.
void TMailOptionsPage::setOption(const settings::Setting& value, const std::string& text) {
  for (const auto& [v, box] : switches_)
    if (v == &value) box->setChecked(text == "1");
  if (&value == &mc::checkTime) meMmin->setText(q(text));
  if (&value == &mc::ClearMoreRubNum) meMoreRub->setText(q(text));
  if (&value == &mc::MailProg) edtMailprog->setText(q(text));
}

// The options in the store's form.

void TMailOptionsPage::showOptions(const core::TMailSettings& m) {
  // switchOf picks the TMailSettings member for each recorded switch.
  for (const auto& [value, box] : switches_) box->setChecked(m.*switchOf(*value));
  meMmin->setText(q(m.checkMinutes));
  meMoreRub->setText(q(m.surplusCount));
  edtMailprog->setText(q(m.mailProgram));
  // The delete switch is enabled only when the summary switch is checked; this is set each time
  // options are shown.
  chkDeleteMail->setEnabled(chkSummary->isChecked());
}

// The reverse of showOptions; the numbers and program go through option(), so they are normalized
// and trimmed.
void TMailOptionsPage::takeOptions(core::TMailSettings& m) const {
  for (const auto& [value, box] : switches_) m.*switchOf(*value) = box->isChecked();
  m.checkMinutes = option(mc::checkTime);
  m.surplusCount = option(mc::ClearMoreRubNum);
  m.mailProgram = option(mc::MailProg);
}

// --- The three pages as one stored record.

TMailPages::TMailPages(TMailboxesPage& mailboxes, TMailOptionsPage& options, TMailFiltersPage& filters, QObject* parent)
    : QObject(parent), mailboxes_(mailboxes), options_(options), filters_(filters) {}

void TMailPages::LoadMailPages() {
  // Without the key the controls show the values the monitor's loader
  // takes then, so that a close without edits changes nothing it uses.
  const core::TMailSettings m = core::LoadMailSettings();
  options_.showOptions(m);
  // Lists absent from the store leave their controls as they are instead of clearing them.
  if (m.mailboxes) mailboxes_.setMailboxes(*m.mailboxes);
  for (std::size_t f = 0; f < core::kMailFilterCount; ++f)
    if (m.filters[f]) filters_.setFilterEntries(static_cast<core::MailFilter>(f), *m.filters[f]);
  // Read back from the controls so an unedited page compares equal to shown_ on save.
  shown_ = settingsFromControls();
}

core::TSaveStatus TMailPages::SaveMailPages() {
  // Only what was edited since the pages were loaded is written.
  const core::TMailSettings m = settingsFromControls();
  core::TSaveStatus status = core::SaveMailSettings(m, &shown_);
  // Only a successful save moves the baseline, so failed parts are written again next time.
  if (status.ok()) shown_ = m;
  return status;
}

// Always fills the mailboxes and every filter list, so the store compares each one against shown_.
core::TMailSettings TMailPages::settingsFromControls() const {
  core::TMailSettings m;
  m.mailboxes = mailboxes_.mailboxes();
  for (std::size_t f = 0; f < core::kMailFilterCount; ++f)
    m.filters[f] = filters_.filterEntries(static_cast<core::MailFilter>(f));
  options_.takeOptions(m);
  return m;
}

// User, password and server are all required after trimming. A row with the same server and user
// is replaced and moves to the end, and the fields are cleared after adding.
void TMailboxesPage::SpeedButton12Click() {
  const std::string user = core::Trim(s(edtMuser->text()));
  const std::string password = core::Trim(s(edtMkey->text()));
  const std::string server = core::Trim(s(edtMpop->text()));
  if (user.empty() || password.empty() || server.empty()) {
    host_.notice(host_.Tip(60), host_.Word(toolboxwords::NoteCaption));
    return;
  }
  for (int i = 0; i < lvmail->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvmail->topLevelItem(i);
    if (it->text(0) == q(server) && it->text(1) == q(user)) {
      delete lvmail->takeTopLevelItem(i);
      break;
    }
  }
  addMailbox({server, user, password});
  edtMuser->clear();
  edtMkey->clear();
  edtMpop->clear();
}

// Takes the selected or first row back into the three fields, password included, and deletes it
// from the list.
void TMailboxesPage::SpeedButton45Click() {
  QTreeWidgetItem* it = selectedOrFirst(lvmail);
  if (it == nullptr) return;
  edtMpop->setText(it->text(0));
  edtMuser->setText(it->text(1));
  edtMkey->setText(it->data(2, Qt::UserRole).toString());
  delete it;
}

void TMailOptionsPage::SpeedButton46Click() {
  // Starts in the home directory with an .exe filter.
  const QString file = kit::ChooseProgramFile(QDir::homePath(), host_.Tip(59) + "(.exe)|*.exe", host_.hostWindow());
  if (!file.isEmpty()) edtMailprog->setText(file);
}

// The shown operator is prefixed to the trimmed digits, so " 1200" becomes the operator's text
// followed by "1200".
QString TMailFiltersPage::lengthEntry(const QString& digits) const {
  return cbxRlenOpr->currentText() + digits.trimmed();
}

// If the entry begins with no known operator, the selector keeps its current choice.
void TMailFiltersPage::setOperatorFrom(const QString& entry) {
  const std::string_view op = core::LengthOperatorOf(s(entry));
  if (!op.empty()) cbxRlenOpr->setCurrentIndex(cbxRlenOpr->findText(q(std::string(op))));
}

// An equal existing entry is removed and the new one appended, so the list has no duplicates and
// the entry moves to the bottom. Existing rows are trimmed before the comparison; the new entry is
// not.
void TMailFiltersPage::addEntry(core::MailFilter list, const QString& entry) {
  QTreeWidget* l = lists_[list];
  for (int i = 0; i < l->topLevelItemCount(); ++i)
    if (l->topLevelItem(i)->text(0).trimmed() == entry) {
      delete l->takeTopLevelItem(i);
      break;
    }
  new QTreeWidgetItem(l, {entry});
}

// One click can add to several lists: each non-empty field in kAddOrder is added and then cleared.
// The length field is read through TMaskEdit::Text.
void TMailFiltersPage::FilterAddClick() {
  for (core::MailFilter f : kAddOrder) {
    const QString text = f == core::kFilterLength ? static_cast<kit::TMaskEdit*>(fields_[f])->Text().trimmed()
                                                  : fields_[f]->text().trimmed();
    if (text.isEmpty()) continue;
    addEntry(f, f == core::kFilterLength ? lengthEntry(text) : text);
    fields_[f]->setText({});
  }
}

// Every list with a selected current row gives that row back to its field and deletes it. For
// length, the operator is restored from the entry and the text after its first two characters goes
// back into the field.
void TMailFiltersPage::FilterDeleteClick() {
  for (core::MailFilter f : kAddOrder) {
    QTreeWidgetItem* it = lists_[f]->currentItem();
    if (it == nullptr || !it->isSelected()) continue;
    QString text = it->text(0);
    if (f == core::kFilterLength) {
      setOperatorFrom(text);
      text = text.mid(2);
    }
    fields_[f]->setText(text);
    delete it;
  }
}

// Created on every call if it is missing, so the export and import dialogs always open on an
// existing folder.
QString TMailFiltersPage::modalDir() const {
  const QString dir = q(platform::resolvePath("modal"));
  QDir().mkpath(dir);
  return dir;
}

bool TMailFiltersPage::ExportFilterFile(const QString& chosen) {
  QString path = chosen;
  // ".rub" is added only when there is no suffix, so "rules" becomes "rules.rub" while "rules.txt"
  // stays as given.
  if (QFileInfo(path).suffix().isEmpty()) path += ".rub";
  core::TRubFilters f;
  f.lists[core::kRubTitle] = filterEntries(core::kFilterTitle);
  f.lists[core::kRubLength] = filterEntries(core::kFilterLength);
  f.lists[core::kRubDeliver] = filterEntries(core::kFilterDeliver);
  f.lists[core::kRubMid] = filterEntries(core::kFilterMsgID);
  f.lists[core::kRubMail] = filterEntries(core::kFilterAddr);
  return core::WriteRubFile(s(path), f);
}

// A failed read returns false before any list changes.
bool TMailFiltersPage::ImportFilterFile(const QString& path) {
  core::TRubFilters f;
  if (!core::ReadRubFile(s(path), &f)) return false;
  // Entries go through addEntry, so they merge with the current lists and replace equal entries;
  // kImportOrder decides which section's entries end up last.
  for (const auto& [section, list] : kImportOrder) {
    for (const std::string& e : f.lists[section]) {
      QString entry = q(core::Trim(e));
      if (list == core::kFilterLength) {
        // An entry without an operator is all digits under the operator shown.
        if (!core::LengthOperatorOf(s(entry)).empty()) {
          setOperatorFrom(entry);
          entry = entry.mid(2);
        }
        // After setOperatorFrom, the shown operator is the entry's own; an entry without one takes
        // the operator already shown.
        entry = lengthEntry(entry);
      }
      addEntry(list, entry);
    }
  }
  return true;
}

void TMailFiltersPage::SpeedButton48Click() {
  // A cancelled dialog gives an empty path and nothing is written; a failed write shows tip 58
  // with the path.
  const QString path = kit::SaveFileDialog(modalDir(), host_.Tip(58) + "(*.rub)|*.rub", QString(), host_.hostWindow());
  if (!path.isEmpty() && !ExportFilterFile(path))
    host_.notice(host_.Tip(58) + ": " + path, host_.Word(toolboxwords::NoteCaption));
}

void TMailFiltersPage::SpeedButton49Click() {
  // Same as the export, but for reading; a failed read leaves the lists unchanged.
  const QString path = kit::OpenFileDialog(modalDir(), host_.Tip(58) + "(*.rub)|*.rub", host_.hostWindow());
  if (!path.isEmpty() && !ImportFilterFile(path))
    host_.notice(host_.Tip(58) + ": " + path, host_.Word(toolboxwords::NoteCaption));
}

}  // namespace tarrivo::config
