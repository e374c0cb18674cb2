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

#include "connection/traffic.h"
#include "platform/ras.h"

namespace tarrivo::monitor {

using platform::HRASCONN;

// One counter sample of the current connection, and the interface
// statistics kept between samples.
using TrafficSample = connection::TrafficSample;
using TrafficSource = connection::TrafficSource;
using InterfaceCounters = connection::InterfaceCounters;

struct RasListed {
  HRASCONN handle = 0;
  std::string entryName;
  int count = 0;  // connections listed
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
// Client and server address of the listed connection when it is the only
// one (as the connection layer's GetProjectedAddresses, without listing the
// connections again); left as they were when they cannot be read.
void ProjectedAddresses(const RasListed& listed, std::string& client, std::string& server);
platform::DWORD HangUpRas(HRASCONN handle);
// Counters of the dial-up connection `handle` being metered: its own
// statistics where the system has them (also while they read 0), else the
// source of the running system.
void SampleRasTraffic(TrafficSample& sample, std::string_view deviceName, HRASCONN handle, InterfaceCounters& counters);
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
  virtual void selectInterface(InterfaceCounters& counters) = 0;
  // A sample of the selected interface; `ipText` gets its address.
  virtual void sampleInterface(TrafficSample& sample, InterfaceCounters& counters, std::string* ipText) = 0;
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
void SelectCountingInterface(InterfaceCounters& counters);
void SampleCountingInterface(TrafficSample& sample, InterfaceCounters& counters);

}  // namespace tarrivo::monitor
