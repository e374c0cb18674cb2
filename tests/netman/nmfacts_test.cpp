// The rules that turn NetworkManager's profiles into entries and its
// reasons into result codes.
#include <gtest/gtest.h>

#include "netman/nmfacts.h"
#include "platform/iphlp.h"

namespace tarrivo::netman {
namespace {

using namespace platform;

ProfileFacts profile(std::string id, std::string uuid, std::string type = "gsm", int metered = 0) {
  ProfileFacts p;
  p.id = std::move(id);
  p.uuid = std::move(uuid);
  p.type = std::move(type);
  p.metered = metered;
  return p;
}

TEST(NmFactsTest, EntriesAreDialLikeOrMeteredProfilesOrAllWhenAsked) {
  // Dial-like types are entries whatever their metered value. Ethernet becomes one only with
  // metered 1, while wireless with 3 stays out. listAll admits the wireless profile but still not
  // loopback.
  struct Case {
    const char* type;
    int metered;
    bool listAll;
    bool entry;
  } cases[] = {{"gsm", 0, false, true},
               {"cdma", 0, false, true},
               {"pppoe", 2, false, true},
               {"vpn", 0, false, true},
               {"wireguard", 0, false, true},
               {"bluetooth", 0, false, true},
               {"802-3-ethernet", 0, false, false},
               {"802-3-ethernet", 1, false, true},
               {"802-11-wireless", 3, false, false},
               {"802-11-wireless", 0, true, true},
               {"loopback", 1, true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsEntry(profile("x", "u", c.type, c.metered), c.listAll), c.entry) << c.type << " " << c.metered;
}

TEST(NmFactsTest, NamesAreValidAndSharedOnesTakeTheirUuidsHead) {
  const std::vector<ProfileFacts> profiles = {profile("Home [4G]", "aaaaaaaa-1"), profile("Twin", "bbbbbbbb-2"),
                                              profile("twin", "cccccccc-3"),      profile("  Office\t", "dddddddd-4"),
                                              profile("ISP", "eeeeeeee-5"),       profile("", "ffffffff-6")};
  const std::vector<std::string> expected = {"Home (4G)", "Twin (bbbbbbbb)", "twin (cccccccc)",
                                             "Office",    "ISP (eeeeeeee)",  "NetworkManager ffffffff"};
  // A name in the second argument counts as taken. ISP meets isp regardless of case, so like the
  // Twin pair it gets the part of its uuid before the dash. Brackets turn into parentheses,
  // surrounding blanks are dropped, and a profile without an id is named after its uuid head.
  const auto names = EntryNames(profiles, {"isp"});
  EXPECT_EQ(names, expected);
  for (const auto& n : names) EXPECT_TRUE(RasIsValidEntryName(n)) << n;
  // Stable: the same profiles in another order keep their names.
  const auto again = EntryNames({profiles[2], profiles[1]}, {"isp"});
  EXPECT_EQ(again[0], expected[2]);
  EXPECT_EQ(again[1], expected[1]);
}

TEST(NmFactsTest, ReasonsMapToResultCodes) {
  struct Case {
    bool vpn;
    std::uint32_t reason, deviceReason;
    DWORD code;
  } cases[] = {
      {true, 9, 0, ERROR_AUTHENTICATION_FAILURE},   // VPN: no-secrets
      {true, 10, 0, ERROR_AUTHENTICATION_FAILURE},  // VPN: login-failed
      {true, 6, 40, ERROR_NO_ANSWER},               // VPN: connect-timeout (the line's reason does not count)
      {true, 2, 0, ERROR_USER_DISCONNECTION},       // user-disconnected
      {false, 3, 5, ERROR_NO_ANSWER},               // ip-config-unavailable (DHCP silent)
      {false, 3, 17, ERROR_NO_ANSWER},              // dhcp-failed
      {false, 3, 14, ERROR_PPP_LCP_TERMINATED},     // ppp-failed
      {false, 3, 43, ERROR_DEVICE_DOES_NOT_EXIST},  // modem-not-found
      {false, 3, 40, ERROR_NO_CONNECTION},          // carrier-changed: the line dropped
      {false, 3, 39, ERROR_USER_DISCONNECTION},     // user-requested
      {false, 3, 7, ERROR_AUTHENTICATION_FAILURE},  // no-secrets
      {false, 3, 23, ERROR_LINE_BUSY},              // modem-busy
      {false, 3, 0, ERROR_NO_CONNECTION},           // device-disconnected, no device reason seen
      {false, 1, 0, ERROR_UNKNOWN},
  };
  // The vpn flag decides which reason counts. With it, the device reason is passed over, so device
  // reason 40 gives ERROR_NO_ANSWER here but ERROR_NO_CONNECTION without the flag. Without it,
  // reason 3 defers to the device reason, and a pair matched by no rule yields ERROR_UNKNOWN.
  for (const Case& c : cases)
    EXPECT_EQ(DialFailure(c.vpn, c.reason, c.deviceReason), c.code)
        << c.vpn << " " << c.reason << " " << c.deviceReason;
  // Refusals are matched by their D-Bus error name, and an error name the mapping does not know
  // yields ERROR_UNKNOWN.
  EXPECT_EQ(ActivationRefused("org.freedesktop.NetworkManager.UnknownDevice"), ERROR_DEVICE_DOES_NOT_EXIST);
  EXPECT_EQ(ActivationRefused("org.freedesktop.NetworkManager.Device.CreationFailed"), ERROR_DEVICETYPE_DOES_NOT_EXIST);
  EXPECT_EQ(ActivationRefused("org.freedesktop.DBus.Error.NoReply"), ERROR_UNKNOWN);
}

TEST(NmFactsTest, InterfaceCountersOfThisNamespace) {
  std::uint64_t rx = 1, tx = 1;
  // The loopback interface lo exists in every Linux network namespace. The bare prefix l must fail
  // like an unknown name, so names are matched whole.
  EXPECT_TRUE(platform::ReadInterfaceBytes("lo", &rx, &tx));
  EXPECT_FALSE(platform::ReadInterfaceBytes("no-such-if0", &rx, &tx));
  EXPECT_FALSE(platform::ReadInterfaceBytes("l", &rx, &tx));
}

}  // namespace
}  // namespace tarrivo::netman
