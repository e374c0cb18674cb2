#include "monitor/meter/traffic.h"

namespace tarrivo::monitor {

void TrafficCounters::StartCountingInterface() {
  SelectCountingInterface(Counters);
  SampleCountingInterface(Sample, Counters);
}

void TrafficCounters::CountPppoeInterface(PppoeLink& link, bool sample) {
  link.selectInterface(Counters);
  if (sample) link.sampleInterface(Sample, Counters, nullptr);
}

void TrafficCounters::SampleRunningConnection(const std::string& device, HRASCONN handle) {
  SampleRasTraffic(Sample, device, handle, Counters);
}

void TrafficCounters::TakeStartupBaselines(bool running) {
  RxBase = Sample.totalReceived;
  TxBase = Sample.totalSent;
  RxConn = TxConn = 0;
  // A running connection counts on from this sample of its own; otherwise
  // the first connection's first sample gives its baselines.
  Counting = running && Sample.source != TrafficSource::kNone;
  CountSource = Counting ? Sample.source : TrafficSource::kNone;
  RxLastCounter = Sample.received;
  TxLastCounter = Sample.sent;
}

void TrafficCounters::TakeCounts() {
  if (Sample.source == TrafficSource::kNone) return;  // nothing read: the counts stay
  if (!Counting) {
    // The connection's first sample starts its counting in this source. A
    // dial-up connection's own statistics count its bytes from its start;
    // the other sources count more than this connection, so from now on.
    Counting = true;
    CountSource = Sample.source;
    const bool own = Sample.source == TrafficSource::kRasStatistics;
    RxBase = own ? 0 : Sample.totalReceived;
    TxBase = own ? 0 : Sample.totalSent;
    RxLastCounter = own ? 0 : Sample.received;
    TxLastCounter = own ? 0 : Sample.sent;
  } else if (Sample.source != CountSource) {
    return;  // another source's counts do not compare with this connection's
  }
  RxTotal = Sample.totalReceived;
  TxTotal = Sample.totalSent;
  if (RxTotal < RxBase) RxBase = RxTotal;
  if (TxTotal < TxBase) TxBase = TxTotal;
  RxCounter = Sample.received;
  TxCounter = Sample.sent;
}

void TrafficCounters::ClearIdleCounts() {
  IdleSeconds = NoStreamSeconds = 0;
  IdleWarnCount = NoStreamWarnCount = 0;
}

void TrafficCounters::StopCounting() {
  Counting = false;
  CountSource = TrafficSource::kNone;
  RxSpeed = TxSpeed = 0;
  SpeedHistory = {};
}

void TrafficCounters::EndConnection() {
  RxBase = RxTotal;
  TxBase = TxTotal;
  RxConn = TxConn = RxPrevConn = TxPrevConn = 0;
  IdleSeconds = 0;
  NoStreamSeconds = 0;
}

}  // namespace tarrivo::monitor
