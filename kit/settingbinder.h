#pragma once
// Binds a page's controls to the settings catalogue by name: every control
// whose object name is the control a declaration names is loaded from that
// value and saved back into it, so a page needs no code for the values that
// are one control each. A save writes only the values whose control was
// changed since the last load or save, and those the store did not hold when
// they were loaded (so that after a save every bound value is stored).
//
// Bound pairs: a check box or radio button with a switch; a combo box with a
// number (the chosen index); a masked field or a line edit with a text of any
// kind (a masked field's text as stored, blanks become zeros); a line edit
// with a number (a text that is no number saves the declaration's default).

#include <QString>

#include <vector>

#include "core/settings/recordcodec.h"
#include "core/settings/settings.h"

class QWidget;

namespace tarrivo::kit {

class TSettingBinder {
 public:
  // Binds each declaration of `settings` whose control is found below `root`
  // and is of a kind the value can be held in; the others stay unbound.
  TSettingBinder(const QWidget* root, const std::vector<const core::settings::Setting*>& settings);

  // The declarations that found their control, in the order given.
  std::vector<const core::settings::Setting*> bound() const;
  // The control a declaration's name stands for: its first word.
  static QString controlName(const core::settings::Setting& s);

  // Puts every bound value into its control (`keyParts` fill the keys'
  // placeholders) and remembers what each control then holds.
  void load(core::settings::Parts keyParts = {});
  // Writes the values whose control holds something else than it did after
  // the last load or save, and those not stored then; names every value it
  // could not write.
  core::TSaveStatus save(core::settings::Parts keyParts = {});

 private:
  struct Binding {
    const core::settings::Setting* setting;
    QWidget* control;
    QString held;         // what the control held after the last load or save
    bool stored = false;  // whether the store held the value then
  };
  QString valueOf(const Binding& b) const;
  std::vector<Binding> bindings_;
};

}  // namespace tarrivo::kit
