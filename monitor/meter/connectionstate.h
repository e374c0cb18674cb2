#pragma once
// The state of the metered connection: whether one is present and metered,
// the marks of the connection-up actions, the plan's warning and delayed
// hang-up, and the tick's second counters. The metering core keeps it and
// its tick follows the connection in it; every other change is one of the
// operations below.

namespace tarrivo::monitor {

class ConnectionState {
 public:
  bool ConnPresent = false;
  bool WasPresent = false;
  bool NetConnected = false;
  bool PhoneStarted = false;
  bool Metering = false;
  bool DisconnectRequested = false;
  bool DialingAnimation = false;
  int AnimationFrame = 15;
  bool ShowOnConnect = true;
  bool AutoRunPending = true;
  bool NewsPending = true;
  bool MiniBarMode = false;
  bool PendingAutoDial = false;
  bool IpObtained = false;
  // Limit and dial state shared with the plan checks and the dial command.
  bool WarningShown = false;
  bool DelayedHangupRunning = false;
  bool PackageExhausted = false;
  int MentionSeconds = 0;
  int TempSaveSeconds = 0;
  long long SecondsToNextUnit = 0;

  // Start-up: whether the first offline tick dials on its own.
  void SetPendingAutoDial(bool pending) { PendingAutoDial = pending; }
  // The window shows the mini bar (true) or the full window.
  void SetMiniBarMode(bool mini) { MiniBarMode = mini; }
  // The plan's limit warning was shown (once per connection).
  void MarkWarningShown() { WarningShown = true; }
  // The plan's delayed hang-up runs (or ended).
  void SetDelayedHangup(bool running) { DelayedHangupRunning = running; }

  // The connection is up: the net time runs, it is metered, and the
  // reminder and the plan's warning start again.
  void Up();
  // The dial-up service reports the line down: the tick tears it down, and
  // the plan may warn again.
  void DisconnectNotified();
  // The connection's end: nothing is up or asked to go down, and the next
  // connection opens the mini bar again.
  void EndConnection();
  // The next connection opens the mini bar again.
  void ShowOnNextConnection() { ShowOnConnect = true; }
  // After a connection's end: the next connection starts its programs and
  // its news again.
  void RearmConnectionActions();
};

}  // namespace tarrivo::monitor
