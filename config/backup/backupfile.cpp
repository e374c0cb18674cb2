// The configuration backup file over the pages' controls.
//
// The telephone part goes through the telephone tariff pages like every
// other part: export takes what they show, import puts the file's values into
// them, and the window's close writes them.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <map>

#include "config/backup/backupfile.h"
#include "config/helpers/schedulepages.h"
#include "config/mail/mailpages.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "config/system/systempages.h"
#include "config/telephone/phonepages.h"
#include "core/text/pub.h"
#include "kit/maskedit.h"
#include "kit/opendialog.h"
#include "kit/savedialog.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::config {

namespace {

using kit::q;
using kit::s;

// A whole number typed into a field; nothing when it holds none.
std::optional<int> numberIn(const QString& text) {
  // toInt fails on empty, non-digit or out-of-range text; the text is trimmed first, so " 12 "
  // counts as 12.
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

TBackupFile::TBackupFile(TPageHost& host, BackupPages pages, QObject* parent)
    : QObject(parent), host_(host), pages_(pages) {}

// Starts from the stored backup and overlays the pages' current values, so a value no page edits
// is exported as stored. The record-time field must hold a whole number; otherwise nothing is
// built, *error receives the control's name and the result is empty.
std::optional<core::TBackup> TBackupFile::BackupFromControls(QString* error) {
  // Everything as the pages show it (what no page shows, as stored).
  core::TBackup b = core::ReadBackupFromRegistry();
  pages_.telephone.GiveTelephoneTariffs(b);
  const auto bindings = pages_.system.backupBindings();
  for (const auto& [key, binding] : bindings) b.set("System", key, binding.get());
  if (!numberIn(pages_.system.recordTimeText())) {
    if (error) *error = "speTempTime";
    return std::nullopt;
  }
  std::vector<core::FbkRow> schedule;
  for (const core::ScheduleRow& row : pages_.schedule.scheduleRows())
    schedule.push_back({row.dialTime, row.hangupTime, row.weekdays, row.connection});
  b.lists[core::kFbkAutoDial] = schedule;
  std::vector<core::FbkRow> mail;
  for (const core::MailAccountRow& m : pages_.mail.mailboxes()) mail.push_back({m.server, m.user, m.password});
  b.lists[core::kFbkMailAccount] = mail;
  // Filter i goes to list slot kFbkRMailAddr + i, so the order of this array fixes the slot layout
  // and must match the array in BackupToControls.
  const core::MailFilter filters[] = {core::kFilterAddr, core::kFilterLength, core::kFilterMsgID, core::kFilterTitle,
                                      core::kFilterDeliver};
  for (std::size_t i = 0; i < std::size(filters); ++i) {
    std::vector<core::FbkRow> rows;
    for (const std::string& e : pages_.mail.filterEntries(filters[i])) rows.push_back({e});
    b.lists[core::kFbkRMailAddr + i] = rows;
  }
  for (const core::FbkValue& v : core::FbkValues())
    if (v.section == "MailCheck") b.set(v.section, v.key, pages_.mail.option(*v.setting));
  return b;
}

// Only values and lists present in the backup change a page; a missing value or list leaves that
// control or list as it is.
void TBackupFile::BackupToControls(const core::TBackup& b) {
  const auto bindings = pages_.system.backupBindings();
  const auto& all = core::FbkValues();
  // DefaultISP before DefaultDial, which then chooses by text.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].section != "System" || !b.values[i]) continue;
    const auto it = bindings.find(all[i].key);
    // A binding without a setter is skipped, and its value is dropped.
    if (it != bindings.end() && it->second.set) it->second.set(*b.values[i]);
  }
  // Called once, after every System value has been set, rather than once per value.
  pages_.system.valuesTaken();
  if (const auto& rows = b.lists[core::kFbkAutoDial]) {
    std::vector<core::ScheduleRow> schedule;
    // Each autodial row is read as four fields: dial time, hang-up time, weekdays and connection.
    for (const core::FbkRow& row : *rows) schedule.push_back({row[0], row[1], row[2], row[3]});
    pages_.schedule.setScheduleRows(schedule);
  }
  pages_.telephone.TakeTelephoneTariffs(b);
  if (const auto& rows = b.lists[core::kFbkMailAccount]) {
    std::vector<core::MailAccountRow> mail;
    for (const core::FbkRow& row : *rows) mail.push_back({row[0], row[1], row[2]});
    pages_.mail.setMailboxes(mail);
  }
  const core::MailFilter filters[] = {core::kFilterAddr, core::kFilterLength, core::kFilterMsgID, core::kFilterTitle,
                                      core::kFilterDeliver};
  for (std::size_t i = 0; i < std::size(filters); ++i)
    if (const auto& rows = b.lists[core::kFbkRMailAddr + i]) {
      std::vector<std::string> entries;
      for (const core::FbkRow& row : *rows) entries.push_back(row[0]);
      pages_.mail.setFilterEntries(filters[i], entries);
    }
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].section == "MailCheck" && b.values[i]) pages_.mail.setOption(*all[i].setting, *b.values[i]);
}

