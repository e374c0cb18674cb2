/*
 * Applies dial-attempt, failure and disconnect events to the redial and ownership fields. Each
 * operation sets all the marks one event touches, so they change together.
 */
#include "monitor/meter/dialmarks.h"

namespace tarrivo::monitor {

void DialMarks::BeginAttempt() {
  // kNoDisconnect makes the redial pause wait for a real disconnect, and -1 means no redial has
  // happened yet.
  LastDisconnectSecond = kNoDisconnect;
  LastRedialSecond = -1;
  RedialPending = true;
  OwnDial = true;
}

void DialMarks::Restore(bool redialPending, bool ownDial) {
  RedialPending = redialPending;
  OwnDial = ownDial;
}

void DialMarks::Issued(HRASCONN handle, const std::string& entryName) {
  OwnRasHandle = handle;
  OwnEntryName = entryName;
  RedialPending = false;
}

void DialMarks::ClearFailures() { LineBusy = NoCarrier = NoDialTone = false; }

void DialMarks::NoteFailure(DialFailure failure) {
  switch (failure) {
    case DialFailure::kUserDisconnected:
      UserDisconnected = true;
      break;
    case DialFailure::kLineBusy:
      LineBusy = true;
      break;
    case DialFailure::kNoCarrier:
      NoCarrier = true;
      break;
    case DialFailure::kNoDialTone:
      NoDialTone = true;
      break;
  }
}

void DialMarks::EndRedials(long long second) {
  RedialCount = 0;
  RedialPending = false;
  LastRedialSecond = second;
}

void DialMarks::Disconnected(long long second) {
  LastDisconnectSecond = second;
  // Failure marks are kept, so the next redial can still see why the line went down.
  RedialCount = 0;
}

void DialMarks::EndConnection(long long second) {
  // RedialCount is left alone here. Only Disconnected, EndRedials and ResetRedialCount clear it.
  LineBusy = NoCarrier = NoDialTone = UserDisconnected = false;
  OwnDial = false;
  LastDisconnectSecond = second;
}

void DialMarks::SetOwnDialForTest(HRASCONN handle) {
  OwnDial = true;
  OwnRasHandle = handle;
}

}  // namespace tarrivo::monitor
