/*
 * Finds where EnterNet is installed from its registered path, then its PPPoE adapter through the
 * class GUID in its .inf file. It reads its profiles from the ini file in the install directory.
 * Construction runs FindEnterNet then ReadProfiles, because the profiles need installDir. Later
 * queries read the ini file and registry afresh, and profileSections ties each listed name to its
 * section.
 */
#include "connection/enternet.h"

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace tarrivo::connection {

namespace {

namespace settings = core::settings;

// Drops the last `count` characters (not bytes) of a UTF-8 text.
std::string dropLastChars(std::string text, int count) {
  // Each pass removes one character: it steps back over continuation bytes (10xxxxxx) to the lead
  // byte and cuts there.
  while (count-- > 0 && !text.empty()) {
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

}  // namespace

TEnterNet::TEnterNet() {
  FindEnterNet();
  ReadProfiles();
}

void TEnterNet::FindEnterNet() {
  installDir.clear();
  adapterInstanceId.clear();
  {
    const core::RegKey key = settings::OpenKey(settings::enternetapp::key);
    const std::string path = core::Trim(settings::Read(key, settings::enternetapp::path));
    // The registered path names the "app" sub-directory.
    if (!path.empty()) installDir = dropLastChars(path, 3);
  }
  const std::string guid =
      platform::GetPrivateProfileStringA("version", "ClassGUID", "", installDir + "bin\\ntsp3oe2.inf");
  // Without the class GUID no adapter is searched, and adapterInstanceId stays empty.
  if (guid.empty()) return;
  std::vector<std::string> subKeys;
  namespace adapterKey = settings::enternetadapter;
  core::EnumRegSubKeys(platform::HKEY_LOCAL_MACHINE, settings::KeyPath(adapterKey::key, {guid}), subKeys);
  for (const auto& sub : subKeys) {
    const core::RegKey adapter = settings::OpenKey(adapterKey::key, {guid, sub});
    // The first subkey whose ComponentId is "ntspppoe" gives the adapter id; the others are not
    // read.
    if (settings::Read(adapter, adapterKey::ComponentId) == "ntspppoe") {
      adapterInstanceId = settings::Read(adapter, adapterKey::NetCfgInstanceId);
      return;
    }
  }
}

std::string TEnterNet::profileFile() const { return platform::resolvePath(installDir + "app\\EnterNet.ini"); }

std::string TEnterNet::programPath() const { return platform::resolvePath(installDir + "app\\EnterNet.exe"); }

void TEnterNet::ReadProfiles() {
  accountNames.clear();
  connectionNames.clear();
  profileSections.clear();
  if (installDir.empty()) return;
  const platform::IniFile ini(profileFile());
  // Sections "00" to "99" are scanned, and gaps are allowed. The three lists grow together, so
  // index i refers to the same profile in each.
  for (int i = 0; i <= 99; ++i) {
    const std::string section = core::TwoDigits(i);
    const std::string session = ini.read(section, "Session");
    // A section without a Session is not a profile.
    if (session.empty()) continue;
    connectionNames.push_back(session + kEnterNetSuffix);
    accountNames.push_back(ini.read(section, "UserName") + kEnterNetSuffix);
    profileSections.push_back(section);
  }
}

void TEnterNet::GetConnectedProfile(std::string* result) const {
  if (profileSections.empty() || !result) return;
  result->clear();
  // Read afresh: EnterNet rewrites the file as profiles connect and drop.
  const platform::IniFile ini(profileFile());
  for (const auto& section : profileSections)
    if (ini.readInt(section, "ConnectionStatus", -1) == 0) *result = ini.read(section, "Session");
}

std::string TEnterNet::GetConnectedProfile() const {
  std::string result;
  GetConnectedProfile(&result);
  return result;
}

std::string TEnterNet::GetAdapterIP() const {
  if (adapterInstanceId.empty()) return {};
  const core::RegKey key = settings::OpenKey(settings::tcpip::key, {adapterInstanceId});
  // A list of addresses (REG_MULTI_SZ) or one text: the first address.
  const std::vector<std::string> addresses = settings::Read(key, settings::tcpip::IPAddress);
  return addresses.empty() ? std::string() : core::Trim(addresses.front());
}

}  // namespace tarrivo::connection