bool TBackupFile::ExportBackupFile(const QString& chosen) {
  QString path = chosen;
  // Adds ".fbk" only when the name has no suffix: "backup" becomes "backup.fbk", while
  // "backup.txt" stays as it is.
  if (QFileInfo(path).suffix().isEmpty()) path += ".fbk";
  QString error;
  const auto backup = BackupFromControls(&error);
  // A failed build here means the record time is not a number, and the notice quotes the field's
  // text.
  if (!backup) {
    host_.notice(host_.Word(toolboxwords::BackupNotANumber).arg(pages_.system.recordTimeText()),
                 host_.Word(toolboxwords::InfoCaption));
    return false;
  }
  if (!core::SaveBackupFile(s(path), *backup)) {
    host_.notice(host_.Word(toolboxwords::BackupNotWritten).arg(QDir::toNativeSeparators(path)),
                 host_.Word(toolboxwords::InfoCaption));
    return false;
  }
  host_.notice(host_.Word(toolboxwords::BackupWritten).arg(QDir::toNativeSeparators(path)),
               host_.Word(toolboxwords::InfoCaption));
  // Returns true only when the file was written; each of the three outcomes shows its own notice.
  return true;
}

bool TBackupFile::ImportBackupFile(const QString& path) {
  std::string error;
  const auto backup = core::LoadBackupFile(s(path), &error);
  if (!backup) {
    // Where the file is refused, in the window's language; the reader's
    // reason itself is not shown.
    // A value's place ("[section] key") is the file's own text.
    QString where;
    if (error.rfind("line ", 0) == 0)
      where = host_.Word(toolboxwords::BackupLine).arg(std::atoi(error.c_str() + 5));
    else if (error.rfind('[', 0) == 0)
      where = q(error.substr(0, error.find(": ")));
    host_.notice(host_.Word(toolboxwords::BackupRefused).arg(QFileInfo(path).fileName(), where),
                 host_.Word(toolboxwords::InfoCaption));
    return false;
  }
  // The pages change only after the whole file has loaded, so a refused file leaves them
  // untouched.
  BackupToControls(*backup);
  host_.notice(host_.Word(toolboxwords::BackupImported).arg(QFileInfo(path).fileName()),
               host_.Word(toolboxwords::InfoCaption));
  return true;
}

void TBackupFile::ExportChosenFile() {
  const QString dir = q(platform::resolvePath("setting"));
  // The setting folder is created first so the dialog can open in it; an empty path leads to no
  // export.
  QDir().mkpath(dir);
  const QString path =
      kit::SaveFileDialog(dir, host_.Word(toolboxwords::BackupFiles) + "|*.fbk", QString(), host_.hostWindow());
  if (!path.isEmpty()) ExportBackupFile(path);
}

void TBackupFile::ImportChosenFile() {
  const QString dir = q(platform::resolvePath("setting"));
  QDir().mkpath(dir);
  const QString path = kit::OpenFileDialog(dir, host_.Word(toolboxwords::BackupFiles) + "|*.fbk", host_.hostWindow());
  // A chosen path that does not exist is ignored without a notice.
  if (!path.isEmpty() && QFileInfo::exists(path)) ImportBackupFile(path);
}

}  // namespace tarrivo::config
