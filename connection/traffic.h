#pragma once
// Traffic counters and line speed from the source the running system has:
// the dynamic statistics of the registry (HKEY_DYN_DATA) on Windows 95, 98
// and ME, the RAS connection statistics on the NT family, and the IP Helper
// interface table on Windows XP and later when the connection is not a RAS
// connection of the monitor's own (a PPPoE client's connection).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/iphlp.h"
#include "platform/ras.h"

namespace tarrivo::connection {

// Where the byte counts of a sample came from.
enum class TrafficSource {
  kNone,            // nothing could be read: the counts are those of an earlier sample
  kDynData,         // Windows 9x dynamic statistics
  kRasStatistics,   // the statistics of one RAS connection (its own bytes)
  kInterfaceTable,  // the selected interface of the IP Helper table (every byte through it)
};

// One sample (signed 32-bit fields, as stored in the records).
struct TrafficSample {
  std::int32_t lineSpeed = 0;      // bits per second (0 when the source has none)
  std::int32_t totalReceived = 0;  // cumulative bytes
  std::int32_t totalSent = 0;
  std::int32_t received = 0;  // bytes of the current connection
  std::int32_t sent = 0;
  std::int32_t bufferErrors = 0;  // Windows 9x statistic, else 0
  std::int32_t runts = 0;         // Windows 9x statistic, else 0
  std::int32_t duration = 0;      // connection duration in ms (RAS statistics), else unchanged
  // Set by every read: counts of different sources never compare.
  TrafficSource source = TrafficSource::kNone;
};

// Per-interface statistics, one entry per row of the interface table.
struct TStatEntry {
  std::int32_t reserved = 0;
  std::int32_t inChanges = 0;  // samples in which the incoming count changed
  std::int32_t outChanges = 0;
  std::int32_t lastIn = 0;  // last incoming octet count
  std::int32_t lastOut = 0;
  std::int32_t inTotal = 0;  // incoming bytes since selection
  std::int32_t outTotal = 0;
  std::int32_t lastInDiff = 0;  // last incoming difference
  std::int32_t lastOutDiff = 0;
  std::int32_t maxInDiff = 0;  // largest incoming difference
  std::int32_t maxOutDiff = 0;
};
using TStatArr = std::vector<TStatEntry>;

// What the main window keeps between samples: the array and the selected
// interface (an index into the interface table), and the IP text of the
// selected interface as of the last sample.
struct InterfaceCounters {
  TStatArr statArr;
  int selectedIndex = -1;  // none selected yet
  std::string ipText;
};

// Fills the sample from the source of the running system. `rasDeviceName`:
// the device of the active connection (Windows 95); `ownConnection`: the
// monitor's own RAS connection (0 when it has none).
void ReadTrafficCounters(TrafficSample& sample, std::string_view rasDeviceName, platform::HRASCONN ownConnection,
                         InterfaceCounters& counters);

// The counters of one dial-up connection `handle` for the monitor that
// meters it. Where the system keeps statistics per connection and they can
// be read for `handle`, they are its counts, also while they are still 0
// (the first second of a connection); only where they cannot be read does
// this fall back to ReadTrafficCounters, whose interface counts on XP carry
// every byte of the machine's network card.
void ReadConnectionCounters(TrafficSample& sample, std::string_view rasDeviceName, platform::HRASCONN handle,
                            InterfaceCounters& counters);

// With `select`: chooses the interface to count (the PPPoE adapter when
// `pppoe`, else the interface of the local address). Without: samples it.
void ReadInterfaceCounters(TrafficSample& sample, bool select, bool pppoe, InterfaceCounters& counters);

// Resets the array to the rows and selects the matching row; no match keeps
// the previous selection.
void SelectTrafficInterface(const std::vector<platform::MIB_IFROW>& rows, bool pppoe, std::string_view localIP,
                            InterfaceCounters& counters);

// Updates the selected entry from its row and puts the totals into the
// sample (line speed 100, the 9x fields and the duration 0). `ipText`
// receives the interface's address text. Nothing changes when no valid
// interface is selected.
void SampleInterface(const std::vector<platform::MIB_IFROW>& rows, InterfaceCounters& counters, TrafficSample& sample,
                     std::string* ipText);

// All interface rows (unsorted) and all address rows (sorted), or none.
std::vector<platform::MIB_IFROW> GetInterfaceRows();
std::vector<platform::MIB_IPADDRROW> GetAddressRows();

// The dotted address of the first address row of the interface, without
// blanks; "!not_found!" when there is none.
std::string InterfaceIPText(platform::DWORD ifIndex);
std::string InterfaceIPText(platform::DWORD ifIndex, const std::vector<platform::MIB_IPADDRROW>& rows);
// The four bytes lowest first, each right-aligned in three places and
// followed by ".", the last "." dropped, blanks removed.
std::string AddressText(platform::DWORD address);

}  // namespace tarrivo::connection
