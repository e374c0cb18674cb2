// The catalogue binder of the configuration pages.

#include "kit/settingbinder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <utility>

#include "core/text/pub.h"
#include "kit/maskedit.h"
#include "platform/registry.h"

namespace tarrivo::kit {

namespace {

namespace settings = core::settings;
using settings::Kind;

// The kinds a line edit holds as text; fits gives the other kinds only a checkable button, a combo
// box or, for kInteger, a line edit too.
bool isText(Kind k) {
  switch (k) {
    case Kind::kText:
    case Kind::kIntText:
    case Kind::kMoneyText:
    case Kind::kRealText:
    case Kind::kMinutesText:
    case Kind::kTimeText:
      return true;
    default:
      return false;
  }
}

// Whether `control` can hold a value of `kind`.
bool fits(const QWidget* control, Kind kind) {
  if (const auto* b = qobject_cast<const QAbstractButton*>(control)) return b->isCheckable() && kind == Kind::kBoolean;
  if (qobject_cast<const QComboBox*>(control) != nullptr) return kind == Kind::kInteger;
  if (qobject_cast<const QLineEdit*>(control) != nullptr) return kind == Kind::kInteger || isText(kind);
  return false;
}

// ASCII letters, digits and "_"; controlName stops at the first other character.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The keys of one load or save, each opened once.
class Keys {
 public:
  Keys(settings::Parts parts, bool create) : parts_(parts), create_(create) {}
  // Looks keys up by the SettingKey object's address, so declarations sharing one key object open
  // it once per load or save.
  const core::RegKey& of(const settings::SettingKey& key) {
    for (const auto& [k, open] : keys_)
      if (k == &key) return open;
    // create_ is false for a load and true for a save.
    keys_.emplace_back(&key, settings::OpenKey(key, parts_, create_));
    return keys_.back().second;
  }

 private:
  settings::Parts parts_;
  bool create_;
  std::vector<std::pair<const settings::SettingKey*, core::RegKey>> keys_;
};

}  // namespace

// root is dereferenced for each declaration that has a control name; bindings keep the order of
// `list`.
TSettingBinder::TSettingBinder(const QWidget* root, const std::vector<const settings::Setting*>& list) {
  for (const settings::Setting* s : list) {
    const QString name = controlName(*s);
    if (name.isEmpty()) continue;
    auto* control = root->findChild<QWidget*>(name);
    // findChild searches all descendants and takes the first match; held and stored stay empty and
    // false until load.
    if (control != nullptr && fits(control, s->kind)) bindings_.push_back({s, control, QString(), false});
  }
}

// Takes the leading run of name characters: "edtName.caption" gives "edtName", and a control
// starting with any other character gives empty text, which the constructor skips.
QString TSettingBinder::controlName(const settings::Setting& s) {
  std::size_t end = 0;
  while (end < s.control.size() && isNameChar(s.control[end])) ++end;
  return QString::fromLatin1(s.control.data(), static_cast<qsizetype>(end));
}

std::vector<const settings::Setting*> TSettingBinder::bound() const {
  std::vector<const settings::Setting*> out;
  out.reserve(bindings_.size());
  for (const Binding& b : bindings_) out.push_back(b.setting);
  return out;
}

// Every control's value in one string form, which load remembers and save compares: "true" or
// "false", a combo box's index ("-1" when nothing is chosen), or the text.
QString TSettingBinder::valueOf(const Binding& b) const {
  const settings::Setting& s = *b.setting;
  if (const auto* button = qobject_cast<const QAbstractButton*>(b.control))
    return button->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
  if (const auto* box = qobject_cast<const QComboBox*>(b.control)) return QString::number(box->currentIndex());
  // The masked text is normalised first, so an edit that normalises to the same text counts as no
  // change.
  if (const auto* mask = qobject_cast<const TMaskEdit*>(b.control))
    return q(core::NormalizeNumberText(mask->Text().toStdString()));
  // The static_cast rests on fits: any other bound control passed as a QLineEdit.
  const auto* edit = static_cast<const QLineEdit*>(b.control);
  if (s.kind != Kind::kInteger) return edit->text();
  bool ok = false;
  // For example, " 42 " gives 42, while "4x" fails and gives the integer declaration's NoKeyValue.
  const int n = edit->text().trimmed().toInt(&ok);
  return QString::number(ok ? n : settings::NoKeyValue(static_cast<const settings::IntegerSetting&>(s)));
}

void TSettingBinder::load(settings::Parts keyParts) {
  Keys keys(keyParts, false);
  for (Binding& b : bindings_) {
    const settings::Setting& s = *b.setting;
    const core::RegKey& key = keys.of(*s.key);
    if (auto* button = qobject_cast<QAbstractButton*>(b.control)) {
      button->setChecked(core::detail::LoadFieldBool(key, s));
    } else if (auto* box = qobject_cast<QComboBox*>(b.control)) {
      const int index = core::detail::LoadFieldInt(key, s);
      // One the list does not hold stays unchosen (and is not written back).
      box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    } else if (auto* mask = qobject_cast<TMaskEdit*>(b.control)) {
      mask->setText(q(core::detail::LoadFieldText(key, s)));
    } else {
      auto* edit = static_cast<QLineEdit*>(b.control);
      edit->setText(s.kind == Kind::kInteger ? QString::number(core::detail::LoadFieldInt(key, s))
                                             : q(core::detail::LoadFieldText(key, s)));
    }
    // held is read back through valueOf, not taken from the loaded value, so it matches what save
    // will compute; a combo box given an out-of-range index holds "-1".
    b.held = valueOf(b);
    // A value the store lacks is written on the next save even when its control is unchanged.
    b.stored = settings::Has(key, s);
  }
}

core::TSaveStatus TSettingBinder::save(settings::Parts keyParts) {
  core::TSaveStatus status;
  Keys keys(keyParts, true);
  for (Binding& b : bindings_) {
    const QString now = valueOf(b);
    // Skipped only when it is both unchanged and already stored.
    if (now == b.held && b.stored) continue;
    const settings::Setting& s = *b.setting;
    // A combo box with nothing chosen is never written.
    if (qobject_cast<const QComboBox*>(b.control) != nullptr && now.toInt() < 0) continue;
    const core::RegKey& key = keys.of(*s.key);
    platform::LONG rc;
    if (s.kind == Kind::kBoolean)
      rc = core::detail::SaveFieldBool(key, s, now == QLatin1String("true"));
    else if (s.kind == Kind::kInteger)
      rc = core::detail::SaveFieldInt(key, s, now.toInt());
    else
      rc = core::detail::SaveFieldText(key, s, now.toStdString());
    status.note(rc, key, *s.key, s.name, keyParts);
    // Only a successful write moves held and stored, so a failed value is tried again on the next
    // save.
    if (rc == platform::ERROR_SUCCESS) {
      b.held = now;
      b.stored = true;
    }
  }
  return status;
}

}  // namespace tarrivo::kit
