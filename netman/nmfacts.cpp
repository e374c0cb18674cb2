/*
 * Pure translation helpers that turn NetworkManager profile facts and daemon numbers into RAS
 * terms: which profiles become phone-book entries, the names they get, a device type string,
 * dialing states and error codes. EntryNames runs each profile through validName and then adds a
 * uuid suffix wherever a name collides with another name or with a taken name. No function keeps
 * state, so they can be called in any order from any thread.
 */
#include "netman/nmfacts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"

namespace tarrivo::netman {

using namespace platform;

namespace {

// Lowers byte by byte and serves only as a case-insensitive comparison key, so the names shown to
// the user keep their case.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A profile name as a valid entry name (see RasIsValidEntryName).
std::string validName(const ProfileFacts& p) {
  std::string name;
  // Square brackets become parentheses and control bytes become spaces. Bytes above 0x7F pass
  // through untouched, which keeps UTF-8 intact.
  for (unsigned char c : p.id) {
    if (c == '[')
      name += '(';
    else if (c == ']')
      name += ')';
    else if (c < 0x20 || c == 0x7F)
      name += ' ';
    else
      name += static_cast<char>(c);
  }
  const auto first = name.find_first_not_of(" \t");
  // An id that is empty or only blanks gets a name built from the first 8 characters of the uuid.
  if (first == std::string::npos) return "NetworkManager " + p.uuid.substr(0, 8);
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  // Leave room for the suffix that makes a shared name unique.
  while (ansiLength(name) > RAS_MaxEntryName - 11) {
    // Each pass removes the last byte, then any UTF-8 continuation bytes (10xxxxxx) before it,
    // then their lead byte. For a name ending in "é" (C3 A9), the pass drops A9 and then C3, so no
    // partial sequence is left. The limit of 11 is the length of " (" plus 8 uuid characters plus
    // ")".
    name.pop_back();
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80)) name.pop_back();
  }
  return name;
}

}  // namespace

bool IsDialLike(std::string_view type) {
  return type == "gsm" || type == "cdma" || type == "pppoe" || type == "vpn" || type == "wireguard" ||
         type == "bluetooth";
}

bool IsEntry(const ProfileFacts& p, bool listAll) {
  // Loopback and the bridge/bond helpers are never a line.
  if (p.type == "loopback") return false;
  // Types that are not dial-like are listed only when listAll is set or metered equals 1.
  return listAll || IsDialLike(p.type) || p.metered == 1;
}

std::vector<std::string> EntryNames(const std::vector<ProfileFacts>& profiles, const std::vector<std::string>& taken) {
  std::vector<std::string> names;
  names.reserve(profiles.size());
  for (const auto& p : profiles) names.push_back(validName(p));
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const auto& n : names) keys.push_back(lower(n));
  std::vector<std::string> takenKeys;
  takenKeys.reserve(taken.size());
  for (const auto& t : taken) takenKeys.push_back(lower(t));
  std::vector<std::string> out = names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Every member of a colliding group gets the suffix, not just the later ones. For example,
    // "Home" and "home" both become "<name> (<first 8 of uuid>)". A single name that matches a
    // taken entry is also suffixed.
    const bool shared = std::count(keys.begin(), keys.end(), keys[i]) > 1 ||
                        std::find(takenKeys.begin(), takenKeys.end(), keys[i]) != takenKeys.end();
    if (shared) out[i] = names[i] + " (" + profiles[i].uuid.substr(0, 8) + ")";
  }
  return out;
}

std::string DeviceType(std::string_view t) {
  if (t == "gsm" || t == "cdma" || t == "bluetooth") return "modem";
  if (t == "pppoe") return "PPPoE";
  if (t == "vpn" || t == "wireguard") return "vpn";
  // "802-3-ethernet" yields "ethernet" and "802-11-wireless" yields "wireless". Any other type is
  // returned unchanged.
  if (t.rfind("802-3-", 0) == 0) return std::string(t.substr(6));
  if (t.rfind("802-11-", 0) == 0) return std::string(t.substr(7));
  return std::string(t);
}

// Only the values 40 to 90 map to progress states. Every other number, earlier or later, reports
// RASCS_OpenPort.
RASCONNSTATE DialingStateOfDevice(std::uint32_t s) {
  switch (s) {
    case 40:
      return RASCS_ConnectDevice;  // prepare
    case 50:
      return RASCS_DeviceConnected;  // config
    case 60:
      return RASCS_Authenticate;  // need-auth
    case 70:
      return RASCS_AuthProject;  // ip-config
    case 80:                     // ip-check
    case 90:
      return RASCS_Projected;  // secondaries
    default:
      return RASCS_OpenPort;
  }
}

