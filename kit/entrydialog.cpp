/*
 * Implements the dial-up entry dialog on top of the platform's phone-book calls. The constructor
 * builds five fields with labels named after them, applies the language texts by object name and,
 * for an existing entry, fills the fields from the stored properties and dial parameters. accept
 * runs apply, which checks the name and device, then writes the properties and after them the dial
 * parameters under the new name. On a rename, the old entry is deleted only after both writes
 * succeed. A refusal comes back as a text shown in a warning box. InstallPhonebookEntryDialogs
 * gives the platform a create callback and an edit callback that run the dialog modally.
 */
#include "kit/entrydialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "kit/qtext.h"
#include "platform/ras.h"

namespace tarrivo::kit {

namespace {

using kit::TextRole;

constexpr const char* kDeviceSim = "sim";
constexpr const char* kDevicePppd = "pppd:";

// "sim", or "pppd:" and a peer name pppd would accept (no path, no blanks).
bool validDevice(const QString& device) {
  // The check is exact and case-sensitive, so apply trims the text before calling. For example,
  // pppd:provider passes, while pppd:, pppd:.x, pppd:a/b and pppd:my peer all fail.
  if (device == kDeviceSim) return true;
  if (!device.startsWith(kDevicePppd)) return false;
  const QString peer = device.mid(static_cast<int>(qstrlen(kDevicePppd)));
  if (peer.isEmpty() || peer.startsWith('.')) return false;
  for (const QChar c : peer)
    if (!(c.isLetterOrNumber() || c == '-' || c == '_' || c == '.') || c.unicode() > 127) return false;
  return true;
}

// Each row holds the key in the language section, the object name of its control, the role and the
// built-in Chinese text. A name must match an objectName set in the constructor for its text to
// reach that control.
constexpr kit::ControlText kTexts[] = {
    {"2", "lbledtEntryName", TextRole::Caption, "连接名称"}, {"3", "lbledtPhoneNumber", TextRole::Caption, "电话号码"},
    {"4", "lblcbxDevice", TextRole::Caption, "设备"},        {"5", "lbledtUser", TextRole::Caption, "用户名"},
    {"6", "lbledtPassword", TextRole::Caption, "密码"},      {"7", "btnOK", TextRole::Caption, "确定"},
    {"8", "btnCancel", TextRole::Caption, "取消"},
};

}  // namespace

std::span<const ControlText> EntryDialogTexts() { return kTexts; }

TEntryDialog::TEntryDialog(const std::string& phonebook, const std::string& entryName, QWidget* owner)
    : QDialog(owner), phonebook_(phonebook), original_(entryName) {
  setObjectName("EntryDialog");
  language_.LoadCurrent("Chinese");
  ApplyLanguageFont(this, language_);
  // An empty entry name means a new entry; this test decides both the title and whether stored
  // data is loaded below.
  setWindowTitle(word(entryName.empty() ? entrywords::NewTitle : entrywords::EditTitle));
  auto* form = new QFormLayout(this);
  edtEntryName = new QLineEdit(this);
  edtEntryName->setObjectName("edtEntryName");
  edtPhoneNumber = new QLineEdit(this);
  edtPhoneNumber->setObjectName("edtPhoneNumber");
  cbxDevice = new QComboBox(this);
  cbxDevice->setObjectName("cbxDevice");
  cbxDevice->setEditable(true);
  // The box is editable, so any peer can be typed. The two items are only suggestions, and
  // validDevice judges the final text.
  cbxDevice->addItems({kDeviceSim, QString(kDevicePppd) + "provider"});
  edtUser = new QLineEdit(this);
  edtUser->setObjectName("edtUser");
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  // Each field's label is named "lbl" + the field's name.
  for (QWidget* field :
       std::initializer_list<QWidget*>{edtEntryName, edtPhoneNumber, cbxDevice, edtUser, edtPassword}) {
    auto* label = new QLabel(this);
    // Names such as lbledtEntryName match rows of kTexts, which is how ApplyLanguageTexts finds
    // the labels.
    label->setObjectName("lbl" + field->objectName());
    form->addRow(label, field);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &TEntryDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TEntryDialog::reject);
  form->addRow(buttons);
  // This runs after every control, the renamed buttons included, has its object name; a control
  // created later would get no text.
  ApplyLanguageTexts(this, language_, kEntryDialogSection, kTexts);

  if (!entryName.empty()) {
    edtEntryName->setText(q(entryName));
    platform::RASENTRYA entry;
    // A non-zero result leaves these fields empty.
    if (platform::RasGetEntryPropertiesA(phonebook_, entryName, &entry) == 0) {
      edtPhoneNumber->setText(q(entry.szLocalPhoneNumber));
      cbxDevice->setCurrentText(q(entry.device));
    }
    platform::RASDIALPARAMSA params;
    params.szEntryName = entryName;
    bool hasPassword = false;
    if (platform::RasGetEntryDialParamsA(phonebook_, &params, &hasPassword) == 0)
      edtUser->setText(q(params.szUserName));
    // The stored password is never shown; typing a new one replaces it.
    if (hasPassword) edtPassword->setPlaceholderText(word(entrywords::PasswordKept));
  }
}

QString TEntryDialog::apply() {
  const std::string name = s(edtEntryName->text().trimmed());
  // Each check returns its localized reason at once, and nothing is written until all checks pass.
  if (!platform::RasIsValidEntryName(name)) return word(entrywords::BadName);
  const QString device = cbxDevice->currentText().trimmed();
  if (!validDevice(device)) return word(entrywords::BadDevice);
  if (!original_.empty() && name != original_) {
    // A rename: the old entry's dial parameters move along.
    platform::RASENTRYA probe;
    // A successful read of the new name means another entry already holds it.
    if (platform::RasGetEntryPropertiesA(phonebook_, name, &probe) == 0) return word(entrywords::NameTaken);
  }
  platform::RASENTRYA entry;
  // Starting from the stored entry keeps its other properties. The read result is not checked, so
  // a failed read leaves the entry as constructed.
  if (!original_.empty()) platform::RasGetEntryPropertiesA(phonebook_, original_, &entry);
  entry.szLocalPhoneNumber = s(edtPhoneNumber->text().trimmed());
  entry.device = s(device);
  entry.szDeviceType = "modem";
  // The properties go under the new name first, so the old entry is still intact if this write
  // fails.
  if (platform::RasSetEntryPropertiesA(phonebook_, name, entry) != 0) return word(entrywords::WriteFailed);

  platform::RASDIALPARAMSA params;
  // The read uses the old name, so a rename carries the stored user and password over. Its result
  // is ignored, so a failed read leaves params as initialised.
  params.szEntryName = original_.empty() ? name : original_;
  bool hasPassword = false;
  platform::RasGetEntryDialParamsA(phonebook_, &params, &hasPassword);
  params.szEntryName = name;
  params.szUserName = s(edtUser->text().trimmed());
  if (!edtPassword->text().isEmpty()) {
    params.szPassword = s(edtPassword->text());
    hasPassword = true;
  }
  // The last argument is true only when no password was stored and none was typed.
  if (platform::RasSetEntryDialParamsA(phonebook_, params, !hasPassword) != 0) return word(entrywords::WriteFailed);
  // Deleting the old entry comes last, after both writes under the new name have succeeded.
  if (!original_.empty() && name != original_) platform::RasDeleteEntryA(phonebook_, original_);
  return {};
}

QString TEntryDialog::word(const WordText& w) const { return LanguageWord(language_, kEntryDialogSection, w); }

void TEntryDialog::accept() {
  // A refusal returns without closing, so the user can correct the fields.
  const QString refused = apply();
  if (!refused.isEmpty()) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), refused, QMessageBox::NoButton, this);
    box.addButton(word(entrywords::Ok), QMessageBox::AcceptRole);
    box.exec();
    return;
  }
  QDialog::accept();
}

void InstallPhonebookEntryDialogs() {
  auto run = [](void* owner, std::string_view phonebook, std::string_view entry) -> platform::DWORD {
    TEntryDialog dialog(std::string(phonebook), std::string(entry), static_cast<QWidget*>(owner));
    // 0 reports success to the platform; any other exec result, such as closing the window,
    // reports RAS_ERROR_CANCELLED. The owner arrives as void* and must be a QWidget.
    return dialog.exec() == QDialog::Accepted ? 0 : platform::RAS_ERROR_CANCELLED;
  };
  // Create passes an empty entry name, which makes the dialog open for a new entry. Edit passes
  // the entry name through run unchanged.
  platform::setPhonebookEntryDialogs(
      [run](void* owner, std::string_view phonebook) { return run(owner, phonebook, {}); }, run);
}

}  // namespace tarrivo::kit
