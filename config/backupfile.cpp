// The configuration backup file of the window: "导出配置" writes the
// controls of the system options, the dialing schedule and the mail pages
// into a ".fbk" file, "导入配置" reads one back into those controls (the
// registry is written when the window closes, as after any edit).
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

#include "config/frmsetting.h"
#include "config/mailpages.h"
#include "config/pagewidgets.h"
#include "config/phonepages.h"
#include "config/schedulepages.h"
#include "config/toolboxtexts.h"
#include "core/text/pub.h"
#include "kit/maskedit.h"
#include "kit/opendialog.h"
#include "kit/savedialog.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::config {

namespace {

using namespace widgets;
namespace r = core::settings::root;

std::string yesNo(bool on) { return on ? "1" : "0"; }

// A whole number typed into a field; nothing when it holds none.
std::optional<int> numberIn(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

void setIndex(QComboBox* box, const std::string& text) {
  // An index beyond the list leaves the box without a choice.
  const int i = std::atoi(text.c_str());
  // Text that is not a number reads as 0 through atoi, so "x" picks the first entry, while "-1" or
  // "7" on a five-entry box clears the choice.
  box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1);
}

}  // namespace

// The single values of the system section: how each is read from and put
// into its control.
struct TFrmSetting::BackupBinding {
  // get gives the text the backup stores for the control as it stands now, and set shows such text
  // again. A binding with no set is only written, never imported, and BackupToControls skips it.
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

// A new key-to-binding map is built on each call, and its lambdas hold the control pointers. The
// transparent std::less<> lets BackupToControls find a binding by the FbkValues key as it is.
std::map<std::string, TFrmSetting::BackupBinding, std::less<>> TFrmSetting::systemBindings() {
  std::map<std::string, BackupBinding, std::less<>> b;
  auto box = [](QCheckBox* c) {
    return BackupBinding{[c] { return yesNo(c->isChecked()); }, [c](const std::string& t) { c->setChecked(t == "1"); }};
  };
  auto index = [](QComboBox* c) {
    // A box with no choice (-1) is written as "0", so on import it gets its first entry rather
    // than staying empty.
    return BackupBinding{[c] { return std::to_string(std::max(c->currentIndex(), 0)); },
                         [c](const std::string& t) { setIndex(c, t); }};
  };
  auto number = [](kit::TMaskEdit* e) {
    return BackupBinding{[e] { return core::NormalizeNumberText(s(e->Text())); },
                         [e](const std::string& t) { e->setText(q(t)); }};
  };
  // A field holding no number is written as the given fallback: DispSpeedUserMax showing "abc" is
  // stored as "1".
  auto whole = [](QLineEdit* e, int notANumber) {
    return BackupBinding{[e, notANumber] { return std::to_string(numberIn(e->text()).value_or(notANumber)); },
                         [e](const std::string& t) { e->setText(q(t)); }};
  };
  // The stored flag says whether the button passed first is checked. On import, "1" checks that
  // button and any other text checks the other one.
  auto choice = [](QRadioButton* second, QRadioButton* first) {
    return BackupBinding{[second] { return yesNo(second->isChecked()); },
                         [second, first](const std::string& t) { (t == "1" ? second : first)->setChecked(true); }};
  };
  // Each start-up checkbox is bound under every System key whose setting names it by object name.
  // A checkbox that no FbkValues entry names gets no key and is neither exported nor imported.
  for (QCheckBox* c : startupFlags_)
    for (const core::FbkValue& v : core::FbkValues())
      if (v.setting->control == s(c->objectName()) && v.section == "System") b[std::string(v.key)] = box(c);
  b["DispSpeedMax"] = index(cbxDispLineSpeed);
  b["DispSpeedUserMax"] = whole(edtUserMaxSpeedValue, 1);
  b["DispMsgStat"] = index(cbxDispMsg);
  // An unparsable field is still written as its trimmed text so the get never fails.
  // BackupFromControls then refuses the whole backup for that field.
  b["TempRecTime"] = {[this] {
                        const auto n = numberIn(speTempTime->text());
                        return n ? std::to_string(*n) : s(speTempTime->text().trimmed());
                      },
                      [this](const std::string& t) { speTempTime->setText(q(t)); }};
  b["PhoneStart"] = number(mePStart);
  b["NetStart"] = number(meNstart);
  b["chkPhoneStart"] = box(chkPstart);
  b["chkNetStart"] = box(chkNstart);
  b["cbxPstart"] = index(cbxPstart);
  b["cbxNstart"] = index(cbxNstart);
  b["cbxNetFlag"] = choice(rbNetFlag1, rbNetFlag0);
  b["cbxPhoneFlag"] = choice(rbPhoneFlag1, rbPhoneFlag0);
  b["DefaultISP"] = index(cbxdefa);
  b["DefaultDial"] = {[this] { return s(cbxdefa->currentText()); },
                      [this](const std::string& t) {
                        // A name missing from the list makes findText return -1, which clears the
                        // choice DefaultISP set. An empty name keeps that choice.
                        if (!t.empty()) cbxdefa->setCurrentIndex(cbxdefa->findText(q(t)));
                      }};
  // Gives the account name at the same index as the default box, or an empty string when that
  // index has no name. Export only.
  b["DefaultName"] = {[this] {
                        const int defa = cbxdefa->currentIndex();
                        return defa >= 0 && static_cast<std::size_t>(defa) < accounts_.accountNames.size()
                                   ? accounts_.accountNames[static_cast<std::size_t>(defa)]
                                   : std::string();
                      },
                      nullptr};
  b["cbisp"] = index(cbUser);
  b["LOGdeleted"] = choice(rbLOgYes, rbLOGNO);
  b["savedir"] = {[this] { return core::Trim(s(edtSavedir->text())); },
                  [this](const std::string& t) { edtSavedir->setText(q(t)); }};
  // Always written as "1", whatever the page shows; on import BackupToControls checks rbLangManual
  // instead.
  b["language"] = {[] { return std::string("1"); }, nullptr};
  b["MsgDisplayTime"] = {[this] { return core::NormalizeNumberText(s(edtmsgDisplay->text())); },
                         [this](const std::string& t) { edtmsgDisplay->setText(q(t)); }};
  return b;
}

std::optional<core::TBackup> TFrmSetting::BackupFromControls(QString* error) {
  // Everything as the pages show it (what no page shows, as stored).
  core::TBackup b = core::ReadBackupFromRegistry();
  phonePages_->GiveTelephoneTariffs(b);
  const auto bindings = systemBindings();
  for (const auto& [key, binding] : bindings) b.set("System", key, binding.get());
  // This check runs after the System values were set, but failing drops b, so no part of it is
  // returned. error gets the object name, not the text.
  if (!numberIn(speTempTime->text())) {
    if (error) *error = "speTempTime";
    return std::nullopt;
  }
  std::vector<core::FbkRow> schedule;
  for (const core::ScheduleRow& row : schedulePages_->scheduleRows())
    schedule.push_back({row.dialTime, row.hangupTime, row.weekdays, row.connection});
  // Lists replace the stored ones as a whole: an empty schedule page writes an empty list, not the
  // registry's.
  b.lists[core::kFbkAutoDial] = schedule;
  std::vector<core::FbkRow> mail;
  for (const core::MailAccountRow& m : mailPages_->mailboxes()) mail.push_back({m.server, m.user, m.password});
  b.lists[core::kFbkMailAccount] = mail;
  // Filter i goes to list slot kFbkRMailAddr + i, so kFilterAddr is at +0 and kFilterDeliver at
  // +4. BackupToControls uses the same array, so both orders must stay alike.
  const core::MailFilter filters[] = {core::kFilterAddr, core::kFilterLength, core::kFilterMsgID, core::kFilterTitle,
                                      core::kFilterDeliver};
  for (std::size_t i = 0; i < std::size(filters); ++i) {
    std::vector<core::FbkRow> rows;
    for (const std::string& e : mailPages_->filterEntries(filters[i])) rows.push_back({e});
    b.lists[core::kFbkRMailAddr + i] = rows;
  }
  for (const core::FbkValue& v : core::FbkValues())
    if (v.section == "MailCheck") b.set(v.section, v.key, mailPages_->option(*v.setting));
  return b;
}

// b.values runs in step with FbkValues, so b.values[i] belongs to all[i]. An empty value or an
// absent list leaves its control as it is, while a present but empty list empties the page.
void TFrmSetting::BackupToControls(const core::TBackup& b) {
  const auto bindings = systemBindings();
  const auto& all = core::FbkValues();
  // DefaultISP before DefaultDial, which then chooses by text.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].section != "System" || !b.values[i]) continue;
    const auto it = bindings.find(all[i].key);
    if (it != bindings.end() && it->second.set) it->second.set(*b.values[i]);
  }
  if (auto* manual = findChild<QRadioButton*>("rbLangManual")) manual->setChecked(true);
  // These handlers run after all values are in, so the controls that depend on the speed box and
  // the two start boxes follow the imported state.
  cbxDispLineSpeedChange();
  chkPstartClick();
  chkNstartClick();
  if (const auto& rows = b.lists[core::kFbkAutoDial]) {
    std::vector<core::ScheduleRow> schedule;
    // The four fields are taken in the order BackupFromControls wrote them: dial time, hang-up
    // time, weekdays, connection.
    for (const core::FbkRow& row : *rows) schedule.push_back({row[0], row[1], row[2], row[3]});
    schedulePages_->setScheduleRows(schedule);
  }
  phonePages_->TakeTelephoneTariffs(b);
  if (const auto& rows = b.lists[core::kFbkMailAccount]) {
    std::vector<core::MailAccountRow> mail;
    for (const core::FbkRow& row : *rows) mail.push_back({row[0], row[1], row[2]});
    mailPages_->setMailboxes(mail);
  }
  const core::MailFilter filters[] = {core::kFilterAddr, core::kFilterLength, core::kFilterMsgID, core::kFilterTitle,
                                      core::kFilterDeliver};
  for (std::size_t i = 0; i < std::size(filters); ++i)
    if (const auto& rows = b.lists[core::kFbkRMailAddr + i]) {
      std::vector<std::string> entries;
      for (const core::FbkRow& row : *rows) entries.push_back(row[0]);
      mailPages_->setFilterEntries(filters[i], entries);
    }
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].section == "MailCheck" && b.values[i]) mailPages_->setOption(*all[i].setting, *b.values[i]);
}

