#pragma once
// The pieces every stored record's reader and writer share: what a save
// could not write, and a table that binds a record's members to catalogue
// declarations so that one table drives both directions.
//
// A record holds each value in the form it is stored: a number typed into a
// masked field is kept as its text ("000.110"), so that what a page shows
// after a save is what it saved.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"

namespace tarrivo::core {

// One value a save could not write.
struct TFailedValue {
  std::string key;   // full key name
  std::string name;  // value name ("" for a whole list written at once)
  LONG code = 0;     // the store's result code
  bool operator==(const TFailedValue&) const = default;
};

// The code noted for a list whose writer reports only that it failed
// (ERROR_CANTWRITE).
inline constexpr LONG kListNotWritten = 1013;

// What a save did: every value it could not write, in the order tried.
struct TSaveStatus {
  std::vector<TFailedValue> failed;

  bool ok() const { return failed.empty(); }
  // Records a failed write of `name` in `key`; a success records nothing.
  void note(LONG code, const RegKey& key, const settings::SettingKey& where, std::string_view name,
            settings::Parts keyParts = {});
  void merge(const TSaveStatus& other) { failed.insert(failed.end(), other.failed.begin(), other.failed.end()); }
  // "key\name" of each failed value, one per line.
  std::string describe() const;
};

// One member of record `R` bound to its declaration. Texts hold every text
// kind as stored; numbers stored as REG_DWORD are ints; switches are bools.
template <typename R>
struct TRecordField {
  const settings::Setting* setting;
  std::variant<std::string R::*, int R::*, bool R::*> member;
};

// Reads the bound members from `key` (not open: the no-key values; a text as
// stored, or the declaration's default when absent).
template <typename R>
void LoadFields(const RegKey& key, R& record, const std::vector<TRecordField<R>>& fields);
// Writes the bound members into `key` in table order; each failed write is
// noted in `status` (`where` and `keyParts` name the key when it is not open).
// With `before`, a member that holds what it holds there is not written
// when the store holds its value.
template <typename R>
void SaveFields(const RegKey& key, const R& record, const std::vector<TRecordField<R>>& fields, TSaveStatus& status,
                const settings::SettingKey& where, settings::Parts keyParts = {}, const R* before = nullptr);

namespace detail {
std::string LoadFieldText(const RegKey& key, const settings::Setting& s);
int LoadFieldInt(const RegKey& key, const settings::Setting& s);
bool LoadFieldBool(const RegKey& key, const settings::Setting& s);
LONG SaveFieldText(const RegKey& key, const settings::Setting& s, const std::string& text);
LONG SaveFieldInt(const RegKey& key, const settings::Setting& s, int value);
LONG SaveFieldBool(const RegKey& key, const settings::Setting& s, bool value);
}  // namespace detail

template <typename R>
void LoadFields(const RegKey& key, R& record, const std::vector<TRecordField<R>>& fields) {
  for (const TRecordField<R>& f : fields) {
    if (auto* text = std::get_if<std::string R::*>(&f.member))
      record.*(*text) = detail::LoadFieldText(key, *f.setting);
    else if (auto* whole = std::get_if<int R::*>(&f.member))
      record.*(*whole) = detail::LoadFieldInt(key, *f.setting);
    else
      record.*(std::get<bool R::*>(f.member)) = detail::LoadFieldBool(key, *f.setting);
  }
}

template <typename R>
void SaveFields(const RegKey& key, const R& record, const std::vector<TRecordField<R>>& fields, TSaveStatus& status,
                const settings::SettingKey& where, settings::Parts keyParts, const R* before) {
  for (const TRecordField<R>& f : fields) {
    const bool kept = before != nullptr && std::visit([&](auto m) { return record.*m == before->*m; }, f.member) &&
                      settings::Has(key, *f.setting);
    if (kept) continue;
    LONG rc;
    if (auto* text = std::get_if<std::string R::*>(&f.member))
      rc = detail::SaveFieldText(key, *f.setting, record.*(*text));
    else if (auto* whole = std::get_if<int R::*>(&f.member))
      rc = detail::SaveFieldInt(key, *f.setting, record.*(*whole));
    else
      rc = detail::SaveFieldBool(key, *f.setting, record.*(std::get<bool R::*>(f.member)));
    status.note(rc, key, where, f.setting->name, keyParts);
  }
}

}  // namespace tarrivo::core
