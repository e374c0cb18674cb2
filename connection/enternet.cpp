#include "connection/enternet.h"

#include "core/pub.h"
#include "core/winreg.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace tarrivo::connection {

namespace {

constexpr const char* kAppPathKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\EnterNet.exe";
constexpr const char* kClassKey = "SYSTEM\\ControlSet002\\Control\\Class\\";
constexpr const char* kInterfacesKey = "SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters\\Interfaces\\";

// Drops the last `count` characters (not bytes) of a UTF-8 text.
std::string dropLastChars(std::string text, int count) {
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
    platform::HKEY key = nullptr;
    if (core::OpenRegKey(platform::HKEY_LOCAL_MACHINE, kAppPathKey, &key, false)) {
      const std::string path = core::Trim(core::ReadRegText(key, "path", ""));
      platform::RegCloseKey(key);
      // The registered path names the "app" sub-directory.
      if (!path.empty()) installDir = dropLastChars(path, 3);
    }
  }
  const std::string guid =
      platform::GetPrivateProfileStringA("version", "ClassGUID", "", installDir + "bin\\ntsp3oe2.inf");
  if (guid.empty()) return;
  std::vector<std::string> subKeys;
  core::EnumRegSubKeys(platform::HKEY_LOCAL_MACHINE, std::string(kClassKey) + guid, subKeys);
  for (const auto& sub : subKeys) {
    core::RegKey adapter(platform::HKEY_LOCAL_MACHINE, std::string(kClassKey) + guid + "\\" + sub);
    if (adapter.text("ComponentId") == "ntspppoe") {
      adapterInstanceId = adapter.text("NetCfgInstanceId");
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
  for (int i = 0; i <= 99; ++i) {
    const std::string section = core::TwoDigits(i);
    const std::string session = ini.read(section, "Session");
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
  platform::HKEY key = nullptr;
  if (platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, std::string(kInterfacesKey) + adapterInstanceId, &key) !=
      platform::ERROR_SUCCESS)
    return {};
  std::vector<std::uint8_t> data;
  platform::DWORD type = 0;
  const bool ok = platform::RegQueryValueExA(key, "IPAddress", &type, &data) == platform::ERROR_SUCCESS;
  platform::RegCloseKey(key);
  if (!ok) return {};
  // A list of addresses (REG_MULTI_SZ) or one text: the first address.
  std::string text(data.begin(), data.end());
  const auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return core::Trim(text);
}

}  // namespace tarrivo::connection
