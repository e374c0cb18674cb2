#pragma once
// The phone-book entry dialog: name, phone number, line device ("sim" or
// "pppd:<peer>"), user name and password of a dial-up entry. Programs install
// it as the platform's entry dialog (RasCreatePhonebookEntryA /
// RasEditPhonebookEntryA); the password goes to the phone book's owner-only
// password file, never into the phone book itself.

#include <QDialog>
#include <QString>

#include <span>
#include <string>

#include "core/text/language.h"
#include "kit/langtexts.h"

class QComboBox;
class QLineEdit;

namespace tarrivo::kit {

// The dialog's texts: section "Control_EntryDialog" of the current language
// file, with the built-in Chinese texts.
inline constexpr const char* kEntryDialogSection = "Control_EntryDialog";
namespace entrywords {
inline constexpr WordText NewTitle{"0", "新建拨号连接"};
inline constexpr WordText EditTitle{"1", "拨号连接属性"};
inline constexpr WordText Ok{"7", "确定"};
inline constexpr WordText PasswordKept{"9", "（不变）"};
inline constexpr WordText BadName{"10", "连接名称无效。"};
inline constexpr WordText BadDevice{"11", "设备应为 sim 或 pppd:<peer>。"};
inline constexpr WordText NameTaken{"12", "该连接名称已存在。"};
inline constexpr WordText WriteFailed{"13", "无法写入电话簿。"};
}  // namespace entrywords
inline constexpr const WordText* kEntryDialogWords[] = {
    &entrywords::NewTitle, &entrywords::EditTitle, &entrywords::Ok,        &entrywords::PasswordKept,
    &entrywords::BadName,  &entrywords::BadDevice, &entrywords::NameTaken, &entrywords::WriteFailed,
};
// The texts of the dialog's labels and buttons.
std::span<const ControlText> EntryDialogTexts();

class TEntryDialog : public QDialog {
  Q_OBJECT
 public:
  // `entryName` empty: a new entry.
  TEntryDialog(const std::string& phonebook, const std::string& entryName, QWidget* owner = nullptr);

  // Writes the entry; the reason it was refused, or empty when it was stored.
  // An empty password field keeps the stored password.
  QString apply();

  QLineEdit* edtEntryName = nullptr;
  QLineEdit* edtPhoneNumber = nullptr;
  QComboBox* cbxDevice = nullptr;
  QLineEdit* edtUser = nullptr;
  QLineEdit* edtPassword = nullptr;

 public slots:
  // Stores the entry and closes; a refused entry keeps the dialog open.
  void accept() override;

 private:
  QString word(const WordText& w) const;

  core::TLanguage language_;
  std::string phonebook_;
  std::string original_;  // the edited entry's name
};

// Installs the dialog as the platform's create and edit dialog.
void InstallPhonebookEntryDialogs();

}  // namespace tarrivo::kit