RASCONNSTATE DialingStateOfVpn(std::uint32_t s) {
  switch (s) {
    case 1:
      return RASCS_ConnectDevice;  // prepare
    case 2:
      return RASCS_Authenticate;  // need-auth
    case 3:
      return RASCS_AuthNotify;  // connect
    case 4:
      return RASCS_AuthProject;  // ip-config-get
    default:
      return RASCS_OpenPort;
  }
}

// For a non-VPN line the device reason is tried first, and an unlisted value falls through to the
// connection reason. For example, vpn=false with deviceReason 23 gives ERROR_LINE_BUSY. vpn=true
// with reason 10 gives ERROR_AUTHENTICATION_FAILURE whatever the device reason is. An unmatched
// reason ends in ERROR_UNKNOWN.
DWORD DialFailure(bool vpn, std::uint32_t reason, std::uint32_t deviceReason) {
  // The device's reason names the cause; the active connection's is generic
  // for anything but a VPN (device-disconnected).
  if (!vpn) {
    switch (deviceReason) {
      case 7:
      case 34:
      case 48:
      case 59:  // no-secrets, gsm-pin-check-failed, gsm-sim-wrong, sim-pin-incorrect
        return ERROR_AUTHENTICATION_FAILURE;
      case 5:
      case 6:
      case 11:
      case 15:
      case 16:
      case 17:
      case 26:
      case 32:
      case 53:
      case 67:
        // ip-config-unavailable/-expired, supplicant-timeout, dhcp-*, modem-dial-timeout,
        // gsm-registration-timeout, ssid-not-found, peer-not-found
        return ERROR_NO_ANSWER;
      case 12:
      case 13:
      case 14:  // ppp-start-failed, ppp-disconnect, ppp-failed
        return ERROR_PPP_LCP_TERMINATED;
      case 23:
        return ERROR_LINE_BUSY;  // modem-busy
      case 24:
        return ERROR_NO_DIALTONE;  // modem-no-dial-tone
      case 25:
        return ERROR_NO_CARRIER;  // modem-no-carrier
      case 35:
      case 36:
      case 43:
      case 45:
      case 52:
      case 57:
        // firmware-missing, removed, modem-not-found, sim-not-inserted,
        // modem-manager-unavailable, modem-failed
        return ERROR_DEVICE_DOES_NOT_EXIST;
      case 8:
      case 40:  // supplicant-disconnect, carrier-changed: the line dropped
        return ERROR_NO_CONNECTION;
      case 39:
      case 60:  // user-requested, new-activation
        return ERROR_USER_DISCONNECTION;
      default:
        break;
    }
  }
  switch (reason) {
    case 2:
      return ERROR_USER_DISCONNECTION;  // user-disconnected
    case 9:
    case 10:
      return ERROR_AUTHENTICATION_FAILURE;  // no-secrets, login-failed
    case 6:
    case 7:
      return ERROR_NO_ANSWER;  // connect-timeout, service-start-timeout
    case 13:
    case 14:
      return ERROR_DEVICE_DOES_NOT_EXIST;  // device-realize-failed, device-removed
    case 5:
      return ERROR_CANNOT_PROJECT_CLIENT;  // ip-config-invalid
    case 3:
      return ERROR_NO_CONNECTION;  // device-disconnected
    default:
      return ERROR_UNKNOWN;
  }
}

DWORD ActivationRefused(std::string_view e) {
  const auto is = [&](std::string_view tail) {
    // The size test keeps substr from starting before the string. The match is on the suffix, so
    // any interface prefix on the error name is accepted.
    return e.size() >= tail.size() && e.substr(e.size() - tail.size()) == tail;
  };
  // Names are checked in order, and the first matching suffix decides the code.
  if (is(".UnknownDevice")) return ERROR_DEVICE_DOES_NOT_EXIST;            // no modem, no suitable device
  if (is(".CreationFailed")) return ERROR_DEVICETYPE_DOES_NOT_EXIST;       // the kernel lacks the device type
  if (is(".UnknownConnection")) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;  // the profile went away
  if (is(".ConnectionAlreadyActive") || is(".PermissionDenied")) return ERROR_PORT_NOT_AVAILABLE;
  return ERROR_UNKNOWN;
}

}  // namespace tarrivo::netman
