#pragma once
// What the suite knows of EnterNet, the outside PPPoE client: where it is
// installed, its PPPoE adapter, its connection profiles, which profile is
// connected and the adapter's address. Only reads what EnterNet leaves in
// the registry and in its files; EnterNet itself dials and hangs up.

#include <string>
#include <vector>

namespace tarrivo::connection {

// Suffix of the account and connection names of EnterNet profiles.
inline constexpr const char* kEnterNetSuffix = "[@EnterNet]";

class TEnterNet {
 public:
  // Create: finds the installation, then reads the profiles.
  TEnterNet();

  // Install directory (with its trailing backslash) and adapter instance id.
  void FindEnterNet();
  // Fills the account-name, connection-name and profile-section lists.
  void ReadProfiles();
  // The Session of the last connected profile (ConnectionStatus 0), or
  // empty; with no profiles at all `*result` is left as it was.
  void GetConnectedProfile(std::string* result) const;
  std::string GetConnectedProfile() const;
  // The first IP address of the PPPoE adapter, or empty.
  std::string GetAdapterIP() const;

  bool installed() const { return !installDir.empty(); }
  // The profile file ("app\EnterNet.ini" in the install directory) and the
  // program, as paths of this machine.
  std::string profileFile() const;
  std::string programPath() const;

  std::string installDir;                    // e.g. "C:\Program Files\EnterNet\" - as registered
  std::string adapterInstanceId;             // NetCfgInstanceId of the PPPoE adapter
  std::vector<std::string> accountNames;     // user name + "[@EnterNet]"
  std::vector<std::string> connectionNames;  // profile name + "[@EnterNet]"
  std::vector<std::string> profileSections;  // "00".."99"
};

}  // namespace tarrivo::connection
