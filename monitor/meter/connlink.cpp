/*
 * Binds the monitor's connection interface to the dial-up API and the connection library. The free
 * functions wrap calls on one handle. The two link classes wrap the PPPoE client and the LAN
 * client behind the abstract interfaces, and the factories are the only way to build them. Traffic
 * is sampled in one of two modes: select an interface first (selection flag true), then sample it
 * repeatedly with the same InterfaceCounters, which carry state between calls.
 */
#include "monitor/meter/connlink.h"

#include <vector>

#include "connection/enternet.h"
#include "connection/localnet.h"
#include "connection/ras.h"
#include "connection/traffic.h"
#include "platform/ras.h"

namespace tarrivo::monitor {

using namespace platform;

RasListed ActiveRasConnection() {
  // One enumeration gives the handle and the entry name together (the
  // connection layer's GetActiveRasConnection answers the handle only).
  std::vector<RASCONNA> conns;
  DWORD cb = connection::kConnectionBufferBytes, count = 0;
  // A failed enumeration or an empty list both give a default RasListed with handle 0 and count 0.
  if (RasEnumConnectionsA(&conns, &cb, &count) != RAS_SUCCESS || count == 0 || conns.empty()) return {};
  // Only the first connection is returned, but the full count is kept so callers can tell when
  // more than one is up.
  return {conns[0].hrasconn, conns[0].szEntryName, static_cast<int>(count)};
}

RasConnState RasConnectState(HRASCONN handle) {
  const connection::RasConnectState st = connection::GetRasConnectState(handle);
  return {st.state, st.deviceName, st.deviceType, st.connected};
}

void ProjectedAddresses(const RasListed& listed, std::string& client, std::string& server) {
  // Reads addresses only for a real handle that is the sole connection. Otherwise client and
  // server keep their previous text.
  if (listed.handle != 0 && listed.count == 1) connection::GetProjectedAddressesOf(listed.handle, &client, &server);
}

DWORD HangUpRas(HRASCONN handle) { return RasHangUpA(handle); }

void SampleRasTraffic(TrafficSample& sample, std::string_view deviceName, HRASCONN handle,
                      InterfaceCounters& counters) {
  connection::ReadConnectionCounters(sample, deviceName, handle, counters);
}

std::string RasStateName(RASCONNSTATE state, bool chinese) {
  return chinese ? connection::RasStateTextCn(state) : connection::RasStateText(state);
}

std::string RasErrorText(DWORD error) {
  std::string text;
  RasGetErrorStringA(error, &text);
  return text;
}

namespace {

class EnterNetLink final : public PppoeLink {
 public:
  bool installed() const override { return enterNet_.installed(); }
  std::string baseDir() const override { return enterNet_.installDir; }
  std::string GetAdapterIP() override { return enterNet_.GetAdapterIP(); }
  std::string GetConnectedProfile() override { return enterNet_.GetConnectedProfile(); }
  std::vector<std::string> accountNames() const override { return enterNet_.accountNames; }
  std::vector<std::string> connectionNames() const override { return enterNet_.connectionNames; }
  void selectInterface(InterfaceCounters& counters) override {
    TrafficSample unused;
    // The selection call fills only the counters. Its sample is thrown away, and the second flag
    // set to true picks the PPPoE interface.
    connection::ReadInterfaceCounters(unused, true, true, counters);
  }
  void sampleInterface(TrafficSample& sample, InterfaceCounters& counters, std::string* ipText) override {
    connection::ReadInterfaceCounters(sample, false, true, counters);
    if (ipText) *ipText = counters.ipText;
  }

 private:
  connection::TEnterNet enterNet_;
};

class LocalNetLink final : public LanClientLink {
 public:
  std::string GetLocalIP() override { return connection::TLocalNet::GetLocalIP(); }
  std::string GetUserName() override { return connection::TLocalNet::GetUserName(); }
  std::vector<std::string> accountNames() const override { return localNet_.accountNames; }
  std::vector<std::string> connectionNames() const override { return localNet_.connectionNames; }

 private:
  connection::TLocalNet localNet_;
};

}  // namespace

std::unique_ptr<PppoeLink> CreatePppoeLink() {
  auto link = std::make_unique<EnterNetLink>();
  // The link is built first so it can be asked whether the client is installed. If it is not, the
  // caller gets null.
  if (!link->installed()) return nullptr;
  return link;
}

std::unique_ptr<LanClientLink> CreateLanClientLink() { return std::make_unique<LocalNetLink>(); }

void SelectCountingInterface(InterfaceCounters& counters) {
  TrafficSample unused;
  // The same read as the PPPoE link's, with the PPPoE flag off, so the system's counting interface
  // is chosen.
  connection::ReadInterfaceCounters(unused, true, false, counters);
}

void SampleCountingInterface(TrafficSample& sample, InterfaceCounters& counters) {
  connection::ReadInterfaceCounters(sample, false, false, counters);
}

}  // namespace tarrivo::monitor
