#pragma once
// The traffic counters of the metered connection: bytes, speeds, idle
// seconds and the samples they come from. The tick keeps them; the
// start-up, the PPPoE dial and a connection's end set them through the
// operations below.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "monitor/meter/connlink.h"

namespace tarrivo::monitor {

class TrafficCounters {
 public:
  std::int32_t RxTotal = 0, TxTotal = 0;
  std::int32_t RxBase = 0, TxBase = 0;
  std::int32_t RxConn = 0, TxConn = 0;
  std::int32_t RxPrevConn = 0, TxPrevConn = 0;
  std::int32_t RxCounter = 0, TxCounter = 0;
  std::int32_t RxLastCounter = 0, TxLastCounter = 0;
  std::int32_t RxSpeed = 0, TxSpeed = 0;
  std::int32_t LineSpeed = 0;
  int IdleSeconds = 0;
  int NoStreamSeconds = 0;
  int IdleWarnCount = 0;
  int NoStreamWarnCount = 0;
  double ConnMB = 0;  // megabytes of this connection
  // Marks for the painter.
  int ReceiveMark = 2, SendMark = 2, SpeedClass = 2;
  // Speed history: 61 pairs (upload KB/s, download KB/s), index 0 newest.
  std::array<std::pair<double, double>, 61> SpeedHistory{};
  TrafficSample Sample;
  InterfaceCounters Counters;  // the interface counted when no dial-up statistics exist
  // The source this connection's counts come from, fixed by its first
  // sample, and whether its baselines were taken: counts of another source
  // or of another connection never make a byte count or a speed.
  TrafficSource CountSource = TrafficSource::kNone;
  bool Counting = false;

  // Start-up: picks the interface counted when no dial-up statistics exist
  // and takes a first sample of it.
  void StartCountingInterface();
  // Counts the outside PPPoE client's interface (selected; `sample` also
  // takes a first sample of it).
  void CountPppoeInterface(PppoeLink& link, bool sample);
  // Counts the interface `counters` selected (chosen by its caller).
  void CountInterface(const InterfaceCounters& counters) { Counters = counters; }
  // Start-up: a sample of the dial-up connection found running on `device`.
  void SampleRunningConnection(const std::string& device, HRASCONN handle);
  // Start-up: the baselines from the start-up sample; `running` when a
  // connection runs, which counts on from that sample.
  void TakeStartupBaselines(bool running);
  // The counters from this tick's sample of the connection: the first
  // sample of a connection fixes its source and baselines; a sample of
  // another source or with nothing read leaves them.
  void TakeCounts();
  // No speeds until the next whole second is measured.
  void ClearSpeeds() { RxSpeed = TxSpeed = 0; }
  // Start-up: no idle or no-stream seconds, no speed history.
  void ClearIdleCounts();
  void ClearSpeedHistory() { SpeedHistory = {}; }
  // Offline: nothing counts until the next connection's first sample, and
  // no speed is left.
  void StopCounting();
  // The connection's end: the next connection's bytes count from here, and
  // it starts with no idle seconds.
  void EndConnection();
  // The painter's marks of a line at rest.
  void ClearMarks() { ReceiveMark = SendMark = SpeedClass = 2; }
};

}  // namespace tarrivo::monitor
