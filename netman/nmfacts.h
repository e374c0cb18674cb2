#pragma once
// What the network manager's profiles become as phone-book entries, and how
// its states and reasons read as RAS states and result codes. No D-Bus
// here: these are the rules, kept apart so that they can be checked alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ras.h"

namespace tarrivo::netman {

using platform::DWORD;
using platform::RASCONNSTATE;

// The fields of one profile that an entry needs.
struct ProfileFacts {
  std::string uuid;
  std::string id;             // connection.id, the profile name
  std::string type;           // connection.type ("gsm", "vpn", "802-3-ethernet", ...)
  std::string interfaceName;  // connection.interface-name
  int metered = 0;            // connection.metered: 1 yes, 2 no, 0/3/4 unknown or guessed
  std::string phoneNumber;    // gsm/cdma number or APN, PPPoE service, VPN gateway
  std::string userName;
  std::string vpnService;  // vpn.service-type
};

// Profile types that behave like a dial-up line.
bool IsDialLike(std::string_view type);
// Whether a profile is an entry: dial-like or marked metered, every profile
// when `listAll`.
bool IsEntry(const ProfileFacts& p, bool listAll);

// The entry names of `profiles`, in order. A profile name becomes a valid
// entry name (brackets turn into parentheses, control characters into
// blanks, blanks at the ends dropped, cut to the entry name limit); a name
// that another of these profiles or a name of `taken` also has (letter case
// ignored) gets " (" + the first 8 characters of the profile's UUID + ")".
// The same profiles and `taken` always give the same names.
std::vector<std::string> EntryNames(const std::vector<ProfileFacts>& profiles, const std::vector<std::string>& taken);

// The RAS device type of a profile type: "modem" (gsm, cdma, bluetooth),
// "PPPoE", "vpn" (vpn, wireguard), else the profile type without its
// "802-3-" / "802-11-" prefix.
std::string DeviceType(std::string_view profileType);

// The RAS state shown while the network manager activates a connection:
// from the device's state (NMDeviceState) or, for a VPN, the VPN state
// (NMVpnConnectionState). 0 (RASCS_OpenPort) when neither tells more.
RASCONNSTATE DialingStateOfDevice(std::uint32_t deviceState);
RASCONNSTATE DialingStateOfVpn(std::uint32_t vpnState);

// The result code of a dial that ended before the connection came up.
// `reason`: the active connection's (or VPN's) state reason
// (NMActiveConnectionStateReason); `deviceReason`: the reason of the
// device's last state change (NMDeviceStateReason), 0 when none was seen.
DWORD DialFailure(bool vpn, std::uint32_t reason, std::uint32_t deviceReason);
// The result code of an activation the network manager refused at once
// (the D-Bus error name).
DWORD ActivationRefused(std::string_view dbusError);

}  // namespace tarrivo::netman
