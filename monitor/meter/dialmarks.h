#pragma once
// The monitor's own dial and its redials: the handle and entry it dialled,
// the marks a failed dial leaves, and the redial count and seconds. The
// metering core keeps them (a connection's end clears them); the dial
// command and the plan checks change them through the operations below.

#include <string>

#include "platform/ras.h"

namespace tarrivo::monitor {

using platform::HRASCONN;

// No disconnect since the last dial attempt (the redial pause waits for one).
inline constexpr long long kNoDisconnect = 999999999;

// Why a dial failed, for its mark.
enum class DialFailure { kUserDisconnected, kLineBusy, kNoCarrier, kNoDialTone };

class DialMarks {
 public:
  // The monitor dialled this connection itself (the dial notifications decide
  // when the net time starts).
  bool OwnDial = false;
  HRASCONN OwnRasHandle = 0;
  // Entry name of the monitor's own dial (status text while the system lists
  // no connection for the own handle).
  std::string OwnEntryName;
  bool RedialPending = false;
  int RedialCount = 0;
  long long LastDisconnectSecond = kNoDisconnect;
  long long LastRedialSecond = -1;
  // Dial failure marks.
  bool LineBusy = false;
  bool NoCarrier = false;
  bool NoDialTone = false;
  bool UserDisconnected = false;

  // A dial attempt begins: it is the monitor's own, a redial stays pending
  // until it is issued, and no earlier disconnect or redial counts.
  void BeginAttempt();
  // A refused or cancelled attempt puts back the marks it found.
  void Restore(bool redialPending, bool ownDial);
  // The dial was issued: its handle (0 when none was made) and entry name.
  void Issued(HRASCONN handle, const std::string& entryName);
  // The own connection's handle is known (found running, or none: 0).
  void SetOwnHandle(HRASCONN handle) { OwnRasHandle = handle; }
  // The own dial is over (nothing more to wait for from it).
  void EndOwnDial() { OwnDial = false; }
  void ClearFailures();
  void NoteFailure(DialFailure failure);
  void ArmRedial() { RedialPending = true; }
  void CancelRedial() { RedialPending = false; }
  // The second of the day the last disconnect happened (redial pause).
  void MarkDisconnect(long long second) { LastDisconnectSecond = second; }
  // A redial is due from the last disconnect (set before it dials).
  void NoteRedialFromDisconnect() { LastRedialSecond = LastDisconnectSecond; }
  void CountRedial() { ++RedialCount; }
  void ResetRedialCount() { RedialCount = 0; }
  // All redials are spent: none is pending, the count starts again.
  void EndRedials(long long second);
  // The dial-up service reports the line down at `second` of the day: the
  // redial pause starts there, with a fresh count.
  void Disconnected(long long second);
  // The connection ended at `second` of the day: no failure marks, no own
  // dial, and the redial pause starts there.
  void EndConnection(long long second);
  // Setup for tests that start from a dial already issued: the own dial
  // with its handle, and nothing else of a dial attempt.
  void SetOwnDialForTest(HRASCONN handle);
};

}  // namespace tarrivo::monitor
