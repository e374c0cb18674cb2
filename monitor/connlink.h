#pragma once
// The monitor's view of the connection layer: the active dial-up
// connection, its state, addresses and counters, and the two pseudo sources
// (the outside PPPoE client and the LAN client). One place binds these to
// the connection library, so the metering core stays independent of how
// each source is reached.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ras.h"

namespace tarrivo::monitor {

using platform::HRASCONN;

// One counter sample of the current connection.
struct TrafficSample {
  std::int32_t lineSpeed = 0;      // bits per second
  std::int32_t totalReceived = 0;  // cumulative
  std::int32_t totalSent = 0;
  std::int32_t received = 0;       // the connection's running counters (speed)
  std::int32_t sent = 0;
  std::int32_t bufferErrors = 0;
  std::int32_t runts = 0;
  std::int32_t duration = 0;       // milliseconds of the connection
};

struct RasListed {
  HRASCONN handle = 0;
  std::string entryName;
};

struct RasConnState {
  platform::RASCONNSTATE state = 0;
  std::string deviceName;
  std::string deviceType;
  bool connected = false;
};

// The first active dial-up connection (handle 0 when none).
RasListed ActiveRasConnection();
RasConnState RasConnectState(HRASCONN handle);
// Client and server address of the first active connection; left as they
// were when they cannot be read.
void ProjectedAddresses(std::string& client, std::string& server);
platform::DWORD HangUpRas(HRASCONN handle);
// Counters of the dial-up connection `handle` (0: the system's own source).
void SampleRasTraffic(TrafficSample& sample, std::string_view deviceName, HRASCONN handle);
// The text of a connection state, Chinese or English.
std::string RasStateName(platform::RASCONNSTATE state, bool chinese);
// The text of a dial-up error.
std::string RasErrorText(platform::DWORD error);

// The outside PPPoE client.
class PppoeLink {
 public:
  virtual ~PppoeLink() = default;
  virtual bool installed() const = 0;
  // Install directory with its trailing separator.
  virtual std::string baseDir() const = 0;
  virtual std::string GetAdapterIP() = 0;
  virtual std::string GetConnectedProfile() = 0;
  virtual std::vector<std::string> accountNames() const = 0;
  virtual std::vector<std::string> connectionNames() const = 0;
  // Selects the PPPoE interface for counting.
  virtual void selectInterface() = 0;
  // A sample of the selected interface; `ipText` gets its address.
  virtual void sampleInterface(TrafficSample& sample, std::string* ipText) = 0;
};

// The LAN client identity (no phone book and no PPPoE client).
class LanClientLink {
 public:
  virtual ~LanClientLink() = default;
  virtual std::string GetLocalIP() = 0;
  virtual std::string GetUserName() = 0;
  virtual std::vector<std::string> accountNames() const = 0;
  virtual std::vector<std::string> connectionNames() const = 0;
};

// The links of this machine: null when the PPPoE client is not installed.
std::unique_ptr<PppoeLink> CreatePppoeLink();
std::unique_ptr<LanClientLink> CreateLanClientLink();

// The interface used for counting when no dial-up statistics exist.
void SelectCountingInterface();
void SampleCountingInterface(TrafficSample& sample);

}  // namespace tarrivo::monitor
