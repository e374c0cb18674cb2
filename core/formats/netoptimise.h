#pragma once
// The system tuning of the configuration program's optimisation page:
// network and TCP/IP values, start-up and shut-down behaviour, automatic
// log-on. Everything is written into the emulated registry and into boot
// file stand-ins below a stand-in system drive (`SystemDriveRoot`); nothing
// on the machine the suite runs on changes.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/recordcodec.h"

namespace tarrivo::core {

inline constexpr int kNetItemCount = 15;
inline constexpr int kStartupItemCount = 12;
// Ticks of the two check lists; index 0 is item 1.
using NetTicks = std::array<bool, kNetItemCount>;
using StartupTicks = std::array<bool, kStartupItemCount>;

// The items' texts, in list order ("-" lines are separators).
extern const std::array<const char*, kNetItemCount> kNetItemTexts;
extern const std::array<const char*, kStartupItemCount> kStartupItemTexts;

struct AutoLogon {
  bool enabled = false;
  std::string domain;
  std::string user;
  std::string password;       // written only; never read back
  bool passwordGiven = true;  // false: the stored password stays as it is
  bool operator==(const AutoLogon&) const = default;
};

// What a connection kind and its speed give for the TCP/IP values.
struct ConnectionTuning {
  int mtu = 0;
  int mss = 0;   // MTU - 40
  int rwin = 0;  // the whole number of segments a second's data at the line speed fills, times MSS
  int ttl = 128;
  bool operator==(const ConnectionTuning&) const = default;
};

// 576 when item 11 is ticked, else 1492 for item 10, else 1500 for item 9, else 0.
int ChosenMTU(const NetTicks& ticks);
// The tuning for `mtu` (0: none) at `speedKbit` ("512", "33.6"; a text that
// is no decimal number counts as 0).
std::optional<ConnectionTuning> ComputeConnectionTuning(int mtu, std::string_view speedKbit);

// Writes the network items; true when a connection kind was chosen and its
// tuning written. `platformLevel` as GetPlatformLevel answers. Each write
// that failed is noted in `status` when given; a key the system does not
// have is left alone and is no failure.
bool ApplyNetOptimisation(const NetTicks& ticks, const AutoLogon& logon, std::string_view speedKbit, int platformLevel,
                          TSaveStatus* status = nullptr);
void ApplyStartupOptimisation(const StartupTicks& ticks, int platformLevel, TSaveStatus* status = nullptr);
// The ticks the current values give; `logon` gets the log-on switch, domain
// and user (its password stays empty).
NetTicks LoadNetOptimisation(AutoLogon* logon);
StartupTicks LoadStartupOptimisation(int platformLevel);

// --- The whole optimisation page as one record.
struct TNetOptions {
  NetTicks net{};
  AutoLogon logon;
  std::string speedKbit;  // the line speed the tuning is made for; not stored (loads empty)
  StartupTicks startup{};
  bool operator==(const TNetOptions&) const = default;
};

// The ticks the stored values give, and the log-on without its password.
TNetOptions LoadNetOptions(int platformLevel);
// Applies the start-up items, then the network items; each value or boot
// file value that could not be written is named. With `loaded` (what was
// read), a part (start-up; network with log-on and speed) equal to it there
// is not applied again.
TSaveStatus SaveNetOptions(const TNetOptions& options, int platformLevel, const TNetOptions* loaded = nullptr);
// True when the options choose a connection kind, so that a tuning is written.
bool TunesConnection(const TNetOptions& options);

// The stand-in of the system drive "c:\": TARRIVO_SYSTEMDRIVE when set, else
// "drive_c" in the program directory.
std::string SystemDriveRoot();
// "c:\boot.ini" -> <stand-in root>/boot.ini.
std::string SystemDrivePath(std::string_view fileName);

}  // namespace tarrivo::core
