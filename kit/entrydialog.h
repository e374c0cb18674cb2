#pragma once
// The phone-book entry dialog: name, phone number, line device ("sim" or
// "pppd:<peer>"), user name and password of a dial-up entry. Programs install
// it as the platform's entry dialog (RasCreatePhonebookEntryA /
// RasEditPhonebookEntryA); the password goes to the phone book's owner-only
// password file, never into the phone book itself.

#include <QDialog>
#include <QString>

#include <string>

class QComboBox;
class QLineEdit;

namespace tarrivo::kit {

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
  std::string phonebook_;
  std::string original_;  // the edited entry's name
};

// Installs the dialog as the platform's create and edit dialog.
void InstallPhonebookEntryDialogs();

}  // namespace tarrivo::kit
