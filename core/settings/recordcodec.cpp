// The shared pieces of the stored records' readers and writers.

#include "core/settings/recordcodec.h"

#include "platform/registry.h"

namespace tarrivo::core {

namespace {

// Names the hive for a failure entry when the key's own path is unknown. Any hive not listed falls
// to HKEY_LOCAL_MACHINE.
std::string hiveName(settings::Hive hive) {
  switch (hive) {
    case settings::Hive::kDynData:
      return "HKEY_DYN_DATA";
    case settings::Hive::kUser:
      return "HKEY_CURRENT_USER";
    case settings::Hive::kUsers:
      return "HKEY_USERS";
    default:
      return "HKEY_LOCAL_MACHINE";
  }
}

}  // namespace

void TSaveStatus::note(LONG code, const RegKey& key, const settings::SettingKey& where, std::string_view name,
                       settings::Parts keyParts) {
  // Successes leave no trace, so failed holds only codes other than ERROR_SUCCESS.
  if (code == platform::ERROR_SUCCESS) return;
  // The open key's own path is preferred. An unopened key, or one whose path comes back empty, is
  // named from its hive and setting path instead.
  std::string keyName = key.isOpen() ? platform::RegKeyPath(key.handle()) : std::string();
  if (keyName.empty()) keyName = hiveName(where.hive) + "\\" + settings::KeyPath(where, keyParts);
  failed.push_back({std::move(keyName), std::string(name), code});
}

std::string TSaveStatus::describe() const {
  std::string out;
  for (const TFailedValue& f : failed) {
    if (!out.empty()) out += '\n';
    out += f.key;
    // A failure without a value name lists its key alone. The entries are joined one per line.
    if (!f.name.empty()) {
      out += '\\';
      out += f.name;
    }
  }
  return out;
}

namespace detail {

std::string LoadFieldText(const RegKey& key, const settings::Setting& s) {
  // With no open key the text comes from NoKeyText; otherwise key.text reads it with s.def passed
  // along.
  if (!key.isOpen()) return std::string(settings::NoKeyText(s));
  return key.text(s.name, s.def);
}

int LoadFieldInt(const RegKey& key, const settings::Setting& s) {
  // The cast needs s to really be an IntegerSetting. The Bool helpers rely on the same for
  // BooleanSetting.
  return settings::Read(key, static_cast<const settings::IntegerSetting&>(s));
}

bool LoadFieldBool(const RegKey& key, const settings::Setting& s) {
  return settings::Read(key, static_cast<const settings::BooleanSetting&>(s));
}

LONG SaveFieldText(const RegKey& key, const settings::Setting& s, const std::string& text) {
  return settings::WriteText(key.handle(), s, text);
}

LONG SaveFieldInt(const RegKey& key, const settings::Setting& s, int value) {
  return settings::Write(key, static_cast<const settings::IntegerSetting&>(s), value);
}

LONG SaveFieldBool(const RegKey& key, const settings::Setting& s, bool value) {
  return settings::Write(key, static_cast<const settings::BooleanSetting&>(s), value);
}

}  // namespace detail

}  // namespace tarrivo::core
