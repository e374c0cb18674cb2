/*
 * Binds the monitor's connection queries to the platform's dial-up (RAS) calls. Each query looks
 * only at the first connection that the enumeration returns. SampleRasTraffic fills a
 * TrafficSample from the optional statistics function. The PPPoE and LAN link factories and the
 * counting-interface pair have no work of their own here.
 */
#include "monitor/connlink.h"

#include <vector>

#include "core/pub.h"
#include "platform/ras.h"

namespace tarrivo::monitor {

using namespace platform;

RasListed ActiveRasConnection() {
  std::vector<RASCONNA> conns;
  // The buffer has room for 16 entries, but only the first entry is used.
  DWORD cb = 16 * RASCONNA::kSize, count = 0;
  // A failed call, a zero count or an empty result each give a default RasListed, whose handle is
  // 0.
  if (RasEnumConnectionsA(&conns, &cb, &count) != 0 || count == 0 || conns.empty()) return {};
  return {conns[0].hrasconn, conns[0].szEntryName};
}

RasConnState RasConnectState(HRASCONN handle) {
  RASCONNSTATUSA status;
  RasConnState out;
  RasGetConnectStatusA(handle, &status);
  out.state = status.rasconnstate;
  // The device texts are cut to the platform's maximum lengths.
  out.deviceName = status.szDeviceName.substr(0, RAS_MaxDeviceName);
  out.deviceType = status.szDeviceType.substr(0, RAS_MaxDeviceType);
  // Every state other than disconnected counts as connected, including the states reached while
  // still dialing.
  out.connected = status.rasconnstate != RASCS_Disconnected;
  return out;
}

void ProjectedAddresses(std::string& client, std::string& server) {
  std::vector<RASCONNA> conns;
  DWORD cb = RASCONNA::kSize, count = 0;
  if (RasEnumConnectionsA(&conns, &cb, &count) != 0 || count == 0 || conns.empty()) return;
  RASPPPIPA ip;
  // When the projection cannot be read, client and server keep their old values.
  if (RasGetProjectionInfoA(conns[0].hrasconn, RASP_PppIp, &ip) != 0) return;
  client = ip.szIpAddress;
  server = ip.szServerIpAddress;
}

DWORD HangUpRas(HRASCONN handle) { return RasHangUpA(handle); }

void SampleRasTraffic(TrafficSample& sample, std::string_view deviceName, HRASCONN handle) {
  const auto fn = RasLookupConnectionStatistics();
  // Without the statistics function the counters and duration are zeroed, and bufferErrors and
  // runts keep their old values.
  if (!fn) {
    sample.lineSpeed = sample.totalReceived = sample.totalSent = sample.received = sample.sent = 0;
    sample.duration = 0;
    return;
  }
  RAS_STATS stats;
  fn(handle, &stats);
  sample.lineSpeed = static_cast<std::int32_t>(stats.dwBps);
  // The byte counts are cast to 32 bits, and the running and cumulative fields get the same value.
  sample.received = sample.totalReceived = static_cast<std::int32_t>(stats.dwBytesRcved);
  sample.sent = sample.totalSent = static_cast<std::int32_t>(stats.dwBytesXmited);
  sample.bufferErrors = sample.runts = 0;
  sample.duration = static_cast<std::int32_t>(stats.dwConnectDuration);
}

std::string RasStateName(RASCONNSTATE state, bool chinese) {
  // For example, state 5 with chinese false gives "Connection state #5".
  return (chinese ? "连接状态 #" : "Connection state #") + std::to_string(state);
}

std::string RasErrorText(DWORD error) {
  std::string text;
  RasGetErrorStringA(error, &text);
  return text;
}

std::unique_ptr<PppoeLink> CreatePppoeLink() { return nullptr; }
std::unique_ptr<LanClientLink> CreateLanClientLink() { return nullptr; }
void SelectCountingInterface() {}
void SampleCountingInterface(TrafficSample&) {}

}  // namespace tarrivo::monitor
