#pragma once
// The mail pages of the configuration window (system page "3", tabs
// "邮箱帐号", "邮件操作", "过滤条件"): the mailboxes the mail checker
// polls, its options, and the five filter lists with their ".rub" files.
// Loaded when the window is created, saved first when it closes.

#include <QObject>
#include <QString>

#include <array>
#include <string>
#include <vector>

#include "core/mailstore.h"
#include "core/rubfile.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

class TMailPages : public QObject {
  Q_OBJECT
 public:
  explicit TMailPages(TPageHost& frame);

  void LoadMailPages();
  core::TSaveStatus SaveMailPages();

  std::vector<core::MailAccountRow> mailboxes() const;
  void setMailboxes(const std::vector<core::MailAccountRow>& rows);
  std::vector<std::string> filterEntries(core::MailFilter list) const;
  void setFilterEntries(core::MailFilter list, const std::vector<std::string>& entries);
  // The nine options by the name of their value (MailCheck), in the file's
  // form ("1"/"0" for switches, number texts normalised, the program trimmed).
  std::string option(const core::settings::Setting& value) const;
  void setOption(const core::settings::Setting& value, const std::string& text);

  // Mailbox buttons.
  void SpeedButton12Click();  // add
  void SpeedButton45Click();  // take the selected (or first) row back into the fields
  void SpeedButton46Click();  // choose the mail program
  // Filter buttons (shared by the five tabs).
  void FilterAddClick();
  void FilterDeleteClick();
  // Filter files; the dialogs are skipped when a path is given.
  bool ExportFilterFile(const QString& path);
  bool ImportFilterFile(const QString& path);
  void SpeedButton48Click();
  void SpeedButton49Click();

 private:
  void buildAccounts(QWidget* page);
  void buildOptions(QWidget* page);
  void buildFilters(QWidget* page);
  void addMailbox(const core::MailAccountRow& row);
  // Adds `entry` to a list, replacing the first row with the same text.
  void addEntry(core::MailFilter list, const QString& entry);
  // The length entry of the operator box and the digits.
  QString lengthEntry(const QString& digits) const;
  void setOperatorFrom(const QString& entry);
  QString modalDir() const;
  // What the pages hold, in the store's form.
  core::TMailSettings settingsFromControls() const;

  TPageHost& frame_;
  // What the pages held after they were loaded or saved: a save writes only
  // what differs from it.
  core::TMailSettings shown_;
  QTreeWidget* lvmail = nullptr;
  QLineEdit* edtMuser = nullptr;
  QLineEdit* edtMkey = nullptr;
  QLineEdit* edtMpop = nullptr;
  std::vector<std::pair<const core::settings::BooleanSetting*, QCheckBox*>> switches_;
  kit::TMaskEdit* meMmin = nullptr;
  kit::TMaskEdit* meMoreRub = nullptr;
  QCheckBox* chkSummary = nullptr;
  QCheckBox* chkDeleteMail = nullptr;
  QLineEdit* edtMailprog = nullptr;
  // Lists and entry fields in MailFilter order.
  std::array<QTreeWidget*, core::kMailFilterCount> lists_{};
  std::array<QLineEdit*, core::kMailFilterCount> fields_{};
  QComboBox* cbxRlenOpr = nullptr;
};

}  // namespace tarrivo::config