bool TFrmSetting::ExportBackupFile(const QString& chosen) {
  QString path = chosen;
  // Only a path without a suffix gets one: "conf" becomes "conf.fbk", while "conf.txt" is kept.
  if (QFileInfo(path).suffix().isEmpty()) path += ".fbk";
  QString error;
  const auto backup = BackupFromControls(&error);
  if (!backup) {
    // speTempTime is the only field that can make BackupFromControls fail, so its text is shown
    // and `error` is not needed.
    notify(Word(toolboxwords::BackupNotANumber).arg(speTempTime->text()), Word(toolboxwords::InfoCaption));
    return false;
  }
  if (!core::SaveBackupFile(s(path), *backup)) {
    notify(Word(toolboxwords::BackupNotWritten).arg(QDir::toNativeSeparators(path)), Word(toolboxwords::InfoCaption));
    return false;
  }
  notify(Word(toolboxwords::BackupWritten).arg(QDir::toNativeSeparators(path)), Word(toolboxwords::InfoCaption));
  return true;
}

bool TFrmSetting::ImportBackupFile(const QString& path) {
  std::string error;
  const auto backup = core::LoadBackupFile(s(path), &error);
  if (!backup) {
    // Where the file is refused, in the window's language; the reader's
    // reason itself is not shown.
    // A value's place ("[section] key") is the file's own text.
    QString where;
    if (error.rfind("line ", 0) == 0)
      where = Word(toolboxwords::BackupLine).arg(std::atoi(error.c_str() + 5));
    else if (error.rfind('[', 0) == 0)
      where = q(error.substr(0, error.find(": ")));
    notify(Word(toolboxwords::BackupRefused).arg(QFileInfo(path).fileName(), where), Word(toolboxwords::InfoCaption));
    return false;
  }
  BackupToControls(*backup);
  notify(Word(toolboxwords::BackupImported).arg(QFileInfo(path).fileName()), Word(toolboxwords::InfoCaption));
  return true;
}

void TFrmSetting::sbtn2Click() {
  // The "setting" folder is made first so that the dialog can open in it. A cancelled dialog gives
  // an empty path and nothing happens.
  const QString dir = q(platform::resolvePath("setting"));
  QDir().mkpath(dir);
  const QString path = kit::SaveFileDialog(dir, Word(toolboxwords::BackupFiles) + "|*.fbk", QString(), this);
  if (!path.isEmpty()) ExportBackupFile(path);
}

void TFrmSetting::sbtn3Click() {
  const QString dir = q(platform::resolvePath("setting"));
  QDir().mkpath(dir);
  const QString path = kit::OpenFileDialog(dir, Word(toolboxwords::BackupFiles) + "|*.fbk", this);
  // Unlike export, the chosen file must also exist before it is read.
  if (!path.isEmpty() && QFileInfo::exists(path)) ImportBackupFile(path);
}

}  // namespace tarrivo::config
