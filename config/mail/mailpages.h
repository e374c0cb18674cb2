#pragma once
// The mail pages of the configuration window (system page "3", tabs
// "邮箱帐号", "邮件操作", "过滤条件"): the mailboxes the mail checker
// polls, its options, and the five filter lists with their ".rub" files.
// A page each; TMailPages loads and saves them together.

#include <QObject>
#include <QString>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "core/accounts/mailstore.h"
#include "core/formats/rubfile.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

// The mailboxes the mail checker polls.
class TMailboxesPage : public QWidget {
  Q_OBJECT
 public:
  TMailboxesPage(TPageHost& host, QWidget* parent);

  std::vector<core::MailAccountRow> mailboxes() const;
  void setMailboxes(const std::vector<core::MailAccountRow>& rows);

  void SpeedButton12Click();  // add
  void SpeedButton45Click();  // take the selected (or first) row back into the fields

 private:
  void addMailbox(const core::MailAccountRow& row);

  TPageHost& host_;
  QTreeWidget* lvmail = nullptr;
  QLineEdit* edtMuser = nullptr;
  QLineEdit* edtMkey = nullptr;
  QLineEdit* edtMpop = nullptr;
};

// The mail checker's options.
class TMailOptionsPage : public QWidget {
  Q_OBJECT
 public:
  TMailOptionsPage(TPageHost& host, QWidget* parent);

  // The nine options by the name of their value (MailCheck), in the file's
  // form ("1"/"0" for switches, number texts normalised, the program trimmed).
  std::string option(const core::settings::Setting& value) const;
  void setOption(const core::settings::Setting& value, const std::string& text);
  // The options of a record on the controls, and the controls' into one.
  void showOptions(const core::TMailSettings& m);
  void takeOptions(core::TMailSettings& m) const;

  void SpeedButton46Click();  // choose the mail program

 private:
  TPageHost& host_;
  std::vector<std::pair<const core::settings::BooleanSetting*, QCheckBox*>> switches_;
  kit::TMaskEdit* meMmin = nullptr;
  kit::TMaskEdit* meMoreRub = nullptr;
  QCheckBox* chkSummary = nullptr;
  QCheckBox* chkDeleteMail = nullptr;
  QLineEdit* edtMailprog = nullptr;
};

// The five filter lists (tabs of their own) and their ".rub" files.
class TMailFiltersPage : public QWidget {
  Q_OBJECT
 public:
  TMailFiltersPage(TPageHost& host, QWidget* parent);

  std::vector<std::string> filterEntries(core::MailFilter list) const;
  void setFilterEntries(core::MailFilter list, const std::vector<std::string>& entries);

  // Buttons shared by the five tabs.
  void FilterAddClick();
  void FilterDeleteClick();
  // Filter files; the dialogs are skipped when a path is given.
  bool ExportFilterFile(const QString& path);
  bool ImportFilterFile(const QString& path);
  void SpeedButton48Click();
  void SpeedButton49Click();

 private:
  // Adds `entry` to a list, replacing the first row with the same text.
  void addEntry(core::MailFilter list, const QString& entry);
  // The length entry of the operator box and the digits.
  QString lengthEntry(const QString& digits) const;
  void setOperatorFrom(const QString& entry);
  QString modalDir() const;

  TPageHost& host_;
  // Lists and entry fields in MailFilter order.
  std::array<QTreeWidget*, core::kMailFilterCount> lists_{};
  std::array<QLineEdit*, core::kMailFilterCount> fields_{};
  QComboBox* cbxRlenOpr = nullptr;
};

// The three pages as one stored record: loaded when the window is created,
// saved first when it closes, writing only what was edited.
class TMailPages : public QObject {
  Q_OBJECT
 public:
  TMailPages(TMailboxesPage& mailboxes, TMailOptionsPage& options, TMailFiltersPage& filters, QObject* parent);

  void LoadMailPages();
  core::TSaveStatus SaveMailPages();

  std::vector<core::MailAccountRow> mailboxes() const { return mailboxes_.mailboxes(); }
  void setMailboxes(const std::vector<core::MailAccountRow>& rows) { mailboxes_.setMailboxes(rows); }
  std::vector<std::string> filterEntries(core::MailFilter list) const { return filters_.filterEntries(list); }
  void setFilterEntries(core::MailFilter list, const std::vector<std::string>& entries) {
    filters_.setFilterEntries(list, entries);
  }
  std::string option(const core::settings::Setting& value) const { return options_.option(value); }
  void setOption(const core::settings::Setting& value, const std::string& text) { options_.setOption(value, text); }
  bool ExportFilterFile(const QString& path) { return filters_.ExportFilterFile(path); }
  bool ImportFilterFile(const QString& path) { return filters_.ImportFilterFile(path); }

 private:
  // What the pages hold, in the store's form.
  core::TMailSettings settingsFromControls() const;

  TMailboxesPage& mailboxes_;
  TMailOptionsPage& options_;
  TMailFiltersPage& filters_;
  // What the pages held after they were loaded or saved: a save writes only
  // what differs from it.
  core::TMailSettings shown_;
};

}  // namespace tarrivo::config
